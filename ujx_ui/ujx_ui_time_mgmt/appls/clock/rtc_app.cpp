// rtcApplication: the start-up reads and requests, the date and time from
// the time server's replies and indications, the idle screen's indicators,
// the subscription to the time indications, the settings menu's items and
// display switches, and the runs of the date and time delegate.
#include "rtc_app.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "time_lib.h"
#include "wgt_phonenum.h"

namespace {

using R = rtcApplication;

// The single application object. It is static storage, so rtcApplication_create clears it by hand
// before a new start.
R g_app;
// Set at the end of rtcApplication_create and cleared at the end of rtc_app_destroy; while it is
// false rtc_app_get returns null.
bool g_created = false;

R* Of(void* o) { return static_cast<R*>(o); }
// The cast holds only while the GenApp part sits at the very start of rtcApplication; TimerExpired
// gets its object this way.
R* Of(GenApp* a) { return reinterpret_cast<R*>(a); }

// A resource number is the high byte of a message key and the message number the low one: 0x19 and
// 0x0B make the key 0x190B, which MessageInEv splits again.
constexpr std::uint8_t kTimeResource = 0x19, kPanelResource = 0x0E, kGarbageResource = 0x7A, kNvdResource = 0x43;
constexpr std::uint8_t kGetReq = 0x0A, kGetResp = 0x0B, kSubscribeReq = 0x0C, kSubscribeResp = 0x0D,
                       kDateInd = 0x04, kTimeInd = 0x05, kTickInd = 0x0E, kTimeIndication = 0x0F,
                       kAlarmsReq = 0x19, kAlarmsResp = 0x1A, kSettingsReq = 0x1F, kSettingsResp = 0x20;
constexpr std::uint8_t kDisplayStateMsg = 0x54, kGarbageMsg = 0x01, kNvdChanged = 0x0A;
constexpr std::uint8_t kMenuFailed = 0x06, kMenuDone = 0x13;
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kTimerFixed = RTC_APP_STARTUP_TIMER;
// The bit is kept in both wanted and subscribed. On the wire the kind travels as the number 2, in
// byte 2 of the subscribe request.
constexpr std::uint8_t kKindTime = 0x02;  // bit 1: the time indications of kind 2

// The indicator bar's small font, and the bold one of display state 9.
const FontSpec kBarFont = {"velto_9", "light"};
const FontSpec kBarFontLarge = {"pallo4_09b_a12_c12", "pallo4"};

void Trace(const char* what) { std::fprintf(stderr, "RTC_APP : %s\n", what); }

// ---- Small helpers ----

bool TimeKnown(const R* r) {
    // Whether the time is known is not stored apart: the 0xFF bytes that Unknown writes are out of
    // range for a time, so the validity check tells the two cases apart.
    const time_of_day t{r->hour, r->minute, r->second};
    return time_time_is_valid(&t);
}
bool DateKnown(const R* r) {
    const time_date d{r->year, r->month, r->day};
    return time_date_is_valid(&d);
}
void Unknown(R* r) {
    r->year = 0xFFFF;
    r->month = r->day = 0xFF;
    r->hour = r->minute = r->second = 0xFF;
}
// A force byte of 1 shows the clock whatever the user chose, 2 leaves it to the user's switch, and
// another value hides it. With the switch at 1, force 2 gives on and force 0 gives off.
bool ClockOn(const R* r) {
    const std::uint8_t* d = r->display;
    return (d[RTC_DS_CLOCK_FORCE] == 2 && d[RTC_DS_CLOCK] == 1) || d[RTC_DS_CLOCK_FORCE] == 1;
}
// Unlike ClockOn, the switch at 1 is enough here whatever the force byte holds.
bool DateOn(const R* r) { return r->display[RTC_DS_DATE] == 1 || r->display[RTC_DS_DATE_FORCE] == 1; }

// Hour in the lowest byte, then minute, then second: 13:05:09 becomes 0x0009050D.
std::uint32_t PackedTime(const R* r) {
    return static_cast<std::uint32_t>(r->hour) | static_cast<std::uint32_t>(r->minute) << 8 |
           static_cast<std::uint32_t>(r->second) << 16;
}
// Year in the low 16 bits, month and day above it: 15 March 2024 becomes 0x0F0307E8. The day is
// widened before the shift by 24, so a large value such as 0xFF cannot run into a sign bit.
std::uint32_t PackedDate(const R* r) {
    return static_cast<std::uint32_t>(r->year) | static_cast<std::uint32_t>(r->month) << 16 |
           static_cast<std::uint32_t>(r->day) << 24;
}

void Send(R* r, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    // A failed send is traced and not reported back, so callers carry on as if the request had
    // gone out.
    if (CM_ComMgr_SendBytesToResource(resource, r, bytes) != 0) Trace("a request found no server");
}
void SendMenu(R* r, std::uint8_t* m) {
    // The message builder's result is passed straight in, so a null one is dropped here and its
    // row is left as it was.
    if (!m) return;
    if (CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, r, m) != 0) Trace("no menu server");
}
void MenuDone(R* r) { Send(r, MENU_SERVER_RESOURCE, {0, kMenuDone, 0, 0}); }
void MenuFailed(R* r) { Send(r, MENU_SERVER_RESOURCE, {0, kMenuFailed}); }

// ---- The settings ----

void WriteDisplay(R* r, const std::uint8_t bytes[5]) {
    // The copy in memory follows only a successful write, which keeps r->display equal to what the
    // settings record holds.
    if (date_format_setting_write(bytes) == 0) std::memcpy(r->display, bytes, 5);
}

// ---- Texts ----

void FormatMenuTime(R* r) {
    // The buffer exists only while the clock sub-menu is open; MenuClockItem allocates and frees
    // it, and its presence also serves as the "menu is open" flag elsewhere.
    if (!r->menu_time_text) return;
    time_text_format(PackedTime(r), r->menu_time_text, r->clock_format, false, true);
}
void FormatDate(R* r) { date_text_format(PackedDate(r), r->date_text, r->date_order, r->date_separator); }

