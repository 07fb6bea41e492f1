// Writing motif constraint blocks from a layer's selection and distance labels, the
// triplet generator, the motif-set generators and the listing of modelling distances.
#include <algorithm>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/write_failures.h"
#include "measure/measure_tools.h"
#include "measure/motif.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/atomic_file.h"

namespace ormex {

void AddMotifLabel(u16 groupA, u16 slotA, const f64 *a, u16 groupB, u16 slotB, const f64 *b,
                   const char *text) {
    gPickAtom[0].group = groupA;
    gPickAtom[0].atom = slotA;
    gPickAtom[0].x = a[0];
    gPickAtom[0].y = a[1];
    gPickAtom[0].z = a[2];
    gPickAtom[1].group = groupB;
    gPickAtom[1].atom = slotB;
    gPickAtom[1].x = b[0];
    gPickAtom[1].y = b[1];
    gPickAtom[1].z = b[2];
    AddUserLabel(&gPickAtom[0], &gPickAtom[1], text, a, b);
}

void AddConstraint(f64 xa, f64 ya, f64 za, f64 xb, f64 yb, f64 zb, u16 groupA, u16 groupB,
                   u32 slotA, u32 slotB) {
    const f64 a[3] = {xa, ya, za}, b[3] = {xb, yb, zb};
    const f64 d = std::sqrt((xa - xb) * (xa - xb) + (ya - yb) * (ya - yb) + (za - zb) * (za - zb));
    char text[128] = "Distance is : ";
    ConcatFloat(text, d);
    std::strcat(text, kAngstromSign);
    AddMotifLabel(groupA, static_cast<u16>(slotA), a, groupB, static_cast<u16>(slotB), b, text);
}

namespace {

// The motif block of a layer's selected groups and labels, as text. Fills the motif-index
// table (kMotifNone for groups outside the motif); false with a message when the motif would
// have more residues than a reader takes.
struct BlockText {
    std::string text;
    u32 residues = 0;
};

bool IsAminoAcidLetter(u8 kind) {
    return kind >= 'A' && kind <= 'Y' && kind != 'X';
}

char StructureLetter(const GroupRecord &G) {
    return (G.flags & kGroupHelix) ? 'h' : (G.flags & kGroupStrand) ? 's' : 'c';
}

// An atom name as one word of a DIST line: the four columns, with a blank inside the name
// (hetero names such as "N A") written as '_' so that the line keeps its word count.
std::string DistName(const char *name) {
    std::string n = name;
    const size_t first = n.find_first_not_of(' ');
    const size_t last = n.find_last_not_of(' ');
    if (first != std::string::npos)
        for (size_t i = first; i < last; ++i)
            if (n[i] == ' ') n[i] = '_';
    return n;
}

// Clears the atom marks the labels' hetero ends set (after a block, whose start cleared
// every mark of the layer: the layer is then clear again without a walk over all its atoms).
void ClearLabelEnds(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u16 i = 0; i < L.nbUserLabels; ++i) {
        const UserLabelRecord &U = L.userLabels[i];
        for (int end = 0; end < 2; ++end) {
            const u16 g = end ? U.group2 : U.group1;
            const u16 a = end ? U.atom2 : U.atom1;
            if (g < L.nbGroups && L.groups[g] && a < L.groups[g]->atomCount)
                L.atoms[g][a].flags &= ~kAtomSelected;
        }
    }
}

// atomsClear: no atom of the layer is marked (the previous block of a set left none).
bool BuildBlock(i16 layer, f32 tolerance, u32 motifNumber, BlockText &out, bool atomsClear) {
    LayerRecord &L = PDB[layer];
    std::string &t = out.text;
    if (motifNumber != 0)
        AppendFormat(t, "#SEARCH3D M%06u\n", static_cast<unsigned>(motifNumber));
    else
        t += "#SEARCH3D\n";
    AppendFormat(t, "# pattern defined from: %s\n# list of residues\n", L.name);
    t += motifNumber != 0 ? "# GroupNum allowed_kind allowed_Sec_Struct ; name chain num ss score\n"
                          : "# GroupNum allowed_kind allowed_Sec_Struct ; name chain num ss\n";

    // The labelled groups join the motif; hetero ends mark their atoms.
    if (!atomsClear) DeselectAllAtoms(layer);
    bool hydrogenEnds = false;
    for (u16 i = 0; i < L.nbUserLabels; ++i) {
        const UserLabelRecord &U = L.userLabels[i];
        for (int end = 0; end < 2; ++end) {
            const u16 g = end ? U.group2 : U.group1;
            const u16 a = end ? U.atom2 : U.atom1;
            if (g >= L.nbGroups || !L.groups[g]) continue;
            L.groups[g]->flags |= kGroupSelected;
            if (a == kPickedHydrogen) {
                hydrogenEnds = true;
                continue;
            }
            if (L.groups[g]->kind == kKindHetero && a < L.groups[g]->atomCount)
                L.atoms[g][a].flags |= kAtomSelected;
        }
    }

    // The residue section; index[g] is the motif index of group g (its first hetero atom
    // for a hetero group).
    std::vector<u16> index(L.nbGroups, kMotifNone);
    u32 next = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        if (G->kind == kKindHetero) {
            for (u16 s = 0; s < G->atomCount; ++s) {
                const AtomRecord &A = L.atoms[g][s];
                if (!(A.flags & kAtomSelected)) continue;
                if (index[g] == kMotifNone) index[g] = static_cast<u16>(next);
                const char *sym = A.element < kNbElements ? periodicTable[A.element].symbol : "";
                AppendFormat(t, "ATMTP %5u %c%c     *   ; '%s' '%c' '%s' '%s'\n", next,
                             sym[0] ? sym[0] : ' ', sym[0] && sym[1] ? sym[1] : ' ', G->name,
                             G->chain, G->resNum, A.name);
                ++next;
            }
            continue;
        }
        index[g] = static_cast<u16>(next);
        AppendFormat(t, "GROUP %5u %c      %c   ; '%s' '%c' '%s' '%c'", next, G->kind, '*', G->name,
                     G->chain, G->resNum, StructureLetter(*G));
        t += motifNumber != 0 ? " 0\n" : "\n";
        ++next;
    }
    out.residues = next;
    if (next > kMotifMaxResidues) {
        ShowMessageCode("Please, define a motif with less residues. The maximum number of "
                        "residues in a motif is ",
                        kMotifMaxResidues, 0);
        return false;
    }
    if (hydrogenEnds)
        ShowMessage("Distance labels that end on a hydrogen are left out of the motif.", 0);

