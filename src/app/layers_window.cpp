// The layers information window: its window, drawing, scroll bar and clicks.
#include "app/layers_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "align/align_window.h"
#include "align/msf.h"
#include "app/events.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/taxonomy.h"
#include "platform/text_measure.h"

namespace ormex {

namespace {

// Runs a list window with one row per entry of PDB, and turns clicks into changes of the layer
// flags, taxon and group number. The kColumns table drives titles, hit testing and row drawing
// alike, so these agree on the position of each column. A click goes from LayerWindowContentClick
// through DoLayerWindClick to a handler for its column; the handlers change PDB and set bits in
// gMustRedrawWindow instead of drawing. The scroll bar value is the index of the first row shown,
// and LayerWind.content.bottom must be current before the visible lines and the scroll range are
// worked out from it.
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kRed{0xFFFF, 0, 0};
// These two bits form one state and are read and replaced as a pair; neither bit set also counts
// as a state.
constexpr u32 kCycleMinus = kLayerBlinkMinus; // 0x800000
constexpr u32 kCyclePlus = kLayerBlinkPlus;   // 0x1000000

// The fallback of 12 also keeps the divisions by line height in the click and resize code away
// from zero.
i32 LineHeight() {
    return gLayerWindowLineHeight ? static_cast<i32>(gLayerWindowLineHeight) : 12;
}
// nbLayer is the index of the last layer, so -1 gives a count of 0.
i32 LayerCount() {
    return nbLayer + 1;
}
i32 ScrollValue() {
    return LayerWind.vScrollBar ? GetControlValue(LayerWind.vScrollBar) : 0;
}

// The columns of the window, in order: title, where its click range starts (it ends where
// the next one starts), the layer flag it switches (0: not a switch) and where its mark goes.
enum ColumnKind { kName, kTaxon, kSwitch, kGroupNumber, kCycle, kModel, kSelectedGroups };
// The order of the fields must match the rows of kColumns. For kModel, flag is switched just as
// for kSwitch, although the column is drawn differently.
struct Column {
    const char *title;
    i16 x;
    ColumnKind kind;
    u32 flag;
    i16 mark;
};
// The x values must keep rising, since ColumnAt takes the start of the next entry as the end of a
// range. The last entry only closes the range of "mdl" at 750.
constexpr Column kColumns[] = {
    {"Layer", 10, kName, 0, 10},
    {"taxon", 140, kTaxon, 0, 140},
    {"sel", 300, kSwitch, kLayerMarked, 310},
    {"grp", 330, kGroupNumber, 0, 330},
    {"vis", 360, kSwitch, kLayerVisible, 370},
    {"mov", 390, kSwitch, kLayerMoves, 400},
    {"axis", 420, kSwitch, kLayerAxes, 430},
    {"CA", 450, kSwitch, kLayerCATrace, 460},
    {" O", 480, kSwitch, kLayerShowBackboneO, 490},
    {" H", 510, kSwitch, kLayerShowHydrogens, 520},
    {"Hbnd", 540, kSwitch, kLayerShowHbonds, 550},
    {"Hdst", 570, kSwitch, kLayerShowHbondDistances, 580},
    {"side", 600, kSwitch, kLayerSideWhenBackboneHidden, 610},
    {"HOH", 630, kSwitch, kLayerWaters, 640},
    {"cyc", 660, kCycle, 0, 670},
    {"AlnW", 690, kSwitch, kLayerInAlignment, 700},
    {"mdl", 720, kModel, kLayerTemplate, 730},
    {"SelGrp", 750, kSelectedGroups, 0, 750},
};
// Each line stands 5 pixels left of a column start, so it falls inside the click range of the
// column before it.
constexpr i16 kSeparators[] = {295, 325, 355, 385, 415, 445, 475, 505,
                               535, 565, 595, 625, 655, 715, 745};

// The column whose click range holds x (the "SelGrp" column takes no click), or null.
const Column *ColumnAt(i16 x) {
    // x = 415 lies in 390..419 and gives "mov". An x below 10, or from 750 on, matches nothing.
    // The loop stops one entry early because it reads the entry after i.
    for (size_t i = 0; i + 1 < std::size(kColumns); ++i)
        if (x >= kColumns[i].x && x < kColumns[i + 1].x) return &kColumns[i];
    return nullptr;
}

void DrawTick(Canvas *c, i16 h, i16 v) {
    c->MoveTo(h, v);
    c->DrawChar(static_cast<char>(0xC3));
}

// Clicks that change what the molecule view shows need both windows redrawn; marks alone need just
// the list.
void RedrawLayersAndGraphic() {
    gMustRedrawWindow |= kRedrawLayersInfo | kRedrawGraphic;
}

// ---------------------------------------------------------------- scroll bar and size
// Set once the user (or the window manager) gave the open window its height: it keeps that
// height as layers come and go. A window made anew takes the height of its layers again.
bool gLayerWindowSizedByUser = false;

// The open window takes the height of a window made now for the layers there are, unless the
// user gave it one; its least height goes first, since a window manager keeps a window at
// least that high.
void FitHeightToLayers() {
    // Once GrowLayerWindow has set this, only opening the window anew lets the height follow the
    // layers again.
    if (gLayerWindowSizedByUser) return;
    const i32 lh = LineHeight();
    const i16 height = LayerWindowHeight(LayerCount(), lh);
    // With a line height of 12, going from 6 to 7 layers keeps the height at 83, so nothing is
    // resized; only the scroll range then changes.
    if (height == LayerWind.content.bottom) return;
    const i16 fixedWidth = kLayerWindowWidth + 15;
    // The least and greatest width are equal, which fixes the width. The least height is six
    // lines, or the whole height if that is smaller: 2 layers at line height 12 give min(72, 46) =
    // 46.
    SetWindowSizeLimits(LayerWind.window, fixedWidth,
                        static_cast<i16>(std::min<i32>(6 * lh, height)), fixedWidth, 9999);
    SizeWindow(LayerWind.window, fixedWidth, height);
    // The visible lines and the scroll bar length are computed from this field, so it has to
    // follow the new size at once.
    LayerWind.content.bottom = height;
}

void PlaceScrollBar() {
    if (!LayerWind.vScrollBar) return;
    MoveControl(LayerWind.vScrollBar, kLayerWindowWidth, 0);
    // The bar stops 14 pixels above the bottom edge and is never shorter than 15.
    SizeControl(LayerWind.vScrollBar, 15,
                static_cast<i16>(std::max(15, LayerWind.content.bottom - 14)));
}

// Runs while the mouse is held in the bar, so it draws directly instead of setting a redraw bit,
// and only when the value really moved.
void LayerScrollAction(ControlRef bar, i16 part) {
    if (StepScrollBar(bar, part, 1, 2) != 0) DrawLayerWind();
}

// The list follows the removal of a layer (loads refit it in OpenWindows).
void FollowLayerCount(i16) {
    ResizeLayerWindow();
}
LayerNoticeSubscriber gLayersWindowNotices({nullptr, &FollowLayerCount, nullptr}, 90);

// ---------------------------------------------------------------- clicks
// Selection by a value shared between layers (the taxonomy id, the layer group number).
template <typename ValueOf> void SelectByValue(i16 clicked, bool control, ValueOf valueOf) {
    // Without Control the marks are replaced: layers with the clicked value are marked, the others
    // unmarked. With Control only layers sharing the value change.
    const auto value = valueOf(PDB[clicked]);
    if (!control) {
        for (i16 l = 0; l <= nbLayer; ++l) {
            if (valueOf(PDB[l]) == value)
                PDB[l].flags |= kLayerMarked;
            else
                PDB[l].flags &= ~static_cast<u32>(kLayerMarked);
        }
    } else {
        // The clicked layer decides the direction before the loop alters its mark. With groups 1,
        // 2, 1 and the first layer marked, a Control click on it unmarks layers 0 and 2 and leaves
        // layer 1 as it was.
        const bool add = !(PDB[clicked].flags & kLayerMarked);
        for (i16 l = 0; l <= nbLayer; ++l) {
            if (valueOf(PDB[l]) != value) continue;
            if (add)
                PDB[l].flags |= kLayerMarked;
            else
                PDB[l].flags &= ~static_cast<u32>(kLayerMarked);
        }
    }
    gMustRedrawWindow |= kRedrawLayersInfo;
}

// A value typed for the title of a column goes to the current control layer, or with Shift
// to every layer marked in this window.
template <typename Fn> void ForTargetLayers(bool shift, Fn give) {
    // With Shift and no marked layer, nothing is assigned. The range check on the other branch
    // covers a current control layer that names no existing layer.
    if (shift) {
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & kLayerMarked) give(PDB[l]);
    } else if (currentControlLayer >= 0 && currentControlLayer <= nbLayer) {
        give(PDB[currentControlLayer]);
    }
    gMustRedrawWindow |= kRedrawLayersInfo;
}

// Text whose first non-blank character is a digit is taken as an id without further question;
// other text is turned into a guess that the user must confirm.
void AskTaxon(bool shift) {
    char text[128] = "";
    if (DoGetStringDlog(text, "Set Taxon", "NCBI  taxonID or Guess from String") != 0) return;
    const char *p = text;
    while (*p == ' ')
        ++p;
    i32 id;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
        // Reading stops at the first non-digit, so "9606 x" gives 9606.
        id = static_cast<i32>(std::strtol(p, nullptr, 10));
    } else {
        id = AssignTaxon(text);
        // A result of 0 means no species was found, and no layer is touched.
        if (id == 0) {
            ShowMessage("Sorry, cannot figure out the species", 0);
            return;
        }
        char species[64];
        GetSpeciesFromTaxon(species, id);
        char question[256];
        std::snprintf(question, sizeof question,
                      "Guessed species is '%s'. Would you like to Assign this Taxon to the %s?",
                      species, shift ? "Selected Layers" : "Current Layer");
        if (!AskUserYesNo(question)) return;
    }
    ForTargetLayers(shift, [id](LayerRecord &L) { L.taxon = id; });
}

