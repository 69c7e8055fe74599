// The launchers' names, VM lookup and failures to start; a page opened with
// Dorvcon's `open` as the user does it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "JavaLauncher.h"
#include "page_site.h"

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

// ---- Dorvcon as the user runs it ----

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls `done` every 20 ms until it holds or `seconds` have passed.
template <typename Pred>
bool WaitUntil(Pred done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Logged(const std::string& log, const std::string& line) {
    const std::string text = "\n" + ReadFile(log);
    return text.find("\n" + line + "\n") != std::string::npos;
}

// Dorvcon in a process of its own on fresh configuration, state and data
// folders, its commands from a pipe, its output and errors in files.
class DorvconRun {
public:
    explicit DorvconRun(const std::string& scratch) : out_(scratch + "/dorvcon.out"), err_(scratch + "/dorvcon.err") {
        int in[2];
        if (::pipe(in) != 0) return;
        for (const char* folder : {"config", "state", "data"}) std::filesystem::create_directories(scratch + "/" + folder);
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(in[0]);
            input_ = in[1];
            return;
        }
        const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(scratch.c_str()) != 0) ::_exit(90);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
        ::unsetenv("R740_OPTIONS");
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The Java VM uses SIGSEGV itself; it ends through its own exit, which
        // the leak check's tracer does not survive.
        ::setenv("ASAN_OPTIONS",
                 "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:detect_stack_use_after_return=0", 1);
        ::execl(R740_DORVCON, R740_DORVCON, static_cast<char*>(nullptr));
        ::_exit(91);
    }
    ~DorvconRun() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0 && input_ >= 0; }
    bool Type(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The exit code once the process has ended; -1 when a signal ended it
    // or it did not end within `seconds` (it is killed then).
    int Finish(int seconds) {
        int status = 0;
        const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
};

// `open` of a page of a server on 127.0.0.1: the phone's browser asks the
// server for the page and for its picture; "quit" then shuts the emulator
// down cleanly (exit code 0, state 3 once and last). The boot of the whole
// phone takes most of the case's time.
TEST(Dorvcon, OpenLoadsThePageFromTheServer) {
    const PageSite site = PageSiteStart(R740_PAGE_SERVER, R740_PBMTOWBMP);
    ASSERT_FALSE(site.base.empty()) << "the page server did not start";
    std::string scratch = "/tmp/r740-dorvcon-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    SCOPED_TRACE("Dorvcon's folders and output are in " + scratch);
    DorvconRun dorvcon(scratch);
    ASSERT_TRUE(dorvcon.Started());
    ASSERT_TRUE(dorvcon.Type("open " + site.base + "page.html"));
    const bool page = WaitUntil([&] { return Logged(site.log, "GET /page.html"); }, 120);
    EXPECT_TRUE(page) << "the server did not log GET /page.html; it logged:\n" << ReadFile(site.log);
    const bool picture = page && WaitUntil([&] { return Logged(site.log, "GET /pic.wbmp"); }, 30);
    EXPECT_TRUE(picture) << "the server did not log GET /pic.wbmp; it logged:\n" << ReadFile(site.log);
    EXPECT_TRUE(dorvcon.Type("quit"));
    EXPECT_EQ(dorvcon.Finish(90), 0);
    const std::string out = dorvcon.Out(), err = dorvcon.Err();
    EXPECT_NE(out.find("Device state: 2"), std::string::npos) << out;
    std::vector<std::string> states;
    const std::regex state("Device state: [0-9]");
    for (auto i = std::sregex_iterator(out.begin(), out.end(), state); i != std::sregex_iterator(); ++i)
        states.push_back(i->str());
    EXPECT_FALSE(states.empty());
    if (!states.empty()) EXPECT_EQ(states.back(), "Device state: 3") << out;
    EXPECT_EQ(std::count(states.begin(), states.end(), "Device state: 3"), 1) << out;
    for (const char* unexpected : {"Exception", "Warning", "Command failed", "Assertion failed"})
        EXPECT_EQ((out + err).find(unexpected), std::string::npos) << unexpected << " in:\n" << out << err;
    if (!HasFailure()) std::filesystem::remove_all(scratch);
}

}  // namespace
