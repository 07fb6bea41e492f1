// Residue topologies (folder grmtopol of _stuff_): per residue name the atoms with their
// charges and non-bonded types, and the bonds, angles, impropers and torsions with their
// GROMOS96 parameters. The table Topology holds the topologies loaded for the current
// assembly; a group refers to its entry by index (GroupRecord::topology, 9999 none).
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

constexpr u16 kMaxTopologies = 100;
constexpr u16 kTermEnd = 999;      // first atom field of a list's terminator
constexpr u16 kAtomNotFound = 999; // GetAtmPos: no atom of that name
constexpr u16 kAtomDropped = 888;  // GetAtmPos: no such group; the term is dropped
constexpr u16 kMaxTopologyAtoms = 64;
constexpr u16 kMaxExclusionWork = 32; // room of each working list of one atom's template

// Atom fields are slots within a group; each has a signed group offset (0 this group, -1 the
// previous, +1 the next, else the distance to the disulfide partner).
struct TopologyBond {
    u16 atom[2];
    i16 offset[2];
    i16 code;
    f64 force;  // stored bond force constant (file value x 0.1)
    f64 length; // nm
};

struct TopologyAngle {
    u16 atom[3]; // centre, first, third
    i16 offset[3];
    i16 code;
    f64 force;
    f64 cosIdeal;
};

struct TopologyImproper {
    u16 atom[4];
    i16 offset[4];
    i16 code;
    f64 force;
    f64 ideal; // radians
};

struct TopologyTorsion {
    u16 atom[4];
    i16 offset[4];
    i16 code;
    i16 multiplicity;
    f64 phase;
    f64 force;
};

struct TopologyRecord {
    TopologyBond *bonds;
    TopologyAngle *angles;
    TopologyTorsion *torsions;
    TopologyImproper *impropers;
    // Per atom slot: the slots of the same group that follow it and are excluded, 999, its
    // third neighbours, 999.
    u16 **exclusions;
    f32 *charges;
    i16 *types;
    char name[8];
    u16 atomCount; // atom lines of the file
    u16 slotRoom;  // entries of the per-atom arrays (every slot of the group it was loaded for)
};

extern TopologyRecord Topology[kMaxTopologies];
extern u16 gNbLoadedTopologies;

// One atom line of the file being read.
struct TopologyAtomLine {
    char name[5];
    char typeName[4];
    u16 slot;
    i16 type;
    f32 charge;
};

// Resolves one five-character atom field of a term line for group g of layer. *offset gets
// the group offset. 888 when the field names a group that does not exist, an HHT group, or
// the neighbour across a chain start or end (the term is dropped); 999 when no atom has that
// name.
u16 GetAtmPos(const char field[5], i16 layer, u16 g, const TopologyAtomLine *atoms, u16 nbAtoms,
              i16 *offset);

// Loads the topology file of group g's residue name into entry s; false on a complaint
// (written into the problem file; the entry is left empty). A file that is there but
// damaged (not a regular file, empty, binary, cut short, a line that does not read) also
// sets *damaged, when given, to "The topology file PATH is damaged at line N: REASON.".
bool LoadTopology(u16 s, i16 layer, u16 g, std::string *damaged = nullptr);

// Frees the last loaded entry and takes it off the table (nothing when the table is empty).
void UnloadLastTopology();

// The first loaded entry whose name equals name; -1 when none.
i32 FindLoadedTopology(const char *name);

// Frees every entry, gNbLoadedTopologies := 0; every layer in use gets flag 0x40000 and
// topology index 9999 on every group.
void DestroyTopologies();
// Frees the per-atom arrays (exclusion templates, charges, types) of every entry.
void FreeTopologyAtomArrays();
// Every entry empty without freeing (start-up).
void NilTopologies();

// The file name of a residue name: blanks removed, ".tpl" added.
std::string TopologyFileName(const char *residueName);

} // namespace ormex
