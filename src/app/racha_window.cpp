// The Ramachandran plot window: the window, its points and the drawing of the plot.
#include "app/racha_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "align/rama_zones.h"
#include "app/placement.h"
#include "app/racha_points.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/torsion.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Turns each group's phi and psi into a window pixel and paints the plot from those pixels.
// DrawRacha opens the window, settles its size and place and only asks for a redraw; RachaPlot
// does the painting. Both refill gRachaPoints through chainAngles, whose scale comes from
// rachaWind.content, so the content size must be settled before the points are made. The mouse
// code reads the same buffer and converts pixels back with RachaAnglesAt. Layer notices and the
// global reset free or rebuild the buffer, because its entries are matched to groups by index.
u16 gRamaShowZones = 1;
RachaPointBuffer gRachaPoints;

namespace {

constexpr RGBColor kWhite{65535, 65535, 65535};
constexpr RGBColor kBlack{0, 0, 0};

// The marker for a missing torsion is matched with a tolerance; a NaN fails the comparison too and
// so counts as undefined.
bool Defined(f64 t) {
    return std::fabs(t - kUndefinedTorsion) > 1e-6;
}

void DrawText(Canvas &c, i16 h, i16 v, const std::string &text) {
    c.MoveTo(h, v);
    c.DrawString(text);
}

void Line(Canvas &c, i32 h1, i32 v1, i32 h2, i32 v2) {
    c.MoveTo(static_cast<i16>(h1), static_cast<i16>(v1));
    c.LineTo(static_cast<i16>(h2), static_cast<i16>(v2));
}

void DrawFrameAndScales(Canvas &c, i32 W, i32 H) {
    Line(c, 40, 40, W + 40, 40);
    Line(c, W + 40, 40, W + 40, H + 40);
    Line(c, W + 40, H + 40, 40, H + 40);
    Line(c, 40, H + 40, 40, 40);
    // The centre lines mark psi = 0 and phi = 0, on the pixels RachaPixelOf gives for (0, 0).
    Line(c, 40, 40 + H / 2, W + 40, 40 + H / 2);
    Line(c, 40 + W / 2, 40, 40 + W / 2, H + 40);
    DrawText(c, static_cast<i16>(34 + W / 2), static_cast<i16>(H + 72), "Phi");
    DrawText(c, 2, static_cast<i16>(44 + H / 2), "Psi");
    // Under 270 pixels the 30-degree labels would crowd, so ticks stay at every step but only even
    // steps (-180, -120, ...) get a number. The width decides this for the psi scale too.
    const bool sparse = W < 270;
    for (int k = 0; k <= 12; ++k) {
        const int value = -180 + 30 * k;
        // Multiplying before dividing keeps the integer result exact to the pixel: with W = 300,
        // -150 falls at 40 + 300 * 30 / 360 = 65.
        const i32 x = 40 + W * (value + 180) / 360;
        Line(c, x, H + 35, x, H + 40);
        Line(c, x, 40, x, 45);
        if (sparse && k % 2) continue;
        const std::string t = std::to_string(value);
        const i32 w = c.StringWidth(t);
        DrawText(c, static_cast<i16>(x - w / 2), static_cast<i16>(H + 52), t);
        DrawText(c, static_cast<i16>(x - w / 2), 37, t);
    }
    for (int k = 0; k <= 12; ++k) {
        const int value = 180 - 30 * k;
        // Psi grows upwards while pixels grow downwards, so k = 0 (180) lands on the top edge, y =
        // 40.
        const i32 y = 40 + H * (180 - value) / 360;
        Line(c, 40, y, 45, y);
        Line(c, W + 35, y, W + 40, y);
        if (sparse && k % 2) continue;
        const std::string t = std::to_string(value);
        DrawText(c, static_cast<i16>(35 - c.StringWidth(t)), static_cast<i16>(y + 4), t);
        DrawText(c, static_cast<i16>(W + 46), static_cast<i16>(y + 4), t);
    }
}

void DrawZones(Canvas &c) {
    if (gRamaShowZones == 0) return;
    if (!gRamaZone) InitRamaZones();
    for (u16 z = 0; z < gNbRamaZone; ++z) {
        const RamaZoneRecord &zone = gRamaZone[z];
        // The setting is the lowest kind drawn: 1 lets kinds 1 and 2 through, 2 only kind 2.
        if (zone.kind < gRamaShowZones) continue;
        c.SetForeColor(zone.kind == 2 ? RGBColor{65535, 65535, 0} : RGBColor{0, 0, 65535});
        std::vector<Point> pts;
        for (u16 k = 0; k < zone.count; ++k) {
            Point p;
            // Vertices are kept in degrees and converted at each drawing, so the outlines follow
            // the window's size.
            RachaPixelOf(zone.vertices[k].phi, zone.vertices[k].psi, &p.h, &p.v);
            pts.push_back(p);
        }
        c.PolyLine(pts);
    }
}

void DrawPoints(Canvas &c, i16 layer, i32 W, const RGBColor &ink) {
    // nbLayer is the last index in use, not a count. The range tests must come before PDB[layer]
    // is read.
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !PDB[layer].groups) return;
    const LayerRecord &L = PDB[layer];
    const i16 s = W < 270 ? 1 : 2;
    const u32 byElement = Color2Index(Q3DbgColor);
    // The buffer may have been filled for another number of groups, so the walk stops at the
    // shorter of the two.
    const std::size_t n = std::min<std::size_t>(gRachaPoints.points.size(), L.nbGroups);
    for (std::size_t i = 0; i < n; ++i) {
        const GroupRecord *g = L.groups[i];
        const RachaPoint p = gRachaPoints.points[i];
        // Both torsions are needed to place a point, so a residue at a chain end, lacking one of
        // them, is not drawn.
        if (!g || !RachaShows(g) || p.x == -1 || p.y == -1) continue;
        const u32 colour = GetGroupColorByKind(*g, gControlPanelColorKind);
        // A group whose colour index equals that of Q3DbgColor takes the ink instead, which
        // contrasts with the paper in either background mode.
        c.SetForeColor(colour == byElement ? ink : Index2Color(colour));
        if (g->kind == 'G') {
            // Glycines are squares, the others crosses. The extra 1 is there because a Rect's
            // right and bottom edges lie outside it: with s = 2 and x = 100 the square covers
            // columns 98 to 102.
            c.FrameRect(Rect{static_cast<i16>(p.y - s), static_cast<i16>(p.x - s),
                             static_cast<i16>(p.y + s + 1), static_cast<i16>(p.x + s + 1)});
        } else {
            Line(c, p.x - s, p.y, p.x + s, p.y);
            Line(c, p.x, p.y - s, p.x, p.y + s);
        }
    }
}

