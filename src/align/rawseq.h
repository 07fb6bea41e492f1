// Raw-sequence layers in the alignment.
#pragma once

namespace ormex {

// Turns the first raw-sequence layer into an ordinary alignment member.
void DoMoveRawToStruct();

} // namespace ormex
