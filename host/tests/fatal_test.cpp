/*
 * Checks that host::fatal and HOST_ASSERT print their text to stderr and end the process with
 * kFatalExitCode, while HOST_CHECK reports, counts and goes on. The ending calls run in a death
 * test's child process; the continuing ones run here with stderr captured.
 */
#include <gtest/gtest.h>

#include "host/fatal.h"

namespace {

TEST(HostFatalDeathTest, FatalEndsTheProcessWithAFailureCode) {
    // The threadsafe style runs the test program anew for the child instead of going on from a
    // bare fork, so locks held by other threads cannot hang it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(host::fatal("Velto Phone software", "Too Many Things"),
                ::testing::ExitedWithCode(host::kFatalExitCode),
                "Velto Phone software: Too Many Things");
}

TEST(HostFatalDeathTest, AssertionReportsExpressionFileAndLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int handle = 0;
    EXPECT_EXIT(HOST_ASSERT(handle != 0), ::testing::ExitedWithCode(host::kFatalExitCode),
                "Assertion failed: handle != 0, file .*fatal_test.cpp, line [0-9]+");
}

TEST(HostAssert, CheckReportsCountsAndContinues) {
    // Compared as a difference, because other cases in the same process may already have raised
    // the count.
    const unsigned long before = host::assert_report_count();
    int handle = 0;
    ::testing::internal::CaptureStderr();
    const bool ok = HOST_CHECK(handle != 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // A check that holds adds no report, so the count below rises by exactly one.
    EXPECT_TRUE(HOST_CHECK(handle == 0));
    EXPECT_EQ(host::assert_report_count(), before + 1);
    EXPECT_NE(err.find("Assertion failed: handle != 0, file "), std::string::npos) << err;
}

// The file is named by its path in the project, whichever folder the tree
// was built in.
TEST(HostAssert, TheFileIsItsPathInTheProject) {
    int handle = 0;
    ::testing::internal::CaptureStderr();
    // The expected line is counted from here: the check must stay directly below this statement.
    const int line = __LINE__ + 1;
    (void)HOST_CHECK(handle != 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Assertion failed: handle != 0, file host/tests/fatal_test.cpp, line " + std::to_string(line) + "\n");
}

// The brackets show where the hook's text begins and ends: a trailing newline in it would break
// the match below.
void log_hook(const char* line) { std::fprintf(stderr, "HOOK<%s>\n", line); }

TEST(HostFatalDeathTest, LogHookSeesTheText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::set_fatal_log_hook(log_hook);
            host::fatal("Cap", "text");
        },
        ::testing::ExitedWithCode(host::kFatalExitCode), "HOOK<Cap: text>");
}

}  // namespace