// The layer number is ignored: whichever layer goes, the whole buffer is dropped, and the next
// chainAngles fills it again.
void FreePointsOfRemovedLayer(i16) {
    FreeRachaPoints();
}
// The plotted layer's groups moved (an edit): its points are made again.
void RecomputePointsOfLayer(i16 layer, const u16 *, u16) {
    // A freed buffer has layer -1, so edits do not bring it back.
    if (gRachaPoints.layer != layer) return;
    chainAngles(layer);
    gMustRedrawWindow |= kRedrawRamachandran;
}
// The plot's points belong to the layers as they were: a removal or disposal frees them.
LayerNoticeSubscriber gRachaNotices({nullptr, &FreePointsOfRemovedLayer, &FreeRachaPoints,
                                     &RecomputePointsOfLayer},
                                    90);

void ResetRacha() {
    FreeRachaPoints();
    gRamaShowZones = 1;
    undoOmgPhiPsi = PhiPsiUndoRecord{0, 0, 999.99, 0, 0};
}
GlobalResetRegistrar gResetRacha(&ResetRacha, 50);

} // namespace

// The group must not be null; callers test that first. Drawing and mouse feedback share this test,
// so a residue that is not drawn cannot be picked.
bool RachaShows(const GroupRecord *g) {
    if (!(g->flags & kGroupSelected)) return false;
    if (gRamaIgnoreGly && g->kind == 'G') return false;
    if (gRamaIgnorePro && g->kind == 'P') return false;
    return true;
}

// The 80 pixels are the 40-pixel margins on both sides. The floor of 1 keeps RachaAnglesAt from
// dividing by zero in a tiny window.
void RachaSize(i32 *W, i32 *H) {
    const Rect &r = rachaWind.content;
    *W = std::max(1, r.right - r.left - 80);
    *H = std::max(1, r.bottom - r.top - 80);
}

