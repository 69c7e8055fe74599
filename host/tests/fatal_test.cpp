#include <gtest/gtest.h>

#include "host/fatal.h"

namespace {

TEST(HostFatalDeathTest, FatalEndsTheProcessWithAFailureCode) {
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
