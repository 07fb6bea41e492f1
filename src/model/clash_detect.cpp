// Clash searches: one group's weighted score, the selection of the clashing groups of a
// layer, counts by atom class, and the docking scan. The searches visit the candidate
// groups of a spatial index in increasing group order, which gives the same marks and
// records, in the same order, as a loop over every group.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "model/clash.h"
#include "model/hbond.h"
#include "model/hbond_grid.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Finds pairs of atoms of different groups that lie too close, and uses the counts to score,
// select or scan. The searches take candidates from a grid around a group's defined atoms, then
// compare squared distances, treating disulfide contacts and, in the counts by class, peptide
// links apart from clashes. Slots below 4 are taken as backbone and later ones as side chain.
// DoDock drives the rest: it moves the selection from point to point, counts its clashes against
// the unselected groups and writes the accepted points to a table. Grids describe the coordinates
// at the time they are built, so each count after a move builds a new one.
constexpr f64 kCoincident2 = 0.00025; // pairs closer than this are the same atom
constexpr f64 kWindow2 = 6.76;        // 2.6 A: the clash window of most searches
// The root of kWindow2, used as the reach of the grid. The two must change together: a shorter
// reach would lose pairs that the distance test accepts.
constexpr f64 kWindow = 2.6;
// A line of the docking table: the position, the nine clash counts, d1 and d2.
constexpr const char *kDockLine =
    "%6.2f,%6.2f,%6.2f,%3u,%3u,%3u,%3u,%3u,%3u,%3u,%3u,%3u,%5.2f,%5.2f\n";

// Looks at kinds and slots only; the caller has to check the distance.
inline bool IsDisulfideContact(const GroupRecord *g, u16 a, const GroupRecord *j, u16 b) {
    return g->kind == 'C' && j->kind == 'C' && a == 5 && b == 5;
}

// The C of group i-1 and the N of group i.
inline bool IsPeptideLink(u32 g, u16 a, u32 j, u16 b) {
    // Neighbours are told by group index alone: slot 2 of group 7 and slot 0 of group 8 are a
    // link, in either order of the arguments.
    return (g == j + 1 && a == 0 && b == 2) || (j == g + 1 && a == 2 && b == 0);
}

// Callers use the square, so the sign of the setting does not affect their distance tests.
f64 ClashDistance() {
    return HbondParams[4];
}

// Takes the squared distance and stores its root, so 4.0 is kept as 2.0. Donor and acceptor mean
// just the first and second group here. Any nonzero answer means that nothing was appended.
int AppendClash(i16 layer, u16 g, u16 j, u16 a, u16 b, f64 d2, HBondRecord **append) {
    int rc = HbondListMakeRoom(layer);
    if (rc) return rc;
    // The list pointer is read only after HbondListMakeRoom, which can change the list and
    // releases it when memory runs out.
    LayerRecord &L = PDB[layer];
    HBondRecord &r = L.hbonds[L.nbHbonds];
    r = HBondRecord{};
    r.donorGroup = g;
    r.acceptorGroup = j;
    r.donorAtom = a;
    r.acceptorAtom = b;
    r.color = HbondNamedColor(kNamedClash);
    r.shown = 1;
    r.donorIsHydrogen = 0;
    r.distance = std::sqrt(d2);
    ++L.nbHbonds;
    // The caller's pointer is left one past the new record, at the next free place.
    if (append) *append = L.hbonds + L.nbHbonds;
    return 0;
}

} // namespace

