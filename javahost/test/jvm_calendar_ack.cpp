// The alarm clock on the booted phone: set from Organiser > Alarm clock,
// its indicator on the idle screen, the ringing at the next morning's
// alarm time, the snooze with the time server's alarm list, the ringing of
// the snooze, the stop, and the alarm switched off from the menu.
#include "jvm_calendar_steps.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ack_set.h"
#include "ack_snz.h"
#include "cldr_test_peers.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "indicator_app.h"
#include "kavo_rpc.h"
#include "kavo_rtc.h"
#include "multipart_panel.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "text.h"
#include "time_text.h"
#include "time_server.h"
#include "time_srv.h"
#include "wgt_mulnum.h"

namespace jvm_calendar {

namespace {

using jvm_sms::Bytes;
using jvm_sms::Hex;
using jvm_sms::MenuChoose;
using jvm_sms::MenuRow;
using jvm_sms::OnUi;
using jvm_sms::WaitFor;
namespace hp = host_probe;

constexpr std::int32_t kSevenOClock = 7 * 3600, kTenPastSeven = 7 * 3600 + 600;

// ---- The alarm clock and its ringing screen (UI task reads) ----

struct Ack {
    std::uint8_t state = 0;
    std::uint32_t toggle = 0;
    std::uint16_t alarm_state = 0;
    std::uint8_t indicator = 0, ringing = 0;
    std::uint8_t hour = 0, minute = 0;
    bool editor_up = false;
    const void* note_text = nullptr;
    bool snz = false;
    std::uint8_t snz_state = 0, snz_panel = 0, snz_hour = 0, snz_minute = 0;
    bool snz_panel_up = false;
};

Ack AckNow() {
    Ack n;
    OnUi([&] {
        ack_setApplication* a = ack_set_instance();
        if (!a) return;
        n.state = a->g.state;
        n.toggle = a->toggle_item;
        n.alarm_state = a->alarm_state;
        n.indicator = a->indicator_on;
        n.ringing = a->ringing_running;
        n.hour = a->alarm_hour;
        n.minute = a->alarm_minute;
        n.editor_up = a->g.state == ACK_SET_W_EDITOR && PanelUp(a->editor);
        if (a->g.state == ACK_SET_W_NOTE) n.note_text = reinterpret_cast<const void*>(a->note.words[2]);
        if (ack_snzApplication* s = ack_snz_current()) {
            n.snz = true;
            n.snz_state = s->g.state;
            n.snz_panel = s->panel_kind;
            n.snz_hour = s->work_hour;
            n.snz_minute = s->work_minute;
            n.snz_panel_up = PanelUp(s);
        }
    });
    return n;
}

std::string Told(const Ack& n) {
    char b[260];
    std::snprintf(b, sizeof b,
                  "alarm clock wait state %d, toggle item %u, alarm state %u, alarm %02d:%02d, indicator %d, ringing "
                  "screen running %d%s; ringing screen %s (wait state %d, panel kind %d%s, time %02d:%02d); menu row %u",
                  n.state, n.toggle, n.alarm_state, n.hour, n.minute, n.indicator, n.ringing,
                  n.editor_up ? ", editor up" : "", n.snz ? "up" : "none", n.snz_state, n.snz_panel,
                  n.snz_panel_up ? " open" : "", n.snz_hour, n.snz_minute, MenuRow());
    return b;
}

bool AckUntil(std::ostringstream& problems, const char* what, bool (*done)(const Ack&)) {
    if (WaitFor([done] { return done(AckNow()); })) return true;
    problems << what << " (" << Told(AckNow()) << ")\n";
    return false;
}

bool Idle(const Ack& n) { return n.state == ACK_SET_W_IDLE; }
// The ringing panel (kind 2 or 4) open over the ringing notification.
bool Ringing(const Ack& n) {
    return n.snz && n.snz_panel_up &&
           ((n.snz_state == ACK_SNZ_W_RINGING && n.snz_panel == ACK_PANEL_RINGING) ||
            (n.snz_state == ACK_SNZ_W_RINGING_4 && n.snz_panel == ACK_PANEL_RINGING_4));
}
bool Snoozing(const Ack& n) {
    return n.snz && n.snz_state == ACK_SNZ_W_SNOOZING && n.snz_panel == ACK_PANEL_SNOOZE && n.snz_panel_up;
}

// ---- The menu and the alarm time editor ----

// From the idle screen: Organiser > Alarm clock, its alarm entry
// highlighted.
bool AlarmMenu(std::ostringstream& problems) {
    if (!OrganiserOpen(problems)) return false;
    if (!MenuChoose(ACK_ITEM_MENU) || !WaitFor([] { return MenuRow() == ACK_ITEM_ALARM; })) {
        problems << "the alarm clock's menu did not open on its alarm entry (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// The editor's line as it shows now.
std::u16string EditorLine() {
    std::u16string s;
    OnUi([&] {
        ack_setApplication* a = ack_set_instance();
        const auto* d = a && a->g.state == ACK_SET_W_EDITOR ? static_cast<const PanelApp*>(a->editor) : nullptr;
        auto* panel = d && d->handle ? static_cast<Panel*>(PanelServer_look_up(d->handle)) : nullptr;
        auto* w = panel ? static_cast<MultiNumInputWidget*>(panel_child_by_id(panel, MP_CHILD_LINE)) : nullptr;
        if (w && w->display_text) s = w->display_text;
    });
    return s;
}

// The alarm time typed into the open editor digit by digit (each once the
// line took the one before) and accepted with its left soft key ("OK").
bool TypeAlarmTime(std::ostringstream& problems, const char* digits, const char16_t* shown) {
    if (!AckUntil(problems, "no alarm time editor", [](const Ack& n) { return n.editor_up; })) return false;
    for (const char* d = digits; *d; ++d) {
        const std::u16string before = EditorLine();
        hp::Press(hp::KeyDigit(*d - '0'));
        if (!WaitFor([&] { return EditorLine() != before; }))
            problems << "the alarm time editor did not take " << *d << " (\"" << Narrow(before) << "\")\n";
    }
    if (EditorLine() != shown) problems << "the alarm time editor shows \"" << Narrow(EditorLine()) << "\"\n";
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

// The alarm clock's confirmation note `text`, held for `golden` (when
// given) and run out: the alarm clock back in its idle state.
bool Confirmed(std::ostringstream& problems, std::uint16_t text, const char* golden) {
    const void* want = TEXT_ID(text);
    const bool held = jvm_notes::Hold(jvm_sms::kWaitMs, [want] {
        ack_setApplication* a = ack_set_instance();
        return a && a->g.state == ACK_SET_W_NOTE && reinterpret_cast<const void*>(a->note.words[2]) == want &&
               a->note.words[0] == 3;
    });
    if (!held) {
        problems << "no confirmation note " << text << " (" << Told(AckNow()) << ")\n";
        return false;
    }
    if (golden) Shows(problems, golden);
    if (!jvm_notes::RunOut(jvm_sms::kWaitMs)) {
        problems << "the confirmation note " << text << " did not end\n";
        return false;
    }
    return AckUntil(problems, "the alarm clock did not return to its idle state after the note", Idle);
}

bool ToIdleScreen(std::ostringstream& problems, const char* what) {
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0; })) return true;
    problems << what << ": the end key did not close the menu (row " << MenuRow() << ")\n";
    return false;
}

// ---- The time server ----

// The alarm state (setting 4) as the time server's settings give it; 0 when
// it did not answer.
std::uint16_t AlarmState() {
    const Bytes r = TimeAsk({0x45, 0x1F, 1}, 0x20);
    if (r.size() < 4 || r[2] != 1) return 0;
    for (std::size_t at = 4; at + 8 <= r.size(); at += 8)
        if (r[at] == 5 && r[at + 1] == 8 && r[at + 2] == 4) return static_cast<std::uint16_t>(r[at + 6] << 8 | r[at + 7]);
    return 0;
}

// The clock stepped onto the alarm time `at` once the time server has the
// alarm programmed there: the ringing panel up.
bool RingsAt(std::ostringstream& problems, std::int32_t at, const char* what) {
    if (!StepOntoAlarm(problems, at, what)) return false;
    const std::string told = std::string(what) + ": no ringing panel";
    return AckUntil(problems, told.c_str(), Ringing);
}

}  // namespace

// Organiser > Alarm clock at 2003-05-17 10:00: the alarm set to 07:00 by
// keys, its confirmation and the idle screen's alarm indicator; the next
// morning at 06:59 the clock stepped onto 07:00: the ringing screen;
// snooze: the time server lists the snooze at 07:10; stepped onto 07:10 it
// rings again; stop: nothing left to ring. An alarm set again is switched
// off from the menu ("Alarm off"), and the step ends on the idle screen.
void CheckAlarmClock(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0) || !ClockFormat24(problems)) return;
    SettingsClock24(problems);
    // The alarm is set at once: a set that reaches the time server while it
    // still writes the clock waits in its queue and is answered once done.
    if (!AckUntil(problems, "the alarm clock is not in its idle state", Idle)) return;

    // Set: the alarm entry selected with the alarm off opens the editor.
    if (!AlarmMenu(problems)) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!TypeAlarmTime(problems, "0700", u"07:00")) return;
    if (!Confirmed(problems, ACK_TXT_ALARM_ON, "ack_confirm.png")) return;
    const Ack set = AckNow();
    if (set.alarm_state != 2 || set.hour != 7 || set.minute != 0 || !set.indicator)
        problems << "after the set: " << Told(set) << "\n";
    if (AlarmState() != 2) problems << "the time server's alarm state is not 2 (on) after the set\n";
    if (!ToIdleScreen(problems, "after the set")) return;
    // The indicator service holds the alarm clock's indicator for the idle
    // screen's bar.
    if (!WaitFor([] {
            bool set = false;
            OnUi([&] { set = IndicatorApp_top_value(ACK_INDICATOR_ID) == ooc_ptr(ack_set_indicator_value()); });
            return set;
        }))
        problems << "the indicator service does not hold the alarm indicator after the set\n";
    if (!problems.str().empty()) return;
    Shows(problems, "ack_indicator.png");

    // The next morning: the time server's clock at 06:59, the real-time
    // clock stepped onto 07:00.
    if (!PhoneDateTime(problems, 2003, 5, 18, 6, 59) || !RingsAt(problems, kSevenOClock, "at 07:00")) return;
    Shows(problems, "ack_ringing.png");
    const Ack rung = AckNow();
    if (rung.snz_hour != 7 || rung.snz_minute != 0) problems << "the ringing screen: " << Told(rung) << "\n";

    // Snooze by its key (the left soft key): the snooze screen, and the
    // time server holds the snooze at 07:10.
    hp::Press(hp::kKeyLeftSoft);
    if (!AckUntil(problems, "the snooze key showed no snooze screen", Snoozing)) return;
    std::vector<Listed> list;
    if (!AlarmList(problems, &list)) return;
    bool snooze = false;
    for (const Listed& l : list) snooze = snooze || (l.clock_byte == 3 && l.hour == 7 && l.minute == 10);
    if (!snooze) problems << "the time server's alarm list holds no snooze at 07:10:" << Told(list) << "\n";
    if (AlarmState() != 3) problems << "the time server's alarm state is not 3 (snooze) while snoozing\n";

    // 07:10: it rings again; stop.
    if (!RingsAt(problems, kTenPastSeven, "at 07:10")) return;
    const Ack again = AckNow();
    if (again.snz_hour != 7 || again.snz_minute != 10) problems << "the second ringing: " << Told(again) << "\n";
    // Stop by its key (the right soft key): the ringing panel goes. On the
    // panel opened when the ringing notification was not reported shown
    // (kind 4) the stop key only closes it and the screen waits with its
    // notification; on the other (kind 2) it ends the screen.
    hp::Press(hp::kKeyRightSoft);
    if (!AckUntil(problems, "the stop key did not close the ringing panel", [](const Ack& n) {
            return n.snz ? n.snz_state == ACK_SNZ_W_NOTIF && !n.snz_panel_up : Idle(n) && !n.ringing;
        }))
        return;

    // The alarm set again (07:00, of the 19th): the alarm clock stops the
    // ringing screen first; nothing of the snooze is left.
    if (!AlarmMenu(problems)) return;
    hp::Press(hp::kKeyLeftSoft);
    if (!TypeAlarmTime(problems, "0700", u"07:00") || !Confirmed(problems, ACK_TXT_ALARM_ON, nullptr)) return;
    const Ack reset = AckNow();
    if (reset.snz || reset.ringing || reset.alarm_state != 2 || !reset.indicator)
        problems << "after the alarm set again: " << Told(reset) << "\n";
    if (!AlarmList(problems, &list)) return;
    for (const Listed& l : list)
        if (l.clock_byte == 3) problems << "a snooze left in the time server's list:" << Told(list) << "\n";

    // Switched off from the menu: the entry selected with the alarm on
    // shows its two items; "Alarm off".
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() == ACK_ITEM_SET; })) {
        problems << "the alarm entry with the alarm on did not show its items (row " << MenuRow() << ")\n";
        return;
    }
    if (!MenuChoose(ACK_ITEM_OFF)) {
        problems << "no \"Alarm off\" item (row " << MenuRow() << ")\n";
        return;
    }
    if (!Confirmed(problems, ACK_TXT_ALARM_OFF, nullptr)) return;
    const Ack off = AckNow();
    if (off.alarm_state != 1 || off.indicator) problems << "after the alarm off: " << Told(off) << "\n";
    if (AlarmState() != 1) problems << "the time server's alarm state is not 1 (off) after the alarm off\n";
    if (!AlarmList(problems, &list)) return;
    for (const Listed& l : list)
        if (l.clock_byte == 3) problems << "a snooze left in the time server's list after the alarm off:" << Told(list) << "\n";
    ToIdleScreen(problems, "after the alarm off");
}

}  // namespace jvm_calendar
