#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/settings.h"

namespace {

class HostSettings : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/r740_settings_XXXXXX";
        dir_ = mkdtemp(tmpl);
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_;
};

TEST_F(HostSettings, FoldersFollowTheXdgVariables) {
    EXPECT_EQ(host::config_dir(), dir_ + "/r740");
    ::setenv("XDG_STATE_HOME", "relative/not/allowed", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(host::state_dir(), "/home/someone/.local/state/r740");
}

TEST_F(HostSettings, IniFileRoundTripsAndIgnoresCase) {
    const std::string path = dir_ + "/deep/er/test.ini";
    host::IniFile ini(path);
    EXPECT_FALSE(ini.load());
    ini.set("General", "LogTime", "ON");
    ini.set("UI", "UIUseNative", "OFF");
    ini.set("UI", "Broken", "two\nlines");
    ASSERT_TRUE(ini.save());

    host::IniFile back(path);
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.get("general", "logtime"), "ON");
    EXPECT_EQ(back.get("UI", "UIUseNative"), "OFF");
    EXPECT_EQ(back.get("UI", "Broken"), "two lines");
    EXPECT_EQ(back.get("UI", "Missing", "dflt"), "dflt");
    EXPECT_FALSE(back.has("Functions", "TraceSimulationCalls"));
}

TEST_F(HostSettings, ParsesCommentsBlanksAndSpaces) {
    const std::string path = dir_ + "/hand.ini";
    std::ofstream(path) << "; comment\n# other\n\n[Functions]\n  TraceSimulationCalls =  yes \n"
                        << "FunctionFilterList=OSSem OSTask\nno equals sign here\n";
    host::IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.get("Functions", "TraceSimulationCalls"), "yes");
    EXPECT_EQ(ini.get("Functions", "FunctionFilterList"), "OSSem OSTask");
}

TEST_F(HostSettings, RegistryValuesLiveUnderTheirKey) {
    const std::string key = "HKCU\\Software\\Velto\\R740 SDK";
    EXPECT_EQ(host::registry_read(key, "WindowX", "120"), "120");
    ASSERT_TRUE(host::registry_write(key, "WindowX", "300"));
    ASSERT_TRUE(host::registry_write("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home", "/opt/r740/"));
    EXPECT_EQ(host::registry_read(key, "WindowX", "120"), "300");
    EXPECT_EQ(host::registry_read("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home"), "/opt/r740/");
    EXPECT_EQ(host::registry_read("HKLM\\Software\\Velto\\Other", "home", "x"), "x");
}

// Subkeys are the sections one level below a key, named by the part of the
// section name after the key; a deeper section names its first level, and
// a header without values makes a key.
TEST_F(HostSettings, SubkeysAreTheSectionsOneLevelBelow) {
    ASSERT_TRUE(host::make_dirs(dir_ + "/r740"));
    std::ofstream(dir_ + "/r740/registry.ini")
        << "[HKLM\\Soft\\JRE]\nCurrentVersion=1.4\n"
        << "[HKLM\\Soft\\JRE\\1.10]\nRuntimeLib=/a\n"
        << "[HKLM\\Soft\\JRE\\1.3.1]\n"  // no values
        << "[hklm\\soft\\jre\\1.4]\nRuntimeLib=/b\n"
        << "[HKLM\\Soft\\JRE\\1.4\\MSI]\nFullVersion=1.4.2\n"
        << "[HKLM\\Soft\\JRE\\Plug-in\\1.4\\Deep]\nx=1\n"
        << "[HKLM\\Soft\\JRE\\]\nx=1\n"  // an empty name is no subkey
        << "[HKLM\\Soft\\JREs\\9]\nx=1\n"  // another key that starts alike
        << "[HKLM\\Soft\\Empty]\nx=1\n"
        << "[HKLM\\Soft\\JRE.old\\1.2]\nx=1\n";
    const struct {
        const char* key;
        std::vector<std::string> subkeys;
    } cases[] = {
        {"HKLM\\Soft\\JRE", {"1.10", "1.3.1", "1.4", "Plug-in"}},
        {"HKLM\\SOFT\\jre", {"1.10", "1.3.1", "1.4", "Plug-in"}},
        {"HKLM\\Soft\\JRE\\1.4", {"MSI"}},
        {"HKLM\\Soft\\JRE\\Plug-in", {"1.4"}},
        {"HKLM\\Soft\\JRE\\1.10", {}},
        {"HKLM\\Soft\\Empty", {}},
        {"HKLM\\Soft\\Missing", {}},
        {"HKLM\\Soft", {"Empty", "JRE", "JRE.old", "JREs"}},
    };
    for (const auto& c : cases) EXPECT_EQ(host::registry_subkeys(c.key), c.subkeys) << c.key;
}

TEST_F(HostSettings, NoStoreHasNoSubkeys) {
    EXPECT_TRUE(host::registry_subkeys("HKLM\\Soft\\JRE").empty());
    ASSERT_TRUE(host::registry_write("HKLM\\Soft\\JRE\\17", "RuntimeLib", "/jvm"));
    EXPECT_EQ(host::registry_subkeys("HKLM\\Soft\\JRE"), std::vector<std::string>{"17"});
}

}  // namespace