void AskLayerGroupNumber(bool shift) {
    u32 largest = 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        largest = std::max<u32>(largest, PDB[l].layerGroup);
    // The dialog starts with the first number above those in use: groups 1, 4 and 2 propose 5. If
    // 65535 is in use it proposes 65536, which the check below refuses.
    f64 value = static_cast<f64>(largest + 1);
    if (GetDBL_Dlog(shift ? "New label for selected layers." : "New label for current layer.",
                    "Group number", &value) != 0)
        return;
    // The number is kept in 16 bits: a value outside 0..65535 is refused, not wrapped.
    if (!(value >= 0.0 && value < 65536.0)) {
        ShowMessage("The group number must lie between 0 and 65535.", 0);
        return;
    }
    const u16 number = static_cast<u16>(std::trunc(value));
    ForTargetLayers(shift, [number](LayerRecord &L) { L.layerGroup = number; });
}

// Control adds the rename dialog; the scrolling and redraws that follow happen either way, even
// after a cancelled dialog.
void NameClick(i16 layer, bool control) {
    if (control) {
        RenameLayerByDialog(layer);
        gMustRedrawWindow |= kRedrawControlHeader;
    }
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = kNone16;
    AutoScrollVerticalAlign(layer);
    gMustRedrawWindow |= kRedrawControlList | kRedrawAlignment | kRedrawLayersInfo;
}

