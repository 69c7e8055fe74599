// ack_setApplication: the start-up flow (terminal state, clock, an expired
// alarm, the alarm settings, the switch-on question), the time server's
// indications, the alarm clock's menu items, the alarm time editor, the set
// and off requests with their notes, and the alarm indicator.
#include "ack_set.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "panel_app.h"
#include "text.h"
#include "time_text.h"
#include "wgt_phonenum.h"

namespace {

using A = ack_setApplication;

// The object lives in static storage and is wiped and built in place by ack_setApplication_create.
// g_made tells ack_set_instance whether that has happened yet.
A g_instance;
bool g_made = false;

A* Of(void* o) { return static_cast<A*>(o); }
// This cast holds only while the GenApp part, g, sits at the very start of the application object.
// The timer callback depends on it to get from the GenApp it is handed back to the whole object.
A* Of(GenApp* g) { return reinterpret_cast<A*>(g); }

// Message ids have meaning only together with their resource: 0x04 is a request to the terminal
// control server but an indication from the time server. MessageInEv therefore sorts by resource
// before it looks at the id.
constexpr std::uint8_t kMtcResource = 0x15, kMenuResource = 0x18, kTimeResource = 0x19;
constexpr std::uint8_t kMtcStateReq = 0x02, kMtcOffReq = 0x03, kMtcNormalReq = 0x04, kMtcStateResp = 0x65,
                       kMtcOffResp = 0x66, kMtcNormalResp = 0x67, kMtcStateInd = 0xC0;
constexpr std::uint8_t kTimeGetReq = 0x0A, kTimeGetResp = 0x0B, kTimeSetInd = 0x04, kTimeChangedInd = 0x05,
                       kIndicatorOffInd = 0x06, kSettingInd = 0x09, kAlarmSetReq = 0x11, kAlarmSetResp = 0x12,
                       kAlarmExpired = 0x16, kAlarmOffReq = 0x1B, kAlarmOffResp = 0x1C, kSettingsReq = 0x1F,
                       kSettingsResp = 0x20, kExpiredReq = 0x2B, kExpiredResp = 0x2C;
constexpr std::uint8_t kMenuItemEvent = 0x00, kMenuItemState = 0x02, kMenuDynamicText = 0x83;
constexpr std::uint8_t kSelect = 3, kHighlight = 4, kFlagChosen = 1, kFlagText = 4;
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint16_t kTxtOk = 2765, kTxtBack = 2731, kTxtNo = 2763, kTxtYes = 2795;

void Trace(const char* what) { std::fprintf(stderr, "ACK_SET : %s\n", what); }

// A failed send is traced and nothing more. The caller gets no result, and any state it has set
// stays set.
void Send(A* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    if (CM_ComMgr_SendBytesToResource(resource, a, bytes) != 0) Trace("no server for a request");
}

// The terminal control server takes its requests as four bytes
// {transaction, id, 0, 0} and answers any other length as not identified.
void MtcRequest(A* a, std::uint8_t id) { Send(a, kMtcResource, {0, id, 0, 0}); }

void* CreateRinging(A* a) { return ack_snzApplication_create(0, a); }

// ---- The indicator ----

// The bell stands in the bar's right group, left of the clock's time (the
// group fills from the right edge by place: the time has 3, its am/pm mark
// 2), a small gap before it; the left end of the idle screen's bar is the
// signal indicator's.
constexpr std::uint16_t kGroupAttr = 0xC006, kOrderAttr = 0xC02D;
constexpr std::uint16_t kRightGroup = 2, kBellOrder = 4, kBellGap = 2;
// The array holds 8 words counting the first, the same number that word carries. An attr_long
// entry takes its value from the word after it, while an attr_short entry holds its value itself,
// so the pairs must stay together when the list is edited.
const AttrWord kIndicatorValue[] = {8,
                                    attr_short(kGroupAttr, kRightGroup),
                                    attr_short(kOrderAttr, kBellOrder),
                                    attr_short(ATTR_MARGIN_RIGHT, kBellGap),
                                    attr_long(ATTR_TEXT),
                                    ooc_ptr(TEXT_ID(ACK_TXT_INDICATOR)),
                                    attr_long(ATTR_TEXT_FONTSPEC),
                                    reinterpret_cast<AttrWord>(&indicator_bar_font)};

void Indicator(A* a, bool on) {
    const PANEL_CHILD_ENTRY* d = indicator_descriptor(ACK_INDICATOR_ID);
    // The last request is kept here, whether it came from the rule or from a direct call during
    // ringing.
    a->indicator_on = on ? 1 : 0;
    if (on) ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(d), ooc_ptr(kIndicatorValue), 0);
    else ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(d), 0, 0);
}
// The bell needs both an alarm state other than 1 and a set clock. States 2 and 3 light it when
// clock_not_set is 0; with the clock not set it goes out whatever the alarm state is.
void IndicatorRule(A* a) { Indicator(a, a->alarm_state != 1 && !a->clock_not_set); }

