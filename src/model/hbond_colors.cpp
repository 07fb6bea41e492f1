// Colour indices of the records of the H-bond list: the named colours strong H-bond,
// weak H-bond and clash.
#include "model/hbond.h"
#include "settings/colors.h"

namespace ormex {

u32 HbondNamedColor(int named) {
    return (named >= 0 && named < kNamedColorCount) ? gIndexColor[named] : 0;
}

} // namespace ormex
