// The progress-window protocol of the long operations of the loader and the searches: an
// operation closes the window at its end only when it opened it (a nested operation
// leaves it to the outer one).
#pragma once
#include "platform/types.h"

namespace ormex {

class ProgressGuard {
  public:
    ProgressGuard();
    // Closes the progress window when this operation opened it.
    void Close();

  private:
    bool wasOpen_;
};

} // namespace ormex
