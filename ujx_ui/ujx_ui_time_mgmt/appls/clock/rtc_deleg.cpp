// rtc_delegApplication: the date and time entry (the time and date editors
// by entry kind, the set request, the time-source byte and the read-back
// check), the clock format and the date format (options lists, the time
// server's setting, the settings record), the notes and the cancel.
#include "rtc_deleg.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cldr_time_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "panel_app.h"
#include "text.h"
#include "time_lib.h"
#include "time_text.h"

namespace {

using R = rtc_delegApplication;

R* Of(void* o) { return static_cast<R*>(o); }
R* Of(GenApp* a) { return reinterpret_cast<R*>(a); }

// Construct adds one and Freeing takes one away, so the count is that of delegates built and not
// yet freed, whichever way they ended.
std::atomic<unsigned> g_live{0};

// GenApp gets this number through kKind. Dispatch answers it by moving to RTC_WAIT_CREATED, the
// one state in which StartEv accepts a start record.
constexpr std::uint16_t kEvInit = GEN_APP_OWN_EVENTS;
constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kTimeSetReq = 0x01, kTimeSetResp = 0x02, kTimeGetReq = 0x0A, kTimeGetResp = 0x0B,
                       kSettingSetReq = 0x1D, kSettingSetResp = 0x1E;
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kTimerPurpose = RTC_WAIT_IMMEDIATE;

// Texts.
enum : std::uint16_t {
    kTxtDateTitle = 1582, kTxtDatePrompt = 2010, kTxtTimeTitle = 2425, kTxtTimePrompt = 2099, kTxtOk = 2765,
    kTxtBack = 2731, kTxtExit = 2746, kTxtSelect = 2776,
    kTxtClockTitle = 2107, kTxtClock24 = 2418, kTxtClock12 = 2416, kTxtClockSet12 = 2415, kTxtClockSet24 = 2417,
    kTxtOrderTitle = 2011, kTxtOrderDmy = 1584, kTxtOrderMdy = 1613, kTxtOrderYmd = 1659,
    kTxtSepTitle = 2017, kTxtSepDot = 1632, kTxtSepSlash = 1633, kTxtSepDash = 1631,
    kTxtTimeSet = 2432, kTxtDateSet = 1540, kTxtDateTimeSet = 230, kTxtSeparatorSet = 223, kTxtOrderSet = 1539,
    kTxtTimeNotSetKind7 = 2428, kTxtAskTimeDate = 433, kTxtAskDateTime = 434,
    kTxtDateNotSet = 432, kTxtNotSet = 435, kTxtDateNotSetKind7 = 2431,
};

// Return points: what a note's end or a date-and-time reply goes on with.
enum : std::uint16_t {
    // ReadCurrent or ShowNote pushes one of these before waiting, and Reply0B or NoteEnded pops
    // it. The three read points belong to Reply0B and the four note points to NoteEnded; a point
    // popped by the other one falls into its default and ends the delegate.
    RP_READ_START = 1,     // operation 1's first read
    RP_READ_CHECK = 2,     // the read-back after an entry
    RP_READ_FORMAT = 3,    // operations 3 to 5
    RP_NOTE_QUERY = 4,     // the query note before the editors
    RP_NOTE_SET = 5,       // the confirmation after a set
    RP_NOTE_CHECK = 6,     // the read-back's note
    RP_NOTE_SETTING = 7,   // the confirmation of a format change
};

void Trace(const char* what) { std::fprintf(stderr, "RTC_DELEG : %s\n", what); }

std::uint32_t Kind(const R* r) { return r->start.entry_kind; }

bool TimeValid(const R* r) {
    const time_of_day t{r->hour, r->minute, r->second};
    return time_time_is_valid(&t);
}
bool DateValid(const R* r) {
    const time_date d{r->year, r->month, r->day};
    return time_date_is_valid(&d);
}

// The year 0xFFFF and the 0xFF bytes mark what is not known. The editors test the hour and the
// year for these marks to choose their default values, so both places have to change together.
void SetUnknown(R* r) {
    r->year = 0xFFFF;
    r->month = r->day = 0xFF;
    r->hour = r->minute = 0xFF;
    r->second = 0;
}

// ---- Finishing ----

void DetachChildren(R* r) {
    for (void** child : {&r->editor, &r->list}) {
        if (!*child) continue;
        void* c = *child;
        *child = nullptr;
        DialogFrame_Of(c)->caller = nullptr;
        ooc_send0(c, DLG_TERMINATE);
    }
}

// The result to the owner unless cancelled, then the end.
void Finish(R* r) {
    SM_Free(r->note);
    RtcDelegResultRecord& x = r->result;
    x.year = r->year;
    x.month = r->month;
    x.day = r->day;
    x.hour = r->hour;
    x.minute = r->minute;
    x.second = 0;
    x.spare = x.spare2 = 0;
    x.clock_format = r->clock_format;
    x.date_order = r->date_order;
    x.date_separator = r->date_separator;
    r->g.state = RTC_WAIT_ENDING;
    if (r->cancelled) GenApp_End(&r->g);
    else GenApp_Finish(&r->g, RTC_DELEGATE_RESULT, ooc_ptr(&r->result));
}

// Ends at once, without a result.
void EndNow(R* r) {
    SM_Free(r->note);
    r->g.state = RTC_WAIT_ENDING;
    GenApp_End(&r->g);
}

// ---- Notes ----

void PlainNote(R* r, std::uint16_t text) {
    if (!r->note) return;
    r->note->words[0] = 3;
    r->note->words[1] = attr_long(ATTR_TEXT);
    r->note->words[2] = static_cast<AttrWord>(ooc_ptr(TEXT_ID(text)));
    r->note->words[3] = r->note->words[4] = 0;
}
void GraphicNote(R* r, std::uint16_t text) {
    if (!r->note) return;
    r->note->words[0] = 5;
    r->note->words[1] = 0x30180002;
    r->note->words[2] = 0x800000C2;
    r->note->words[3] = attr_long(ATTR_TEXT);
    r->note->words[4] = static_cast<AttrWord>(ooc_ptr(TEXT_ID(text)));
}

// Shows the prepared note in the query or the confirmation layout; its end
// goes on at `after`.
void ShowNote(R* r, bool query, std::uint16_t after) {
    GenApp_Push(&r->g, after);
    r->g.state = RTC_WAIT_NOTE;
    ooc_send(r, PANELAPP_NOTE_1, ooc_ptr(query ? &NOTE_NOTICE : &NOTE_WAIT), ooc_ptr(r->note), 0);
}

// ---- The time server ----

void Reply0B(R* r, const std::uint8_t* p);

// A failed allocation and an unreachable time server give the same false, so the callers need a
// single failure path and can pass on the result of the allocation unchecked.
bool SendTime(R* r, std::uint8_t* m) {
    if (!m) return false;
    if (CM_ComMgr_SendToResource(kTimeResource, r, m) != 0) {
        Trace("no time server");
        return false;
    }
    return true;
}

// Forgets the working date and time first, so a reply without valid values leaves them unknown
// rather than stale. The return point and the state are set before sending, because on a failed
// send Reply0B runs within this call and pops the point at once.
void ReadCurrent(R* r, std::uint16_t after) {
    SetUnknown(r);
    GenApp_Push(&r->g, after);
    r->g.state = RTC_WAIT_CURRENT;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[0] = 0, m[1] = kTimeGetReq;
    // Without a time server the reply is taken as one that says nothing.
    if (!SendTime(r, m)) Reply0B(r, nullptr);
}

// The reply to the read: true when both sub-blocks were there; the
// working date and time and the validity from it.
bool ParseCurrent(R* r, const std::uint8_t* p) {
    r->validity = 6;
    if (!p || kmf_payload_available(p) < CLDR_TIME_SB_FIRST || p[2] != 1) return false;
    const std::uint32_t available = kmf_payload_available(p) - CLDR_TIME_SB_FIRST;
    const std::uint8_t* dt = cldr_sb_find(p + CLDR_TIME_SB_FIRST, p[3], 1, available);
    const std::uint8_t* st = cldr_sb_find(p + CLDR_TIME_SB_FIRST, p[3], 4, available);
    if (!dt || !st) return false;
    if (st[1] < 3 || (st[2] != 1 && st[2] != 3)) return true;
    time_of_day t{};
    time_date d{};
    const std::uint8_t kind = cldr_sb_datetime_get(dt, &t, &d);
    // Kinds 4 and 5 (from the network) mean what 1 and 3 do.
    const bool has_time = kind == 1 || kind == 3 || kind == 4 || kind == 5;
    const bool has_date = kind == 2 || kind == 3 || kind == 5;
    // An invalid part is dropped by itself. The other part is still taken, and the dropped one
    // keeps the unknown marks set by ReadCurrent.
    if (has_time && time_time_is_valid(&t)) r->hour = t.hours, r->minute = t.minutes, r->second = t.seconds;
    if (has_date && time_date_is_valid(&d)) r->year = d.year, r->month = d.month, r->day = d.day;
    const bool tv = TimeValid(r), dv = DateValid(r);
    r->validity = tv && dv ? 3 : tv ? 1 : dv ? 2 : 6;
    return true;
}

// ---- Operation 1 ----

void PostCheck(R* r) {
    if (r->cancelled) return Finish(r);
    const std::uint32_t k = Kind(r);
    if (k == 0 || k == 7 || k == 8) return ReadCurrent(r, RP_READ_CHECK);
    Finish(r);
}

// Text 0 means that there is nothing to tell, and the delegate ends with the status it has. For
// kind 0, validity 1 gives the missing-date text, 3 gives no note, and 2 or 6 give the general
// not-set text.
void CheckNote(R* r) {
    const std::uint32_t k = Kind(r);
    std::uint16_t text = 0;
    if (r->validity == 1 && (k == 0 || k == 8)) text = kTxtDateNotSet;
    else if (r->validity == 3) text = 0;
    else if (k == 0 || k == 8) text = kTxtNotSet;
    else if (k == 7) text = kTxtDateNotSetKind7;
    if (text == 0 || !r->note) return Finish(r);
    PlainNote(r, text);
    ShowNote(r, true, RP_NOTE_CHECK);
}

// Kind 0 gets the exit text in place of back. This agrees with TimeResult and DateResult, which do
// not treat a back key as a step back for kind 0.
const ucs2_char* LastKey(const R* r) { return TEXT_ID(Kind(r) != 0 ? kTxtBack : kTxtExit); }

void OpenTimeEditor(R* r) {
    multipart_time_req& e = r->time_editor;
    e = multipart_time_req{};
    e.texts = MultipartTexts{TEXT_ID(kTxtTimeTitle), TEXT_ID(kTxtTimePrompt), TEXT_ID(kTxtOk), LastKey(r)};
    // The hour alone decides, since a time is stored only as a whole. When the date editor leads
    // back here, the hour is already filled in, so the user sees the time just entered and not
    // 9:00.
    if (r->hour == 0xFF) e.hour = 9, e.minute = 0, e.second = 0;
    else e.hour = r->hour, e.minute = r->minute, e.second = r->second;
    e.time_format = 0;
    e.entry_24 = 1;
    r->g.state = RTC_WAIT_TIME;
    r->editor = multipart_delegApplication_create(0, r);
    if (!r->editor) {
        Trace("no time editor");
        return PostCheck(r);
    }
    // The request is a field of the delegate and not a local variable, so it stays in place after
    // this call returns.
    ooc_send1(r->editor, MULTIPART_DELEG_TIME_REQ, ooc_ptr(&r->time_editor));
}

void OpenDateEditor(R* r) {
    multipart_date_req& e = r->date_editor;
    e = multipart_date_req{};
    e.texts = MultipartTexts{TEXT_ID(kTxtDateTitle), TEXT_ID(kTxtDatePrompt), TEXT_ID(kTxtOk), LastKey(r)};
    // An unknown date starts the editor at 1 January 2003, so it never opens on the 0xFFFF and
    // 0xFF marks.
    if (r->year == 0xFFFF) e.year = 2003, e.month = 1, e.day = 1;
    else e.year = r->year, e.month = r->month, e.day = r->day;
    e.date_format = 1;
    r->g.state = RTC_WAIT_DATE;
    r->editor = multipart_delegApplication_create(0, r);
    if (!r->editor) {
        Trace("no date editor");
        return PostCheck(r);
    }
    ooc_send1(r->editor, MULTIPART_DELEG_DATE_REQ, ooc_ptr(&r->date_editor));
}

// Chooses the editors by entry kind and prepares the confirmation that SetReply may show later.
// This replaces the text of a query note, which has ended by now. time_then_date makes a valid
// time lead to the date editor before anything is sent.
void Entry(R* r) {
    if (r->cancelled) return Finish(r);
    const std::uint32_t k = Kind(r);
    r->time_then_date = 0;
    switch (k) {
    case 3:
    case 7:
        r->time_entry = 1;
        GraphicNote(r, kTxtTimeSet);
        return OpenTimeEditor(r);
    case 5: GraphicNote(r, kTxtDateSet); return OpenDateEditor(r);
    case 6:
        r->time_entry = 1;
        r->time_then_date = 1;
        GraphicNote(r, kTxtDateTimeSet);
        return OpenTimeEditor(r);
    case 8:
        // Kind 8 wants both parts but asks only for the missing ones. With a valid time it opens
        // the date editor alone and leaves time_entry as it is, which matters when Set chooses
        // what to send.
        if (TimeValid(r)) {
            GraphicNote(r, kTxtDateSet);
            return OpenDateEditor(r);
        }
        r->time_entry = 1;
        r->time_then_date = 1;
        GraphicNote(r, kTxtDateTimeSet);
        return OpenTimeEditor(r);
    default:  // 0, 1, 2 and above 8
        r->time_entry = 1;
        if (r->validity == 1) {
            GraphicNote(r, kTxtDateSet);
            return OpenDateEditor(r);
        }
        // Both parts are known already, so no editor opens and the entry counts as done.
        if (r->validity == 3) {
            r->result.status = RTC_STATUS_DONE;
            return PostCheck(r);
        }
        r->time_then_date = 1;
        GraphicNote(r, kTxtDateTimeSet);
        return OpenTimeEditor(r);
    }
}

// A reply that could not be read ends the run with the preset status. Kind 7 needs only a time, so
// validity 1 or 3 satisfies it, while kind 8 needs both and is satisfied by 3 alone. The query
// note is for these two kinds; without a note record the editors open directly.
void OpOneAfterRead(R* r, bool parsed) {
    if (!parsed) return Finish(r);
    const std::uint32_t k = Kind(r);
    if ((k == 7 && (r->validity == 1 || r->validity == 3)) || (k == 8 && r->validity == 3)) {
        r->result.status = RTC_STATUS_DONE;
        return Finish(r);
    }
    if (r->start.query_first == 1 && (k == 7 || k == 8) && r->note) {
        PlainNote(r, k == 7 ? kTxtTimeNotSetKind7 : TimeValid(r) ? kTxtAskTimeDate : kTxtAskDateTime);
        return ShowNote(r, true, RP_NOTE_QUERY);
    }
    Entry(r);
}

void Set(R* r) {
    const bool tv = TimeValid(r), dv = DateValid(r);
    if (!tv && !dv) return PostCheck(r);
    // With both parts valid, the kind is 3 if a time was entered and 2 if not, so a pure date
    // entry does not put back the older time read at the start. With one part valid it is 1 for
    // the time or 2 for the date. Entering 14:30 while the date is unknown sends kind 1.
    const std::uint8_t kind = tv && dv ? (r->time_entry ? 3 : 2) : tv ? 1 : 2;
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    if (m) {
        // The year goes out high byte first: 2003 is 0x07D3 and becomes 0x07, 0xD3. Parts that are
        // not known go out with their marks, and the kind byte tells which parts count.
        const std::uint8_t bytes[16] = {0, kTimeSetReq, 0, 1, 1, 12, 1, kind,
                                        static_cast<std::uint8_t>(r->year >> 8), static_cast<std::uint8_t>(r->year),
                                        r->month, r->day, r->hour, r->minute, r->second, 0};
        std::memcpy(m, bytes, sizeof bytes);
    }
    r->g.state = RTC_WAIT_SET;
    if (!SendTime(r, m)) PostCheck(r);
}

// A refused or short reply keeps the status as it was and goes straight to the check. After an
// accepted one the status becomes done here only if no confirmation is shown; otherwise NoteEnded
// sets it when the note ends positively.
void SetReply(R* r, const std::uint8_t* p) {
    if (kmf_payload_available(p) < 3 || p[2] != 1) return PostCheck(r);
    const std::uint32_t k = Kind(r);
    std::uint8_t source = 0;
    // The value read is not used. The read only has to succeed before the byte is overwritten.
    if ((k == 0 || k == 3 || k == 6 || k == 7 || k == 8) && time_source_read(&source) == 0)
        time_source_write(TIME_SOURCE_USER);
    if (r->start.confirm == 1 && r->note) return ShowNote(r, false, RP_NOTE_SET);
    r->result.status = RTC_STATUS_DONE;
    PostCheck(r);
}

// A missing record is turned into a bad-request result, so it takes the same way as an entry
// without a value. In a time-then-date run nothing is sent yet: the time waits in the working
// fields until the date has been accepted too.
void TimeResult(R* r, const multipart_time_resp* e) {
    r->editor = nullptr;  // it ends itself after its result
    r->time_result = e ? *e : multipart_time_resp{0, 0, 0, 0, MULTIPART_BAD_REQUEST};
    const std::uint32_t k = Kind(r);
    if (r->time_result.status == MULTIPART_OK) {
        r->hour = r->time_result.hour;
        r->minute = r->time_result.minute;
        r->second = r->time_result.second;
        if (r->time_then_date && !r->cancelled) return OpenDateEditor(r);
        return Set(r);
    }
    if (r->time_result.status == MULTIPART_BACK && k != 0 && (k == 3 || k == 6 || k == 7 || k == 8))
        r->result.status = RTC_STATUS_BACK;
    PostCheck(r);
}

// In a time-then-date run the back key returns to the time editor, which shows the time already
// entered, and the status stays unchanged. In a date-only run of kind 5 or 8 the same key gives
// the back status. An accepted date sends everything collected so far.
void DateResult(R* r, const multipart_date_resp* e) {
    r->editor = nullptr;
    r->date_result = e ? *e : multipart_date_resp{0, 0, 0, MULTIPART_BAD_REQUEST};
    const std::uint32_t k = Kind(r);
    if (r->date_result.status == MULTIPART_OK) {
        r->year = r->date_result.year;
        r->month = r->date_result.month;
        r->day = r->date_result.day;
        return Set(r);
    }
    if (r->date_result.status == MULTIPART_BACK && k != 0) {
        if (r->time_then_date && !r->cancelled) return OpenTimeEditor(r);
        if (!r->time_then_date && (k == 5 || k == 8)) r->result.status = RTC_STATUS_BACK;
    }
    PostCheck(r);
}

// ---- Options lists ----

void ShowList(R* r, std::uint8_t kind) {
    OptListDelegStart* l = SM_Alloc(&r->list_record);
    if (!l) return Finish(r);
    *l = OptListDelegStart{};
    l->texts[0] = TEXT_ID(kTxtSelect);
    l->texts[1] = TEXT_ID(kTxtBack);
    l->count = kind == RTC_LIST_CLOCK ? 2 : 3;
    switch (kind) {
    case RTC_LIST_CLOCK:
        l->title = TEXT_ID(kTxtClockTitle);
        l->items[0] = TEXT_ID(kTxtClock24);
        l->items[1] = TEXT_ID(kTxtClock12);
        // The default code matches neither row, so it is resolved first; otherwise the list would
        // mark the 24-hour row even where the default is the 12-hour clock.
        if (r->clock_format == TIME_CLOCK_DEFAULT) time_clock_format_default(&r->clock_format);
        l->selected = r->clock_format == TIME_CLOCK_12 ? 1 : 0;
        break;
    case RTC_LIST_ORDER:
        l->title = TEXT_ID(kTxtOrderTitle);
        l->items[0] = TEXT_ID(kTxtOrderDmy);
        l->items[1] = TEXT_ID(kTxtOrderMdy);
        l->items[2] = TEXT_ID(kTxtOrderYmd);
        l->selected = r->date_order == DATE_ORDER_MDY ? 1 : r->date_order == DATE_ORDER_YMD ? 2 : 0;
        break;
    default:
        l->title = TEXT_ID(kTxtSepTitle);
        l->items[0] = TEXT_ID(kTxtSepDot);
        l->items[1] = TEXT_ID(kTxtSepSlash);
        l->items[2] = TEXT_ID(kTxtSepDash);
        l->selected = r->date_separator == DATE_SEP_SLASH ? 1 : r->date_separator == DATE_SEP_DASH ? 2 : 0;
        break;
    }
    r->list_kind = kind;
    r->g.state = RTC_WAIT_LIST;
    r->list = opt_delegApplication_create(0, r);
    if (!r->list) {
        Trace("no options list");
        return Finish(r);
    }
    ooc_send1(r->list, OPT_DELEG_START, ooc_ptr(l));
}

// ---- Operation 2 ----

void SendClock(R* r) {
    const std::uint8_t code = r->start.clock_format == 2 ? TIME_CLOCK_12 : TIME_CLOCK_24;
    GraphicNote(r, code == TIME_CLOCK_12 ? kTxtClockSet12 : kTxtClockSet24);
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (m) {
        const std::uint8_t bytes[8] = {0, kSettingSetReq, 1, 0, 0, code, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
    }
    r->g.state = RTC_WAIT_SET_CLOCK;
    if (!SendTime(r, m)) Finish(r);
}

// The settings record is written only after the time server has accepted the change with 1 or 11.
// On a refusal the delegate ends and the stored format stays as it was.
void ClockReply(R* r, const std::uint8_t* p) {
    if (kmf_payload_available(p) < 3 || (p[2] != 1 && p[2] != 11)) return Finish(r);
    r->clock_format = r->start.clock_format == 2 ? TIME_CLOCK_12 : TIME_CLOCK_24;
    // The date order and separator as stored now, so that the write
    // changes the clock format alone.
    std::uint8_t stored[3];
    if (time_format_setting_read(stored) == 0) r->date_order = stored[1], r->date_separator = stored[2];
    const std::uint8_t bytes[3] = {r->clock_format, r->date_order, r->date_separator};
    time_format_setting_write(bytes);
    if (r->start.confirm != 0 && r->note) return ShowNote(r, false, RP_NOTE_SETTING);
    r->result.status = RTC_STATUS_DONE;
    Finish(r);
}

// A format given in the start record is set at once without a list. With 0 the user chooses, and
// the stored settings are needed to mark the current row.
void OpTwo(R* r) {
    if (r->start.clock_format != 0) return SendClock(r);
    std::uint8_t s[3];
    if (time_format_setting_read(s) != 0) return Finish(r);
    r->clock_format = s[0], r->date_order = s[1], r->date_separator = s[2];
    ShowList(r, RTC_LIST_CLOCK);
}

// ---- Operations 3 to 5 ----

void ApplyDateFormat(R* r) {
    const std::uint32_t op = r->start.operation;
    if (op == RTC_OP_DATE_ORDER || op == RTC_OP_DATE_FORMAT) {
        switch (r->start.date_order) {
        case 1: r->date_order = DATE_ORDER_DMY; break;
        case 3: r->date_order = DATE_ORDER_MDY; break;
        case 5: r->date_order = DATE_ORDER_YMD; break;
        default: break;
        }
    }
    if (op == RTC_OP_DATE_SEPARATOR || op == RTC_OP_DATE_FORMAT) {
        switch (r->start.date_separator) {
        case 1: r->date_separator = DATE_SEP_DOT; break;
        case 2: r->date_separator = DATE_SEP_SLASH; break;
        case 3: r->date_separator = DATE_SEP_DASH; break;
        case 4: r->date_separator = DATE_SEP_SPACE; break;
        default: break;
        }
    }
    const std::uint8_t bytes[3] = {r->clock_format, r->date_order, r->date_separator};
    if (time_format_setting_write(bytes) != 0) return Finish(r);
    if (r->start.confirm == 0 || !r->note) {
        r->result.status = RTC_STATUS_DONE;
        return Finish(r);
    }
    PlainNote(r, op == RTC_OP_DATE_SEPARATOR ? kTxtSeparatorSet : kTxtOrderSet);
    ShowNote(r, false, RP_NOTE_SETTING);
}

// Runs whether or not the time server gave a usable reply, since the date format needs only the
// settings record. Default codes are replaced by real ones so that the lists can mark a row. The
// combined format operation never opens a list; codes left at 0 there keep what is stored.
void OpDateFormatAfterRead(R* r) {
    std::uint8_t s[3];
    if (time_format_setting_read(s) == 0) {
        r->clock_format = s[0], r->date_order = s[1], r->date_separator = s[2];
        if (r->clock_format == TIME_CLOCK_DEFAULT) time_clock_format_default(&r->clock_format);
        if (r->date_order == DATE_ORDER_DEFAULT) date_format_default(&r->date_order, &r->date_separator);
    }
    const std::uint32_t op = r->start.operation;
    if (op == RTC_OP_DATE_ORDER && r->start.date_order == 0) return ShowList(r, RTC_LIST_ORDER);
    if (op == RTC_OP_DATE_SEPARATOR && r->start.date_separator == 0) return ShowList(r, RTC_LIST_SEPARATOR);
    ApplyDateFormat(r);
}

// Turns the row into the code a start record would have carried and goes on as if the owner had
// given it. For the date order the rows 0, 1 and 2 become 1, 3 and 5; for the separator they
// become 1, 2 and 3.
void ListChoice(R* r) {
    const std::uint8_t i = r->list_choice;
    switch (r->list_kind) {
    case RTC_LIST_CLOCK:
        r->start.clock_format = i == 1 ? 2 : 1;
        r->start.query_first = 0;
        // A format picked from the list is confirmed with a note even if the owner did not ask for
        // one.
        r->start.confirm = 1;
        return SendClock(r);
    case RTC_LIST_ORDER: r->start.date_order = i == 1 ? 3 : i == 2 ? 5 : 1; return ApplyDateFormat(r);
    case RTC_LIST_SEPARATOR: r->start.date_separator = i + 1u; return ApplyDateFormat(r);
    default: return Finish(r);
    }
}

// ---- Replies, notes and starts ----

void Reply0B(R* r, const std::uint8_t* p) {
    const bool parsed = ParseCurrent(r, p);
    switch (GenApp_Pop(&r->g)) {
    case RP_READ_START: return OpOneAfterRead(r, parsed);
    case RP_READ_CHECK: return CheckNote(r);
    case RP_READ_FORMAT: return OpDateFormatAfterRead(r);
    default: Trace("a date and time reply without its step: ended"); return Finish(r);
    }
}

// What a note that did not end positively means depends on the step. A query stops before the
// editors, a confirmation leaves the status as it is, and the note after the read-back sets the
// status to nothing even if it was done before.
void NoteEnded(R* r, bool positive) {
    switch (GenApp_Pop(&r->g)) {
    case RP_NOTE_QUERY:
        if (positive) return Entry(r);
        return Finish(r);
    case RP_NOTE_SET:
        if (positive) r->result.status = RTC_STATUS_DONE;
        return PostCheck(r);
    case RP_NOTE_CHECK:
        if (!positive) r->result.status = RTC_STATUS_NOTHING;
        return Finish(r);
    case RP_NOTE_SETTING:
        if (positive) r->result.status = RTC_STATUS_DONE;
        return Finish(r);
    default: Trace("a note's end without its step: ended"); return Finish(r);
    }
}

void Begin(R* r, const RtcDelegStart* s) {
    // Works on its own copy, because later steps overwrite fields of the start record, as
    // ListChoice does, and read it long after the start event has returned.
    r->start = *s;
    // Kind 4 is the time entry of kind 3.
    if (r->start.operation == RTC_OP_DATE_TIME && r->start.entry_kind == 4) r->start.entry_kind = 3;
    // This may fail. The run then goes on without notes, since each step that would show one tests
    // the pointer.
    r->note = SM_AllocZeroed<RtcDelegNote>();
    // Preset here so that a path which ends early needs no status of its own.
    r->result.status = RTC_STATUS_NOTHING;
    SetUnknown(r);
    switch (r->start.operation) {
    case RTC_OP_DATE_TIME: return ReadCurrent(r, RP_READ_START);
    case RTC_OP_CLOCK_FORMAT: return OpTwo(r);
    case RTC_OP_DATE_ORDER:
    case RTC_OP_DATE_SEPARATOR:
    case RTC_OP_DATE_FORMAT: return ReadCurrent(r, RP_READ_FORMAT);
    default:
        r->g.state = RTC_WAIT_IMMEDIATE;
        r->timer_state = RTC_WAIT_IMMEDIATE;
        // An unknown operation ends through a timer of length 0 and not within the start event, so
        // the owner gets the result only after its own send has returned.
        GenApp_StartTimer(&r->g, 0, kTimerPurpose);
        return;
    }
}

// ---- Handlers ----

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    const auto* s = ooc_as<const RtcDelegStart>(a1);
    if (r->g.state != RTC_WAIT_CREATED || !s) return 0;
    Begin(r, s);
    return 0;
}

// How a cancel proceeds depends on what is open. A note or a list is waited for, a set request
// already sent is left to finish, and an editor is dropped at once. In each case the cancelled
// mark keeps Finish from sending a result.
OocWord CancelEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    switch (r->g.state) {
    case RTC_WAIT_TIME:
    case RTC_WAIT_DATE: {
        // The editor reports nothing once told to go: the entry ends here
        // as one that ended without a value.
        r->cancelled = 1;
        r->g.state = r->g.state == RTC_WAIT_TIME ? RTC_WAIT_TIME_CLOSING : RTC_WAIT_DATE_CLOSING;
        void* editor = r->editor;
        r->editor = nullptr;
        if (editor) {
            DialogFrame_Of(editor)->caller = nullptr;
            ooc_send0(editor, DLG_TERMINATE);
        }
        PostCheck(r);
        break;
    }
    case RTC_WAIT_NOTE:
        r->cancelled = 1;
        // The note is not closed from here. NotifiedEv accepts this state too, and the step after
        // the note sees the mark and ends the delegate.
        r->g.state = RTC_WAIT_NOTE_CANCELLED;
        break;
    case RTC_WAIT_LIST:
        r->cancelled = 1;
        r->g.state = RTC_WAIT_LIST_LEFT;
        // Unlike an editor, the list keeps its caller, because its gone event is what lets
        // ListGoneEv end the delegate.
        if (r->list) ooc_send0(r->list, DLG_TERMINATE);
        break;
    // The state stays, so that the reply is still matched and SetReply can bring the run to its
    // end.
    case RTC_WAIT_SET: r->cancelled = 1; break;
    default:
        r->cancelled = 1;
        EndNow(r);
        break;
    }
    return 0;
}