    // The motif index of one label end.
    const auto motifIndex = [&](u16 g, u16 a) -> u32 {
        const GroupRecord &G = *L.groups[g];
        if (G.kind != kKindHetero) return index[g];
        u32 before = 0;
        for (u16 s = 0; s < a; ++s)
            if (L.atoms[g][s].flags & kAtomSelected) ++before;
        return index[g] + before;
    };
    t += "# distances constraints\n# (FromGrp FromAtom ToGrp ToAtom minDist optimalDist maxDist)\n";
    for (u16 i = 0; i < L.nbUserLabels; ++i) {
        const UserLabelRecord &U = L.userLabels[i];
        if (!(U.distance > 0)) continue;
        if (U.group1 >= L.nbGroups || U.group2 >= L.nbGroups || !L.groups[U.group1] ||
            !L.groups[U.group2])
            continue;
        if (U.atom1 == kPickedHydrogen || U.atom2 == kPickedHydrogen) continue;
        if (U.atom1 >= L.groups[U.group1]->atomCount || U.atom2 >= L.groups[U.group2]->atomCount)
            continue;
        const f32 d = U.distance;
        f64 lo, hi;
        if (tolerance >= 0) {
            lo = static_cast<f32>(d - tolerance);
            hi = static_cast<f32>(d + tolerance);
        } else {
            lo = static_cast<f64>(d) * (1.0 + tolerance / 100.0);
            hi = static_cast<f64>(d) * (1.0 - tolerance / 100.0);
        }
        AppendFormat(
            t, "DIST %5u %s %5u %s %5.2f %5.2f %5.2f\n", motifIndex(U.group1, U.atom1),
            DistName(L.atoms[U.group1][U.atom1].name).c_str(), motifIndex(U.group2, U.atom2),
            DistName(L.atoms[U.group2][U.atom2].name).c_str(), lo, static_cast<f64>(d), hi);
    }

