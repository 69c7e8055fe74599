// The user's edit of the connection settings, kept over a restart: two runs
// of the Java driver SettingsEditTest on one data folder, in the storage
// test's program (one boot per process).
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// How the storage test runs one phase of a driver in a process of its own:
// the phase, more of its environment (a null value removes a variable);
// its exit code (-1 when it did not end in time), its output and errors.
struct SettingsEditRun {
    int exit = -1;
    std::string output;
};
using SettingsEditEnv = std::vector<std::pair<const char*, const char*>>;
using SettingsEditStart = std::function<SettingsEditRun(const char* phase, const SettingsEditEnv& env)>;
// A check of the test program: its verdict, what it checks, the output of
// the run it concerns (empty when none).
using SettingsEditCheck = std::function<void(bool ok, const std::string& what, const std::string& output)>;

// The two runs on a fresh data folder under `scratch`, with a proxy and
// the site behind it on 127.0.0.1.
void SettingsEditTestRun(const std::string& scratch, const SettingsEditStart& start, const SettingsEditCheck& check);

// Whether `phase` is one of the edit's runs; such a run is the process's
// whole life: SettingsEditChild runs it and ends the process.
bool SettingsEditIsChildPhase(const char* phase);
[[noreturn]] void SettingsEditChild(int argc, char** argv);

// What both drivers' natives share: the run's phase ("R740_STORAGE_PHASE",
// the native phase() of the drivers) and a Java string's text (empty for
// null).
jstring JNICALL StoragePhase(JNIEnv* env, jclass);
std::string StorageJavaText(JNIEnv* env, jstring text);

// The runs' menu tree: the phone's own entries and, third in the idle soft
// key's menu, "Browser settings", whose left soft key reports to the
// browser settings application. Given to the menu server before the phone
// starts (the booted WIM test reaches the browser's settings by it too).
void SettingsEditMenuTreeUse();
// The idle soft key's menu, and the position (from 1) of its entry for the
// browser's settings.
constexpr std::uint16_t SETTINGS_EDIT_SOFT_KEY_MENU = 0x0886;
constexpr std::uint8_t SETTINGS_EDIT_BROWSER_SETTINGS_ENTRY = 3;
// Whether the menu server shows menu `item` with its entry at `position`
// (from 1) focused, asked on the UI task until it does or `ms` passed.
bool SettingsEditMenuShows(std::uint16_t item, std::uint8_t position, int ms);
