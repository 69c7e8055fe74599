// The screen saver on the booted phone.
//
// Switched on with the 2-minute time-out through the screen saver's own
// settings access on the UI task (its stored record written through the
// application's store port, then the settings-restored event that has it
// read the record again). Its menu is no road here: the application takes
// a menu choice only once a display context has told it of a menu, and
// the stand-in screen reporter never does.
//
// The screen saver counts only while the display context tells of the idle
// screen at rest; the stand-in screen reporter tells the booted phone's
// idle screen with the toolkit's dialog area free (byte 40), which is not
// at rest for the screen saver. For this step the reporter's flags are set
// to the idle screen at rest (19, 20 and 24) and a relayout has the panel
// server report them; at the end the reporter gets back its own reports.
//
// On the idle screen the count runs one 2-minute run (24000 ticks), which
// is read and ended from the UI task by its expiry event. The clock stands
// still (the simulated real-time clock held) at 16:00:00, set through the
// time server's set request right before: the clock panel shows "16:00"
// (golden). The down key removes it, the count starts again from the full
// time-out, and the idle screen is back. The stored record is put back as
// it was before the step, the reporter's own reports stop the count, the
// clock runs again from 16:00 (later than any time the steps before set),
// and the registered idle screen shows.
#include "jvm_profiles_steps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "RipApp.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "kavo_rtc.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "ooc.h"
#include "panel_server.h"
#include "screen_saver_app.h"
#include "text.h"
#include "time_text.h"
#include "ui_task_runner.h"

