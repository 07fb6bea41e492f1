// The alignment window: creation and geometry, scroll bars, the list of lines, drawing,
// hover feedback with its blink, clicks and the drag selection through the columns.
#include "ui/align/align_window_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "align/align_export.h"
#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "app/layers_window.h"
#include "app/placement.h"
#include "app/side_window.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "dialogs/entry_dialogs.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/pairpot.h"
#include "measure/modelling_tools.h"
#include "model/codons.h"
#include "model/group_colors.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "modelling/placement.h"
#include "platform/canvas.h"
#include "platform/platform.h"
#include "render/colour_energy.h"
#include "render/view_window.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

std::vector<AlignLine> gAlignWindowDrawList;
u16 gAlignWindowLineHeight = 11;
i16 gAlignWindFontSize = 12;

namespace {

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kStripGrey{53248, 53248, 53248};
// The energy curve of the panel: one colour that stands out on its white ground.
constexpr RGBColor kCurveBlue{0, 0, 0xFFFF};

// The blink of the residue under the pointer.
bool gNeedToRedrawAfterBlink = false;
i16 gLayerToRedrawAfterBlink = -1;
u8 gAlignFeedbackCol = 1;
// The window was made again in place for new lines: its next drawing starts from a cleared
// content, as a window made afresh does.
bool gClearBeforeDrawing = false;

void ResetAlignWindowState() {
    gAlignWindowDrawList.clear();
    gAlignWindowLineHeight = 11;
    gAlignWindFontSize = 12;
    gNeedToRedrawAfterBlink = false;
    gLayerToRedrawAfterBlink = -1;
    gAlignFeedbackCol = 1;
    gClearBeforeDrawing = false;
}
GlobalResetRegistrar gResetAlignWindow(&ResetAlignWindowState);

i16 LineHeight() {
    return static_cast<i16>(gAlignWindowLineHeight ? gAlignWindowLineHeight : 11);
}
bool Loaded(i32 l) {
    return l >= 0 && l <= nbLayer && l < kMaxLayers;
}
i32 HScroll() {
    return AlignWind.hScrollBar ? GetControlValue(AlignWind.hScrollBar) : 0;
}
i32 VScroll() {
    return AlignWind.vScrollBar ? GetControlValue(AlignWind.vScrollBar) : 0;
}
i16 ContentRight() {
    return AlignWind.content.right;
}
i16 ContentBottom() {
    return AlignWind.content.bottom;
}
bool CodonLayout() {
    return (gAlignWindowDrawStyle & 0x1) != 0;
}
i32 LongestAlignment() {
    i32 longest = 0;
    for (i16 l = 0; Loaded(l); ++l)
        longest = std::max<i32>(longest, PDB[l].alignLength);
    return longest;
}
i32 VisibleColumnsFor(i16 right) {
    return std::max<i32>(0, (right - kAlignNamesWidth) / AlignColumnWidth());
}
// The lines the window shows whole between its panel and its strip (visibleLines, as the
// scroll range counts them, takes in the line behind the strip too).
i32 WholeLinesShown() {
    return std::max(0, (ContentBottom() - kAlignStripHeight - AlignPanelTop()) / LineHeight());
}
Canvas *WindowCanvas() {
    return AlignWind.window ? GetWindowCanvas(AlignWind.window) : nullptr;
}
void TextAt(Canvas *c, i32 h, i32 v, const std::string &text) {
    c->MoveTo(static_cast<i16>(h), static_cast<i16>(v));
    c->DrawString(text);
}
// The group of a layer at a column, 0xFFFF when none.
u16 GroupAt(i16 layer, i32 column) {
    if (!Loaded(layer) || column < 0 || column > static_cast<i32>(kMaxColumn)) return kNoColumn;
    return GetRefEquivalent(layer, static_cast<u16>(column), 0);
}

void PlaceBars() {
    const i16 right = ContentRight(), bottom = ContentBottom();
    const i16 P = AlignPanelTop();
    if (AlignWind.hScrollBar) {
        MoveControl(AlignWind.hScrollBar, 250, static_cast<i16>(bottom - kAlignStripHeight));
        SizeControl(AlignWind.hScrollBar, static_cast<i16>(std::max(15, right - 250)),
                    kAlignStripHeight);
    }
    if (AlignWind.vScrollBar) {
        MoveControl(AlignWind.vScrollBar, right, P);
        SizeControl(AlignWind.vScrollBar, 15,
                    static_cast<i16>(std::max(15, bottom - kAlignStripHeight - P)));
    }
    AlignWind.visibleColumns = static_cast<u16>(VisibleColumnsFor(right));
}

} // namespace

i16 AlignColumnWidth() {
    return CodonLayout() ? 30 : 10;
}
i16 AlignPanelTop() {
    return (KM_Prefs && KM_Prefs->threadingDisplay) ? kAlignPanelHeight : 0;
}
i32 AlignColumnAt(i32 x) {
    return HScroll() + (x - kAlignNamesWidth) / AlignColumnWidth();
}

