// The state of the PDB reader for the layer being loaded, and the record-scanning
// primitives: reading the next atom line, gathering one residue into generic_aa, looking
// up a template atom (GetAtom) and initialising a group header (Fill_Header).
#pragma once
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "model/geometry.h"
#include "model/records.h"
#include "platform/types.h"

namespace ormex {

constexpr int kGenericAtoms = 75; // atom lines kept per residue

// One gathered atom line of the current residue.
struct GenericAtom {
    f64 x, y, z;
    char name[5]; // empty: unused entry
    u16 bfactor;
    u16 occupancy;
    char resInsertion; // insertion code of the residue
    char chain;
    char lineInsertion; // insertion code of the line
    bool taken;         // GetAtom gave it to an atom slot
};
extern GenericAtom generic_aa[kGenericAtoms];

// One parsed ATOM or HETATM line.
struct AtomLine {
    char record[7]; // first six characters
    i32 serial;
    char name[5];
    char altLoc;
    char resName[4];
    char chain;
    char resNum[5];
    char insertion;
    f64 x, y, z;
    u16 occupancy;
    u16 bfactor;
};

// Results of GetNextAtom.
enum class AtomRead { kAtom, kOther, kEnd };

struct PdbReaderState {
    i16 layer = 0;
    FILE *file = nullptr;
    FILE *log = nullptr;
    bool logWritten = false;
    // Lines written and left out per kind of log line (its format), for the count at the end.
    struct LogKind {
        const char *format;
        u32 written;
        u32 leftOut;
    };
    std::vector<LogKind> logKinds;
    u32 fileSize = 0;
    bool batch = false;
    u32 displayFlags = 0x1; // group flags of new amino acids (load display style)
    char linbuf[1024] = {};
    bool atEnd = false;                   // the last read hit the end of the file
    AtomRead lastRead = AtomRead::kOther; // why the last residue or group ended
    AtomLine atom{};                      // the current atom line (valid after kAtom)
    bool atomParsed = false;              // `atom` holds the parse of the line in linbuf
    char acceptedAlt = ' ';
    bool hasCENMAT = false;
    f64 cenmat[3] = {0, 0, 0};
    // current residue
    char curName[4] = {};
    char curNum[5] = {};
    char curChain = ' ';
    char curInsertion = ' ';
    u32 curSerial = 0;
    int nGathered = 0; // atom lines kept in generic_aa
    f64 boxMin[3] = {1e7, 1e7, 1e7};
    f64 boxMax[3] = {-1e7, -1e7, -1e7};
    bool isORMEXfile = false;
    bool isAmber = false;
    bool ReconstructedAA = false;
    f64 storedRotation[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    bool canLoadMatrix = false;
    bool foundNewMatrices = false;
    bool moreModels = false;
    u32 posWhenCloseFile = 0;
    std::vector<u16> WhoIsHETATM;
    // The serial -> group index of CONECT records (pdb_hetero.cpp): (serial, group) of every
    // atom sorted, each group's place in WhoIsHETATM, and the layer, group count and hetero
    // count it was built for (rebuilt when they change).
    std::vector<std::pair<u32, u16>> serialIndex;
    std::vector<i32> heteroPlace;
    i16 serialIndexLayer = -1;
    u32 serialIndexGroups = 0;
    std::size_t serialIndexHetero = 0;
    u32 treatedAsHetero = 0;
    u32 Failed2Connect = 0;
    u32 bondedByDistance = 0;
    u32 reconnected = 0;
    std::vector<u16> bondListFull; // groups whose full bond list was noted
    bool hydrogenOverflow = false;
    bool groupLimitReached = false;
    bool secondModel = false; // a second or later model of a multi-model file
    FILE *headerFile = nullptr;
};
extern PdbReaderState gPdbReader;

// Writes one line to the load log when one is open, and marks the log as written. After
// kLoadLogLinesPerKind lines of one kind (one format) in a layer, the later ones are only
// counted; FinishLoadLog writes the counts.
constexpr u32 kLoadLogLinesPerKind = 300;
void LoadLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line per kind of log line that was left out, with its count (end of a layer).
void FinishLoadLog();

// Reads the next line into linbuf; false at the end of the file (linbuf then empty).
bool ReadLoadLine();
// Reads lines up to the next atom line (skipping "//" and "ANISOU" lines) and parses it
// into gPdbReader.atom.
AtomRead GetNextAtom();
// Parses linbuf as an atom line; false when its coordinates cannot be read.
bool ParseAtomLine(const char *line, AtomLine &out);
// Gathers the current residue, starting with the atom line in gPdbReader.atom; on return
// the reader holds the first line after the residue. Returns the lines kept.
int GatherResidue();
// Looks up a template atom among the gathered lines; 0 found, 1 missing.
i16 GetAtom(f64 coord[3], AtomRecord *atom, const char name[4], const char types[2], int nChars);
// Initialises a new group header.
void Fill_Header(GroupRecord *g, u32 flags, u32 serial, char chain, const char *resName,
                 const char *resNum, u8 kind);
// Adds a point to the load box.
void WidenLoadBox(f64 x, f64 y, f64 z);
// Appends a hydrogen to the layer's hydrogen table; 0 ok, 1 the table cannot grow (the
// overflow switch is set).
int AppendHydrogen(u16 group, const char name[4], f64 x, f64 y, f64 z, char insertion);

// Parses linbuf as the first atom line of a residue or group (the accepted alternate
// location is taken from it when none is yet); false when its coordinates are unreadable.
bool ParseCurrentAtomLine();

// Reads a nucleotide (backbone and base) from the gathered residue into group g: 0 done
// (atoms the file lacks stay undefined), 99 not a nucleotide name, -1 out of memory.
i32 ReadNucleotide(u16 g);

// Hetero groups and connectivity (the driver calls these in its order).
// Reads a hetero group from the current atom line; 0 done, 1 the line was skipped (the
// caller reads the next line), -1 out of memory.
i32 ReadHeteroGroup(bool water);
// Turns the CONECT record in linbuf into bonds.
i32 ReadConect();
// Checks the CONECT bonds of the hetero groups (after all records are read).
void CheckConectBonds();
// Bonds by distance the hetero groups that have too few bonds.
void BondHeteroByDistance();
// Reads the "#fract" group; -1 out of memory, else 1.
i32 ReadFractGroup();
// Appends a bond to a group, growing its list by 64. A group holds at most 65535 bonds
// (kFull: the bond is not added; the caller notes it with NoteBondListFull and goes on).
enum class BondAppend { kAdded, kFull, kNoMemory };
BondAppend AppendBond(GroupRecord *g, const BondRecord &b);
// Writes the load-log line of a group whose bond list is full, once per group and load.
void NoteBondListFull(u16 group);
// Resizes a group's bond list to its count (frees it when empty).
void TrimBonds(GroupRecord *g);

// Makes the group table and the atom table of a layer hold entry `index` (growing both by
// 250 entries, new entries null); false when memory is short or the index is beyond the
// 16-bit group numbers.
bool EnsureGroupCapacity(i16 layer, u32 index);
// Makes group g of a layer: a group block of groupSlots coordinate slots and atomEntries
// zeroed atom records, put in the layer's tables (grown as needed). nullptr when memory is
// short, with nothing kept; the atoms are then PDB[layer].atoms[g].
GroupRecord *NewGroupAt(i16 layer, u32 g, u32 groupSlots, u32 atomEntries);
// Grows group g of a layer from capacity to want slots (block and atom records, the new
// records zeroed) and sets capacity; false when memory is short (the group stays as it was).
bool GrowGroupAt(i16 layer, u32 g, u32 &capacity, u32 want);
// Frees group g of a layer (block, atoms, bonds) and clears its table entries.
void FreeGroupAt(i16 layer, u32 g);

// Group flags of new groups from the loading display style (gLoadProtPrefs.display): 0 and
// 1 give 0x1, 2 gives 0x3, 3 gives 0x20; any other value keeps `kept` (the previous style).
u32 NewGroupDisplayFlags(u32 kept);

// Colour indices of new groups.
u32 BackgroundColorIndex();
u32 LabelColorIndex();
u32 PinkColorIndex();

} // namespace ormex
