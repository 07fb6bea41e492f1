// The control panel: its window, header, list, scroll bar, pop-ups and the change of the
// current layer. What a click in it does is in control_panel_click.cpp.
#include "app/control_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "align/align_window.h"
#include "align/threading.h"
#include "app/idle.h"
#include "app/side_window.h"
#include "app/tool_palette.h"
#include "app/windows.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/stereo.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/terminal_groups.h"
#include "model/view.h"
#include "platform/text_measure.h"
#include "render/view_window.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Runs the panel that lists the groups of the current layer, one row each, under a header of layer
// name, check boxes and column titles. Most changes only raise bits in gMustRedrawWindow and leave
// the drawing for later, but scrolling by arrow or page draws directly. The scroll bar's value is
// the first group in view, and ControlWind.visibleLines is the number of rows; it has to be set
// before updateControlScrollbar, which derives the scroll range from it. The pop-up functions
// return a choice and leave storing it to their caller.
i16 gControlPanelOtherKind = 0;
u16 firstSel = 0;
// Both check boxes are made when DoShowControlWindow opens the window. The header drawing sets
// their values from the layer's flags, and ControlPanelContentClick recognises them by these
// pointers.
ControlRef visCtl = nullptr;
ControlRef moveCtl = nullptr;

namespace {

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kTitleGrey{49152, 49152, 49152};
constexpr RGBColor kColumnGrey{57344, 57344, 57344};
constexpr i16 kPopUpLayerMenu = 2101;
constexpr i16 kPopUpColorMenu = 2102;
constexpr i16 kPopUpSurfaceMenu = 2103;

// The control pointers are just forgotten here, not disposed of, so this must not run while the
// panel's window is still in use.
void ResetControlPanelState() {
    gControlPanelOtherKind = 0;
    firstSel = 0;
    visCtl = nullptr;
    moveCtl = nullptr;
    UndoWhichFlag = 0;
}
GlobalResetRegistrar gResetControlPanel(&ResetControlPanelState, 6);

// nbLayer is the highest layer index rather than a count: with nbLayer 2 the layers 0, 1 and 2
// exist, and a negative value means there are none. The kMaxLayers test also bounds the index into
// PDB.
bool LayerExists(i16 layer) {
    return layer >= 0 && layer <= nbLayer && layer < kMaxLayers;
}

i16 PanelRight() {
    return ControlWind.content.right;
}
i16 PanelBottom() {
    return ControlWind.content.bottom;
}

// This is the index of the group drawn in the top row; without a bar the list starts at group 0.
i32 ScrollValue() {
    return ControlWind.vScrollBar ? GetControlValue(ControlWind.vScrollBar) : 0;
}

// A downward triangle with its top edge from (left, top) to (right, top).
void DownTriangle(Canvas *c, i16 left, i16 right, i16 top, i16 bottom) {
    const i16 mid = static_cast<i16>((left + right) / 2);
    c->PaintPolygon({Point{left, top}, Point{right, top}, Point{mid, bottom}});
}

} // namespace

// The kinds follow the item order of PopUpChooseSurface: 0 VDW, 1 accessible, 2 molecular, 3 user.
// Kind 2 and values out of range share the default, just as the header letter falls back to 'm'.
u32 DotsFlagOfKind(i16 kind) {
    switch (kind) {
    case 0:
        return kGroupVdwDots;
    case 1:
        return kGroupAccessibleDots;
    case 3:
        return kGroupPointCloud;
    default:
        return kGroupSurface;
    }
}

// Counts the rows whose baseline fits, so the last one may reach below the window. With 12-pixel
// rows, a height 30 pixels past the first baseline gives 30 / 12 + 1 = 3 rows. A negative count is
// made 0, as the cast to u16 would turn -1 into 65535.
u16 PanelVisibleLines(i16 contentHeight) {
    const i32 n = (contentHeight - kPanelFirstBaseline) / kPanelRowHeight + 1;
    return static_cast<u16>(n < 0 ? 0 : n);
}

