// The force-field assembly of a layer and its problem file.
#include "energy/assembly.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "energy/energy_params.h"
#include "energy/polar_h.h"
#include "energy/problem_file.h"
#include "energy/topology.h"
#include "model/layers.h"
#include "settings/settings.h"

namespace ormex {

FILE *errorfile = nullptr;
u8 errorflag = 0;
u32 gNbError_list = 0;

void WriteProblem(const std::string &text, bool worthShowing) {
    if (worthShowing) errorflag = 1;
    if (errorfile) std::fputs(text.c_str(), errorfile);
}

TerminalCharges TerminalChargesOf(i16 source) {
    // Source 0 is the in-vacuo set, whose charged N-terminus is neutral as a whole
    // (3 x 0.248 - 0.744 = 0): its CA keeps charge 0, as in the terminus file of the
    // force field.
    switch (source) {
    case 1:
        return {0.248f, 0.129f, 0.127f, 0.27f, -0.635f};
    case 2:
        return {0.0f, 1.0f, 0.0f, 0.0f, -0.5f};
    default:
        return {0.248f, -0.744f, 0.0f, 0.72f, -0.36f};
    }
}

namespace {

const char *const kProblemHeader[] = {
    "/Two kinds of errors are reporeted here:\n\n",
    "/Missing topologies: \n",
    "To compute energy, a topology must be provided for each residue\n",
    "They can be found in the _stuff_/grmtopol/ directory.\n",
    "There is one file per group. The filename must match exactly the name\n",
    "of the residue in your PDB file. Nucleotides or sugars are not yet supported,\n",
    "and amino-acids are in the pH7 default protonation.\n\n",
    "/Bad Atom Name: \n",
    "Atoms names for a residue must match exactly those found in the\n",
    "topology. Currently, modification or adding of a topology is complex,\n",
    "and I don't recommend it. More topologies will come later.\n",
};

bool NameIs(const GroupRecord *G, const char *n) {
    return std::strncmp(G->name, n, 3) == 0 && G->name[3] == 0;
}
bool IsHHT(const GroupRecord *G) {
    return (G->flags & kGroupHHT) || NameIs(G, "HHT");
}
bool IsOXT(const GroupRecord *G) {
    return (G->flags & kGroupOXT) || NameIs(G, "OXT");
}
bool IsPlainAminoAcid(const GroupRecord *G) {
    return G->kind <= 'Y' && !(G->flags & (kGroupHHT | kGroupOXT));
}
// The first extra-hydrogen slot of a group (one less for kind 'X').
u16 AmideSlot(const GroupRecord *G) {
    return static_cast<u16>(G->atomCount - (G->kind == 'X' ? 1 : 0));
}
bool SlotIs(i16 layer, u16 g, u16 slot, const char *name) {
    const GroupRecord *G = PDB[layer].groups[g];
    return slot < AtomsOf(*G) && std::memcmp(PDB[layer].atoms[g][slot].name, name, 4) == 0;
}

void OpenProblemFile() {
    ++gNbError_list;
    char name[40];
    std::snprintf(name, sizeof name, "error_list%u.txt", gNbError_list);
    errorfile = std::fopen(SetFilePath(gTempParID, name), "w");
    errorflag = 0;
    if (!errorfile) return;
    for (const char *t : kProblemHeader)
        std::fputs(t, errorfile);
    std::fputc('/', errorfile);
    for (int k = 0; k < 77; ++k)
        std::fputc('-', errorfile);
    std::fputs("\n\n", errorfile);
}

void CloseProblemFile() {
    if (!errorfile) return;
    std::fclose(errorfile);
    errorfile = nullptr;
    // A job that assembles again and again (a loop list ranked, a model built) shows its
    // first problem file only: the later ones are written all the same.
    if (!errorflag || !FirstReportInJob("force-field problem file")) return;
    char name[40];
    std::snprintf(name, sizeof name, "error_list%u.txt", gNbError_list);
    SetFilePath(gTempParID, name);
    if (OpenNewTextWindow() != 0) {
        ShowMessage(
            (std::string("Warning: some topologies were not assigned. Details can be found in your "
                         "'usrstuff' directory in the file: ") +
             name)
                .c_str(),
            0);
    }
}

// A group whose topology is changed by its terminus or bridge: it gets an entry of its own.
bool NeedsPrivateEntry(const LayerRecord &L, u16 g) {
    const GroupRecord *G = L.groups[g];
    const bool nextOXT = g + 1 < L.nbGroups && IsOXT(L.groups[g + 1]);
    const bool prevPseudo = g > 0 && (IsHHT(L.groups[g - 1]) || IsOXT(L.groups[g - 1]));
    return IsHHT(G) || IsOXT(G) || (G->flags & kGroupDisulfide) || nextOXT || prevPseudo;
}

// Step 5.2: the entry for group g; kMaxTopologies when the table is full.
u16 ChooseEntry(i16 layer, u16 g) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    if (NeedsPrivateEntry(L, g)) return gNbLoadedTopologies;
    const i32 s = FindLoadedTopology(G->name);
    if (s < 0) return gNbLoadedTopologies;
    if (Topology[s].atomCount == AtomsOf(*G)) return static_cast<u16>(s);
    char text[96];
    std::snprintf(text, sizeof text,
                  "Error: atoms count for %s differ from groups with same name (topology).",
                  G->name);
    WriteProblem(text, false);
    return gNbLoadedTopologies;
}

template <typename Term, std::size_t N> void RemovePreviousGroupTerms(Term *list) {
    if (!list) return;
    Term *out = list;
    for (Term *t = list; t->atom[0] != kTermEnd; ++t) {
        bool prev = false;
        for (std::size_t k = 0; k < N; ++k)
            prev |= t->offset[k] == -1;
        if (!prev) *out++ = *t;
    }
    out->atom[0] = kTermEnd;
}

// Makes T, just loaded for group g, the group's entry of its own (NeedsPrivateEntry): after
// an OXT group it loses the terms that reach into the group before, and the first letter of
// its name goes to lower case.
void MakePrivateEntry(const LayerRecord &L, u16 g, TopologyRecord &T) {
    if (g > 0 && IsOXT(L.groups[g - 1])) {
        RemovePreviousGroupTerms<TopologyAngle, 3>(T.angles);
        RemovePreviousGroupTerms<TopologyTorsion, 4>(T.torsions);
        RemovePreviousGroupTerms<TopologyImproper, 4>(T.impropers);
    }
    T.name[0] = static_cast<char>(T.name[0] + 32);
}

// A proline g bonded to the amino acid before it: the ring atoms CG and CD of g go into the
// lists of the previous group's CA, C and O. False when g is no such proline.
bool AppendProlineEntries(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    if (g == 0 || G->kind != 'P' || !IsPlainAminoAcid(L.groups[g - 1]) ||
        !(G->flags & kGroupBondedPrev))
        return false;
    AtomRecord *P = L.atoms[g - 1];
    AppendExclusion(&P[2].exclusions, g, 5, kExclusionThirdNeighbour);
    AppendExclusion(&P[3].exclusions, g, 6, kExclusionThirdNeighbour);
    AppendExclusion(&P[1].exclusions, g, 6, kExclusionThirdNeighbour);
    AppendExclusion(&P[2].exclusions, g, 6, kExclusionExcluded);
    return true;
}

void AppendJunctionEntries(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    AtomRecord *A = L.atoms[g];
    if (AppendProlineEntries(layer, g)) {
        // the proline's entries sit in the previous group's lists
    } else if ((G->flags & kGroupDisulfide) && G->ssPartner > g && G->ssPartner < L.nbGroups &&
               G->atomCount > 5) {
        const u16 p = G->ssPartner;
        AppendExclusion(&A[5].exclusions, p, 5, kExclusionExcluded);
        AppendExclusion(&A[5].exclusions, p, 4, kExclusionExcluded);
        AppendExclusion(&A[4].exclusions, p, 5, kExclusionExcluded);
        AppendExclusion(&A[4].exclusions, p, 4, kExclusionThirdNeighbour);
        AppendExclusion(&A[1].exclusions, p, 5, kExclusionThirdNeighbour);
        AppendExclusion(&A[5].exclusions, p, 1, kExclusionThirdNeighbour);
    } else if (IsHHT(G) && g + 1 < L.nbGroups && G->atomCount >= 2) {
        const u16 h = AmideSlot(L.groups[g + 1]);
        AppendExclusion(&A[0].exclusions, g, 1, kExclusionExcluded);
        for (u16 a = 0; a < 2; ++a) {
            AppendExclusion(&A[a].exclusions, g + 1, 0, kExclusionExcluded);
            AppendExclusion(&A[a].exclusions, g + 1, 1, kExclusionExcluded);
            AppendExclusion(&A[a].exclusions, g + 1, h, kExclusionExcluded);
        }
    }
}

// Step 5.7 for group g and its topology T: each atom's charge, type and exclusion list.
void FillGroupAtoms(i16 layer, u16 g, const TopologyRecord &T) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    const bool nextBonded =
        g + 1 < L.nbGroups && ((G->flags & kGroupBondedNext) || IsOXT(L.groups[g + 1]));
    const u16 h = g + 1 >= L.nbGroups ? kExclusionEnd : AmideSlot(L.groups[g + 1]);
    AtomRecord *A = L.atoms[g];
    for (u16 k = 0; k < AtomsOf(*G); ++k) {
        A[k].charge = T.charges ? T.charges[k] : 0.0f;
        A[k].atomType = static_cast<u16>(T.types ? T.types[k] : 0);
        std::free(A[k].exclusions);
        A[k].exclusions = nullptr;
        if (IsHHT(G) || !T.exclusions) continue;
        // Entries across the peptide bond only where there is one; slot 4 takes part only
        // when it is a CB (in glycine it holds the amide hydrogen).
        u16 mode = nextBonded ? k : kExclusionEnd;
        if (mode == 4 && !SlotIs(layer, g, 4, " CB ")) mode = kExclusionEnd;
        if (FillExclusionList(g, mode, h, &A[k].exclusions, T.exclusions[k]) != 0)
            WriteProblem("Not enough memory for an exclusion list\n");
    }
    AppendJunctionEntries(layer, g);
}