// ---- The menu ----

void NotifyItem(A* a, std::uint16_t item) { SM_MenuNotify(a, item); }
// The toggle item notified (113 when it is 113, else 111) and set to 110.
void NotifyToggle(A* a) {
    // The item is chosen from the old toggle_item, so the notification has to come before the
    // reset. A second call in a row then notifies ACK_ITEM_ALARM, because the first one has
    // already cleared the entry mark.
    NotifyItem(a, a->toggle_item == ACK_ITEM_ENTRY ? ACK_ITEM_ENTRY : ACK_ITEM_ALARM);
    a->toggle_item = ACK_ITEM_MENU;
}

// Message 0x83 for `item` with `text` (none: 0).
void DynamicText(A* a, std::uint16_t item, const ucs2_char* text) {
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ));
    if (!m) return;
    // Bytes not filled in below go out as zero.
    std::memset(m, 0, sizeof(MENU_ITEM_VALUE_REQ));
    auto* r = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(m);
    r->id = kMenuDynamicText;
    // The item number goes high byte first: 111 is sent as 0x00, 0x6F. MenuMessage reads item
    // numbers in the same order.
    r->item[0] = static_cast<std::uint8_t>(item >> 8);
    r->item[1] = static_cast<std::uint8_t>(item);
    r->slot = 2;
    // The message carries the address of the text, not its characters. This is why the alarm text
    // is built in the application's menu_text and not in a local buffer.
    r->value = ooc_ptr(text);
    r->value_type = 1;
    if (CM_ComMgr_SendToResource(kMenuResource, a, m) != 0) Trace("no menu server");
}

void AlarmItemText(A* a) {
    // The text is emptied first because ucs2_strncat appends to what is there.
    a->menu_text[0] = 0;
    // A time is shown only for alarm state 2 with a set clock. State 3 also gets the "not set"
    // text, although IndicatorRule keeps the bell on for it.
    if (a->clock_not_set || a->alarm_state != 2) {
        ucs2_strncat(a->menu_text, text_get(TEXT_ID(ACK_TXT_NOT_SET), text_current_language),
                     sizeof a->menu_text / sizeof a->menu_text[0] - 1);
    } else {
        std::uint8_t setting[3] = {};
        // If the clock format cannot be read, the default format is used, so the item still gets a
        // time.
        if (time_format_setting_read(setting) != 0) setting[0] = TIME_CLOCK_DEFAULT;
        // The hour goes in the low byte and the minute in the next one: 7:30 becomes 0x1E07.
        time_text_format(static_cast<std::uint32_t>(a->alarm_hour) | static_cast<std::uint32_t>(a->alarm_minute) << 8,
                         a->menu_text, setting[0], false, true);
    }
    DynamicText(a, ACK_ITEM_ALARM, a->menu_text);
}

// The answer to a text request, by the item last asked for.
void AnswerText(A* a) {
    // Item 4 is answered with no text. Any other value, including the 0 the object starts with,
    // gives the alarm text, so RtcEndedEv can call this before the menu has asked for anything.
    if (a->dynamic_item == 4) DynamicText(a, 0, nullptr);
    else AlarmItemText(a);
}

// ---- Children ----

