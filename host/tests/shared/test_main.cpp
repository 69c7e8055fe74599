// The main of the GoogleTest programs. CTest runs a program's cases in
// batches (several cases of one suite in one process, see
// cmake/R740TestBatches.cmake), so a case skipped with GTEST_SKIP cannot be
// told from the output: a batch whose every case was skipped ends with its own
// code, which CTest reports as skipped; a batch with a case that ran and
// passed beside skipped ones passes, and any failure fails it.
#include <gtest/gtest.h>

namespace {
// CTest's SKIP_RETURN_CODE of the batches (R740TestBatches.cmake).
constexpr int kAllSkipped = 77;
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (result == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) {
        return kAllSkipped;
    }
    return result;
}
