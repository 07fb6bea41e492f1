// The measuring and labelling tools: distance, angle, the torsions of a residue, the
// dihedral of four atoms and the atom description, with the user labels they make.
#include "measure/measure_tools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/geometry.h"
#include "model/records.h"
#include "model/torsion.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Drives the measuring tools as small state machines that are called again after each pick.
// gWait4AtomSelection is kNoPick before a tool starts and then gives the index in gPickAtom of the
// pick just made; a tool either asks for the next pick or computes its result and goes back to
// index 0, ready for another measurement. Results go to the answer line, to a user label kept in
// the layer of the first pick, or to both. Returning without advancing the index makes the user
// repeat the same pick.
constexpr u16 kDistanceCode = 0, kAngleCode = 1, kTorsionCode = 2, kProvenanceCode = 3;

void SetAnswer(const std::string &text) {
    // Text longer than the answer string is cut, and going through "%s" keeps any percent sign in
    // it from being read as a format.
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", text.c_str());
}

// A number as the labels write it (gNbDecimals decimals).
std::string Number(f64 value) {
    // The buffer must start as an empty string because the number is appended to it. Its size
    // allows for undefined values printed in full: the largest f64 has 309 digits before the
    // point.
    char buf[400] = "";
    ConcatFloat(buf, value);
    return buf;
}

void Position(const PickRecord &p, f64 out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Uses the coordinates kept in the pick records, not those the layer holds now.
f64 DistanceBetween(const PickRecord &a, const PickRecord &b) {
    f64 p[3], q[3];
    Position(a, p);
    Position(b, q);
    return std::sqrt(Dist2(p, q));
}

// Removes the label joining the two picks (in either order) from the first pick's layer;
// false when there is none.
bool RemovePairLabel(const PickRecord &a, const PickRecord &b) {
    // The layer index is used unchecked, so callers test LayerInStack first.
    LayerRecord &L = PDB[a.layer];
    for (u32 i = 0; L.userLabels && i < L.nbUserLabels; ++i) {
        const UserLabelRecord &u = L.userLabels[i];
        const bool same =
            u.group1 == a.group && u.atom1 == a.atom && u.group2 == b.group && u.atom2 == b.atom;
        const bool swapped =
            u.group1 == b.group && u.atom1 == b.atom && u.group2 == a.group && u.atom2 == a.atom;
        if (!same && !swapped) continue;
        // Closes the gap and keeps the order of the others: removing index 1 of 5 labels moves 5 -
        // 1 - 1 = 3 records. For the last label nothing is moved.
        std::memmove(&L.userLabels[i], &L.userLabels[i + 1],
                     (L.nbUserLabels - i - 1) * sizeof(UserLabelRecord));
        --L.nbUserLabels;
        return true;
    }
    return false;
}

} // namespace

void AddUserLabel(const PickRecord *first, const PickRecord *second, const char *text,
                  const f64 *point1, const f64 *point2) {
    if (!first || !second || !text || !point1 || !point2 || !LayerInStack(first->layer)) return;
    LayerRecord &L = PDB[first->layer];
    if (!L.userLabels || L.nbUserLabels >= L.userLabelCapacity) {
        // Without a block the stored capacity is disregarded and counted as 0, and realloc on null
        // then allocates a new block.
        const u32 want = (L.userLabels ? L.userLabelCapacity : 0) + kUserLabelStep;
        void *block = L.nbUserLabels >= 65535
                          ? nullptr
                          : std::realloc(L.userLabels, want * sizeof(UserLabelRecord));
        // The result goes to a local pointer first: when realloc fails the old block stays valid,
        // and the layer keeps its labels. A full list of 65535 labels takes the same way out.
        if (!block) {
            ShowMessage("Out of memory: Cannot add label", 0);
            return;
        }
        L.userLabels = static_cast<UserLabelRecord *>(block);
        L.userLabelCapacity = want;
    }
    UserLabelRecord &u = L.userLabels[L.nbUserLabels];
    std::memset(&u, 0, sizeof u);
    u.group1 = first->group;
    u.atom1 = first->atom;
    u.group2 = second->group;
    u.atom2 = second->atom;
    // Measured between the two points given, which need not be the picked atoms: Angle passes
    // points partway along its arms.
    u.distance = static_cast<f32>(std::sqrt(Dist2(point1, point2)));
    for (int k = 0; k < 3; ++k) {
        u.p1[k] = point1[k];
        u.p2[k] = point2[k];
    }
    // Keeps only what follows the first colon, so "Distance is : 3.8" is stored as " 3.8" with its
    // leading blank. Text without a colon is stored whole.
    const char *colon = std::strchr(text, ':');
    std::snprintf(u.text, sizeof u.text, "%s", colon ? colon + 1 : text);
    ++L.nbUserLabels;
}

