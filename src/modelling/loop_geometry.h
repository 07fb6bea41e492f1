// What the loop builders share: the frame of an anchor residue, the rebuilding of the
// carbonyl oxygens and CB atoms of a rebuilt segment, the closure of a loop onto its
// C-terminal anchor with ideal peptide geometry, the CA/CB clash list, the residue and atom
// look-ups of the constraint file, the numbered list files and the scores of an applied
// loop (energies and Ramachandran counts come from the layers above through installed
// functions).
#pragma once
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace ormex {

// The local frame of three points: a point p goes to the frame by subtracting origin and
// turning it by zRot(z), yRot(y), xRot(x) (FindTransformation); back the other way round.
struct LoopFrame {
    f64 origin[3];
    f64 x, y, z;
    void Set(const f64 p1[3], const f64 p2[3], const f64 p3[3]);
    void ToFrame(f64 p[3]) const;
    void FromFrame(f64 p[3]) const;
};

// The frame of the N-terminal anchor group: C at the origin, CA on +x, N in the xz plane.
LoopFrame AnchorFrame(i16 layer, u16 group);

// Rebuilds the O (slot 3) of group g from its C, CA and the N of group g + 1: 1.229 A from
// C, 120.4 degrees to CA and 122.9 to N; when that has no solution, 120.4 degrees to CA and
// a torsion of 180 against N. Nothing when g + 1 is beyond the layer or undefined.
void RebuildLoopOxygen(i16 layer, u16 group);
// Ideal CB of an amino acid other than glycine from N, CA and C: 1.52 A from CA, 109.9
// degrees to N and 108.0 to C (CA moved by 0.2 A along x when that has no solution).
void RebuildLoopCB(i16 layer, u16 group);
// The side-chain atoms of a residue whose backbone was rebuilt follow it: slots from 3 on
// keep their place in the frame of the old N, CA and C (undefined ones stay undefined),
// then O and CB are rebuilt ideally.
void CarrySideChain(i16 layer, u16 group, const f64 oldN[3], const f64 oldCA[3], const f64 oldC[3]);

// Closes the loop between the anchors first and first + span onto the C-terminal anchor:
// turns the phi and psi of the loop residues first + 1 .. first + span - 1 (cyclic
// coordinate descent, at most `rounds` sweeps) until the last loop residue's C lies 1.335 A
// from the anchor's N with the angles CA-C-N 116.6 and C-N-CA 121.9 degrees (within
// 0.01 A). Moves every atom of the loop residues; the anchors and the rest of the layer do
// not move. Returns the remaining deviation (A, root mean square over the two anchor atoms
// matched).
f64 CloseLoopOntoAnchor(i16 layer, u16 first, u16 span, u32 rounds = 400);

// The peptide geometry at both ends of a rebuilt loop and along it.
struct LoopClosureGeometry {
    f64 startCN;     // C(first) - N(first + 1)
    f64 endCN;       // C(first + span - 1) - N(first + span)
    f64 endCACN;     // angle CA-C-N at the C-terminal junction (degrees)
    f64 endCNCA;     // angle C-N-CA at the C-terminal anchor (degrees)
    f64 worstCACA;   // the CA(i)-CA(i + 1) distance of the segment farthest from 3.8 A
    f64 worstBondCN; // the C-N bond of the segment farthest from 1.335 A
};
LoopClosureGeometry MeasureLoopClosure(i16 layer, u16 first, u16 span);
// Whether the loop joins both anchors and its residues as peptides: every C-N bond of the
// segment within 0.05 A of 1.335 A and every CA-CA distance within 0.1 A of 3.8 A.
bool LoopJoinsAnchors(i16 layer, u16 first, u16 span);

// The pairs of heavy atoms closer than `limit` A between a loop residue (first + 1 .. first
// + span - 1) and another group, the anchors included (the peptide bond of neighbours and a
// disulfide's SG-SG are bonds; terminal pseudo-groups are left out).
u32 LoopCloseContactCount(i16 layer, u16 first, u16 span, f64 limit = 2.0);
// The CA/CB clashes of the groups [first, first + span) with the amino acids of the layer:
// a CA within 3.4 A of another residue's CB, or within 2.9 A of a glycine's CA.
i16 LoopCACBClashCount(i16 layer, u16 first, u16 span);
// Replaces the layer's H-bond list with its CA/CB contacts (CA within 3.4 A of the CB of
// another amino acid, or within 2.9 A of a glycine's CA) and returns their number (at most
// 1024 entries are kept).
u32 ComputeCACBclashes(i16 layer);
// The first group whose name matches in its first 3 characters, whose residue number is
// `number` and whose chain letter is `chain`; the layer's group count when none. Leaves the
// matching groups selected and the others deselected.
u16 FindResiduePos(i16 layer, const char *name, char chain, i32 number);
// The atom slot whose 4-character name equals the first 4 characters of name; 65535 none.
u16 GetAtomIndexFromName(i16 layer, u16 group, const char *name);

// The scores of an applied loop that come from the layers above the model builders (pair
// potential, force field, Ramachandran zones). The defaults give 0 and count nothing.
struct LoopScoringFunctions {
    f32 (*pairEnergy)(i16 layer) = nullptr; // the layer's total
    // The loop's force-field energy: groups [first, first + span) with the present
    // coordinates, the layer itself left unchanged.
    f32 (*forceFieldEnergy)(i16 layer, u16 first, u16 span) = nullptr;
    // A session over the loops of one list: what the force field needs is prepared once when
    // it opens (false: it could not be, every loop is then scored on its own) and let go when
    // it closes.
    bool (*openForceField)(i16 layer, u16 first, u16 span) = nullptr;
    void (*closeForceField)() = nullptr;
    // c1..c4 of the loop residues first .. last (letters: the loop's template codes or null)
    void (*ramaCounts)(i16 layer, u16 first, u16 last, const char *letters, u16 out[4]) = nullptr;
    // Assigns the layer's secondary structure again from its new backbone.
    void (*assignSecondary)(i16 layer) = nullptr;
    // Rebuilds the side chains of the groups [first, end) (rotamer placement).
    void (*fixSidechains)(i16 layer, u16 first, u16 end) = nullptr;
};
void InstallLoopScoring(const LoopScoringFunctions &functions);
const LoopScoringFunctions &LoopScoring();

// Fills the Ramachandran counters of gRebuiltLoop for its loop residues.
void CountLoopAngles(i16 layer, u16 first, u16 span);
// The force-field energy of the loop as the lists store it (capped at 999999872): the
// non-bonded energy of the N-terminal anchor and the loop residues, [first, first + span),
// with the rest of the layer; 0 without an installed force field.
f32 LoopForceFieldEnergy(i16 layer, u16 first, u16 span);
// Scores many placements of one loop (a list sorted, the systematic candidates ranked) with
// one preparation of the force field: open while the scope lives.
class LoopForceFieldScope {
  public:
    LoopForceFieldScope(i16 layer, u16 first, u16 span);
    ~LoopForceFieldScope();
    LoopForceFieldScope(const LoopForceFieldScope &) = delete;
    LoopForceFieldScope &operator=(const LoopForceFieldScope &) = delete;

  private:
    bool open_ = false;
};

// Creates a new numbered list file "_loops_<n>" in the temp folder (n = ++gNbLoopsDone),
// opened for reading and writing; its path goes into *path. Null after the message "Can't
// open result file".
std::FILE *NewLoopListFile(std::string *path);
// The list's first line: "#Loop" (database) or "#LOOP" (systematic) with the count.
void WriteLoopCountLine(std::FILE *f, bool database, u32 count);
// Header lines 4 to 6: the loop letters, the first loop group and its residue number, the
// anchor CA-CA distance.
void WriteLoopSegmentLines(std::FILE *f, i16 layer, u16 first, u16 span);
// The CA-CA distance of the two anchors in single precision.
f32 AnchorDistance(i16 layer, u16 first, u16 span);

// Links (0x100 to the next, 0x80 to the previous) each amino acid without a backbone
// position to its neighbours of the same chain, so that a gap of residues without
// coordinates (a model's gap) is one chain with the residues around it: no terminal group
// is put inside it and the loop tools can rebuild it. Terminal pseudo-groups and other
// kinds are left alone. Returns the number of joins made.
u32 LinkUnplacedResidues(i16 layer);

// Whether the two anchors first and first + span hold N, CA and C (the loop residues between
// them may have no position yet: a builder gives them one).
bool LoopAnchorsDefined(i16 layer, u16 first, u16 span);

} // namespace ormex
