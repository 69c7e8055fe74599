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
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "JavaLauncher.h"
#include "host/settings.h"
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

// ---- The Java runtime entry of the settings store ----

constexpr char kJreKey[] = "HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment";

// A settings store of its own (XDG_CONFIG_HOME), no JAVA_HOME and a PATH
// without java, all put back afterwards.
class JreStore : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "JAVA_HOME", "PATH"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::string scratch = "/tmp/r740-jre-store-XXXXXX";
        ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
        scratch_ = scratch;
        std::filesystem::create_directories(scratch_ + "/config/r740");
        std::filesystem::create_directories(scratch_ + "/bin");
        ::setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
        ::unsetenv("JAVA_HOME");
        ::setenv("PATH", (scratch_ + "/bin").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }
    void Store(const std::string& text) { std::ofstream(scratch_ + "/config/r740/registry.ini") << text; }

    std::string scratch_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The store's text: the key's own values, then one section per version
// entry with its values ("" for an entry without values).
std::string JreIni(const std::string& own, const std::vector<std::pair<std::string, std::string>>& versions) {
    std::string text = std::string("[") + kJreKey + "]\n" + own;
    for (const auto& [name, values] : versions) text += std::string("[") + kJreKey + "\\" + name + "]\n" + values;
    return text;
}

TEST_F(JreStore, CurrentVersionThenTheGreatestVersionThenTheKeysOwn) {
    const std::string v255(255, 'x'), v256(256, 'x');
    const std::string lib254 = "/" + std::string(253, 'l'), lib255 = "/" + std::string(254, 'l');
    const struct {
        const char* what;
        std::string ini;
        std::string runtimeLib;
    } cases[] = {
        {"the current version's", JreIni("CurrentVersion=1.3.1\n", {{"1.3.1", "RuntimeLib=/a\n"}, {"1.4", "RuntimeLib=/b\n"}}),
         "/a"},
        {"current version without RuntimeLib: the greatest in byte order",
         JreIni("CurrentVersion=1.2\n", {{"1.10", "RuntimeLib=/j10\n"},
                                         {"1.2", ""},
                                         {"1.3.1", "RuntimeLib=/j131\n"},
                                         {"1.4", "RuntimeLib=/j14\n"}}),
         "/j14"},
        {"current version with an empty RuntimeLib", JreIni("CurrentVersion=1.2\n", {{"1.2", "RuntimeLib=\n"}, {"1.4", "RuntimeLib=/j14\n"}}),
         "/j14"},
        {"current version not there", JreIni("CurrentVersion=9\n", {{"1.4", "RuntimeLib=/j14\n"}, {"1.10", "RuntimeLib=/j10\n"}}),
         "/j14"},
        {"no current version", JreIni("", {{"1.10", "RuntimeLib=/j10\n"}, {"1.3.1", "RuntimeLib=/j131\n"}}), "/j131"},
        {"a longer name after the common part is greater",
         JreIni("", {{"1.4.1", "RuntimeLib=/j141\n"}, {"1.4", "RuntimeLib=/j14\n"}}), "/j141"},
        // Bytes compare unsigned: 0xC3 is above '9'.
        {"bytes above 0x7F", JreIni("", {{"1.\xC3\xA9", "RuntimeLib=/e\n"}, {"1.9", "RuntimeLib=/j19\n"}}), "/e"},
        // The greatest without a RuntimeLib: the lookup ends there.
        {"the greatest without RuntimeLib", JreIni("RuntimeLib=/own\n", {{"1.4", ""}, {"1.3.1", "RuntimeLib=/j131\n"}}), ""},
        {"no version entries: the key's own", JreIni("RuntimeLib=/own\n", {}), "/own"},
        {"no version entries and no value", JreIni("", {}), ""},
        {"no key", "[HKLM\\SOFTWARE\\Other]\nRuntimeLib=/other\n", ""},
        {"a version name of 255 bytes", JreIni("", {{"9" + v255.substr(1), "RuntimeLib=/long\n"}, {"1.4", "RuntimeLib=/j14\n"}}),
         "/long"},
        {"a version name of 256 bytes is not read",
         JreIni("", {{"9" + v256.substr(1), "RuntimeLib=/long\n"}, {"1.4", "RuntimeLib=/j14\n"}}), "/j14"},
        {"a current version of 255 bytes",
         JreIni("CurrentVersion=0" + v255.substr(1) + "\n", {{"0" + v255.substr(1), "RuntimeLib=/cur\n"}, {"1.4", "RuntimeLib=/j14\n"}}),
         "/cur"},
        {"a current version of 256 bytes is not read",
         JreIni("CurrentVersion=0" + v256.substr(1) + "\n", {{"0" + v256.substr(1), "RuntimeLib=/cur\n"}, {"1.4", "RuntimeLib=/j14\n"}}),
         "/j14"},
        {"a RuntimeLib of 254 bytes", JreIni("RuntimeLib=" + lib254 + "\n", {}), lib254},
        {"a RuntimeLib of 255 bytes is not read", JreIni("RuntimeLib=" + lib255 + "\n", {}), ""},
    };
    for (const auto& c : cases) {
        Store(c.ini);
        EXPECT_EQ(JavaLauncher::RuntimeLibOfStore(kJreKey), c.runtimeLib) << c.what;
    }
}