// The clock sub-menu's time and date rows.
void SendMenuTexts(R* r) {
    // Both texts are formatted before the requests go, because the requests carry pointers to
    // these buffers.
    FormatMenuTime(r);
    FormatDate(r);
    if (r->menu_time_text)
        SendMenu(r, MenuServer_item_value_request(RTC_MENU_TIME_ROW, RTC_MENU_TEXT_SLOT, r->menu_time_text));
    SendMenu(r, MenuServer_item_value_request(RTC_MENU_DATE_ROW, RTC_MENU_TEXT_SLOT, r->date_text));
}
// The label names what choosing the row would do, so a clock that is switched on gets the "hide"
// text. It follows the user's switch and ignores the force byte.
void SendClockRow(R* r) {
    SendMenu(r, MenuServer_item_value_request(RTC_MENU_CLOCK_ROW, RTC_MENU_ID_SLOT,
                                              TEXT_ID(r->display[RTC_DS_CLOCK] == 1 ? RTC_TXT_HIDE_CLOCK
                                                                                    : RTC_TXT_SHOW_CLOCK)));
}
void SendDateRow(R* r) {
    SendMenu(r, MenuServer_item_value_request(
                    RTC_MENU_DATE_SWITCH_ROW, RTC_MENU_ID_SLOT,
                    TEXT_ID(r->display[RTC_DS_DATE] == 1 ? RTC_TXT_HIDE_DATE : RTC_TXT_SHOW_DATE)));
}

// ---- The indicators ----

const PANEL_CHILD_ENTRY* TimeIndicator() { return indicator_descriptor(RTC_INDICATOR_TIME); }
const PANEL_CHILD_ENTRY* AmPmIndicator() { return indicator_descriptor(RTC_INDICATOR_AM_PM); }
const PANEL_CHILD_ENTRY* DateIndication() { return soft_ind_definition(RTC_SOFT_IND_DATE); }

// The attribute lists carry the font as an address, so both fonts are constants with static
// lifetime; display state 9 takes the bold one.
OocWord Layout(const R* r) { return reinterpret_cast<OocWord>(r->display_state == 9 ? &kBarFontLarge : &kBarFont); }

// The time and the am/pm mark share the right group of the indicator bar:
// each has a place of its own in it (the group fills from the right edge:
// the mark, right of the time with a small gap, has the lower place).
constexpr std::uint16_t kOrderAttr = 0xC02D;
constexpr std::uint16_t kTimeOrder = 3, kAmPmOrder = 2;
constexpr std::uint16_t kAmPmGap = 2;

// Sends the text as it already stands in r->time_text; Update formats it first, while Redraw
// reuses the old text. The list is built inside the object, so it outlives the call, and v[0]
// counts its words including itself: v[0] to v[5] make 6.
void ShowTime(R* r) {
    AttrWord* v = r->time_value;
    v[0] = 6;
    v[1] = attr_short(kOrderAttr, kTimeOrder);
    v[2] = attr_long(ATTR_TEXT_FONTSPEC);
    v[3] = Layout(r);
    v[4] = attr_long(ATTR_TEXT);
    v[5] = reinterpret_cast<AttrWord>(r->time_text);
    // Index 6 lies past the 6 counted words. ShowFixedTime keeps its text pointer there, and this
    // clears the leftover.
    v[6] = 0;
    ooc_send(r, PANELAPP_INDICATOR_1, ooc_ptr(TimeIndicator()), ooc_ptr(v), 0);
    r->shown_time = 1;
}
// The start-up entry's "not set": the time indicator blinking with the
// text as it stands.
void ShowFixedTime(R* r) {
    // The caller has just run Unknown, so the text is made from the 0xFF values and not from a
    // real time.
    time_text_format(PackedTime(r), r->time_text, r->clock_format, false, false);
    AttrWord* v = r->time_value;
    v[0] = 7;
    v[1] = attr_short(ATTR_BLINK, 1);
    v[2] = attr_short(kOrderAttr, kTimeOrder);
    v[3] = attr_long(ATTR_TEXT_FONTSPEC);
    v[4] = Layout(r);
    v[5] = attr_long(ATTR_TEXT);
    v[6] = reinterpret_cast<AttrWord>(r->time_text);
    ooc_send(r, PANELAPP_INDICATOR_1, ooc_ptr(TimeIndicator()), ooc_ptr(v), 0);
    r->shown_time = 1;
}
// Sent without looking at shown_time, so Update can call it repeatedly. The flag matters to
// Redraw, which must not bring a removed indicator back.
void RemoveTime(R* r) {
    ooc_send(r, PANELAPP_INDICATOR_3, ooc_ptr(TimeIndicator()), 0, 0);
    r->shown_time = 0;
}
void ShowAmPm(R* r) {
    AttrWord* v = r->am_pm_value;
    v[0] = 7;
    v[1] = attr_short(kOrderAttr, kAmPmOrder);
    v[2] = attr_short(ATTR_MARGIN_LEFT, kAmPmGap);
    v[3] = attr_long(ATTR_TEXT_FONTSPEC);
    v[4] = Layout(r);
    v[5] = attr_long(ATTR_TEXT);
    // Hours 0 to 11 give the AM text and 12 to 23 the PM text, so midnight is AM and noon is PM.
    // Update calls this only for a 12-hour format.
    v[6] = reinterpret_cast<AttrWord>(TEXT_ID(r->hour < 12 ? RTC_TXT_AM : RTC_TXT_PM));
    ooc_send(r, PANELAPP_INDICATOR_1, ooc_ptr(AmPmIndicator()), ooc_ptr(v), 0);
    r->shown_am_pm = 1;
}
void RemoveAmPm(R* r) {
    ooc_send(r, PANELAPP_INDICATOR_3, ooc_ptr(AmPmIndicator()), 0, 0);
    r->shown_am_pm = 0;
}
void ShowDate(R* r) {
    AttrWord* v = r->date_value;
    v[0] = 3;
    v[1] = attr_long(ATTR_TEXT);
    v[2] = reinterpret_cast<AttrWord>(r->date_text);
    ooc_send(r, PANELAPP_SOFT_IND_1, ooc_ptr(DateIndication()), ooc_ptr(v), 0);
    r->shown_date = 1;
}
void RemoveDate(R* r) {
    ooc_send(r, PANELAPP_SOFT_IND_3, ooc_ptr(DateIndication()), 0, 0);
    r->shown_date = 0;
}

