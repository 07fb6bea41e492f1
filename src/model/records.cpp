// Global layer table, residue templates, element table and group-block allocation.
#include "model/records.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/layers.h"

namespace ormex {

namespace {
// Value-initialising L gives every field a defined value before the reset, which constant
// evaluation needs. ResetLayerFields must itself stay usable in constant evaluation, or
// kEmptyLayer below stops compiling.
constexpr LayerRecord EmptyLayerRecord() {
    LayerRecord L{};
    ResetLayerFields(L);
    return L;
}
constexpr LayerRecord kEmptyLayer = EmptyLayerRecord();
} // namespace

// Every entry starts in its empty state (what ResetLayerInfos writes), a constant the program
// file holds: no pass over the table at start-up, whose pages a run that uses few layers
// never touches. Entries above nbLayer are read in places, so they must hold that state.
static_assert(kMaxLayers == 128, "the initialiser below lists kMaxLayers entries");
// The macros multiply 4 by 4 by 4 to 64 entries, and the table takes two such blocks, 128. With a
// larger kMaxLayers and no further block, the remaining entries would be zero-filled without an
// error instead of being copies of kEmptyLayer.
#define ORMEX_EMPTY_LAYERS_4 kEmptyLayer, kEmptyLayer, kEmptyLayer, kEmptyLayer
#define ORMEX_EMPTY_LAYERS_16                                                                      \
    ORMEX_EMPTY_LAYERS_4, ORMEX_EMPTY_LAYERS_4, ORMEX_EMPTY_LAYERS_4, ORMEX_EMPTY_LAYERS_4
#define ORMEX_EMPTY_LAYERS_64                                                                      \
    ORMEX_EMPTY_LAYERS_16, ORMEX_EMPTY_LAYERS_16, ORMEX_EMPTY_LAYERS_16, ORMEX_EMPTY_LAYERS_16
LayerRecord PDB[kMaxLayers] = {ORMEX_EMPTY_LAYERS_64, ORMEX_EMPTY_LAYERS_64};
#undef ORMEX_EMPTY_LAYERS_64
#undef ORMEX_EMPTY_LAYERS_16
#undef ORMEX_EMPTY_LAYERS_4
// With -1, LayerInStack rejects every index, 0 included, so currentControlLayer names no layer in
// use until nbLayer rises.
i16 nbLayer = -1;
i16 currentControlLayer = 0;

namespace {

// Builds one row from string literals. Each descriptor must supply six characters, and a row can
// take at most kTemplateDescriptors of them; TRP fills it exactly with 10 side-chain atoms and 7
// hydrogens. The two counts are stored as given, not derived from the list, so they must be
// changed together with it.
constexpr ResidueTemplate Row(const char *name, char code, u16 nbSide, u16 nbH, u8 polar,
                              std::initializer_list<const char *> descriptors) {
    // Zero-filling here is what leaves the descriptors after the last one given as zero bytes.
    ResidueTemplate t{};
    for (int i = 0; i < 3; ++i)
        t.name[i] = name[i];
    t.code = code;
    t.nbSideChain = nbSide;
    t.nbHydrogens = nbH;
    int k = 0;
    for (const char *d : descriptors) {
        for (int j = 0; j < 6; ++j)
            t.atoms[k][j] = d[j];
        ++k;
    }
    t.polar = polar;
    return t;
}

} // namespace

// Descriptor: four name columns, element letter, type letter (blank for none).
const ResidueTemplate aaName[kNbResidueTemplates] = {
    Row("ALA", 'A', 1, 1, 0, {" CB C3", " H  H "}),
    Row("ARG", 'R', 7, 6, 1,
        {" CB C2", " CG C2", " CD C2", " NE N2", " CZ CA", " NH1N2", " NH2N2", " H  H ", " HE H ",
         "1HH1H ", "2HH1H ", "1HH2H ", "2HH2H "}),
    Row("ASN", 'N', 4, 3, 1,
        {" CB C2", " CG C ", " oD1O ", " nD2N ", " H  H ", "1HD2H ", "2HD2H "}),
    Row("ASP", 'D', 4, 1, 1, {" CB C2", " CG C ", " OD1O2", " OD2O2", " H  H "}),
    Row("CYS", 'C', 2, 2, 1, {" CB C2", " SG SH", " H  H ", " HG H "}),
    Row("GLN", 'Q', 5, 3, 1,
        {" CB C2", " CG C2", " CD C ", " oE1O ", " nE2N ", " H  H ", "1HE2H ", "2HE2H "}),
    Row("GLU", 'E', 5, 1, 1, {" CB C2", " CG C2", " CD C ", " OE1O2", " OE2O2", " H  H "}),
    Row("GLY", 'G', 0, 1, 0, {" H  H "}),
    Row("HIS", 'H', 6, 2, 1,
        {" CB C2", " CG CC", " nD1NA", " cD2CF", " cE1CP", " nE2NB", " H  H ", " HD1H "}),
    Row("ILE", 'I', 4, 1, 0, {" CB CH", " CG1C2", " CG2C3", " cD1C3", " H  H "}),
    Row("LEU", 'L', 4, 1, 0, {" CB C2", " CG CH", " CD1C3", " CD2C3", " H  H "}),
    Row("LYS", 'K', 5, 4, 1,
        {" CB C2", " CG C2", " CD C2", " CE C2", " NZ N3", " H  H ", " HZ1H ", " HZ2H ", " HZ3H "}),
    Row("MET", 'M', 4, 1, 1, {" CB C2", " CG C2", " SD S ", " CE C3", " H  H "}),
    Row("PHE", 'F', 7, 6, 0,
        {" CB C2", " CG CA", " CD1CD", " CD2CD", " CE1CD", " CE2CD", " CZ CD", " H  H ", " HD1H ",
         " HD2H ", " HE1H ", " HE2H ", " HZ H "}),
    Row("PRO", 'P', 3, 0, 0, {" CB C2", " CG C2", " CD C2"}),
    Row("SER", 'S', 2, 2, 1, {" CB C2", " OG OH", " H  H ", " HG H "}),
    Row("THR", 'T', 3, 2, 1, {" CB CH", " oG1OH", " cG2C3", " H  H ", " HG1H "}),
    Row("TRP", 'W', 10, 7, 1,
        {" CB C2", " CG C*", " CD1CG", " CD2CB", " nE1NA", " CE2CN", " CE3CD", " CZ2CD", " CZ3CD",
         " CH2CD", " H  H ", " HD1H ", " HE1H ", " HE3H ", " HZ2H ", " HZ3H ", " HH2H "}),
    Row("TYR", 'Y', 8, 6, 1,
        {" CB C2", " CG CA", " CD1CD", " CD2CD", " CE1CD", " CE2CD", " CZ C ", " OH OH", " H  H ",
         " HD1H ", " HD2H ", " HE1H ", " HE2H ", " HH H "}),
    Row("VAL", 'V', 3, 1, 0, {" CB CH", " CG1C3", " CG2C3", " H  H "}),
};

// The comparison is case-sensitive, so the nucleotide kind 'a' gives -1 and not ALA. Row 0 is a
// real match: test for failure with a value below 0.
int FindTemplateByCode(char code) {
    for (int i = 0; i < kNbResidueTemplates; ++i)
        if (aaName[i].code == code) return i;
    return -1;
}

int FindTemplateByName(const char *name) {
    if (!name) return -1;
    // The names in aaName have no terminating NUL, so the comparison must stop at three
    // characters. "ALAX" therefore matches ALA, while "AL" matches nothing.
    for (int i = 0; i < kNbResidueTemplates; ++i)
        if (std::strncmp(aaName[i].name, name, 3) == 0) return i;
    return -1;
}

namespace {

// The position is the atomic number (6 is "C", 26 is "Fe"), so the order must not change:
// BuiltInRadius and AtomRecord::element rely on it.
const char *const kElementSymbols[kNbElements] = {
    "xx", "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr"};

// Rows without their own case share hydrogen's 1.1, so iron (row 26) gets 1.1 too. Only the
// unknown row 0 has no extent.
f32 BuiltInRadius(int row) {
    switch (row) {
    case 0:
        return 0.0f;
    case 1:
        return 1.1f;
    case 6:
        return 1.7f;
    case 7:
        return 1.5f;
    case 8:
        return 1.4f;
    case 15:
        return 1.9f;
    case 16:
        return 1.85f;
    default:
        return 1.1f;
    }
}

} // namespace

ElementRecord periodicTable[kNbElements];

// This also discards radii taken from a radii file and any colour indices assigned since, so both
// must be loaded again after a call.
void ResetPeriodicTable() {
    for (int i = 0; i < kNbElements; ++i) {
        // The copy below writes three bytes; clearing first keeps the fourth NUL. One-letter
        // symbols end up with NUL as second character, which FindElementSymbol compares against.
        std::memset(periodicTable[i].symbol, 0, sizeof periodicTable[i].symbol);
        std::strncpy(periodicTable[i].symbol, kElementSymbols[i], 3);
        periodicTable[i].radius = BuiltInRadius(i);
        periodicTable[i].color = static_cast<u32>(i);
    }
}

namespace {
// The table holds its built-in values from the start of the run.
struct PeriodicTableInit {
    // The language does not fix the order of such initialisers across source files, so another
    // file's static initialiser must not count on a filled table.
    PeriodicTableInit() { ResetPeriodicTable(); }
} gPeriodicTableInit;
} // namespace

// 'C' with 'A' becomes "Ca" and gives 20, whereas 'C' with a blank gives 6. The first character is
// not folded, so 'c' finds nothing. A match on row 0 returns the same 0 as no match.
u16 FindElementSymbol(u8 first, char second) {
    if (second == ' ' || second == '_' || second == ',')
        second = 0;
    else
        second = static_cast<char>(std::tolower(static_cast<unsigned char>(second)));
    for (int i = 0; i < kNbElements; ++i) {
        if (static_cast<u8>(periodicTable[i].symbol[0]) == first &&
            periodicTable[i].symbol[1] == second)
            return static_cast<u16>(i);
    }
    return 0;
}

// The block starts with atomCount 0 whatever room was asked for. The markers are set after the
// zero fill because 0 would be a valid column or partner group. The caller owns the block.
GroupRecord *NewGroupRecord(u32 slots) {
    auto *g = static_cast<GroupRecord *>(std::calloc(1, GroupBlockSize(slots)));
    if (!g) return nullptr;
    g->alignColumn = kNone16;
    g->topology = kNoTopology;
    g->ssPartner = kNone16;
    g->codon = kCodonUnknown;
    // Capped because a plain cast would wrap: 65536 slots would be recorded as 0.
    g->slotCapacity = static_cast<u16>(slots > 65535 ? 65535 : slots);
    return g;
}

// The block may move, so on success the caller must store the returned pointer in place of g.
// atomCount is left alone, so shrinking below it would leave slots in use without coordinates.
GroupRecord *ResizeGroupRecord(GroupRecord *g, u32 slots) {
    if (!g) return NewGroupRecord(slots);
    // Read before realloc, since g may no longer be valid afterwards.
    u32 old = g->slotCapacity;
    auto *n = static_cast<GroupRecord *>(std::realloc(g, GroupBlockSize(slots)));
    if (!n) return nullptr;
    // realloc leaves added bytes indeterminate, so only the new tail is cleared: growing from 4 to
    // 6 slots zeroes 2 * 3 * 8 = 48 bytes. New slots thus sit at the origin, which
    // IsUndefinedCoord counts as a defined position.
    if (slots > old)
        std::memset(reinterpret_cast<char *>(n) + GroupBlockSize(old), 0,
                    (slots - old) * 3 * sizeof(f64));
    n->slotCapacity = static_cast<u16>(slots > 65535 ? 65535 : slots);
    return n;
}

} // namespace ormex
