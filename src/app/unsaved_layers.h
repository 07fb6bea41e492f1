// Layers with changes that are not saved, and the question asked before they are closed.
//
// The frame keeps, for each layer, a digest of its content (its groups and their atoms:
// names, residue numbers, chains and positions to 0.001 A, a saved file's precision) as it
// was when the layer was read from a
// file or last saved. A layer whose digest differs, or one made inside the program and
// never saved (a built model, a merged layer), has unsaved changes. Colours, selection,
// display flags and the view are not counted.
//
// On the desktop, closing such layers (File > Close and its key, Close Selected Layers,
// Close All, the close box of the 3D view) and quitting (File > Quit, the window manager's
// close of the menu bar) first ask "Save / Don't Save / Cancel". A quit signal cannot wait
// for an answer: the changed layers are written into the user's "recovered" folder and the
// program quits. A headless run asks nothing and keeps nothing (its scripts save what they
// mean to keep).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// Ask before unsaved layers are closed (set on the desktop at start-up; off after a reset).
extern bool gAskAboutUnsavedLayers;

// The digest of a layer's content (see above).
u64 LayerContentDigest(i16 layer);
// The layer's content as it is now counts as saved.
void NoteLayerSaved(i16 layer);
// The layer differs from its last load or save (or was never loaded nor saved).
bool LayerHasUnsavedChanges(i16 layer);

enum class CloseVerb { kClose, kQuit };
// Before layers are closed or the program quits: true when the caller may go on (nothing
// to ask, the changed layers saved, or the user said Don't Save), false when the user
// cancelled (Cancel, Escape, the close box, a save chooser cancelled or a save that
// failed): nothing is closed then. Asks only when gAskAboutUnsavedLayers is set.
bool ConfirmClosingLayers(const std::vector<i16> &layers, CloseVerb verb);
// Every layer, for Close All and Quit.
std::vector<i16> AllLayers();

// A quit signal: each changed layer is written as "NAME-recovered-DATE.pdb" into the
// user's "recovered" folder (beside usrstuff) and its path said on standard error. The folder
// is one of the program's own (made with mode 700, reached along links of the running user or
// root only; made by a run as root in another user's folder, that user's), and each copy a
// new file that replaces nothing (a taken name gives "-2", "-3" ...). A layer that could not
// be kept is said on standard error with the reason; none is kept elsewhere. Answers the
// files written. Does nothing unless gAskAboutUnsavedLayers is set.
std::vector<std::string> KeepUnsavedLayersForQuit();

} // namespace ormex