// ---- The subscription ----

void Subscription(R* r) {
    // Brings the subscription in line with what is on show. It runs at the end of Update and
    // wherever a display switch or the menu buffer changes without one. A request goes out only on
    // a difference.
    const std::uint8_t* d = r->display;
    // Only the value 1 counts. The default {0, 0, 0, 2, 2} with the sub-menu closed therefore asks
    // for no indications, as a force byte of 2 merely defers to the switch.
    const bool wanted = d[1] == 1 || d[2] == 1 || d[3] == 1 || d[4] == 1 || r->menu_time_text;
    // Remembered until the reply: TimeMessage copies wanted into subscribed when the server
    // accepts.
    r->wanted = wanted ? kKindTime : 0;
    const bool subscribed = (r->subscribed & kKindTime) != 0;
    if (wanted && !subscribed) {
        // Subscribing leaves the state alone; only the cancelling request below parks it in
        // RTC_APP_SUBSCRIPTION until the reply.
        Send(r, kTimeResource, {0, kSubscribeReq, 2, 1});
    } else if (!wanted && subscribed) {
        // subscribed stays set until the reply, so a second Update can come through here while
        // waiting. The check keeps the first saved state from being overwritten by
        // RTC_APP_SUBSCRIPTION, which would leave nothing to return to.
        if (r->g.state != RTC_APP_SUBSCRIPTION) r->before_subscription = r->g.state;
        r->g.state = RTC_APP_SUBSCRIPTION;
        Send(r, kTimeResource, {0, kSubscribeReq, 2, 2});
    }
}

// ---- The update ----

void Update(R* r) {
    if (r->menu_time_text && r->display_state == 3) {
        SendMenuTexts(r);
    } else {
        if (ClockOn(r)) {
            time_text_format(PackedTime(r), r->time_text, r->clock_format, false, false);
            ShowTime(r);
            if (rtc_app_twelve_hour(r->clock_format)) ShowAmPm(r);
            else RemoveAmPm(r);
        } else {
            RemoveTime(r);
            RemoveAmPm(r);
        }
        if (DateOn(r)) {
            FormatDate(r);
            ShowDate(r);
        } else {
            RemoveDate(r);
        }
    }
    // Comes last and in both branches, since a changed switch or an opened or closed sub-menu also
    // changes whether indications are needed.
    Subscription(r);
}

// g.state is the current step and changes constantly; r->idle is set here alone and keeps its
// value, so it tells that the start-up is over. TimeMessage uses it to choose between StartupReply
// and DateTimeMessage.
void Idle(R* r) {
    r->g.state = RTC_APP_IDLE;
    r->idle = RTC_APP_IDLE;
}

// Both displays off, as the settings record keeps them.
void DisplaysOff(R* r) {
    std::uint8_t bytes[5];
    // Works on a copy, as WriteDisplay must be able to leave r->display untouched when the write
    // fails. The force bytes are carried over unchanged.
    std::memcpy(bytes, r->display, 5);
    bytes[RTC_DS_CLOCK] = 0;
    bytes[RTC_DS_DATE] = 0;
    WriteDisplay(r, bytes);
    Update(r);
}

// ---- The date and time from the time server ----

enum class Taken { None, Time, DateAlone };

// Reads the date-time sub-block at byte 4 (and for 0x0B and 0x0F the
// status sub-block's state at byte 18) into the clock.
Taken TakeDateTime(R* r, const std::uint8_t* p, std::uint8_t id) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 16 || p[6] != 1) return Taken::None;
    // The two plain indications carry no status to check. Other messages need at least 19 bytes,
    // so that byte 18 exists, and a state of 1 or 3 there.
    if (id != kDateInd && id != kTimeInd && (n < 19 || (p[18] != 1 && p[18] != 3))) return Taken::None;
    const std::uint8_t kind = p[7];
    // Kind 1 carries the time, 2 the date and 3 both.
    if (kind != 1 && kind != 2 && kind != 3) return Taken::None;
    const time_of_day t{p[12], p[13], p[14]};
    // The year comes high byte first: 0x07 and 0xE8 give 2024.
    const time_date d{static_cast<std::uint16_t>(p[8] << 8 | p[9]), p[10], p[11]};
    bool time = false, date = false;
    // Time and date are checked separately, so with kind 3 a bad date does not stop a good time
    // from being stored, nor the other way round.
    if ((kind == 1 || kind == 3) && time_time_is_valid(&t)) {
        r->hour = t.hours, r->minute = t.minutes, r->second = t.seconds;
        time = true;
    }
    if ((kind == 2 || kind == 3) && time_date_is_valid(&d)) {
        r->year = d.year, r->month = d.month, r->day = d.day;
        date = true;
    }
    // A time outranks a date: Time is returned even when both were stored, and DateAlone means no
    // valid time came.
    if (time) return Taken::Time;
    return date ? Taken::DateAlone : Taken::None;
}

// The rule for a reply or an indication outside the start-up.
void DateTimeMessage(R* r, const std::uint8_t* p, std::uint8_t id) {
    const Taken taken = TakeDateTime(r, p, id);
    // A date without a time is enough only from the two plain indications. In a get reply or a
    // subscribed indication it counts as a lost time, and the code below discards the date just
    // stored as well.
    if (taken == Taken::Time || (taken == Taken::DateAlone && (id == kDateInd || id == kTimeInd))) return Update(r);
    Unknown(r);
    // The open sub-menu gets its rows here because the Update inside DisplaysOff refreshes them
    // only in display state 3.
    if (r->menu_time_text) SendMenuTexts(r);
    DisplaysOff(r);
}

