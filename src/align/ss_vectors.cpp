// The search for superpositions by secondary-structure vectors, and what it shares with the
// iterative structural alignment: the close-pair count and the "RTMAT" lines of "match.txt".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "align/align_window.h"
#include "align/cell_grid.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/ss_match.h"
#include "align/structural.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u32 kMaxVectors = 256;
constexpr f64 kFirstAngleTolerance = 35.0;
constexpr f64 kOtherAngleTolerance = 40.0;
constexpr f64 kDistanceTolerance = 7.5;
constexpr f32 kMeanDistanceTolerance = 3.0f;
constexpr f64 kCloseLimit = 1.5;

// The point of an atom slot of group g, null when the group lacks it or its place is
// unknown.
const f64 *Atom(const LayerRecord &L, u32 g, u32 slot) {
    if (g >= L.nbGroups) return nullptr;
    const GroupRecord *G = L.groups[g];
    if (!G || G->atomCount <= slot || IsUndefinedCoord(G->coords()[slot])) return nullptr;
    return G->coords()[slot];
}

// The mean of four atoms (slot, group) into out; false when one is missing.
bool MeanOf(const LayerRecord &L, const u32 (&atoms)[4][2], f64 *out) {
    out[0] = out[1] = out[2] = 0;
    for (const auto &a : atoms) {
        const f64 *p = Atom(L, a[1], a[0]);
        if (!p) return false;
        for (int k = 0; k < 3; ++k)
            out[k] += p[k] / 4.0;
    }
    return true;
}

f64 Distance(const f64 *a, const f64 *b) {
    return std::sqrt(Dist2(a, b));
}

// The angle between the directions of two vectors.
f64 AngleOf(const SSVector &a, const SSVector &b) {
    return computeAngle(a.end[0], a.end[1], a.end[2], a.start[0], a.start[1], a.start[2], b.end[0],
                        b.end[1], b.end[2], b.start[0], b.start[1], b.start[2]);
}

// Two angles agree when their difference, truncated to whole degrees, is below the tolerance.
bool AnglesAgree(f64 a, f64 b, f64 tolerance) {
    return std::trunc(std::fabs(a - b)) < tolerance;
}

// The six start and end distances between elements a and b.
void PairDistances(const SSVector &a, const SSVector &b, f64 *out) {
    out[0] = Distance(a.start, b.start);
    out[1] = Distance(a.end, b.end);
}

u32 Span(const SSVector &v) {
    return static_cast<u32>(v.last - v.first);
}

bool IsPairable(const GroupRecord *G) {
    return G && G->kind != kKindHetero && G->atomCount >= 2 && !IsUndefinedCoord(G->coords()[1]);
}

// Writes the "#MATCH" list's path into path; false (with a message) when it cannot be made.
std::FILE *CreateMatchList(char *path, const char *failure) {
    SetFilePathInLocal(path, gTempParID, "match.txt");
    std::FILE *f = path[0] ? std::fopen(path, "w") : nullptr;
    if (!f) {
        ReportFailedWrite(failure);
        return nullptr;
    }
    if (std::fputs("#MATCH\n", f) < 0) {
        std::fclose(f);
        ReportFailedWrite(failure);
        return nullptr;
    }
    return f;
}

} // namespace

u32 CountClosePairs(i16 ref, i16 mob, f64 cutoff) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob)) return 0;
    LayerRecord &R = PDB[ref], &M = PDB[mob];
    for (u32 g = 0; g < R.nbGroups; ++g)
        R.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    for (u32 g = 0; g < M.nbGroups; ++g)
        M.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    if (!(cutoff > 0)) return 0;
    CellGrid grid(cutoff);
    for (u32 g = 0; g < R.nbGroups; ++g)
        if (IsPairable(R.groups[g])) grid.Add(R.groups[g]->coords()[1], g);
    grid.Sort();
    const f64 limit2 = cutoff * cutoff;
    u32 pairs = 0;
    for (u32 m = 0; m < M.nbGroups; ++m) {
        GroupRecord *G = M.groups[m];
        if (!IsPairable(G)) continue;
        const f64 *q = G->coords()[1];
        i64 best = -1;
        f64 bestD = limit2;
        grid.ForNear(q, [&](u32 r) {
            const GroupRecord *T = R.groups[r];
            if (T->flags & kGroupSelected) return;
            const f64 d = Dist2(q, T->coords()[1]);
            // The lowest index among equally near carbons, as a scan in group order would
            // take.
            if (d < bestD || (d == bestD && best >= 0 && r < best)) {
                bestD = d;
                best = r;
            }
        });
        if (best < 0) continue;
        R.groups[best]->flags |= kGroupSelected;
        G->flags |= kGroupSelected;
        ++pairs;
    }
    return pairs;
}

