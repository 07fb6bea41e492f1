// Opening structure files into layers (File > Open PDB File, recent files, documents given
// to the program, scripts, imports).
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Loads the structure or sequence file at path as new layers through LoadDocument
// (render/load_document.h), with the frame's part around it: the graphic window's name,
// the windows of a first load (OpenWindows), the recent-files entry and the load log in a
// text window when the settings ask for it. rawSequence is LoadOptions::rawSequence (0 a
// structure file, 1 protein sequences, 2 nucleotide sequences). finish 1 does the whole
// load; 0 reads the first model only, applies its loading preferences and returns with
// gBusy still set. 0 when at least one layer was loaded, 1 when nothing was (missing file,
// refused, no free layer).
u32 OpenDocumentFile(const std::string &path, u8 finish, u8 rawSequence = 0);
// OpenDocumentFile for the path in gPathAndFilename. kind 100: the path is already there;
// any other kind goes through the open dialog (showDialog 1) or takes the path already
// there (0). After a load that read the file to its end the buffer holds the file's
// absolute path. rawSequence as for OpenDocumentFile. 1 also when the dialog was cancelled.
u32 DoOpen(u16 kind, u8 showDialog, u8 finish, u8 rawSequence = 0);
// Loads the MOL or SD file named in gPathAndFilename (every record) as a new
// compound-library layer; on success records it among the recent files, places the layer in
// the alignment order and opens the windows of a first load. 0 loaded, 1 nothing loaded
// (the new layer is removed again; no free layer: a note).
u32 DoOpenMol();
// The windows after a load: tool and graphic windows on the first load, centring, the
// side windows asked for by the settings, redraw bits.
void OpenWindows();

} // namespace ormex