// With W = H = 360, phi -60 and psi -45 give x = 40 + 120 = 160 and y = 40 + 225 = 265; fractions
// are cut off.
void RachaPixelOf(f64 phi, f64 psi, i16 *x, i16 *y) {
    i32 W, H;
    RachaSize(&W, &H);
    *x = static_cast<i16>(40 + W * (phi + 180) / 360);
    *y = static_cast<i16>(40 + H * (180 - psi) / 360);
}

// Nothing is clamped: a pixel in the margin gives an angle beyond 180 either way, and RachaDragTo
// limits it. Precision is one pixel, which is 2 degrees when W is 180.
void RachaAnglesAt(i16 x, i16 y, f64 *phi, f64 *psi) {
    i32 W, H;
    RachaSize(&W, &H);
    *phi = static_cast<f32>(x - 40) * 360.0f / static_cast<f32>(W) - 180.0f;
    *psi = 180.0f - static_cast<f32>(y - 40) * 360.0f / static_cast<f32>(H);
}

void chainAngles(i16 layer) {
    gRachaPoints.points.clear();
    // Set before the range test, so a layer without groups leaves an empty buffer that still
    // carries its number.
    gRachaPoints.layer = layer;
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !PDB[layer].groups) return;
    const LayerRecord &L = PDB[layer];
    gRachaPoints.points.resize(L.nbGroups, RachaPoint{-1, -1});
    for (u32 i = 0; i < L.nbGroups; ++i) {
        const GroupRecord *g = L.groups[i];
        if (!g) continue;
        f64 phi, psi;
        GetPhiPsi(layer, static_cast<u16>(i), &phi, &psi);
        i16 x, y;
        // The 0 only keeps the undefined marker out of the pixel arithmetic; the coordinate made
        // from it is discarded below.
        RachaPixelOf(Defined(phi) ? phi : 0, Defined(psi) ? psi : 0, &x, &y);
        // Phi needs the previous residue's carbon and psi the next one's nitrogen, hence the two
        // bond flags. A real angle gives at least 40, so -1 cannot be mistaken for a position.
        if ((g->flags & kGroupBondedPrev) && Defined(phi)) gRachaPoints.points[i].x = x;
        if ((g->flags & kGroupBondedNext) && Defined(psi)) gRachaPoints.points[i].y = y;
    }
}

void FreeRachaPoints() {
    gRachaPoints.points.clear();
    gRachaPoints.points.shrink_to_fit();
    gRachaPoints.layer = -1;
}

RGBColor RachaInk() {
    return gRachaBlackBg ? kWhite : kBlack;
}
RGBColor RachaPaper() {
    return gRachaBlackBg ? kBlack : kWhite;
}

Rect RachaContentWithin(const Rect &content, i32 width, i32 height) {
    // Widened to i32 so that std::max below gets two arguments of one type.
    const i32 least = kRachaLeastSize;
    // Within the bounds, whatever the least size says.
    const auto sized = [&](i32 w, i32 h) {
        return Rect{0, 0, static_cast<i16>(std::min(h, std::max(height, 1))),
                    static_cast<i16>(std::min(w, std::max(width, 1)))};
    };
    // Raising both sides to the least size first keeps plotW and plotH at 120 or more, so the
    // divisions below cannot meet zero.
    i32 w = std::max<i32>(content.right - content.left, least);
    i32 h = std::max<i32>(content.bottom - content.top, least);
    if (w <= width && h <= height) return sized(w, h);
    // The plot scaled down as a whole, W and H by the same factor: the bound it meets first
    // gives its side whole, the other side follows (rounded down).
    const i64 plotW = w - 80, plotH = h - 80;
    const i64 roomW = std::max(width - 80, 1), roomH = std::max(height - 80, 1);
    // Compares roomW / plotW with roomH / plotH without dividing. For 880 x 480 into 480 x 480,
    // 400 * 400 <= 400 * 800, so the width is the tighter bound and h = 80 + 400 * 400 / 800 =
    // 280.
    if (roomW * plotH <= roomH * plotW) {
        w = width;
        h = static_cast<i32>(80 + plotH * roomW / plotW);
    } else {
        h = height;
        w = static_cast<i32>(80 + plotW * roomH / plotH);
    }
    // The least size can override the proportions: 1080 x 280 into 480 x 480 gives a height of
    // 160, raised to 200.
    return sized(std::max(w, least), std::max(h, least));
}