u32 DetectClashForOneGroupIndexed(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append,
                                  u16 *stored, i16 *score, const GroupGrid *grid) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || g >= L.nbGroups || !L.groups[g]) return 0;
    if (to > L.nbGroups) to = L.nbGroups;
    const GroupRecord *G = L.groups[g];
    // Groups of more than three atoms are judged by their side chain alone, smaller ones by all
    // their atoms. A group of exactly four atoms has nothing from slot 4 on and adds no score.
    const u16 first = G->atomCount > 3 ? 4 : 0;
    if (first >= G->atomCount) return 0;
    // The window below also applies, so in this search a clash distance above 2.6 A acts as 2.6.
    const f64 dc2 = ClashDistance() * ClashDistance();
    std::vector<u32> candidates;
    if (grid) {
        f64 lo[3], hi[3];
        if (!DefinedBox(L, g, first, G->atomCount, lo, hi)) return 0;
        grid->Candidates(lo, hi, kWindow, candidates);
    }
    u32 result = 0;
    ForPartners(grid ? &candidates : nullptr, from, to, [&](u32 j) {
        // In this callback true means go on with the next partner, false end the walk.
        if (j == g || !L.groups[j]) return true;
        const GroupRecord *J = L.groups[j];
        const bool bothAmino = IsAminoAcidKind(G->kind) && IsAminoAcidKind(J->kind);
        for (u16 a = first; a < G->atomCount; ++a) {
            const f64 *pa = G->coords()[a];
            if (IsUndefinedCoord(pa)) continue;
            // 400 is 20 A squared. One atom this far from slot 0 of the partner rules out the rest
            // of the comparison between two amino acids; what earlier atoms added stays.
            if (bothAmino && Dist2(pa, J->coords()[0]) > 400.0) return true;
            for (u16 b = 0; b < J->atomCount; ++b) {
                const f64 *pb = J->coords()[b];
                f64 d2 = Dist2(pa, pb);
                // The lower bound is also a square: 0.00025 is about 0.016 A.
                if (!(d2 > kCoincident2 && d2 < kWindow2) || IsUndefinedCoord(pb)) continue;
                if (IsDisulfideContact(G, a, J, b)) {
                    // A disulfide contact lowers the score by 9 and ends the work on this partner.
                    // It is tested before the clash distance, so it counts anywhere inside the 2.6
                    // A window.
                    if (score) *score = static_cast<i16>(*score - 9);
                    return true;
                }
                if (d2 < dc2) {
                    // The weight depends on the partner's slot: 4 for slots 0 to 2, 2 for slot 3,
                    // 1 beyond. Clashes with slots 1, 3 and 7 add 4 + 2 + 1 = 7.
                    if (score) *score = static_cast<i16>(*score + (b <= 2 ? 4 : b == 3 ? 2 : 1));
                    if (append) {
                        // When storing fails the search ends, but the score keeps what it has,
                        // this pair included.
                        if (AppendClash(layer, g, static_cast<u16>(j), a, b, d2, append)) {
                            result = 1;
                            return false;
                        }
                        if (stored) ++*stored;
                    }
                }
            }
        }
        return true;
    });
    return result;
}

u32 DetectClashForOneGroup(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append, u16 *stored,
                           i16 *score) {
    // The grid serves this one call. To score several groups at unchanged coordinates, build one
    // grid and call the indexed form.
    return WithGroupGrid(PDB[layer], g, [&](const GroupGrid *grid) {
        return DetectClashForOneGroupIndexed(layer, g, from, to, append, stored, score, grid);
    });
}