namespace {

// The lines of the window for the layers there are, with the layers in `order` (every layer
// that is not a raw sequence, in draw order) and `ref` the reference layer; none without a
// layer.
std::vector<AlignLine> AlignWindowLines(const std::vector<i16> &order, i16 ref) {
    std::vector<AlignLine> lines;
    auto add = [&lines](u16 kind, i32 layer = 0, i32 second = 0) {
        lines.push_back(
            {kind, static_cast<u16>(std::max(layer, 0)), static_cast<u16>(std::max(second, 0))});
    };
    if (nbLayer < 0) return lines;
    const i16 raw = FindRawSequenceLayer();
    std::vector<i16> listed;
    for (i16 l : order)
        if (Loaded(l) && l != raw && (PDB[l].flags & kLayerInAlignment)) listed.push_back(l);
    if ((gAlignWindowDrawStyle & 0x10) && raw >= 0) {
        for (i16 l : listed) {
            add(kAlignLineSequence, raw);
            add(kAlignLineSimilarity, raw, l);
            add(kAlignLineSequence, l);
            add(kAlignLineRule);
        }
        if (listed.empty())
            add(kAlignLineSequence, raw);
        else
            lines.pop_back();
    } else {
        if (raw >= 0) {
            add(kAlignLineSequence, raw);
            if (nbLayer > 0 && Loaded(ref) && (PDB[ref].flags & kLayerInAlignment))
                add(kAlignLineSimilarity, raw, ref);
            else
                add(kAlignLineRule);
        } else {
            add(kAlignLineBlank);
            add(kAlignLineRule);
        }
        for (i16 l : listed)
            add(kAlignLineSequence, l);
    }
    for (u16 bit : {u16{0x2}, u16{0x1}}) {
        if (!(gAlignWindowDrawStyle & bit)) continue;
        const u16 kind = bit == 0x2 ? kAlignLineSecondary : kAlignLineCodons;
        add(kAlignLineRule);
        if (raw >= 0) add(kind, raw);
        for (i16 l : listed)
            add(kind, l);
    }
    return lines;
}

// The text size of the lines, and how far the letters of a line (drawn on the baseline 10
// pixels below its top) reach below its height: the room a window leaves under its last
// line, so that the horizontal scroll bar covers no part of its letters.
i16 LineTextSize() {
    return static_cast<i16>(std::max(9, gAlignWindFontSize - 1));
}
i16 LastLineOverhang() {
    Canvas probe(1, 1);
    probe.TextFont(kFixedFont);
    probe.TextSize(LineTextSize());
    return static_cast<i16>(std::max(0, 10 + probe.GetFontMetrics().descent - LineHeight()));
}

// The content height of a window that shows `lines` whole lines: its panel, the lines, the
// room under the last one and the strip.
i16 HeightForLines(i32 lines) {
    return static_cast<i16>(AlignPanelTop() + kAlignStripHeight + LastLineOverhang() +
                            LineHeight() * lines);
}

// The whole lines a content height shows (one at least).
i32 WholeLinesIn(i32 height) {
    return std::max<i32>(1, (height - AlignPanelTop() - kAlignStripHeight - LastLineOverhang()) /
                                LineHeight());
}

// A content height cut down to whole lines: no line is shown in part.
i16 SnapToWholeLines(i32 height) {
    return HeightForLines(WholeLinesIn(height));
}

// The least height of a window whose lines want `height`: its panel, the strip and three
// lines (it scrolls), or `height` when that is less.
i16 LeastAlignHeight(i16 height) {
    return std::min(height, HeightForLines(3));
}

// The height the window wants: the one the user gave it, in whole lines below the panel it
// has now, else the height of its lines.
i16 WantedAlignHeight() {
    if (gAlignUserHeight > 0) return SnapToWholeLines(AlignPanelTop() + gAlignUserHeight);
    return AlignWindowContentHeight();
}

// The height of a window whose lines want `height` with its content's top at `top`: cut to
// whole lines, not below its least height, to end on the screen with its frame.
i16 HeightOnScreenFrom(i32 top, i16 height) {
    const i32 room = screenHeight - GetFrameMargins().bottom - top;
    return std::max(LeastAlignHeight(height), SnapToWholeLines(std::min<i32>(height, room)));
}

// A content width (left of the vertical scroll bar) cut down to whole columns beside the
// names (whose width is a whole number of columns), one column at least: no column is shown
// in part.
i16 WholeColumnsWidth(i32 width) {
    const i16 column = AlignColumnWidth();
    const i32 right = std::max<i32>(width, kAlignNamesWidth + column);
    return static_cast<i16>(right - (right - kAlignNamesWidth) % column);
}

// The sizes the user may give the window (whole window, scroll bar included), set before the
// window takes the size `width` x `height` (a window manager keeps a window within them):
// 340 pixels wide, its panel and three lines high, never above that size; at most as high as
// every line and one more, with room for the panel, never below it.
void SetAlignSizeLimits(i16 width, i16 height) {
    if (!AlignWind.window) return;
    const i32 lines = static_cast<i32>(gAlignWindowDrawList.size());
    const i32 most = (lines + 1) * LineHeight() + kAlignPanelHeight + 16;
    SetWindowSizeLimits(AlignWind.window, static_cast<i16>(std::min<i32>(340, width)),
                        std::min(HeightForLines(3), height), 9999,
                        static_cast<i16>(std::max<i32>(most, height)));
    // A border dragged gives whole columns and lines from the start (the vertical scroll
    // bar beside the names; the panel, the strip and the room under the last line).
    SetWindowSizeSteps(AlignWind.window, static_cast<i16>(kAlignNamesWidth + 15), HeightForLines(0),
                       AlignColumnWidth(), LineHeight());
}

} // namespace

bool operator==(const AlignLine &a, const AlignLine &b) {
    return a.kind == b.kind && a.layer == b.layer && a.second == b.second;
}

void CreateAlignWindowDrawList() {
    gAlignWindowDrawList.clear();
    if (nbLayer < 0) return;
    UpdateDrawOrder();
    gAlignWindowDrawList = AlignWindowLines(OrdinaryLayersInDrawOrder(), gAlignRefSeq);
}

i16 AlignWindowContentHeight() {
    return HeightForLines(
        nbLayer + 1 >= 10 ? 9 : std::max<i32>(1, static_cast<i32>(gAlignWindowDrawList.size())));
}

void updateAlignVerticalScrollbar() {
    if (!AlignWind.window) return;
    const i32 lines = static_cast<i32>(gAlignWindowDrawList.size());
    AlignWind.visibleLines = static_cast<u16>(
        std::max(0, (ContentBottom() - AlignPanelTop() - kAlignStripHeight) / LineHeight() + 1));
    if (!AlignWind.vScrollBar) return;
    SetControlMinimum(AlignWind.vScrollBar, 0);
    SetControlMaximum(AlignWind.vScrollBar,
                      lines > AlignWind.visibleLines ? lines - AlignWind.visibleLines + 1 : 1);
}

