// Ligand torsion refinement and the torsion scan.
#include "measure/ligand_torsions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "measure/het_pairing.h"
#include "measure/ligand_match.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "modelling/bond_rotation.h"
#include "modelling/tools_state.h"

namespace ormex {

namespace {

// Finds the bonds of a hetero group that can turn, turns the atoms on one side of them, and
// searches the angles for a better fit or for permitted conformations. Side works out which slots
// move with a bond, and Turn lends that mask to the bond-rotation primitive through gTorsion. The
// refinement and the scan both move the real coordinates in small cumulative turns and judge each
// position where it stands, so each search has to finish its circle to bring a bond back.
// DoSampleSpace feeds the scan with named atoms and records what it reports.
constexpr f64 kDegree = M_PI / 180.0;
constexpr u32 kMaxRefinementPasses = 100;

// Both ends must be slots of this group, because callers use them unchecked as indices into masks
// of atomCount bytes. A bond to another group or from an atom to itself is passed over.
bool BondInGroup(const HetGroup &g, const BondRecord &b) {
    return b.partnerGroup == g.group && b.atom < g.G->atomCount && b.partnerAtom < g.G->atomCount &&
           b.atom != b.partnerAtom;
}

// Marks B and every slot reached from it through the group's bonds, never crossing A (A is
// never marked); with skipBond, the bond A-B itself is not used either.
std::vector<u8> Side(const HetGroup &g, u16 a, u16 b) {
    // Flood fill with an explicit stack. The mask has one byte per slot, and b must be below
    // atomCount.
    std::vector<u8> mask(g.G->atomCount, 0);
    std::vector<u16> stack{b};
    mask[b] = 1;
    while (!stack.empty()) {
        const u16 s = stack.back();
        stack.pop_back();
        for (u32 k = 0; k < g.G->bondCount; ++k) {
            const BondRecord &B = g.G->bonds[k];
            if (!BondInGroup(g, B)) continue;
            u16 next = kNone16;
            if (B.atom == s)
                next = B.partnerAtom;
            else if (B.partnerAtom == s)
                next = B.atom;
            // A slot is marked when it is pushed, so it enters the stack at most once and the walk
            // ends even when bonds form a cycle. Refusing a here keeps the walk from passing
            // through the axis atom to the other side.
            if (next == kNone16 || next == a || mask[next]) continue;
            mask[next] = 1;
            stack.push_back(next);
        }
    }
    return mask;
}

u32 HeavyCount(const HetGroup &g, const std::vector<u8> &mask) {
    u32 n = 0;
    // Element 1 is hydrogen. Mask bytes must be 0 or 1 for the sum to be a count.
    for (u32 s = 0; s < mask.size(); ++s)
        n += mask[s] && g.Element(s) != 1;
    return n;
}

// Turns the slots of a mask about the axis a -> b with the bond-rotation primitive, which
// reads the bond-rotation tool's mask: the tool's own mask is put back after.
void Turn(const HetGroup &g, u16 a, u16 b, const std::vector<u8> &mask, f64 radians) {
    // The mask is lent only for the length of the call, so the vector must outlive it and nothing
    // else may rely on gTorsion.movingMask meanwhile.
    u8 *kept = gTorsion.movingMask;
    gTorsion.movingMask = const_cast<u8 *>(mask.data());
    RotateHETATMbond(g.layer, g.group, a, b, radians);
    gTorsion.movingMask = kept;
}

bool NearReference(const HetGroup &ref, const f64 *p) {
    // The limit is a squared distance: 0.25 stands for 0.5 A.
    for (u32 s = 0; s < ref.G->atomCount; ++s)
        if (DefinedWithin2(p, ref.G->coords()[s], 0.25)) return true;
    return false;
}

// The slot of the atom of that four-character name; kNone16 when none.
u16 AtomByName(const HetGroup &g, const char *name) {
    // Four characters are compared, blanks included, so " C1 " and "C1  " are different names. The
    // first match wins.
    for (u32 s = 0; g.atoms && s < g.G->atomCount; ++s)
        if (std::strncmp(g.atoms[s].name, name, 4) == 0) return static_cast<u16>(s);
    return kNone16;
}

// The first group of a layer with that residue name (3 characters), chain and number.
u16 ResidueByName(i16 layer, const char *name, char chain, i32 number) {
    if (!LayerHasGroups(layer)) return kNone16;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        // atoi stops at the first character that is not a digit, so a number field such as "33A"
        // also matches 33.
        if (G && std::strncmp(G->name, name, 3) == 0 && G->chain == chain &&
            std::atoi(G->resNum) == number)
            return static_cast<u16>(g);
    }
    return kNone16;
}

} // namespace