namespace {

// Compares the atoms from slot 4 on of each group with its partners, marks the groups that clash
// and counts in firstSerial. Storing is secondary: when it fails the marking goes on, and only the
// answer 1 tells of it.
u32 SelectClashesWith(i16 layer, u8 storeContacts, u8 clearListFirst, u8 backboneOnly,
                      bool indexed) {
    LayerRecord &L = PDB[layer];
    bool storing = storeContacts != 0;
    bool lostStoring = false;
    if (storing) {
        if (clearListFirst) HbondListFree(layer);
        // Room is tried before the search starts, so that a lack of memory turns storing off at
        // once.
        int rc = HbondListMakeRoom(layer);
        if (rc) {
            storing = false;
            lostStoring = true;
        }
    }
    SetCursorShape(kWatchCursor);
    ProgressGuard progress;
    LongJob job(26);
    if (!L.groups) return lostStoring ? 1 : 0;
    const u32 n = L.nbGroups;
    for (u32 g = 0; g < n; ++g) {
        if (!L.groups[g]) continue;
        L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        // The field is borrowed as a counter, so its earlier value is lost for every group of the
        // layer.
        L.groups[g]->firstSerial = 0; // the clash counter of this pass
    }
    GroupGrid grid;
    if (indexed) grid.Build(LayerGridSource(L));
    const f64 dc = ClashDistance();
    const f64 dc2 = dc * dc;
    std::vector<u32> candidates;
    for (u32 i = 0; i < n; ++i) {
        GroupRecord *I = L.groups[i];
        // A group needs a slot 4 to be searched from; smaller groups still serve as partners.
        if (I && I->atomCount >= 5) {
            bool any = true;
            if (indexed) {
                f64 lo[3], hi[3];
                any = DefinedBox(L, static_cast<u16>(i), 4, I->atomCount, lo, hi);
                // The reach must be a positive length, while the distance test squares the setting
                // and accepts either sign.
                if (any) grid.Candidates(lo, hi, std::fabs(dc), candidates);
            }
            // With backboneOnly the test is one-sided, side chain of i against backbone of j, so
            // (i, j) and (j, i) are different tests and partners start at 0. Otherwise starting at
            // i + 1 avoids visiting a pair of groups twice.
            u32 from = backboneOnly ? 0 : i + 1;
            if (any)
                ForPartners(indexed ? &candidates : nullptr, from, n, [&](u32 j) {
                    if (j == i || !L.groups[j]) return true;
                    GroupRecord *J = L.groups[j];
                    if (backboneOnly && J->kind > 117) return true;
                    const u16 nB = backboneOnly ? std::min<u16>(J->atomCount, 4) : J->atomCount;
                    const bool bothAmino = IsAminoAcidKind(I->kind) && IsAminoAcidKind(J->kind);
                    for (u16 a = 4; a < I->atomCount; ++a) {
                        const f64 *pa = I->coords()[a];
                        if (IsUndefinedCoord(pa)) continue;
                        if (bothAmino && Dist2(pa, J->coords()[0]) > 400.0) return true;
                        for (u16 b = 0; b < nB; ++b) {
                            const f64 *pb = J->coords()[b];
                            f64 d2 = Dist2(pa, pb);
                            if (!(d2 > kCoincident2 && d2 < dc2) || IsUndefinedCoord(pb)) continue;
                            // The window is tested here because the clash distance can exceed it.
                            // With a clash distance of 3.0, a pair at 2.5 A is a disulfide
                            // contact, while one at 2.8 A (7.84 against 6.76) counts as a clash.
                            if (IsDisulfideContact(I, a, J, b) && d2 < kWindow2) return true;
                            I->flags |= kGroupSelected;
                            // With backboneOnly just the group whose side chain clashes is
                            // selected, not the owner of the backbone.
                            if (!backboneOnly) J->flags |= kGroupSelected;
                            ++I->firstSerial;
                            if (b >= 4) ++J->firstSerial;
                            if (!storing) return true;
                            // Out of memory releases the list (HbondListMakeRoom); a full list
                            // keeps its records.
                            if (AppendClash(layer, static_cast<u16>(i), static_cast<u16>(j), a, b,
                                            d2, nullptr)) {
                                // From here on the search only marks, which also keeps it from
                                // appending to a list that may have been released.
                                storing = false;
                                lostStoring = true;
                                return true;
                            }
                        }
                    }
                    return true;
                });
        }
        // After a stop the groups marked so far stay marked, and the stored records are still
        // trimmed below.
        if (job.Cancelled(n, i)) break;
    }
    progress.Close();
    SetCursorShape(kArrowCursor);
    // Skipped once storing has failed, since the list may no longer exist.
    if (storing) HbondListTrim(layer);
    return lostStoring ? 1 : 0;
}

} // namespace

u32 SelectClashes(i16 layer, u8 storeContacts, u8 clearListFirst, u8 backboneOnly) {
    return SelectClashesWith(layer, storeContacts, clearListFirst, backboneOnly, true);
}

u32 SelectClashesPlain(i16 layer, u8 storeContacts, u8 clearListFirst, u8 backboneOnly) {
    return SelectClashesWith(layer, storeContacts, clearListFirst, backboneOnly, false);
}

