// The launchers' names, VM lookup and failures to start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "JavaLauncher.h"

namespace {

TEST(Launcher, BaseNames) {
    const struct {
        const char* file;
        const char* base;
    } cases[] = {{"Tool_debug", "Tool"}, {"Tool.bin", "Tool"}, {"a_b_c", "a_b"}, {"Dorvane", "Dorvane"}};
    for (const auto& c : cases) EXPECT_EQ(LauncherBaseName(c.file), c.base) << c.file;
}

TEST(Launcher, ProgramFolderIsTheExecutablesOwn) {
    const std::string folder = LauncherProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
}

TEST(Launcher, FindsTheVmLibrary) {
    const std::string jvm = JavaLauncher::FindJre();
    ASSERT_FALSE(jvm.empty());
    EXPECT_NE(jvm.find("libjvm.so"), std::string::npos);
    EXPECT_EQ(JavaLauncher::LoadJvm("/nonexistent/libjvm.so"), nullptr);
    EXPECT_NE(JavaLauncher::LoadJvm(jvm), nullptr);
}

}  // namespace
