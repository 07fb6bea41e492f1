// The GROMOS96 parameter tables (folder grmparam of _stuff_): four bonded tables that serve
// while residue topologies are assembled, and the non-bonded type table with its C12
// selection matrix that the energy evaluation reads.
//
// Units as stored: bond force constants are a tenth of the file's value, angle and improper
// force constants ten times the file's value, angles as the cosine of the ideal angle,
// impropers in radians; torsions and non-bonded factors as in the files.
#pragma once
#include "platform/types.h"

namespace ormex {

struct BondParam {
    char type1[4];
    char type2[4];
    i16 code;
    f64 force;  // file value x 0.1
    f64 length; // nm
};

struct AngleParam {
    char centre[4];
    char type1[4];
    char type3[4];
    i16 code;
    f64 force;    // file value x 10
    f64 cosIdeal; // cosine of the ideal angle
};

struct ImproperParam {
    char types[4][4];
    i16 code;
    f64 force; // file value x 10
    f64 ideal; // radians
};

struct TorsionParam {
    char types[4][4];
    i16 code;
    i16 multiplicity;
    f64 phase; // cosine of the phase shift
    f64 force;
};

struct NonBondedParam {
    char name[4];
    i16 code;
    f64 sqrtC6;
    f64 sqrtC12[3]; // kinds 1, 2, 3
    // Third-neighbour (1-4) factors: the file's two optional columns after the code, else the
    // fixed factors of CH1, CH2, CH3, CR1 (types 12, 13, 14, 16) and sqrtC6 / kind-1 sqrtC12
    // for the others.
    f64 sqrtCS6;
    f64 sqrtCS12;
};

extern BondParam *BondsParams;
extern u32 nbBondsParams;
extern AngleParam *AnglesParams;
extern u32 nbAnglesParams;
extern ImproperParam *ImpropersParams;
extern u32 nbImpropersParams;
extern TorsionParam *TorsionsParams;
extern u32 nbTorsionsParams;
extern NonBondedParam *NonBondedParams;
extern u32 nbNonBondedParams;
extern i16 *NonBondedSelectionParams; // nbNonBondedParams squared, row-major

// Loaders: each reads its file into its table (replacing what was there); 0 loaded, 1 failed
// with its note (the table is then absent). A record count that is negative, not a number
// or unreasonably large, a file shorter than its count, a record whose numbers do not parse
// and a line longer than 255 characters are refused with "The file NAME has a bad format at
// line N".
i32 LoadBondsParams();
i32 LoadAnglesParams();
i32 LoadImproperParams();
i32 LoadTorsionParams();
i32 LoadNonBondedParams();
i32 LoadNonBondedSelectionParams();
// The non-bonded loaders of an evaluation: nonbonds.prm then nbondsel.prm, each only while
// absent; true when both tables are present afterwards.
bool EnsureNonBondedParams();

// The first record of that code, or null (also when the table is absent).
const BondParam *FindBondParam(i16 code);
const AngleParam *FindAngleParam(i16 code);
const ImproperParam *FindImproperParam(i16 code);
const TorsionParam *FindTorsionParam(i16 code);

// Frees the four bonded tables and the per-atom arrays of every residue topology.
void DestroyEnergyParams();
// DestroyEnergyParams, the two non-bonded tables, then every topology (DestroyTopologies).
void DiscardEnergyParams();
// Every table pointer null and every topology entry empty (start-up).
void NilEnergyParams();

} // namespace ormex