OocWord TimeResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state != RTC_WAIT_TIME && r->g.state != RTC_WAIT_TIME_CLOSING) return 0;
    TimeResult(r, ooc_as<const multipart_time_resp>(a1));
    return 0;
}

OocWord DateResultEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state != RTC_WAIT_DATE && r->g.state != RTC_WAIT_DATE_CLOSING) return 0;
    DateResult(r, ooc_as<const multipart_date_resp>(a1));
    return 0;
}

// Only notes how the list was left. The next step waits for ListGoneEv, so no note or request
// starts while the list still exists, and as the state has changed, a second event from the list
// is ignored.
OocWord ListEv(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    R* r = Of(o);
    if (r->g.state != RTC_WAIT_LIST) return 0;
    if (id == OPT_DELEG_BACK) r->g.state = RTC_WAIT_LIST_BACK;
    else if (id == OPT_DELEG_KEY) r->g.state = RTC_WAIT_LIST_LEFT;
    else {
        r->list_choice = static_cast<std::uint8_t>(a1);
        r->g.state = RTC_WAIT_LIST_CHOSEN;
    }
    return 0;
}

// Clears the pointer first, so that DetachChildren does not send to a list that no longer exists.
// A choice is carried out only if no cancel has come in the meantime.
OocWord ListGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    R* r = Of(o);
    const std::uint8_t s = r->g.state;
    if (s != RTC_WAIT_LIST_BACK && s != RTC_WAIT_LIST_LEFT && s != RTC_WAIT_LIST_CHOSEN) return 0;
    r->list = nullptr;
    if (s == RTC_WAIT_LIST_BACK) {
        r->result.status = RTC_STATUS_BACK;
        return (Finish(r), 0);
    }
    if (s == RTC_WAIT_LIST_LEFT || r->cancelled) return (Finish(r), 0);
    ListChoice(r);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    if (static_cast<std::uint16_t>(a1) != kNoteEnded) return 0;
    if (r->g.state != RTC_WAIT_NOTE && r->g.state != RTC_WAIT_NOTE_CANCELLED) return 0;
    r->note_answer[0] = static_cast<std::uint8_t>(a2);
    r->note_answer[1] = static_cast<std::uint8_t>(a3);
    // Only the pair 2 and 0 counts as a positive end; any other answer is treated as negative.
    NoteEnded(r, a2 == 2 && a3 == 0);
    return 0;
}