// ---------------------------------------------------------------- the window
void DoShowControlWindow(i16 layer) {
    if (!ControlWind.window) {
        // Defaults are filled in only where no usable size is set, so a size already held in
        // ControlWind.content is respected.
        if (ControlWind.content.right <= 0) ControlWind.content.right = 185;
        if (ControlWind.content.bottom < kPanelMinHeight)
            ControlWind.content.bottom = kPanelMinHeight;
        if (!OpenListWindow(ControlWind, "Control Panel", PanelRight(), PanelBottom(),
                            kPanelMinHeight, kPanelBarTop))
            return;
        // Needed before updateControlScrollbar below, which subtracts this number from the group
        // count.
        ControlWind.visibleLines = PanelVisibleLines(PanelBottom());
        const u32 flags = LayerExists(layer) ? PDB[layer].flags : 0;
        // The boxes start from the layer's flags; a layer that does not exist gives 0 and leaves
        // both unchecked.
        visCtl = NewControl(ControlWind.window, Rect{23, 4, 38, 19}, "",
                            (flags & kLayerVisible) ? 1 : 0, 0, 1, kCheckBoxControl);
        moveCtl = NewControl(ControlWind.window, Rect{23, 183, 38, 198}, "",
                             (flags & kLayerMoves) ? 1 : 0, 0, 1, kCheckBoxControl);
    } else {
        SelectWindow(ControlWind.window);
    }
    updateControlScrollbar(layer);
    ShowWindow(ControlWind.window);
    gMustRedrawWindow |= kRedrawControlHeader | kRedrawControlList;
}

void updateControlScrollbar(i16 layer) {
    if (!ControlWind.window || !ControlWind.vScrollBar) return;
    const i32 groups = LayerExists(layer) ? PDB[layer].nbGroups : 0;
    // The largest scroll value puts the last group in the last row: 100 groups with 30 visible
    // rows give 70, so rows 70 to 99 show. With 10 groups the difference is -20 and the maximum
    // becomes 0, which leaves nothing to scroll.
    const i32 max = groups - ControlWind.visibleLines;
    SetControlMinimum(ControlWind.vScrollBar, 0);
    SetControlMaximum(ControlWind.vScrollBar, max > 0 ? max : 0);
}

namespace {

// After terminal pseudo-groups were added to a layer: the modelling target's chains are
// linked again when the multimer link is on (the insertions moved their columns), and the
// alignment window's and the control panel's scroll ranges take the new lengths.
void AfterPseudoGroupsAdded(i16) {
    if (gMultimerLink) MultimerLink();
    updateAlignScrollbar();
    updateControlScrollbar(currentControlLayer);
}
// The constructor of this object registers the callback during static initialisation, so no
// start-up code has to call it.
struct InstallPseudoGroupsRefresh {
    InstallPseudoGroupsRefresh() { InstallPseudoGroupsAdded(&AfterPseudoGroupsAdded); }
} gInstallPseudoGroupsRefresh;

} // namespace

// ---------------------------------------------------------------- the header
HeaderText PanelLayerName(const std::string &name, i16 right, bool popUpMark) {
    // Font and size must match those Draw_ControlWindowHeader sets for the name, or the cut and
    // the centring would be computed for other widths.
    const Canvas measure = TextMeasure(kSansFont, 10);
    // Centred in the band; a name too long for it is cut where it would reach the layer
    // pop-up's mark (right - 12) or the window's left edge.
    const i32 room = popUpMark ? right - 14 : right - 2;
    std::string shown = name;
    while (!shown.empty() && measure.StringWidth(shown) > room)
        shown.pop_back();
    const i32 w = measure.StringWidth(shown);
    // Centring gives way to the pop-up mark. With right 185 and a mark, room is 171: a name 100
    // wide starts at 42, while one 165 wide would be centred at 10 but starts at 6, so that it
    // ends at 171.
    const i32 x = std::min<i32>(std::max<i32>((right - w) / 2, 1), room - w);
    return {shown, static_cast<i16>(std::max<i32>(x, 0)), 14, 10};
}