void OpenEditor(A* a) {
    multipart_time_req* r = SM_AllocZeroed<multipart_time_req>();
    // The record belongs to this application while the editor runs. EditorResultEv frees it when
    // the result comes, and the failure branch below frees it when no editor could be made.
    a->editor_record = r;
    // The state is not touched here. Callers arrive in W_IDLE, so a failed allocation leaves the
    // menu usable.
    if (!r) return;
    r->texts = MultipartTexts{TEXT_ID(ACK_TXT_EDITOR_TITLE), TEXT_ID(ACK_TXT_EDITOR_PROMPT), TEXT_ID(kTxtOk),
                              TEXT_ID(kTxtBack)};
    r->hour = a->alarm_hour;
    r->minute = a->alarm_minute;
    r->second = 0;
    r->entry_24 = 0;
    a->editor = multipart_delegApplication_create(0, a);
    if (!a->editor) {
        SM_Free(a->editor_record);
        a->g.state = ACK_SET_W_IDLE;
        return;
    }
    // EditorResultEv ignores a result in any other state, so the state is set before the request
    // goes out.
    a->g.state = ACK_SET_W_EDITOR;
    ooc_send1(a->editor, MULTIPART_DELEG_TIME_REQ, ooc_ptr(r));
}

void StartRtc(A* a) {
    a->rtc_start = RtcDelegStart{RTC_OP_DATE_TIME, 7, 0, 0, 0, 1, 0};
    // RtcEndedEv also accepts an end that had no result before it. Clearing the record keeps it
    // from acting on the status of an earlier run.
    a->rtc_result = RtcDelegResultRecord{};
    a->rtc = rtc_delegApplication_create(0, a);
    if (!a->rtc) {
        a->g.state = ACK_SET_W_IDLE;
        return;
    }
    a->g.state = ACK_SET_W_RTC;
    ooc_send1(a->rtc, RTC_DELEGATE_START, ooc_ptr(&a->rtc_start));
}

void StopRinging(A* a) {
    // This only asks the screen to stop. The ringing pointer and the running flag are cleared in
    // RingingReportEv, when the screen reports.
    if (a->ringing_running && a->ringing) ooc_send0(a->ringing, ACK_SNZ_STOP);
}

// The ringing screen with the mode, the expired time and the start mode.
bool StartRinging(A* a) {
    // Callers set mode and the expired time first, as both are copied into the start record below.
    // If no screen is created, false is returned and ringing, ringing_running and ringing_start
    // keep their values, so a screen already running is still tracked.
    void* r = CreateRinging(a);
    if (!r) return false;
    a->ringing = r;
    a->ringing_running = 1;
    a->ringing_start = AckSnzStart{a->mode, a->expired_hour, a->expired_minute, a->expired_second, 0, a->start_mode};
    ooc_send1(r, ACK_SNZ_START, ooc_ptr(&a->ringing_start));
    return true;
}

// ---- Requests ----

void AlarmRequest(A* a, std::uint8_t id) {
    // From byte 4 this is the 12-byte block that ReadSettings decodes: type 1, clock byte 2, hour
    // and minute at block bytes 8 and 9, which are message bytes 12 and 13. Seconds are sent as 0.
    // An off request carries the alarm time as well.
    Send(a, kTimeResource, {0, id, 0, 1, 1, 12, 2, 1, 0, 0, 0, 0, a->alarm_hour, a->alarm_minute, 0, 0});
}

// alarm_hour and alarm_minute must already hold the new time and the kept pair the old one,
// because SetOrOffReply goes back to the kept pair on a refusal.
void SetAlarm(A* a) {
    a->alarm_set_flag = 1;
    StopRinging(a);
    a->g.state = ACK_SET_W_SET;
    AlarmRequest(a, kAlarmSetReq);
}

void AlarmOff(A* a) {
    // SetOrOffReply restores the kept time on any refusal, so it is loaded here too. Without this,
    // a refused off request would bring back the time from some earlier edit.
    a->kept_hour = a->alarm_hour;
    a->kept_minute = a->alarm_minute;
    StopRinging(a);
    a->alarm_set_flag = 0;
    a->g.state = ACK_SET_W_OFF;
    AlarmRequest(a, kAlarmOffReq);
}

void MtcOff(A* a) {
    a->g.state = ACK_SET_W_MTC_OFF;
    MtcRequest(a, kMtcOffReq);
}

// ---- Notes ----

