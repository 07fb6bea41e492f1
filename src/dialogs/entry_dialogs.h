// Entry dialogs that ask for one value for a command in progress: a line of text, one real
// number, a new name (with chain letter and numbering) for the current layer, and the radius
// of the proximity tools.
#pragma once
#include "platform/types.h"

namespace ormex {

// Dialog numbers (replay files answer them by number). The text entry is a window of its
// own in the original layout; here it is the numbered dialog 300.
constexpr i16 kGetStringDialog = 300;
constexpr i16 kGetRealDialog = 142;
constexpr i16 kRenameDialog = 146;
constexpr i16 kRadiusDialog = 135;
constexpr i16 kRenameHetDialog = 163;
constexpr i16 kPhiPsiDialog = 144;
constexpr i16 kModelsToLoadDialog = 160;

// A line of text: the window is titled `title`, the prompt is item 3 and the field item 4
// (filled with buf). OK copies the field into buf, cut to 96 characters; 0 OK, 1 Cancel
// (buf unchanged). buf holds at least 97 bytes.
i32 DoGetStringDlog(char *buf, const char *title, const char *prompt);
// One real number: the prompt and the field's label, the field (item 4) showing value with
// 3 decimals; OK stores the field into value (an empty field gives 999.99). 0 OK, 1 Cancel.
// The window's title is `title`, "Enter a Number" when none is given.
i32 GetDBL_Dlog(const char *prompt, const char *label, f64 *value, const char *title = nullptr);
// Renames the current control layer: item 4 the name (at most 31 characters), item 5 a new
// chain letter for the selected groups and item 6 the first residue number of the first run
// of selected groups ("-" keeps them). A new chain or numbering drops the layer's distance
// labels, which name the old residues. The graphic window's name field follows the new
// name; the caller renews its title. 0 OK, 1 Cancel (nothing changed).
i32 DoRenameDlog();
// Before the hetero-group rename: 1 (refused, with a message) when the layer has no
// groups, no selected group of kind 'X' or 127, or two of them with different atom counts;
// otherwise 0, after the note "Note: Only HETATM will be considered." when other groups are
// selected too.
u32 CheckSelection(i16 layer);
// Renames the selected hetero groups (kind 127) of the current control layer: item 4 the
// residue name (5 characters), items 5 to 10 the atom names of the first of them, each
// followed by '|', in pieces of 40 characters. OK gives every selected hetero group the
// name and its atom slots the names in order; slots past the end of the list keep theirs.
void DoRenameHETATMDlog();
// The radius of the proximity tools: items 4 to 7 a radio group (gLastGetRealButtonState =
// item - 4, which of the caller's four actions), item 8 gViewSphereRadius (selected at the
// start), item 10 gLastGetRealActForAllLayers. 0 OK, 1 Cancel.
u32 GetRealDlog(u8 kind);
// The backbone angles: items 4 (phi, selected at the start), 5 (psi) and 6 (omega) in
// degrees, starting from the helix's -65, -40 and 180. OK stores the three reals (an empty
// field gives 999.99: that angle is left as it is); a field that is not a number keeps the
// dialog open after a message. 0 OK, 1 Cancel.
i32 DoSetPhiPsiDlog(f64 *phi, f64 *psi, f64 *omega);
// The number of models to read from a file of several (gNbNMR2Load, item 4, selected at the
// start): a whole number from 0 to 32767, else the dialog stays open after a message.
// 0 OK, 1 Cancel (gNbNMR2Load unchanged). The PDB reader asks it through DoNMR2LoadDlog
// once InstallEntryDialogServices has run.
i32 AskModelsToLoad();
void InstallEntryDialogServices();

} // namespace ormex
