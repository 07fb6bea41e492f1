// The records of the molecular data model: layers (entries of the global table PDB), their
// groups (residues, nucleotides, hetero groups, waters, terminal pseudo-groups), atom slots,
// explicit bonds, the hydrogen table, H-bonds and clashes, saved views, the residue templates
// aaName and the element table periodicTable.
//
// Memory convention: every heap block owned by a layer or a group (group table, atom table,
// each GroupRecord block, AtomRecord arrays, bond lists, hydrogen table, H-bond list, user
// labels, views, surface arrays, point clouds, the second block, chain table, SS vectors,
// energy block and its arrays) is made with malloc/calloc/realloc (or safe_realloc) and freed
// with free() by the layer teardown (model/layers.h). Records are plain data: a LayerRecord
// may be copied as a whole (layer removal moves entries down that way).
//
// Layers are addressed by index (i16), never by address: removing a layer moves the later
// entries of PDB down. Groups are addressed by a u16 index in their layer, atoms by a u16
// slot in their group.
#pragma once
#include <cstddef>

#include "model/geometry.h"
#include "model/layer_parts.h" // SSVector, LayerEnergyBlock, surface records, user labels
#include "platform/types.h"

namespace ormex {

// ---------------------------------------------------------------- capacities and markers
constexpr int kMaxLayers = 128;          // entries of PDB
constexpr u32 kGroupTableStep = 250;     // group and atom tables: first size, least growth
constexpr u32 kHeteroSlotStep = 64;      // a hetero group's slots grow by this
constexpr u32 kBondListStep = 64;        // a group's bond list grows by this
constexpr u32 kHydrogenTableStep = 64;   // the hydrogen table grows by this
constexpr u32 kHBondListStep = 8;        // the H-bond list grows by this
constexpr u32 kUserLabelStep = 32;       // the user-label list grows by this
constexpr u16 kNone16 = 65535;           // "none" for u16 indices
constexpr f64 kUndefinedCoord = 9e99;    // an unknown position holds this in x, y and z
constexpr f64 kUndefinedLimit = 9e80;    // any magnitude above this counts as undefined
constexpr u16 kNoTopology = 9999;        // GroupRecord::topology when none
constexpr u16 kBfactorUnknown = 9999;    // AtomRecord::bfactor when unknown
constexpr u16 kCodonUnknown = 64;        // "NNN"
constexpr u16 kCodonGap = 65;            // "---"
constexpr int kTemplateDescriptors = 17; // atom descriptors of a ResidueTemplate
constexpr int kNbResidueTemplates = 20;  // rows of aaName
constexpr int kNbElements = 104;         // rows of periodicTable (0 = unknown)

// The one rule for unknown positions, everywhere in the program: a coordinate that is not
// a number, or whose magnitude is above 9e80 (the marker is 9e99), is undefined, and so is
// a triple with any undefined component. Undefined atoms are never compared by distance
// (two of them are not "0 A apart").
inline bool IsUndefinedValue(f64 v) {
    return !(v <= kUndefinedLimit && v >= -kUndefinedLimit);
}
inline bool IsUndefinedCoord(const f64 p[3]) {
    return IsUndefinedValue(p[0]) || IsUndefinedValue(p[1]) || IsUndefinedValue(p[2]);
}
// Whether two atoms are both defined and at most sqrt(limit2) apart (squared distances).
inline bool DefinedWithin2(const f64 a[3], const f64 b[3], f64 limit2) {
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b)) return false;
    const f64 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz <= limit2;
}

