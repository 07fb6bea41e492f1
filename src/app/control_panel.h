// The control panel: the groups of the current layer, one line each, with a tick column
// per display flag and a colour box, under a header with the layer's name, the "visible"
// and "can move" check boxes, the column titles and their plus and minus rows. The window
// record is ControlWind; the layer shown is currentControlLayer.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/types.h"

namespace ormex {

// Which dots the "::" column shows and edits: 0 van der Waals dots (group flag 0x8), 1
// accessible dots (0x8000), 2 molecular surface (0x40000), 3 point cloud (0x4000000); any
// other value acts like 2.
extern i16 gControlPanelOtherKind;
// The anchor of Shift-clicks in the name column.
extern u16 firstSel;
// The header's check boxes: "visible" (layer flag 0x1) and "can move" (layer flag 0x2).
extern ControlRef visCtl;
extern ControlRef moveCtl;

// Geometry of the panel (window coordinates).
constexpr i16 kPanelListTop = 86; // the list area starts below this line
constexpr i16 kPanelRowHeight = 12;
constexpr i16 kPanelFirstBaseline = 98;
constexpr i16 kPanelBarTop = 78; // the scroll bar starts here
constexpr i16 kPanelMinHeight = 180;

// The group flag the dots column shows for a dots kind.
u32 DotsFlagOfKind(i16 kind);
// Visible list lines for a content height: (height - 98) / 12 + 1.
u16 PanelVisibleLines(i16 contentHeight);

// Opens the panel when it is closed, or brings it to the front; then sets the scroll range
// for the layer and shows the window.
void DoShowControlWindow(i16 layer);
// Draws the header (the redraw bit kRedrawControlHeader).
void Draw_ControlWindowHeader(i16 layer);

// One text of the header's column band: where it is drawn and at which text size.
struct HeaderText {
    std::string text;
    i16 h, v; // the start of its baseline
    i16 size;
};
// The texts of the column band for a panel whose list is `right` pixels wide, laid out with
// the fonts in use so that none runs into another: the column titles centred on their
// columns on two staggered rows ("show", "labl", "ribn" and "group" low, "side", "::" and
// "col" high), a plus and a minus over each flag column, the chain letter, and the letters
// of the dots and colour pop-ups beside their marks.
std::vector<HeaderText> ControlHeaderTexts(i16 right);

// The layer's name in the header's title band (size 10, baseline 14): centred, cut to the
// room left of the layer pop-up's mark (shown when there is more than one layer).
HeaderText PanelLayerName(const std::string &name, i16 right, bool popUpMark);

// The header rows a click selects: the minus row up to this line, the plus row up to the
// next, the titles below.
constexpr i16 kHeaderMinusRowEnd = 51;
constexpr i16 kHeaderPlusRowEnd = 58;
// Draws the list rows of groups first..end-1 of the layer (0, 0: the visible rows). When
// first is not the scroll value the single row goes to the last visible line (the list
// scrolled down by one row).
i32 Draw_ControlWindow(i16 layer, i32 first, i32 end);
// Sets the scroll range to 0..(groups - visible lines), or 0..0 when every group fits.
void updateControlScrollbar(i16 layer);
// Makes the layer current (the scroll position of the layer left is kept in its record)
// and brings the group into the middle of the list (65535: no group).
void ChangeCurrentControlLayer(i16 layer, u16 group);
// The three pop-ups: each answers the value chosen, or the current one when nothing was.
i32 PopUpChooseLayer(i16 x);
i32 PopUpChooseColor(i16 x, i16 y);
i32 PopUpChooseSurface(i16 x, i16 y);

// A click in the panel that no control took (window coordinates).
i32 DoControlListClick(i16 x, i16 y, i16 layer);
// A mouse-down in the panel's content: the check boxes, the scroll bar, or the list.
void ControlPanelContentClick(Point local);
// The window manager resized the panel to width x height (content with the scroll bar):
// the height is cut to a multiple of 12, the bar and the list follow.
void GrowControlPanel(i16 width, i16 height);

// The colour picker of the header and the list: the index of the colour chosen, or of the
// starting colour (the background's, or the label colour for the label slot) when the
// picker is cancelled.
u32 PickGroupColor();

} // namespace ormex
