// Minimal version until the layer-choice windows land: the layers the command proposes are
// accepted (with two layers loaded, the first and the second).
#include "align/match.h"
#include "dialogs/rms_dialog.h"
#include "model/records.h"

namespace ormex {

u32 DoRMSDlog(u32) {
    if (nbLayer < 2) {
        gRMSlayer1 = 0;
        gRMSlayer2 = 1;
    }
    return 0;
}

} // namespace ormex