void WriteMatchLine(std::FILE *f, i32 pairs, i16 ref, i16 mob, const Matrix53 &m) {
    if (!f) return;
    std::fprintf(f, "RTMAT %5d %-8.7s %-8.7s %2d %2d ", pairs, PDB[mob].name, PDB[ref].name, ref,
                 mob);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            std::fprintf(f, "%12.8lf ", m[r][c]);
    std::fputc('\n', f);
    std::fflush(f);
}

f32 computeAngle(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3, f64 x4,
                 f64 y4, f64 z4) {
    const f64 a[3] = {x2 - x1, y2 - y1, z2 - z1}, b[3] = {x4 - x3, y4 - y3, z4 - z3};
    const f64 na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const f64 nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (na == 0 || nb == 0) return 0.0f;
    const f64 c = std::clamp((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb), -1.0, 1.0);
    return static_cast<f32>(std::fabs(std::acos(c) * 180.0 / 3.14159265358979323846));
}

u32 VectorizeProtein(i16 layer, u8 selectedOnly) {
    if (!LayerInStack(layer)) return 0;
    LayerRecord &L = PDB[layer];
    std::free(L.ssVectors);
    L.ssVectors = nullptr;
    L.nbSSVectors = 0;
    auto *v = static_cast<SSVector *>(std::malloc(kMaxVectors * sizeof(SSVector)));
    if (!v) return 0;
    u32 count = 0, sum = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!(G->flags & kGroupSSMask)) continue;
        if (selectedOnly && !(G->flags & kGroupSelected)) continue;
        const u32 kind = (G->flags & kGroupHelix) ? kGroupHelix : kGroupStrand;
        u32 last = g;
        while (last + 1 < L.nbGroups && (L.groups[last + 1]->flags & kind))
            ++last;
        SSVector e{};
        e.first = static_cast<u16>(g);
        e.last = static_cast<u16>(last);
        e.kind = kind;
        bool ok = false;
        if (kind == kGroupHelix && last - g > 4) {
            const u32 head[4][2] = {{2, g}, {2, g + 1}, {1, g + 2}, {1, g + 3}};
            const u32 tail[4][2] = {{2, last - 4}, {2, last - 3}, {1, last - 2}, {1, last - 1}};
            ok = MeanOf(L, head, e.start) && MeanOf(L, tail, e.end);
        } else if (kind == kGroupStrand && last - g > 1) {
            const f64 *a = Atom(L, g, 1), *b = Atom(L, last, 1);
            if (a && b) {
                std::memcpy(e.start, a, sizeof e.start);
                std::memcpy(e.end, b, sizeof e.end);
                ok = true;
            }
        }
        // An element without its backbone atoms, or past the table's room, is not recorded.
        if (ok && count < kMaxVectors) {
            v[count++] = e;
            sum += last - g;
        }
        g = last;
    }
    if (count == 0) {
        std::free(v);
        return 0;
    }
    auto *trimmed = static_cast<SSVector *>(std::realloc(v, count * sizeof(SSVector)));
    L.ssVectors = trimmed ? trimmed : v;
    L.nbSSVectors = static_cast<u16>(count);
    return sum;
}