// ---------------------------------------------------------------- layer flag word
enum LayerFlag : u32 {
    kLayerVisible = 0x1,                 // "vis"
    kLayerMoves = 0x2,                   // "mov": moves with the mouse
    kLayerShowHydrogens = 0x4,           // " H"
    kLayerShowHbonds = 0x8,              // "Hbnd"
    kLayerShowHbondDistances = 0x10,     // "Hdst"
    kLayerShowBackboneO = 0x20,          // " O"
    kLayerSideWhenBackboneHidden = 0x40, // "side"
    kLayerRawSequence = 0x100,           // sequence only, ideal backbone
    kLayerNothin = 0x200,                // file carried "NOTHIN", unedited since
    kLayerRibbon = 0x400,                // a ribbon is shown
    kLayerDots = 0x800,                  // dots and molecular surface drawn
    kLayerAccessibleDots = 0x1000,       // accessible dots drawn
    kLayerAxes = 0x2000,                 // "axis"
    kLayerWaters = 0x4000,               // "HOH"
    kLayerCATrace = 0x8000,              // "CA"
    kLayerForces = 0x10000,              // force vectors drawn
    kLayerRecomputeH = 0x20000,          // polar hydrogens must be recomputed
    kLayerRebuildTopology = 0x40000,     // force-field topology must be rebuilt
    kLayerCompoundLibrary = 0x80000,     // one small molecule per group
    kLayerMoved = 0x100000,              // the move matrix is not the identity
    kLayerTempUnmoved = 0x200000,        // a moved layer temporarily back in its loaded place
    kLayerMarked = 0x400000,             // "sel" in the layers window
    kLayerBlinkMinus = 0x800000,         // "cyc": alone "-"
    kLayerBlinkPlus = 0x1000000,         // "cyc": alone "+", both a tick
    kLayerPredictedSS = 0x2000000,       // groups carry a loaded SS prediction
    kLayerInAlignment = 0x4000000,       // "AlnW": has a line in the alignment window
    kLayerTemplate = 0x8000000,          // "mdl": possible modelling template
    // A scratch copy the program works on and takes away again (AddScratchCopyOfLayer):
    // none of the user's layers, so its teardown touches nothing of the user's.
    kLayerScratch = 0x10000000,
};
constexpr u32 kLayerDefaultFlags = 0x0586582F; // flags of the empty state
constexpr u32 kLayerNewFlags = 0x400003;       // ORed by loaders into a new layer
constexpr u32 kLayerPdbLoadedFlags = 0x60000;  // ORed at the end of a PDB load

// ---------------------------------------------------------------- group flag word
enum GroupFlag : u32 {
    kGroupShown = 0x1,
    kGroupSideChainShown = 0x2,
    kGroupLabelShown = 0x4,
    kGroupVdwDots = 0x8,
    kGroupSelected = 0x10, // the selection
    kGroupRibbon = 0x20,   // the six low bits are what "ORMEXf" stores
    kGroupPolar = 0x40,    // side chain can make H-bonds
    kGroupBondedPrev = 0x80,
    kGroupBondedNext = 0x100,
    kGroupIgnoredInModelling = 0x200,
    kGroupHelix = 0x400,
    kGroupStrand = 0x800,
    kGroupSSThird = 0x1000,
    kGroupSSMask = 0x1C00,
    kGroupSideIncomplete = 0x2000, // side chain to rebuild / rebuilt on loading (pink)
    kGroupSavedSelection = 0x4000, // one-level saved selection; shared scratch
    kGroupAccessibleDots = 0x8000,
    kGroupScratch = 0x10000, // scratch mark inside one operation
    kGroupSolvent = 0x20000, // water
    kGroupSurface = 0x40000, // molecular surface shown
    kGroupHHT = 0x80000,     // HHT pseudo-group
    kGroupOXT = 0x100000,    // OXT pseudo-group
    kGroupOwnsHHT = 0x200000,
    kGroupOwnsOXT = 0x400000,
    kGroupLocked = 0x800000, // locked in the model
    kGroupDisulfide = 0x1000000,
    kGroupMetalBound = 0x2000000,      // side chain bound to a metal ion
    kGroupPointCloud = 0x4000000,      // point cloud shown
    kGroupScriptSelection = 0x8000000, // and up: script selection nesting
    kGroupParkA = 0x40000000,          // temporary parking places of other bits
    kGroupParkB = 0x80000000,
};

// ---------------------------------------------------------------- atom flag word
enum AtomFlag : u16 {
    kAtomDonor = 0x1,
    kAtomAcceptor = 0x2,
    kAtomSelected = 0x4,
};

// ---------------------------------------------------------------- group kind codes
// 'A'..'Y' amino acid (one-letter code), 'X' unknown amino acid and the OXT/HHT
// pseudo-groups, 'a' 'c' 'g' 't' 'u' nucleotides, 127 hetero group or water.
constexpr u8 kKindUnknownAA = 'X';
constexpr u8 kKindHetero = 127;
inline bool IsAminoAcidKind(u8 kind) {
    return kind < 90;
}
inline bool IsNucleotideKind(u8 kind) {
    return kind >= 90 && kind < 118;
}