// The store comes before an installed JDK 17, whether or not its file is
// there; the JDK is the last resort.
TEST_F(JreStore, TheStoreComesBeforeTheInstalledJdk) {
    Store(JreIni("", {{"1.4", "RuntimeLib=/missing/1.4/libjvm.so\n"}}));
    EXPECT_EQ(JavaLauncher::FindJre(), "/missing/1.4/libjvm.so");
    Store(JreIni("", {}));
    const std::string jdk = JavaLauncher::FindJre();
    if (!std::filesystem::exists(R740_JVM_LIBRARY)) GTEST_SKIP() << "no JDK installed at " << R740_JVM_LIBRARY;
    EXPECT_NE(jdk.find("17"), std::string::npos) << jdk;
    EXPECT_NE(jdk.find("libjvm.so"), std::string::npos) << jdk;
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
// `program` and `arguments` name another copy of it and what it is given;
// `environment` is set in its process (an empty value unsets).
class DorvconRun {
public:
    explicit DorvconRun(const std::string& scratch, const std::string& program = R740_DORVCON,
                        const std::vector<std::string>& arguments = {},
                        const std::vector<std::pair<std::string, std::string>>& environment = {})
        : out_(scratch + "/dorvcon.out"), err_(scratch + "/dorvcon.err") {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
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
        for (const auto& [name, value] : environment) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::execv(program.c_str(), argv.data());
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

// Dorvcon copied into a folder of its own beside the fixture's interface.jar
// and started by its path, with no JAVA_HOME and no java on the PATH: the VM
// library comes from the settings store. A library that cannot be loaded
// ends it with "Could not resolve" and that path, status 1; one that loads
// (a link to the JDK 17's) runs the fixture's main with the arguments.
TEST(Dorvcon, TakesTheJavaRuntimeFromTheSettingsStore) {
    if (!std::filesystem::exists(R740_JVM_LIBRARY))
        GTEST_SKIP() << "no JDK installed: the build's VM library " << R740_JVM_LIBRARY << " is not there";
    const std::string key = std::string("[") + kJreKey;
    const auto version = [&](const std::string& name, const std::string& lib) {
        return key + "\\" + name + "]\n" + (lib.empty() ? "" : "RuntimeLib=" + lib + "\n");
    };
    // Each case's store; @ stands for the case's folder.
    const struct {
        const char* what;
        std::string ini;
        std::string loaded;  // the path the launcher tries, @ for the folder
        bool starts;
    } cases[] = {
        {"three missing versions",
         key + "]\nCurrentVersion=1.2\n" + version("1.2", "") + version("1.10", "@/jre/1.10/libjvm.so") +
             version("1.3.1", "@/jre/1.3.1/libjvm.so") + version("1.4", "@/jre/1.4/libjvm.so"),
         "@/jre/1.4/libjvm.so", false},
        {"1.4 a link to the JDK's",
         key + "]\nCurrentVersion=1.2\n" + version("1.2", "") + version("1.10", "@/jre/1.10/libjvm.so") +
             version("1.3.1", "@/jre/1.3.1/libjvm.so") + version("1.4", "@/jdk/libjvm.so"),
         "@/jdk/libjvm.so", true},
        {"no versions, the key's own a link to the JDK's", key + "]\nRuntimeLib=@/jdk/libjvm.so\n", "@/jdk/libjvm.so", true},
        {"no versions, the key's own missing", key + "]\nRuntimeLib=@/jre/own/libjvm.so\n", "@/jre/own/libjvm.so", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scratch = "/tmp/r740-dorvcon-jre-XXXXXX";
        ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
        SCOPED_TRACE("its folders and output are in " + scratch);
        const auto here = [&](std::string text) {
            for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, scratch);
            return text;
        };
        for (const char* folder : {"sdk", "bin", "jdk", "config/r740"}) std::filesystem::create_directories(scratch + "/" + folder);
        std::filesystem::copy_file(R740_DORVCON, scratch + "/sdk/Dorvcon");
        std::filesystem::permissions(scratch + "/sdk/Dorvcon", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        std::filesystem::copy_file(R740_FIXTURE_INTERFACE_JAR, scratch + "/sdk/interface.jar");
        std::filesystem::create_symlink(R740_JVM_LIBRARY, scratch + "/jdk/libjvm.so");
        std::ofstream(scratch + "/config/r740/registry.ini") << here(c.ini);

        DorvconRun dorvcon(scratch, scratch + "/sdk/Dorvcon", {"a", "b c"},
                           {{"JAVA_HOME", ""}, {"PATH", scratch + "/bin"}});
        ASSERT_TRUE(dorvcon.Started());
        const int status = dorvcon.Finish(120);
        const std::string out = dorvcon.Out(), err = dorvcon.Err();
        EXPECT_EQ(out.rfind("Velto R740 SDK 1.0 is starting\n", 0), 0u) << out;
        if (c.starts) {
            EXPECT_EQ(status, 0) << out << err;
            EXPECT_NE(out.find("\nFixture main of Java 17: a,b c\n"), std::string::npos) << out << err;
            EXPECT_EQ(err.find("Could not resolve"), std::string::npos) << err;
        } else {
            EXPECT_EQ(status, 1) << out << err;
            EXPECT_EQ(err, "Could not resolve " + here(c.loaded) + "\n");
            EXPECT_EQ(out.find("Fixture main"), std::string::npos) << out;
        }
        if (!HasFailure()) std::filesystem::remove_all(scratch);
    }
}

}  // namespace