void GetDateTime(R* r) {
    // TimeMessage accepts a get reply only in this state, so it is set before the request leaves.
    r->g.state = RTC_APP_CURRENT;
    Send(r, kTimeResource, {0, kGetReq});
}

// ---- The delegate ----

void FreeRun(R* r) {
    SM_Free(r->start);
    SM_Free(r->result);
}

bool StartDelegate(R* r, std::uint8_t run, const RtcDelegStart& s) {
    // One run at a time: a caller gets false while a delegate is alive, and the records of that
    // run are left alone.
    if (r->delegate) return false;
    FreeRun(r);
    // The delegate is handed a pointer, and s is often a temporary of the caller, so the request
    // is copied to a block that lives until FreeRun.
    r->start = SM_AllocZeroed<RtcDelegStart>();
    if (!r->start) return false;
    *r->start = s;
    r->delegate = rtc_delegApplication_create(0, r);
    if (!r->delegate) {
        Trace("no date and time delegate");
        FreeRun(r);
        return false;
    }
    // Run and state are set before the start event, because ResultEv accepts a result only in
    // RTC_APP_DELEG and DelegateEnded picks its follow-up by run, even if the delegate answers
    // from within the send.
    r->run = run;
    r->g.state = RTC_APP_DELEG;
    ooc_send1(r->delegate, RTC_DELEGATE_START, ooc_ptr(r->start));
    return true;
}

// Fills the date and time operation; the three zeros between kind and query are fields these runs
// do not use to pass a value.
RtcDelegStart Entry(std::uint32_t kind, std::uint32_t query, std::uint32_t confirm) {
    return RtcDelegStart{RTC_OP_DATE_TIME, kind, 0, 0, 0, query, confirm};
}

void StartupEntry(R* r) {
    // While set, a plain date or time indication cancels the entry, as TimeMessage shows. It goes
    // back to 0 at once if no delegate could be started, and the start-up then ends without an
    // entry.
    r->startup = 1;
    if (!StartDelegate(r, RTC_RUN_STARTUP, Entry(0, 0, 1))) {
        r->startup = 0;
        Update(r);
        Idle(r);
    }
}

// ---- Start-up ----

void Startup(R* r) {
    // First step of a chain that the replies drive: settings, then date and time, then perhaps the
    // alarms, and at the end either Idle or the entry. Each step sets g.state, and its reply is
    // ignored in another state.
    std::uint8_t format[3];
    if (time_format_setting_read(format) != 0) {
        static const std::uint8_t kDefault[3] = {TIME_CLOCK_DEFAULT, DATE_ORDER_DEFAULT, 3};
        std::memcpy(format, kDefault, 3);
        time_format_setting_write(format);
    }
    r->clock_format = format[0], r->date_order = format[1], r->date_separator = format[2];
    std::uint8_t d[5];
    if (date_format_setting_read(d) != 0) {
        const std::uint8_t kDefault[5] = {0, 0, 0, 2, 2};
        std::memcpy(d, kDefault, 5);
        date_format_setting_write(d);
    } else if (d[RTC_DS_CLOCK_FORCE] != 2 || d[RTC_DS_DATE_FORCE] != 2) {
        // Both force bytes return to 2 at start-up, so a display forced on or off earlier follows
        // the user's switch again, and the record is rewritten to match.
        d[RTC_DS_CLOCK_FORCE] = d[RTC_DS_DATE_FORCE] = 2;
        date_format_setting_write(d);
    }
    std::memcpy(r->display, d, 5);
    if (time_source_read(&r->source) != 0) {
        // The stored source becomes 0 while r->source keeps 0xFF until SettingsChanged next reads
        // the record.
        r->source = 0xFF;
        time_source_write(0);
    }
    Unknown(r);
    r->subscribed = 0;
    // These two values stand if the settings reply has no entry for them: 3 is neither of the
    // network values AlarmsReply looks for, and alarm state 1 lets StartupReply go on to ask for
    // the alarms.
    r->network_time = 3;
    r->alarm_state = 1;
    r->g.state = RTC_APP_SETTINGS;
    Send(r, kTimeResource, {0, kSettingsReq, 1, 0});
}

void SettingsReply(R* r, const std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    if (n >= 4 && p[2] == 1) {
        // Entries are 8 bytes long from byte 4 on, and both the count in p[3] and the real length
        // bound the loop. With n = 20 entries fit at 4 and 12; a third at 20 would end at 28 and
        // is not read.
        for (std::uint32_t k = 0, at = 4; k < p[3] && at + 8 <= n; ++k, at += 8) {
            const std::uint8_t* s = p + at;
            if (s[0] != 5 || s[1] != 8) continue;
            if (s[2] == 4) r->alarm_state = s[7];
            else if (s[2] == 8) r->network_time = s[7];
        }
    }
    SendClockRow(r);
    SendDateRow(r);
    // Asked for whether or not the settings reply could be used, so the start-up does not stop
    // here.
    GetDateTime(r);
}

void StartupReply(R* r, const std::uint8_t* p) {
    // Only a valid time completes the start-up. A date alone is stored but the search for a time
    // continues.
    if (TakeDateTime(r, p, kGetResp) == Taken::Time) {
        Update(r);
        return Idle(r);
    }
    // A clock set by the user, or an alarm state other than 1, leads straight to the entry;
    // otherwise the alarm list decides.
    if (r->source == TIME_SOURCE_USER || r->alarm_state != 1) return StartupEntry(r);
    r->g.state = RTC_APP_ALARMS;
    Send(r, kTimeResource, {0, kAlarmsReq, 0, 8});
}