void ShowNote(A* a, bool error, std::uint16_t text) {
    // The note record is a member because its address is what gets sent. The application then
    // waits in W_NOTE until NotifiedEv receives the note's end.
    a->note.words[0] = error ? 5 : 3;
    a->note.words[1] = 0x30040002;
    a->note.words[2] = ooc_ptr(TEXT_ID(text));
    a->g.state = ACK_SET_W_NOTE;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(error ? &NOTE_WARNING : &NOTE_WAIT), ooc_ptr(&a->note), 0);
}

// ---- Reading the time server's replies ----

// The clock counts as set: success, a date-time sub-block of clock byte 1
// and kind 1 or 3, then a status sub-block of state 1 or 3.
bool ClockSet(const std::uint8_t* p, std::uint32_t n) {
    // Byte 18 is the last one read, hence the minimum of 19. The date-time block starts at byte 4
    // and is 12 bytes long, which puts the status block at byte 16 and its state at byte 18.
    return n >= 19 && p[2] == 1 && p[4] == 1 && p[6] == 1 && (p[7] == 1 || p[7] == 3) && p[16] == 4 &&
           (p[18] == 1 || p[18] == 3);
}

// The settings reply: the alarm time (clock byte 2), the expired time
// (clock byte 3), the alarm state (setting 4).
void ReadSettings(A* a, const std::uint8_t* p, std::uint32_t n) {
    // 9:00 is the alarm time when the reply is short, failed or has no alarm block. The expired
    // time and alarm_state get no such default and keep their earlier values.
    a->alarm_hour = 9;
    a->alarm_minute = 0;
    a->alarm_second = 0;
    if (n < 4 || p[2] != 1) return;
    std::uint32_t at = 4;
    // The loop is bounded by the block count in byte 3 and also by the bytes really received, so a
    // count that is too high cannot carry the reading past the end.
    for (unsigned k = 0; k < p[3] && at + 2 <= n; ++k) {
        const std::uint8_t type = p[at];
        // The length follows from the type, and 0 marks an unknown type. Reading has to stop
        // there, since the start of the next block cannot be worked out; values from earlier
        // blocks are kept. Example: a type 1 block at 4 is followed by a block at 16, and if that
        // is type 5 the next starts at 24.
        const std::uint32_t length = type == 1 ? 12 : type == 5 ? 8 : type == 6 || type == 7 ? 4 : 0;
        if (length == 0 || at + length > n) {
            Trace("settings reply: an unknown or short sub-block ends the reading");
            return;
        }
        const std::uint8_t* b = p + at;
        if (type == 1 && b[2] == 2) {
            a->alarm_hour = b[8];
            a->alarm_minute = b[9];
            a->alarm_second = b[10];
        } else if (type == 1 && b[2] == 3) {
            a->expired_hour = b[8];
            a->expired_minute = b[9];
            a->expired_second = b[10];
        } else if (type == 5 && b[2] == 4) {
            // The state is two bytes, high byte first: 0x00, 0x02 gives 2.
            a->alarm_state = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
        }
        at += length;
    }
}

std::uint32_t StartMode(std::uint8_t state) {
    return state == 1 ? ACK_START_NORMAL : state == 3 ? ACK_START_BY_ALARM : ACK_START_OTHER;
}

// ---- Menu selections ----

void Selection(A* a, std::uint16_t marker) {
    // Marker 0 stands for a choice through ACK_ITEM_ENTRY and 1 for one through the alarm item.
    // toggle_item remembers the same origin, so that a later NotifyToggle can notify the matching
    // item.
    a->reply_marker = marker;
    a->toggle_item = marker == 1 ? ACK_ITEM_MENU : ACK_ITEM_ENTRY;
    // The clock has to be set first. RtcEndedEv opens the alarm editor itself once that has been
    // done.
    if (a->clock_not_set) return StartRtc(a);
    // With an alarm already set, the editor does not open here. It opens when ACK_ITEM_SET is
    // selected.
    if (a->alarm_state == 2) {
        if (marker == 0) NotifyItem(a, ACK_ITEM_SET);
        return;
    }
    NotifyItem(a, ACK_ITEM_SET);
    OpenEditor(a);
}

