// The rotamer library: side-chain conformations read once from "_stuff_/Rotolib.aa" into
// three global tables that live for the whole run. A desktop session reads it at start-up; a
// headless run reads it at its first use (LoadRotoLibOnFirstUse): the globals below load the
// library when they are read, so no reader can see them before the library is in.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace ormex {

// Reads the library asked for by LoadRotoLibOnFirstUse, once; a failure gets the message of
// ReportRotolibError (and the program is asked to quit) there.
void LoadPendingRotoLib();
extern bool gRotoLibPending; // a first-use load was asked for and has not run yet

// A global of the library: reading it (its value, an element) first reads the library when a
// first-use load is pending. `stored` is the storage itself, for the reader of the file.
template <class T> struct RotoLibGlobal {
    T stored{};
    operator T() const {
        if (gRotoLibPending) LoadPendingRotoLib();
        return stored;
    }
};

// One rotamer line of a version-350 library.
struct RotamerInfo {
    u16 probability; // percent x 100, truncated (12.5 % -> 1250)
    u8 klass;        // the class character of the rotamer line
};

// One block of rotamers: a residue letter in one secondary-structure class.
struct RotamerIndex {
    u16 firstRotamer; // index in RotolibInfos (0 for version 260)
    u16 firstAtom;    // index in RotolibAtm of the block's first side-chain atom
    u16 count;        // rotamers in the block; 0: none
};

// Atom positions in the residue frame (CA at the origin, N on +x, C in the xz plane
// with negative z). Entries 0..2 are a reference N, CA and C. Null when not loaded.
extern RotoLibGlobal<f64 (*)[3]> RotolibAtm;
// Entries allocated in RotolibAtm (the header's atom count); 0 when not loaded.
extern RotoLibGlobal<u32> gRotolibAtmCount;
// One entry per rotamer line of a version-350 library; null for version 260.
extern RotoLibGlobal<RotamerInfo *> RotolibInfos;
extern RotoLibGlobal<u32> gRotolibInfoCount;
// Indexed by residue letter - 'A' and class (0 other, 1 helix, 2 strand).
struct RotoLibIndexTable {
    RotamerIndex stored[26][3]{};
    RotamerIndex (&operator[](std::size_t letter))[3] {
        if (gRotoLibPending) LoadPendingRotoLib();
        return stored[letter];
    }
};
extern RotoLibIndexTable rotamer;
// The line (counted from 1) that made the last load answer "damaged"; 0 after a load that
// was not refused for its content.
extern u32 gRotolibDamagedLine;

// Results of LoadRotoLib.
enum : i32 {
    kRotolibOK = 0,
    kRotolibNoMemory = 1,
    kRotolibCannotOpen = 2,
    kRotolibWrongVersion = 3,
    kRotolibDamaged = 4,
};

// Reads the library named in the shared path buffer gPathAndFilename, as
// LoadInstalledRotoLib.
i32 LoadRotoLib();
// Reads the program's library at path (LoadRotoLibFile), then checks that it serves every
// residue the program places side chains for: a library that lacks the rotamers of one, or
// whose rotamers of one have another number of atoms than its template (a file cut short), is
// damaged (kRotolibDamaged, gRotolibDamagedLine 0); ReportRotolibError names what lacks.
i32 LoadInstalledRotoLib(const char *path);
// Asks for the library at path to be read when one of its globals is first read (a headless
// run that places no side chain never reads it). Loading a library otherwise, or freeing
// it, drops the request.
void LoadRotoLibOnFirstUse(const char *path);
// Reads the library at path, checking each line, but not which residues it serves (the
// work of LoadInstalledRotoLib; also used by tests, whose small libraries serve a few).
i32 LoadRotoLibFile(const char *path);
// Shows the message of a LoadRotoLib result, notes the damaged data (NoteDamagedData: a
// headless run then ends with a failure status) and asks the program to quit (gTheEnd);
// codes other than 1 to 4 do nothing.
void ReportRotolibError(u16 code);
// The library's secondary-structure class of a group's flags: 1 helix (0x400), 2 strand
// (0x800), else 0.
u16 RotamerClass(u32 groupFlags);
// The block of residue letter in class (a class above 2 counts as 0); null for a letter
// outside A..Z.
const RotamerIndex *RotamerBlockOf(u16 letter, u16 klass);
// The probability line of rotamer r of block b; null when the library has none (version
// 260) or r lies outside the block or the table read.
const RotamerInfo *RotamerInfoOf(const RotamerIndex &b, u32 r);
// Selects the block of a residue letter for the class given by the group flags
// (0x400 helix, 0x800 strand, else other) in gMutation.
void InitRotamerLib(u16 residueLetter, i32 groupFlags);
// The n side-chain atoms of rotamer `rot` of the block starting at library atom firstAtom,
// placed on the backbone N, CA, C: out of the library frame (the inverse rotations of
// FindTransformation in reverse order), then shifted onto CA. False (out untouched) when the
// rotamer lies outside the loaded table.
bool RotamerPositions(u32 firstAtom, u32 rot, u16 n, const f64 *N, const f64 *CA, const f64 *C,
                      f64 (*out)[3]);
// Frees the tables and clears the index (quit, and between tests).
void FreeRotoLib();

} // namespace ormex