void AlarmsReply(R* r, const std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    bool pending = false;
    if (n >= 4 && p[2] == 1) {
        // Entries of 12 bytes from byte 4, bounded like those in SettingsReply: n = 28 holds two,
        // at 4 and 16. One entry with byte 0 at 1 and byte 2 from 3 to 7 is enough to ask for the
        // time.
        for (std::uint32_t k = 0, at = 4; k < p[3] && at + 12 <= n; ++k, at += 12) {
            const std::uint8_t* s = p + at;
            if (s[0] == 1 && s[2] >= 3 && s[2] <= 7) pending = true;
        }
    }
    if (pending) return StartupEntry(r);
    // With network value 1 or 2 the displays keep their switches and the application waits for an
    // indication; with another value they are turned off below.
    if (r->network_time == 1 || r->network_time == 2) {
        Update(r);
        return Idle(r);
    }
    Unknown(r);
    // Idle goes before DisplaysOff, whose Update may move the state on to RTC_APP_SUBSCRIPTION;
    // the other order would overwrite that.
    Idle(r);
    DisplaysOff(r);
}

// The start-up entry has ended.
void StartupEnded(R* r) {
    r->startup = 0;
    const RtcDelegResultRecord* x = r->result;
    const std::uint32_t status = x ? x->status : 0;
    // A part of the result that is not valid leaves the old field in place.
    if (x && status == RTC_STATUS_DONE) {
        const time_of_day t{x->hour, x->minute, x->second};
        const time_date d{x->year, x->month, x->day};
        if (time_time_is_valid(&t)) r->hour = t.hours, r->minute = t.minutes, r->second = t.seconds;
        if (time_date_is_valid(&d)) r->year = d.year, r->month = d.month, r->day = d.day;
    } else if (x && (status == RTC_STATUS_BACK || (status == RTC_STATUS_NOTHING && !TimeKnown(r)))) {
        std::uint8_t source = 0;
        // Only a source of user or network is replaced by "refused"; other stored values stay.
        if (time_source_read(&source) == 0 && (source == TIME_SOURCE_USER || source == TIME_SOURCE_NETWORK))
            time_source_write(TIME_SOURCE_REFUSED);
        Unknown(r);
        ShowFixedTime(r);
        r->timer_state = RTC_APP_STARTUP_TIMER;
        r->g.state = RTC_APP_STARTUP_TIMER;
        GenApp_StartTimer(&r->g, RTC_FIXED_TICKS, kTimerFixed);
        // Idle is not entered here: TimerExpired does that once the blinking time has been
        // removed.
        return;
    }
    Update(r);
    Idle(r);
}

// ---- The menu items ----

void ToggleWrite(R* r) {
    // The new value is tried in display_write, so a failed write leaves r->display and the menu
    // row as they were.
    std::memcpy(r->display_write, r->display, 5);
    // toggle_item holds just the low byte of the item number, hence the mask.
    const bool clock = r->toggle_item == (RTC_ITEM_CLOCK_DISPLAY & 0xFF);
    r->display_write[clock ? RTC_DS_CLOCK : RTC_DS_DATE] = r->pending;
    if (date_format_setting_write(r->display_write) != 0) {
        Idle(r);
        return MenuFailed(r);
    }
    std::memcpy(r->display, r->display_write, 5);
    if (clock) SendClockRow(r);
    else SendDateRow(r);
    Update(r);
    SM_Free(r->note);
    r->note = SM_AllocZeroed<AttrWord>(5);
    if (!r->note) {
        Idle(r);
        // Without memory for the note the setting is still written, so the menu is told "done" at
        // once.
        return MenuDone(r);
    }
    const std::uint16_t text = clock ? (r->pending ? RTC_TXT_CLOCK_ON : RTC_TXT_CLOCK_OFF)
                                     : (r->pending ? RTC_TXT_DATE_ON : RTC_TXT_DATE_OFF);
    if (r->pending) {
        // The first word is the length of the list: 5 with the two extra attributes, 3 for the
        // plain text below.
        r->note[0] = 5;
        r->note[1] = 0x30180002;
        r->note[2] = 0x800000C2;
        r->note[3] = attr_long(ATTR_TEXT);
        r->note[4] = reinterpret_cast<AttrWord>(TEXT_ID(text));
    } else {
        r->note[0] = 3;
        r->note[1] = attr_long(ATTR_TEXT);
        r->note[2] = reinterpret_cast<AttrWord>(TEXT_ID(text));
    }
    // Set before the note opens, as NotifiedEv ignores its end in another state. The answer to the
    // menu waits until then.
    r->g.state = RTC_APP_NOTE;
    ooc_send(r, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(r->note), 0);
}

void Toggle(R* r, bool clock) {
    const bool on = clock ? r->display[RTC_DS_CLOCK] == 1 : r->display[RTC_DS_DATE] == 1;
    // pending and toggle_item are kept in the object because ToggleWrite may run much later, after
    // a delegate run.
    r->pending = on ? 0 : 1;
    r->toggle_item = static_cast<std::uint8_t>(clock ? RTC_ITEM_CLOCK_DISPLAY & 0xFF : RTC_ITEM_DATE_DISPLAY & 0xFF);
    const bool unknown = clock ? !TimeKnown(r) : !DateKnown(r);
    // Showing a value that is not known needs an entry first; hiding it does not. The switch is
    // written only when DelegateEnded sees the entry succeed.
    if (r->pending == 1 && unknown) {
        if (StartDelegate(r, RTC_RUN_TOGGLE, Entry(clock ? 7 : 8, 1, 0))) return;
        return MenuFailed(r);
    }
    ToggleWrite(r);
}

