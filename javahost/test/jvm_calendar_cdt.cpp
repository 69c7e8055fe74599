// The countdown timer on the booted phone: Organiser > Countdown timer,
// a single countdown of 00:01:30 typed into its time editor with the note
// "Tea", the remaining time on its menu item; its seconds delivered by the
// test while the countdown's own timer is held: on the 90th the alarm
// panel over the soft notification with the note; the panel closed, the
// notification dismissed on the idle screen.
#include "jvm_calendar_steps.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>

#include "cdtimer_app.h"
#include "cdtimer_sets.h"
#include "editor_app.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "menu_server.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "soft_notif_appl.h"
#include "ucs2.h"

namespace jvm_calendar {

namespace {

using jvm_sms::MenuChoose;
using jvm_sms::MenuRow;
using jvm_sms::MenuTo;
using jvm_sms::OnUi;
using jvm_sms::WaitFor;
namespace hp = host_probe;

struct Cdt {
    bool made = false;
    std::uint8_t state = 0, phase = 0, running = 0, panel = 0;
    bool editor_up = false, query_up = false, alarm_up = false, notified = false;
    bool sets_up = false, list_up = false, notification_up = false;
    std::uint8_t activation = 0, auto_continue = 0, interval = 0, current = 0;
    std::u16string remaining, name;
};

Cdt CdtNow() {
    Cdt n;
    OnUi([&] {
        int_cdtimerApplication* a = cdtimer_instance();
        if (!a) return;
        n.made = true;
        n.state = a->g.state;
        n.phase = a->phase;
        n.running = a->running;
        n.panel = a->requested_panel;
        n.editor_up = a->g.state == CDT_W_TIME_EDITOR && PanelUp(a->time_editor);
        n.query_up = a->g.state == CDT_W_NOTE_QUERY && PanelUp(a->query);
        n.alarm_up = a->g.state == CDT_W_ALARM && a->requested_panel == CDT_PANEL_ALARM &&
                     (a->g.panel_state == SM_PANEL_OPEN_RELEASABLE || a->g.panel_state == SM_PANEL_OPEN_REPLACEABLE) &&
                     PanelUp(a);
        n.notified = a->sn_descriptor != nullptr;
        n.remaining = U(cdtimer_time_text());
        n.sets_up = a->g.state == CDT_W_OPTIONS && PanelUp(a->options);
        n.list_up = a->requested_panel == CDT_PANEL_SET_LIST &&
                    (a->g.panel_state == SM_PANEL_OPEN_RELEASABLE || a->g.panel_state == SM_PANEL_OPEN_REPLACEABLE) &&
                    PanelUp(a);
        n.activation = a->activation;
        n.auto_continue = a->auto_continue;
        n.interval = a->interval;
        n.current = a->current_timer;
        n.name = U(a->running_name);
        for (const SoftNotifQueued& q : SoftNotifAppl_queue())
            if (a->sn_descriptor && q.priority == soft_notif_priority(a->sn_descriptor) && q.handle)
                n.notification_up = true;
    });
    return n;
}

std::string Told(const Cdt& n) {
    if (!n.made) return "no countdown";
    char b[400];
    std::snprintf(b, sizeof b,
                  "countdown wait state %d, phase %d, running %d, panel %d, activation %d, interval %d, timer %d "
                  "\"%s\"%s%s%s%s%s%s%s, remaining %s; menu row %u",
                  n.state, n.phase, n.running, n.panel, n.activation, n.interval, n.current, Narrow(n.name).c_str(),
                  n.editor_up ? ", time editor up" : "", n.query_up ? ", note query up" : "",
                  n.alarm_up ? ", alarm panel up" : "", n.notified ? ", notification shown" : "",
                  n.sets_up ? ", list of sets up" : "", n.list_up ? ", set list up" : "",
                  n.notification_up ? ", its notification up" : "", Narrow(n.remaining).c_str(),
                  MenuRow());
    return b;
}

bool CdtUntil(std::ostringstream& problems, const char* what, const std::function<bool(const Cdt&)>& done) {
    return StateUntil<Cdt>(problems, what, CdtNow, Told, done);
}

// The countdown's timer run out once (a second, or the alarm's time-out),
// delivered as its expiry.
bool Fire(std::ostringstream& problems, bool alarm) {
    bool fired = false;
    OnUi([&] {
        int_cdtimerApplication* a = cdtimer_instance();
        if (!a || a->phase == 0 || a->g.timer_purpose != a->phase) return;
        if ((a->phase == CDT_PHASE_ALARM) != alarm) return;
        ooc_send(a, CM_TIMER_EXPIRY, a->g.timer, 1, 0);
        fired = true;
    });
    if (!fired)
        problems << "the countdown's " << (alarm ? "alarm time-out" : "timer") << " does not run (" << Told(CdtNow())
                 << ")\n";
    return fired;
}
bool Second(std::ostringstream& problems) { return Fire(problems, false); }

// The countdown's own timer held while the step runs: the seconds it
// counts are the ones the test delivers.
struct TimerHeld {
    TimerHeld() {
        OnUi([] { cdtimer_timer_hold(true); });
    }
    ~TimerHeld() {
        OnUi([] { cdtimer_timer_hold(false); });
    }
};

// Organiser > Countdown timer: its submenu, on the single countdown.
bool CountdownSubmenu(std::ostringstream& problems) {
    if (!OrganiserOpen(problems)) return false;
    if (MenuChoose(CDT_ITEM_COUNTDOWN) && WaitFor([] { return MenuRow() == CDT_ITEM_SINGLE; })) return true;
    problems << "the countdown's entry showed no submenu on its single countdown (row " << MenuRow() << ", "
             << Told(CdtNow()) << ")\n";
    return false;
}

// The alarm panel closed by its right soft key, out to the idle screen by
// the end key; the alarm's notification, which waits for the idle screen,
// dismissed there by its key: the countdown rests.
bool AlarmDismissed(std::ostringstream& problems) {
    hp::Press(hp::kKeyRightSoft);
    if (!CdtUntil(problems, "the right soft key did not close the alarm panel",
                  [](const Cdt& n) { return !n.alarm_up && !n.running; }))
        return false;
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return MenuRow() == 0; })) {
        problems << "the end key did not lead to the idle screen (" << Told(CdtNow()) << ")\n";
        return false;
    }
    if (!IdleTakesNotifications(problems)) return false;
    struct Reporter {
        ~Reporter() { IdleTakesNoNotifications(); }
    } reporter;
    if (!CdtUntil(problems, "the alarm's notification did not come up on the idle screen",
                  [](const Cdt& n) { return n.notification_up; }))
        return false;
    hp::Press(hp::kKeyLeftSoft);
    return CdtUntil(problems, "the notification's key did not end the alarm", [](const Cdt& n) {
        return n.state == CDT_W_RESTING && !n.notified && !n.notification_up && !n.interval;
    });
}