    t += "# backbone separation\n# (FromGrp ToGrp min max)\n";
    u16 previous = kMotifNone;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected) || G->kind == kKindHetero) continue;
        if (previous != kMotifNone) {
            const int diff = g - previous;
            AppendFormat(t, "DELTA %5u %5u %5d %5d\n", index[g], index[previous], diff, diff);
        }
        previous = g;
    }
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected) || G->kind != kKindHetero || index[g] == kMotifNone)
            continue;
        u32 k = index[g];
        bool first = true;
        for (u16 s = 0; s < G->atomCount; ++s) {
            if (!(L.atoms[g][s].flags & kAtomSelected)) continue;
            if (!first) AppendFormat(t, "DELTA %5u %5u     0     0\n", k, index[g]);
            first = false;
            ++k;
        }
    }
    t += "# END\n";
    return true;
}

// Adds to the end of the file at path (made when missing) what write puts through the
// descriptor; when write fails, the file is cut back to what it held (one it made is
// removed), so a block or a set of blocks is added whole or not at all.
bool AppendThrough(const std::string &path, const std::function<bool(int fd)> &write) {
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    std::FILE *f = OpenRegularFileForWriting(path.c_str(), true);
    if (!f) return false;
    InPlaceAppend append;
    bool ok = append.Start(fileno(f)) && write(fileno(f));
    if (!ok) append.CutBack();
    if (std::fclose(f) != 0) ok = false;
    if (!ok && !existed) std::remove(path.c_str());
    return ok;
}

// What write puts through the descriptor, as the whole file at path (fresh: staged and put in
// place of what was there) or added to its end (AppendThrough).
bool WriteThrough(const std::string &path, bool fresh, const std::function<bool(int fd)> &write) {
    if (!fresh) return AppendThrough(path, write);
    return ReplaceFileAtomically(path, [&](int fd, const std::string &) { return write(fd); });
}

// The block of the layer's selected groups and labels, after the writer's checks: false after
// a message (too many residues, no labels), with nothing to write. No atom of the layer is
// marked afterwards (atomsClear: none was before).
bool CheckedBlock(i16 layer, f32 tolerance, u32 motifNumber, BlockText &block,
                  bool atomsClear = false) {
    if (!LayerHasGroups(layer)) return false;
    if (CountSelected(layer) > kMotifMaxResidues) {
        ShowMessageCode("Please, define a motif with less residues. The maximum number of "
                        "residues in a motif is ",
                        kMotifMaxResidues, 0);
        return false;
    }
    if (PDB[layer].nbUserLabels == 0) {
        ShowMessage("Prepare some distance constraints first (with the distance measuring tool)",
                    0);
        return false;
    }
    const bool built = BuildBlock(layer, tolerance, motifNumber, block, atomsClear);
    ClearLabelEnds(layer);
    return built;
}

} // namespace

namespace {

// The constraint file of the selected groups at gPathAndFilename (GenerateConstraintFile);
// madeName: a name the program made beside the one the user gave (a triplet file), written
// only over a regular file of the running user, never through a link (ReplaceMadeFile).
u16 WriteConstraintFile(i16 layer, f32 tolerance, u32 motifNumber, bool madeName) {
    const std::string path = gPathAndFilename;
    BlockText block;
    if (!CheckedBlock(layer, tolerance, motifNumber, block)) return 1;
    const auto write = [&](int fd) {
        return WriteAllToFd(fd, block.text.data(), block.text.size());
    };
    std::string refusal;
    const bool written =
        madeName ? ReplaceMadeFile(
                       path, [&](int fd, const std::string &) { return write(fd); }, &refusal)
                 : WriteThrough(path, motifNumber <= 1, write);
    if (!written) {
        const std::string text =
            "Can't write file:  " + path + (refusal.empty() ? "" : " (" + refusal + ")");
        ReportFailedWrite(text.c_str());
        return 1;
    }
    return 0;
}

} // namespace

u16 GenerateConstraintFile(i16 layer, f32 tolerance, u32 motifNumber) {
    return WriteConstraintFile(layer, tolerance, motifNumber, false);
}

namespace {

constexpr u16 kSlotN = 0, kSlotCA = 1, kSlotC = 2, kSlotO = 3, kSlotCB = 4;

// One label between two atom slots, through AddConstraint; nothing when either atom is
// missing or has no position.
void LabelSlots(const LayerRecord &L, u16 ga, u16 sa, u16 gb, u16 sb) {
    const GroupRecord &A = *L.groups[ga];
    const GroupRecord &B = *L.groups[gb];
    if (sa >= A.atomCount || sb >= B.atomCount) return;
    const f64 *a = A.coords()[sa];
    const f64 *b = B.coords()[sb];
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b)) return;
    AddConstraint(a[0], a[1], a[2], b[0], b[1], b[2], ga, gb, sa, sb);
}

