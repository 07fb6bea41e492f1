// Minimal version until the full implementation lands: messages go to standard error,
// questions answer no, progress never cancels.
#include "settings/alerts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ormex {

void ShowMessage(const char* text, u8 fatal) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    if (fatal) std::exit(1);
}

void ShowMessageCode(const char* text, i32 number, u8 fatal) {
    std::fprintf(stderr, "%s (%d)\n", text ? text : "", number);
    if (fatal) std::exit(1);
}

int AskUserYesNo(const char*) { return 0; }
int AskUserNoYes(const char*) { return 0; }
int DoProgressDlog(u16, f64, f64) { return 0; }
void MyGetIndString(char* buffer, u16) {
    if (buffer) buffer[0] = 0;
}

} // namespace ormex
