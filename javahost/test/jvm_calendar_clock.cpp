// The clock on the idle screen and the network time, driven through the
// clock's menu and the network time's entry under Settings as the user does.
#include "jvm_calendar_steps.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cldr_test_peers.h"
#include "confq_deleg.h"
#include "host_probe.h"
#include "jvm_calendar_client.h"
#include "jvm_notes.h"
#include "jvm_sms_support.h"
#include "menu_server.h"
#include "nitz_app.h"
#include "opt_app.h"
#include "rtc_app.h"
#include "rtc_deleg.h"
#include "srvms.h"
#include "indicator_app.h"
#include "soft_ind_appl.h"
#include "text.h"

namespace jvm_calendar {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;

constexpr std::uint16_t kSettingsEntry = 0x0893;

// ---- What the clock and the menu show ----

struct ClockNow {
    std::uint8_t wait = 0, idle = 0;
    bool delegate = false;
    std::uint8_t clock_display = 0, date_display = 0, clock_format = 0;
    std::uint8_t hour = 0xFF, minute = 0xFF;
    std::uint16_t year = 0xFFFF;
    std::uint8_t month = 0xFF, day = 0xFF;
    std::uint8_t shown_time = 0, shown_am_pm = 0, shown_date = 0;
    std::u16string time_text, date_text;
};

ClockNow Clock() {
    ClockNow c;
    OnUi([&] {
        rtcApplication* r = rtc_app_get();
        if (!r) return;
        c.wait = r->g.state;
        c.idle = r->idle;
        c.delegate = r->delegate != nullptr;
        c.clock_display = r->display[RTC_DS_CLOCK];
        c.date_display = r->display[RTC_DS_DATE];
        c.clock_format = r->clock_format;
        c.hour = r->hour, c.minute = r->minute;
        c.year = r->year, c.month = r->month, c.day = r->day;
        c.shown_time = r->shown_time, c.shown_am_pm = r->shown_am_pm, c.shown_date = r->shown_date;
        c.time_text = reinterpret_cast<const char16_t*>(r->time_text);
        c.date_text = reinterpret_cast<const char16_t*>(r->date_text);
    });
    return c;
}

std::string Told(const ClockNow& c) {
    std::ostringstream s;
    s << "clock wait " << int(c.wait) << (c.delegate ? ", delegate running" : "") << ", displays "
      << int(c.clock_display) << "/" << int(c.date_display) << ", format " << int(c.clock_format) << ", "
      << c.year << "-" << int(c.month) << "-" << int(c.day) << " " << int(c.hour) << ":" << int(c.minute)
      << ", shown " << int(c.shown_time) << int(c.shown_am_pm) << int(c.shown_date) << " \""
      << Narrow(c.time_text) << "\" \"" << Narrow(c.date_text) << "\"";
    return s.str();
}

bool ClockIdle(const ClockNow& c) { return c.wait == RTC_APP_IDLE && c.idle == RTC_APP_IDLE && !c.delegate; }

// The menu shown now (its id), 0 without one.
std::uint16_t MenuShown() {
    std::uint16_t id = 0;
    OnUi([&] {
        const MENU_ELEMENT* current = MenuServer_current();
        if (MenuServer_open() && current) id = menu_id(current);
    });
    return id;
}

std::string Where() {
    std::ostringstream s;
    s << "menu " << MenuShown() << " row " << MenuRow() << ", " << Told(Clock());
    return s.str();
}

// From the idle screen: the main menu, Settings, then up (from Settings'
// first row, up wraps to its last rows) to `row`.
bool ToSettingsRow(std::ostringstream& problems, std::uint16_t row) {
    if (MenuRow() != 0) {
        problems << "not on the idle screen (" << Where() << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; }) || !MenuChoose(kSettingsEntry) ||
        !WaitFor([] { return MenuShown() == kSettingsEntry; })) {
        problems << "Settings did not open (" << Where() << ")\n";
        return false;
    }
    for (int i = 0; i < 6 && MenuRow() != row; ++i) {
        const std::uint16_t was = MenuRow();
        hp::Press(hp::kKeyUp);
        WaitFor([was] { return MenuRow() != was; });
    }
    if (MenuRow() == row) return true;
    problems << "up in Settings did not reach row " << row << " (" << Where() << ")\n";
    return false;
}

