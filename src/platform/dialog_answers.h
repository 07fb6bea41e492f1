// Whether a dialog would get an answer now: always on the desktop (a person answers);
// headless, when the next scripted answer is for that dialog (else the dialog would be an
// unforeseen request and fail the run). Lets a caller take a question's safe answer itself
// where a headless run has none to give.
#pragma once
#include "platform/types.h"

namespace ormex {

bool DialogAnswerWaiting(i16 number);

} // namespace ormex
