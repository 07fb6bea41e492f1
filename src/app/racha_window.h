// The Ramachandran plot window: phi (across) and psi (up) of the selected residues of the
// current layer over the outlines of the favoured and allowed regions, the residues under
// the mouse in the window's top strip, a drag of a residue's point that turns the backbone
// (undo code 5), and the torsions written to a text file.
//
// Plot geometry, from the window's content (width, height): W = width - 80,
// H = height - 80, the frame from (40, 40) to (W + 40, H + 40); (phi, psi) is drawn at
// x = 40 + W (phi + 180) / 360, y = 40 + H (180 - psi) / 360.
#pragma once
#include "platform/types.h"

namespace ormex {

// Zone outlines drawn: 0 none, 1 every zone, 2 core zones only (Tab in the window steps it).
extern u16 gRamaShowZones;

// The torsions of the residue dragged last, before the drag (undo code 5); omega 999.99
// leaves omega alone.
struct PhiPsiUndoRecord {
    i16 layer;
    u16 group;
    f64 omega, phi, psi;
};
extern PhiPsiUndoRecord undoOmgPhiPsi;

// The window's least content, each way (its grow limits).
constexpr i16 kRachaLeastSize = 200;

// Opens (or shows) the window "Ramachandran Plot" for the layer, rebuilds its points and
// asks for the plot's redraw; 1 when the window cannot be created, else 0. A window that
// opens takes the size its record keeps (the preferences' or the last one's), moved to a
// free place; a size the screen has no room for is made smaller with its plot's
// proportions (RachaContentWithin), and the record takes the size the window opens at.
u32 DrawRacha(i16 layer);
// The content (0, 0, height, width) of a plot of `content`'s size made to lie within
// width x height: the same size when it does, else the largest whose plot (W x H, the
// content less 80 pixels each way) keeps the proportions of `content`'s, so that a degree
// of phi and one of psi keep their lengths' ratio. Never below kRachaLeastSize each way
// unless the bounds are smaller.
Rect RachaContentWithin(const Rect &content, i32 width, i32 height);
// Draws the whole plot of the layer now (nothing while the window is closed). The points
// are taken afresh from the layer's coordinates.
void RachaPlot(i16 layer, u8 toWindow);
// Shows the residues under the mouse in the top strip; the first one's group, -1 when none.
i32 RachaFeedback(i16 layer);
// Shows the residues under the mouse when the pointer moved since the last call (the
// cursor pass, while the window is in front).
void RachaHover();
// A click in the plot at (h, v): with centreOnly the view is centred on the residue there;
// otherwise its point follows the mouse while the button is held and the backbone turns
// with it (key C or 0 held: phi stays; N or 9: psi stays).
void RachaClick(i16 layer, i16 h, i16 v, u8 centreOnly);
// One step of that drag: the residue's phi and psi become those of (h, v) (clamped to the
// plot), except a torsion held by keys (DoGetKey bits). True when the backbone turned.
bool RachaDragTo(i16 layer, u16 group, i16 h, i16 v, i32 keys);
// Appends the torsions of the selected residues to a text file (tab-separated: layer,
// residue, class, omega, phi, psi).
void DumpPhiPsi(i16 layer, const char *path);
// Asks where to save the plot window as a PNG image and writes it there.
void SaveRachaPict();
// Frees the plot's point buffer and forgets it.
void FreeRachaPoints();

// Window pixel of a torsion pair, and the pair at a window pixel, for the window's size now.
void RachaPixelOf(f64 phi, f64 psi, i16 *x, i16 *y);
void RachaAnglesAt(i16 x, i16 y, f64 *phi, f64 *psi);

} // namespace ormex