// The note that a set's timer started, with its name, run out.
bool StartedNote(std::ostringstream& problems, const char16_t* name) {
    if (!jvm_notes::Hold(jvm_sms::kWaitMs)) {
        problems << "no note that " << Narrow(name) << " started (" << Told(CdtNow()) << ")\n";
        return false;
    }
    std::u16string text;
    OnUi([&] { text = U(cdtimer_note_text()); });
    if (text.find(name) == std::u16string::npos)
        problems << "the note shown is \"" << Narrow(text) << "\", not that " << Narrow(name) << " started\n";
    return jvm_notes::RunOut(jvm_sms::kWaitMs);
}

// Timer `number` of the running set, `name`, runs from `seconds` with the
// note that it started; its seconds delivered, its alarm.
bool SetTimerRings(std::ostringstream& problems, std::uint8_t number, const char16_t* name, std::uint32_t seconds) {
    ucs2_char text[CDT_TIME_TEXT_UNITS];
    cdtimer_format(seconds, text);
    const std::u16string from = U(text);
    const std::string what = "timer " + std::to_string(number) + " of the set did not start";
    if (!CdtUntil(problems, what.c_str(), [&](const Cdt& n) {
            return n.running && n.interval && n.current == number && n.name == name && n.remaining == from;
        }) ||
        !StartedNote(problems, name))
        return false;
    for (std::uint32_t k = 0; k < seconds; ++k)
        if (!Second(problems)) return false;
    const std::string rang = "timer " + std::to_string(number) + " of the set raised no alarm";
    return CdtUntil(problems, rang.c_str(), [](const Cdt& n) { return n.notified && n.phase == CDT_PHASE_ALARM; });
}

void Keys(const char* digits) {
    for (const char* d = digits; *d; ++d) hp::Press(hp::KeyDigit(*d - '0'));
}

std::u16string IdleText() {
    std::u16string text;
    OnUi([&] { text = EditorApp_text(); });
    return text;
}

}  // namespace