// A layer of -1 stands for the title. With wide, all layers take the successor of the clicked
// layer's state, whatever their own state was, so they end up equal.
void CycleClick(i16 layer, bool wide) {
    // Clears both bits before setting the new state, because a state may consist of just one of
    // them.
    auto setState = [](i16 l, u32 state) {
        PDB[l].flags = (PDB[l].flags & ~(kCycleMinus | kCyclePlus)) | state;
    };
    if (layer < 0) {
        // On the title: every marked layer gets the next state of the first marked layer.
        i16 first = -1;
        for (i16 l = 0; l <= nbLayer && first < 0; ++l)
            if (PDB[l].flags & kLayerMarked) first = l;
        // With no marked layer there is no state to start from, so the click changes nothing and
        // asks for no redraw.
        if (first < 0) return;
        // Computed once before the loop; taken inside it, the value would move on as soon as the
        // first layer had been changed.
        const u32 next = NextCycleState(PDB[first].flags);
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & kLayerMarked) setState(l, next);
    } else if (wide) {
        const u32 next = NextCycleState(PDB[layer].flags);
        for (i16 l = 0; l <= nbLayer; ++l)
            setState(l, next);
    } else {
        setState(layer, NextCycleState(PDB[layer].flags));
    }
    RedrawLayersAndGraphic();
}