void Item(R* r, std::uint16_t item) {
    // Kept for ItemEnded, which has no other way to tell which item the finished run belonged to.
    r->item = item;
    bool started = true;
    switch (item) {
    case RTC_ITEM_CLOCK_DISPLAY: return Toggle(r, true);
    case RTC_ITEM_DATE_DISPLAY: return Toggle(r, false);
    case RTC_ITEM_SET_TIME: started = StartDelegate(r, RTC_RUN_ITEM, Entry(3, 0, 1)); break;
    case RTC_ITEM_CLOCK_FORMAT:
        started = StartDelegate(r, RTC_RUN_ITEM, RtcDelegStart{RTC_OP_CLOCK_FORMAT, 0, 0, 0, 0, 0, 1});
        break;
    case RTC_ITEM_SET_DATE:
        // With no time known, setting the date takes two runs: this query first, then the date
        // entry that DelegateEnded starts.
        started = TimeKnown(r) ? StartDelegate(r, RTC_RUN_ITEM, Entry(5, 0, 1))
                               : StartDelegate(r, RTC_RUN_DATE_QUERY, Entry(7, 1, 0));
        break;
    case RTC_ITEM_DATE_ORDER:
        started = StartDelegate(r, RTC_RUN_ITEM, RtcDelegStart{RTC_OP_DATE_ORDER, 0, 0, 0, 0, 0, 1});
        break;
    case RTC_ITEM_DATE_SEPARATOR:
        started = StartDelegate(r, RTC_RUN_ITEM, RtcDelegStart{RTC_OP_DATE_SEPARATOR, 0, 0, 0, 0, 0, 1});
        break;
    default: return;
    }
    // Only a run that could not start is answered here; for the others the menu hears from
    // ItemEnded or DelegateEnded.
    if (!started) MenuFailed(r);
}

// An item's own run has ended.
void ItemEnded(R* r) {
    const RtcDelegResultRecord* x = r->result;
    if (!x) {
        // A run that ended without a result is answered only for the set-time item.
        if (r->item == RTC_ITEM_SET_TIME) MenuDone(r);
        return;
    }
    switch (x->status) {
    case RTC_STATUS_DONE:
        // The three format items take their new value from the result and redraw. Setting time or
        // date copies nothing here; those fields change through the time server's messages.
        if (r->item == RTC_ITEM_CLOCK_FORMAT) r->clock_format = x->clock_format;
        else if (r->item == RTC_ITEM_DATE_ORDER) r->date_order = x->date_order;
        else if (r->item == RTC_ITEM_DATE_SEPARATOR) r->date_separator = x->date_separator;
        MenuDone(r);
        if (r->item == RTC_ITEM_CLOCK_FORMAT || r->item == RTC_ITEM_DATE_ORDER || r->item == RTC_ITEM_DATE_SEPARATOR)
            Update(r);
        break;
    case RTC_STATUS_NOTHING: MenuFailed(r); break;
    default: break;
    }
}

void DelegateEnded(R* r) {
    // Cleared first because the follow-ups below may start another run, which StartDelegate
    // refuses while this is set. run is copied and reset for the same reason.
    r->delegate = nullptr;
    const std::uint8_t run = r->run;
    r->run = RTC_RUN_NONE;
    const std::uint32_t status = r->result ? r->result->status : 0;
    switch (run) {
    // No Idle here: StartupEnded picks the state itself and may leave the start-up timer running.
    case RTC_RUN_STARTUP: StartupEnded(r); break;
    case RTC_RUN_ITEM:
        Idle(r);
        ItemEnded(r);
        break;
    case RTC_RUN_DATE_QUERY:
        Idle(r);
        // A run that ended without a result counts as done, here and for the toggle.
        if (!r->result || status == RTC_STATUS_DONE) {
            FreeRun(r);
            if (!StartDelegate(r, RTC_RUN_ITEM, Entry(5, 0, 1))) MenuFailed(r);
            return;
        }
        if (status == RTC_STATUS_NOTHING) MenuFailed(r);
        break;
    case RTC_RUN_TOGGLE:
        Idle(r);
        if (!r->result || status == RTC_STATUS_DONE) {
            FreeRun(r);
            return ToggleWrite(r);
        }
        if (status == RTC_STATUS_BACK) MenuDone(r);
        else MenuFailed(r);
        break;
    default: Idle(r); break;
    }
    // If a follow-up has started a new delegate, start belongs to that run and must survive.
    if (!r->delegate) FreeRun(r);
}

// ---- Other inputs ----

void MenuClockItem(R* r, std::uint8_t flag) {
    if (flag == 1) {
        // The buffer is reused if the sub-menu opens twice without closing. A unit is 2 bytes,
        // hence the doubling.
        if (!r->menu_time_text) r->menu_time_text = static_cast<ucs2_char*>(os_block_alloc(TIME_TEXT_UNITS * 2));
        if (r->menu_time_text) std::memset(r->menu_time_text, 0, TIME_TEXT_UNITS * 2);
        SendMenuTexts(r);
        // A known time is refreshed from the server, and the Update after the reply sees to the
        // subscription; with no time known only the subscription is checked.
        if (TimeKnown(r)) return GetDateTime(r);
        return Subscription(r);
    }
    if (flag == 6) {
        // The time row is handed a text of its own before the buffer goes:
        // the menu server still holds the row, and a later fill would read
        // the freed buffer.
        static const ucs2_char kNoTime[] = {0};
        if (r->menu_time_text) {
            SendMenu(r, MenuServer_item_value_request(RTC_MENU_TIME_ROW, RTC_MENU_TEXT_SLOT, kNoTime));
            os_block_dealloc(r->menu_time_text);
        }
        r->menu_time_text = nullptr;
        // Comes after the pointer is cleared, so that Subscription no longer counts the sub-menu
        // and can cancel the indications if both displays are off.
        Update(r);
    }
}

void DisplayState(R* r, const std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    // Bytes beyond the payload read as 0. Byte 11 outranks byte 5, so with both at 1 the state is
    // 9.
    const std::uint8_t b11 = n > 11 ? p[11] : 0, b5 = n > 5 ? p[5] : 0;
    r->display_state = b11 == 1 ? 9 : b5 == 1 ? 3 : 0;
    Update(r);
}