// ---------------------------------------------------------------- records owned elsewhere
// Layouts belong to their subsystems (maps and surfaces: SurfaceVertex, SurfaceTriangle,
// SurfacePiece, GroupPointRecord; energy: LayerEnergyBlock; alignment: SSVector;
// measurement: UserLabelRecord), included above; the layer only owns the blocks and frees
// them.

// ---------------------------------------------------------------- small records
// One explicit bond, stored in the group of the atom read first.
struct BondRecord {
    u16 atom;         // atom slot in this group
    u16 partnerAtom;  // partner slot
    u16 partnerGroup; // partner group (may be another group of the layer)
    u16 order;        // 0 plain; 2, 3, 4 drawn as parallel lines
    u16 planeAtom;    // plane reference atom of a MOL/SD multiple bond; else 0
};

// One entry of the hydrogen table. A zero-filled entry is a placed hydrogen (written with
// occupancy 1.00 and B-factor 99.99); an entry read from a file's atom line keeps that
// line's occupancy and B-factor, so that they are written back as read. The last three
// fields sit in what was the record's tail padding: the record's size is unchanged.
struct HydrogenRecord {
    u16 group;      // group of the parent atom
    u16 parentAtom; // heavy-atom slot it is attached to
    char name[4];   // four PDB name columns, not NUL-terminated
    f64 x, y, z;
    u8 insertionCode;
    u8 observed;   // 1: read from a file (occupancy and bfactor hold the line's); 0: placed
    u16 occupancy; // as AtomRecord::occupancy (hundredths), when observed
    u16 bfactor;   // as AtomRecord::bfactor (hundredths; 9999 unknown), when observed
};
static_assert(sizeof(HydrogenRecord) == 40, "the hydrogen table's entries keep their size");

// One entry of the H-bond list (H-bonds and clashes, told apart by the colour).
struct HBondRecord {
    u16 donorGroup;
    u16 acceptorGroup;
    u32 donorAtom; // hydrogen-table index when donorIsHydrogen is 1, else an atom slot
    u16 acceptorAtom;
    u32 color; // named colour index: strong H-bond, weak H-bond or clash
    u8 shown;
    u8 donorIsHydrogen;
    f64 distance;
};

// One entry of an atom's force-field exclusion list: a partner atom that comes later in the
// order of the non-bonded pair loop (a later slot of the same group, or a later group) and
// how the pair is treated. The list ends with an entry of kind kExclusionEnd. After the
// list is sorted, a partner that does not exist or repeats the entry before it is marked
// with group kExclusionNoPartner and is stepped over.
struct ExclusionEntry {
    u16 group; // partner group index
    u16 slot;  // partner atom slot (heavy atoms, then extra hydrogens)
    u16 kind;  // kExclusionExcluded, kExclusionThirdNeighbour or kExclusionEnd
};
constexpr u16 kExclusionExcluded = 0;       // no non-bonded interaction
constexpr u16 kExclusionThirdNeighbour = 1; // third-neighbour (1-4) parameters
constexpr u16 kExclusionEnd = 999;          // terminator (group and slot 999 too)
constexpr u16 kExclusionNoPartner = 65535;  // resolved to no partner: stepped over

// One atom slot of a group.
struct AtomRecord {
    ExclusionEntry *exclusions; // force-field exclusion list; owned; null when none
    f64 force[3];
    f64 restraint[3];
    f32 charge;
    u16 atomType;       // non-bonded atom type
    char name[5];       // PDB atom name in its four columns plus NUL
    u16 element;        // row of periodicTable (atomic number); 0 unknown
    u16 bfactor;        // trunc((B + 0.001) * 100); 9999 unknown
    u16 occupancy;      // occupancy * 100, converted like bfactor; 100 when none given
    u16 flags;          // AtomFlag bits
    char insertionCode; // column 27 of the atom's record
};

// Seven reference points moved with the layer: (1,0,0), (0,1,0), (0,0,1), origin,
// (-1,0,0), (0,-1,0), (0,0,-1).
struct LayerFramePoints {
    f64 p[7][3];
};

