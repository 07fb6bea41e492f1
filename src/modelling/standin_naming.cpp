// Minimal version until the naming check lands: no residue is changed.
#include "modelling/naming.h"

namespace ormex {

u32 FixNamingConvention(i16, u16 *) {
    return 0;
}

} // namespace ormex