// From the idle screen: Settings, the clock's menu entered on its first row.
bool OpenClockMenu(std::ostringstream& problems) {
    if (!ToSettingsRow(problems, RTC_ITEM_CLOCK_MENU)) return false;
    hp::Press(hp::kKeyLeftSoft);
    if (WaitFor([] { return MenuShown() == RTC_ITEM_CLOCK_MENU && MenuRow() == RTC_MENU_TIME_ROW; })) return true;
    problems << "the clock's menu did not open (" << Where() << ")\n";
    return false;
}

// After a change the menu shows the clock's menu again or Settings on it
// (the clock's "done", 0x13): in the clock's menu again, on `row`.
bool BackInClockMenu(std::ostringstream& problems, std::uint16_t row) {
    if (!WaitFor([] {
            const std::uint16_t m = MenuShown();
            return m == RTC_ITEM_CLOCK_MENU || (m == kSettingsEntry && MenuRow() == RTC_ITEM_CLOCK_MENU);
        })) {
        problems << "the menu did not come back after the change (" << Where() << ")\n";
        return false;
    }
    if (MenuShown() == kSettingsEntry) {
        hp::Press(hp::kKeyLeftSoft);
        if (!WaitFor([] { return MenuShown() == RTC_ITEM_CLOCK_MENU; })) {
            problems << "the clock's menu did not open again (" << Where() << ")\n";
            return false;
        }
    }
    if (MenuTo(row)) return true;
    problems << "row " << row << " not reached in the clock's menu (" << Where() << ")\n";
    return false;
}

// The end key out of the menu to the idle screen.
bool MenuToIdle(std::ostringstream& problems, const char* what) {
    hp::Press(hp::kKeyEnd);
    if (WaitFor([] { return MenuRow() == 0 && MenuShown() == 0; })) return true;
    problems << what << ": the end key did not lead to the idle screen (" << Where() << ")\n";
    return false;
}

// A note of the note service that `shown` (UI task) tells is up, run out.
bool NoteRunsOut(std::ostringstream& problems, const char* what, const std::function<bool()>& shown) {
    if (!HoldNote(shown)) {
        problems << "no note " << what << " (" << Where() << ")\n";
        return false;
    }
    if (jvm_notes::RunOut(kWaitMs)) return true;
    problems << "the note " << what << " did not end (" << Where() << ")\n";
    return false;
}

// A display switch of the clock's menu (779 or 785) chosen: its note run
// out, the menu back on the row, the display as wanted.
bool Switch(std::ostringstream& problems, std::uint16_t row, std::uint8_t want) {
    if (!MenuChoose(row)) {
        problems << "row " << row << " not reached (" << Where() << ")\n";
        return false;
    }
    if (!NoteRunsOut(problems, "after the display switch", [] {
            rtcApplication* r = rtc_app_get();
            return r && r->g.state == RTC_APP_NOTE;
        }))
        return false;
    const bool clock = row == RTC_ITEM_CLOCK_DISPLAY;
    if (!WaitFor([&] {
            const ClockNow c = Clock();
            return ClockIdle(c) && (clock ? c.clock_display : c.date_display) == want;
        })) {
        problems << "row " << row << " did not switch the display to " << int(want) << " (" << Where() << ")\n";
        return false;
    }
    return BackInClockMenu(problems, row);
}