// Step 5 for group g: topology, charges, types and lists.
void FirstPass(i16 layer, u16 g, bool *solventSeen, std::string *damaged) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    if (G->flags & kGroupSolvent) {
        if (!*solventSeen) {
            char text[64];
            std::snprintf(text, sizeof text, "Warning: ignoring all solvent (%s) groups.\n",
                          G->name);
            WriteProblem(text);
        }
        errorflag = 1;
        *solventSeen = true;
        return;
    }
    const u16 s = ChooseEntry(layer, g);
    if (s >= kMaxTopologies) {
        ShowMessage("Can't load more topologies", 0);
        return;
    }
    TopologyRecord &T = Topology[s];
    if (!T.bonds) {
        if (!LoadTopology(s, layer, g, damaged)) return;
        if (s + 1 == gNbLoadedTopologies && NeedsPrivateEntry(L, g)) MakePrivateEntry(L, g, T);
    }
    G->topology = s;
    if (AtomsOf(*G) > T.atomCount) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Error: %s %s has more atoms than defined in the topology.", G->name,
                      G->resNum);
        ShowMessage(text, 0);
        WriteProblem(std::string(text) + "\n");
        G->topology = kNoTopology;
        return;
    }
    FillGroupAtoms(layer, g, T);
}

bool FindBond(TopologyBond *b, u16 a0, i16 o0, u16 a1, i16 o1, TopologyBond **out) {
    for (; b && b->atom[0] != kTermEnd; ++b)
        if (b->atom[0] == a0 && b->offset[0] == o0 && b->atom[1] == a1 && b->offset[1] == o1) {
            *out = b;
            return true;
        }
    return false;
}

