// The countdown timer on the booted phone: Organiser > Countdown timer,
// a single countdown of 00:01:30 typed into its time editor with the note
// "Tea", the remaining time on its menu item; its seconds delivered by the
// test while the countdown's own timer is held: on the 90th the alarm
// panel over the soft notification with the note; the alarm dismissed.
#include "jvm_calendar_steps.h"

#include <cstdio>
#include <string>

#include "cdtimer_app.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

namespace jvm_calendar {

namespace {

using jvm_sms::MenuChoose;
using jvm_sms::MenuRow;
using jvm_sms::OnUi;
using jvm_sms::WaitFor;
namespace hp = host_probe;

struct Cdt {
    bool made = false;
    std::uint8_t state = 0, phase = 0, running = 0, panel = 0;
    bool editor_up = false, query_up = false, alarm_up = false, notified = false;
    std::u16string remaining;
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
    });
    return n;
}

std::string Told(const Cdt& n) {
    if (!n.made) return "no countdown";
    char b[200];
    std::snprintf(b, sizeof b, "countdown wait state %d, phase %d, running %d, panel %d%s%s%s%s, remaining %s; menu row %u",
                  n.state, n.phase, n.running, n.panel, n.editor_up ? ", time editor up" : "",
                  n.query_up ? ", note query up" : "", n.alarm_up ? ", alarm panel up" : "",
                  n.notified ? ", notification shown" : "", Narrow(n.remaining).c_str(), MenuRow());
    return b;
}

bool CdtUntil(std::ostringstream& problems, const char* what, const std::function<bool(const Cdt&)>& done) {
    return StateUntil<Cdt>(problems, what, CdtNow, Told, done);
}

// One second of the countdown, delivered as its timer's expiry.
bool Second(std::ostringstream& problems) {
    bool fired = false;
    OnUi([&] {
        int_cdtimerApplication* a = cdtimer_instance();
        if (!a || a->phase == 0 || a->g.timer_purpose != a->phase) return;
        ooc_send(a, CM_TIMER_EXPIRY, a->g.timer, 1, 0);
        fired = true;
    });
    if (!fired) problems << "the countdown's timer does not run (" << Told(CdtNow()) << ")\n";
    return fired;
}

void Keys(const char* digits) {
    for (const char* d = digits; *d; ++d) hp::Press(hp::KeyDigit(*d - '0'));
}

}  // namespace

void CheckCountdown(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    OnUi([] { cdtimer_timer_hold(true); });
    struct Release {
        ~Release() {
            OnUi([] { cdtimer_timer_hold(false); });
        }
    } release;

    // Organiser > Countdown timer: its submenu, the single countdown.
    if (!OrganiserOpen(problems)) return;
    if (!MenuChoose(CDT_ITEM_COUNTDOWN) || !WaitFor([] { return MenuRow() == CDT_ITEM_SINGLE; })) {
        problems << "the countdown's entry showed no submenu on its single countdown (row " << MenuRow() << ", "
                 << Told(CdtNow()) << ")\n";
        return;
    }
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

    // Dismissed: the countdown rests; out to the idle screen.
    hp::Press(hp::kKeyRightSoft);
    if (!CdtUntil(problems, "the right soft key did not dismiss the alarm",
                  [](const Cdt& n) { return !n.alarm_up && !n.running; }))
        return;
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return MenuRow() == 0; }))
        problems << "the end key did not lead to the idle screen (" << Told(CdtNow()) << ")\n";
}

}  // namespace jvm_calendar
