// Minimal version until the alignment window lands: a remote alignment's answer is not read.
#include "core/alerts.h"
#include "net/import.h"

namespace ormex {

void UpdateAlignmentSelection() {
    ShowMessage("Sorry, remote alignments cannot be read in this version.", 0);
}

} // namespace ormex
