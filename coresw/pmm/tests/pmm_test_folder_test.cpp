// The tests' data folders do not pile up: a folder left by a process that
// ended by _exit goes when the next folder is made.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pmm_test_folder.h"

TEST(PmmTestFolder, AFolderLeftByAnExitedProcessIsRemovedByTheNext) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        auto* left = new PmmTestFolder;  // never destroyed: the child ends by _exit
        const std::string& p = left->path;
        (void)!::write(fds[1], p.data(), p.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[512];
    std::string left;
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) left.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(std::filesystem::is_directory(left));

    PmmTestFolder next;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::is_directory(next.path));
}