// Works out texts and positions without drawing, so the layout can be had without a window. The
// caller has to set the sans font itself, as the result carries a size but no font.
std::vector<HeaderText> ControlHeaderTexts(i16 right) {
    constexpr i16 kSize = 8;
    // Baselines: the minus and plus rows, the two title rows, the pop-up letters. At size 8
    // a glyph's ink reaches 5 rows above its baseline and one below, so that no two rows
    // share a pixel row (the letters stay beside the low titles).
    constexpr i16 kMinus = 50, kPlus = 57, kHigh = 64, kLow = 71, kLetters = 77;
    const Canvas measure = TextMeasure(kSansFont, kSize);
    const auto centred = [&](const std::string &text, i16 left, i16 width) {
        // Half of the space left over goes before the text: 14 pixels of text in the 20-pixel
        // column at 65 start at 68.
        return static_cast<i16>(left + (width - measure.StringWidth(text)) / 2);
    };
    std::vector<HeaderText> texts;
    texts.push_back({"group", 19, kLow, kSize});
    // The flag columns are 20 pixels wide from x 65; the colour column holds its box.
    const struct {
        const char *title;
        i16 left, width;
        bool high, marks;
    } columns[] = {{"show", 65, 20, false, true},  {"side", 85, 20, true, true},
                   {"labl", 105, 20, false, true}, {"::", 125, 20, true, true},
                   {"ribn", 145, 20, false, true}, {"col", 161, 16, true, false}};
    // Neighbouring columns have their titles on different rows, so a title wider than its column
    // does not run into the next. Columns with marks also get a plus and a minus above the title;
    // the colour column has none.
    for (const auto &col : columns) {
        texts.push_back(
            {col.title, centred(col.title, col.left, col.width), col.high ? kHigh : kLow, kSize});
        if (!col.marks) continue;
        texts.push_back({"+", centred("+", col.left, col.width), kPlus, kSize});
        texts.push_back({"-", centred("-", col.left, col.width), kMinus, kSize});
    }
    const char chain = static_cast<char>(gCurSelChain);
    // A chain of 0 is shown as a blank, so the text never holds a null character.
    texts.push_back({std::string(1, chain ? chain : ' '), 3, 76, kSize});

    // The dots pop-up's letter right of its mark, the colour pop-up's past the colour column.
    static const char kDotsLetters[] = {'v', 'a', 'm', 'u'};
    const i16 dots = gControlPanelOtherKind;
    texts.push_back({std::string(1, (dots >= 0 && dots <= 3) ? kDotsLetters[dots] : 'm'), 139,
                     kLetters, kSize});
    static const char kColorLetters[] = {'B', 'S', 'R', 'L', 'U'};
    const i16 kind = gControlPanelColorKind;
    // Kinds 1 to 5 pick one letter by kind - 1, so 3 (ribbon) gives 'R'. Kind 0 acts on backbone
    // and sidechains together and shows 'B' with 'S' two pixels after it, as does a value out of
    // range.
    if (kind >= 1 && kind <= 5) {
        texts.push_back({std::string(1, kColorLetters[kind - 1]), right, kLetters, kSize});
    } else {
        texts.push_back({"B", right, kLetters, kSize});
        texts.push_back(
            {"S", static_cast<i16>(right + measure.CharWidth('B') + 2), kLetters, kSize});
    }
    return texts;
}

void Draw_ControlWindowHeader(i16 layer) {
    if (!ControlWind.window) return;
    Canvas *c = GetWindowCanvas(ControlWind.window);
    if (!c) return;
    // content.right leaves out the scroll bar's 15 pixels, so the bands are drawn that much wider
    // to cover the strip above the bar.
    const i16 right = PanelRight(), width = static_cast<i16>(right + 15);
    c->PenNormal();
    c->ClipAll();
    c->FillRect(Rect{0, 0, 18, width}, kTitleGrey);
    c->FillRect(Rect{20, 0, kPanelBarTop, width}, kColumnGrey);
    c->SetForeColor(kBlack);
    for (i16 y : {i16{18}, i16{19}, i16{38}, kPanelBarTop}) {
        c->MoveTo(0, y);
        c->LineTo(static_cast<i16>(width - 1), y);
    }

    // The layer's name, centred, and the layer pop-up's mark when there is a choice.
    c->TextFont(kSansFont);
    c->TextFace(kPlainStyle);
    c->TextSize(10);
    if (LayerExists(layer)) {
        // As nbLayer is the last index, a value above 0 means at least two layers, and room is
        // kept for the pop-up mark.
        const HeaderText name = PanelLayerName(PDB[layer].name, right, nbLayer > 0);
        DrawTextAt(c, name.h, name.v, name.text.c_str());
    }
    if (nbLayer > 0)
        DownTriangle(c, static_cast<i16>(right - 12), static_cast<i16>(right - 2), 12, 16);

    // Check boxes (drawn with the controls) and their labels, the help icon.
    c->TextSize(9);
    DrawTextAt(c, 24, 33, "visible");
    // "can move" ends before its box (the fonts are wider than the layout's).
    DrawTextAt(c, static_cast<i16>(std::min(140, 180 - c->StringWidth("can move"))), 33,
               "can move");
    c->PlotIcon(Rect{25, 89, 41, 105}, 255);

    // The column band's texts, and the two pop-up marks under their letters.
    for (const HeaderText &t : ControlHeaderTexts(right)) {
        c->TextSize(t.size);
        DrawTextAt(c, t.h, t.v, t.text.c_str());
    }
    DownTriangle(c, 128, 138, kPanelBarTop, 83);
    DownTriangle(c, static_cast<i16>(right - 14), static_cast<i16>(right - 4), kPanelBarTop, 83);

    if (LayerExists(layer)) {
        // The values are refreshed before DrawControls, which comes after the grey bands because
        // those would paint over the boxes.
        SetControlValue(visCtl, (PDB[layer].flags & kLayerVisible) ? 1 : 0);
        SetControlValue(moveCtl, (PDB[layer].flags & kLayerMoves) ? 1 : 0);
    }
    DrawControls(ControlWind.window);
    DrawSizeBoxIn(c, right, static_cast<i16>(PanelBottom() - 14));
}

