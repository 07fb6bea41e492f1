// The remote alignment of the selected columns: the request "AlignSelection.txt" posted to
// the remote aligner, and its answer "AlignSelectionResult.txt" read into the alignment.
#include <string>

#include "align/align_export.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "net/import.h"
#include "net/modelling_server.h"

namespace ormex {

void DoRemoteAlignSelection() {
    i32 lo = 0, hi = 0;
    if (!SelectedColumnRange(&lo, &hi)) {
        if (!AskUserYesNo("No section of the alignment is selected - Should I realign all ?"))
            return;
        lo = 0;
        hi = 65534;
    }
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "AlignSelection.txt");
    if (!path[0] || WriteAlignmentText(path, FormatAlignSelectionRequest(lo, hi)) != 0) return;
    DoSubmitRemoteAlignSelection(path);
    gMustRedrawWindow |= kRedrawAlignment;
}

void UpdateAlignmentSelection() {
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "AlignSelectionResult.txt");
    if (!path[0]) return;
    if (UpdateAlignmentSelection(path) == 0) gMustRedrawWindow |= kRedrawAlignment;
}

} // namespace ormex
