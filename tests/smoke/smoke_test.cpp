// The build links the core library and the test harness runs.
#include <gtest/gtest.h>

#include "core/alerts.h"

TEST(Build, CoreLinks) {
    ormex::ShowMessageCode("build check", 1, 0);
    SUCCEED();
}