namespace {

void UpdateHorizontalRange() {
    if (!AlignWind.window || !AlignWind.hScrollBar) return;
    SetControlMinimum(AlignWind.hScrollBar, 0);
    SetControlMaximum(AlignWind.hScrollBar,
                      std::max<i32>(0, LongestAlignment() - AlignWind.visibleColumns));
}

} // namespace

void AlignResize() {
    if (!AlignWind.window) return;
    CreateAlignWindowDrawList();
    // The window takes the height a window made now for these lines has (or the one the user
    // gave it), cut to whole lines to end on the screen with its frame; it keeps its width.
    // One that grows (a layer added) and meets the screen's bottom moves up as far as it must
    // to hold its lines whole, not above the highest place a window opens at, as a window
    // made now has them all: its new line is never left below the screen's edge. One with
    // room below, or that shrinks, keeps its place.
    const Rect at = GetWindowBounds(AlignWind.window);
    const i16 wanted = WantedAlignHeight();
    i32 top = at.top;
    if (wanted > AlignWind.content.bottom) {
        const i32 lowestTop = screenHeight - GetFrameMargins().bottom - wanted;
        if (lowestTop < top) top = std::max<i32>(lowestTop, std::min<i32>(top, kFirstContentTop));
    }
    const i16 height = HeightOnScreenFrom(top, wanted);
    const i16 width = static_cast<i16>(AlignWind.content.right + 15);
    SetAlignSizeLimits(width, height);
    if (top != at.top) {
        MoveWindow(AlignWind.window, at.left, static_cast<i16>(top));
        AlignWind.top = static_cast<i16>(top);
    }
    if (height != AlignWind.content.bottom) {
        SizeWindow(AlignWind.window, width, height);
        AlignWind.content.bottom = height;
    }
    PlaceBars();
    updateAlignVerticalScrollbar(); // the scroll value is kept within the new range
    UpdateHorizontalRange();
    // The drawing covers the lines, the panel and the strip but not every pixel (the row
    // above the strip left of the scroll bar is the background of a new window): what the
    // old lines left there is cleared with the rest.
    gClearBeforeDrawing = true;
    gMustRedrawWindow |= kRedrawAlignment;
}

void AlignGrow(i16 width, i16 height) {
    WindowRef w = AlignWind.window;
    // Of a run of sizes (a border dragged) only the last is laid out.
    if (!w || width <= 0 || height <= 0 || LaterResizeQueued(w)) return;
    // Whole columns beside the names and whole lines below the panel (the vertical scroll
    // bar lies right of the content), ending on the screen with the frame from where the
    // window stands: a size asked past the screen's right or bottom edge is cut to end there,
    // not below the least size the user may give the window (340 pixels wide, three lines).
    const Rect at = GetWindowBounds(w);
    const FrameMargins frame = GetFrameMargins();
    const i32 roomRight = std::max<i32>(screenWidth - frame.right - at.left, 340);
    const i16 right = WholeColumnsWidth(std::min<i32>(width, roomRight) - 15);
    const i32 roomBelow = screenHeight - frame.bottom - at.top;
    const i16 bottom = std::max(SnapToWholeLines(std::min<i32>(height, roomBelow)),
                                std::min(SnapToWholeLines(height), HeightForLines(3)));
    SetAlignSizeLimits(static_cast<i16>(right + 15), bottom);
    if (right + 15 != width || bottom != height)
        SizeWindow(w, static_cast<i16>(right + 15), bottom);
    // A corner dragged up or left moves the content's corner too.
    const Rect placed = GetWindowBounds(w);
    AlignWind.top = placed.top;
    AlignWind.left = placed.left;
    AlignWind.content = Rect{0, 0, bottom, right};
    // The user's height, kept when the window is made again; none when it is the height of
    // the window's lines.
    gAlignUserHeight =
        bottom == AlignWindowContentHeight() ? 0 : static_cast<i16>(bottom - AlignPanelTop());
    PlaceBars();
    updateAlignVerticalScrollbar();
    if (AlignWind.vScrollBar) SetControlValue(AlignWind.vScrollBar, 0);
    UpdateHorizontalRange();
    gClearBeforeDrawing = true;
    gMustRedrawWindow |= kRedrawAlignment;
}

void AlignFollowLayers() {
    if (!AlignWind.window) return;
    // The lines the layers there are give, found without touching the draw order (the
    // reference is what UpdateDrawOrder would make of it).
    u16 order[128];
    std::copy(std::begin(DrawOrder), std::end(DrawOrder), order);
    DrawOrderFromRanks(order);
    if (AlignWindowLines(OrdinaryLayersInDrawOrder(), static_cast<i16>(order[0])) !=
        gAlignWindowDrawList)
        AlignResize();
}

void AlignAutoScrollVertical(i16 layer) {
    if (!AlignWind.window || !AlignWind.vScrollBar) return;
    const i32 v = VScroll();
    // The lines shown whole count: a line behind the strip is not in view.
    const i32 e = std::min<i32>(v + std::min<i32>(AlignWind.visibleLines, WholeLinesShown()),
                                static_cast<i32>(gAlignWindowDrawList.size()));
    i32 first = -1;
    for (std::size_t k = 0; k < gAlignWindowDrawList.size(); ++k)
        if (gAlignWindowDrawList[k].kind <= kAlignLineSecondary &&
            gAlignWindowDrawList[k].layer == layer) {
            first = static_cast<i32>(k);
            break;
        }
    if (first < 0 || (first >= v && first < e)) return;
    SetControlValue(AlignWind.vScrollBar, first < v ? first : v + (first - e) + 2);
}