void CheckCountdown(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    const TimerHeld held;

    // Organiser > Countdown timer: its submenu, the single countdown.
    if (!CountdownSubmenu(problems)) return;
    if (!MenuChoose(CDT_ITEM_SINGLE) ||
        !CdtUntil(problems, "the single countdown showed no time editor", [](const Cdt& n) { return n.editor_up; }))
        return;
    // 00:01:30, then OK; the note "Tea" (T on 8, e on 3 twice, a on 2), OK.
    Keys("000130");
    hp::Press(hp::kKeyLeftSoft);
    if (!CdtUntil(problems, "the time showed no note query", [](const Cdt& n) { return n.query_up; })) return;
    Keys("8332");
    hp::Press(hp::kKeyLeftSoft);
    if (!CdtUntil(problems, "the countdown did not start", [](const Cdt& n) {
            return n.running && n.state == CDT_W_RESTING && n.remaining == u"00:01:30" && !n.query_up;
        }))
        return;
    if (!WaitFor([] { return MenuRow() == CDT_ITEM_COUNTDOWN; }))
        problems << "the menus are not back on the countdown's entry (row " << MenuRow() << ")\n";
    Shows(problems, "cdt_menu.png");

    // 89 seconds: 00:00:01 left; the 90th: the alarm.
    for (int k = 0; k < 89; ++k)
        if (!Second(problems)) return;
    if (CdtNow().remaining != u"00:00:01") problems << "after 89 seconds: " << Told(CdtNow()) << "\n";
    if (!Second(problems) ||
        !CdtUntil(problems, "the 90th second raised no alarm",
                  [](const Cdt& n) { return n.alarm_up && n.notified; }))
        return;
    Shows(problems, "cdt_alarm.png");

    AlarmDismissed(problems);
}

// The interval set "Tea" as the countdown stores it: "Steep" of 5 s, then
// "Cool" of 3 s; auto-continue switched on by keys; Interval timer, the set
// chosen in the list of sets, Start: the set's timers listed to start from
// (golden), the first chosen: "Steep" runs; its 5 seconds delivered: its
// alarm; the alarm's time-out: "Cool" follows by itself; its 3 seconds: the
// last alarm, dismissed on the idle screen; the set run ends.
void CheckIntervalSet(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    const TimerHeld held;
    bool stored = false;
    OnUi([&] {
        CdtSetImage set{};
        for (auto& t : set.timers) t = CDT_NO_RECORD;
        std::memcpy(set.name, u"Tea", 3 * sizeof(char16_t));
        const std::pair<const char16_t*, std::uint32_t> timers[] = {{u"Steep", 5}, {u"Cool", 3}};
        for (std::size_t i = 0; i < 2; ++i) {
            CdtTimerImage t{};
            std::memcpy(t.name, timers[i].first, std::char_traits<char16_t>::length(timers[i].first) * 2);
            t.seconds = timers[i].second;
            std::uint16_t r = CDT_NO_RECORD;
            if (!cdt_write_timer(&r, &t)) return;
            set.timers[i] = r;
        }
        std::uint16_t record = CDT_NO_RECORD;
        if (!cdt_write_set(&record, &set)) return;
        std::uint16_t slots[CDT_MAX_SETS];
        for (auto& sl : slots) sl = CDT_NO_RECORD;
        slots[0] = record;
        stored = cdt_write_slots(slots);
    });
    if (!stored) {
        problems << "the set \"Tea\" could not be stored\n";
        return;
    }

    // Organiser > Countdown timer > Auto-continue > On.
    if (!CountdownSubmenu(problems)) return;
    const auto lost = [&](const char* what) {
        problems << what << " (row " << MenuRow() << ", " << Told(CdtNow()) << ")\n";
        return false;
    };
    if (!MenuChoose(CDT_ITEM_AUTO) ||
        !WaitFor([] { return MenuRow() == CDT_ITEM_AUTO_OFF || MenuRow() == CDT_ITEM_AUTO_ON; })) {
        lost("Auto-continue showed no choices");
        return;
    }
    if (!MenuChoose(CDT_ITEM_AUTO_ON)) {
        lost("no choice On");
        return;
    }
    if (!CdtUntil(problems, "auto-continue did not come on", [](const Cdt& n) { return n.auto_continue == 1; }))
        return;
    // Its note run out; the choices stay; "Back" to the countdown's
    // submenu. Interval timer: the list of sets; "Tea", its only set,
    // chosen.
    if (!jvm_notes::Hold(jvm_sms::kWaitMs) || !jvm_notes::RunOut(jvm_sms::kWaitMs)) {
        lost("no note of auto-continue on");
        return;
    }
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return MenuRow() == CDT_ITEM_AUTO; })) {
        lost("the countdown's submenu did not come back after auto-continue");
        return;
    }
    if (!MenuChoose(CDT_ITEM_INTERVAL)) {
        lost("no row Interval timer");
        return;
    }
    if (!CdtUntil(problems, "Interval timer showed no list of sets", [](const Cdt& n) { return n.sets_up; }))
        return;
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() == CDT_ITEM_SET_START; })) {
        problems << "the set showed no submenu on its Start (row " << MenuRow() << ", " << Told(CdtNow()) << ")\n";
        return;
    }
    // Start: the set's timers to start from.
    if (!MenuChoose(CDT_ITEM_SET_START)) {
        lost("no row Start in the set's submenu");
        return;
    }
    if (!CdtUntil(problems, "Start listed no timers of the set", [](const Cdt& n) { return n.list_up; })) return;
    Shows(problems, "cdt_set_start.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!SetTimerRings(problems, 1, u"Steep", 5)) return;
    // The alarm's time-out: the next timer by itself.
    if (!Fire(problems, true) || !SetTimerRings(problems, 2, u"Cool", 3)) return;
    if (!CdtUntil(problems, "the last alarm showed no panel", [](const Cdt& n) { return n.alarm_up; })) return;
    AlarmDismissed(problems);
}