bool TurnHeteroBond(i16 layer, u16 group, u16 a, u16 b, f64 radians) {
    const HetGroup g = HetGroup::Of(layer, group);
    // Side indexes its mask with b and reads the bond list, so the slots and the list are checked
    // before it runs. Whether a and b are bonded is not tested; what turns is whatever can be
    // reached from b.
    if (!g.G || !g.atoms || g.G->kind != kKindHetero || g.G->bondCount == 0 || !g.G->bonds ||
        a >= g.G->atomCount || b >= g.G->atomCount || a == b)
        return false;
    Turn(g, a, b, Side(g, a, b), radians);
    return true;
}

std::vector<RotatableBondRecord> RotatableBonds(i16 layer, u16 group) {
    std::vector<RotatableBondRecord> out;
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G || g.G->kind != kKindHetero || !g.G->bonds) return out;
    // Heavy atoms of the whole group, the measure against which each bond's larger side is
    // compared.
    u32 heavy = 0;
    for (u32 s = 0; s < g.G->atomCount; ++s)
        heavy += g.Element(s) != 1;
    for (u32 k = 0; k < g.G->bondCount; ++k) {
        const BondRecord &B = g.G->bonds[k];
        if (!BondInGroup(g, B)) continue;
        // The side of each atom without the bond itself: a ring bond reaches everything.
        const u32 n = std::max(HeavyCount(g, Side(g, B.atom, B.partnerAtom)),
                               HeavyCount(g, Side(g, B.partnerAtom, B.atom)));
        // In a chain of four heavy atoms the middle bond has sides of 2 and 2, so n = 2 and 3 < 4
        // keeps it. An end bond has sides of 1 and 3, so n = 3 and 4 < 4 fails: turning it would
        // move no heavy atom relative to the rest.
        if (!(n > 1 && n + 1 < heavy)) continue;
        RotatableBondRecord r;
        r.slotCount = g.G->atomCount;
        r.atomA = B.atom;
        r.atomB = B.partnerAtom;
        // The mask follows the stored direction of the bond, from atomA to atomB. A caller that
        // wants the other side must swap the atoms and take another mask.
        r.movingMask = Side(g, B.atom, B.partnerAtom);
        // This count includes hydrogens, unlike the heavy counts used in the test above.
        for (u8 m : r.movingMask)
            r.movingCount += m;
        out.push_back(std::move(r));
    }
    return out;
}

void RefineHetFitByTorsions(i16 refLayer, i16 movLayer) {
    const HetGroup ref = HetGroup::FirstSelected(refLayer);
    const HetGroup mov = HetGroup::FirstSelected(movLayer);
    if (!ref.G || !mov.G) return;
    std::vector<RotatableBondRecord> records = RotatableBonds(movLayer, mov.group);
    if (records.empty()) return;
    HetPairing pairing;
    // The work space is sized once for both groups and serves every Evaluate call below.
    if (!pairing.Allocate(ref.G->atomCount, mov.G->atomCount)) return;
    std::vector<u8> rest(mov.G->atomCount);
    for (u32 pass = 0; pass < kMaxRefinementPasses; ++pass) {
        for (RotatableBondRecord &r : records)
            r.done = false;
        bool changed = false;
        for (u32 turn = 0; turn < records.size(); ++turn) {
            // The bond with the largest side; the other side turns.
            RotatableBondRecord *chosen = nullptr;
            bool movingSideLarger = false;
            // Starting at 2 means a side needs at least three slots to be chosen. With 20 slots
            // and movingCount 6, the first test sets best to 6, then the second sets it to 14 and
            // clears movingSideLarger, so the 6 slots turn. With movingCount 14 the second test
            // fails and the other 6 turn.
            u32 best = 2;
            for (RotatableBondRecord &r : records) {
                // A record with fewer than three moving slots is never chosen, however large its
                // other side is.
                if (r.done || r.movingCount < 3) continue;
                if (r.movingCount > best) {
                    best = r.movingCount;
                    chosen = &r;
                    movingSideLarger = true;
                }
                if (r.slotCount - r.movingCount > best) {
                    best = r.slotCount - r.movingCount;
                    chosen = &r;
                    movingSideLarger = false;
                }
            }
            if (!chosen) break;
            // Marked before the distance test below, so a bond that is skipped there is not chosen
            // again in this pass.
            chosen->done = true;
            u16 a = chosen->atomA, b = chosen->atomB;
            const std::vector<u8> *side = &chosen->movingMask;
            if (movingSideLarger) {
                // The axis has to point towards the side that turns. The complement of the mask
                // holds the old atomA, which was never marked, so after the swap b again belongs
                // to the turning side and a does not.
                std::swap(a, b);
                for (u32 s = 0; s < rest.size(); ++s)
                    rest[s] = !chosen->movingMask[s];
                side = &rest;
            }
            const f64(*c)[3] = mov.G->coords();
            // Tested on the current coordinates, so a bond out of reach now may qualify in a later
            // pass, once other bonds have moved it.
            if (!NearReference(ref, c[a]) || !NearReference(ref, c[b])) continue;
            f32 rms = 0;
            u32 same = 0;
            // The position as it stands is the score to beat, recorded as angle 0.
            u32 bestCount = pairing.Evaluate(ref, mov, nullptr, nullptr, &rms, &same);
            f32 bestRms = rms;
            u32 bestAngle = 0;
            for (u32 angle = 10; angle < 360; angle += 10) {
                Turn(mov, a, b, *side, 10 * kDegree);
                const u32 count = pairing.Evaluate(ref, mov, nullptr, nullptr, &rms, &same);
                // Strict comparisons keep the earlier angle on a tie. An equally good position
                // therefore never counts as a change, which lets the passes come to an end.
                if (count > bestCount || (count == bestCount && rms < bestRms)) {
                    bestCount = count;
                    bestRms = rms;
                    bestAngle = angle;
                }
            }
            // After the loop the side stands at 350 degrees, so bestAngle + 10 completes the
            // circle and goes on to the best position. For 40 the last turn is 50, and 350 + 50 =
            // 400, which is 40. For 0 it is 10, back to the start.
            Turn(mov, a, b, *side, (bestAngle + 10) * kDegree);
            changed = changed || bestAngle != 0;
        }
        if (!changed) break;
    }
    u32 count = 0, same = 0;
    f32 rms = 0;
    EvaluateHetSuperposition(ref.layer, ref.group, mov.layer, mov.group, nullptr, nullptr, &count,
                             &rms, &same);
}