void Redraw(R* r) {
    // Only what was on show is sent again, with the texts as they were last formatted, but the
    // time's font is chosen afresh by Layout.
    if (r->menu_time_text) FormatMenuTime(r);
    if (r->shown_time) ShowTime(r);
    if (r->shown_date) ShowDate(r);
}

void SettingsChanged(R* r) {
    // A later finding replaces an earlier one: a format change (kC) outranks a display change
    // (kB), which outranks the first setting by the user (kA).
    enum { kNone, kA, kB, kC } outcome = kNone;
    std::uint8_t source = 0xFF;
    if (time_source_read(&source) == 0) {
        // The move from "never set" to "set by the user" turns the clock display on by itself,
        // unless the displays or formats changed in the same notice.
        if (source == TIME_SOURCE_USER && r->source == TIME_SOURCE_NEVER_SET) outcome = kA;
        r->source = source;
    }
    std::uint8_t d[5];
    if (date_format_setting_read(d) == 0) {
        const bool clock_row = d[RTC_DS_CLOCK] != r->display[RTC_DS_CLOCK];
        const bool date_row = d[RTC_DS_DATE] != r->display[RTC_DS_DATE];
        // Byte 0 is left out of the comparison but still copied. After this application's own
        // write r->display already matches, so a later notice for it finds no difference here.
        const bool changed = std::memcmp(d + 1, r->display + 1, 4) != 0;
        std::memcpy(r->display, d, 5);
        if (clock_row) SendClockRow(r);
        if (date_row) SendDateRow(r);
        if (changed) outcome = kB;
    }
    std::uint8_t f[3];
    if (time_format_setting_read(f) == 0) {
        const bool code = f[0] != r->clock_format;
        const bool changed = code || f[1] != r->date_order || f[2] != r->date_separator;
        r->clock_format = f[0], r->date_order = f[1], r->date_separator = f[2];
        if (code) FormatMenuTime(r);
        if (changed) outcome = kC;
    }
    if (outcome == kA) {
        std::uint8_t bytes[5];
        std::memcpy(bytes, r->display, 5);
        bytes[RTC_DS_CLOCK] = 1;
        WriteDisplay(r, bytes);
        SendClockRow(r);
        Update(r);
        return;
    }
    if (outcome == kNone) return;
    if (outcome == kC) SendMenuTexts(r);
    Redraw(r);
    if (ClockOn(r) || DateOn(r)) {
        // The get request would replace the current state, so it waits for idle; a running entry
        // or note is not disturbed.
        if (r->g.state == RTC_APP_IDLE) GetDateTime(r);
        return;
    }
    RemoveTime(r);
    RemoveAmPm(r);
    RemoveDate(r);
    Subscription(r);
}

void MenuMessage(R* r, const std::uint8_t* p, std::uint16_t key) {
    MENU_OWNER_MSG m{};
    if (!menu_owner_msg_decode(p, key, kmf_payload_available(p), &m)) return;
    if (m.kind == MENU_OWNER_ACTIVATED && m.length >= 4) {
        // A chosen item is dropped unless the application is at rest and the start-up is over,
        // since an item run takes over g.state.
        if (r->g.state == RTC_APP_IDLE && r->idle == RTC_APP_IDLE) Item(r, m.item);
    } else if (m.kind == MENU_OWNER_CLOSED && m.item == RTC_ITEM_CLOCK_MENU) {
        // Closing (flag 6) is accepted in whatever state, because the text buffer must be
        // released; opening (flag 1) needs idle.
        if (m.flag == 6 || (m.flag == 1 && r->g.state == RTC_APP_IDLE && r->idle == RTC_APP_IDLE))
            MenuClockItem(r, m.flag);
    }
}

void TimeMessage(R* r, const std::uint8_t* p, std::uint8_t id) {
    const std::uint8_t s = r->g.state;
    switch (id) {
    case kSettingsResp:
        if (s == RTC_APP_SETTINGS) SettingsReply(r, p);
        break;
    case kGetResp:
        if (s != RTC_APP_CURRENT) break;
        // A refused or too short reply is passed on without data, so it takes the same path as a
        // reply with no valid time.
        if (kmf_payload_available(p) < 3 || p[2] != 1) {
            if (r->idle != RTC_APP_IDLE) return StartupReply(r, nullptr);
            Idle(r);
            return DateTimeMessage(r, nullptr, id);
        }
        if (r->idle != RTC_APP_IDLE) return StartupReply(r, p);
        // Idle comes before the message is handled, because its Update may park the state in
        // RTC_APP_SUBSCRIPTION.
        Idle(r);
        DateTimeMessage(r, p, id);
        break;
    case kAlarmsResp:
        if (s == RTC_APP_ALARMS) AlarmsReply(r, p);
        break;
    case kSubscribeResp:
        if (kmf_payload_available(p) >= 3 && p[2] == 1) r->subscribed = r->wanted;
        // Goes back to the state saved by Subscription; a saved 0 would mean "not started", so
        // idle is used instead.
        if (s == RTC_APP_SUBSCRIPTION) r->g.state = r->before_subscription ? r->before_subscription : RTC_APP_IDLE;
        break;
    case kTimeIndication:
        // Indications still on their way after a cancelled subscription are ignored.
        if (r->subscribed & kKindTime) DateTimeMessage(r, p, id);
        break;
    case kDateInd:
    case kTimeInd:
        // The date or time has arrived by itself, so the entry the user is being asked for is
        // called off before the values are taken.
        if (r->startup && r->delegate && (s == RTC_APP_DELEG || s == RTC_APP_DELEG_RESULT))
            ooc_send0(r->delegate, RTC_DELEGATE_CANCEL);
        DateTimeMessage(r, p, id);
        break;
    case kTickInd:
    default: break;
    }
}

