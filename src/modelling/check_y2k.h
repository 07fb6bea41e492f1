// The tyrosine check of the current layer: every tyrosine can be turned into a lysine.
#pragma once

namespace ormex {

// Counts the tyrosines of the current layer and, when the user agrees (the safe answer, no,
// changes nothing), mutates each to a lysine in its best-scoring rotamer. The new side
// chains are final (unknown B-factors, rebuilt flag) and one undo step puts the layer back.
// The layer's selection is the same afterwards.
void DoCheckY2K();

} // namespace ormex