// The key holds the resource in the high byte and the message in the low one, so the reply to a
// read is 0x190B. Each reply also needs its matching wait state, which drops one that comes after
// the delegate has moved on. The message goes to the parent class in every case.
OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    R* r = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (p && key == (kTimeResource << 8 | kTimeGetResp) && r->g.state == RTC_WAIT_CURRENT) Reply0B(r, p);
    else if (p && key == (kTimeResource << 8 | kTimeSetResp) && r->g.state == RTC_WAIT_SET) SetReply(r, p);
    else if (p && key == (kTimeResource << 8 | kSettingSetResp) && r->g.state == RTC_WAIT_SET_CLOCK) ClockReply(r, p);
    return ooc_send_super(&rtc_delegApplication_Class, o, id, a1, a2, a3);
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    R* r = Of(a);
    if (purpose != kTimerPurpose || r->g.state != RTC_WAIT_IMMEDIATE) return;
    r->timer_state = 0;
    Finish(r);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == kEvInit) a->state = RTC_WAIT_CREATED;
}

// The owner is told of the end here, on every way out, cancelled or not. An owner should therefore
// wait for this event, and not for the result, before it counts the delegate as gone.
void Freeing(GenApp* a) {
    R* r = Of(a);
    DetachChildren(r);
    SM_Free(r->list_record);
    SM_Free(r->note);
    if (r->g.owner) ooc_send0(r->g.owner, RTC_DELEGATE_ENDED);
    g_live.fetch_sub(1);
}