namespace {

// The running countdown stopped from its submenu: the stopped note run
// out, the countdown at rest; the end key back to the idle screen.
bool CountdownStopped(std::ostringstream& problems) {
    if (!MenuChoose(CDT_ITEM_COUNTDOWN) || !WaitFor([] { return MenuRow() == CDT_ITEM_SINGLE; }) ||
        !MenuChoose(CDT_ITEM_STOP)) {
        problems << "the running countdown's submenu offered no stop (row " << MenuRow() << ", " << Told(CdtNow())
                 << ")\n";
        return false;
    }
    if (!jvm_notes::Hold(jvm_sms::kWaitMs) || !jvm_notes::RunOut(jvm_sms::kWaitMs) ||
        !CdtUntil(problems, "the stop left the countdown running",
                  [](const Cdt& n) { return !n.running && n.state == CDT_W_RESTING; }))
        return false;
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0; })) return true;
    problems << "the end key did not lead to the idle screen (" << Told(CdtNow()) << ")\n";
    return false;
}

}  // namespace

// "130" typed on the idle screen: its left soft key opens the typed text's
// menu (golden); its countdown takes the text as 00:01:30 in the time
// editor (golden); OK, an empty note, OK: the countdown runs from
// 00:01:30, the typed text still on the idle screen. The text cancelled,
// Organiser: the countdown's entry shows 00:01:30 (golden). Stopped from
// its submenu.
void CheckIdleDigits(std::ostringstream& problems) {
    const TimerHeld held;
    Keys("130");
    if (!WaitFor([] { return IdleText() == u"130"; })) {
        problems << "the idle screen holds \"" << Narrow(IdleText()) << "\", not the digits typed\n";
        return;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() == MENU_TYPED_CALL; })) {
        problems << "the left soft key over the typed digits opened no menu on its call (row " << MenuRow() << ")\n";
        return;
    }
    Shows(problems, "cdt_typed_menu.png");
    if (!MenuChoose(MENU_TYPED_COUNTDOWN) ||
        !CdtUntil(problems, "the typed digits' countdown showed no time editor",
                  [](const Cdt& n) { return n.editor_up && MenuRow() == 0; }))
        return;
    Shows(problems, "cdt_typed_time.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!CdtUntil(problems, "the time showed no note query", [](const Cdt& n) { return n.query_up; })) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!CdtUntil(problems, "the countdown from the typed digits did not start", [](const Cdt& n) {
            return n.running && n.state == CDT_W_RESTING && n.remaining == u"00:01:30" && !n.query_up;
        }) ||
        !StartedNote(problems, u""))
        return;
    if (IdleText() != u"130") problems << "the typed digits left the idle screen: \"" << Narrow(IdleText()) << "\"\n";

    // The digits cancelled by the right soft key; Organiser, the countdown's
    // entry.
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return IdleText().empty(); })) {
        problems << "the right soft key left \"" << Narrow(IdleText()) << "\" on the idle screen\n";
        return;
    }
    if (!OrganiserOpen(problems)) return;
    if (!MenuTo(CDT_ITEM_COUNTDOWN)) {
        problems << "the Organiser showed no countdown entry (row " << MenuRow() << ")\n";
        return;
    }
    Shows(problems, "cdt_typed_started.png");
    CountdownStopped(problems);
}

}  // namespace jvm_calendar
