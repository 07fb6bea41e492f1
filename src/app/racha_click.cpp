// The Ramachandran window's mouse: the residues under the pointer, the click that centres
// on a residue, the drag that turns its backbone, the undo of that drag, and the torsions
// written to a text file.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "align/secondary_structure.h"
#include "app/events.h"
#include "app/motion.h"
#include "app/racha_points.h"
#include "app/racha_window.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "core/write_failures.h"
#include "measure/centring.h"
#include "model/bbox.h"
#include "model/disulfide.h"
#include "model/hbond.h"
#include "model/moved_atoms.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/torsion.h"
#include "platform/platform.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

PhiPsiUndoRecord undoOmgPhiPsi{0, 0, 999.99, 0, 0};

namespace {

constexpr u16 kUndoPhiPsi = 5;
constexpr u32 kRachaModelViews = 0x2F; // graphic, control list, alignment, plot, layers
constexpr int kMaxShown = 20;

bool Defined(f64 t) {
    return std::fabs(t - kUndefinedTorsion) > 1e-6;
}

// Clears the top strip and writes text there.
void Strip(const std::string &text) {
    if (!rachaWind.window) return;
    Canvas *c = GetWindowCanvas(rachaWind.window);
    if (!c) return;
    const Rect &r = rachaWind.content;
    c->ClipAll();
    c->FillRect(Rect{0, 16, 12, static_cast<i16>(r.right - r.left - 1)}, RachaPaper());
    if (text.empty()) return;
    const RGBColor saved = c->GetForeColor();
    c->SetForeColor(RachaInk());
    c->TextFont(kFixedFont);
    c->TextSize(9);
    c->MoveTo(16, 10);
    c->DrawString(text);
    c->SetForeColor(saved);
}

std::string Trimmed(const char *s, std::size_t max) {
    std::string t(s, strnlen(s, max));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The shown residues whose point lies within 2 pixels of (h, v), labelled in the strip;
// the first one's group, -1 when none.
i32 FeedbackAt(i16 layer, i16 h, i16 v) {
    if (!LayerHasGroups(layer)) {
        Strip("");
        return -1;
    }
    // The points are taken afresh: the coordinates may have changed since the last plot.
    chainAngles(layer);
    const LayerRecord &L = PDB[layer];
    std::string line;
    i32 first = -1;
    int found = 0;
    for (std::size_t i = 0; i < gRachaPoints.points.size() && i < L.nbGroups && found < kMaxShown;
         ++i) {
        const GroupRecord *g = L.groups[i];
        const RachaPoint p = gRachaPoints.points[i];
        if (!g || !RachaShows(g) || p.x == -1 || p.y == -1) continue;
        if (std::abs(p.x - h) > 2 || std::abs(p.y - v) > 2) continue;
        if (first < 0) first = static_cast<i32>(i);
        ++found;
        if (g->chain != ' ' && g->chain != 0) (line += g->chain) += ": ";
        line += Trimmed(g->name, 4) + Trimmed(g->resNum, sizeof g->resNum) + "   ";
    }
    Strip(line);
    return first;
}

void Turn(i16 layer, u16 group, bool phi, f64 degrees) {
    const bool forward = gSetPhiPsiForward != 0;
    const f64 angle = degrees * M_PI / 180.0;
    if (phi)
        (forward ? rotatePhi : rotatePhiReverse)(layer, group, 0, angle);
    else
        (forward ? rotatePsi : rotatePsiReverse)(layer, group, 0, angle);
}

// Undo code 5: the residue gets back the torsions before the drag (the selection kept
// when restoreSelection), and the record takes the torsions it had. Setting the torsions
// again rebuilds the carbonyl oxygen at its ideal place and leaves rounding in the rest of
// the chain: the atoms the drag moved are then put exactly where they were (where the drag
// left them for redo), unless something else moved them since.
void ReplayPhiPsi(bool restoreSelection) {
    PhiPsiUndoRecord &r = undoOmgPhiPsi;
    if (!LayerHasGroups(r.layer) || r.group >= PDB[r.layer].nbGroups ||
        !PDB[r.layer].groups[r.group])
        return;
    if (restoreSelection) SaveSelection(r.layer);
    f64 phi, psi;
    GetPhiPsi(r.layer, r.group, &phi, &psi);
    SelectNone(r.layer, r.layer);
    PDB[r.layer].groups[r.group]->flags |= kGroupSelected;
    ReplayThenPutMovedAtoms(kUndoPhiPsi, restoreSelection,
                            [&] { DoSetPhiPsi(r.layer, r.phi, r.psi, r.omega); });
    UpdateSSbonds(r.layer);
    if (restoreSelection) RestoreSelection(r.layer);
    gMustRedrawWindow |= restoreSelection ? (kRedrawGraphic | kRedrawRamachandran) : kRedrawGraphic;
    RecomputeBBox(r.layer);
    r.phi = phi;
    r.psi = psi;
}

void UndoPhiPsi() {
    ReplayPhiPsi(true);
}
void RedoPhiPsi() {
    ReplayPhiPsi(false);
}

// The record names its residue by its group index: a road that inserts or removes groups
// before it moves the index with the residue; the residue removed drops the record.
bool FollowPhiPsiRecord(i16 layer, const u16 *newIndex, u16 oldCount) {
    PhiPsiUndoRecord &r = undoOmgPhiPsi;
    if (layer != r.layer || r.group >= oldCount) return true;
    r.group = newIndex[r.group];
    return r.group != kNone16;
}

[[maybe_unused]] const bool gPhiPsiReplay =
    (RegisterUndoReplay(kUndoPhiPsi, &UndoPhiPsi, &RedoPhiPsi),
     RegisterUndoGroupsFollower(kUndoPhiPsi, &FollowPhiPsiRecord), true);

} // namespace

i32 RachaFeedback(i16 layer) {
    if (!rachaWind.window) return -1;
    const Point m = GetMouse(rachaWind.window);
    return FeedbackAt(layer, m.h, m.v);
}

void RachaHover() {
    static Point last{-1, -1};
    if (!rachaWind.window || FrontWindow() != rachaWind.window) return;
    const Point m = GetMouse(rachaWind.window);
    const Rect &r = rachaWind.content;
    if (m == last || m.h < 0 || m.v < 0 || m.h >= r.right - r.left || m.v >= r.bottom - r.top)
        return;
    last = m;
    RachaFeedback(currentControlLayer);
}

bool RachaDragTo(i16 layer, u16 group, i16 h, i16 v, i32 keys) {
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups) return false;
    f64 phi, psi;
    RachaAnglesAt(h, v, &phi, &psi);
    phi = std::max(-180.0, std::min(180.0, phi));
    psi = std::max(-180.0, std::min(180.0, psi));
    f64 curPhi, curPsi;
    GetPhiPsi(layer, group, &curPhi, &curPsi);
    const bool turnPhi = !(keys & kKeyPsi) && Defined(curPhi); // C or 0 held: phi stays
    const bool turnPsi = !(keys & kKeyPhi) && Defined(curPsi); // N or 9 held: psi stays
    char text[64];
    std::snprintf(text, sizeof text, " phi = %.1f psi = %.1f",
                  turnPhi || !Defined(curPhi) ? phi : curPhi,
                  turnPsi || !Defined(curPsi) ? psi : curPsi);
    Strip(text);
    if (!turnPhi && !turnPsi) return false;
    HbondListFree(layer);
    PDB[layer].flags &= ~static_cast<u32>(kLayerNothin);
    if (turnPhi) Turn(layer, group, true, curPhi - phi);
    if (turnPsi) Turn(layer, group, false, curPsi - psi);
    f64 o[3];
    fixOxygen(o, layer, group);
    UpdateSSbonds(layer);
    PDBpreview();
    RachaPlot(layer, 1);
    Strip(text);
    return true;
}