// ---------------------------------------------------------------- the list
i32 Draw_ControlWindow(i16 layer, i32 first, i32 end) {
    if (!ControlWind.window || !LayerExists(layer)) return 0;
    Canvas *c = GetWindowCanvas(ControlWind.window);
    if (!c) return 0;
    const LayerRecord &L = PDB[layer];
    const i32 scroll = ScrollValue();
    const i32 visible = ControlWind.visibleLines;
    // The pair 0, 0 asks for the whole visible list; other values are a half-open range of group
    // indices, of which just the part in view is drawn.
    const bool whole = first == 0 && end == 0;
    if (whole) {
        first = scroll;
        end = scroll + visible;
    }
    const i16 right = PanelRight(), bottom = PanelBottom();
    const u32 background = Color2Index(Q3DbgColor);
    const u32 dotsFlag = DotsFlagOfKind(gControlPanelOtherKind);
    const bool compounds = (L.flags & kLayerCompoundLibrary) != 0;
    c->PenNormal();
    c->ClipAll();
    c->SetBackColor(kWhite);
    // This strip is cleared before the rows because the last row may reach into it; the erase
    // after the loop stops above it so as not to cut that row.
    if (whole) c->EraseRect(Rect{static_cast<i16>(bottom - 4), 0, bottom, right});
    c->TextFont(kFixedFont);
    c->TextSize(9);
    i32 lastRow = -1;
    // Groups above the view are skipped by starting at the scroll value, and the row number is the
    // distance from it: group 42 with scroll 40 is row 2, whose top is 88 + 24 = 112.
    for (i32 g = std::max(first, scroll); g < end && g < static_cast<i32>(L.nbGroups); ++g) {
        const i32 k = g - scroll; // the row of the group in the visible list
        if (k >= visible) break;
        const GroupRecord *G = L.groups ? L.groups[g] : nullptr;
        lastRow = k;
        const i16 top = static_cast<i16>(88 + kPanelRowHeight * k);
        const i16 base = static_cast<i16>(kPanelFirstBaseline + kPanelRowHeight * k);
        c->EraseRect(Rect{top, 3, static_cast<i16>(top + 12), 172});
        // A missing group record leaves its row blank; the row was erased first, so nothing old
        // shows there.
        if (!G) continue;
        // Name, in red when selected and bold for the group of the last centring.
        c->SetForeColor((G->flags & kGroupSelected) ? kRed : kBlack);
        c->TextFace((layer == curCenterLayer && g == curCenterGroup) ? kBoldStyle : kPlainStyle);
        // The clip ends at the first separator, which keeps a long or bold name out of the "show"
        // column. ClipAll must follow before the ticks are drawn, or they would be cut away.
        c->ClipRect(Rect{top, 0, static_cast<i16>(top + 12), 65});
        char text[32];
        if (compounds) {
            std::snprintf(text, sizeof text, "%.10s", G->name);
            DrawTextAt(c, 3, base, text);
        } else {
            const char chain[2] = {G->chain ? G->chain : ' ', 0};
            DrawTextAt(c, 3, base, chain);
            if (G->flags & kGroupHelix)
                DrawTextAt(c, 16, base, "h");
            else if (G->flags & kGroupStrand)
                DrawTextAt(c, 16, base, "s");
            std::snprintf(text, sizeof text, "%.3s%.8s", G->name, G->resNum);
            DrawTextAt(c, 26, base, text);
        }
        c->ClipAll();
        c->TextFace(kPlainStyle);
        c->SetForeColor(kBlack);
        for (i16 x : {i16{65}, i16{85}, i16{105}, i16{125}, i16{145}})
            DrawDottedSeparator(c, x, top, static_cast<i16>(top + 12));
        // The fourth tick is the one whose flag changes: it follows the surface kind chosen in the
        // dots pop-up. Each x is 5 pixels inside its column.
        const struct {
            u32 flag;
            i16 x;
        } ticks[] = {{kGroupShown, 70},
                     {kGroupSideChainShown, 90},
                     {kGroupLabelShown, 110},
                     {dotsFlag, 130},
                     {kGroupRibbon, 150}};
        for (const auto &t : ticks) {
            if (!(G->flags & t.flag)) continue;
            c->MoveTo(t.x, base);
            c->DrawChar(static_cast<char>(0xC3));
        }
        // The colour box: empty with '-' when the group is coloured by element.
        const Rect box{top, 165, static_cast<i16>(top + 10), 177};
        c->FrameRect(box);
        const Rect inside{static_cast<i16>(box.top + 1), static_cast<i16>(box.left + 1),
                          static_cast<i16>(box.bottom - 1), static_cast<i16>(box.right - 1)};
        const u32 slot = GetGroupColorByKind(*G, gControlPanelColorKind);
        // The pending value is tested first, so that it is drawn black and is not passed to
        // Index2Color as if it were a colour slot. The background's slot stands for "no colour of
        // its own".
        if (slot == kColorIndexPending)
            c->FillRect(inside, kBlack);
        else if (slot == background)
            DrawTextAt(c, 169, base, "-");
        else
            c->FillRect(inside, Index2Color(slot));
    }
    // A shorter list would leave old rows standing below its end. With lastRow 9 the erase starts
    // at 88 + 120 = 208; with no rows lastRow is still -1, so it starts at 88 and clears the whole
    // list.
    if (whole) {
        const i16 below = static_cast<i16>(88 + kPanelRowHeight * (lastRow + 1));
        if (below < bottom - 4) c->EraseRect(Rect{below, 0, static_cast<i16>(bottom - 4), right});
    }
    return 0;
}