void AlignRecreate() {
    if (!AlignWind.window) return;
    CreateAlignWind(static_cast<i16>(HScroll()));
}

i32 AlignVisibleColumns() {
    return AlignWind.window ? AlignWind.visibleColumns : 0;
}

void AlignUpdateScrollbar() {
    UpdateHorizontalRange();
}

void AlignFeedbackPhase(u8 yellow) {
    gAlignFeedbackCol = yellow;
}

u32 CreateAlignWind(i16 scroll) {
    CreateAlignWindowDrawList();
    const bool reopened = AlignWind.window != nullptr;
    if (AlignWind.window) KillWindow(&AlignWind);
    const i16 P = AlignPanelTop();
    i16 height = WantedAlignHeight();
    i16 width = AlignWind.content.right;
    if (width < kAlignNamesWidth + 100) width = static_cast<i16>(kAlignNamesWidth + 400);
    // Whole columns, also after a change of layout (codon columns are 30 pixels wide).
    width = WholeColumnsWidth(width);
    i16 top = AlignWind.top;
    if (P && top >= 111) top = static_cast<i16>(top - kAlignPanelHeight);
    i16 left = AlignWind.left;
    if (!reopened) {
        // A window that opens has its whole height (that of its lines, or the one the user
        // gave it) wherever the screen has a place for it: where it covers no other window
        // when the screen has room, else over the 3D view only (where the room below the
        // view is too low it goes higher, over the view's bottom edge) and so on, narrowed
        // down to the names and a hundred columns' pixels to end before a window on its
        // right. Only where no place has room for that height is it cut, as little as the
        // other windows make it (down to the panel and three lines: it scrolls). One made
        // again in place for new content stays where it is.
        const Rect wanted{top, left, static_cast<i16>(top + height),
                          static_cast<i16>(left + width + 15)};
        const i16 narrowest = static_cast<i16>(kAlignNamesWidth + 100 + 15);
        const Rect placed = PlaceTallestAmongWindows(wanted, LeastAlignHeight(height), narrowest);
        top = placed.top;
        left = placed.left;
        // Every line and every column it shows is whole.
        height = std::min(height, SnapToWholeLines(placed.bottom - placed.top));
        width = WholeColumnsWidth(placed.right - placed.left - 15);
    } else {
        // Made again in place, it is cut as when it grows there to end on the screen.
        height = HeightOnScreenFrom(top, height);
    }
    WindowSpec spec;
    spec.title = "Alignment";
    spec.bounds =
        Rect{top, left, static_cast<i16>(top + height), static_cast<i16>(left + width + 15)};
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    spec.growBox = true;
    spec.visible = false;
    spec.inFront = true;
    AlignWind.window = NewWindow(spec);
    if (!AlignWind.window) return 1;
    AlignWind.top = top;
    AlignWind.left = left;
    AlignWind.content = Rect{0, 0, height, width};
    AlignWind.hScrollBar = NewControl(
        AlignWind.window, Rect{static_cast<i16>(height - kAlignStripHeight), 250, height, width},
        "", 0, 0, 100, kScrollBarControl);
    AlignWind.vScrollBar = NewControl(
        AlignWind.window,
        Rect{P, width, static_cast<i16>(height - kAlignStripHeight), static_cast<i16>(width + 15)},
        "", 0, 0, 1, kScrollBarControl);
    SetAlignSizeLimits(static_cast<i16>(width + 15), height);
    PlaceBars();
    updateAlignVerticalScrollbar();
    SetControlValue(AlignWind.vScrollBar, 0);
    UpdateHorizontalRange();
    SetControlValue(AlignWind.hScrollBar, scroll);
    ShowWindow(AlignWind.window);
    gMustRedrawWindow |= kRedrawAlignment;
    return 0;
}

void DrawFeedbackBox(const char *text) {
    Canvas *c = WindowCanvas();
    if (!c) return;
    const i16 bottom = ContentBottom();
    c->ClipAll();
    c->FillRect(Rect{static_cast<i16>(bottom - kAlignStripHeight + 1), 0, bottom, 250}, kStripGrey);
    if (text && *text) {
        c->SetForeColor(kBlack);
        c->TextFont(kFixedFont);
        c->TextSize(10);
        TextAt(c, 2, bottom - 2, text);
    }
}

namespace {

struct DrawContext {
    Canvas *c;
    i16 w;            // column width
    i32 scroll;       // horizontal scroll value
    RGBColor ink, bg; // text and background of the window
};

// Identity of the line's layer against the current control layer: over all of the control
// layer's residues facing one of the layer, and over its selected ones.
void IdentityFigures(i16 layer, char *all, char *selected) {
    const i16 C = currentControlLayer;
    if (layer == C) {
        std::strcpy(all, "100.0");
        std::strcpy(selected, "100.0");
        return;
    }
    all[0] = selected[0] = 0;
    if (!Loaded(C) || !LayerHasGroups(C) || !LayerHasGroups(layer)) return;
    u32 ident = 0, count = 0, identSel = 0, countSel = 0;
    const LayerRecord &L = PDB[C];
    u16 cursor = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn) continue;
        const u16 p = GetRefEquivalent(layer, G->alignColumn, cursor);
        if (p == kNoColumn) continue;
        cursor = p;
        const bool same = PDB[layer].groups[p]->kind == G->kind;
        ++count;
        ident += same;
        if (G->flags & kGroupSelected) ++countSel, identSel += same;
    }
    auto figure = [](char *out, u32 i, u32 n) {
        if (n == 0)
            std::strcpy(out, " N/A");
        else
            std::snprintf(out, 8, "%5.1f", 100.0 * i / n);
    };
    figure(all, ident, count);
    figure(selected, identSel, countSel);
}

