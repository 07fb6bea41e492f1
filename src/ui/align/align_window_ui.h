// The alignment window: every layer's sequence on one line in its alignment columns, with
// the layer names and identity figures on the left, lines of similarity marks, secondary
// structure and codons, the hover feedback that names and blinks the residue under the
// pointer, and the clicks and drags that select residues through the columns.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

// Line kinds of the draw list.
enum : u16 {
    kAlignLineSequence = 0,
    kAlignLineCodons = 1,
    kAlignLineSecondary = 2,
    kAlignLineSimilarity = 3,
    kAlignLineBlank = 4,
    kAlignLineRule = 5,
};
struct AlignLine {
    u16 kind = 0, layer = 0, second = 0;
};
bool operator==(const AlignLine &a, const AlignLine &b);
// The lines the window draws, rebuilt by CreateAlignWindowDrawList.
extern std::vector<AlignLine> gAlignWindowDrawList;

// Layout of the window.
extern u16 gAlignWindowLineHeight; // 11, or 8 with the small font
extern i16 gAlignWindFontSize;     // 12, or 8
constexpr i16 kAlignNamesWidth = 210;
constexpr i16 kAlignStripHeight = 15;
constexpr i16 kAlignPanelHeight = 150;
// Width of a column: 10 pixels, 30 in the codon layout.
i16 AlignColumnWidth();
// Height of the energy panel above the lines: 150 when shown, else 0.
i16 AlignPanelTop();

// Creates (or re-creates) the window at the horizontal scroll value; 0, or 1 when no window
// could be made.
u32 CreateAlignWind(i16 scroll);
void CreateAlignWindowDrawList();
// The content height of a window made now for the lines of the draw list: the energy panel,
// the lines (9 at most once 10 layers are loaded), the room the last line's letters reach
// below it, and the bottom strip.
i16 AlignWindowContentHeight();
void updateAlignVerticalScrollbar();
// Draws window columns first..end-1 of every visible line.
void NewDrawAlignedSeq(i32 first, i32 end);
// The energy panel's texts for the current control layer and the kind gDrawWhichEnergy:
// "E = " and the layer's total with one decimal ("E = not computed" when the layer has no
// values of that kind), and the kind's name (for the pair potential the loaded table's
// name when values exist, else "MeanForce").
void PanelTexts(char *energy, u32 energySize, char *kindName, u32 kindSize);
// Paints the feedback strip and writes the text in it.
void DrawFeedbackBox(const char *text);
// The layer of the visible sequence, codon or structure line under y; -1 when none.
i32 FindLayerFromClickInAlignWind(i16 y);
// Hover feedback at a point of the window: the residue named in the strip and blinked.
void AlignFeedback(u16 x, i16 y);
void RefreshAfterBlink();
// A click: the controls of the window are worked here (-1); else the layer under the
// point, with *group the group at the column under it (0xFFFF when none).
i32 DoAlignWindClick(u16 x, u16 y, u16 *group, i32 doubleClick);
// The column under x.
i32 AlignColumnAt(i32 x);
// The text the strip shows for a residue (name, chain, residue and the RMS to the reference).
void AlignFeedbackText(i16 layer, u16 group, char *out, u32 size);

// The routines the engines and the frame reach through align/align_window.h.
// The window made for the layers there are: its lines rebuilt, its height that of a window
// made now for them (its place and width kept), its scroll bars placed and their ranges set.
void AlignResize();
// A new size of the window (the whole window, scroll bars included) from the user or the
// window manager: the content cut down to whole columns and lines (the window sized to it
// when that differs), the columns and lines it shows counted again, the scroll bars placed
// along its new edges with their ranges (the lines scrolled to the first), and the window
// drawn again. The size is the user's from then on: it is kept when the window is made again
// (gAlignUserHeight).
void AlignGrow(i16 width, i16 height);
// AlignResize when the lines the layers there are give differ from the lines shown.
void AlignFollowLayers();
void AlignAutoScrollVertical(i16 layer);
void AlignRecreate();
i32 AlignVisibleColumns();
void AlignUpdateScrollbar();
// The blink colour of the next feedback: yellow (1) or blue (0).
void AlignFeedbackPhase(u8 yellow);

// Installs the window's routines for the engines and the frame, and registers the Window
// menu item and the alignment items of the Select, Color, File and modelling-server menus.
void RegisterAlignWindow();

} // namespace ormex