void RachaClick(i16 layer, i16 h, i16 v, u8 centreOnly) {
    const i32 g = FeedbackAt(layer, h, v);
    if (g < 0) {
        SysBeep(1);
        return;
    }
    const u16 group = static_cast<u16>(g);
    if (centreOnly) {
        CenterGroup(group, layer, 1, 0, 0);
        gRedrawControlWhichLayer = layer;
        gRedrawControlWhichGroup = group;
        gMustRedrawWindow |= kRachaModelViews;
        return;
    }
    f64 phi, psi;
    GetPhiPsi(layer, group, &phi, &psi);
    const PhiPsiUndoRecord before{layer, group, 999.99, phi, psi};
    KeepPositionsBeforeStep(kUndoPhiPsi, layer);
    bool changed = false;
    Point last{h, v};
    EventRecord idle{};
    while (Button()) {
        const Point m = GetMouse(rachaWind.window);
        if (m == last) {
            WaitNextEvent(0, &idle, 1);
            continue;
        }
        last = m;
        changed |= RachaDragTo(layer, group, m.h, m.v, DoGetKey());
    }
    if (!changed) {
        DropPositionsBeforeStep();
        return;
    }
    KeepMovedAtoms();
    undoOmgPhiPsi = before;
    UndoCode = kUndoPhiPsi;
    RedoCode = 0;
    RecomputeBBox(layer);
}

void DumpPhiPsi(i16 layer, const char *path) {
    FILE *f = path ? std::fopen(path, "a") : nullptr;
    if (!f) {
        ShowMessage(FileNote("Cannot open file", path ? path : "", errno).c_str(), 0);
        return;
    }
    if (LayerHasGroups(layer)) {
        DetectSS(layer);
        const LayerRecord &L = PDB[layer];
        for (u32 i = 0; i < L.nbGroups; ++i) {
            const GroupRecord *g = L.groups[i];
            if (!g || !(g->flags & kGroupSelected)) continue;
            if ((gRamaIgnoreGly && g->kind == 'G') || (gRamaIgnorePro && g->kind == 'P')) continue;
            f64 omega, phi, psi;
            GetOmega(layer, static_cast<u16>(i), &omega);
            GetPhiPsi(layer, static_cast<u16>(i), &phi, &psi);
            if (!(omega < 999 && phi < 999 && psi < 999)) continue;
            char o[64], a[64], b[64];
            DBL2Str(omega, o, 3);
            DBL2Str(phi, a, 3);
            DBL2Str(psi, b, 3);
            const char cls = (g->flags & kGroupStrand) ? 'S' : (g->flags & kGroupHelix) ? 'H' : ' ';
            std::fprintf(f, "%s\t%.3s\t%c\t%s\t%s\t%s\n", L.name, g->name, cls, o, a, b);
        }
    }
    const bool failed = std::ferror(f) != 0;
    errno = 0;
    if (std::fclose(f) != 0 || failed)
        ReportFailedWrite(FileNote("Cannot write the Ramachandran values to", path, errno).c_str());
}

void SaveRachaPict() {
    Canvas *canvas = rachaWind.window ? GetWindowCanvas(rachaWind.window) : nullptr;
    if (!canvas) return;
    std::string path;
    if (!ChooseFileToSave("Save picture as", "", &path) || path.empty()) return;
    errno = 0;
    if (!canvas->WritePNG(path))
        ReportFailedWrite(FileNote("Cannot save the image in", path, errno).c_str());
}

} // namespace ormex