// Handles title clicks (layer -1), single rows and, with wide, all rows at once, then does the
// extra work that some flags need.
void SwitchClick(const Column &col, i16 layer, bool wide) {
    const u32 flag = col.flag;
    // Records which layers really had the flag flipped, so that the water step leaves the groups
    // of other layers alone.
    bool changed[kMaxLayers] = {};
    auto set = [&](i16 l, bool on) {
        const u32 before = PDB[l].flags;
        if (on)
            PDB[l].flags |= flag;
        else
            PDB[l].flags &= ~flag;
        changed[l] = changed[l] || before != PDB[l].flags;
    };
    if (layer < 0) {
        // A title click copies the marks into the column: marked layers get the flag and unmarked
        // ones lose it. With layers 0 and 2 of three marked, clicking "vis" shows 0 and 2 and
        // hides 1.
        for (i16 l = 0; l <= nbLayer; ++l) {
            const bool marked = (PDB[l].flags & kLayerMarked) != 0;
            if (flag == kLayerMarked)
                set(l, !marked); // "sel": the marks are inverted
            else
                set(l, marked);
        }
    } else if (wide) {
        // Fixed before the loop, since the loop changes the clicked layer as well.
        const bool on = !(PDB[layer].flags & flag);
        for (i16 l = 0; l <= nbLayer; ++l)
            set(l, on);
    } else {
        set(layer, !(PDB[layer].flags & flag));
    }
    gMustRedrawWindow |= kRedrawLayersInfo;
    // The layer flag alone does not change the groups, so the solvent groups are brought into line
    // here. Hiding clears the side chain bit too, while showing sets only kGroupShown.
    if (flag == kLayerWaters) {
        for (i16 l = 0; l <= nbLayer; ++l) {
            // A layer whose flag stayed the same keeps the display state of its individual waters.
            if (!changed[l] || !PDB[l].groups) continue;
            const bool show = (PDB[l].flags & kLayerWaters) != 0;
            for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                GroupRecord *G = PDB[l].groups[g];
                if (!G || !(G->flags & kGroupSolvent)) continue;
                if (show)
                    G->flags |= kGroupShown;
                else
                    G->flags &= ~static_cast<u32>(kGroupShown | kGroupSideChainShown);
            }
        }
        gRedrawControlWhichLayer = 0;
        gRedrawControlWhichGroup = kNone16;
        gMustRedrawWindow |= kRedrawControlList;
    }
    // Membership of the alignment changed, so that window is built again rather than just redrawn.
    if (flag == kLayerInAlignment) RecreateAlignWind();
    gMustRedrawWindow |= kRedrawGraphic;
    // The control header is redrawn only if the click could have reached the current control
    // layer: on a title, with wide, or on its own row.
    if ((flag == kLayerVisible || flag == kLayerMoves) &&
        (wide || layer < 0 || layer == currentControlLayer))
        gMustRedrawWindow |= kRedrawControlHeader;
}

} // namespace

// ---------------------------------------------------------------- geometry
i16 LayerWindowHeight(i32 layers, i32 lineHeight) {
    // With a line height of 12, 5 layers give 82 and 6 or more give 83; further layers are reached
    // by scrolling.
    return static_cast<i16>(layers <= 5 ? layers * lineHeight + 22 : 5 * lineHeight + 23);
}

u16 LayerWindowVisibleLines(i32 contentHeight, i32 lineHeight) {
    if (lineHeight <= 0) return 1;
    // At line height 12 a height of 82 gives 57 / 12 + 1 = 5 lines. A height of 22, for no layers,
    // still gives 1, because -3 / 12 truncates to 0.
    return static_cast<u16>(std::max(0, (contentHeight - 25) / lineHeight + 1));
}

// Returns just the two cycle bits, so the caller has to merge them with the other flags. Starting
// from neither, the order is "-", both, "+", then "-" again; the state with neither bit is not
// reached again.
u32 NextCycleState(u32 flags) {
    const bool minus = (flags & kCycleMinus) != 0, plus = (flags & kCyclePlus) != 0;
    if (minus && plus) return kCyclePlus;
    if (minus) return kCycleMinus | kCyclePlus;
    return kCycleMinus;
}