// One saved view of a layer.
struct ViewRecord {
    Matrix53 matrix;    // view matrix
    f64 cameraDistance; // CameraPosZ
    f64 viewScale;      // gViewScale
    f64 viewAngle;      // degrees (gViewAngle)
    char name[68];      // NUL-terminated, at most 67 characters
};

// One entry of a layer's chain table: first group of the chain; the end entry holds 65535.
struct ChainEntry {
    u16 firstGroup;
    u16 end; // 65535
};

// ---------------------------------------------------------------- GroupRecord
// One group: a single heap block made of this header followed by one x, y, z triple of f64
// per coordinate slot (coords()). The fields up to alignCounter are the record proper; the
// two capacity fields after them are this implementation's bookkeeping of the block.
struct GroupRecord {
    BondRecord *bonds; // explicit bonds; null when none
    u32 firstSerial;   // PDB serial of the first atom; 0 for built groups; scratch
    u32 sideColor;     // screen colour indices (render/colour.h)
    u32 backboneColor;
    u32 ribbonColor;
    u32 labelColor;
    u32 surfaceColor;
    u32 savedColor;           // undo copy of a colour slot
    u32 flags;                // GroupFlag bits
    u32 scratch;              // cleared on creation; pass-local data of other subsystems
    GroupPointRecord *points; // point cloud; null when none
    void *secondBlock;        // further per-group block released with the group; null
    u32 pointCount;
    u32 scratch2;    // cleared on creation
    u16 atomCount;   // atom slots in use
    u16 bondCount;   // entries of bonds
    u16 alignColumn; // 65535 not placed
    u16 alignScratch;
    u16 topology;       // force-field topology index; 9999 none
    u16 extraHydrogens; // AtomRecord entries after the slots (template hydrogens)
    u16 ssPartner;      // disulfide partner group; 65535 none
    char name[12];      // "ALA", "HOH", "OXT", "HHT", hetero names; NUL-terminated
    char resNum[8];     // residue number as "%-4ld" text
    char chain;         // chain identifier (column 22); blank when none
    u8 kind;            // kind code (see above)
    u16 userSelection;  // 16 user-selection bits
    u16 codon;          // 64 "NNN" on creation, 65 "---"
    u16 alignScratch2;
    u16 loadedSS; // 0x400 helix, 0x800 strand, 0 none
    u16 alignCounter;
    // bookkeeping (not part of the stored record)
    u16 slotCapacity; // coordinate triples the block has room for
    u16 bondCapacity; // entries allocated in bonds

    f64 (*coords())[3] { return reinterpret_cast<f64(*)[3]>(this + 1); }
    const f64 (*coords() const)[3] { return reinterpret_cast<const f64(*)[3]>(this + 1); }
};

// The AtomRecord entries of a group: its slots, then its template hydrogens.
inline u32 AtomsOf(const GroupRecord &G) {
    return static_cast<u32>(G.atomCount) + G.extraHydrogens;
}

static_assert(sizeof(GroupRecord) % alignof(f64) == 0, "coordinates follow the header");

// Bytes of a group block with room for `slots` coordinate triples.
inline std::size_t GroupBlockSize(u32 slots) {
    return sizeof(GroupRecord) + slots * 3 * sizeof(f64);
}
// A zero-filled group block with room for `slots` coordinate triples and the creation
// values: alignColumn 65535, topology 9999, ssPartner 65535, codon 64, slotCapacity = slots.
// Null when memory is short.
GroupRecord *NewGroupRecord(u32 slots);
// Grows (or shrinks) a group block to room for `slots` triples, keeping header and
// coordinates; on failure returns null and leaves the old block untouched.
GroupRecord *ResizeGroupRecord(GroupRecord *g, u32 slots);