// The clock format chosen through the clock's menu (781): the delegate's
// list, `text` (2416 12-hour, 2418 24-hour) by the down key and the left
// soft key, its note run out.
bool ClockFormat(std::ostringstream& problems, std::uint16_t text, bool twelve) {
    if (!MenuChoose(RTC_ITEM_CLOCK_FORMAT)) {
        problems << "the clock format row not reached (" << Where() << ")\n";
        return false;
    }
    int at = -1, selected = -1;
    auto look = [&] {
        at = -1, selected = -1;
        OnUi([&] {
            rtcApplication* r = rtc_app_get();
            auto* d = r ? static_cast<rtc_delegApplication*>(r->delegate) : nullptr;
            auto* o = d ? static_cast<opt_delegApplication*>(d->list) : nullptr;
            if (!o || o->frame.state != OPT_STATE_SHOWN || !o->work) return;
            for (unsigned i = 0; i < o->work->count; ++i)
                if (o->work->items[i] == TEXT_ID(text)) at = static_cast<int>(i);
            selected = o->selected;
        });
        return selected >= 0;
    };
    if (!WaitFor(look) || at < 0) {
        problems << "no clock format list with " << text << " (" << Where() << ")\n";
        return false;
    }
    for (int guard = 0; selected != at && guard < 4; ++guard) {
        const int was = selected;
        hp::Press(hp::kKeyDown);
        WaitFor([&] { return look() && selected != was; });
    }
    if (selected != at) {
        problems << "the clock format list's highlight did not reach " << text << "\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    if (!NoteRunsOut(problems, "after the clock format", [] {
            rtcApplication* r = rtc_app_get();
            auto* d = r ? static_cast<rtc_delegApplication*>(r->delegate) : nullptr;
            return d && d->g.state == RTC_WAIT_NOTE;
        }))
        return false;
    if (!WaitFor([twelve] {
            const ClockNow c = Clock();
            return ClockIdle(c) && rtc_app_twelve_hour(c.clock_format) == twelve;
        })) {
        problems << "the clock format is not " << (twelve ? "12" : "24") << "-hour (" << Where() << ")\n";
        return false;
    }
    return BackInClockMenu(problems, RTC_ITEM_CLOCK_FORMAT);
}

// What the indicator bar and the soft indications hold of the clock: the
// time (36), the am/pm mark (38), the date (113) queued.
struct Services {
    bool time = false, am_pm = false, date = false;
};
Services Held() {
    Services h;
    OnUi([&] {
        for (std::uint16_t id : IndicatorApp_slots()) {
            h.time = h.time || id == RTC_INDICATOR_TIME;
            h.am_pm = h.am_pm || id == RTC_INDICATOR_AM_PM;
        }
        for (const SoftIndQueued& q : SoftIndAppl_queue()) h.date = h.date || q.item == RTC_SOFT_IND_DATE;
    });
    return h;
}

// The idle screen with the clock's indicators as wanted.
bool IdleShows(std::ostringstream& problems, const char* what, std::uint8_t time, std::uint8_t am_pm,
               std::uint8_t date) {
    if (WaitFor([&] {
            const ClockNow c = Clock();
            const Services h = Held();
            return ClockIdle(c) && MenuRow() == 0 && (c.shown_time != 0) == (time != 0) &&
                   (c.shown_am_pm != 0) == (am_pm != 0) && (c.shown_date != 0) == (date != 0) &&
                   h.time == (time != 0) && h.am_pm == (am_pm != 0) && h.date == (date != 0);
        }))
        return true;
    problems << what << ": the idle screen's clock is not as wanted (" << Where() << ")\n";
    return false;
}


// ---- The network time ----