bool IsGlycine(const LayerRecord &L, u16 g) {
    return L.groups[g]->kind == 'G';
}

// The labels of one motif of groups gs: each set over the pairs (i < j) or the ordered
// pairs, in the order the motif files list them.
struct LabelPlan {
    bool backbone;
    bool setMembers;      // the motif-set generators (N-O and N-C, and N-CB and C-CB)
    bool cbNeedsBackbone; // six-residue sets: N-CB and C-CB only with the backbone
};

void MakeLabels(const LayerRecord &L, const std::vector<u16> &gs, const LabelPlan &plan) {
    const size_t k = gs.size();
    const auto pairs = [&](u16 sa, u16 sb, bool skipGly) {
        for (size_t i = 0; i < k; ++i)
            for (size_t j = i + 1; j < k; ++j)
                if (!skipGly || (!IsGlycine(L, gs[i]) && !IsGlycine(L, gs[j])))
                    LabelSlots(L, gs[i], sa, gs[j], sb);
    };
    const auto ordered = [&](u16 sa, u16 sb) {
        for (size_t i = 0; i < k; ++i)
            for (size_t j = 0; j < k; ++j)
                if (i != j) LabelSlots(L, gs[i], sa, gs[j], sb);
    };
    // Ordered pairs whose second group is no glycine, by the second group, then the first.
    const auto toCB = [&](u16 sa) {
        for (size_t j = 0; j < k; ++j) {
            if (IsGlycine(L, gs[j])) continue;
            for (size_t i = 0; i < k; ++i)
                if (i != j) LabelSlots(L, gs[i], sa, gs[j], kSlotCB);
        }
    };
    pairs(kSlotCA, kSlotCA, false);
    if (plan.backbone) {
        pairs(kSlotN, kSlotN, false);
        pairs(kSlotC, kSlotC, false);
        ordered(kSlotN, kSlotCA);
        if (plan.setMembers) ordered(kSlotN, kSlotO);
        ordered(kSlotC, kSlotCA);
        if (plan.setMembers) ordered(kSlotN, kSlotC);
    }
    pairs(kSlotCB, kSlotCB, true);
    toCB(kSlotCA);
    if (plan.setMembers && (plan.backbone || !plan.cbNeedsBackbone)) {
        toCB(kSlotN);
        toCB(kSlotC);
    }
}

// The selected amino acids of a layer in group order.
std::vector<u16> SelectedAminoAcids(const LayerRecord &L) {
    std::vector<u16> out;
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected) &&
            IsAminoAcidLetter(L.groups[g]->kind))
            out.push_back(g);
    return out;
}

void SelectExactly(i16 layer, const std::vector<u16> &gs) {
    SelectNone(layer, layer);
    for (u16 g : gs)
        PDB[layer].groups[g]->flags |= kGroupSelected;
}

} // namespace

void GenerateConstraints(i16 layer, f32 tolerance, i32 backbone) {
    if (!LayerHasGroups(layer)) return;
    LayerRecord &L = PDB[layer];
    const std::vector<u16> list = SelectedAminoAcids(L);
    // One file for every three of the selected residues: n (n - 1) (n - 2) / 6 of them, which
    // 50 residues bring to 19,600 (1,000 residues would make 166 million).
    constexpr size_t kMaxTripletFiles = 20000;
    const size_t n = list.size();
    const size_t files = n < 3 ? 0 : n * (n - 1) * (n - 2) / 6;
    if (files > kMaxTripletFiles) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Too many triplet motifs: %zu selected residues make %zu files (at most "
                      "%zu). Select fewer residues.",
                      n, files, kMaxTripletFiles);
        ShowMessage(text, 0);
        return;
    }
    const std::string base = gPathAndFilename;
    // Each file is named base.I.J.K (I < J < K, in group order): when the longest of those
    // names, the last one (of the three largest indexes), does not fit the path buffer, no
    // file is written (a shortened name would be another file).
    if (files > 0) {
        const std::string longest = base + "." + std::to_string(list[n - 3]) + "." +
                                    std::to_string(list[n - 2]) + "." + std::to_string(list[n - 1]);
        if (!PathFitsOrSay(longest, true)) return;
    }
    DestroyUserLabels(layer);
    gPickAtom[0].layer = gPickAtom[1].layer = layer;
    const LabelPlan plan{backbone == 1, false, false};
    LongJob job(29); // "Processing Files...": Esc or a quit signal stops between two files
    size_t written = 0;
    for (size_t i = 0; i + 2 < list.size() && !job.Stopped(); ++i)
        for (size_t j = i + 1; j + 1 < list.size() && !job.Stopped(); ++j)
            for (size_t k = j + 1; k < list.size(); ++k) {
                if (job.Cancelled(static_cast<f64>(files), static_cast<f64>(written++))) break;
                const std::vector<u16> gs = {list[i], list[j], list[k]};
                MakeLabels(L, gs, plan);
                std::snprintf(gPathAndFilename, kPathMax, "%s.%d.%d.%d", base.c_str(), gs[0], gs[1],
                              gs[2]);
                SaveSelection(layer);
                SelectExactly(layer, gs);
                WriteConstraintFile(layer, tolerance, 0, true);
                RestoreSelection(layer);
                DestroyUserLabels(layer);
            }
}