void MenuMessage(A* a, const std::uint8_t* p, std::uint32_t n, std::uint8_t msg) {
    // Menu messages count only in W_IDLE. While the editor, a request, a note or the start-up is
    // in progress they are dropped, so two flows cannot overlap.
    if (a->g.state != ACK_SET_W_IDLE || n < 4) return;
    const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    if (msg == kMenuItemEvent) {
        if (n < 5) return;
        if (p[4] == kSelect) {
            if (item == ACK_ITEM_ENTRY) Selection(a, 0);
            else if (item == ACK_ITEM_SET) OpenEditor(a);
            else if (item == ACK_ITEM_OFF) AlarmOff(a);
        } else if (p[4] == kHighlight && (item == ACK_ITEM_SET || item == ACK_ITEM_OFF)) {
            NotifyToggle(a);
        }
    } else if (msg == kMenuItemState) {
        // An item state message has its flag in byte 5, one byte further on than the action of an
        // item event, so it needs at least 6 bytes.
        if (n < 6) return;
        if (p[5] == kFlagText) {
            if (item == ACK_ITEM_ALARM) a->dynamic_item = 3;
            else if (item == ACK_ITEM_EXTRA) a->dynamic_item = 4;
            else return;
            AnswerText(a);
        } else if (p[5] == kFlagChosen && item == ACK_ITEM_ALARM) {
            // If toggle_item still marks the entry item, the choice is handled as marker 0, as if
            // it had come through that item.
            Selection(a, a->toggle_item == ACK_ITEM_ENTRY ? 0 : 1);
        }
    }
}

// ---- Replies and indications ----

void ExpiredReply(A* a, const std::uint8_t* p, std::uint32_t n) {
    // The date-time block starts at byte 4, so its hour, minute and second are at bytes 12 to 14
    // and 15 bytes are needed. Clock bytes 2 and 3 both count as an expired alarm here, while
    // Expired drops 3.
    if (n >= 15 && p[2] == 1 && p[4] == 1 && (p[6] == 2 || p[6] == 3)) {
        a->expired_hour = p[12];
        a->expired_minute = p[13];
        a->expired_second = p[14];
        Indicator(a, true);
        a->mode = ACK_MODE_RING;
        if (StartRinging(a)) {
            // Start-up stops here until the screen reports, and RingingReportEv takes over. The
            // settings are requested only when nothing expired or no screen could be created.
            a->g.state = ACK_SET_W_RINGING;
            return;
        }
    }
    a->g.state = ACK_SET_W_SETTINGS;
    Send(a, kTimeResource, {0, kSettingsReq, 2});
}

void SettingsReply(A* a, const std::uint8_t* p, std::uint32_t n) {
    ReadSettings(a, p, n);
    // A snoozing alarm gets its screen back, but the state still goes to W_IDLE below. The menu
    // therefore works beside that screen, and its report takes the short path in RingingReportEv
    // without the switch-on question.
    if (a->alarm_state == 3 && !a->clock_not_set) {
        a->mode = ACK_MODE_SNOOZE;
        StartRinging(a);
    }
    IndicatorRule(a);
    a->g.state = ACK_SET_W_IDLE;
    a->idle_marker = ACK_SET_W_IDLE;
}

void SetOrOffReply(A* a, const std::uint8_t* p, std::uint32_t n, bool set) {
    a->reply_marker = set ? 1 : 2;
    // A reply too short to hold the result byte counts as a refusal. alarm_state is not changed in
    // this method; the time server's setting indication brings the new value, and the bell follows
    // from that.
    const bool done = n >= 3 && p[2] == 1;
    a->refused = done ? 0 : 1;
    if (!done) {
        // Refused: the alarm stays as the time server keeps it.
        a->alarm_hour = a->kept_hour;
        a->alarm_minute = a->kept_minute;
        ShowNote(a, true, ACK_TXT_REFUSED);
        return;
    }
    ShowNote(a, false, set ? ACK_TXT_ALARM_ON : ACK_TXT_ALARM_OFF);
}

void Expired(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Bytes 12 to 14 hold the time. A message with no blocks, or with clock byte 3, starts no
    // screen.
    if (n < 15 || p[3] == 0 || p[6] == 3) return;
    a->expired_hour = p[12];
    a->expired_minute = p[13];
    a->expired_second = p[14];
    // g.state is left alone, so an edit or request in progress carries on beneath the ringing
    // screen.
    a->mode = ACK_MODE_RING;
    if (!StartRinging(a)) Trace("alarm expired while a ringing screen runs");
    a->menu_text[0] = 0;
    // The empty text takes the time off the alarm item, since that alarm has now gone off.
    DynamicText(a, ACK_ITEM_ALARM, a->menu_text);
}

