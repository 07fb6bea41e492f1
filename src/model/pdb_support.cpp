// The progress-window protocol of long operations.
#include "model/pdb_support.h"

#include "core/progress.h"
#include "core/window_record.h"

namespace ormex {

ProgressGuard::ProgressGuard() : wasOpen_(ProgressBar.window != nullptr) {}

void ProgressGuard::Close() {
    if (wasOpen_ || !ProgressBar.window) return;
    KillWindow(&ProgressBar);
    ProgressBar.window = nullptr;
}

} // namespace ormex