void DumpModelingConstraints(i16 layer) {
    if (!LayerHasGroups(layer)) return;
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        for (u16 h = g + 1; h < L.nbGroups; ++h) {
            const GroupRecord *H = L.groups[h];
            if (!H || !(H->flags & kGroupSelected)) continue;
            for (u16 a = 0; a < G->atomCount; ++a)
                for (u16 b = 0; b < H->atomCount; ++b) {
                    const f64 *p = G->coords()[a];
                    const f64 *q = H->coords()[b];
                    const f64 d =
                        std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                  (p[2] - q[2]) * (p[2] - q[2]));
                    std::printf("%s %s %s %s %.3f\n", G->resNum, L.atoms[g][a].name, H->resNum,
                                L.atoms[h][b].name, static_cast<f64>(static_cast<f32>(d)));
                }
        }
    }
}

// ---------------------------------------------------------------- motif sets

namespace {

// The combinations written in the current run of numbered motifs, whatever their size.
std::set<std::vector<u16>> gWrittenMotifs;
void ResetWrittenMotifs() {
    gWrittenMotifs.clear();
}
GlobalResetRegistrar gResetWrittenMotifs(&ResetWrittenMotifs);

constexpr size_t kMaxSetCandidates = 2000;

// C(n, r) for n up to kMaxSetCandidates and r up to 5: at most about 2.7e14, and every
// partial product stays below 2^64.
u64 Choose(u64 n, u64 r) {
    if (r > n) return 0;
    u64 c = 1;
    for (u64 i = 1; i <= r; ++i)
        c = c * (n - r + i) / i;
    return c;
}

// How many blocks a set command would write: the combinations of k candidates that hold the
// central group, less those an earlier command of the run wrote.
u64 NewCombinations(const std::vector<u16> &list, u16 central, size_t k) {
    u64 earlier = 0;
    for (const std::vector<u16> &w : gWrittenMotifs)
        if (w.size() == k && std::binary_search(w.begin(), w.end(), central) &&
            std::all_of(w.begin(), w.end(),
                        [&](u16 g) { return std::binary_search(list.begin(), list.end(), g); }))
            ++earlier;
    return Choose(list.size() - 1, k - 1) - earlier;
}

u32 GenerateSet(size_t k, i16 layer, u16 central, f32 tolerance, i32 backbone, u32 m) {
    // A run numbered from 0 would write a single motif and then replace it with the first
    // numbered one: such a run starts at 1 like any other.
    if (m == 0) m = 1;
    if (m == 1) gWrittenMotifs.clear();
    if (!LayerHasGroups(layer)) return m;
    LayerRecord &L = PDB[layer];
    const std::vector<u16> list = SelectedAminoAcids(L);
    if (list.size() < k) return m;
    if (list.size() > kMaxSetCandidates) {
        ShowMessageCode("Too many selected residues for motif sets; the limit is ",
                        static_cast<i32>(kMaxSetCandidates), 0);
        return m;
    }
    if (!std::binary_search(list.begin(), list.end(), central)) return m;
    // Refused before anything is written when the file would hold more than the bound (a
    // count found without writing: 2,000 residues make two million motifs of three).
    const u64 count = NewCombinations(list, central, k);
    if (m - 1 + count > kMaxMotifSetMotifs) {
        char text[320];
        if (m == 1)
            std::snprintf(text, sizeof text,
                          "Too many motifs: %zu selected residues make %llu motifs of %zu "
                          "residues around group %u (at most %u in one file). Select fewer "
                          "residues.",
                          list.size(), static_cast<unsigned long long>(count), k, unsigned{central},
                          kMaxMotifSetMotifs);
        else
            std::snprintf(text, sizeof text,
                          "Too many motifs: %zu selected residues make %llu more motifs of %zu "
                          "residues around group %u for a file that holds %u (at most %u in one "
                          "file). Select fewer residues.",
                          list.size(), static_cast<unsigned long long>(count), k, unsigned{central},
                          m - 1, kMaxMotifSetMotifs);
        ShowMessage(text, 0);
        return m;
    }
    if (count == 0) return m;
    const std::string path = gPathAndFilename;
    DestroyUserLabels(layer);
    gPickAtom[0].layer = gPickAtom[1].layer = layer;
    const LabelPlan plan{backbone == 1, true, k == 6};
    // Only the combinations that hold the central group are written: the k - 1 others are
    // chosen from the rest of the list in lexicographic order, which with the central group
    // merged in is the lexicographic order of the whole combinations.
    std::vector<u16> others;
    for (u16 g : list)
        if (g != central) others.push_back(g);
    const size_t r = k - 1;
    // The command's blocks are one long job and one write: Esc or a quit signal between two
    // blocks, or a block that cannot be written, leaves the file as it was before the command
    // (a first command's file is staged whole; a later one's blocks are cut back off).
    LongJob job(29);
    // Every block leaves the layer's atoms unmarked: a set of thousands of blocks walks them
    // once here, not once a block.
    DeselectAllAtoms(layer);
    std::vector<std::vector<u16>> added; // forgotten again when the command does not finish
    u32 next = m;
    const auto writeBlocks = [&](int fd) {
        std::vector<size_t> pos(r);
        for (size_t i = 0; i < r; ++i)
            pos[i] = i;
        std::vector<u16> gs;
        for (;;) {
            gs.clear();
            for (size_t i = 0; i < r; ++i)
                gs.push_back(others[pos[i]]);
            gs.insert(std::lower_bound(gs.begin(), gs.end(), central), central);
            if (!gWrittenMotifs.count(gs)) {
                if (job.Cancelled(static_cast<f64>(count), static_cast<f64>(next - m)))
                    return false;
                gWrittenMotifs.insert(gs);
                added.push_back(gs);
                SelectExactly(layer, gs);
                MakeLabels(L, gs, plan);
                // A block the writer's checks refuse (after their message) still takes its
                // number.
                BlockText block;
                if (CheckedBlock(layer, tolerance, next, block, true) &&
                    !WriteAllToFd(fd, block.text.data(), block.text.size()))
                    return false;
                ++next;
                DestroyUserLabels(layer);
            }
            size_t i = r;
            while (i > 0 && pos[i - 1] == others.size() - r + (i - 1))
                --i;
            if (i == 0) return true;
            ++pos[i - 1];
            for (size_t j = i; j < r; ++j)
                pos[j] = pos[j - 1] + 1;
        }
    };
    const bool written = WriteThrough(path, m == 1, writeBlocks);
    job.End();
    if (written) return next;
    for (const std::vector<u16> &gs : added)
        gWrittenMotifs.erase(gs);
    DestroyUserLabels(layer);
    if (!job.Stopped())
        ReportFailedWrite(("Can't write file:  " + path).c_str());
    else if (!job.QuitAsked())
        ShowMessage("The motif set was stopped: none of its motifs was written.", 0);
    return m;
}

} // namespace

u32 Generate3Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber) {
    return GenerateSet(3, layer, central, tolerance, backbone, motifNumber);
}
u32 Generate4Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber) {
    return GenerateSet(4, layer, central, tolerance, backbone, motifNumber);
}
u32 Generate5Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber) {
    return GenerateSet(5, layer, central, tolerance, backbone, motifNumber);
}
u32 Generate6Constraints(i16 layer, u16 central, f32 tolerance, i32 backbone, u32 motifNumber) {
    return GenerateSet(6, layer, central, tolerance, backbone, motifNumber);
}

} // namespace ormex
