// StartUrlApp (object 0x58 of the UI task): every top-level URL reaches the
// browser application through it. It takes the host's URL (event 0x1B57),
// the options menu's home-page and enter-address requests and any object's
// URL, checks the WAP connection settings and the phone clock where asked,
// repairs the URL and hands it to the browser application (0x4211); the
// load's end comes back as 0x4314 and goes to the requester as 0x4313. It
// also serves the host's Java start (0x1B55) and memory report (0x1B56),
// and sets the phone clock from the PC's when its group starts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel_app.h"
#include "rz_types.h"

constexpr std::uint16_t START_URL_APP_OBJECT = 0x58;

// Host requests; the host posts them with the argument count in the top two
// bits (0x5B57 arrives as 0x1B57 with one argument).
constexpr std::uint16_t START_URL_APP_EVENT_INSTALL = 0x1B55;      // start the installed Java suite
constexpr std::uint16_t START_URL_APP_EVENT_DEVICE_INFO = 0x1B56;  // (report record in host memory)
constexpr std::uint16_t START_URL_APP_EVENT_URL = 0x1B57;          // (UCS-2 URL, a phone block taken over)

// Requests of the phone's objects.
constexpr std::uint16_t START_URL_APP_LOAD_URL = 0x4310;       // (requester, URL taken over, check flag)
constexpr std::uint16_t START_URL_APP_HOME_PAGE = 0x4311;      // (requester, check flag)
constexpr std::uint16_t START_URL_APP_ENTER_ADDRESS = 0x4312;  // (requester, check flag)
// To the requester: (success byte).
constexpr std::uint16_t START_URL_APP_DONE = 0x4313;
// From the load manager: (success byte, requester).
constexpr std::uint16_t START_URL_APP_LOAD_FINISHED = 0x4314;
// The error note or the address editor closed: (0, cancel flag, text);
// sent by the callback it registers with the widget interface.
constexpr std::uint16_t START_URL_APP_DIALOG_CLOSED = 0x4297;

// States of the URL machine.
enum : std::uint8_t {
    START_URL_IDLE = 0,
    START_URL_CHECK = 1,
    START_URL_ERROR = 2,
    START_URL_CLOCK = 3,
    START_URL_GIVEN = 4,
    START_URL_HOME_PAGE = 5,
    START_URL_ENTER = 6,
    START_URL_GO = 7,
    START_URL_FAIL = 8,
};

// Text ids of the error note and of the address editor's title.
constexpr std::uint16_t START_URL_TEXT_ERROR = 1294;
constexpr std::uint16_t START_URL_TEXT_ADDRESS = 3002;

// URLs are kept to 255 characters and a terminator.
constexpr std::size_t START_URL_MAX = 255;

struct StartUrlApp {
    PanelApp base;
    void* requester;             // answered with 0x4313; the application itself for host URLs
    std::uint8_t state;          // START_URL_*
    std::uint8_t target;         // state after the checks
    std::uint8_t errorReason;    // text of the error note; 0
    std::uint8_t clockConfirmed; // the clock dialog confirmed once since power-on
    RZ_Ucs2* url;                // phone memory block owned here, or null
};

extern const OocClass StartUrlApp_Class;

// Made at the UI task's start, before the groups, so that no host request of
// the boot is lost: the static instance, registered as `object` (0x58),
// subscribed to the host events. The phone clock is set at its group's start
// (CL_START), once the time server is there.
void StartUrlApp_Create(std::uint16_t object);
// The static instance (null before creation).
StartUrlApp* StartUrlApp_Instance();

// The host's Java start and memory report (events 0x1B55 and 0x1B56).
OocWord StartUrlApp_OnInstall(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord StartUrlApp_OnDeviceInfo(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

// Tests of a booted phone: the latest host URLs taken (8-bit, cut at 255
// characters), oldest first, and how many were taken in all.
constexpr std::size_t START_URL_APP_URLS_KEPT = 16;
std::vector<std::string> StartUrlApp_HostUrlsForTest();
// Whether `url` is among them, or comes within `ms` milliseconds.
bool StartUrlApp_WaitHostUrlForTest(const std::string& url, std::uint32_t ms);
std::uint64_t StartUrlApp_HostUrlsTakenForTest();