// The panel's height of an energy value: k·v above the zero line at y 75 (the largest
// values 70 pixels from it), the fraction dropped; a value that is no number sits on the
// zero line.
i16 EnergyCurveY(f64 scale, f64 value) {
    const f64 height = scale * value + 75.0;
    if (!std::isfinite(height)) return 75;
    return static_cast<i16>(150 - static_cast<i32>(std::clamp(height, -10000.0, 10000.0)));
}

// The curve's piece for group g drawn in window column k: from the mean of the previous
// group's value and its own, through its own, to the mean of its own and the next one's
// (the layer's first group starts, its last group ends, at its own value).
void DrawEnergyPiece(const DrawContext &d, const LayerRecord &L, const EnergyPair *energies,
                     f32 scale, u32 g, i32 k) {
    const f64 s = energies[g].smoothed;
    const f64 before = g > 0 ? (energies[g - 1].smoothed + s) / 2 : s;
    const f64 after = g + 1 < L.nbGroups ? (s + energies[g + 1].smoothed) / 2 : s;
    const i32 x = d.w * k;
    d.c->PolyLine({{static_cast<i16>(207 + x), EnergyCurveY(scale, before)},
                   {static_cast<i16>(212 + x), EnergyCurveY(scale, s)},
                   {static_cast<i16>(217 + x), EnergyCurveY(scale, after)}});
}

// One line of kind 0, 1 or 2; with energies (the per-group values of the kind the panel
// shows, for the current control layer) the curve of the drawn residues goes into the panel.
void DrawOneSeqLine(const DrawContext &d, i32 top, i16 layer, i32 first, i32 end, u16 kind,
                    const EnergyPair *energies, f32 scale) {
    Canvas *c = d.c;
    const i16 h = LineHeight();
    const LayerRecord &L = PDB[layer];
    c->SetBackColor(d.bg);
    c->EraseRect(Rect{static_cast<i16>(top), static_cast<i16>(kAlignNamesWidth + d.w * first),
                      static_cast<i16>(top + h), static_cast<i16>(kAlignNamesWidth + d.w * end)});
    c->EraseRect(Rect{static_cast<i16>(top), 0, static_cast<i16>(top + h), kAlignNamesWidth});
    if (L.alignLength == 0) return;
    CHECK(layer);
    const i32 base = top + 10;
    c->SetForeColor(layer == currentControlLayer ? kRed : d.ink);
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", L.name);
    TextAt(c, 18, base, name);
    if (kind == kAlignLineSequence) {
        char all[8], sel[8];
        IdentityFigures(layer, all, sel);
        c->SetForeColor(d.ink);
        TextAt(c, 130, base, all);
        TextAt(c, 170, base, sel);
    }
    // The first group of the layer shows blanks before it, not gaps.
    i32 firstColumn = -1;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (IsAlignedGroup(L.groups[g]) && L.groups[g]->alignColumn != kNoColumn) {
            firstColumn = L.groups[g]->alignColumn;
            break;
        }
    // The layer's groups by column over the drawn range, in one walk.
    std::vector<i32> at(static_cast<std::size_t>(std::max(0, end - first)), -1);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAlignedGroup(G) || G->alignColumn == kNoColumn) continue;
        const i32 k = G->alignColumn - d.scroll - first;
        if (k >= 0 && k < end - first) at[k] = static_cast<i32>(g);
    }
    const RGBColor selection = gAlignBlackBg ? gSelectBlackBgColor : gSelectWhiteBgColor;
    for (i32 k = first; k < end; ++k) {
        const i32 column = d.scroll + k;
        if (column >= L.alignLength) break;
        const i32 g = at[k - first];
        const GroupRecord *G = g < 0 ? nullptr : L.groups[g];
        const i32 x = kAlignNamesWidth + d.w * k;
        std::string text;
        if (!G) {
            if (firstColumn < 0 || column < firstColumn) continue;
            text = kind == kAlignLineCodons ? "---" : "-";
            c->SetForeColor(d.ink);
        } else {
            if (G->flags & kGroupSelected)
                c->FillRect(Rect{static_cast<i16>(top), static_cast<i16>(x),
                                 static_cast<i16>(top + h - 1),
                                 static_cast<i16>(x + h - 1 + (d.w == 30 ? 20 : 0))},
                            selection);
            char ch = static_cast<char>(G->kind);
            if (G->flags & kGroupHHT) ch = '<';
            if (G->flags & kGroupOXT) ch = '>';
            if (kind == kAlignLineSecondary)
                ch = (G->flags & kGroupHelix) ? 'h' : (G->flags & kGroupStrand) ? 's' : ' ';
            if (gDrawAAtoIgnoreAsStar && kind != kAlignLineCodons &&
                (G->flags & (kGroupIgnoredInModelling | kGroupLocked)))
                ch = '*';
            if (kind == kAlignLineCodons)
                text.assign(codonTable[G->codon < kNbCodons ? G->codon : 64].codon, 3);
            else
                text.assign(1, ch);
            RGBColor ink = d.ink;
            if (gAlignWithColor) {
                const u32 index = GetGroupColorByKind(*G, gControlPanelColorKind);
                ink = Index2Color(index);
                // A colour too close to the background is drawn in the text colour.
                auto light = [](const RGBColor &k) {
                    return (299 * static_cast<i32>(k.red) + 587 * static_cast<i32>(k.green) +
                            114 * static_cast<i32>(k.blue)) /
                           1000;
                };
                if (std::abs(light(ink) - light(d.bg)) < 16000) ink = d.ink;
            }
            c->SetForeColor(ink);
        }
        if (kind == kAlignLineCodons) {
            for (int n = 0; n < 3; ++n) {
                c->MoveTo(static_cast<i16>(212 + 9 * n + d.w * k), static_cast<i16>(base));
                c->DrawChar(text[n]);
            }
        } else {
            c->MoveTo(static_cast<i16>(x + (d.w == 30 ? 11 : 1)), static_cast<i16>(base));
            c->DrawChar(text[0]);
        }
        if (G && energies) {
            const Rect line = c->GetClip();
            c->ClipRect(Rect{0, 0, kAlignPanelHeight, ContentRight()});
            c->SetForeColor(kCurveBlue);
            DrawEnergyPiece(d, L, energies, scale, static_cast<u32>(g), k);
            c->ClipRect(line);
        }
    }
}

