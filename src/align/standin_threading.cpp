// Minimal version until threading and the multimer link land: nothing is threaded and no
// chain is linked.
#include "align/threading.h"

namespace ormex {

void ThreadRefOntoQuery(i16, i16) {}
u32 MultimerLink() {
    return 1;
}

} // namespace ormex