i32 MatchVectorizedProteins(i16 ref, i16 mob, u8 selectedOnly) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob) || ref == mob) return 0;
    char path[1024];
    std::FILE *f = CreateMatchList(path, "Error: Cannot write temp file.");
    if (!f) return 0;
    const u32 resRef = VectorizeProtein(ref, selectedOnly);
    const u32 resMob = VectorizeProtein(mob, selectedOnly);
    const LayerRecord &R = PDB[ref], &M = PDB[mob];
    if (!R.ssVectors || !M.ssVectors || R.nbSSVectors < 3 || M.nbSSVectors < 3) {
        std::fclose(f);
        return 0;
    }
    const u32 T = std::min(resRef, resMob);
    const u32 P1 = T / 4 == 0 ? 22u : std::min(T / 4 - 1, 22u);
    const u32 P2 = std::min(static_cast<u32>(T * 0.3), 20u);
    const i32 nRef = R.nbSSVectors, nMob = M.nbSSVectors;
    // Copies: the fits below move the moving layer, not its vectors.
    const std::vector<SSVector> e(R.ssVectors, R.ssVectors + nRef),
        v(M.ssVectors, M.ssVectors + nMob);
    std::vector<f64> angE(nRef * nRef), angF(nMob * nMob);
    for (i32 i = 0; i < nRef; ++i)
        for (i32 j = 0; j < nRef; ++j)
            angE[i * nRef + j] = AngleOf(e[i], e[j]);
    for (i32 i = 0; i < nMob; ++i)
        for (i32 j = 0; j < nMob; ++j)
            angF[i * nMob + j] = AngleOf(v[i], v[j]);
    auto ae = [&](i32 i, i32 j) { return angE[i * nRef + j]; };
    auto af = [&](i32 i, i32 j) { return angF[i * nMob + j]; };
    // The start and end distances of two elements of each layer agree.
    auto distancesAgree = [&](i32 a, i32 b, i32 c, i32 d, f64 *diffs) {
        f64 x[2], y[2];
        PairDistances(e[a], e[b], x);
        PairDistances(v[c], v[d], y);
        for (int k = 0; k < 2; ++k) {
            diffs[k] = std::fabs(x[k] - y[k]);
            if (!(diffs[k] < kDistanceTolerance)) return false;
        }
        return true;
    };

    // Fits the quadruple by sliding the shorter element of each of the first two pairs along
    // the longer one; writes the best solution.
    i32 solutions = 0;
    LongJob job(32);
    // Only the moving layer moves: every fit of the search reads one grid of the reference.
    const StructuralGridScope grid;
    i32 progressAt = 0; // the first reference element of the quadruples being searched
    // The best fit of each quadruple already tried: the search meets the same (e1, e2, f1,
    // f2) again for every third element that confirms it, and a fit does not depend on the
    // third element, so it is computed once and its line written again.
    struct Fitted {
        u32 pairs;
        Matrix53 matrix;
    };
    std::unordered_map<u64, Fitted> fitted;
    auto fitQuadruple = [&](i32 e1, i32 e2, i32 f1, i32 f2) {
        const u64 key = (static_cast<u64>(e1) << 48) | (static_cast<u64>(e2) << 32) |
                        (static_cast<u64>(f1) << 16) | static_cast<u64>(f2);
        if (const auto it = fitted.find(key); it != fitted.end()) {
            if (it->second.pairs > 0) {
                WriteMatchLine(f, static_cast<i32>(it->second.pairs), ref, mob, it->second.matrix);
                ++solutions;
            }
            return;
        }
        const u32 m1 = std::min(Span(e[e1]), Span(v[f1])), m2 = std::min(Span(e[e2]), Span(v[f2]));
        u32 bestPairs = 0;
        f32 bestRms = 9999.99f;
        Matrix53 kept{};
        for (u32 o1 = 0; o1 <= Span(e[e1]) - m1; ++o1)
            for (u32 p1 = 0; p1 <= Span(v[f1]) - m1; ++p1)
                for (u32 o2 = 0; o2 <= Span(e[e2]) - m2; ++o2)
                    for (u32 p2 = 0; p2 <= Span(v[f2]) - m2; ++p2) {
                        if (job.Cancelled(nRef, progressAt)) return;
                        const u32 r1 = e[e1].first + o1, r2 = e[e2].first + o2;
                        const u32 q1 = v[f1].first + p1, q2 = v[f2].first + p2;
                        SelectFromTo(ref, static_cast<u16>(r1), static_cast<u16>(r1 + m1));
                        TransferLayerFlag(ref, kGroupSelected, kGroupScratch);
                        SelectFromTo(ref, static_cast<u16>(r2), static_cast<u16>(r2 + m2));
                        IfFlagThenOrFlag(ref, kGroupScratch, kGroupSelected);
                        SelectFromTo(mob, static_cast<u16>(q1), static_cast<u16>(q1 + m1));
                        TransferLayerFlag(mob, kGroupSelected, kGroupScratch);
                        SelectFromTo(mob, static_cast<u16>(q2), static_cast<u16>(q2 + m2));
                        IfFlagThenOrFlag(mob, kGroupScratch, kGroupSelected);
                        if (DoMatch(ref, mob) != 0) continue;
                        const u32 count = CountClosePairs(ref, mob, kCloseLimit);
                        if (count < P1) continue;
                        u32 pairs = count;
                        f32 rms = 0;
                        if (DoBestMagicFit(ref, mob, &rms, &pairs) != 0) continue;
                        if ((pairs >= P2 && pairs > bestPairs) ||
                            (pairs == bestPairs && rms < bestRms)) {
                            bestPairs = pairs;
                            bestRms = rms;
                            kept = PDB[mob].moveMatrix;
                        }
                    }
        if (job.Stopped()) return; // an unfinished quadruple is no result
        fitted[key] = {bestPairs, kept};
        if (bestPairs > 0) {
            WriteMatchLine(f, static_cast<i32>(bestPairs), ref, mob, kept);
            ++solutions;
        }
    };

    for (i32 e1 = 0; e1 <= nRef - 3 && !job.Stopped(); ++e1) {
        progressAt = e1;
        for (i32 e2 = e1 + 1; e2 <= nRef - 2 && !job.Stopped(); ++e2) {
            for (i32 e3 = e2 + 1; e3 <= nRef - 1 && !job.Stopped(); ++e3)
                for (i32 f1 = 0; f1 <= nMob - 3; ++f1) {
                    if (job.Cancelled(nRef, e1)) break;
                    if (v[f1].kind != e[e1].kind) continue;
                    bool found = false;
                    i32 foundF2 = -1;
                    for (i32 f2 = f1 + 1; f2 <= nMob - 2 && !found && !job.Cancelled(nRef, e1);
                         ++f2) {
                        if (v[f2].kind != e[e2].kind ||
                            !AnglesAgree(af(f1, f2), ae(e1, e2), kFirstAngleTolerance))
                            continue;
                        for (i32 f3 = f2 + 1; f3 <= nMob - 1 && !found; ++f3) {
                            if (v[f3].kind != e[e3].kind ||
                                !AnglesAgree(af(f2, f3), ae(e2, e3), kOtherAngleTolerance))
                                continue;
                            f64 d[6];
                            if (!distancesAgree(e1, e2, f1, f2, d) ||
                                !distancesAgree(e2, e3, f2, f3, d + 2) ||
                                !distancesAgree(e1, e3, f1, f3, d + 4))
                                continue;
                            f32 mean = 0;
                            for (f64 x : d)
                                mean += static_cast<f32>(x);
                            if (mean / 6.0f > kMeanDistanceTolerance) continue;
                            for (i32 e4 = 0; e4 < nRef && !found; ++e4) {
                                if (e4 == e1 || e4 == e2 || e4 == e3) continue;
                                for (i32 f4 = 0; f4 < nMob && !found; ++f4) {
                                    if (f4 == f1 || f4 == f2 || f4 == f3 ||
                                        v[f4].kind != e[e4].kind ||
                                        !AnglesAgree(af(f2, f4), ae(e2, e4), kOtherAngleTolerance))
                                        continue;
                                    f64 d4[6];
                                    if (distancesAgree(e1, e4, f1, f4, d4) &&
                                        distancesAgree(e2, e4, f2, f4, d4 + 2) &&
                                        distancesAgree(e3, e4, f3, f4, d4 + 4)) {
                                        found = true;
                                        foundF2 = f2;
                                    }
                                }
                            }
                        }
                    }
                    if (found) fitQuadruple(e1, e2, f1, foundF2);
                }
        }
    }
    // A list that could not be written whole (a full disk) is no result to show.
    const bool written = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    job.End();
    // Asked to quit: no list and no message, the program is on its way out.
    if (job.QuitAsked()) return 0;
    if (!written || !closed) {
        ReportFailedWrite("Error: Cannot write temp file.");
        return 0;
    }
    if (solutions == 0) {
        ShowMessage("Sorry, no matching solution.", 0);
        return 0;
    }
    updateAlignScrollbar();
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = 0xFFFF;
    gMustRedrawWindow |= 0x2F;
    OpenNewTextWindowAt(path);
    return solutions;
}

} // namespace ormex