u32 ScanTorsions(i16 layer, u16 group, const std::vector<std::pair<u16, u16>> &bonds,
                 const std::vector<TorsionScanRestraint> &restraints, u32 stepDegrees,
                 const std::function<void(const std::vector<u32> &angles)> &hit) {
    const HetGroup g = HetGroup::Of(layer, group);
    // The step must divide 360, otherwise a bond would not come back to its start after a full
    // turn.
    if (!g.G || bonds.empty() || stepDegrees == 0 || 360 % stepDegrees != 0) return 0;
    const std::vector<RotatableBondRecord> rotatable = RotatableBonds(layer, group);
    std::vector<RotatableBondRecord> levels;
    for (const auto &[a, b] : bonds) {
        bool found = false;
        for (const RotatableBondRecord &r : rotatable) {
            if (!((r.atomA == a && r.atomB == b) || (r.atomA == b && r.atomB == a))) continue;
            RotatableBondRecord level = r;
            level.atomA = a;
            level.atomB = b;
            // The caller's direction decides which side moves, and the record found may run the
            // other way, so the mask is taken again for a to b.
            level.movingMask = Side(g, a, b);
            levels.push_back(std::move(level));
            found = true;
            break;
        }
        // Left before the first turn, so the coordinates are untouched.
        if (!found) return 0;
    }
    const u32 n = static_cast<u32>(levels.size());
    // A slot belongs to the last level that moves it, since only then is its position settled. If
    // level 0 moves slots 3, 4 and 5 and level 1 moves slot 5, level 0 tests 3 and 4 against
    // clashes and level 1 tests 5.
    for (u32 k = 0; k < n; ++k) {
        levels[k].uniqueMask.assign(g.G->atomCount, 0);
        for (u32 s = 0; s < g.G->atomCount; ++s) {
            bool later = false;
            for (u32 j = k + 1; j < n; ++j)
                later = later || levels[j].movingMask[s];
            levels[k].uniqueMask[s] = levels[k].movingMask[s] && !later && g.Element(s) != 1;
        }
    }
    auto holds = [&](u32 level) {
        const f64(*c)[3] = g.G->coords();
        for (const TorsionScanRestraint &r : restraints) {
            const HetGroup other = HetGroup::Of(r.otherLayer, r.otherGroup);
            // A restraint whose other atom does not exist is passed over, not counted as failed.
            if (!other.G || r.otherSlot >= other.G->atomCount) continue;
            const f64 *q = other.G->coords()[r.otherSlot];
            // Clash restraints use min2 alone; max2 and slot are not read.
            if (r.level < 0) {
                for (u32 s = 0; s < g.G->atomCount; ++s)
                    if (levels[level].uniqueMask[s] && Dist2(c[s], q) < r.min2) return false;
            } else if (static_cast<u32>(r.level) == level && r.slot < g.G->atomCount) {
                const f64 d2 = Dist2(c[r.slot], q);
                if (d2 > r.max2 || d2 < r.min2) return false;
            }
        }
        return true;
    };
    // Angles are offsets from the conformation the group had on entry, not torsion values.
    std::vector<u32> angles(n, 0);
    u32 hits = 0, level = 0;
    const f64 step = stepDegrees * kDegree;
    for (;;) {
        bool stepOn = true;
        // A failed level is not descended from, which cuts off all combinations below it. Without
        // restraints, two bonds at a step of 180 give 4 hits: (0, 0), (0, 180), (180, 0) and (180,
        // 180).
        if (holds(level)) {
            if (level + 1 == n) {
                ++hits;
                // The callback runs while the atoms stand at the reported angles, so it can write
                // the coordinates out. It must not move them, because the next turns build on
                // them.
                hit(angles);
            } else {
                ++level;
                angles[level] = 0;
                stepOn = false;
            }
        }
        if (!stepOn) continue;
        // The level steps on; a full turn (the bond back at its start) steps the one before.
        bool finished = false;
        // Works like an odometer: a level that completes 360 degrees is back at its start before
        // the level before it takes a step. When level 0 completes its circle, all bonds have
        // returned.
        for (;;) {
            const RotatableBondRecord &r = levels[level];
            Turn(g, r.atomA, r.atomB, r.movingMask, step);
            angles[level] += stepDegrees;
            if (angles[level] < 360) break;
            angles[level] = 0;
            if (level == 0) {
                finished = true;
                break;
            }
            --level;
        }
        if (finished) break;
    }
    return hits;
}

