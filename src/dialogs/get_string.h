// The one-line text entry window: a title, a prompt and an edit field.
#pragma once

namespace ormex {

// Dialog number of the text entry window (replay files name it).
constexpr short kGetStringDialog = 300;
// Shows the window with the title, the prompt and the field filled from buf; OK copies at
// most 96 characters of the typed text into buf (97 bytes or more) and answers 0, Cancel
// answers 1 (also when the window cannot be made; buf is then unchanged).
int DoGetStringDlog(char* buf, const char* title, const char* prompt);

} // namespace ormex