// ---------------------------------------------------------------- the current layer
void ChangeCurrentControlLayer(i16 layer, u16 group) {
    gRedrawControlWhichGroup = kNone16;
    if (nbLayer < 0) return;
    // Asking for the current layer again does nothing unless a group is given; then the steps
    // below run once more to bring that group into view.
    if (layer == currentControlLayer && group == kNone16) return;
    // A layer out of range is moved to the nearest one that exists, and the redraw request is
    // corrected with it, as it may still name the layer asked for.
    if (layer > nbLayer) {
        layer = nbLayer;
        gRedrawControlWhichLayer = layer;
    }
    if (layer < 0) {
        layer = 0;
        gRedrawControlWhichLayer = 0;
    }
    const i16 previous = currentControlLayer;
    currentControlLayer = layer;
    gCurSelChain = ' ';
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", PDB[layer].name);
    UpdateWindName();
    RebuildViewMenu(layer);
    // The cavity window was sized for the previous layer's pieces but draws those of the current
    // one, so it is closed rather than left with the wrong rows.
    if (CavityWind.window) KillWindow(&CavityWind);
    gMustRedrawWindow |= kRedrawLayersInfo | kRedrawRamachandran | kRedrawAlignment;
    if (ControlWind.window && ControlWind.vScrollBar) {
        // The old layer's scroll position is saved before the bar takes the new layer's range, and
        // the new layer's own position is restored after that; in another order the two would mix.
        if (LayerExists(previous)) PDB[previous].controlScroll = static_cast<u16>(ScrollValue());
        updateControlScrollbar(layer);
        SetControlValue(ControlWind.vScrollBar, PDB[layer].controlScroll);
        const u16 visible = ControlWind.visibleLines;
        // Puts the group about halfway down: with 30 visible rows, group 50 gives a scroll value
        // of 35 and appears in row 15. Group 8 is nearer the top than half a view, so the list
        // starts at 0.
        if (group != kNone16 && PDB[layer].nbGroups > visible)
            SetControlValue(ControlWind.vScrollBar, group < visible / 2 ? 0 : group - visible / 2);
    }
    gMustRedrawWindow |= kRedrawControlHeader | kRedrawControlList;
}