// Fills all six counters and returns the one asked for, building a grid at each call. The first
// letter is the side of group g: ('b','s') is its backbone against the side chains of others.
i32 GetClashCountOfGroup(i16 layer, u16 g, u8 klass, u8 partnerClass) {
    const LayerRecord &L = PDB[layer];
    if (!L.groups || g >= L.nbGroups || !L.groups[g]) return 0;
    const GroupRecord *G = L.groups[g];
    const f64 dc2 = ClashDistance() * ClashDistance();
    i32 bb = 0, ss = 0, bs = 0, sb = 0, SS = 0, other = 0;
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    std::vector<u32> candidates;
    f64 lo[3], hi[3];
    // Without a defined atom the candidates stay empty and every count is 0.
    if (DefinedBox(L, g, 0, G->atomCount, lo, hi)) grid.Candidates(lo, hi, kWindow, candidates);
    for (u32 j : candidates) {
        if (j == g || !L.groups[j]) continue;
        const GroupRecord *J = L.groups[j];
        const bool isOther = !IsAminoAcidKind(G->kind) || !IsAminoAcidKind(J->kind);
        bool abandon = false;
        for (u16 a = 0; a < G->atomCount && !abandon; ++a) {
            const f64 *pa = G->coords()[a];
            if (IsUndefinedCoord(pa)) continue;
            if (!isOther && Dist2(pa, J->coords()[0]) > 400.0) {
                abandon = true;
                break;
            }
            for (u16 b = 0; b < J->atomCount; ++b) {
                const f64 *pb = J->coords()[b];
                f64 d2 = Dist2(pa, pb);
                if (!(d2 > kCoincident2 && d2 < kWindow2) || IsUndefinedCoord(pb)) continue;
                if (IsDisulfideContact(G, a, J, b)) {
                    // Counted before the clash distance is applied, so any such pair within 2.6 A
                    // is included. The other atoms of the two groups are still compared, unlike in
                    // the weighted score.
                    ++SS;
                    continue;
                }
                if (d2 >= dc2) continue;
                // Comes before the slot tests, because the split into backbone and side chain at
                // slot 4 is used for amino acids only.
                if (isOther)
                    ++other;
                else if (a < 4 && b < 4) {
                    // The bonded C and N of successive groups are closer than the clash window by
                    // nature and must not count.
                    if (!IsPeptideLink(g, a, j, b)) ++bb;
                } else if (a >= 4 && b >= 4)
                    ++ss;
                else if (a < 4)
                    ++bs;
                else
                    ++sb;
            }
        }
    }
    if (klass == 'b' && partnerClass == 'b') return bb;
    if (klass == 's' && partnerClass == 's') return ss;
    if (klass == 'b' && partnerClass == 's') return bs;
    if (klass == 's' && partnerClass == 'b') return sb;
    if (klass == 'S' && partnerClass == 'S') return SS;
    return other;
}

void GetClashesOfSelectedAgainstNonSelected(i16 layer, u32 *bb, u32 *bs, u32 *ss, u32 *hh, u32 *SS,
                                            u32 *bDNAb, u32 *bDNAs, u32 *sDNAb, u32 *sDNAs) {
    *bb = *bs = *ss = *hh = *SS = *bDNAb = *bDNAs = *sDNAb = *sDNAs = 0;
    const LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    const f64 dc2 = ClashDistance() * ClashDistance();
    GroupGrid grid;
    // Built again at each call, which DoDock relies on: the selection has moved since the last
    // count.
    grid.Build(LayerGridSource(L));
    std::vector<u32> candidates;
    for (u32 s = 0; s < L.nbGroups; ++s) {
        const GroupRecord *S = L.groups[s];
        if (!S || !(S->flags & kGroupSelected) || S->atomCount == 0) continue;
        f64 lo[3], hi[3];
        if (!DefinedBox(L, static_cast<u16>(s), 0, S->atomCount, lo, hi)) continue;
        grid.Candidates(lo, hi, kWindow, candidates);
        for (u32 u : candidates) {
            const GroupRecord *U = L.groups[u];
            // One side must be selected and the other not, so no pair of groups is met twice.
            if (!U || (U->flags & kGroupSelected)) continue;
            const bool sAmino = IsAminoAcidKind(S->kind), uAmino = IsAminoAcidKind(U->kind);
            const bool sNuc = IsNucleotideKind(S->kind), uNuc = IsNucleotideKind(U->kind);
            const bool het = S->kind > 117 || U->kind > 117;
            const bool bothAmino = sAmino && uAmino;
            for (u16 a = 0; a < S->atomCount; ++a) {
                const f64 *pa = S->coords()[a];
                if (IsUndefinedCoord(pa)) continue;
                // Leaves the atom loop, which drops this partner only.
                if (bothAmino && Dist2(pa, U->coords()[0]) > 400.0) break;
                for (u16 b = 0; b < U->atomCount; ++b) {
                    const f64 *pb = U->coords()[b];
                    f64 d2 = Dist2(pa, pb);
                    if (!(d2 > kCoincident2 && d2 < kWindow2) || IsUndefinedCoord(pb)) continue;
                    if (IsDisulfideContact(S, a, U, b)) {
                        ++*SS;
                        continue;
                    }
                    if (d2 >= dc2) continue;
                    // Decided first: one group of a kind above 117 sends the clash to hh, whatever
                    // the other group is.
                    if (het) {
                        ++*hh;
                    } else if (bothAmino) {
                        if (a < 4 && b < 4) {
                            if (!IsPeptideLink(s, a, u, b)) ++*bb;
                        } else if (a >= 4 && b >= 4) {
                            ++*ss;
                        } else {
                            // Both directions go into this one counter, whereas
                            // GetClashCountOfGroup keeps them apart.
                            ++*bs;
                        }
                    } else if ((sAmino && uNuc) || (sNuc && uAmino)) {
                        // Either group may be the amino acid, so the slots are sorted out first.
                        // Amino acid slot 6 against nucleotide slot 12 is neither backbone nor
                        // sugar and goes to sDNAs. Two nucleotides reach no counter at all.
                        u16 aminoSlot = sAmino ? a : b;
                        u16 nucSlot = sAmino ? b : a;
                        bool backbone = aminoSlot < 4;
                        bool sugar = nucSlot <= 10;
                        if (backbone)
                            ++*(sugar ? bDNAb : bDNAs);
                        else
                            ++*(sugar ? sDNAb : sDNAs);
                    }
                }
            }
        }
    }
}