void Indication(A* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    switch (id) {
    case kTimeSetInd:
    case kTimeChangedInd:
        if (n < 8) {
            Trace("a short date and time indication dropped");
            return;
        }
        // This is ClockSet's test of clock byte and kind without the status block. Kinds 1 and 3
        // mean the clock is set; anything else marks it as not set.
        a->clock_not_set = p[6] == 1 && (p[7] == 1 || p[7] == 3) ? 0 : 1;
        IndicatorRule(a);
        return;
    case kIndicatorOffInd: Indicator(a, false); return;
    case kSettingInd:
        if (n < 12 || p[6] != 4) return;
        // Same layout as the type 5 block in ReadSettings: with the block at byte 4, the setting
        // number is byte 6 and the state is bytes 10 and 11.
        a->alarm_state = static_cast<std::uint16_t>(p[10] << 8 | p[11]);
        // While a ringing screen runs, the new state is stored but the bell stays as it is.
        if (!a->ringing_running) IndicatorRule(a);
        return;
    case kAlarmExpired: Expired(a, p, n); return;
    default: return;
    }
}

void TimeMessage(A* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    // Each reply is accepted only in the state that waits for it, so late or repeated ones have no
    // effect. Start-up runs from W_MTC_STATE through W_CLOCK and W_EXPIRED to W_SETTINGS or
    // W_RINGING. Indications reach the default case in any state.
    const std::uint8_t s = a->g.state;
    switch (id) {
    case kTimeGetResp:
        if (s != ACK_SET_W_CLOCK) return;
        // A failed or short reply counts as a clock that is not set, and start-up goes on.
        a->clock_not_set = ClockSet(p, n) ? 0 : 1;
        a->g.state = ACK_SET_W_EXPIRED;
        Send(a, kTimeResource, {0, kExpiredReq});
        return;
    case kExpiredResp:
        if (s == ACK_SET_W_EXPIRED) ExpiredReply(a, p, n);
        return;
    case kSettingsResp:
        if (s == ACK_SET_W_SETTINGS) SettingsReply(a, p, n);
        return;
    case kAlarmSetResp:
        if (s == ACK_SET_W_SET) SetOrOffReply(a, p, n, true);
        return;
    case kAlarmOffResp:
        if (s == ACK_SET_W_OFF) SetOrOffReply(a, p, n, false);
        return;
    default: Indication(a, id, p, n); return;
    }
}

void MtcMessage(A* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    switch (id) {
    case kMtcStateResp:
        if (a->g.state != ACK_SET_W_MTC_STATE || n < 3) return;
        a->start_mode = StartMode(p[2]);
        a->g.state = ACK_SET_W_CLOCK;
        Send(a, kTimeResource, {0, kTimeGetReq});
        return;
    case kMtcOffResp:
    case kMtcNormalResp:
        // Either answer ends either wait, and its result byte is not looked at.
        if (a->g.state == ACK_SET_W_MTC_OFF || a->g.state == ACK_SET_W_MTC_ON) a->g.state = ACK_SET_W_IDLE;
        return;
    case kMtcStateInd:
        // The mode may change in any state. The next StartRinging passes the new value on to its
        // screen.
        if (n >= 3) a->start_mode = StartMode(p[2]);
        return;
    default: return;
    }
}

// ---- Handlers ----

OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // The handlers rely on having at least the two header bytes, and each checks its own larger
    // minimum. A null payload gives length 0 and is not dispatched.
    if (p && n >= 2) {
        // The key holds the resource in its high byte and the message id in its low byte: 0x1916
        // is the time server's kAlarmExpired.
        const auto resource = static_cast<std::uint8_t>(key >> 8), msg = static_cast<std::uint8_t>(key);
        if (resource == kTimeResource) TimeMessage(a, msg, p, n);
        else if (resource == kMtcResource) MtcMessage(a, msg, p, n);
        else if (resource == kMenuResource) MenuMessage(a, p, n, msg);
    }
    // The superclass gets the message too, whether or not it was handled here.
    return ooc_send_super(&ack_setApplication_Class, o, id, a1, a2, a3);
}

