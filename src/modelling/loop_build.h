// Systematic loop building: every residue from the N-terminal anchor to the last loop
// residue takes in turn each phi/psi pair of a short list chosen by its residue letter, in a
// depth-first enumeration; a branch is cut as soon as the chain can no longer reach the
// C-terminal anchor or clashes twice with its surroundings, and every combination of the
// earlier residues that closes onto the C-terminal anchor is one solution. The solutions go
// to a "#LOOP" list file or into an array of candidates.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

constexpr u16 kMaxLoopPairs = 25;     // phi/psi pairs of one letter or position
constexpr u16 kMaxLoopPositions = 20; // positions of a systematic loop (span at most 19)
constexpr u16 kMaxBuiltSpan = 19;

// The phi/psi pairs by residue letter (A..Z) and by loop position (position j is the
// residue first + j; 0 is the N-terminal anchor), in degrees.
struct LoopAngleSet {
    f64 pairs[kMaxLoopPairs][2];
    u16 count;
};
extern LoopAngleSet loopTorsion[26];
extern LoopAngleSet loopTor[kMaxLoopPositions];

// One solution kept for the model builder: the pair index of each position (the last one is
// the closing pair), its side-chain clash sum and force-field energy, and whether accepted.
struct LoopAngleCandidate {
    u16 pairIndex[22];
    f32 clashSum;
    f32 energy;
    u8 accepted;
};

// The built-in letter sets.
void InitDefaultLoopAngles();
// The letter sets of the file chosen by the span (below 6 "tinyloop.txt", 6 to 8
// "smalloop.txt", else "initloop.txt" of the _stuff_ folder); the built-in sets when it is
// missing or its first line does not begin with "#INIT_LOOP".
void LoadLoopAngles(u16 span);
// Reads the 26 letter lines of an open angle-set file after its first line (counts above 25
// count as 25, negative ones as 0; a pair that cannot be read ends its line).
void ReadLoopAngleLines(std::FILE *f, LoopAngleSet *sets, u16 lines);

// Turns the backbone after the N-CA (which 0, phi) or CA-C (which 1, psi) bond of group by
// minus angle (radians) about that bond: slots N, CA, C and (not for glycine) CB of the
// groups group + which .. endGroup - 1.
void rotatePhiOrPsi(i16 layer, u16 group, u16 endGroup, u16 which, f64 angle);
// Sets phi (which 0) or psi (which 1) of the group to `degrees`, turning [group, endGroup).
// Nothing moves when an atom of the torsion has no position (it cannot be measured).
void SetLoopTorsion(i16 layer, u16 group, u16 endGroup, u16 which, f64 degrees);
// Rebuilds the group's backbone with ideal geometry after its predecessor.
void ResetAABackbone(i16 layer, u16 group);

// The distance constraints of one loop position: the CA placed at that position (the residue
// after it) must lie between the two squared distances of each point and of each named atom.
struct LoopPointConstraint {
    f64 x, y, z;
    f64 min2, max2;
};
struct LoopAtomConstraint {
    u16 group, atom;
    f64 min2, max2;
};
struct LoopPositionConstraints {
    std::vector<LoopPointConstraint> points;
    std::vector<LoopAtomConstraint> atoms;
};
// Reads a constraint file ("constraints.txt": "#BACKBONE" and "#DIST" sections ended by
// "#END") for the loop between first and first + span: backbone lines
// "name:chain:number:set:label" give the named loop residue the phi/psi pairs of that set in
// the angles file (gRebuiltLoop.anglesFile, "#ORMEX_PHIPSI_SETS"); distance lines
// "name:chain:number:atom|name:chain:number:atom|min max" hold the CA of the first residue
// between min and max A of the second atom. A line that cannot be used gets its note and
// reading goes on. Fills the position blocks (one per position) and the position sets.
void LoadConstraints(i16 layer, u16 first, u16 span, std::FILE *file,
                     std::vector<LoopPositionConstraints> *blocks);

// The solutions a list keeps: the best by the enumeration's own measures (no clash tolerated
// on the path first, then the closure nearest 1.335 A, then the enumeration order).
constexpr u32 kLoopListKept = 500;