// The similarity marks of layer a against layer b (or every layer in "maxsim" mode).
void DrawSimilarityLine(const DrawContext &d, i32 top, i16 a, i16 b, i32 first, i32 end) {
    Canvas *c = d.c;
    const i16 h = LineHeight();
    c->SetBackColor(d.bg);
    c->EraseRect(Rect{static_cast<i16>(top), 0, static_cast<i16>(top + h), ContentRight()});
    const bool maxsim = (gAlignWindowDrawStyle & 0x8) && !(gAlignWindowDrawStyle & 0x10);
    c->SetForeColor(d.ink);
    if (top < 16) TextAt(c, 18, top + 9, maxsim ? "maxsim" : "refsim");
    for (i32 k = first; k < end; ++k) {
        const i32 column = d.scroll + k;
        u16 ca = 0, cb = 0;
        const char x = FindAAPos(a, column, &ca);
        char mark = ' ';
        if (maxsim) {
            for (i16 l = 0; Loaded(l); ++l) {
                if (l == a) continue;
                u16 cl = 0;
                const char m = static_cast<char>(evalSimilarity(
                    static_cast<u8>(x), static_cast<u8>(FindAAPos(l, column, &cl)), nullptr));
                if (m == '|')
                    mark = '|';
                else if (m == ':' && mark != '|')
                    mark = ':';
                else if (m == '.' && mark == ' ')
                    mark = '.';
            }
        } else if (Loaded(b)) {
            mark = static_cast<char>(evalSimilarity(
                static_cast<u8>(x), static_cast<u8>(FindAAPos(b, column, &cb)), nullptr));
        }
        if (mark == ' ') continue;
        c->MoveTo(static_cast<i16>((d.w == 30 ? 223 : 213) + d.w * k), static_cast<i16>(top + 9));
        c->DrawChar(mark);
    }
}

} // namespace

void PanelTexts(char *energy, u32 energySize, char *kindName, u32 kindSize) {
    const i16 C = currentControlLayer;
    const u16 kind = gDrawWhichEnergy;
    const bool values = Loaded(C) && EnergyKindOf(C, kind) != nullptr;
    if (values)
        std::snprintf(energy, energySize, "E = %.1f", static_cast<f64>(PDB[C].energy->total[kind]));
    else
        std::snprintf(energy, energySize, "E = not computed");
    if (kind == kEnergyForceField)
        std::snprintf(kindName, kindSize, "Force Field");
    else if (kind == kEnergyRotamer)
        std::snprintf(kindName, kindSize, "RotamerProb");
    else if (values && EmpPP[0])
        std::snprintf(kindName, kindSize, "%.15s", EmpPP[0]->name);
    else
        std::snprintf(kindName, kindSize, "MeanForce");
}

void NewDrawAlignedSeq(i32 first, i32 end) {
    Canvas *c = WindowCanvas();
    if (!c || gAlignWindowDrawList.empty()) return;
    if (gClearBeforeDrawing) {
        // The whole window is drawn again from the content of a window made afresh.
        gClearBeforeDrawing = false;
        c->PenNormal();
        c->ClipAll();
        c->FillRect(GetWindowContentRect(AlignWind.window), kWhite);
        DrawControls(AlignWind.window);
        first = 0;
        end = AlignWind.visibleColumns;
    }
    UpdateDrawOrder();
    DrawContext d{c, AlignColumnWidth(), HScroll(), gAlignBlackBg ? kWhite : kBlack,
                  gAlignBlackBg ? kBlack : kWhite};
    first = std::max(0, first);
    end = std::min<i32>(end, AlignWind.visibleColumns);
    c->PenNormal();
    c->ClipAll();
    c->TextFont(kFixedFont);
    c->TextSize(LineTextSize());
    c->TextFace(kPlainStyle);
    const i16 P = AlignPanelTop();
    const i16 h = LineHeight();
    const i16 linesBottom = static_cast<i16>(ContentBottom() - kAlignStripHeight);
    c->FillRect(Rect{P, 0, linesBottom, kAlignNamesWidth}, d.bg);
    if (P) {
        c->FillRect(Rect{0, 0, P, end - first == 1 ? kAlignNamesWidth : ContentRight()}, kWhite);
        c->SetForeColor(kBlack);
        c->MoveTo(kAlignNamesWidth, 75);
        c->LineTo(ContentRight(), 75);
        c->MoveTo(199, 5);
        c->LineTo(199, 145);
        if (Loaded(currentControlLayer)) {
            c->SetForeColor(kRed);
            char name[16];
            std::snprintf(name, sizeof name, "%.15s", PDB[currentControlLayer].name);
            TextAt(c, 2, 10, name);
        }
        c->SetForeColor(kBlack);
        char energy[48], smooth[32], kindName[16];
        PanelTexts(energy, sizeof energy, kindName, sizeof kindName);
        TextAt(c, 2, 22, energy);
        std::snprintf(smooth, sizeof smooth, "smooth = %d", gSmoothingWindow);
        TextAt(c, 2, 34, smooth);
        TextAt(c, 2, 46, kindName);
    }
    const i32 v = VScroll();
    // The lines shown: from the scroll value, as many as are visible whole above the bottom
    // strip (none in part). The area below them (from x 210) is cleared first, so that the
    // letters of the last one, which may reach below its height, are drawn whole over it.
    i32 shown = 0;
    while (shown < std::min<i32>(AlignWind.visibleLines, WholeLinesShown()) &&
           static_cast<std::size_t>(v + shown) < gAlignWindowDrawList.size())
        ++shown;
    if (P + h * shown < linesBottom)
        c->FillRect(
            Rect{static_cast<i16>(P + h * shown), kAlignNamesWidth, linesBottom, ContentRight()},
            d.bg);
    i32 top = P;
    for (i32 k = 0; k < shown; ++k, top += h) {
        const AlignLine &line = gAlignWindowDrawList[static_cast<std::size_t>(v + k)];
        const i16 bottom =
            k + 1 == shown ? linesBottom : std::min<i16>(static_cast<i16>(top + h), linesBottom);
        c->ClipRect(Rect{static_cast<i16>(top), 0, bottom, ContentRight()});
        switch (line.kind) {
        case kAlignLineSequence:
        case kAlignLineCodons:
        case kAlignLineSecondary:
            if (Loaded(line.layer)) {
                // The curve goes with the current control layer's lines only.
                const EnergyPair *energies =
                    P && line.layer == currentControlLayer
                        ? EnergyKindOf(static_cast<i16>(line.layer), gDrawWhichEnergy)
                        : nullptr;
                DrawOneSeqLine(d, top, static_cast<i16>(line.layer), first, end, line.kind,
                               energies,
                               energies ? PDB[line.layer].energy->scale[gDrawWhichEnergy] : 0);
            }
            break;
        case kAlignLineSimilarity:
            DrawSimilarityLine(d, top, static_cast<i16>(line.layer), static_cast<i16>(line.second),
                               first, end);
            break;
        default:
            c->FillRect(Rect{static_cast<i16>(top), 0, static_cast<i16>(top + h), ContentRight()},
                        d.bg);
            if (line.kind == kAlignLineRule) {
                c->SetForeColor(d.ink);
                c->MoveTo(0, static_cast<i16>(top + 4));
                c->LineTo(ContentRight(), static_cast<i16>(top + 4));
            }
            break;
        }
    }
    c->ClipAll();
    // The panel's disclosure triangle (up when the panel is shown, right when hidden) and
    // the help and preview icons, over the first lines' names column, which the lines clear.
    c->SetForeColor(d.ink);
    if (P)
        c->PaintPolygon({{12, static_cast<i16>(P + 8)},
                         {18, static_cast<i16>(P + 8)},
                         {15, static_cast<i16>(P + 2)}});
    else
        c->PaintPolygon({{12, static_cast<i16>(P + 2)},
                         {12, static_cast<i16>(P + 8)},
                         {18, static_cast<i16>(P + 5)}});
    c->PlotIcon(Rect{P, 0, static_cast<i16>(P + 16), 16}, 255);
    c->PlotIcon(Rect{static_cast<i16>(P + 16), 0, static_cast<i16>(P + 32), 16}, 254);
    DrawFeedbackBox("");
    c->SetForeColor(kBlack);
}