void CreateLayerWindow() {
    if (LayerWind.window) {
        SelectWindow(LayerWind.window);
        return;
    }
    const i32 lh = LineHeight();
    const i16 height = LayerWindowHeight(LayerCount(), lh);
    // Reset before opening, so that a height the user gave an earlier window does not stop this
    // one from following the layers.
    gLayerWindowSizedByUser = false;
    if (!OpenListWindow(LayerWind, "Layers Info", kLayerWindowWidth, height,
                        static_cast<i16>(std::min<i32>(6 * lh, height)), 0))
        return;
    // The range has to be set before the value, as a new bar has no range fitted to the layers
    // yet.
    updateLayerInfoScrollbar();
    SetControlValue(LayerWind.vScrollBar, 0);
    ShowWindow(LayerWind.window);
    gMustRedrawWindow |= kRedrawLayersInfo;
}

void updateLayerInfoScrollbar() {
    if (!LayerWind.window) return;
    LayerWind.visibleLines = LayerWindowVisibleLines(LayerWind.content.bottom, LineHeight());
    if (!LayerWind.vScrollBar) return;
    // The highest value puts the last layer on the bottom row: 8 layers with 5 visible lines give
    // 3, so rows 3 to 7 show. When all layers fit, the range is 0..0.
    const i32 max = LayerCount() - LayerWind.visibleLines;
    SetControlMinimum(LayerWind.vScrollBar, 0);
    SetControlMaximum(LayerWind.vScrollBar, max > 0 ? max : 0);
}

void ResizeLayerWindow() {
    if (!LayerWind.window) return;
    // The order matters: the height sets content.bottom, from which the bar's length and then the
    // visible lines and range are derived.
    FitHeightToLayers();
    PlaceScrollBar();
    updateLayerInfoScrollbar();
    gMustRedrawWindow |= kRedrawLayersInfo;
}

// Meant to be called repeatedly, so it refits only on a difference. Going from 2 to 3 layers
// leaves the maximum at 0 but changes the height; going from 6 to 7 leaves the height but changes
// the maximum. Hence both tests.
void LayersWindowFollowLayers() {
    if (!LayerWind.window || !LayerWind.vScrollBar) return;
    const i32 max = std::max<i32>(LayerCount() - LayerWind.visibleLines, 0);
    const bool heightFollows =
        !gLayerWindowSizedByUser &&
        LayerWind.content.bottom != LayerWindowHeight(LayerCount(), LineHeight());
    if (GetControlMaximum(LayerWind.vScrollBar) != max || heightFollows) ResizeLayerWindow();
}

// Moves the list as little as possible and sets no redraw bit, which is left to the caller.
void AutoScrollLayerInfo(i16 layer) {
    if (!LayerWind.window || !LayerWind.vScrollBar) return;
    const i32 first = ScrollValue();
    // With first = 0, 5 visible lines and 8 layers, end is 5; layer 7 then gives 7 - 5 + 0 + 1 =
    // 3, which puts it on the bottom row.
    const i32 end = std::min<i32>(first + LayerWind.visibleLines, LayerCount());
    if (layer < first)
        SetControlValue(LayerWind.vScrollBar, layer);
    else if (layer >= end)
        SetControlValue(LayerWind.vScrollBar, layer - end + first + 1);
}

u8 RenameLayerByDialog(i16 layer) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) return 0;
    const i16 previous = currentControlLayer;
    // DoRenameDlog takes no layer argument, so the target is passed through currentControlLayer.
    // It is put back before the result is tested, so that a cancel restores it as well.
    currentControlLayer = layer;
    const bool ok = DoRenameDlog() == 0;
    currentControlLayer = previous;
    if (!ok) return 0;
    PDB[layer].flags |= kLayerRebuildTopology;
    UpdateWindName();
    return 1;
}

void RecreateLayerWind() {
    if (!LayerWind.window) return;
    // CreateLayerWindow merely selects a window that LayerWind still holds, so this depends on
    // KillWindow clearing LayerWind.window. The new window starts at the top of the list with the
    // height of its layers.
    KillWindow(&LayerWind);
    CreateLayerWindow();
}

