// The command line: options, start URL, run directory and usage text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "SimDevice.h"
#include "SimConfig.h"
#include "SimConfigInternal.h"
#include "host/settings.h"
#include "sim_test_env.h"

namespace {

std::mutex g_warningsLock;
std::vector<std::string> g_warnings;

void CollectWarning(const char* text) {
    std::lock_guard<std::mutex> lock(g_warningsLock);
    g_warnings.push_back(text);
}

class CommandLineTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        g_warnings.clear();
        DeviceWarningSetHook(&CollectWarning);
        const char* home = std::getenv("R740_HOME");
        hadHome_ = home != nullptr;
        home_ = home ? home : "";
    }
    void TearDown() override {
        DeviceWarningSetHook(nullptr);
        ::unsetenv("R740_OPTIONS");
        if (hadHome_) {
            ::setenv("R740_HOME", home_.c_str(), 1);
        } else {
            ::unsetenv("R740_HOME");
        }
        SimTestEnv::TearDown();
    }

private:
    bool hadHome_ = false;
    std::string home_;
};

std::string Setting(const char* name) { return SimConfigGet()->GetString(name); }

const char kProgram[] = "/opt/velto/r740/bin/Dorvane";
const char kRunDir[] = "/opt/velto/r740/bin/";

TEST_F(CommandLineTest, Options) {
    struct Expect {
        const char* property;
        const char* value;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the program's path
        std::vector<Expect> properties;
        const char* startUrl;  // null: none
        std::vector<std::string> warnings;
        bool help;
    };
    const std::string title25 = "Twenty-five characters!!!";
    const std::string longName(300, 'z');
    const Case cases[] = {
        {"no arguments", {}, {{"rundir", kRunDir}}, nullptr, {}, false},
        {"proxy without port", {"-http_proxy", "host"}, {{"HttpProxy", "host:8080"}}, nullptr, {}, false},
        {"proxy with port", {"-http_proxy", "host:3128"}, {{"HttpProxy", "host:3128"}}, nullptr, {}, false},
        {"option names ignore case", {"-HTTP_Proxy", "h"}, {{"HttpProxy", "h:8080"}}, nullptr, {}, false},
        {"help", {"-help"}, {}, nullptr, {}, true},
        {"help then a URL", {"-HELP", "http://start"}, {}, "http://start", {}, true},
        {"unknown option",
         {"-bogus"},
         {},
         nullptr,
         {"Device Warning: command line property not recognized: bogus"},
         false},
        {"long unknown option cut to 255",
         {"-" + longName},
         {},
         nullptr,
         {"Device Warning: command line property not recognized: " + longName.substr(0, 255)},
         false},
        {"gateway with port",
         {"-wap_gateway", "10.1.1.1:9203"},
         {{"WapGatewayIPAddress", "10.1.1.1"}, {"WapConnectionMode", "secure_connection_oriented"}},
         nullptr,
         {},
         false},
        {"gateway without port",
         {"-wap_gateway", "10.1.1.1"},
         {{"WapGatewayIPAddress", "10.1.1.1"}, {"WapConnectionMode", ""}},
         nullptr,
         {},
         false},
        {"title of 25 characters", {"-title", title25}, {{"title", "Twenty-five charact"}}, nullptr, {}, false},
        {"unknown language",
         {"-language", "klingon"},
         {{"language", ""}, {"language_pack", "mos_data.ppm"}, {"language_id", "35"}},
         nullptr,
         {},
         false},
        {"canadian french",
         {"-language", "CANADIAN_FRENCH"},
         {{"language", "CANADIAN_FRENCH"}, {"language_id", "38"}},
         nullptr,
         {},
         false},
        {"ontop then a URL", {"-ontop", "http://start/page"}, {{"ontop", "true"}}, "http://start/page", {}, false},
        {"heapsize takes the URL as its value",
         {"-vm_port", "3000", "-heapsize", "http://start/page"},
         {{"heapsize", "0"}, {"vm_port", "3000"}},
         nullptr,
         {},
         false},
        {"traceall consumes the next option",
         {"-traceall", "-ontop"},
         {{"tracegc", "true"}, {"tracenetworking", "true"}, {"ontop", "false"}},
         nullptr,
         {},
         false},
        {"heapsize last", {"-heapsize"}, {{"heapsize", "0"}}, nullptr, {}, false},
        {"rundir is not an option",
         {"-rundir", "/some/folder"},
         {{"rundir", kRunDir}},
         "/some/folder",
         {"Device Warning: command line property not recognized: rundir"},
         false},
        {"command port", {"-commandport", "5000"}, {{"commandPort", "5000"}}, nullptr, {}, false},
        {"only the last plain argument counts",
         {"first", "-debugger", "second"},
         {{"debugger", "true"}},
         "second",
         {},
         false},
        {"several options",
         {"-inbox", "/in", "-outbox", "/out", "-classpath", "a.jar:b.jar", "-parent_port", "4711", "-provisioning",
          "-protocol", "WAP", "-tracegc"},
         {{"inbox", "/in"},
          {"outbox", "/out"},
          {"classpath", "a.jar:b.jar"},
          {"parent_port", "4711"},
          {"provisioning", "true"},
          {"protocol", "WAP"},
          {"tracegc", "true"},
          {"traceframes", "false"}},
         nullptr,
         {},
         false},
        {"a lone dash", {"-"}, {}, nullptr, {"Device Warning: command line property not recognized: "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfigResetForTest();
        g_warnings.clear();
        std::vector<std::string> args = {kProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SimCommandLineSetArgs(args);
        SimCommandLine* line = SimCommandLineGet();
        ASSERT_NE(line, nullptr);
        for (const Expect& e : c.properties) EXPECT_EQ(Setting(e.property), e.value) << e.property;
        if (c.startUrl) {
            ASSERT_NE(line->startUrl, nullptr);
            EXPECT_STREQ(line->startUrl, c.startUrl);
        } else {
            EXPECT_EQ(line->startUrl, nullptr);
        }
        EXPECT_EQ(g_warnings, c.warnings);
        EXPECT_EQ(line->help, c.help ? 1 : 0);
        EXPECT_EQ(line->stop, 0);
        EXPECT_EQ(line->uiStartUrl, nullptr);
        EXPECT_STREQ(line->peerAddress, "127.0.0.1");
        EXPECT_EQ(SimCommandLineStopRequested(), 0);
    }
}

TEST_F(CommandLineTest, CommandPortSwitchesTheStandardUiOn) {
    WriteIni("[UI]\nUIUseStandard=OFF\n");
    SimCommandLineSetArgs({kProgram, "-commandport", "5000"});
    SimCommandLineGet();
    SimIniSettingsRead();
    EXPECT_TRUE(SimUIUseStandard());
}

TEST_F(CommandLineTest, RunDirectoryFromTheProgramPath) {
    struct Case {
        const char* program;
        const char* rundir;
    };
    const Case cases[] = {{"/usr/lib/r740/Dorvcon", "/usr/lib/r740/"}, {"./Dorvane", "./"}, {"Dorvane", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SimConfigResetForTest();
        SimCommandLineSetArgs({c.program});
        SimCommandLineGet();
        EXPECT_EQ(Setting("rundir"), c.rundir);
    }
}

TEST_F(CommandLineTest, ParsedOnceUntilReset) {
    SimCommandLineSetArgs({kProgram, "http://one"});
    SimCommandLine* first = SimCommandLineGet();
    EXPECT_EQ(SimCommandLineGet(), first);
    EXPECT_STREQ(first->startUrl, "http://one");
}

TEST_F(CommandLineTest, FirstUseFromSeveralThreadsParsesOnce) {
    SimCommandLineSetArgs({kProgram, "-bogus"});
    std::atomic<SimCommandLine*> seen[6] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = SimCommandLineGet(); });
    for (auto& t : threads) t.join();
    for (auto& slot : seen) EXPECT_EQ(slot.load(), SimCommandLineGet());
    std::lock_guard<std::mutex> lock(g_warningsLock);
    EXPECT_EQ(g_warnings.size(), 1u);
}

// In a program that is not one of the launchers, the options come from
// R740_OPTIONS and the run directory from R740_HOME or the settings store.
TEST_F(CommandLineTest, OptionsFromTheEnvironment) {
    ::setenv("R740_OPTIONS", "-title \"My  phone\" -ontop  http://start/x", 1);
    ::setenv("R740_HOME", "/srv/r740", 1);
    SimCommandLine* line = SimCommandLineGet();
    EXPECT_EQ(Setting("title"), "My  phone");
    EXPECT_EQ(Setting("ontop"), "true");
    EXPECT_EQ(Setting("rundir"), "/srv/r740/");
    ASSERT_NE(line->startUrl, nullptr);
    EXPECT_STREQ(line->startUrl, "http://start/x");

    // A trailing '/' is not doubled.
    SimConfigResetForTest();
    ::setenv("R740_HOME", "/srv/r740/", 1);
    SimCommandLineGet();
    EXPECT_EQ(Setting("rundir"), "/srv/r740/");
}

TEST_F(CommandLineTest, RunDirectoryFromTheSettingsStore) {
    ::unsetenv("R740_HOME");
    ASSERT_TRUE(host::registry_write("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home", "/home/sdk/r740"));
    SimCommandLine* line = SimCommandLineGet();
    EXPECT_EQ(Setting("rundir"), "/home/sdk/r740/");
    EXPECT_EQ(line->startUrl, nullptr);
    // Neither: the default stays.
    SimConfigResetForTest();
    std::filesystem::remove(Dir() + "/config/r740/registry.ini");
    SimCommandLineGet();
    EXPECT_EQ(Setting("rundir"), "");
}

TEST(CommandLineSources, LauncherPrograms) {
    EXPECT_TRUE(SimIsLauncherProgram("/opt/r740/Dorvane"));
    EXPECT_TRUE(SimIsLauncherProgram("/opt/r740/Dorvcon"));
    EXPECT_TRUE(SimIsLauncherProgram("Dorvane"));
    EXPECT_FALSE(SimIsLauncherProgram("/usr/lib/jvm/bin/java"));
    EXPECT_FALSE(SimIsLauncherProgram("/opt/Dorvane/java"));
    EXPECT_FALSE(SimIsLauncherProgram("/opt/r740/dorvane"));
    EXPECT_FALSE(SimIsLauncherProgram(""));
}

TEST(CommandLineSources, SplitOptions) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"   ", {}},
        {"-ontop", {"-ontop"}},
        {" -title  \"a b\"\turl ", {"-title", "a b", "url"}},
        {"-title \"\" x", {"-title", "", "x"}},
        {"pre\"fix suf\"fix", {"prefix suffix"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(SimSplitOptions(c.text), c.args);
    }
}

// ---- Usage text ----

TEST(UsageText, ExactStartLengthAndOrder) {
    char buffer[4048];
    std::memset(buffer, 'x', sizeof buffer);
    SimUsageText(buffer, sizeof buffer);
    const std::string text = buffer;
    EXPECT_EQ(text.size(), 2174u);
    EXPECT_EQ(text.rfind("The application supports the following arguments:\n\n"
                         "-help\t\t\tShow help on supported command line parameters and exit.\n",
                         0),
              0u);
    EXPECT_NE(text.find("-parent_port\t\tSpecifies a TCP/IP port to which the simulator must connect and \n"
                        "\t\t\texit from when the port is closed."),
              std::string::npos);
    const char* order[] = {"-help", "-wap_gateway", "-language", "-ontop", "-title", "-inbox", "-outbox",
                           "-heapsize", "-provisioning", "-protocol", "-http_proxy", "-commandport",
                           "-parent_port", "-classpath", "-vm_port", "-debugger", "-tracememoryallocation\t",
                           "-tracegc\t", "-tracegcverbose", "-traceclassloading\t", "-traceclassloadingverbose",
                           "-traceverifier", "-tracestackmaps", "-tracebytecodes", "-tracemethodcalls\t",
                           "-tracemethodcallsverbose", "-tracestackchunks", "-traceframes", "-traceexceptions",
                           "-traceevents", "-tracemonitors", "-tracethreading", "-tracenetworking", "-traceall"};
    std::size_t last = 0;
    for (const char* option : order) {
        const std::size_t at = text.find(std::string("\n") + option);
        ASSERT_NE(at, std::string::npos) << option;
        EXPECT_GT(at, last) << option;
        last = at;
    }
    const std::string tail = "\n-traceall\t\t\tEnable all traces.\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The usage lists exactly the options that work: each one it names is taken
// without a warning, and it names as many as the command line takes (33 and
// -help), none twice.
TEST_F(CommandLineTest, UsageListsExactlyTheOptionsTaken) {
    char buffer[4048];
    SimUsageText(buffer, sizeof buffer);
    std::vector<std::string> listed;
    const std::string text = buffer;
    for (std::size_t at = text.find("\n-"); at != std::string::npos; at = text.find("\n-", at + 1)) {
        const std::size_t end = text.find('\t', at);
        ASSERT_NE(end, std::string::npos);
        listed.push_back(text.substr(at + 2, end - at - 2));
    }
    EXPECT_EQ(listed.size(), 34u);
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (const std::string& option : listed) {
        SCOPED_TRACE(option);
        SimConfigResetForTest();
        g_warnings.clear();
        SimCommandLineSetArgs({kProgram, "-" + option, "1"});
        SimCommandLine* line = SimCommandLineGet();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
        if (option == "help") EXPECT_EQ(line->help, 1);
    }
    // An option the usage does not list is refused.
    g_warnings.clear();
    SimCommandLineSetArgs({kProgram, "-new"});
    SimCommandLineGet();
    EXPECT_EQ(g_warnings, std::vector<std::string>{"Device Warning: command line property not recognized: new"});
}

TEST(UsageText, CutToTheBuffer) {
    char small[21];
    std::memset(small, 'x', sizeof small);
    SimUsageText(small, sizeof small);
    EXPECT_STREQ(small, "The application supp");
    char one = 'x';
    SimUsageText(&one, 1);
    EXPECT_EQ(one, '\0');
    SimUsageText(nullptr, 4048);  // writes nothing
    SimUsageText(small, 0);
    EXPECT_STREQ(small, "The application supp");
}

}  // namespace