i32 FindLayerFromClickInAlignWind(i16 y) {
    if (!AlignWind.window || gAlignWindowDrawList.empty()) return -1;
    const i16 h = LineHeight();
    i32 top = AlignPanelTop();
    const i32 v = VScroll();
    const i32 shown = std::min<i32>(AlignWind.visibleLines, WholeLinesShown());
    for (i32 k = 0; k < shown; ++k, top += h) {
        const std::size_t n = static_cast<std::size_t>(v + k);
        if (n >= gAlignWindowDrawList.size()) break;
        const AlignLine &line = gAlignWindowDrawList[n];
        if (line.kind <= kAlignLineSecondary && top < y && y < top + h) return line.layer;
    }
    return -1;
}

void AlignFeedbackText(i16 layer, u16 group, char *out, u32 size) {
    const GroupRecord *G = PDB[layer].groups[group];
    std::string text = PDB[layer].name;
    if (G->chain != ' ' && G->chain != 0) {
        text += '(';
        text += G->chain;
        text += ')';
    }
    char res[8], num[sizeof G->resNum + 1];
    std::snprintf(res, sizeof res, "%.5s", G->name);
    std::snprintf(num, sizeof num, "%.*s", static_cast<int>(sizeof G->resNum), G->resNum);
    text += ": ";
    text += res;
    text += num;
    const i16 ref = gAlignRefSeq;
    if (Loaded(ref) && ref != layer && G->alignColumn != kNoColumn) {
        const u16 r = GetRefEquivalent(ref, G->alignColumn, 0);
        if (r != kNoColumn) {
            const f64 rms = RMSfrom2aa(ref, layer, r, group);
            if (rms < 9999.0) {
                char value[32];
                std::snprintf(value, sizeof value, "  rms: %.*f",
                              rms >= 100  ? 1
                              : rms >= 10 ? 2
                                          : 3,
                              rms);
                text += value;
            }
        }
    }
    std::snprintf(out, size, "%s", text.c_str());
}

namespace {

void EndBlink() {
    if (!gNeedToRedrawAfterBlink) return;
    gNeedToRedrawAfterBlink = false;
    PDBpreview();
}

} // namespace

void RefreshAfterBlink() {
    if (AlignWind.window) EndBlink();
}

void AlignFeedback(u16 x, i16 y) {
    if (!AlignWind.window) return;
    if (x < 211 || x >= ContentRight()) {
        DrawFeedbackBox("");
        return;
    }
    const i32 layer = FindLayerFromClickInAlignWind(y);
    const u16 group = layer < 0 ? kNoColumn : GroupAt(static_cast<i16>(layer), AlignColumnAt(x));
    if (layer < 0 || group == kNoColumn) {
        EndBlink();
        return;
    }
    GroupRecord *G = PDB[layer].groups[group];
    const u32 side = G->sideColor, backbone = G->backboneColor;
    G->sideColor = G->backboneColor = gAlignFeedbackCol ? yellowIndex : blueIndex;
    if (gNeedToRedrawAfterBlink && gLayerToRedrawAfterBlink != layer) EndBlink();
    PDBpreview();
    gNeedToRedrawAfterBlink = true;
    gLayerToRedrawAfterBlink = static_cast<i16>(layer);
    G->sideColor = side;
    G->backboneColor = backbone;
    char text[160];
    AlignFeedbackText(static_cast<i16>(layer), group, text, sizeof text);
    DrawFeedbackBox(text);
    // After the rotamer key: this residue becomes the mutation tool's, with its best rotamer.
    if (gRotamerChange && G->kind != 'G' && IsPlaceableResidue(static_cast<i16>(layer), group)) {
        gRotamerChange = 0;
        MutateToBestRotamer(static_cast<i16>(layer), group);
        gRedrawControlWhichLayer = currentControlLayer;
        gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawAlignment |
                             kRedrawMutationScore | kRedrawCommunication;
    }
}

