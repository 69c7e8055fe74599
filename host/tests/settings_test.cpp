/*
 * Tests the host's settings: the XDG folders, the INI file class, the registry kept in an INI
 * file, and the fuzz entry over damaged input. The fixture points XDG_CONFIG_HOME at a new
 * temporary folder before each case, so the registry calls, which take no path, work on a store of
 * that case alone. Files are written either through the code under test or by hand, to pin down
 * the format that is accepted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/settings.h"
#include "settings_fuzz_entry.h"

namespace {

class HostSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to the literal, because mkdtemp writes the final name over
        // the X characters.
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
    // A relative XDG path does not count, so the result falls back to .local/state under HOME.
    EXPECT_EQ(host::state_dir(), "/home/someone/.local/state/r740");
}

TEST_F(HostSettings, IniFileRoundTripsAndIgnoresCase) {
    const std::string path = dir_ + "/deep/er/test.ini";
    host::IniFile ini(path);
    // A missing file makes load() return false, yet the object stays usable: values can be set,
    // and save() creates the folders deep/er on the way.
    EXPECT_FALSE(ini.load());
    ini.set("General", "LogTime", "ON");
    ini.set("UI", "UIUseNative", "OFF");
    // Written as it is, the newline would cut the entry in two, so the value comes back with a
    // space in its place.
    ini.set("UI", "Broken", "two\nlines");
    ASSERT_TRUE(ini.save());

    host::IniFile back(path);
    ASSERT_TRUE(back.load());
    // Section and entry names match in any case; the value keeps the case it was given.
    EXPECT_EQ(back.get("general", "logtime"), "ON");
    EXPECT_EQ(back.get("UI", "UIUseNative"), "OFF");
    EXPECT_EQ(back.get("UI", "Broken"), "two lines");
    EXPECT_EQ(back.get("UI", "Missing", "dflt"), "dflt");
    EXPECT_FALSE(back.has("Functions", "TraceSimulationCalls"));
}

TEST_F(HostSettings, ParsesCommentsBlanksAndSpaces) {
    const std::string path = dir_ + "/hand.ini";
    // Spaces around a name and its value are dropped, those inside a value stay, and a line
    // without an equals sign does not make the load fail.
    std::ofstream(path) << "; comment\n# other\n\n[Functions]\n  TraceSimulationCalls =  yes \n"
                        << "FunctionFilterList=OSSem OSTask\nno equals sign here\n";
    host::IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.get("Functions", "TraceSimulationCalls"), "yes");
    EXPECT_EQ(ini.get("Functions", "FunctionFilterList"), "OSSem OSTask");
}

TEST_F(HostSettings, RegistryValuesLiveUnderTheirKey) {
    const std::string key = "HKCU\\Software\\Velto\\R740 SDK";
    // Nothing is stored yet, so the caller's default comes back.
    EXPECT_EQ(host::registry_read(key, "WindowX", "120"), "120");
    ASSERT_TRUE(host::registry_write(key, "WindowX", "300"));
    ASSERT_TRUE(host::registry_write("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home", "/opt/r740/"));
    EXPECT_EQ(host::registry_read(key, "WindowX", "120"), "300");
    EXPECT_EQ(host::registry_read("HKLM\\Software\\Velto\\Velto R740 SDK 1.0", "home"), "/opt/r740/");
    // The same value name under a neighbouring key does not count: the whole key must match.
    EXPECT_EQ(host::registry_read("HKLM\\Software\\Velto\\Other", "home", "x"), "x");
}

// Subkeys are the sections one level below a key, named by the part of the
// section name after the key; a deeper section names its first level, and
// a header without values makes a key.
TEST_F(HostSettings, SubkeysAreTheSectionsOneLevelBelow) {
    // An ofstream creates no folders, so the store's folder must exist before the file is written
    // by hand.
    ASSERT_TRUE(host::make_dirs(dir_ + "/r740"));
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the first lookup.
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
    // Names come sorted as text, not as versions or in file order: 1.10 stands before 1.3.1, and
    // JRE.old before JREs. 1.4 is listed once although both its own section and 1.4\MSI yield it;
    // Plug-in is listed though only a section two levels deeper names it.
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
    // The first write has to create the store, its folder included, as this case makes neither.
    ASSERT_TRUE(host::registry_write("HKLM\\Soft\\JRE\\17", "RuntimeLib", "/jvm"));
    EXPECT_EQ(host::registry_subkeys("HKLM\\Soft\\JRE"), std::vector<std::string>{"17"});
}

// The settings fuzz entry under the regular sanitizer build: a store with
// keys, subkeys and odd lines cut short at every length and with every byte
// changed, then a fixed series of pseudo-random inputs.
TEST_F(HostSettings, FuzzEntryRunsCleanOnCutChangedAndPseudoRandomFiles) {
    const std::string path = dir_ + "/fuzz.ini";
    // Has one key in two cases, a doubled backslash, an empty entry name, an empty header, a
    // surplus bracket and a header left open.
    const std::string seed =
        "[K]\nCurrentVersion=1.4\n[k\\1.4]\nRuntimeLib=/a\n[K\\1.4\\MSI]\n[K\\\\x]\n=v\n[]\n; c\n#d\n[a]]\nx = y \n[b\n";
    // Runs from the empty file at n = 0 up to the whole seed, hence <=.
    for (std::size_t n = 0; n <= seed.size(); ++n)
        ASSERT_EQ(settings_ini_fuzz_one(path, reinterpret_cast<const std::uint8_t*>(seed.data()), n), 0) << n;
    for (std::size_t i = 0; i < seed.size(); ++i) {
        for (char v : {'\0', '\\', '[', ']', '=', '\n', '\r', ' ', 'K', '\xFF'}) {
            std::string changed = seed;
            changed[i] = v;
            ASSERT_EQ(settings_ini_fuzz_one(path, reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size()), 0);
        }
    }
    // Two subkeys that differ only after a NUL byte: both listed, apart.
    const std::string nul("[\x1f\\_\xff\\]\n[\x1f\\_\xff\0]", 15);
    // The length of 15 given above keeps the NUL in the string; taken from the bare literal it
    // would end there.
    ASSERT_EQ(settings_ini_fuzz_one(path, reinterpret_cast<const std::uint8_t*>(nul.data()), nul.size()), 0);
    // The standard fixes the output of mt19937 for a given seed, so each run sees the same inputs
    // and a failure can be repeated.
    std::mt19937 random(170);
    const char alphabet[] = "[]\\=\n\r ;#kK1.4";
    // Texts are 0 to 119 characters long, made mostly of the format's own marks so that headers
    // and entries come up often. The - 1 leaves out the literal's closing NUL.
    for (int round = 0; round < 500; ++round) {
        std::string text(random() % 120, ' ');
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        ASSERT_EQ(settings_ini_fuzz_one(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0) << text;
    }
}

}  // namespace
