// The booted-phone steps of the profiles, keyguard and screen saver, one
// file each: the profiles menu and the timed profile
// (jvm_profiles_upf.cpp), the keyguard and the automatic keyguard
// (jvm_profiles_keyguard.cpp), the screen saver (jvm_profiles_scrsaver.cpp).
// Each leaves the phone on the registered idle screen.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jvm_driver.h"
#include "ui_task_runner.h"

namespace jvm_profiles {

void CheckProfilesMenu(std::ostringstream& problems);
void CheckTimedProfile(std::ostringstream& problems);
void CheckPersonalSettings(std::ostringstream& problems);
void CheckKeyguard(std::ostringstream& problems);
void CheckAutoKeyguard(std::ostringstream& problems);
void CheckScreenSaver(std::ostringstream& problems);

// The environment's setting `name`, empty when unset
// (jvm_profiles_common.cpp).
std::string Env(const char* name);
// Whether the display comes to the registered idle screen's golden (the
// path in R740_PROFILES_REGISTERED); a mismatch is told in `problems`.
bool ShowsRegisteredIdle(std::ostringstream& problems);

// A view of an application read on the UI task: `fill` writes it there and
// sets its `read`; an empty view when the UI task did not run it within
// `wait_ms` (the view is shared, as the call may still write it later).
template <typename View, typename Fill>
View ReadOnUi(int wait_ms, Fill fill) {
    auto view = std::make_shared<View>();
    const bool ran = jvm_ui_runner::OnUiTask([view, fill] { fill(*view); }, wait_ms);
    if (!ran) return {};
    return *view;
}

// Waits (bounded, `wait_ms`) until the view `read` gives (a struct whose
// `read` says it was read) comes to what `done` tells; false with the last
// view as `describe` gives it in `problems` otherwise. The last view goes to
// `last` when given.
template <typename View, typename Read, typename Describe, typename Done>
bool ViewUntil(std::ostringstream& problems, const char* what, int wait_ms, Read read, Describe describe, Done done,
               View* last) {
    View v;
    const bool ok = JvmWaitFor(
        [&] {
            v = read();
            return v.read && done(v);
        },
        wait_ms);
    if (!ok) problems << what << ": " << describe(v) << "\n";
    if (last) *last = v;
    return ok;
}

// The time server's requests from a test object on the UI task
// (jvm_profiles_common.cpp). A request `set` whose answer `answer` says done
// (status 1, or `also`): true, else false with the reason in `problems`.
bool TimeRequest(std::ostringstream& problems, const std::vector<std::uint8_t>& set, std::uint8_t answer,
                 std::uint8_t also, const char* what);
// The set request (0x01) of the date and time, seconds 0.
bool SetClock(std::ostringstream& problems, std::uint16_t year, std::uint8_t month, std::uint8_t day,
              std::uint8_t hour, std::uint8_t minute);
// The clock's 24-hour format (setting 0x1D), as the time editor then takes
// hours past 12.
bool ClockFormat24(std::ostringstream& problems);

}  // namespace jvm_profiles