// ---- Handlers ----

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // State 0 means Startup has not run yet; messages before that reach only the superclass.
    if (p && r->g.state != 0) {
        const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), msg = static_cast<std::uint8_t>(key);
        if (resource == kTimeResource) TimeMessage(r, p, msg);
        else if (resource == MENU_SERVER_RESOURCE) MenuMessage(r, p, key);
        else if (resource == kPanelResource && msg == kDisplayStateMsg) DisplayState(r, p);
        else if (resource == kGarbageResource && msg == kGarbageMsg) Redraw(r);
        else if (resource == kNvdResource && msg == kNvdChanged) {
            const std::uint32_t n = kmf_payload_available(p);
            if (n >= 8 && p[2] == 0x37) {
                // The item number comes high byte first in bytes 4 to 7. The value with every bit
                // set is treated like the settings item.
                const std::uint32_t v = static_cast<std::uint32_t>(p[4]) << 24 | static_cast<std::uint32_t>(p[5]) << 16 |
                                        static_cast<std::uint32_t>(p[6]) << 8 | p[7];
                if (v == TIME_SETTINGS_ITEM || v == 0xFFFFFFFFu) SettingsChanged(r);
            }
        }
    }
    return ooc_send_super(&rtcApplication_Class, o, id, a1, a2, a3);
}

OocWord StartEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    // Only the first start event runs the start-up; later ones find a state other than 0.
    if (r->g.state == 0) Startup(r);
    return ooc_send_super(&rtcApplication_Class, o, id, a1, a2, a3);
}

OocWord ResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    const auto* x = ooc_as<const RtcDelegResultRecord>(a1);
    if (r->g.state != RTC_APP_DELEG || !x) return 0;
    SM_Free(r->result);
    // The delegate's record is copied, since DelegateEnded reads it later, when the end of the run
    // is reported. The state moves on, so a second result is refused.
    r->result = SM_AllocZeroed<RtcDelegResultRecord>();
    if (r->result) *r->result = *x;
    r->g.state = RTC_APP_DELEG_RESULT;
    return 0;
}

OocWord EndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    // rtc_app_destroy clears the pointer before cancelling, so an end reported from that cancel
    // does nothing here.
    if (!r->delegate) return 0;
    DelegateEnded(r);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    if (static_cast<std::uint16_t>(a1) != kNoteEnded || r->g.state != RTC_APP_NOTE) return 0;
    r->note_answer[0] = static_cast<std::uint8_t>(a2);
    r->note_answer[1] = static_cast<std::uint8_t>(a3);
    SM_Free(r->note);
    Idle(r);
    // Only the answer 2 with 0 counts as a normal end of the note; the setting itself was already
    // written by ToggleWrite.
    if (a2 == 2 && a3 == 0) MenuDone(r);
    else MenuFailed(r);
    return 0;
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    R* r = Of(a);
    // An expiry that arrives after the state has moved on is ignored.
    if (purpose != kTimerFixed || r->g.state != RTC_APP_STARTUP_TIMER) return;
    r->timer_state = 0;
    RemoveTime(r);
    Idle(r);
    DisplaysOff(r);
}

// Left empty because this application handles its messages in MessageInEv, through the event
// table.
void Dispatch(GenApp*, std::uint16_t, OocWord, OocWord, OocWord) {}

// The time server's indications, the panel server's display state, the
// garbage server's clean-up and the settings record's changes.
const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF,
                                      kTimeResource << 8 | kDateInd,
                                      kTimeResource << 8 | kTimeInd,
                                      kTimeResource << 8 | kTickInd,
                                      kTimeResource << 8 | kTimeIndication,
                                      kPanelResource << 8 | kDisplayStateMsg,
                                      kGarbageResource << 8 | kGarbageMsg,
                                      kNvdResource << 8 | kNvdChanged,
                                      0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// Construct needs kKind before its definition; extern is required because a const object cannot be
// declared without an initialiser otherwise.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// The closing {0, nullptr} is not an event; rtcApplication_Class subtracts one from the count for
// it.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, StartEv},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {RTC_DELEGATE_RESULT, ResultEv},
    {RTC_DELEGATE_ENDED, EndedEv},
    {0, nullptr}};

const GenAppKind kKind = {&rtcApplication_Class,
                          nullptr,
                          offsetof(R, stack),
                          4,
                          true,
                          kSubscriptions,
                          0,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          TimerExpired,
                          nullptr};

}  // namespace

const OocClass rtcApplication_Class = {&rtcApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1), sizeof(R),
                                       "rtcApplication"};

bool rtc_app_twelve_hour(std::uint8_t clock_format) {
    // The parameter is a copy, so the default is resolved to a real format for this answer only
    // and the stored setting stays "default".
    if (clock_format == TIME_CLOCK_DEFAULT) time_clock_format_default(&clock_format);
    return clock_format == TIME_CLOCK_12;
}

void rtcApplication_create(std::uint16_t object) {
    // A second call does nothing while the object is still registered.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Must follow the clearing: a zero left here would read as index 0 and not as "not
    // registered".
    g_app.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_app.g.kind = &kKind;
    ooc_new(&rtcApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

rtcApplication* rtc_app_get() { return g_created ? &g_app : nullptr; }

void rtc_app_destroy() {
    if (!g_created) return;
    R* r = &g_app;
    if (r->delegate) {
        void* d = r->delegate;
        r->delegate = nullptr;
        // The delegate is detached on both sides before the cancel, so its ending does not come
        // back into an object that is being taken down.
        GenApp_Of(d)->owner = nullptr;
        ooc_send0(d, RTC_DELEGATE_CANCEL);
    }
    GenApp_StopTimer(&r->g);
    // The timer is stopped before it is deleted, and the handle is cleared so it cannot be used
    // again.
    if (r->g.timer) CM_Timer_Delete(r->g.timer);
    r->g.timer = 0;
    FreeRun(r);
    SM_Free(r->note);
    if (r->menu_time_text) os_block_dealloc(r->menu_time_text);
    r->menu_time_text = nullptr;
    if (CM_ComMgr_Record(r)) CM_ComMgr_Unregister(r);
    g_created = false;
}
