// The remote services' dialogs: the network settings (dialog 167) and the Import window.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kNetworkDialog = 167;
constexpr i16 kImportDialog = 301;
constexpr i16 kPasswordDialog = 302;
constexpr i16 kModelServerDialog = 143;

// The two download servers and the local PDB folder: item 4 host and 5 port of the main
// server, 6 the local PDB folder, 14 host and 15 port of the second server. OK stores the
// fields (hosts cut to 31 characters; a port that is not a number from 0 to 65535 is
// refused with a message and not stored; a folder too long for the path buffer is refused
// with FileNameTooLongNote and the folder kept). 0 OK, 1 Cancel.
i32 DoNetworkDlog();
// The Import window: a text field (item 4) and one button per import kind (control IDs 1,
// 5 to 12, 18, 20 and 21). A kind button copies the field (at most 96 characters) into text
// (97 bytes or more) and answers the kind; Cancel answers 0.
i16 DoImportDlog(char *text);

// The modelling server's client settings (dialog 143): item 4 the submission address, 5 the
// template-search address, 6 the user name (selected at the start), 7 the e-mail, 8 the check
// box. OK stores the texts (cut to their fields) and the box; Cancel nothing. 0 OK, 1 Cancel.
i32 DoKeldaModelPrefsDlog();
// The password window: a field shown as dots (item 4); OK copies at most 32 characters into
// buf (33 bytes or more). 0 OK, 1 Cancel. The password is never shown, logged or saved.
i32 DoPasswordDlog(char *buf);

} // namespace ormex