i32 DoDock(u16 layer, u16 g1, u16 g2, u16 g3, u16 g4, f64 xFrom, f64 yFrom, f64 zFrom, f64 xTo,
           f64 yTo, f64 zTo, f64 xStep, f64 yStep, f64 zStep, i32 minSum, i32 maxSum, f64 tolerance,
           const char *path) {
    // A step of 0 or less would keep a loop from reaching its end. Written as a negated
    // comparison, the test also refuses NaN.
    if (!(xStep > 0.0) || !(yStep > 0.0) || !(zStep > 0.0)) {
        ShowMessage("Docking scan: every step must be above 0.", 0);
        return 2;
    }
    if (!path || !path[0]) {
        ReportFailedWrite(FileNote("Cannot create the docking table", "", 0).c_str());
        return 1;
    }
    LayerRecord &L = PDB[layer];
    // Gives the atom in slot 1, or an undefined point when the group is missing or too small. The
    // point is static because its address is returned.
    auto ca = [&](u16 g) -> const f64 * {
        static const f64 undefined[3] = {kUndefinedCoord, kUndefinedCoord, kUndefinedCoord};
        if (!L.groups || g >= L.nbGroups || !L.groups[g] || L.groups[g]->atomCount < 2)
            return undefined;
        return L.groups[g]->coords()[1];
    };
    // The table is filled in a temporary file beside path that takes its place only when the
    // scan ran to its end and every line was written: a stopped or failed scan leaves the
    // table that was there as it was. Esc or a quit signal is heard once per grid row.
    LongJob job(32); // "Progress..."
    // Progress counts rows of z, one for each x and y. With x from 0 to 10 by 5 and y from 0 to 4
    // by 2 there are 3 * 3 = 9; the lower limit of 1 keeps the total positive for an empty range.
    const f64 rows = std::max(1.0, (std::floor((xTo - xFrom) / xStep) + 1.0) *
                                       (std::floor((yTo - yFrom) / yStep) + 1.0));
    f64 row = 0.0;
    int writeError = 0;
    const bool replaced = ReplaceFileAtomically(path, [&](int fd, const std::string &) {
        // The stream gets its own descriptor, because fclose closes the one it holds and fd
        // belongs to ReplaceFileAtomically.
        const int own = dup(fd);
        FILE *out = own >= 0 ? fdopen(own, "w") : nullptr;
        if (!out) {
            writeError = errno;
            if (own >= 0) close(own);
            return false;
        }
        // the first failed write's reason (a full disk, a file-size limit) is the one said
        const auto put = [&](int n) {
            if (n < 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
        };
        // Cleared so that a failed write does not report an older error.
        errno = 0;
        put(std::fprintf(out, "#x,y,z,bb,bs,ss,hh,SS,bDNAb,bDNAs,sDNAb,sDNAs,d1,d2\n"));
        Matrix53 m;
        LoadIndentityMatrix53(m);
        // The grid positions are offsets from where the selection stood at the start, which is why
        // this begins at zero.
        f64 reached[3] = {0.0, 0.0, 0.0};
        for (f64 x = xFrom; x <= xTo && !job.Stopped() && writeError == 0; x += xStep) {
            for (f64 y = yFrom; y <= yTo; y += yStep) {
                // This break leaves only the y loop; the test of job.Stopped() in the x loop then
                // ends the scan.
                if (job.Cancelled(rows, row++)) break;
                for (f64 z = zFrom; z <= zTo; z += zStep) {
                    // Each transform starts from the place the last one left, so the matrix holds
                    // the difference. For z going 0, 1, 2 the shift is 1 each time, and -2 when
                    // the next row starts at 0 again.
                    m[4][0] = x - reached[0];
                    m[4][1] = y - reached[1];
                    m[4][2] = z - reached[2];
                    MatrixTransformLayer(static_cast<i16>(layer), &m, 1);
                    reached[0] = x;
                    reached[1] = y;
                    reached[2] = z;
                    f64 d1 = std::fabs(std::sqrt(Dist2(ca(g1), ca(g2))) -
                                       std::sqrt(Dist2(ca(g3), ca(g4))));
                    f64 d2 = std::fabs(std::sqrt(Dist2(ca(g1), ca(g4))) -
                                       std::sqrt(Dist2(ca(g3), ca(g2))));
                    // One of the two distance pairings is enough. Distances of 12.0 and 11.4 give
                    // 0.6, which passes a tolerance of 1. The test comes first because it is much
                    // cheaper than counting clashes.
                    if (d1 <= tolerance || d2 <= tolerance) {
                        u32 c[9];
                        GetClashesOfSelectedAgainstNonSelected(static_cast<i16>(layer), &c[0],
                                                               &c[1], &c[2], &c[3], &c[4], &c[5],
                                                               &c[6], &c[7], &c[8]);
                        // Disulfide contacts are taken off instead of added: bb 2, bs 3, ss 4 and
                        // SS 1 give 9 - 1 = 8. The cast makes the whole sum signed, so that it can
                        // fall below 0 without wrapping.
                        i64 sum = static_cast<i64>(c[0]) + c[1] + c[2] + c[3] + c[5] + c[6] + c[7] +
                                  c[8] - c[4];
                        if (sum >= minSum && sum <= maxSum)
                            put(std::fprintf(out, kDockLine, x, y, z, c[0], c[1], c[2], c[3], c[4],
                                             c[5], c[6], c[7], c[8], d1, d2));
                    }
                }
            }
        }
        put(std::fprintf(out, "#done\n"));
        const bool written = writeError == 0 && std::ferror(out) == 0;
        if (!written && writeError == 0) writeError = EIO;
        errno = 0;
        // Closing writes out what is still buffered, so a full disk may show only here. Its error
        // is kept only if no earlier write had failed.
        const bool closed = std::fclose(out) == 0;
        if (written && !closed) writeError = errno;
        return !job.Stopped() && written && closed;
    });
    // Saved at once, before later calls can change errno.
    const int replaceError = errno;
    job.End();
    // A stop also makes the replacement fail, so it has to be told apart before the write error is
    // reported.
    if (job.Stopped()) {
        // A quit signal has been noted for the run's status; Esc is said here.
        if (!job.QuitAsked())
            ShowMessage(("The docking scan was stopped: the table " + PathForNote(path) +
                         " was not written.")
                            .c_str(),
                        0);
        return 3;
    }
    if (!replaced) {
        // The scan's own write error is preferred; the saved errno serves when the failure lay in
        // replacing the file.
        const int error = writeError != 0 ? writeError : replaceError;
        ReportFailedWrite(FileNote("Cannot write the docking table", path,
                                   SystemReason(error) + "; the file is as it was")
                              .c_str());
        return 1;
    }
    return 0;
}

} // namespace ormex
