// The Java applications on the booted Java phone (java_phone_harness.h): the
// UI task's Java applications manager (object 0xE2) is a member of the UI
// group and is created and started with it; a recorder at the menu server's
// place (object 0x3F, resource 0x18) in the core low task keeps what the
// manager asks of the menu and sends the manager the menu's activations as
// the menu server sends them. Suites of one MIDlet each, compiled and packed
// at test time with a name and an icon written by Pillow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"

namespace java_apps_test {

constexpr std::uint16_t kManager = 0xE2;
constexpr std::uint16_t kMenuServer = 0x3F;
constexpr std::uint8_t kMenuResource = 0x18;

// The phone's keys as the keyboard server gives them.
constexpr std::uint16_t kKeyOptions = 0xE003;  // the left soft key
constexpr std::uint16_t kKeyBack = 0xE004;
constexpr std::uint16_t kKeySend = 0xE005;
constexpr std::uint16_t kKeyUp = 0xE007;
constexpr std::uint16_t kKeyDown = 0xE008;
constexpr std::uint16_t kKeyEnd = 0xE002;

// A suite of the MIDlet `cls` (its source in tests/midlets) named `name`,
// with the icon `icon` (a PNG in the suite's root, named in "MIDlet-Icon"
// and in "MIDlet-1") and `attributes` (lines ending in "\n") in its
// descriptor. A failed step is a test failure.
java_test::SuiteFiles MakeNamedSuite(const std::string& dir, const std::string& cls, const std::string& name,
                                     const std::string& icon, const std::string& attributes = "");
// A 32 x 32 PNG written by Pillow: a shape of `rgb` ("#RRGGBB") on a
// transparent ground; kind 0 a disc, 1 a square, 2 a triangle.
bool WriteIcon(const std::string& path, const std::string& rgb, int kind);

struct PhoneSetup {
    // User setting 22 (the download links shown) before the boot: 0 or 1;
    // -1 leaves the settings unloaded (the read fails).
    int links_setting = -1;
};
// Boots the phone with the manager and the menu recorder and runs `steps`.
void RunJavaAppsPhone(const std::function<void(java_test::JavaPhone&)>& steps, const PhoneSetup& setup = {});

// The menu server's activation {0, 0, item (big-endian), type} to the manager.
void Activate(std::uint16_t item, std::uint8_t type);
// What reached the menu server's place so far: each message's payload.
std::vector<std::vector<std::uint8_t>> MenuMessages();
// The whole LCD.
const GDI_DISPLAY& Lcd();
// The suite folders in "applications" (-1 when they cannot be counted).
int SuiteCount();

}  // namespace java_apps_test
