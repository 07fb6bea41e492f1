// The main function of the test programs. CTest runs the tests of a program in batches (a
// suite, or one long test, per run: cmake/OrmexTestBatches.cmake), so a run that skipped
// every test it ran (the full data set missing) ends with the status CTest counts as
// skipped; a run in which one test passed or failed ends as GoogleTest says, and its output
// names the tests it skipped.
#include <gtest/gtest.h>

namespace {
// SKIP_RETURN_CODE of the batches (cmake/OrmexTestBatches.cmake).
constexpr int kEverythingSkipped = 77;
} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) {
        return kEverythingSkipped;
    }
    return status;
}