u32 DrawRacha(i16 layer) {
    if (!rachaWind.window) {
        WindowSpec spec;
        spec.title = "Ramachandran Plot";
        // The kept size when the screen has room for it, else the largest that fits with
        // the plot's proportions.
        const Point room = LargestContentOnScreen();
        const Rect fits = RachaContentWithin(rachaWind.content, room.h, room.v);
        // Since fits starts at (0, 0), its bottom and right are the height and width themselves.
        const bool cut = fits.bottom < rachaWind.content.bottom - rachaWind.content.top ||
                         fits.right < rachaWind.content.right - rachaWind.content.left;
        // Moved to where it covers neither the tool window nor a title bar. A plot that
        // fits is never cut; one that was made smaller may be cut further, down to the
        // least size, to stay off those (a plot as tall as the screen would cover the
        // palette), its width following its height.
        const Rect placed = PlaceAmongWindows(Rect{rachaWind.top, rachaWind.left,
                                                   static_cast<i16>(rachaWind.top + fits.bottom),
                                                   static_cast<i16>(rachaWind.left + fits.right)},
                                              cut ? kRachaLeastSize : fits.bottom);
        // The plot, its clicks and the saved geometry take the size the window opens at.
        rachaWind.content =
            RachaContentWithin(fits, placed.right - placed.left, placed.bottom - placed.top);
        rachaWind.top = placed.top;
        rachaWind.left = placed.left;
        spec.bounds =
            Rect{placed.top, placed.left, static_cast<i16>(placed.top + rachaWind.content.bottom),
                 static_cast<i16>(placed.left + rachaWind.content.right)};
        spec.style = kDocumentWindow;
        spec.closeBox = true;
        spec.growBox = true;
        spec.visible = true;
        rachaWind.window = NewWindow(spec);
        // On failure the record already holds the new size and place.
        if (!rachaWind.window) return 1;
        SetWindowSizeLimits(rachaWind.window, kRachaLeastSize, kRachaLeastSize, 9999, 9999);
    }
    ShowWindow(rachaWind.window);
    if (!gRamaZone) InitRamaZones();
    chainAngles(layer);
    gMustRedrawWindow |= kRedrawRamachandran;
    return 0;
}

void RachaPlot(i16 layer, u8) {
    if (!rachaWind.window) {
        // A closed window needs no points, so their memory is released here.
        FreeRachaPoints();
        return;
    }
    Canvas *canvas = GetWindowCanvas(rachaWind.window);
    if (!canvas) return;
    Canvas &c = *canvas;
    // Taken again at each drawing, since a drag changes the torsions and a resize changes the
    // scale.
    chainAngles(layer);
    const Rect &r = rachaWind.content;
    const i32 width = r.right - r.left, height = r.bottom - r.top;
    i32 W, H;
    RachaSize(&W, &H);
    const RGBColor saved = c.GetForeColor();
    const RGBColor ink = RachaInk();
    c.ClipAll();
    c.PenNormal();
    // This also wipes the top strip, which is why RachaDragTo writes its text again after
    // plotting.
    c.FillRect(Rect{0, 0, static_cast<i16>(height), static_cast<i16>(width)}, RachaPaper());
    c.SetForeColor(ink);
    if (gRachaBlackBg) {
        Line(c, width - 1, 0, width - 1, height - 1);
        Line(c, width - 1, height - 1, 0, height - 1);
    }
    c.PlotIcon(Rect{0, 0, 16, 16}, 255);
    c.TextFont(kFixedFont);
    c.TextSize(12);
    if (layer >= 0 && layer <= nbLayer && layer < kMaxLayers)
        DrawText(c, 4, static_cast<i16>(height - 4), ShownName(PDB[layer].name, 8));
    c.TextSize(9);
    c.MoveTo(2, 22);
    // Shows which way a drag turns the chain: the same flag makes Turn choose the forward or
    // reverse rotations.
    c.DrawChar(gSetPhiPsiForward ? 'C' : 'N');
    Line(c, 9, 0, 9, 25);
    Line(c, 9, 25, 0, 25);
    // The frame relies on the ink set above, so it comes before the zones and points, which change
    // the colour; the points come last to lie over the outlines.
    DrawFrameAndScales(c, W, H);
    DrawZones(c);
    DrawPoints(c, layer, W, ink);
    c.SetForeColor(saved);
}

} // namespace ormex
