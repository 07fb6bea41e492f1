// Minimal version until the sequence-file readers land: no sequence is read.
#include "model/sequence_in.h"

namespace ormex {

i32 processSeq(u32* nextPos) {
    if (nextPos) *nextPos = 0;
    return 1;
}

i32 processNTSeq(u32* nextPos) {
    if (nextPos) *nextPos = 0;
    return 1;
}

} // namespace ormex
