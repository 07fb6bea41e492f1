// The choice of two layers for the fit and RMS commands. There is no window to choose in
// yet: with at most two layers loaded the first and the second are taken, otherwise the
// layers the command proposes stand.
#include "dialogs/rms_dialog.h"
#include "align/match.h"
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