// The limits of one systematic build: it stops (keeping the solutions found) after this
// many seconds or this many solutions, as after Esc. Defaults: 120 s, 100000 solutions.
// A list keeps the `listed` best of them (default kLoopListKept; at least 1).
struct LoopBuildLimits {
    f64 seconds = 120.0;
    u32 solutions = 100000;
    u32 listed = kLoopListKept;
};
void SetLoopBuildLimits(const LoopBuildLimits &limits);

// Enumerates the loop between anchors first and first + span. Without candidates it writes
// a "#LOOP" list file (path in LastLoopListPath()) of the kept best solutions (limits' listed),
// best first (a bounded heap as the enumeration goes; LoopBuildLastStats().solutionsFound counts
// them all), and puts the loop back as it was; with candidates it fills up to capacity
// entries in enumeration order and leaves the loop in its last tried state. parts above 1
// searches only chunk `part` of the combinations of the first two positions. Returns the
// number of solutions listed or filled in (also in gRebuiltLoop.nbLoaded).
u32 BuildLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates, u32 capacity,
              u16 part, u16 parts);
// Whether the last BuildLoop was cut short (Esc or a limit).
bool LoopBuildWasCut();
// What the last BuildLoop did: pairs tried below the last position, branches cut because the
// anchor was out of reach, by a constraint or after a second clash, clashes tolerated, closures
// tested.
struct LoopBuildStats {
    u64 visits = 0, reachCuts = 0, constraintCuts = 0, clashCuts = 0, tolerated = 0,
        closureTests = 0;
    u64 solutionsFound = 0; // every solution of a build for a list, kept or not
};
const LoopBuildStats &LoopBuildLastStats();

// Sets the backbone of the loop named in gRebuiltLoop from the position sets (one pair
// index per position), carries the side chains along and rebuilds the O atoms.
void RebuildLoopBackbone(const u16 *pairIndex);

// While set, the builds and RebuildLoopBackbone leave the phi of the N-terminal anchor as it
// is (its psi only turns the loop): the anchor does not move. The model builder sets it so
// that the residues it closes a loop onto keep their template positions. Default: unset.
void SetLoopAnchorPhiKept(bool kept);
bool LoopAnchorPhiKept();

// Ranks the solutions of the last BuildLoop (gRebuiltLoop.nbLoaded of them in candidates;
// with more than 100 every second one) for the loop between first and first + span: each is
// built and closed onto the C-terminal anchor, the side chains of its residues placed
// (CompleteSidechain, from both ends inward) and their scores summed; a sum above 2, or a
// loop the closure cannot bring within 0.01 A of the anchor, rejects it; the others get the loop's
// force-field energy (installed scoring; 0 without it) and are accepted below 2000. The accepted
// one of lowest energy below span x 1000 (then fewest clashes, then the earlier) is applied and its
// residues' B-factors set unknown. 0 applied; 1 none acceptable (gRebuiltLoop.nbLoaded 0).
u16 PickBestCSPLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates);
// The same with a test of each candidate, its loop placed with its side chains (before its
// energy is computed). Required: a candidate the test refuses is not accepted. Not required:
// the best candidate that passes is applied, and only when none passes the best of the
// others. The model builder tests that the loop leaves no two heavy atoms too close.
// With a cost (computed for each accepted candidate, its loop placed), the accepted candidate of
// lowest cost is applied, the energy and then the clashes breaking ties: the model builder's
// repair of close contacts takes the loop that moves the residues it rebuilds least.
using LoopCandidateTest = std::function<bool(i16 layer, u16 first, u16 span)>;
using LoopCandidateCost = std::function<f64(i16 layer, u16 first, u16 span)>;
u16 PickBestCSPLoop(i16 layer, u16 first, u16 span, LoopAngleCandidate *candidates,
                    const LoopCandidateTest &test, bool required = true,
                    const LoopCandidateCost &cost = {});

// The solution line of a systematic list.
std::string LoopSolutionLine(f64 closureDeviation, const u16 *pairIndex, u16 span);

} // namespace ormex
