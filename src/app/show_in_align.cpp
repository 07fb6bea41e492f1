// Bringing a group into view in the alignment window.
#include "app/keyboard.h"
#include "app/scroll_views.h"

namespace ormex {

void ShowAAinAlign(i16 layer, u16 group) {
    ScrollAlignmentToGroup(layer, group);
}

} // namespace ormex