namespace {

bool ControlLayerIsRaw() {
    return (PDB[currentControlLayer].flags & kLayerRawSequence) != 0;
}

// The panel switch: the panel is shown or hidden and the current control layer's
// pair-potential energy computed (coloured on the raw sequence when the modelling settings
// ask for it); the window is made again for the new height. When the energy cannot be
// computed nothing is coloured, but the window still follows its switch (its panel then says
// "not computed"), so a layer without an energy never keeps the panel open or closed.
void SwitchEnergyPanel() {
    if (KM_Prefs) {
        KM_Prefs->threadingDisplay = KM_Prefs->threadingDisplay ? 0 : 1;
        const i16 C = currentControlLayer;
        if (Loaded(C) && EvaluateEmpiricalEnergy(C, C, 0) == 0) {
            if (KM_Prefs->colourByThreading && ControlLayerIsRaw()) {
                ColorByEnergy(C, C, 0);
                gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
            }
        }
    }
    CreateAlignWind(static_cast<i16>(HScroll()));
}

// The recompute button: the energy of the kind shown, for the current control layer.
void RecomputePanelEnergy() {
    const i16 C = currentControlLayer;
    if (!Loaded(C)) return;
    if (gDrawWhichEnergy == kEnergyForceField) {
        const u16 flags =
            static_cast<u16>((gLocalEnergyEvaluationFlags | kEnergyPrepare | kEnergyPrepareToo) &
                             ~(kEnergyReport | kEnergyShow));
        DoComputeGromosEnergy(C, 0, PDB[C].nbGroups, flags);
        gMustRedrawWindow |= kRedrawAlignment;
        return;
    }
    if (EvaluateEmpiricalEnergy(C, C, 0) != 0) return;
    if (KM_Prefs && KM_Prefs->colourByThreading && ControlLayerIsRaw()) {
        ColorByEnergy(C, C, 0);
        gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
    }
    gMustRedrawWindow |= kRedrawAlignment;
}

// The smoothing button: the number of residues the curve averages over. False when the
// question was cancelled.
bool AskSmoothingWindow() {
    f64 value = gSmoothingWindow;
    if (GetDBL_Dlog("Curve smoothing factor", "nb of aa to average", &value) != 0) return false;
    const f64 whole = std::trunc(value);
    if (!(whole >= 0 && whole <= 32767)) {
        ShowMessage("The smoothing factor must be a whole number from 0 to 32767", 0);
        return true;
    }
    gSmoothingWindow = static_cast<i16>(whole);
    if (Loaded(currentControlLayer))
        SmoothEnergy(currentControlLayer, static_cast<u16>(gSmoothingWindow));
    gMustRedrawWindow |= kRedrawAlignment;
    return true;
}

} // namespace

i32 DoAlignWindClick(u16 x, u16 y, u16 *group, i32 doubleClick) {
    const i16 P = AlignPanelTop();
    if (x >= 13 && x <= 21 && y > P + 2 && y < P + 12) {
        SwitchEnergyPanel();
        return -1;
    }
    if (P && x < 50 && y > 11 && y < 22) {
        RecomputePanelEnergy();
        return -1;
    }
    if (P && x < 50 && y > 22 && y < 34 && AskSmoothingWindow()) return -1;
    if (P && x < 50 && y > 34 && y < 46) {
        gDrawWhichEnergy = static_cast<u16>((gDrawWhichEnergy + 1) % 3);
        gMustRedrawWindow |= kRedrawAlignment;
        return -1;
    }
    if (x > 0 && x < 10 && y + 16 > P && y < P + 32 && y != 0) {
        if (y >= P + 16) {
            // The alignment text in a new numbered preview file, shown in a text window.
            char name[32];
            std::snprintf(name, sizeof name, "AlignPrv%u.txt", ++gNbAlignWind);
            const std::string path = std::string(FolderPath(gTempParID)) + "/" + name;
            std::remove(path.c_str());
            if (DumpAlignedSeq(path.c_str(), gNbAAperLine) == 0) {
                OpenNewTextWindowAt(path.c_str());
            }
        } else {
            const std::string path = std::string(FolderPath(gStuffParID)) + "/AlignWnd.hlp";
            OpenNewTextWindowAt(path.c_str());
        }
        return -1;
    }
    const i32 layer = FindLayerFromClickInAlignWind(static_cast<i16>(y));
    if (x >= 18 && x <= 201 && layer >= 0) {
        // The name: the layer goes to the control panel and the layers window shows it; a
        // double click renames it.
        gRedrawControlWhichLayer = static_cast<i16>(layer);
        gRedrawControlWhichGroup = 0xFFFF;
        AutoScrollLayerInfo(static_cast<i16>(layer));
        if (doubleClick) RenameLayerByDialog(static_cast<i16>(layer));
        gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawControlHeader |
                             kRedrawAlignment | kRedrawRamachandran | kRedrawLayersInfo;
        return -1;
    }
    if (layer < 0) return -1;
    if (group)
        *group =
            x >= kAlignNamesWidth ? GroupAt(static_cast<i16>(layer), AlignColumnAt(x)) : kNoColumn;
    return layer;
}

} // namespace ormex