OocWord StartEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    a->ringing_running = 0;
    a->toggle_item = ACK_ITEM_MENU;
    // State 1 keeps the bell off until the time server has told the real state.
    a->alarm_state = 1;
    a->g.state = ACK_SET_W_MTC_STATE;
    MtcRequest(a, kMtcStateReq);
    return ooc_send_super(&ack_setApplication_Class, o, id, a1, a2, a3);
}

OocWord EditorResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    const auto* r = ooc_as<const multipart_time_resp>(a1);
    if (a->g.state != ACK_SET_W_EDITOR || !r) return 0;
    a->editor = nullptr;
    // The result is copied because r points into the sender's data, while editor_result stays with
    // the application.
    a->editor_result = *r;
    SM_Free(a->editor_record);
    if (r->status == MULTIPART_OK) {
        // The old time is saved before it is overwritten, so that a refused request can restore
        // it. SetAlarm then moves to W_SET, which is why this branch returns before the W_IDLE
        // below.
        a->kept_hour = a->alarm_hour;
        a->kept_minute = a->alarm_minute;
        a->alarm_hour = r->hour;
        a->alarm_minute = r->minute;
        a->alarm_second = 0;
        SetAlarm(a);
        return 0;
    }
    if (r->status == MULTIPART_BACK) {
        if (a->alarm_state == 2) NotifyItem(a, ACK_ITEM_SET);
        else NotifyToggle(a);
    }
    a->g.state = ACK_SET_W_IDLE;
    return 0;
}

OocWord RtcResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    const auto* r = ooc_as<const RtcDelegResultRecord>(a1);
    if (a->g.state != ACK_SET_W_RTC || !r) return 0;
    a->rtc_result = *r;
    // Nothing is acted on yet: the result and the end arrive as two events, and RtcEndedEv does
    // the work. The new state also keeps a second result from replacing the first.
    a->g.state = ACK_SET_W_RTC_END;
    return 0;
}

OocWord RtcEndedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    if (a->g.state != ACK_SET_W_RTC && a->g.state != ACK_SET_W_RTC_END) return 0;
    a->rtc = nullptr;
    // This must come before the switch, because OpenEditor may move on to W_EDITOR and a later
    // reset would undo that.
    a->g.state = ACK_SET_W_IDLE;
    switch (a->rtc_result.status) {
    case RTC_STATUS_DONE:
        a->clock_not_set = 0;
        AnswerText(a);
        NotifyItem(a, ACK_ITEM_SET);
        OpenEditor(a);
        return 0;
    case RTC_STATUS_BACK:
        a->clock_not_set = 1;
        NotifyToggle(a);
        return 0;
    default:
        a->clock_not_set = 1;
        a->toggle_item = ACK_ITEM_MENU;
        return 0;
    }
}

OocWord RingingReportEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    const auto* r = ooc_as<const AckSnzReport>(a1);
    if (r) a->ringing_report = *r;
    a->ringing = nullptr;
    a->ringing_running = 0;
    // The screen was not part of the start-up check, so there is no question about the phone. The
    // state is left alone because a set or off request may have caused this stop.
    if (a->g.state != ACK_SET_W_RINGING) {
        Indicator(a, false);
        return 0;
    }
    // An alarm that rang at start-up and was not stopped by the user's choice sends the phone off
    // again; only a stopped one leads to the question.
    if (a->ringing_report.outcome != ACK_OUTCOME_STOPPED) {
        MtcOff(a);
        return 0;
    }
    // The key that answers 1 (the phone stays on) reads "Yes", the other
    // "No": the other way round, "Yes" would switch the phone off.
    a->query_record = ConfqDelegQuestion{TEXT_ID(ACK_TXT_SWITCH_ON), 0, TEXT_ID(kTxtYes), TEXT_ID(kTxtNo), {0, 0}};
    a->query = confq_delegApplication_create(0, a);
    a->g.state = ACK_SET_W_QUERY;
    if (a->query) ooc_send1(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&a->query_record));
    // The timer starts even if the question could not be created, so TimerExpired still leads out
    // of W_QUERY. timer_state keeps a running timer from being started twice.
    if (a->timer_state != ACK_TIMER_QUERY) {
        a->timer_state = ACK_TIMER_QUERY;
        GenApp_StartTimer(&a->g, ACK_TICKS_QUERY, ACK_TIMER_QUERY);
    }
    return 0;
}