void GrowLayerWindow(i16 width, i16 height) {
    WindowRef w = LayerWind.window;
    // While a later resize of this window is queued, this one is skipped, since its size is
    // already out of date.
    if (!w || width <= 0 || height <= 0 || LaterResizeQueued(w)) return;
    gLayerWindowSizedByUser = true;
    const i32 lh = LineHeight();
    // At line height 12 a height of 100 gives 75 / 12 = 6, hence 6 x 12 + 27 = 99, which shows 7
    // rows. A height below 25 gives 0 lines and a window 27 high.
    const i32 lines = std::max(0, (height - 25) / lh);
    const i16 h = static_cast<i16>(lh * lines);
    const i16 windowHeight = static_cast<i16>(h + 27);
    const i16 fixedWidth = kLayerWindowWidth + 15;
    // A height already cut to whole lines comes out unchanged (99 gives 99 again), so a resize
    // report caused by this call does not lead to another one.
    if (windowHeight != height || width != fixedWidth) SizeWindow(w, fixedWidth, windowHeight);
    LayerWind.content.bottom = windowHeight;
    LayerWind.content.right = kLayerWindowWidth;
    if (LayerWind.vScrollBar) {
        MoveControl(LayerWind.vScrollBar, kLayerWindowWidth, 0);
        // h + 13 is the window height less 14, the same length PlaceScrollBar gives.
        SizeControl(LayerWind.vScrollBar, 15, static_cast<i16>(h + 13));
    }
    updateLayerInfoScrollbar();
    gMustRedrawWindow |= kRedrawLayersInfo;
}

// ---------------------------------------------------------------- drawing
std::vector<LayerTitle> LayerWindowTitles() {
    // Must be the font and size the titles are drawn in, or the computed gaps would not hold on
    // screen.
    const Canvas measure = TextMeasure(kFixedFont, 9);
    // Each title starts at its column, but right of the help icon (16 pixels) and of the
    // title before it, and ends before the scroll bar.
    std::vector<LayerTitle> titles;
    i32 previousEnd = 16;
    for (const Column &col : kColumns) {
        const i32 width = measure.StringWidth(col.title);
        // "Layer" has its column at 10 but starts at 18, since the icon ends at 16 and 2 pixels
        // are kept free. The limit on the right is applied last and so wins over the gap to the
        // title before.
        i32 x = std::max<i32>(col.x, previousEnd + 2);
        x = std::min<i32>(x, kLayerWindowWidth - width - 1);
        titles.push_back({col.title, static_cast<i16>(x)});
        previousEnd = x + width;
    }
    return titles;
}

void DrawLayerWind() {
    if (!LayerWind.window) return;
    Canvas *c = GetWindowCanvas(LayerWind.window);
    if (!c) return;
    const i32 lh = LineHeight();
    BeginListWindowDrawing(c, static_cast<i16>(25 - lh), kLayerWindowWidth);
    // Keeps long names and species from running into the scroll bar, which lies right of
    // kLayerWindowWidth.
    c->ClipRect(Rect{0, 0, LayerWind.content.bottom, kLayerWindowWidth});
    for (const LayerTitle &t : LayerWindowTitles())
        DrawTextAt(c, t.x, 10, t.text);
    c->MoveTo(0, 14);
    c->LineTo(kLayerWindowWidth, 14);

    const i32 first = ScrollValue();
    for (i32 k = 0; k < LayerWind.visibleLines; ++k) {
        const i32 layer = first + k;
        const i16 base = static_cast<i16>(25 + k * lh);
        // Row 0 at line height 12 covers 14 to 26 with its baseline at 25, and row 1 covers 26 to
        // 38. DoLayerWindClick relies on the same spacing.
        const i16 top = static_cast<i16>(26 - lh + k * lh), bottom = static_cast<i16>(26 + k * lh);
        c->EraseRect(Rect{top, 0, bottom, kLayerWindowWidth});
        // Tested after the erase, so that rows left over from a longer list are blanked.
        if (layer > nbLayer) continue;
        const LayerRecord &L = PDB[layer];
        char text[64];
        // Only the name of the current control layer is red; the colour goes back to black before
        // the other columns.
        c->SetForeColor(layer == currentControlLayer ? kRed : kBlack);
        DrawTextAt(c, 10, base, ShownName(L.name, 16).c_str());
        c->SetForeColor(kBlack);
        GetSpeciesFromTaxon(text, L.taxon);
        DrawTextAt(c, 140, base, text);
        for (i16 x : kSeparators)
            DrawDottedSeparator(c, x, top, bottom);
        for (const Column &col : kColumns) {
            switch (col.kind) {
            case kSwitch:
                if (L.flags & col.flag) DrawTick(c, col.mark, base);
                break;
            case kGroupNumber:
                std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(L.layerGroup));
                DrawTextAt(c, col.mark, base, text);
                break;
            case kCycle: {
                const bool minus = (L.flags & kCycleMinus) != 0, plus = (L.flags & kCyclePlus) != 0;
                // The tick stands for both bits together, so this case has to come before the
                // tests for a single one.
                if (minus && plus)
                    DrawTick(c, col.mark, base);
                else if (plus)
                    DrawTextAt(c, col.mark, base, "+");
                else if (minus)
                    DrawTextAt(c, col.mark, base, "-");
                break;
            }
            case kModel:
                // The star and the tick are independent and may both appear, which is why the star
                // is drawn further left, at 721.
                if (layer == gAlignRefSeq) DrawTextAt(c, 721, base, "*");
                if (L.flags & col.flag) DrawTick(c, col.mark, base);
                break;
            case kSelectedGroups:
                std::snprintf(text, sizeof text, "%d",
                              static_cast<int>(CountSelected(static_cast<i16>(layer))));
                DrawTextAt(c, col.mark, base, text);
                break;
            default:
                break;
            }
        }
    }
    // Below the last row (a window taller than its rows).
    const i16 below = static_cast<i16>(26 + (LayerWind.visibleLines - 1) * lh);
    if (below < LayerWind.content.bottom)
        c->EraseRect(Rect{below, 0, LayerWind.content.bottom, kLayerWindowWidth});
    // The clip set above excludes the scroll bar, so it is lifted before the controls are drawn.
    c->ClipAll();
    DrawControls(LayerWind.window);
}