// ---------------------------------------------------------------- pop-ups
namespace {
// Shows a pop-up menu at a point of the panel; the item chosen, or 0.
i16 RunPopUp(MenuRef menu, i16 x, i16 y, i16 current) {
    const Point where = LocalToGlobal(ControlWind.window, Point{x, y});
    const u32 result = PopUpMenuSelect(menu, where.v, where.h, current);
    // The id is read before DeleteMenu, after which the menu must not be used.
    const i16 id = menu->id;
    DeleteMenu(id);
    // The result carries the menu id in its high half and the item in the low half. For menu 2101,
    // (2101 << 16) | 3 yields item 3; a high half that differs counts as no choice. The cast
    // through u16 keeps the sign of the id out of the comparison.
    if ((result >> 16) != static_cast<u32>(static_cast<u16>(id))) return 0;
    return static_cast<i16>(result & 0xFFFF);
}
} // namespace

i32 PopUpChooseLayer(i16 x) {
    const i16 current = currentControlLayer;
    if (!ControlWind.window) return current;
    MenuRef m = NewMenu(kPopUpLayerMenu, "Layer");
    for (i16 l = 0; l <= nbLayer; ++l) {
        // A layer without a name gets a blank item, which keeps item n standing for layer n - 1.
        const i16 item = AppendMenuItem(m, PDB[l].name[0] ? PDB[l].name : " ");
        if (l == current) CheckMenuItem(m, item, true);
    }
    const i16 item = RunPopUp(m, x, 1, static_cast<i16>(current + 1));
    // Nothing is switched here: the chosen layer's index is returned, and the current one when
    // nothing was chosen.
    return item > 0 ? item - 1 : current;
}

i32 PopUpChooseColor(i16 x, i16 y) {
    const i16 current = gControlPanelColorKind;
    if (!ControlWind.window) return current;
    MenuRef m = NewMenu(kPopUpColorMenu, "Color by");
    // The items of the Color menu's "act on" submenu.
    static const char *const kItems[] = {"act on Backbone + Sidechains",
                                         "act on Backbone",
                                         "act on Sidechains",
                                         "act on Ribbon",
                                         "act on Label",
                                         "act on Molecular Surface"};
    for (const char *text : kItems)
        AppendMenuItem(m, text);
    if (current >= 0 && current <= 5) CheckMenuItem(m, static_cast<i16>(current + 1), true);
    const i16 item = RunPopUp(m, x, y, static_cast<i16>(current + 1));
    if (item <= 0) return current;
    // The header's letters show the colour target, so they need a redraw, but the new kind must
    // first be stored by the caller from the returned value.
    gMustRedrawWindow |= kRedrawControlHeader;
    return item - 1;
}

i32 PopUpChooseSurface(i16 x, i16 y) {
    const i16 current = gControlPanelOtherKind;
    if (!ControlWind.window) return current;
    MenuRef m = NewMenu(kPopUpSurfaceMenu, "Surface");
    // The order of these items is shared with DotsFlagOfKind and the header's letters: "user" is
    // item 4, returned as 3 and shown as 'u'. A change here has to be made in those two as well.
    for (const char *text : {"VDW", "accessible", "molecular", "user"})
        AppendMenuItem(m, text);
    if (current >= 0 && current <= 3) CheckMenuItem(m, static_cast<i16>(current + 1), true);
    const i16 item = RunPopUp(m, x, y, static_cast<i16>(current + 1));
    if (item <= 0) return current;
    gMustRedrawWindow |= kRedrawControlHeader;
    return item - 1;
}