// The buffer out must hold at least 64 characters. It is emptied first, so a pick whose layer or
// group does not exist gives an empty string.
char *GetAtomInfos(const PickRecord &p, char *out) {
    out[0] = 0;
    if (!LayerInStack(p.layer)) return out;
    const LayerRecord &L = PDB[p.layer];
    if (!L.groups || p.group >= L.nbGroups || !L.groups[p.group]) return out;
    const GroupRecord &G = *L.groups[p.group];
    // Name fields are read with a length limit, since a full field need not end in a zero byte.
    std::string s(L.name, strnlen(L.name, sizeof L.name));
    if (G.chain != ' ' && G.chain != 0) s += std::string("(") + G.chain + ")";
    s += ": ";
    s.append(G.name, strnlen(G.name, 4));
    s.append(G.resNum, strnlen(G.resNum, sizeof G.resNum));
    s += ' ';
    // A picked hydrogen has no slot to look up, so it gets just its letter, without coordinates or
    // B-factor.
    if (p.atom == kPickedHydrogen) {
        s += 'H';
    } else if (p.atom < G.atomCount && L.atoms && L.atoms[p.group]) {
        const AtomRecord &A = L.atoms[p.group][p.atom];
        s.append(A.name, strnlen(A.name, 5));
        const f64 *c = G.coords()[p.atom];
        // The B-factor is stored in hundredths: 2550 prints as 25.50.
        AppendFormat(s, " %7.3f %7.3f %7.3f  %6.2f", c[0], c[1], c[2], A.bfactor / 100.0);
    }
    // The answer line holds 63 characters; a long layer name or an undefined coordinate
    // (printed in full) is cut there.
    std::snprintf(out, 64, "%s", s.c_str());
    return out;
}

u16 Distance() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kDistanceCode, "Pick one atom (or hit 'esc')");
    if (gWait4AtomSelection == 0) return NextPick(1, "Pick 2nd atom");
    const PickRecord &a = gPickAtom[0];
    const PickRecord &b = gPickAtom[1];
    const std::string text = "Distance is : " + Number(DistanceBetween(a, b)) + kAngstromSign;
    // The answer line shows the measurement too, whether the label is added or taken away.
    SetAnswer(text);
    // Works as a toggle: measuring a labelled pair again, in either order, takes its label away,
    // and a new one is added only when none was removed.
    if (LayerInStack(a.layer) && !RemovePairLabel(a, b)) {
        f64 p1[3], p2[3];
        Position(a, p1);
        Position(b, p2);
        AddUserLabel(&a, &b, text.c_str(), p1, p2);
    }
    gMustRedrawWindow |= kRedrawCommunication | kRedrawGraphic;
    SetPickPrompt("Pick 1st atom (or hit 'esc')");
    gWait4AtomSelection = 0;
    return 0;
}