bool FindAngle(TopologyAngle *a, u16 centre, u16 first, i16 offFirst, u16 third, i16 offThird,
               TopologyAngle **out) {
    for (; a && a->atom[0] != kTermEnd; ++a)
        if (a->atom[0] == centre && a->offset[0] == 0 && a->atom[1] == first &&
            a->offset[1] == offFirst && a->atom[2] == third && a->offset[2] == offThird) {
            *out = a;
            return true;
        }
    return false;
}

void Retype(TopologyBond *b, i16 code) {
    b->code = code;
    if (const BondParam *p = FindBondParam(code)) {
        b->force = p->force;
        b->length = p->length;
    }
}

void Retype(TopologyAngle *a, i16 code) {
    a->code = code;
    if (const AngleParam *p = FindAngleParam(code)) {
        a->force = p->force;
        a->cosIdeal = p->cosIdeal;
    }
}

void ReportMissingTerm(const GroupRecord *G, const char *what) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s not Found in the topology of %s %s; the terminus keeps its terms.\n", what,
                  G->name, G->resNum);
    WriteProblem(text);
}

// Step 6 for group g: the terminal charges, types and terms.
void SecondPass(i16 layer, u16 g, const TerminalCharges &tc) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    AtomRecord *A = L.atoms[g];
    if (IsOXT(G) && g > 0) {
        A[0].atomType = 2;
        A[0].charge = tc.o;
        AtomRecord *R = L.atoms[g - 1];
        if (L.groups[g - 1]->atomCount >= 4) {
            R[2].atomType = 11;
            R[2].charge = tc.c;
            R[3].atomType = 2;
            R[3].charge = tc.o;
        }
    } else if (IsHHT(G) && g + 1 < L.nbGroups && G->atomCount >= 2) {
        for (u16 k = 0; k < 2; ++k) {
            A[k].atomType = 18;
            A[k].charge = tc.nH;
        }
        GroupRecord *N = L.groups[g + 1];
        AtomRecord *R = L.atoms[g + 1];
        if (N->atomCount >= 2) {
            R[0].atomType = 7;
            R[0].charge = tc.n;
            // A glycine keeps its CH2 type for CA.
            if (N->kind != 'G') R[1].atomType = 12;
            R[1].charge = tc.ca;
        }
        const u16 h = AmideSlot(N);
        if (h < AtomsOf(*N)) {
            R[h].atomType = 18;
            R[h].charge = tc.nH;
        }
    }
    if (G->topology == kNoTopology) return;
    TopologyRecord &T = Topology[G->topology];
    if (g + 1 < L.nbGroups && IsOXT(L.groups[g + 1])) {
        TopologyBond *b = nullptr;
        if (FindBond(T.bonds, 2, 0, 3, 0, &b))
            Retype(b, 5);
        else
            ReportMissingTerm(G, "Bond C-O");
        if (FindBond(T.bonds, 2, 0, 0, 1, &b))
            Retype(b, 5);
        else
            ReportMissingTerm(G, "Bond C-OXT");
        TopologyAngle *a = nullptr;
        if (FindAngle(T.angles, 2, 1, 0, 0, 1, &a))
            Retype(a, 21);
        else
            ReportMissingTerm(G, "Angle CA-C-OXT");
        if (FindAngle(T.angles, 2, 1, 0, 3, 0, &a))
            Retype(a, 21);
        else
            ReportMissingTerm(G, "Angle CA-C-O");
        if (FindAngle(T.angles, 2, 3, 0, 0, 1, &a))
            Retype(a, 37);
        else
            ReportMissingTerm(G, "Angle O-C-OXT");
        if (G->atomCount > 4 && SlotIs(layer, g, 4, " CB "))
            AppendExclusion(&A[4].exclusions, g + 1, 0, kExclusionThirdNeighbour);
        AppendExclusion(&A[0].exclusions, g + 1, 0, kExclusionThirdNeighbour);
    }
    if (g > 0 && IsHHT(L.groups[g - 1])) {
        TopologyAngle *a = nullptr;
        if (FindAngle(T.angles, 0, AmideSlot(G), 0, 1, 0, &a))
            Retype(a, 10);
        else
            ReportMissingTerm(G, "Angle H-N-CA");
    }
}