// Declared ahead because Construct needs its address, while its definition below names handlers
// and the class. Without extern, a const object would have to be given its value here.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// New handlers go before the closing zero entry. The class counts the entries less one, which
// gives 15 for the table as it stands.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {RTC_DELEGATE_START, StartEv},
    {RTC_DELEGATE_CANCEL, CancelEv},
    {MULTIPART_DELEG_TIME_RESP, TimeResultEv},
    {MULTIPART_DELEG_DATE_RESP, DateResultEv},
    {OPT_DELEG_BACK, ListEv},
    {OPT_DELEG_KEY, ListEv},
    {OPT_DELEG_CHOSEN, ListEv},
    {OPT_DELEG_GONE, ListGoneEv},
    {0, nullptr}};

const GenAppKind kKind = {&rtc_delegApplication_Class,
                          nullptr,
                          offsetof(R, stack),
                          6,
                          true,
                          nullptr,
                          kEvInit,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          TimerExpired,
                          Freeing};

}  // namespace

const OocClass rtc_delegApplication_Class = {&rtc_delegApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                             sizeof(R), "rtc_delegApplication"};

void* rtc_delegApplication_create(OocWord, void* owner) { return GenApp_Create(&kKind, 0, owner); }

unsigned rtc_deleg_live() { return g_live.load(); }