u16 Angle() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kAngleCode, "Pick center atom (or hit 'esc')");
    const PickRecord &c = gPickAtom[0];
    if (gWait4AtomSelection == 0) return NextPick(1, "Pick 2nd atom");
    const u16 step = gWait4AtomSelection;
    // Runs for the 2nd and the 3rd pick, so both arm lengths are above zero when the cosine is
    // divided by them.
    if (DistanceBetween(c, gPickAtom[step]) == 0) {
        SysBeep(1); // an arm of no length has no direction: pick again
        return 0;
    }
    if (step == 1) return NextPick(2, "Pick 3rd atom");
    const PickRecord &b = gPickAtom[1];
    const PickRecord &d = gPickAtom[2];
    const f64 u[3] = {b.x - c.x, b.y - c.y, b.z - c.z};
    const f64 w[3] = {d.x - c.x, d.y - c.y, d.z - c.z};
    const f64 nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const f64 nw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    f64 cosine = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (nu * nw);
    // Rounding can carry the cosine of nearly parallel arms just past 1 or -1, where acos returns
    // NaN.
    if (cosine > 1) cosine = 1;
    if (cosine < -1) cosine = -1;
    const f64 angle = std::acos(cosine) * 180.0 / M_PI;
    const std::string text = "Angle is : " + Number(angle) + kDegreeSign;
    f64 centre[3], p1[3], p2[3];
    Position(c, centre);
    for (int k = 0; k < 3; ++k) {
        // The label's ends lie 35% of the way along each arm: 0.525 A from the centre for an arm
        // of 1.5 A.
        p1[k] = centre[k] + 0.35 * u[k];
        p2[k] = centre[k] + 0.35 * w[k];
    }
    if (LayerInStack(c.layer)) AddUserLabel(&c, &b, text.c_str(), p1, p2);
    SetPickPrompt("Pick center atom (or hit 'esc')");
    gMustRedrawWindow |= kRedrawCommunication | kRedrawGraphic;
    gWait4AtomSelection = 0;
    return 0;
}

u16 Torsion() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kTorsionCode, "Pick one atom (or hit 'esc')");
    const PickRecord &p = gPickAtom[0];
    // Preset so that an angle the calls below leave unset prints as the undefined value. Only the
    // layer and group of the pick matter, so any atom of the residue will do.
    f64 omega = kUndefinedTorsion, phi = kUndefinedTorsion, psi = kUndefinedTorsion;
    GetOmega(p.layer, p.group, &omega);
    GetPhiPsi(p.layer, p.group, &phi, &psi);
    SetAnswer("w = " + Number(omega) + kDegreeSign + "  phi = " + Number(phi) + kDegreeSign +
              "  psi = " + Number(psi) + kDegreeSign);
    gWait4AtomSelection = 0;
    SetPickPrompt("Pick one atom (or hit 'esc')");
    gMustRedrawWindow |= kRedrawCommunication;
    return 0;
}

u16 ComputeTorsion() {
    if (gWait4AtomSelection == kNoPick) {
        EnterPickTool(kTorsionCode, "Pick 1st atom (or hit 'esc')");
        // The pick code is the one Torsion uses, so the code alone does not tell the two tools
        // apart; this flag is set in addition.
        gWait4AtomSelectionControlKey = 1;
        return 0;
    }
    const u16 step = gWait4AtomSelection;
    if (step == 0) return NextPick(1, "Pick 2nd atom");
    const PickRecord &first = gPickAtom[0];
    const PickRecord &pick = gPickAtom[step];
    // A pick in another layer, or closer than 0.1 A to the first atom, is refused with a beep, and
    // the same step waits for a new pick.
    if (pick.layer != first.layer || DistanceBetween(first, pick) < 0.1) {
        SysBeep(1);
        return 0;
    }
    if (step < 3)
        return NextPick(static_cast<u16>(step + 1), step == 1 ? "Pick 3rd atom" : "Pick 4rd atom");
    const PickRecord *q = gPickAtom;
    // The order of the picks defines the dihedral: the 2nd and 3rd atoms form its central bond.
    const f64 t = torchk(q[0].x, q[0].y, q[0].z, q[1].x, q[1].y, q[1].z, q[2].x, q[2].y, q[2].z,
                         q[3].x, q[3].y, q[3].z);
    SetAnswer(Number(t) + kDegreeSign);
    SetPickPrompt("Pick 1st atom (or hit 'esc')");
    gWait4AtomSelection = 0;
    gMustRedrawWindow |= kRedrawCommunication;
    return 0;
}

u16 Provenance() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kProvenanceCode, "Pick one atom (or hit 'esc')");
    if (gWait4AtomSelection != 0) return 0;
    const PickRecord &p = gPickAtom[0];
    GetAtomInfos(p, gAnswerString);
    f64 at[3];
    Position(p, at);
    // Both points are the same, so the label's distance is 0. AddUserLabel drops the text up to
    // the first colon, so the layer name shown in the answer line does not appear in the label.
    if (LayerInStack(p.layer)) AddUserLabel(&p, &gPickAtom[1], gAnswerString, at, at);
    SetPickPrompt("Pick one atom (or hit 'esc')");
    gMustRedrawWindow |= kRedrawCommunication | kRedrawGraphic;
    return 0;
}

} // namespace ormex