struct NitzNow {
    std::uint8_t wait = 0xFF;
    std::uint16_t choice = 0;
    bool asking = false;
};
NitzNow Nitz() {
    NitzNow n;
    OnUi([&] {
        nitzApplication* a = nitz_instance();
        if (!a) return;
        n.wait = a->wait;
        n.choice = a->choice;
        confq_delegApplication* q = confq_deleg_top();
        n.asking = a->wait == NITZ_WAIT_ASKING && q &&
                   (q->g.panel_state == SM_PANEL_OPEN_RELEASABLE || q->g.panel_state == SM_PANEL_OPEN_REPLACEABLE);
    });
    return n;
}
std::string Told(const NitzNow& n) {
    std::ostringstream s;
    s << "network time wait " << int(n.wait) << ", choice " << n.choice << (n.asking ? ", asking" : "");
    return s.str();
}

// Settings, the network time's entry, its choice `item` by the menu: the
// note after the change run out, the application showing the choice once
// the time server told it; then the idle screen.
bool NetworkTimeChoice(std::ostringstream& problems, std::uint16_t item) {
    if (!ToSettingsRow(problems, NITZ_ITEM)) return false;
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuShown() == NITZ_ITEM; }) || !MenuChoose(item)) {
        problems << "the network time's choices did not open on " << item << " (" << Where() << ")\n";
        return false;
    }
    if (!NoteRunsOut(problems, "after the network time's choice", [] {
            nitzApplication* a = nitz_instance();
            return a && a->wait == NITZ_WAIT_IDLE;
        }))
        return false;
    if (!WaitFor([item] {
            const NitzNow n = Nitz();
            return n.wait == NITZ_WAIT_IDLE && n.choice == item;
        })) {
        problems << "the network time's choice is not " << item << " (" << Told(Nitz()) << ")\n";
        return false;
    }
    if (!WaitFor([] { return MenuShown() != 0; })) return false;
    return MenuToIdle(problems, "after the network time's choice");
}

}  // namespace

// 2003-05-17 10:00 on the held clock; the clock's menu with the time and
// the date; the 24-hour clock chosen, the clock shown, the date shown; the idle screen with both, on the 24-hour clock.
void CheckIdleClock(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0)) return;
    if (!OpenClockMenu(problems)) return;
    // The clock told its time and date rows when the menu was entered.
    if (!WaitFor([] {
            std::u16string time, date;
            OnUi([&] {
                rtcApplication* r = rtc_app_get();
                if (r && r->menu_time_text) time = reinterpret_cast<const char16_t*>(r->menu_time_text);
                if (r) date = reinterpret_cast<const char16_t*>(r->date_text);
            });
            return time.rfind(u"10:00", 0) == 0 && date == u"05/17/2003";
        }))
        problems << "the clock's menu has no time and date rows' texts (" << Where() << ")\n";
    Shows(problems, "clock_menu.png");
    // The language's own clock is the 12-hour one: the 24-hour clock chosen.
    if (!ClockFormat(problems, 2418, false)) return;
    if (!Switch(problems, RTC_ITEM_CLOCK_DISPLAY, 1) || !Switch(problems, RTC_ITEM_DATE_DISPLAY, 1)) return;
    if (!MenuToIdle(problems, "after the display switches")) return;
    if (!IdleShows(problems, "the 24-hour clock", 1, 0, 1)) return;
    const ClockNow c = Clock();
    if (c.time_text != u"10:00" || c.year != 2003 || c.month != 5 || c.day != 17)
        problems << "the idle clock tells " << Told(c) << ", not 10:00 on 2003-05-17\n";
    // The time at the bar's right end, the date under the network's name.
    Shows(problems, "clock_idle_24h.png");
}