// The bonded parameter tables a topology takes its numbers from; false (the tables freed)
// when a file could not be read (its loader said which and where).
bool LoadBondedParams() {
    if (!BondsParams) LoadBondsParams();
    if (!AnglesParams) LoadAnglesParams();
    if (!ImpropersParams) LoadImproperParams();
    if (!TorsionsParams) LoadTorsionParams();
    if (BondsParams && AnglesParams && ImpropersParams && TorsionsParams) return true;
    DestroyEnergyParams();
    return false;
}

} // namespace

i32 InitEnergyParams(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return 1;
    LayerRecord &L = PDB[layer];
    if (!(L.flags & kLayerRebuildTopology)) return 0;
    // Without the parameters no assembly: the layer is assembled again next time.
    if (!LoadBondedParams()) return 1;
    Gromosize(layer);
    const TerminalCharges tc = TerminalChargesOf(gUseChargeList);
    OpenProblemFile();
    DestroyExclusionLists(layer);
    DestroyTopologies();
    bool solventSeen = false;
    std::string damaged;
    for (u16 g = 0; L.groups && g < L.nbGroups; ++g)
        FirstPass(layer, g, &solventSeen, &damaged);
    for (u16 g = 0; L.groups && g < L.nbGroups; ++g)
        SecondPass(layer, g, tc);
    SortExclusionList(layer);
    CloseProblemFile();
    DestroyEnergyParams();
    // No energy from a damaged topology: the layer is assembled again next time, and refused
    // again while the file stays as it is.
    if (!damaged.empty()) {
        ShowMessage((damaged + " No energy is computed until it is repaired.").c_str(), 0);
        NoteDamagedData();
        return 1;
    }
    L.flags &= ~static_cast<u32>(kLayerRebuildTopology);
    bool any = false;
    for (u16 g = 0; L.groups && g < L.nbGroups; ++g)
        any |= L.groups[g]->topology != kNoTopology;
    if (!any) {
        ShowMessage("No residue of this layer could be given a force-field topology: its energy "
                    "cannot be computed.",
                    0);
        return 1;
    }
    return 0;
}

