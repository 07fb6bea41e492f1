// The three-point layer fit tool. It enters pick mode with its code and prompt (so that the
// palette shows it active and a second click on its button leaves it); a pick is stored.
// The fit itself on three picked pairs is not done yet.
#include "measure/pick.h"
#include "measure/pick_tools.h"

namespace ormex {

u16 FitLayer() {
    if (gWait4AtomSelection != kNoPick) return 0;
    return EnterPickTool(6, "Pick 1st atom (static model)");
}

} // namespace ormex