// ---------------------------------------------------------------- scroll bar and grow
namespace {

// The scroll bar's arrows step one row (the list moves by 12 pixels and only the row
// uncovered is drawn); its pages step the visible lines (the whole list is drawn).
void PanelScrollAction(ControlRef bar, i16 part) {
    const i32 visible = ControlWind.visibleLines;
    const i32 step = StepScrollBar(bar, part, 1, visible);
    if (step == 0) return;
    // Read after StepScrollBar, so this is already the new first group in view.
    const i32 now = GetControlValue(bar);
    const i16 layer = currentControlLayer;
    if (step == 1 || step == -1) {
        if (Canvas *c = GetWindowCanvas(ControlWind.window)) {
            c->SetBackColor(kWhite);
            const Rect list{kPanelListTop, 0, PanelBottom(), PanelRight()};
            // A step of 1 moves the picture up by one row height, and -1 moves it down. After
            // stepping down to 10 with 30 visible rows, groups 38 and 39 are drawn; after stepping
            // up, just the top group.
            c->ScrollRect(list, 0, static_cast<i16>(-step * kPanelRowHeight));
        }
        // Stepping down, the row above the uncovered one is drawn too: the last row reaches
        // below the window's bottom, so the part of it that moves up was never drawn.
        if (step == 1)
            Draw_ControlWindow(layer, now + visible - 2, now + visible);
        else
            Draw_ControlWindow(layer, now, now + 1);
    } else {
        Draw_ControlWindow(layer, 0, 0);
    }
}

} // namespace

void ControlPanelContentClick(Point p) {
    WindowRef w = ControlWind.window;
    if (!w) return;
    ControlRef control = nullptr;
    const i16 part = FindControl(p, w, &control);
    // A click outside the controls goes to DoControlListClick, header clicks included, as no test
    // of the position is made here.
    if (part == kControlNoPart || !control) {
        DoControlListClick(p.h, p.v, currentControlLayer);
    } else if (control == visCtl || control == moveCtl) {
        // Releasing the button outside the box gives no part, and the layer's flag then stays as
        // it was.
        if (TrackControl(control, p, nullptr) == kControlNoPart) return;
        if (control == visCtl)
            DoClickVisControl();
        else
            DoClickMoveControl();
    } else if (control == ControlWind.vScrollBar) {
        // The thumb is followed without an action routine and the list is redrawn once after
        // release, whereas arrows and pages draw through PanelScrollAction as they go.
        if (part == kControlIndicatorPart) {
            TrackControl(control, p, nullptr);
            gRedrawControlWhichLayer = currentControlLayer;
            gRedrawControlWhichGroup = kNone16;
            gMustRedrawWindow |= kRedrawControlList;
        } else {
            TrackControl(control, p, PanelScrollAction);
        }
    }
}

void GrowControlPanel(i16 width, i16 height) {
    WindowRef w = ControlWind.window;
    // When a later resize is already queued, this one is skipped, so a fast drag is not laid out
    // at sizes that are about to change.
    if (!w || width <= 0 || height <= 0 || LaterResizeQueued(w)) return;
    // The panel's width is fixed: the width asked for is compared with this one but not taken
    // over.
    const i16 fixedWidth = static_cast<i16>(PanelRight() + 15);
    i16 h = std::max<i16>(height, kPanelMinHeight);
    // The height is rounded down to a multiple of the row height: with 12-pixel rows, 500 becomes
    // 492.
    h = static_cast<i16>(h - h % kPanelRowHeight);
    // Rounding 492 again gives 492, so a resize that comes back from this call changes nothing
    // more and the exchange ends.
    if (h != height || width != fixedWidth) SizeWindow(w, fixedWidth, h);
    ControlWind.content.bottom = h;
    ControlWind.visibleLines = PanelVisibleLines(static_cast<i16>(h - ControlWind.content.top));
    if (ControlWind.vScrollBar)
        SizeControl(ControlWind.vScrollBar, 15, static_cast<i16>(h - ControlWind.content.top - 92));
    // The range depends on visibleLines, so it is renewed after that was recomputed: a taller
    // window shows more rows and has less to scroll.
    updateControlScrollbar(currentControlLayer);
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= kRedrawControlList | kRedrawControlHeader;
}

// ---------------------------------------------------------------- colour picker
u32 PickGroupColor() {
    // The picker opens on the label colour when labels are the target, otherwise on the background
    // colour.
    const RGBColor start = gControlPanelColorKind == kTargetLabel ? gLabelColor : Q3DbgColor;
    const Point where = ColorPickerPlace();
    RGBColor chosen = start;
    // Cancel returns the starting colour's index. For targets other than labels that is the
    // background's slot, which Draw_ControlWindow shows as '-', so picking the background colour
    // by hand has the same result as Cancel.
    if (!GetColor(where, "Cancel = by atom type", start, &chosen)) chosen = start;
    return Color2Index(chosen);
}

} // namespace ormex