namespace jvm_profiles {

namespace {

namespace hp = host_probe;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 60000;
// The time the clock panel shows: 2003-05-17 16:00:00.
constexpr std::uint16_t kYear = 2003;
constexpr std::uint8_t kMonth = 5, kDay = 17, kHour = 16, kMinute = 0;
constexpr std::uint32_t kTwoMinutes = 24000;  // ticks

std::string Narrow(const std::u16string& t) {
    std::string s;
    for (char16_t c : t) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

std::u16string Text(const ucs2_char* t) {
    const ucs2_char* s = t ? text_get(t, text_current_language) : nullptr;
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"";
}

// The screen saver as the UI task holds it.
struct SsView {
    bool read = false;
    std::uint8_t state = 0, timer_owner = 0, panel_state = 0, panel_owner = 0, on = 0, display_kind = 0;
    std::uint8_t network_status = 0, clock_format = 0;
    std::uint16_t code = 0;
    std::uint32_t started = 0, remaining = 0;
    bool panel_up = false;   // the clock panel open at the panel server
    std::u16string text;     // the clock text
    std::u16string shown;    // the text the open clock panel shows
    bool menu_open = false;
};

SsView Read() {
    return ReadOnUi<SsView>(kWaitMs, [](SsView& v) {
        const screen_saverApplication* a = scrsaver_instance();
        if (!a) return;
        v.state = a->state;
        v.timer_owner = a->timer_owner;
        v.panel_state = a->panel_state;
        v.panel_owner = a->panel_owner;
        v.on = a->on;
        v.display_kind = a->display_kind;
        v.network_status = a->network_status;
        v.clock_format = a->clock_format;
        v.code = a->code;
        v.started = a->timer_owner ? CM_Timer_Started(a->timer) : 0;
        v.remaining = a->timer_owner ? CM_Timer_Remaining(a->timer) : 0;
        const void* panel = a->base.handle ? PanelServer_look_up(a->base.handle) : nullptr;
        v.panel_up = panel && a->panel_owner == SCRSAVER_PANEL_CLOCK;
        v.text = Text(scrsaver_clock_text());
        if (v.panel_up) v.shown = Text(scrsaver_panel_clock_text(panel));
        v.menu_open = MenuServer_open();
        v.read = true;
    });
}

std::string Describe(const SsView& v) {
    if (!v.read) return "the screen saver could not be read on the UI task";
    std::ostringstream s;
    s << "screen saver state " << int{v.state} << ", on " << int{v.on} << ", code 0x" << std::hex << v.code
      << std::dec << ", display kind " << int{v.display_kind} << ", network " << int{v.network_status}
      << ", timer of " << int{v.timer_owner} << " started " << v.started << " with " << v.remaining
      << " ticks left, panel owner " << int{v.panel_owner} << " in state " << int{v.panel_state}
      << (v.panel_up ? ", the clock panel up showing \"" + Narrow(v.shown) + "\"" : ", no clock panel")
      << ", clock text \"" << Narrow(v.text) << "\", format " << int{v.clock_format}
      << (v.menu_open ? ", a menu open" : ", no menu open");
    return s.str();
}

// Waits (bounded) for the screen saver to come to what `done` tells; false
// with the last view in `problems` otherwise.
template <typename Done>
bool SsUntil(std::ostringstream& problems, const char* what, Done done, SsView* last = nullptr) {
    return ViewUntil(problems, what, kWaitMs, Read, [](const SsView& v) { return Describe(v); }, done, last);
}

// Counting the first run of the 2-minute time-out, nothing over the idle
// screen.
bool CountsTwoMinutes(const SsView& v) {
    return v.state == SCRSAVER_S_COUNTING && v.on == 1 && v.code == SCRSAVER_CODE_2MIN && v.timer_owner == SCRSAVER_TIMER_FIRST && v.started == kTwoMinutes &&
           v.remaining > 0 && v.remaining <= kTwoMinutes && !v.panel_up && !v.menu_open;
}
// The count stopped, the display not at rest (or, before any display
// context was taken, still waiting for the idle screen).
bool Stopped(const SsView& v) {
    return (v.state == SCRSAVER_S_NOT_IDLE || v.state == SCRSAVER_S_WAIT_IDLE) && v.timer_owner == 0 &&
           !v.panel_up && !v.menu_open;
}

// ---- The stored settings, through the application's own store port ----

bool ReadRecord(std::ostringstream& problems, Bytes* out) {
    auto record = std::make_shared<Bytes>(SCRSAVER_RECORD_SIZE, 0);
    auto status = std::make_shared<int>(-1);
    const bool ran = jvm_ui_runner::OnUiTask(
        [record, status] {
            *status = scrsaver_store_phone.read(0, record->data(), static_cast<std::uint32_t>(record->size()));
        },
        kWaitMs);
    if (!ran || *status != 0) {
        problems << "the screen saver's settings could not be read (status " << *status << ")\n";
        return false;
    }
    *out = *record;
    return true;
}

// Record 0 written and read again by the application (the settings-restored
// event).
bool WriteRecord(std::ostringstream& problems, const Bytes& record) {
    auto status = std::make_shared<int>(-1);
    const bool ran = jvm_ui_runner::OnUiTask(
        [record, status] {
            *status = scrsaver_store_phone.write(0, record.data(), static_cast<std::uint32_t>(record.size()));
            if (screen_saverApplication* a = scrsaver_instance()) ooc_send(a, SCRSAVER_EV_RESTORED, 0, 0, 0);
        },
        kWaitMs);
    if (!ran || *status != 0) {
        problems << "the screen saver's settings were not written (status " << *status << ")\n";
        return false;
    }
    return true;
}

// ---- The screen reporter ----

// The idle screen at rest as the screen saver reads it (`at_rest`), or the
// stand-in's own reports again; the relayout has the panel server report
// the screen at its next update.
bool ScreenAtRest(bool at_rest) {
    return jvm_ui_runner::OnUiTask(
        [at_rest] {
            if (at_rest) rip_app_flags_set({19, 20, 24});
            else rip_app_flags_clear();
            PanelServer_relayout();
        },
        kWaitMs);
}

// The time server's set request of the step's date and time, seconds 0.
bool SetStepClock(std::ostringstream& problems) { return SetClock(problems, kYear, kMonth, kDay, kHour, kMinute); }

// The text the clock panel shows for the set time.
std::u16string ExpectedClock() {
    auto text = std::make_shared<std::u16string>();
    jvm_ui_runner::OnUiTask(
        [text] {
            ucs2_char t[TIME_TEXT_UNITS] = {};
            time_text_format(std::uint32_t{kHour} | std::uint32_t{kMinute} << 8, t, TIME_CLOCK_24, false, false);
            *text = reinterpret_cast<const char16_t*>(t);
        },
        kWaitMs);
    return *text;
}

bool RegisteredIdle(std::ostringstream& problems, const char* when) {
    if (ShowsRegisteredIdle(problems)) return true;
    problems << when << ": the phone did not show the registered idle screen\n";
    return false;
}

// What the step changed, given back whatever became of it.
struct Changed {
    bool record = false;  // the stored record written
    Bytes before;         // the record before the step
    bool screen = false;  // the reporter's flags set
    bool held = false;    // the real-time clock held
    bool expired = false; // the count's expiry sent: the display changed
};

void ScreenSaver(std::ostringstream& problems, Changed& changed) {
    const SsView at_start = Read();
    // Before: waiting for the idle screen since the start, or the count
    // stopped by the screen reporter's own reports.
    if (!at_start.read ||
        (at_start.state != SCRSAVER_S_WAIT_IDLE && at_start.state != SCRSAVER_S_NOT_IDLE) || at_start.panel_up) {
        problems << "before the screen saver: " << Describe(at_start) << "\n";
        return;
    }
    if (!ReadRecord(problems, &changed.before)) return;

    // On, the 2-minute time-out, the second time-out off.
    Bytes on = changed.before;
    on[4] = 1;
    on[5] = 0;
    on[16] = static_cast<std::uint8_t>(SCRSAVER_CODE_2MIN >> 8);
    on[17] = static_cast<std::uint8_t>(SCRSAVER_CODE_2MIN);
    changed.record = true;
    if (!WriteRecord(problems, on)) return;

    // The idle screen at rest: the settings read again, the count of 2
    // minutes starts.
    changed.screen = true;
    if (!ScreenAtRest(true)) {
        problems << "the screen reporter's flags could not be set on the UI task\n";
        return;
    }
    SsView counting;
    if (!SsUntil(problems, "on the idle screen at rest the 2-minute count did not start", CountsTwoMinutes,
                 &counting))
        return;
    std::printf("the screen saver counts: %s\n", Describe(counting).c_str());
    std::fflush(stdout);

    // The clock held at 16:00:00 in the 24-hour format, then the run ended
    // by its expiry event.
    if (!ClockFormat24(problems)) return;
    kavo_rtc_hold(true);
    changed.held = true;
    if (!SetStepClock(problems)) return;
    auto owner = std::make_shared<int>(-1);
    const bool ended = jvm_ui_runner::OnUiTask(
        [owner] {
            screen_saverApplication* a = scrsaver_instance();
            *owner = a->timer_owner;
            if (a->timer_owner != SCRSAVER_TIMER_FIRST || CM_Timer_Remaining(a->timer) == 0) return;
            CM_Timer_Stop(a->timer);
            ooc_send(a, CM_TIMER_EXPIRY, a->timer, 1, 0);
        },
        kWaitMs);
    if (!ended || *owner != SCRSAVER_TIMER_FIRST) {
        problems << "the count's expiry could not be sent (timer owner " << *owner << ")\n";
        return;
    }
    changed.expired = true;
    const std::u16string expected = ExpectedClock();
    SsView shown;
    if (!SsUntil(problems, "the clock panel did not come up with the set time",
                 [&expected](const SsView& v) {
                     return v.state == SCRSAVER_S_SHOWN && v.panel_up &&
                            v.panel_state == SM_PANEL_OPEN_REPLACEABLE && v.text == expected &&
                            v.shown == expected && !v.menu_open;
                 },
                 &shown))
        return;
    if (!hp::DisplayShows(problems, Env("R740_PROFILES_SCRSAVER_GOLDEN_DIR"), "profiles_scrsaver_clock.png"))
        problems << "the screen saver's clock panel is not as its golden shows it\n";

    // A key removes it; the count starts again from the full time-out. The
    // idle screen that comes back is compared once all is given back.
    hp::Press(hp::kKeyDown);
    SsUntil(problems, "the down key did not remove the clock panel", CountsTwoMinutes);
}

// Everything the step changed given back: the reporter's own reports, which
// stop the count (or end a clock panel still up); the stored record as it
// was; the clock running. The registered idle screen then, once the
// display changed (the display check waits for a frame after the one it
// matched last).
void GiveBack(std::ostringstream& problems, const Changed& changed) {
    if (changed.screen) {
        if (!ScreenAtRest(false)) problems << "the screen reporter's own reports could not be given back\n";
        else SsUntil(problems, "with the screen reporter's own reports the count did not stop", Stopped);
    }
    if (changed.record && changed.before.size() == SCRSAVER_RECORD_SIZE && WriteRecord(problems, changed.before))
        SsUntil(problems, "with its settings back the screen saver did not stay stopped", [&changed](const SsView& v) {
            return Stopped(v) && v.on == changed.before[4] &&
                   v.code == static_cast<std::uint16_t>(changed.before[16] << 8 | changed.before[17]);
        });
    if (changed.held) kavo_rtc_hold(false);
    if (changed.expired) RegisteredIdle(problems, "after the screen saver");
}

}  // namespace

void CheckScreenSaver(std::ostringstream& problems) {
    Changed changed;
    ScreenSaver(problems, changed);
    GiveBack(problems, changed);
}

}  // namespace jvm_profiles
