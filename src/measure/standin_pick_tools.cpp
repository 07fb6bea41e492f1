// Minimal version until the measuring and centring tools land: each tool only enters pick
// mode with its code and prompt (so that the palette shows it active and a second click
// on its button leaves it); no pick is ever delivered to it.
#include <cstdio>

#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"

namespace ormex {

namespace {
u16 Enter(u16 code, const char* prompt) {
    InitSelectionMode();
    gWait4AtomSelectionFunc = code;
    std::snprintf(gCommunicationString, sizeof gCommunicationString, "%s", prompt);
    return 0;
}
} // namespace

void InitSelectionMode() {
    gWait4AtomSelection = 0;
    gCommunicationString[0] = 0;
    gAnswerString[0] = 0;
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication;
}

u16 Distance() { return Enter(0, "Pick one atom (or hit 'esc')"); }
u16 Angle() { return Enter(1, "Pick center atom (or hit 'esc')"); }
u16 Torsion() { return Enter(2, "Pick one atom (or hit 'esc')"); }
u16 ComputeTorsion() { return Enter(2, "Pick 1st atom (or hit 'esc')"); }
u16 Provenance() { return Enter(3, "Pick one atom (or hit 'esc')"); }
i32 DisplayRadius() { return Enter(4, "Pick one atom (or hit 'esc')"); }
u16 CenterOnAtom() { return Enter(5, "Pick atom (or hit 'esc')"); }
u16 FitLayer() { return Enter(6, "Pick 1st atom (static model)"); }

} // namespace ormex