// ---------------------------------------------------------------- clicks
i32 DoLayerWindClick(i16 x, i16 y) {
    if (!LayerWind.window) return -1;
    const u16 mods = gEvent.modifiers;
    const bool shift = (mods & kShiftKey) != 0, control = (mods & kControlKey) != 0;
    // Tested before the columns, because the help icon overlaps the click range of "Layer", which
    // starts at 10.
    if (x >= 1 && x <= 14 && y >= 1 && y <= 14) {
        OpenHelpText("LayerInf.hlp");
        WaitForRelease();
        return -1;
    }
    const i32 lh = LineHeight();
    // At line height 12, y 15 to 26 gives row 0 and 27 to 38 row 1; with the list scrolled to 3, y
    // = 30 gives layer 4. A y of 14 or less is the title band, marked by -1.
    const i32 layer = y > 14 ? ScrollValue() + (y + lh - 27) / lh : -1;
    if (layer > nbLayer) return -1;
    const Column *col = ColumnAt(x);
    if (!col) return -1;
    const bool title = layer < 0;
    const i16 l = static_cast<i16>(layer);
    switch (col->kind) {
    case kName:
        if (title) return -1;
        NameClick(l, control);
        return 0;
    case kTaxon:
        if (title)
            AskTaxon(shift);
        else
            SelectByValue(l, control, [](const LayerRecord &r) { return r.taxon; });
        return 0;
    case kGroupNumber:
        if (title)
            AskLayerGroupNumber(shift);
        else
            SelectByValue(l, control, [](const LayerRecord &r) { return r.layerGroup; });
        return 0;
    case kCycle:
        CycleClick(title ? -1 : l, shift || control);
        return 0;
    case kSwitch:
    case kModel:
        SwitchClick(*col, title ? -1 : l, shift || control);
        return 0;
    default:
        return -1;
    }
}

// The bar is tried first, and what FindControl does not claim goes to the rows.
void LayerWindowContentClick(Point p) {
    WindowRef w = LayerWind.window;
    if (!w) return;
    ControlRef control = nullptr;
    const i16 part = FindControl(p, w, &control);
    if (part == kControlNoPart || !control) {
        DoLayerWindClick(p.h, p.v);
    } else if (control == LayerWind.vScrollBar) {
        if (part == kControlIndicatorPart) {
            // No action runs while the thumb is dragged, so the list is redrawn once afterwards.
            // The arrows and page areas redraw through LayerScrollAction as they step.
            TrackControl(control, p, nullptr);
            gMustRedrawWindow |= kRedrawLayersInfo;
        } else {
            TrackControl(control, p, LayerScrollAction);
        }
    }
}

} // namespace ormex