// ---------------------------------------------------------------- LayerRecord
struct LayerRecord {
    GroupRecord **groups;        // one pointer per group
    AtomRecord **atoms;          // parallel: entry g is the AtomRecord array of group g
    HBondRecord *hbonds;         // H-bonds and clashes, nbHbonds entries
    HydrogenRecord *hydrogens;   // nbHydrogens entries
    UserLabelRecord *userLabels; // nbUserLabels entries
    f64 bbox[8][3];              // corner 0 smallest, corner 1 largest x, y, z
    LayerFramePoints frame;      // moved with the layer
    LayerFramePoints savedFrame; // copy taken when a mouse move starts
    Matrix53 moveMatrix;         // motion applied since loading
    u16 nbViews;
    ViewRecord *views;
    char name[32];
    u32 flags; // LayerFlag bits
    u16 nbGroups;
    u16 nbHbonds;
    u32 nbHydrogens; // the table holds every hydrogen of the file (no 16-bit cap)
    u16 nbUserLabels;
    u16 controlScroll;
    u16 nbSurfacePieces; // the piece table has this + 1 entries
    u32 nbSurfaceVertices;
    u32 nbSurfaceTriangles;
    u16 alignLength;  // last alignment column used plus one
    u16 drawOrder;    // rank in the alignment window
    i32 taxon;        // NCBI taxonomy id; 0 unknown
    i32 headerNumber; // n of "header%d.txt"; 0 none
    SurfaceVertex *surfVertices;
    SurfaceTriangle *surfTriangles;
    SurfacePiece *surfPieces;
    LayerEnergyBlock *energy;
    i32 folder; // folder id of the source file
    i16 volume;
    f64 cell[6];    // a, b, c, alpha, beta, gamma (a = 0: no cell)
    Matrix53 origx; // ORIGX transform; identity when none
    u16 spaceGroup;
    char cryst1[74]; // CRYST1 record as read; empty when none
    char path[1024]; // full path of the source file
    u16 nbChains;
    u16 layerGroup; // "grp" column; 1 after a reset
    u16 nbSSVectors;
    ChainEntry *chains;
    SSVector *ssVectors;
    // bookkeeping (not part of the stored record): allocated entries of the growable tables
    u32 groupCapacity; // entries of groups and atoms
    u32 hydrogenCapacity;
    u32 hbondCapacity;
    u32 userLabelCapacity;
};

// ---------------------------------------------------------------- global tables
extern LayerRecord PDB[kMaxLayers];
extern i16 nbLayer; // index of the last layer in use; -1 when none

// A layer index within the table (0 .. kMaxLayers - 1).
inline bool LayerIndexValid(i32 l) {
    return l >= 0 && l < kMaxLayers;
}
// A layer of the stack in use (0 .. nbLayer).
inline bool LayerInStack(i32 l) {
    return l >= 0 && l <= nbLayer && l < kMaxLayers;
}
// A layer of the stack in use that holds groups.
inline bool LayerHasGroups(i32 l) {
    return LayerInStack(l) && PDB[l].groups;
}
extern i16 currentControlLayer; // 0 at start; 65535 (as i16: -1) after a removal

// The control layer value after a layer removal, until the panel picks a layer again.
constexpr i16 kNoControlLayer = static_cast<i16>(65535);

// ---------------------------------------------------------------- residue templates
// One row of aaName. A descriptor is the four-column PDB atom name, an element letter and a
// type letter (' ' for blank); side-chain heavy atoms first, then hydrogens; unused
// descriptors are zero bytes. A lower-case second name character ("oD1") marks a name whose
// last character varies between files: it is matched in upper case on the first three
// columns only.
struct ResidueTemplate {
    char name[3];    // three-letter name, not NUL-terminated
    char code;       // one-letter code
    u16 nbSideChain; // side-chain heavy atoms; slot count = this + 4
    u16 nbHydrogens;
    char atoms[kTemplateDescriptors][6];
    u8 polar; // 1: group flag 0x40
};
extern const ResidueTemplate aaName[kNbResidueTemplates];

// Row of aaName for a one-letter code, or -1.
int FindTemplateByCode(char code);
// Row of aaName for a three-letter name (first three characters compared), or -1.
int FindTemplateByName(const char *name);

// ---------------------------------------------------------------- element table
struct ElementRecord {
    char symbol[4]; // first letter upper case, second lower case or NUL
    f32 radius;     // van der Waals radius (angstrom)
    u32 color;      // screen colour index (filled by InitIndexedColors)
};
extern ElementRecord periodicTable[kNbElements];

// Row of the element whose symbol is `first` followed by `second` (lower-cased; blank, '_'
// or ',' count as no second letter); 0 when none matches.
u16 FindElementSymbol(u8 first, char second);
// Puts the built-in symbols and radii back and sets the colour word of row k to k
// (until InitIndexedColors assigns real colour indices).
void ResetPeriodicTable();

} // namespace ormex
