// The phone configuration, its special rules, languages and the settings file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "SimConfig.h"
#include "SimTrace.h"
#include "host/winsock.h"
#include "sim_test_env.h"

namespace {

using ConfigTest = SimTestEnv;

struct DefaultRow {
    const char* name;
    int kind;
    const char* text;  // the value as GetString gives it
};

// Every property, in creation order, with its kind and default.
const DefaultRow kDefaults[] = {
    {"colorDepth", SIM_PROP_INT, "8"},
    {"commandPort", SIM_PROP_INT, "0"},
    {"provisioning", SIM_PROP_BOOL, "false"},
    {"protocol", SIM_PROP_TEXT, ""},
    {"HttpProxy", SIM_PROP_TEXT, ""},
    {"UseHTTPProxy", SIM_PROP_BOOL, "false"},
    {"WapGatewayIPAddress", SIM_PROP_TEXT, ""},
    {"WapConnectionMode", SIM_PROP_TEXT, ""},
    {"WapIsCacheEnabled", SIM_PROP_BOOL, "true"},
    {"PhoneIsSoundEnabled", SIM_PROP_BOOL, "true"},
    {"tracememoryallocation", SIM_PROP_BOOL, "false"},
    {"tracegc", SIM_PROP_BOOL, "false"},
    {"tracegcverbose", SIM_PROP_BOOL, "false"},
    {"traceclassloading", SIM_PROP_BOOL, "false"},
    {"traceclassloadingverbose", SIM_PROP_BOOL, "false"},
    {"traceverifier", SIM_PROP_BOOL, "false"},
    {"tracestackmaps", SIM_PROP_BOOL, "false"},
    {"tracebytecodes", SIM_PROP_BOOL, "false"},
    {"tracemethodcalls", SIM_PROP_BOOL, "false"},
    {"tracemethodcallsverbose", SIM_PROP_BOOL, "false"},
    {"tracestackchunks", SIM_PROP_BOOL, "false"},
    {"traceframes", SIM_PROP_BOOL, "false"},
    {"traceexceptions", SIM_PROP_BOOL, "false"},
    {"traceevents", SIM_PROP_BOOL, "false"},
    {"tracemonitors", SIM_PROP_BOOL, "false"},
    {"tracethreading", SIM_PROP_BOOL, "false"},
    {"tracenetworking", SIM_PROP_BOOL, "false"},
    {"parent_port", SIM_PROP_INT, "0"},
    {"vm_port", SIM_PROP_INT, "2800"},
    {"heapsize", SIM_PROP_INT, "0"},
    {"classpath", SIM_PROP_TEXT, ""},
    {"debugger", SIM_PROP_BOOL, "false"},
    {"language", SIM_PROP_TEXT, ""},
    {"language_pack", SIM_PROP_TEXT, "mos_data.ppm"},
    {"language_id", SIM_PROP_INT, "35"},
    {"ontop", SIM_PROP_BOOL, "false"},
    {"rundir", SIM_PROP_TEXT, ""},
    {"inbox", SIM_PROP_TEXT, ""},
    {"outbox", SIM_PROP_TEXT, ""},
    {"title", SIM_PROP_TEXT, ""},
};

std::string Get(const char* name) { return SimConfigGet()->GetString(name); }

TEST_F(ConfigTest, FortyPropertiesWithTheirDefaultsInOrder) {
    PhoneConfig* config = SimConfigGet();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->Count(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        const DefaultRow& row = kDefaults[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(config->NameAt(i), row.name);
        EXPECT_EQ(config->TypeOf(row.name), row.kind);
        char buf[64] = "unchanged";
        EXPECT_EQ(config->GetString(row.name, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, row.text);

        // The typed getter of the entry's own kind works; the others leave
        // the output unchanged but still report 0.
        std::uint8_t b = 7;
        std::int32_t n = -7;
        EXPECT_EQ(config->GetBool(row.name, &b), 0);
        EXPECT_EQ(config->GetInt(row.name, &n), 0);
        if (row.kind == SIM_PROP_BOOL) {
            EXPECT_EQ(b, std::strcmp(row.text, "true") == 0 ? 1 : 0);
        } else {
            EXPECT_EQ(b, 7);
        }
        if (row.kind == SIM_PROP_INT) {
            EXPECT_EQ(n, std::atoi(row.text));
        } else {
            EXPECT_EQ(n, -7);
        }
    }
    EXPECT_EQ(config->NameAt(40), nullptr);
}

TEST_F(ConfigTest, UnknownNamesFailAndChangeNothing) {
    PhoneConfig* config = SimConfigGet();
    std::uint8_t b = 9;
    std::int32_t n = 9;
    char buf[8] = "same";
    EXPECT_EQ(config->GetBool("nosuch", &b), -1);
    EXPECT_EQ(config->GetInt("Heapsize", &n), -1);  // lookup is case-sensitive
    EXPECT_EQ(config->GetString("nosuch", buf, sizeof buf), -1);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(n, 9);
    EXPECT_STREQ(buf, "same");
    EXPECT_EQ(SimConfigSetProperty("nosuch", "1"), -1);
    EXPECT_EQ(SimConfigSetProperty(nullptr, "1"), -1);
    EXPECT_EQ(SimConfigSetProperty("heapsize", nullptr), -1);
    EXPECT_EQ(config->Count(), 40u);
    // TypeOf falls back to text for names that are not in the table.
    EXPECT_EQ(config->TypeOf("traceall"), SIM_PROP_TEXT);
    EXPECT_EQ(config->TypeOf("ONTOP"), SIM_PROP_BOOL);
}

TEST_F(ConfigTest, SetPropertyRules) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        const char* property;  // property checked afterwards
        const char* expected;
    };
    const std::string title25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string title20 = title25.substr(0, 20), title19 = title25.substr(0, 19), title18 = title25.substr(0, 18);
    const Case cases[] = {
        // Set from text per kind.
        {"ontop", "", 0, "ontop", "true"},
        {"ontop", "TRUE", 0, "ontop", "true"},
        {"ontop", "yes", 0, "ontop", "false"},
        {"heapsize", "123abc", 0, "heapsize", "123"},
        {"heapsize", "abc", 0, "heapsize", "0"},
        {"heapsize", "-40", 0, "heapsize", "-40"},
        {"heapsize", "2147483647", 0, "heapsize", "2147483647"},
        {"heapsize", "2147483648", 0, "heapsize", "2147483647"},
        {"heapsize", "99999999999", 0, "heapsize", "2147483647"},
        {"heapsize", "-2147483648", 0, "heapsize", "-2147483648"},
        {"heapsize", "-2147483649", 0, "heapsize", "-2147483648"},
        {"classpath", "/a/b.jar", 0, "classpath", "/a/b.jar"},
        // The proxy gets a port when it has none.
        {"HttpProxy", "proxy.example", 0, "HttpProxy", "proxy.example:8080"},
        {"HttpProxy", "proxy.example:3128", 0, "HttpProxy", "proxy.example:3128"},
        {"HttpProxy", "", 0, "HttpProxy", ""},
        // The title keeps 19 characters.
        {"title", title25.c_str(), 0, "title", "ABCDEFGHIJKLMNOPQRS"},
        {"title", title20.c_str(), 0, "title", "ABCDEFGHIJKLMNOPQRS"},
        {"title", title19.c_str(), 0, "title", "ABCDEFGHIJKLMNOPQRS"},
        {"title", title18.c_str(), 0, "title", "ABCDEFGHIJKLMNOPQR"},
        {"title", "short", 0, "title", "short"},
        // Unknown languages are refused.
        {"language", "klingon", -1, "language", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        EXPECT_EQ(SimConfigSetProperty(c.name, c.text), c.result);
        EXPECT_EQ(Get(c.property), c.expected);
    }
}

// A property is given once set, to its default value too; a failed set
// gives nothing. The start applies the proxy properties only when given.
TEST_F(ConfigTest, APropertyIsGivenOnlyOnceSet) {
    PhoneConfig* config = SimConfigGet();
    EXPECT_FALSE(config->IsGiven("UseHTTPProxy"));
    EXPECT_FALSE(config->IsGiven("HttpProxy"));
    EXPECT_EQ(Get("UseHTTPProxy"), "false");  // the default, not given
    EXPECT_EQ(SimConfigSetProperty("UseHTTPProxy", "false"), 0);
    EXPECT_TRUE(config->IsGiven("UseHTTPProxy"));
    EXPECT_FALSE(config->IsGiven("HttpProxy"));
    EXPECT_EQ(SimConfigSetProperty("language", "klingon"), -1);
    EXPECT_FALSE(config->IsGiven("language"));
    EXPECT_FALSE(config->IsGiven("nosuch"));
    EXPECT_FALSE(config->IsGiven(nullptr));
}

TEST_F(ConfigTest, WapGatewayPortSelectsTheConnectionMode) {
    struct Case {
        const char* text;
        const char* address;
        const char* mode;
    };
    const Case cases[] = {
        {"10.0.0.1:9200", "10.0.0.1", "unsecure_connection_less"},
        {"10.0.0.2:9201", "10.0.0.2", "unsecure_connection_oriented"},
        {"10.0.0.3:9202", "10.0.0.3", "secure_connection_less"},
        {"10.0.0.4:9203", "10.0.0.4", "secure_connection_oriented"},
        {"10.0.0.5:80", "10.0.0.5", "unsecure_connection_less"},
        {"10.0.0.6:9203:1", "10.0.0.6", "unsecure_connection_less"},
        // Without a port the mode stays as it was.
        {"10.0.0.7", "10.0.0.7", "unsecure_connection_less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SimConfigSetProperty("WapGatewayIPAddress", c.text), 0);
        EXPECT_EQ(Get("WapGatewayIPAddress"), c.address);
        EXPECT_EQ(Get("WapConnectionMode"), c.mode);
    }
}

TEST_F(ConfigTest, LanguagesSetPackAndNumber) {
    struct Case {
        const char* name;
        bool known;
        std::int32_t id;
    };
    const Case cases[] = {
        {"american_english", true, 35},   {"CANADIAN_FRENCH", true, 38}, {"American_Spanish", true, 36},
        {"brazilian_portuguese", true, 37}, {"german", false, 0},        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfigResetForTest();
        SimConfigSetProperty("language_pack", "other.ppm");
        EXPECT_EQ(SimLanguageKnown(c.name), c.known);
        EXPECT_EQ(SimConfigSetProperty("language", c.name), c.known ? 0 : -1);
        std::int32_t id = -1;
        SimConfigGet()->GetInt("language_id", &id);
        EXPECT_EQ(id, c.known ? c.id : 35);
        EXPECT_EQ(Get("language"), c.known ? c.name : "");
        EXPECT_EQ(Get("language_pack"), c.known ? "mos_data.ppm" : "other.ppm");
    }
    EXPECT_FALSE(SimLanguageKnown(nullptr));
}

TEST_F(ConfigTest, TraceallSwitchesEveryVmTrace) {
    EXPECT_EQ(SimConfigSetProperty("TRACEALL", "whatever"), 0);
    for (std::size_t i = 10; i < 27; ++i) {
        std::uint8_t on = 0;
        EXPECT_EQ(SimConfigGet()->GetBool(kDefaults[i].name, &on), 0);
        EXPECT_EQ(on, 1) << kDefaults[i].name;
    }
    std::uint8_t ontop = 1;
    SimConfigGet()->GetBool("ontop", &ontop);
    EXPECT_EQ(ontop, 0);
}

TEST_F(ConfigTest, TypedSettersAndNewEntries) {
    PhoneConfig* config = SimConfigGet();
    // Existing entries: only the setter of their own kind works.
    EXPECT_EQ(config->SetInt("heapsize", 64, 0), 0);
    EXPECT_EQ(config->SetBool("heapsize", 1, 0), -1);
    EXPECT_EQ(config->SetString("heapsize", "1", 0), -1);
    EXPECT_EQ(config->SetBool("debugger", 1, 0), 0);
    EXPECT_EQ(config->SetString("inbox", "/in", 0), 0);
    EXPECT_EQ(Get("heapsize"), "64");
    EXPECT_EQ(Get("debugger"), "true");
    EXPECT_EQ(Get("inbox"), "/in");

    // New names are appended with their read-only flag.
    EXPECT_EQ(config->SetInt("extraInt", 5, 1), 0);
    EXPECT_EQ(config->SetBool("extraBool", 1, 0), 0);
    EXPECT_EQ(config->SetString("extraText", "abc", 1), 0);
    EXPECT_EQ(config->Count(), 43u);
    EXPECT_STREQ(config->NameAt(40), "extraInt");
    EXPECT_STREQ(config->NameAt(42), "extraText");
    EXPECT_EQ(config->SetInt("extraInt", 6, 0), -1);  // read-only
    EXPECT_EQ(SimConfigSetProperty("extraText", "x"), -1);
    EXPECT_EQ(config->Add("extraText", "x", SIM_PROP_TEXT, 0), -1);
    EXPECT_EQ(Get("extraInt"), "5");
    EXPECT_EQ(Get("extraText"), "abc");
    EXPECT_EQ(SimConfigSetProperty("extraBool", "false"), 0);
    EXPECT_EQ(Get("extraBool"), "false");

    EXPECT_EQ(config->SetBool(nullptr, 1, 0), -1);
    EXPECT_EQ(config->SetInt(nullptr, 1, 0), -1);
    EXPECT_EQ(config->SetString(nullptr, "x", 0), -1);
    EXPECT_EQ(config->SetString("extraNull", nullptr, 0), -1);
    EXPECT_EQ(config->Count(), 43u);
}

TEST_F(ConfigTest, AddByKind) {
    PhoneConfig* config = SimConfigGet();
    EXPECT_EQ(config->Add("addInt", "42x", SIM_PROP_INT, 0), 0);
    EXPECT_EQ(config->Add("addText", "hello", SIM_PROP_TEXT, 0), 0);
    EXPECT_EQ(config->Add("addBool", "true", SIM_PROP_BOOL, 0), 0);
    EXPECT_EQ(config->Add("addBoolEmpty", "", SIM_PROP_BOOL, 0), 0);
    EXPECT_EQ(config->Add("addOther", "1", 3, 0), -1);
    EXPECT_EQ(Get("addInt"), "42");
    EXPECT_EQ(Get("addText"), "hello");
    EXPECT_EQ(Get("addBool"), "true");
    EXPECT_EQ(Get("addBoolEmpty"), "false");  // a new boolean is true only from "true"
    // An existing entry is set from the text, whatever the kind given.
    EXPECT_EQ(config->Add("vm_port", "3000", SIM_PROP_TEXT, 0), 0);
    EXPECT_EQ(Get("vm_port"), "3000");
    EXPECT_EQ(config->Count(), 44u);
}

TEST_F(ConfigTest, GetStringCutsToTheBuffer) {
    SimConfigSetProperty("classpath", "/a/very/long/class/path.jar");
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(SimConfigGet()->GetString("classpath", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/a/very");
    char one[1] = {'x'};
    EXPECT_EQ(SimConfigGet()->GetString("classpath", one, sizeof one), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(SimConfigGet()->GetString("classpath", nullptr, 8), -1);
    EXPECT_EQ(SimConfigGet()->GetString("classpath", buf, 0), -1);
}

TEST_F(ConfigTest, FirstUseFromSeveralThreadsCreatesOneConfiguration) {
    std::atomic<PhoneConfig*> seen[8] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = SimConfigGet(); });
    for (auto& t : threads) t.join();
    for (auto& slot : seen) EXPECT_EQ(slot.load(), SimConfigGet());
}

TEST_F(ConfigTest, TextPropertiesReadWhileAnotherThreadSetsThem) {
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        for (int i = 0; !stop; ++i) SimConfigSetProperty("inbox", (i % 2) ? "/short" : "/a/much/longer/inbox/folder/path");
    });
    for (int i = 0; i < 2000; ++i) {
        char buf[64];
        ASSERT_EQ(SimConfigGet()->GetString("inbox", buf, sizeof buf), 0);
        const std::string v = buf;
        EXPECT_TRUE(v.empty() || v == "/short" || v == "/a/much/longer/inbox/folder/path") << v;
    }
    stop = true;
    writer.join();
}

// ---- The settings file ----

struct Switches {
    bool uiStandard, uiNative, light, vibration, logTime, threadName, traceCalls;
};

Switches ReadSwitches() {
    return {SimUIUseStandard(), SimUIUseNative(), SimSimulateLight(), SimSimulateVibration(),
            SimTraceLogTime(),  SimTraceShowThreadName(), SimTraceEnabled()};
}

TEST_F(ConfigTest, SettingsFileSwitches) {
    struct Case {
        const char* file;  // null: no file
        Switches expected;
        bool logging;
    };
    const Case cases[] = {
        {nullptr, {false, true, true, false, false, false, false}, false},
        {"", {false, true, true, false, false, false, false}, true},
        {"[General]\nLogTime=ON\nShowThreadname=yes\n"
         "[UI]\nUIUseStandard=On\nUIUseNative=OFF\nSimulateLight=no\nSimulateVibration=YES\n"
         "[Functions]\nTraceSimulationCalls=ON\n",
         {true, false, false, true, true, true, true},
         true},
        // Section and key names without regard to case; other values are off.
        {"[ui]\nuiusenative=true\nsimulatelight=1\n[general]\nlogtime=on\n",
         {false, false, false, false, true, false, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        ResetRuntime();
        std::filesystem::remove(IniPath());
        if (c.file) WriteIni(c.file);
        EXPECT_EQ(SimIniFilePath(), IniPath());
        SimIniSettingsRead();
        const Switches s = ReadSwitches();
        EXPECT_EQ(s.uiStandard, c.expected.uiStandard);
        EXPECT_EQ(s.uiNative, c.expected.uiNative);
        EXPECT_EQ(s.light, c.expected.light);
        EXPECT_EQ(s.vibration, c.expected.vibration);
        EXPECT_EQ(s.logTime, c.expected.logTime);
        EXPECT_EQ(s.threadName, c.expected.threadName);
        EXPECT_EQ(s.traceCalls, c.expected.traceCalls);
        EXPECT_EQ(SimLogEnabled(), c.logging);
    }
}

// The run folder's simulation.ini, read when the configuration folder has
// none: as shipped (every switch commented out) it changes nothing and
// writes no log; its Log line turned on writes the log. The user's own file
// wins over it, and writes the log unless its Log is OFF.
TEST_F(ConfigTest, RunFolderSettingsFile) {
    const std::string shipped = ReadFile(R740_SHIPPED_INI);
    ASSERT_NE(shipped.find("\n;Log=ON\n"), std::string::npos) << "the shipped file has its log line, commented";
    std::string logOn = shipped;
    logOn.replace(logOn.find(";Log=ON"), 7, "Log=ON");
    const Switches defaults = {false, true, true, false, false, false, false};
    struct Case {
        const char* what;
        std::string runFolder;  // empty: no file there
        const char* own;        // null: no file in the configuration folder
        bool logging;
        bool uiNative;
    };
    const Case cases[] = {
        {"as shipped", shipped, nullptr, false, true},
        {"shipped, the log line on", logOn, nullptr, true, true},
        {"a run folder switch", "[UI]\nUIUseNative=OFF\n", nullptr, false, false},
        {"Log=OFF in the run folder", "[General]\nLog=OFF\n", nullptr, false, true},
        {"no file anywhere", "", nullptr, false, true},
        {"the user's own file wins", logOn + "[UI]\nUIUseNative=OFF\n", "", true, true},
        {"the user's own file, Log=OFF", logOn, "[General]\nLog=OFF\n", false, true},
    };
    const std::string run = Dir() + "/run";
    std::filesystem::create_directories(run);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRuntime();
        SimConfigGet()->SetString("rundir", (run + "/").c_str(), 0);
        std::filesystem::remove(run + "/simulation.ini");
        std::filesystem::remove(IniPath());
        if (!c.runFolder.empty()) std::ofstream(run + "/simulation.ini") << c.runFolder;
        if (c.own) WriteIni(c.own);
        EXPECT_EQ(SimIniRunFolderPath(), run + "/simulation.ini");
        SimIniSettingsRead();
        EXPECT_EQ(SimLogEnabled(), c.logging);
        EXPECT_EQ(SimUIUseNative(), c.uiNative);
        if (c.uiNative) {
            const Switches s = ReadSwitches();
            EXPECT_EQ(s.uiStandard, defaults.uiStandard);
            EXPECT_EQ(s.light, defaults.light);
            EXPECT_EQ(s.vibration, defaults.vibration);
            EXPECT_EQ(s.logTime, defaults.logTime);
            EXPECT_EQ(s.threadName, defaults.threadName);
            EXPECT_EQ(s.traceCalls, defaults.traceCalls);
        }
    }
    // A settings path a test points elsewhere reads no run folder file.
    ResetRuntime();
    SimConfigGet()->SetString("rundir", (run + "/").c_str(), 0);
    std::ofstream(run + "/simulation.ini") << logOn;
    SimIniSetFilePath("");
    SimIniSettingsRead();
    EXPECT_FALSE(SimLogEnabled());
}

// How long a socket connect and a name lookup may hold the phone.
TEST_F(ConfigTest, NetworkBoundsComeFromTheSettingsFile) {
    const struct {
        const char* file;
        std::uint32_t connect_ms, lookup_ms;
    } cases[] = {
        {"", 20000, 10000},
        {"[Network]\nConnectTimeoutMs=300\nLookupTimeoutMs=700\n", 300, 700},
        {"[network]\nconnecttimeoutms=0\nlookuptimeoutms=soon\n", 20000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteIni(c.file);
        SimIniSettingsRead();
        EXPECT_EQ(SimNetworkConnectBound(), c.connect_ms);
        EXPECT_EQ(host::resolver_bound(), c.lookup_ms);
    }
}

// The network peer's switch and list; the list is kept as written, for the
// peer to read.
TEST_F(ConfigTest, NetworkPeerSettingsComeFromTheSettingsFile) {
    const struct {
        const char* file;
        bool on;
        const char* networks;
    } cases[] = {
        {"", true, ""},
        {"[Network]\nPeer=OFF\nNetworks=262-01:1:2:1 262-002:4:1:0\n", false, "262-01:1:2:1 262-002:4:1:0"},
        {"[network]\npeer=on\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteIni(c.file);
        SimIniSettingsRead();
        EXPECT_EQ(SimNetworkPeerOn(), c.on);
        EXPECT_EQ(SimNetworkPeerNetworks(), c.networks);
    }
}

TEST_F(ConfigTest, EmptyValueLeavesTheSwitchAsItWas) {
    WriteIni("[UI]\nUIUseNative=OFF\nSimulateLight=OFF\n");
    SimIniSettingsRead();
    EXPECT_FALSE(SimUIUseNative());
    WriteIni("[UI]\nUIUseNative=\nSimulateLight=ON\n");
    SimIniSettingsRead();
    EXPECT_FALSE(SimUIUseNative());
    EXPECT_TRUE(SimSimulateLight());
}

TEST_F(ConfigTest, CommandPortForcesTheStandardUi) {
    WriteIni("[UI]\nUIUseStandard=OFF\n");
    SimConfigSetProperty("commandPort", "5000");
    SimIniSettingsRead();
    EXPECT_TRUE(SimUIUseStandard());
}

TEST_F(ConfigTest, SettingsFileElsewhere) {
    const std::string other = Dir() + "/other.ini";
    std::ofstream(other) << "[UI]\nSimulateVibration=ON\n";
    SimIniSetFilePath(other);
    EXPECT_EQ(SimIniFilePath(), other);
    SimIniSettingsRead();
    EXPECT_TRUE(SimSimulateVibration());
    EXPECT_TRUE(SimLogEnabled());
    // An empty path: no file, the defaults, no log.
    SimIniSetFilePath("");
    SimIniSettingsRead();
    EXPECT_FALSE(SimSimulateVibration());
    EXPECT_FALSE(SimLogEnabled());
}

TEST_F(ConfigTest, FunctionFilterList) {
    struct Case {
        const char* trace;
        const char* list;  // null: key missing
        int count;
    };
    const Case cases[] = {
        {"ON", "OSSem OSTask", 2},
        {"ON", "OSSem  OSTask ", 2},  // runs of spaces give no empty filter
        {"ON", "all", 1},
        {"ON", "x", 1},        // one character: the list is not split, "ALL" is set
        {"ON", nullptr, 1},    // default ALL
        {"ON", "", 1},
        {"OFF", "OSSem OSTask", 0},
        {"ON", "OSSem ABCDEFGHIJKLMNOPQRST OSTask", 2},  // 20 characters: dropped
        {"ON", "ABCDEFGHIJKLMNOPQRST", 1},                // nothing left: ALL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trace) + " " + (c.list ? c.list : "(none)"));
        ResetRuntime();
        std::string text = std::string("[Functions]\nTraceSimulationCalls=") + c.trace + "\n";
        if (c.list) text += std::string("FunctionFilterList=") + c.list + "\n";
        WriteIni(text);
        SimIniSettingsRead();
        EXPECT_EQ(SimTraceFilterCount(), c.count);
    }
}

TEST_F(ConfigTest, OnlySeventyNineCharactersOfAValueCount) {
    // Twelve filters of six characters and a space: 84 characters. The value
    // is cut after 79, which leaves the last filter with two characters.
    std::string list;
    for (int i = 0; i < 12; ++i) list += "Filt" + std::to_string(10 + i) + " ";
    list.pop_back();
    ASSERT_EQ(list.size(), 83u);
    WriteIni("[Functions]\nTraceSimulationCalls=ON\nFunctionFilterList=" + list + "\n");
    SimIniSettingsRead();
    EXPECT_EQ(SimTraceFilterCount(), 12);
    SimTraceSetShowThreadName(false);
    SimTrace("call Fi");  // matches the cut last filter "Fi"
    SimTrace("call Filt99");
    SimTrace("call none");
    ASSERT_EQ(TraceLines().size(), 2u);
}

TEST_F(ConfigTest, SimIniIsOn) {
    EXPECT_EQ(SimIniIsOn("ON"), 1);
    EXPECT_EQ(SimIniIsOn("on"), 1);
    EXPECT_EQ(SimIniIsOn("Yes"), 1);
    EXPECT_EQ(SimIniIsOn("true"), 0);
    EXPECT_EQ(SimIniIsOn("ON "), 0);
    EXPECT_EQ(SimIniIsOn(""), 0);
    EXPECT_EQ(SimIniIsOn(nullptr), 0);
}

}  // namespace

// [Settings] UnlockSequence: a star, a hash, three digits and a hash; the
// default without the setting or for any other form.
TEST_F(ConfigTest, TheSettingsUnlockSequence) {
    const struct {
        const char* ini;
        const char* sequence;
    } cases[] = {
        {"[Settings]\nUnlockSequence=*#555#\n", "*#555#"},
        {"", "*#274#"},
        {"[Settings]\nUnlockSequence=*#5555#\n", "*#274#"},
        {"[Settings]\nUnlockSequence=*#55#\n", "*#274#"},
        {"[Settings]\nUnlockSequence=#*555#\n", "*#274#"},
        {"[Settings]\nUnlockSequence=*#5a5#\n", "*#274#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni(c.ini);
        SimIniSettingsRead();
        EXPECT_EQ(SimSettingsUnlockSequence(), c.sequence);
    }
}

// [Security] DefaultSecurityCode: 5 to 10 digits; "40716" without the
// setting or for any other form.
TEST_F(ConfigTest, TheDefaultSecurityCode) {
    const struct {
        const char* ini;
        const char* code;
    } cases[] = {
        {"[Security]\nDefaultSecurityCode=12345\n", "12345"},
        {"[Security]\nDefaultSecurityCode=1234567890\n", "1234567890"},
        {"", "40716"},
        {"[Security]\nDefaultSecurityCode=1234\n", "40716"},
        {"[Security]\nDefaultSecurityCode=12345678901\n", "40716"},
        {"[Security]\nDefaultSecurityCode=12a45\n", "40716"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni(c.ini);
        SimIniSettingsRead();
        EXPECT_EQ(SimSecurityDefaultCode(), c.code);
    }
}

// [Messages] ReservedOriginator: twelve hexadecimal digits ending in 00; the
// default for any other form.
TEST_F(ConfigTest, TheReservedSmsOriginator) {
    const std::vector<std::uint8_t> def = {0xD6, 0x32, 0x9B, 0xFE, 0x8E, 0x00};
    const struct {
        const char* ini;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"[Messages]\nReservedOriginator=abcdef012300\n", {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x00}},
        {"[Messages]\nReservedOriginator=FFFFFFFFFF00\n", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"", def},
        {"[Messages]\nReservedOriginator=0123456789A1\n", def},
        {"[Messages]\nReservedOriginator=0123456789\n", def},
        {"[Messages]\nReservedOriginator=0123456789AB00\n", def},
        {"[Messages]\nReservedOriginator=01234567G900\n", def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni(c.ini);
        SimIniSettingsRead();
        std::uint8_t data[SIM_SMS_RESERVED_ORIGINATOR_SIZE];
        SimSmsReservedOriginatorGet(data);
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + sizeof data), c.data);
    }
}
