// Checks against a reference that take minutes at full size run on small fixtures in the test
// suite, and on the full-size entries as well when ORMEX_FULL_SIZE=1 is in the environment
// (bench/full_size_checks.sh runs them so, in a release build). The check is the same code
// either way; only the entries it runs on change.
#pragma once

#include <cstdlib>
#include <cstring>

namespace ormex::testing_util {

inline bool FullSizeChecks() {
    const char *v = std::getenv("ORMEX_FULL_SIZE");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace ormex::testing_util