OocWord QueryAnswerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->g.state != ACK_SET_W_QUERY) return 0;
    a->query = nullptr;
    a->timer_state = 0;
    GenApp_StopTimer(&a->g);
    a->query_answer = static_cast<std::uint32_t>(a1);
    // Only 1 keeps the phone on; any other answer switches it off.
    if (a->query_answer == 1) {
        a->g.state = ACK_SET_W_MTC_ON;
        MtcRequest(a, kMtcNormalReq);
        return 0;
    }
    MtcOff(a);
    return 0;
}

void TimerExpired(GenApp* g, std::uint8_t purpose) {
    A* a = Of(g);
    if (purpose != ACK_TIMER_QUERY) return;
    a->timer_state = 0;
    if (a->g.state != ACK_SET_W_QUERY) return;
    // Unanswered: the question goes with the phone.
    void* q = a->query;
    // The pointer is cleared and MtcOff changes the state before the question is terminated, so an
    // answer sent while it closes is ignored by QueryAnswerEv.
    a->query = nullptr;
    MtcOff(a);
    if (q) ooc_send0(q, GEN_APP_TERMINATE);
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    if (static_cast<std::uint16_t>(a1) != kNoteEnded || a->g.state != ACK_SET_W_NOTE) return 0;
    a->note_answer[0] = static_cast<std::uint8_t>(a2);
    a->note_answer[1] = static_cast<std::uint8_t>(a3);
    a->g.state = ACK_SET_W_IDLE;
    if (a2 == 2 && a3 == 0) NotifyToggle(a);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Construct needs the address of kKind before its definition. A const object must have a value
// where it is defined, so extern makes this a declaration only.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

const std::uint16_t kNoEvents[] = {0};
// The keys are built the way MessageInEv splits them, for example 0x1904 for kTimeSetInd. Only
// messages that come unasked are listed, not the replies to requests.
const std::uint16_t kIndications[] = {0xFFFF,
                                      kTimeResource << 8 | kTimeSetInd,
                                      kTimeResource << 8 | kTimeChangedInd,
                                      kTimeResource << 8 | kIndicatorOffInd,
                                      kTimeResource << 8 | kSettingInd,
                                      kTimeResource << 8 | kAlarmExpired,
                                      kMtcResource << 8 | kMtcStateInd,
                                      0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {CL_START, StartEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MULTIPART_DELEG_TIME_RESP, EditorResultEv},
    {RTC_DELEGATE_RESULT, RtcResultEv},
    {RTC_DELEGATE_ENDED, RtcEndedEv},
    {ACK_SNZ_REPORT, RingingReportEv},
    {CONFQ_DELEG_ANSWER, QueryAnswerEv},
    // The static instance never ends.
    {GEN_APP_TERMINATE, Nothing},
    {0, nullptr}};

const GenAppKind kKind = {&ack_setApplication_Class,
                          nullptr,
                          offsetof(A, stack),
                          3,
                          true,
                          kSubscriptions,
                          0,
                          SM_PANEL_OPEN_RELEASABLE,
                          nullptr,
                          nullptr,
                          nullptr,
                          TimerExpired,
                          nullptr};

}  // namespace

// The count leaves out the closing zero row: 14 rows give 13 events.
const OocClass ack_setApplication_Class = {&ack_setApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                           sizeof(A), "ack_setApplication"};

// Each phone start makes the instance anew.
void ack_setApplication_create(std::uint16_t object) {
    // Wiping the storage also clears the flags, pointers and timer state of an earlier start. The
    // index and the kind are written afterwards because the wipe would erase them.
    std::memset(static_cast<void*>(&g_instance), 0, sizeof g_instance);
    g_instance.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_instance.g.kind = &kKind;
    // Set before ooc_new, so ack_set_instance already returns the object while it is being
    // constructed.
    g_made = true;
    ooc_new(&ack_setApplication_Class, &g_instance, object, 0);
}

const AttrWord* ack_set_indicator_value() { return kIndicatorValue; }
ack_setApplication* ack_set_instance() { return g_made ? &g_instance : nullptr; }