void DoSampleSpace(i16 layer, u16 group) {
    const HetGroup g = HetGroup::Of(layer, group);
    if (!g.G) return;
    const char *const names[4][2] = {
        {" C1 ", " C2 "}, {" C6 ", " C8 "}, {" C12", " N2 "}, {" N2 ", " C14"}};
    std::vector<std::pair<u16, u16>> bonds;
    const std::vector<RotatableBondRecord> rotatable = RotatableBonds(layer, group);
    for (const auto &pair : names) {
        const u16 a = AtomByName(g, pair[0]), b = AtomByName(g, pair[1]);
        bool found = false;
        for (const RotatableBondRecord &r : rotatable)
            found = found || (r.atomA == a && r.atomB == b) || (r.atomA == b && r.atomB == a);
        if (found) {
            bonds.emplace_back(a, b);
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "cannot find bonded pair '%s' - '%s'", pair[0],
                          pair[1]);
            ShowMessage(text, 0);
        }
    }
    const i16 site = 1;
    const u16 glu = ResidueByName(site, "GLU", 'A', 303), ala = ResidueByName(site, "ALA", 'A', 33);
    std::vector<TorsionScanRestraint> restraints;
    auto add = [&](i32 level, f64 lo, f64 hi, const char *own, u16 otherGroup, const char *other) {
        const HetGroup o = HetGroup::Of(site, otherGroup);
        const u16 slot = AtomByName(g, own), otherSlot = o.G ? AtomByName(o, other) : kNone16;
        // The scanned group's own atom is required only for levels from 0 up, since clash
        // restraints do not use it.
        if ((level >= 0 && slot == kNone16) || otherSlot == kNone16) return;
        // Limits are given in A and stored squared to match Dist2: 1.5 becomes 2.25.
        restraints.push_back({level, lo * lo, hi * hi, slot, site, otherGroup, otherSlot});
    };
    add(1, 0, 10, " C12", glu, " CD ");
    add(3, 0, 1, " C18", glu, " CG ");
    add(3, 0, 1.5, " C21", glu, " CD ");
    add(-1, 2.2, 0, "", ala, " CB ");
    char logPath[1024] = "";
    SetFilePathInLocal(logPath, gTempParID, "log.txt");
    // Opened before the scan, so a log that cannot be written stops the work before any atom has
    // moved.
    std::FILE *log = logPath[0] ? std::fopen(logPath, "w") : nullptr;
    if (!log) {
        ReportFailedWrite("Error: Cannot write temp file.");
        return;
    }
    u32 hitNumber = 0;
    // A step of 5 gives 72 positions per bond, so four bonds have up to 72^4 = 26873856
    // combinations before restraints cut them down.
    ScanTorsions(layer, group, bonds, restraints, 5, [&](const std::vector<u32> &angles) {
        for (u32 a : angles)
            std::fprintf(log, "%4u ", a);
        std::fprintf(log, "\n");
        char name[32], path[1024] = "";
        // The number goes up for each hit, whether or not its file can be written, so line n of
        // the log belongs to hit n, counted from 1.
        std::snprintf(name, sizeof name, "hit%08u.pdb", ++hitNumber);
        SetFilePathInLocal(path, gTempParID, name);
        if (path[0]) pdb_Output(layer, path, 1, 0, 0, 0);
    });
    std::fclose(log);
}

} // namespace ormex