bool ReassignGroupTopology(i16 layer, u16 g) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer) return false;
    LayerRecord &L = PDB[layer];
    if (!L.groups || g >= L.nbGroups) return false;
    GroupRecord *G = L.groups[g];
    // Solvent has no topology, and a bridge's terms reach into its partner: those take a
    // whole assembly.
    if (G->flags & (kGroupSolvent | kGroupDisulfide)) return false;
    const bool own = NeedsPrivateEntry(L, g);
    const i32 shared = own ? -1 : FindLoadedTopology(G->name);
    if (shared >= 0 && Topology[shared].atomCount != AtomsOf(*G)) return false;
    // After an assembly the entries keep their terms but not their per-atom arrays (charges,
    // types, exclusion templates): the group's file is read again into the next entry, which
    // stays only when the group takes an entry of its own. No problem file is open: a
    // complaint of the loader goes nowhere, and the whole assembly that follows the refusal
    // writes it.
    if (gNbLoadedTopologies >= kMaxTopologies || !LoadBondedParams()) return false;
    const u16 s = gNbLoadedTopologies;
    const bool loaded = LoadTopology(s, layer, g);
    const bool fits = loaded && AtomsOf(*G) <= Topology[s].atomCount;
    if (fits) {
        TopologyRecord &T = Topology[s];
        if (own) MakePrivateEntry(L, g, T);
        G->topology = static_cast<u16>(shared >= 0 ? shared : s);
        FillGroupAtoms(layer, g, T);
        // a proline after the group puts its ring atoms into this group's lists
        if (g + 1u < L.nbGroups) AppendProlineEntries(layer, static_cast<u16>(g + 1));
        // the charged terminus: what the second pass of an assembly gives the group, from the
        // pseudo-group before it, its own topology and the pseudo-group after it
        const TerminalCharges tc = TerminalChargesOf(gUseChargeList);
        if (g > 0 && IsHHT(L.groups[g - 1])) SecondPass(layer, static_cast<u16>(g - 1), tc);
        SecondPass(layer, g, tc);
        if (g + 1u < L.nbGroups && IsOXT(L.groups[g + 1]))
            SecondPass(layer, static_cast<u16>(g + 1), tc);
        SortGroupExclusions(layer, g);
    }
    if (loaded && (shared >= 0 || !fits)) UnloadLastTopology();
    // the parameter tables and every entry's per-atom arrays go, as at the end of an assembly
    DestroyEnergyParams();
    errorflag = 0;
    return fits;
}

namespace {
void ResetAssembly() {
    if (errorfile) std::fclose(errorfile);
    errorfile = nullptr;
    errorflag = 0;
    gNbError_list = 0;
}
GlobalResetRegistrar gAssemblyReset(&ResetAssembly);
} // namespace

} // namespace ormex