// The clock's menu: the 12-hour clock, "10:00" with the am mark on the
// idle screen; back to the 24-hour clock, and the displays switched off
// again, so that the later steps' screens stay as they were.
void CheckClockTwelveHour(std::ostringstream& problems) {
    if (!OpenClockMenu(problems) || !ClockFormat(problems, 2416, true)) return;
    if (!MenuToIdle(problems, "after the 12-hour clock")) return;
    if (!IdleShows(problems, "the 12-hour clock", 1, 1, 1)) return;
    const ucs2_char* shown_mark = nullptr;
    OnUi([&] {
        rtcApplication* r = rtc_app_get();
        if (r && r->shown_am_pm) shown_mark = reinterpret_cast<const ucs2_char*>(r->am_pm_value[r->am_pm_value[0] - 1]);
    });
    const std::u16string mark = shown_mark ? TextOf(shown_mark) : std::u16string();
    const ClockNow c = Clock();
    if (c.time_text != u"10:00" || mark != TextOf(TEXT_ID(RTC_TXT_AM)))
        problems << "the 12-hour clock shows \"" << Narrow(c.time_text) << "\" with \"" << Narrow(mark)
                 << "\", not 10:00 am\n";
    Shows(problems, "clock_idle_12h.png");
    if (!OpenClockMenu(problems) || !ClockFormat(problems, 2418, false)) return;
    if (!Switch(problems, RTC_ITEM_CLOCK_DISPLAY, 0) || !Switch(problems, RTC_ITEM_DATE_DISPLAY, 0)) return;
    if (!MenuToIdle(problems, "after the 24-hour clock")) return;
    IdleShows(problems, "the clock switched off", 0, 0, 0);
}

// The network time set to ask first; a network time of 2003-05-18 12:34
// (zone 0) from the network to the time server: the question; yes: the
// time server's clock and the idle clock tell the network's time. Then the
// network time off and the clock display off again.
void CheckNetworkTime(std::ostringstream& problems) {
    if (!PhoneDateTime(problems, 2003, 5, 17, 10, 0)) return;
    // The clock shown, to see the time taken.
    if (!OpenClockMenu(problems) || !Switch(problems, RTC_ITEM_CLOCK_DISPLAY, 1) ||
        !MenuToIdle(problems, "after the clock shown") || !IdleShows(problems, "the clock", 1, 0, 0))
        return;
    if (!NetworkTimeChoice(problems, NITZ_ITEM_ASK)) return;
    // The network's time as the network gives it: 0x27 of resource 0x0A,
    // year - 2000, month, day, hour, minute, second, zone from byte 6.
    OnUi([] { cldr_client::Indicate(0x0A, {0, 0x27, 0, 0, 0, 0, 3, 5, 18, 12, 34, 0, 0}); });
    if (!WaitFor([] { return Nitz().asking; })) {
        problems << "no question for the network time (" << Told(Nitz()) << ")\n";
        return;
    }
    Shows(problems, "nitz_question.png");
    // Yes: the query's answer 1, the right soft key's.
    hp::Press(hp::kKeyRightSoft);
    if (!NoteRunsOut(problems, "after the network time taken", [] {
            nitzApplication* a = nitz_instance();
            return a && a->wait == NITZ_WAIT_IDLE && confq_deleg_live() == 0;
        }))
        return;
    const Bytes clock = TimeServerClock();
    if (clock.size() < 14 || (clock[8] << 8 | clock[9]) != 2003 || clock[10] != 5 || clock[11] != 18 ||
        clock[12] != 12 || clock[13] != 34)
        problems << "the time server's clock reads " << Hex(clock) << ", not 2003-05-18 12:34\n";
    if (!WaitFor([] {
            const ClockNow c = Clock();
            return ClockIdle(c) && c.shown_time && c.time_text == u"12:34" && c.day == 18;
        }))
        problems << "the idle clock did not take the network's time (" << Where() << ")\n";
    if (!IdleShows(problems, "the network's time", 1, 0, 0)) return;
    Shows(problems, "nitz_idle.png");
    if (!NetworkTimeChoice(problems, NITZ_ITEM_OFF)) return;
    if (!OpenClockMenu(problems) || !Switch(problems, RTC_ITEM_CLOCK_DISPLAY, 0) ||
        !MenuToIdle(problems, "after the clock hidden"))
        return;
    IdleShows(problems, "the clock hidden", 0, 0, 0);
}

}  // namespace jvm_calendar
