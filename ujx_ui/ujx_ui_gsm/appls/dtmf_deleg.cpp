// DTMFDeleg: the DTMF sending delegate. It keeps its own state byte; every
// end passes through Finish, whose last act is DTMFDeleg_Finished.
#include "dtmf_deleg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "call_msg.h"
#include "call_server.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "query_number_panel.h"
#include "text.h"
#include "ui_types.h"
#include "zn.h"

// ---- The segmenter ----

bool dtmf_deleg_is_tone(char c, bool own_pauses) {
    // With own_pauses off, 'p' counts as a tone: it travels inside the segment and the pause is
    // left to the receiver. With it on, 'p' is refused here so that dtmf_deleg_cut can return it
    // as a cut of its own.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || c == '*' || c == '#' || (c == 'p' && !own_pauses);
}

// Returns the next piece of s from cursor as [start, next); the caller passes next back in as the
// new cursor. With own_pauses, "12p34" gives segment 0-2, pause 2-3, segment 3-5, then end.
// Without it the same text is one segment 0-5. A null string is an immediate end. A run longer
// than DTMF_SEGMENT_MAX is split into several segments, and SendSegment's buffer depends on that
// limit.
DtmfCutResult dtmf_deleg_cut(const char* s, std::size_t cursor, bool own_pauses) {
    if (!s) return {DtmfCut::end, cursor, cursor};
    while (s[cursor]) {
        const std::size_t start = cursor;
        while (s[cursor] && cursor - start < DTMF_SEGMENT_MAX && dtmf_deleg_is_tone(s[cursor], own_pauses)) ++cursor;
        // An unmoved cursor means the character here is no tone, so the switch below can decide on
        // that character alone.
        if (cursor > start) return {DtmfCut::segment, start, cursor};
        switch (s[cursor]) {
            case 'p': return {DtmfCut::pause, start, cursor + 1};
            case 'w': return {DtmfCut::wait, start, cursor + 1};
            case '+': return {DtmfCut::location, start, cursor + 1};
            // Skipping restarts the outer loop with a new start, so a skipped character still
            // splits a run: "1-2" gives the two segments "1" and "2".
            default: ++cursor; break;  // neither a tone nor a control character
        }
    }
    // Here cursor stands on the terminating zero, so calling again with next gives the end again.
    return {DtmfCut::end, cursor, cursor};
}

// Reads a leading decimal number and ignores what follows it: " 5#" gives 5. A null text or one
// without digits succeeds with 0, so the caller has to check the range itself. False is returned
// for overflow, with *value left at 0.
bool dtmf_deleg_location_read(const char* text, long* value) {
    *value = 0;
    if (!text) return true;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    // One sign at most is taken; a second one ends the number at once and the result is 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        // Tests before multiplying, because signed overflow is undefined. With a 32-bit long and v
        // = 214748364, digit 7 passes (2147483640 / 10 = 214748364) but digit 8 fails (2147483639
        // / 10 = 214748363). As v never exceeds LONG_MAX, negating it cannot overflow either.
        if (v > (LONG_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = negative ? -v : v;
    return true;
}

// Writes the pieces of s separated by '|', using the same cutter as the sender. With own_pauses,
// "12p34" becomes "12|p|34", and "5+3" becomes "5|+3". Output that does not fit is cut short; the
// return value is the length actually written, without the zero.
std::size_t dtmf_deleg_cuts_text(const char* s, bool own_pauses, char* out, std::size_t capacity) {
    std::size_t n = 0;
    auto put = [&](const char* text, std::size_t length) {
        // The bound n + 1 keeps one byte free for the terminating zero written at the end.
        for (std::size_t i = 0; i < length && n + 1 < capacity; ++i) out[n++] = text[i];
    };
    // Must come before that final zero is written, which needs at least one byte of room.
    if (!out || capacity == 0) return 0;
    std::size_t cursor = 0;
    bool first = true;
    for (;;) {
        const DtmfCutResult r = dtmf_deleg_cut(s, cursor, own_pauses);
        if (r.cut == DtmfCut::end) break;
        if (!first) put("|", 1);
        first = false;
        cursor = r.next;
        if (r.cut == DtmfCut::segment) put(s + r.start, r.next - r.start);
        if (r.cut == DtmfCut::pause) put("p", 1);
        if (r.cut == DtmfCut::wait) put("w", 1);
        if (r.cut == DtmfCut::location) {
            // A '+' that ends the string has no number after it; reading one would print "+0"
            // instead.
            if (!s[cursor]) {
                put("+", 1);
                break;
            }
            long location = 0;
            // Room for '+', a minus sign, the 19 digits of a 64-bit long and the zero, so snprintf
            // does not truncate and k is the true length.
            char text[32];
            const int k = dtmf_deleg_location_read(s + cursor, &location)
                              ? std::snprintf(text, sizeof text, "+%ld", location)
                              : std::snprintf(text, sizeof text, "+?");
            put(text, static_cast<std::size_t>(k));
            break;  // the location's number replaces the rest
        }
    }
    out[n] = 0;
    return n;
}

// ---- Panels ----

namespace {

constexpr std::uint16_t kNotifyCancel = 0xF4;  // the end key
constexpr std::uint16_t kNotifyBack = 0xFE;
// Comes with the entered text in the second argument; Notified passes it on to EditorEntered.
constexpr std::uint16_t kNotifyEntered = 0xFF;
constexpr std::uint16_t kNotifyEditChanged = 0x100;
constexpr std::uint16_t kNotifyConfirm = 0x102;
// Differs from kNotifyFetch in the flag handed to OpenFetch: 1 here, 0 there.
constexpr std::uint16_t kNotifyFetchSecond = 0x124;
constexpr std::uint16_t kNotifyFetch = 0x125;
// Notified tests this code before it looks at the state, since a note may close after the state
// has moved on.
constexpr std::uint16_t kNotifyNoteClosed = 65;

constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }
constexpr std::uint16_t Release(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_RELEASE); }
constexpr std::uint16_t kKeyEnd = 0xE002, kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeyClear = 0xE006;

// These one-word action lists turn a key into a notification code, which comes back to the
// delegate through Notified.
const PanelActionWord kCancel[] = {pa_head(PA_NOTIFY, kNotifyCancel, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, kNotifyBack, PA_LAST | PA_NONE)};
const PanelActionWord kConfirm[] = {pa_head(PA_NOTIFY, kNotifyConfirm, PA_LAST | PA_NONE)};

// The sending panel: the right soft key and the clear key stop, the end
// key cancels. The pause panel also confirms a wait with the left soft key.
const PANEL_MAP_ENTRY kSendingMap[] = {
    {Press(kKeyRight), UI_KIND_EVENT, kBack},
    {Press(kKeyClear), UI_KIND_EVENT, kBack},
    {Release(kKeyEnd), UI_KIND_EVENT | PANEL_MAP_LAST, kCancel},
    {0, 0, nullptr},
};
// One map serves both the timed pause and the wait. The confirm key is therefore mapped in both,
// and Notified ignores it unless the state is DTMF_DELEG_WAIT.
const PANEL_MAP_ENTRY kPauseMap[] = {
    {Press(kKeyLeft), UI_KIND_EVENT, kConfirm},
    {Press(kKeyRight), UI_KIND_EVENT, kBack},
    {Press(kKeyClear), UI_KIND_EVENT, kBack},
    {Release(kKeyEnd), UI_KIND_EVENT | PANEL_MAP_LAST, kCancel},
    {0, 0, nullptr},
};

}  // namespace

// Fill and Opened tell the panels apart by the address of their definition, so each definition
// must stay a single object.
const PANEL_DEFINITION dtmf_sending_panel = {nullptr, kSendingMap, 0};
const PANEL_DEFINITION dtmf_pause_panel = {nullptr, kPauseMap, 0};

namespace {

using D = DTMFDeleg;

// Set by DTMFDeleg_create and cleared by Free.
D* g_current = nullptr;
int g_count = 0;  // the single instance's guard

D* Self(void* o) { return static_cast<D*>(o); }

void Trace(const char* text) { std::fprintf(stderr, "DTMFDeleg: %s\n", text); }

// ---- Memory ----

char* Copy8(const char* s, std::size_t n) {
    // The extra byte holds the zero, so an empty text still gets a valid block. The caller owns
    // the result.
    auto* c = static_cast<char*>(os_block_alloc(n + 1));
    if (!c) return nullptr;
    if (n) std::memcpy(c, s, n);
    c[n] = 0;
    return c;
}

// Widens 8-bit text into a new block owned by the caller. Null gives an empty text, so a null
// result means there was no memory.
ucs2_char* Ucs2Of(const char* s) {
    const std::size_t n = s ? std::strlen(s) : 0;
    auto* u = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!u) return nullptr;
    // The cast to unsigned char stops sign extension: where char is signed, 0xE9 would otherwise
    // become 0xFFE9 instead of 0x00E9.
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<unsigned char>(s[i]);
    u[n] = 0;
    return u;
}

// 8-bit characters of a UCS-2 text of at most `limit` characters (a
// character above 0xFF becomes '?', which is skipped as no tone).
char* Char8Of(const ucs2_char* u, std::size_t limit) {
    // A null u leaves n at 0 and gives an empty string rather than a null result.
    std::size_t n = 0;
    while (u && n < limit && u[n]) ++n;
    auto* c = static_cast<char*>(os_block_alloc(n + 1));
    if (!c) return nullptr;
    for (std::size_t i = 0; i < n; ++i) c[i] = u[i] <= 0xFF ? static_cast<char>(u[i]) : '?';
    c[n] = 0;
    return c;
}

// request.string is an alias of the same block, so both pointers are cleared together. The cursors
// are offsets into that block and go back to 0 with it.
void FreeString(D* d) {
    if (d->string) os_block_dealloc(d->string);
    d->string = nullptr;
    d->request.string = nullptr;
    d->segment_start = d->cursor = 0;
}

// Takes ownership of s, which may be null for no string. The old block is freed first, so s must
// not point into it; sending then starts at offset 0 of the new string.
void SetString(D* d, char* s) {
    FreeString(d);
    d->string = s;
    d->request.string = s;
}

void FreeTexts(D* d) {
    for (ucs2_char** t : {&d->display_text1, &d->display_text2}) {
        if (*t) os_block_dealloc(*t);
        *t = nullptr;
    }
    for (ucs2_char*& t : d->retired_texts) {
        if (t) os_block_dealloc(t);
        t = nullptr;
    }
}

// The texts of the panel being replaced stay until no panel is open.
void RetireTexts(D* d) {
    for (ucs2_char** t : {&d->display_text1, &d->display_text2}) {
        if (!*t) continue;
        ucs2_char** slot = nullptr;
        for (ucs2_char*& r : d->retired_texts)
            if (!r) slot = &r;
        if (!slot) {
            os_block_dealloc(d->retired_texts[0]);
            slot = &d->retired_texts[0];
        }
        *slot = *t;
        *t = nullptr;
    }
}

// ---- Panels ----

void SendPanelText(D* d, std::uint16_t command, std::uint16_t text_id) {
    PanelApp_SendPanelCommand1(d, command, ooc_ptr(TEXT_ID(text_id)));
}

// Called from Opened once the panel exists. It reads the state and display_text1 as they are at
// that moment, so both must be set before the panel opens.
void Fill(D* d, const PANEL_DEFINITION* panel) {
    if (panel == &QUERY_NUMBER_PANEL) {
        SendPanelText(d, 0xF6, 2318);
        SendPanelText(d, 0xF5, 2748);
        SendPanelText(d, 0xFC, 2742);
        if (d->state == DTMF_DELEG_EDITOR_LOCATION) PanelApp_SendPanelCommand1(d, 0xFD, 1);
        if (!d->request.edited) SendPanelText(d, 0x101, 2746);
        // The entry keeps the string's tones and control characters.
        PanelApp_SendPanelCommand0(d, QUERY_NUMBER_CMD_TONES);
        // Without a text the panel gets 0x123, the command Notified also sends when an edit change
        // arrives with a zero argument.
        if (d->display_text1) PanelApp_SendPanelCommand1(d, QUERY_NUMBER_CMD_TEXT, ooc_ptr(d->display_text1));
        else PanelApp_SendPanelCommand0(d, 0x123);
    } else if (panel == &dtmf_sending_panel) {
        PanelApp_SendPanelCommand1(d, 0x12D, 0x80000069);
        SendPanelText(d, 0x11A, DTMF_TXT_SENDING);
        if (d->display_text1) PanelApp_SendPanelCommand1(d, 0x122, ooc_ptr(d->display_text1));
        SendPanelText(d, 0x101, 2770);
        PanelApp_SendPanelCommand1(d, 0x11F, 2);
        PanelApp_SendPanelCommand1(d, 0x130, 0);
        PanelApp_SendPanelCommand1(d, 0x120, 0);
        PanelApp_SendPanelCommand1(d, 0x126, 2);
    } else if (panel == &dtmf_pause_panel) {
        // The pause and the wait share this panel, and the state chooses the wording.
        const bool wait = d->state == DTMF_DELEG_WAIT;
        SendPanelText(d, 0xF9, wait ? DTMF_TXT_WAIT : DTMF_TXT_PAUSE);
        if (d->display_text1) PanelApp_SendPanelCommand1(d, 0x122, ooc_ptr(d->display_text1));
        // The timed pause passes 0 in place of a text, matching Notified, which accepts a
        // confirmation in the wait alone.
        if (wait) SendPanelText(d, 0xFC, 2777);
        else PanelApp_SendPanelCommand1(d, 0xFC, 0);
        SendPanelText(d, 0x101, 2770);
        PanelApp_SendPanelCommand1(d, 0x11F, 2);
    }
}

void AskOpen(D* d) {
    // One panel at a time: nothing is asked while another is opening or still has a handle. A
    // request held back here is not lost, because panel_wanted stays set and Closed calls this
    // function again.
    if (d->panel_opening || d->app.handle != 0 || !d->panel_wanted) return;
    d->panel_opening = d->panel_wanted;
    // Counted from the request, not from the opening, so that Finish also waits for a panel still
    // on its way. Closed takes the count down.
    ++d->open_panels;
    ooc_send(d, PANELAPP_OPEN, ooc_ptr(d->panel_wanted), 1, 0);
}

// Closes the open panel (one still being opened closes as it opens).
void ClosePanel(D* d) {
    // Cleared before the close is sent, so that AskOpen finds nothing to reopen. For a panel still
    // opening there is no handle yet; Opened sees that it no longer matches panel_wanted and
    // closes it.
    d->panel_wanted = nullptr;
    if (d->app.handle != 0) {
        d->panel_shown = nullptr;
        ooc_send0(d, PANELAPP_CLOSE);
    }
}

// Opens `panel` in place of the current one, with `text` (owned) as its
// display text.
void OpenPanel(D* d, const PANEL_DEFINITION* panel, ucs2_char* text) {
    // The order matters. ClosePanel clears panel_wanted, so the new panel is set after it, and the
    // old text has to be retired before its pointer is overwritten. If the old panel still has a
    // handle, AskOpen does nothing now and Closed opens the new one.
    ClosePanel(d);
    RetireTexts(d);
    d->display_text1 = text;
    d->panel_wanted = panel;
    AskOpen(d);
}

// ---- Timers ----

void StartEndTimer(D* d, std::uint16_t ticks) {
    // Created on first use and kept for later starts until Free deletes it.
    if (!d->end_timer) d->end_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 2, d);
    if (!d->end_timer) {
        Trace("no end timer");
        return;
    }
    CM_Timer_Start(d->end_timer, ticks);
    // While this is set, Finish does not free the delegate; TimerExpiry clears it.
    d->end_timer_running = 1;
}

// ---- Reporting and ending ----

void Report(D* d, std::uint16_t event) {
    if (d->requester) ooc_send0(d->requester, event);
}

void ToInCall(D* d, std::uint16_t event) {
    if (d->request.no_call_notify) return;
    // The in-call object is looked up at each event, so one that is absent is simply not told.
    if (void* incall = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, DTMF_DELEG_INCALL_OBJECT)))
        ooc_send0(incall, event);
}

void SendToCall(D* d, std::uint8_t* m) {
    if (!m) {
        Trace("no memory for a call server request");
        return;
    }
    if (CM_ComMgr_SendToResource(CALL_RESOURCE, d, m) < 0) Trace("no call server");
}

// Asks the call server to stop the tones. The request is not counted in outstanding: Finish waits
// for the answer to the segment itself, not for one to the stop.
void SendStop(D* d) {
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[0] = 0, m[1] = CALL_DTMF_STOP_REQ;
    SendToCall(d, m);
}

// The final teardown, reached through Finish when nothing is pending. The requester is copied
// first because d must not be read after OOC_DELETE. The single-instance guard is released before
// DTMFDeleg_Finished goes out, so the requester can create a new delegate from inside that event.
void Free(D* d) {
    void* requester = d->requester;
    FreeString(d);
    FreeTexts(d);
    if (d->fetch) {
        void* fetch = d->fetch;
        d->fetch = nullptr;
        ooc_send(fetch, MFETCH_CANCEL_REQ, 0, 0, 0);
    }
    if (d->fetch_request) os_block_dealloc(d->fetch_request);
    d->fetch_request = nullptr;
    if (d->pause_timer) CM_Timer_Delete(d->pause_timer);
    if (d->end_timer) CM_Timer_Delete(d->end_timer);
    d->pause_timer = d->end_timer = 0;
    // DTMFDeleg_create presets this index, so an object that never got registered is not
    // unregistered.
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    if (g_current == d) g_current = nullptr;
    if (g_count > 0) --g_count;
    ooc_send0(d, OOC_DELETE);
    if (requester) ooc_send0(requester, DTMFDeleg_Finished);
}

// Ends the delegate in one or more passes. With nothing pending it reports and frees d at once.
// Otherwise it closes and stops what is running, enters DTMF_DELEG_ENDING and reports, and Retry
// calls it again as things complete. Callers must not touch d afterwards, as it may be gone.
void Finish(D* d, std::uint16_t report) {
    // Everything that can still call back must be over: panels, notes, unanswered requests, a
    // segment at the call server and the end timer. Freeing earlier would let a late event reach a
    // deleted object.
    if (d->open_panels == 0 && d->open_notes == 0 && d->outstanding <= 0 && d->sending == DTMF_SENDING_IDLE &&
        !d->end_timer_running) {
        if (report != DTMFDeleg_Finished) Report(d, report);
        // The requester may have stopped the delegate from inside its report;
        // that only asked for the end that follows here.
        Free(d);
        return;
    }
    ClosePanel(d);
    // Moving on to STOP_ASKED makes later passes skip this, so one segment is stopped once.
    if (d->sending == DTMF_SENDING_SEGMENT) {
        d->sending = DTMF_SENDING_STOP_ASKED;
        SendStop(d);
    }
    // Remembered before the state is overwritten, so the report goes out on the first pass alone.
    const bool ending = d->state == DTMF_DELEG_ENDING;
    d->state = DTMF_DELEG_ENDING;
    // Later passes through Retry use this value, which stands for no further report. It is set
    // before Report because the requester may call back in from there.
    d->pending_report = DTMFDeleg_Finished;
    if (!ending && report != DTMFDeleg_Finished) Report(d, report);
}

// Tries the end again after something it waited for.
void Retry(D* d) {
    // Does nothing unless the delegate is ending. It may free d, so it has to be a handler's last
    // use of it.
    if (d->state == DTMF_DELEG_ENDING) Finish(d, d->pending_report);
}

// Leaves the report to the end timer instead of calling the requester from within its own request.
// On expiry, finish 1 ends the delegate through Finish, while finish 0 moves to next_state and
// then reports. A second call before expiry replaces the report.
void ReportLater(D* d, std::uint16_t report, std::uint8_t finish, std::uint8_t next_state) {
    if (d->state == DTMF_DELEG_ENDING) return;
    // A timer already running keeps its time; Stop restarts it itself when it needs the longer or
    // shorter one.
    if (!d->end_timer_running) StartEndTimer(d, d->stopped ? DTMF_END_TICKS_STOPPED : DTMF_END_TICKS);
    d->state = DTMF_DELEG_REPORT_PENDING;
    d->pending_report = report;
    d->finish = finish;
    d->next_state = next_state;
}

// With notes off, the failure is reported through the end timer. With notes on, the report waits
// in pending_report until the user closes the note and Notified calls Finish.
void Fail(D* d, std::uint16_t text, std::uint16_t report) {
    if (!d->request.show_notes) {
        ReportLater(d, report, 1, DTMF_DELEG_ENDING);
        return;
    }
    ClosePanel(d);
    d->state = DTMF_DELEG_NOTE;
    d->pending_report = report;
    // note_param is raw storage inside the delegate, so the parameter outlives this call while the
    // note is using it. The sizes must agree for the memcpy.
    static_assert(sizeof(text_param) == sizeof d->note_param);
    const text_param param = text_param_make(TEXT_ID(text));
    std::memcpy(d->note_param, &param, sizeof param);
    ++d->open_notes;
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(d->note_param), 0);
}

// ---- Editor and fetch ----

void OpenEditor(D* d, std::uint8_t state) {
    // Set before the panel opens, because Fill chooses the location variant by the state.
    d->state = state;
    // Converted before FreeString releases the source. With no string the text stays null and the
    // editor starts empty.
    ucs2_char* text = d->string ? Ucs2Of(d->string) : nullptr;
    FreeString(d);  // the editor holds the string now
    OpenPanel(d, &QUERY_NUMBER_PANEL, text);
}

// The phonebook fetch; false when it could not be opened.
bool OpenFetch(D* d, std::uint32_t flag) {
    // One fetch at a time. The state changes on success alone, so after false the caller's editor
    // can carry on.
    if (d->fetch) return false;
    // Allocated before the fetch is created, so a shortage of memory leaves no fetch behind to
    // cancel.
    auto* r = static_cast<MfetchStart*>(os_block_alloc(sizeof(MfetchStart)));
    if (!r) return false;
    void* fetch = mfetchApplication_create(0, d);
    if (!fetch) {
        os_block_dealloc(r);
        return false;
    }
    *r = MfetchStart{};
    r->browse_kind = 0xFE;
    r->unused2 = 0xFFFF;
    r->browse_value1 = flag;
    r->number_mode = 1;
    r->keep_data = 1;
    d->fetch = fetch;
    // The fetch is given the address of this block, so it is kept until FetchResult or Free
    // releases it.
    d->fetch_request = r;
    d->state = DTMF_DELEG_FETCH;
    ooc_send(fetch, MFETCH_START_REQ, ooc_ptr(r), 0, 0);
    return true;
}

// ---- Phonebook reads ----

void PhonebookRead(D* d, std::uint8_t memory, std::uint8_t list, std::uint16_t location) {
    // Builds the request as a message node, turns it into a flat payload and frees the node
    // whether or not that worked. Each failure ends in Fail, so the caller has nothing to check.
    kmf_msg_node* msg = kmf_msg_node_new(DTMF_PB_READ_REQ);
    std::uint8_t* payload = nullptr;
    if (msg) {
        std::uint8_t* h = msg->header;
        h[0] = 0;
        h[2] = 1, h[3] = 1, h[4] = 0, h[5] = 1;
        h[6] = memory;
        h[7] = list;
        std::memset(h + 8, 0, 4);
        std::memcpy(h + 12, &location, sizeof location);
        if (!kmf_msg_build(msg, &payload)) payload = nullptr;
        kmf_msg_node_free(msg);
    }
    if (!payload) {
        Trace("no memory for the phonebook read");
        Fail(d, DTMF_TXT_NO_NUMBER, DTMFDeleg_NoNumber);
        return;
    }
    if (CM_ComMgr_SendToResource(DTMF_PB_RESOURCE, d, payload) < 0) {
        Trace("no phonebook server");
        Fail(d, DTMF_TXT_NO_NUMBER, DTMFDeleg_NoNumber);
        return;
    }
    // Counted once the server has taken the request; a failed send brings no answer to take the
    // count down again.
    ++d->outstanding;
}

void SpeedDial(D* d, const char* text) {
    long location = 0;
    // Speed dial places run from 2 to 9. "5#" reads as 5 and is accepted; "12" is out of range,
    // and a text without digits reads as 0 and is refused too.
    if (!dtmf_deleg_location_read(text, &location) || location < 2 || location > 9) {
        Fail(d, DTMF_TXT_BAD_LOCATION, DTMFDeleg_BadLocation);
        return;
    }
    // Set before the read: if PhonebookRead fails, Fail sets its own state, which must not be
    // overwritten afterwards.
    d->state = DTMF_DELEG_READ_LOCATION;
    PhonebookRead(d, DTMF_PB_SPEED_DIAL_MEMORY, DTMF_PB_SPEED_DIAL_LIST, static_cast<std::uint16_t>(location));
}

void SendNext(D* d);

// The text of a number sub-block, within its node.
char* NumberText(const kmf_sb_node* n) {
    const std::uint8_t* b = kmf_sb_bytes(n);
    const unsigned size = kmf_sb_table_size(kmf_sb_id(n));
    ucs2_char text[64];
    std::size_t k = 0;
    // Both bytes of a character must lie within the block, and one place in text is kept for the
    // zero, so at most 63 characters are taken. A zero character ends the text earlier.
    for (unsigned at = DTMF_PB_NUMBER_TEXT_AT; at + 1 < size && k + 1 < std::size(text); at += 2) {
        ucs2_char c;
        // Copied byte by byte because the text may lie at an odd address.
        std::memcpy(&c, b + at, sizeof c);
        if (!c) break;
        text[k++] = c;
    }
    text[k] = 0;
    return Char8Of(text, k);
}

// A contact can hold several numbers; the id byte picks the one wanted. Null is returned for an
// empty list or no match.
const kmf_sb_node* NumberOf(const kmf_sb_node* first, std::uint8_t id) {
    for (const kmf_sb_node* n = first; n; n = n->next)
        if (kmf_sb_id(n) == DTMF_PB_SB_NUMBER && kmf_sb_bytes(n)[DTMF_PB_NUMBER_ID_AT] == id) return n;
    return nullptr;
}

// Handles both answers of a speed dial lookup, told apart by the state. The first gives the
// memory, list, location and number id that the place refers to and starts a second read. The
// second gives the contact, from which the number with that id replaces the string and is sent.
void PhonebookAnswer(D* d, const std::uint8_t* payload) {
    kmf_msg_node* tree = nullptr;
    const bool parsed = kmf_msg_parse(payload, &tree) == 1;
    kmf_sb_node* seq = parsed ? kmf_sb_find(tree, DTMF_PB_SB_SEQUENCE, nullptr) : nullptr;
    const bool first = d->state == DTMF_DELEG_READ_LOCATION;
    if (!parsed) Trace("a phonebook answer that does not parse");
    if (!seq) {
        kmf_sb_node* st = parsed ? kmf_sb_find(tree, DTMF_PB_SB_STATUS, nullptr) : nullptr;
        // An answer that does not parse or has no status gives -1, which falls through to the
        // no-number failure.
        const int status = st ? kmf_sb_bytes(st)[DTMF_PB_STATUS_AT] : -1;
        // An empty entry means a bad location on the first read alone; on the second the place
        // existed but its number is missing.
        if (status == DTMF_PB_STATUS_BUSY) Fail(d, DTMF_TXT_PHONEBOOK_BUSY, DTMFDeleg_SendFailed);
        else if (status == DTMF_PB_STATUS_EMPTY && first) Fail(d, DTMF_TXT_BAD_LOCATION, DTMFDeleg_BadLocation);
        else Fail(d, DTMF_TXT_NO_NUMBER, DTMFDeleg_NoNumber);
    } else if (first) {
        const kmf_sb_node* speed = nullptr;
        for (const kmf_sb_node* n = kmf_sb_seq_first(seq); n && !speed; n = n->next)
            if (kmf_sb_id(n) == DTMF_PB_SB_SPEED_DIAL) speed = n;
        if (!speed) {
            Fail(d, DTMF_TXT_BAD_LOCATION, DTMFDeleg_BadLocation);
        } else {
            const std::uint8_t* b = kmf_sb_bytes(speed);
            std::uint16_t location;
            std::memcpy(&location, b + DTMF_PB_SPEED_LOCATION_AT, sizeof location);
            // Kept in the delegate because this message is freed before the second answer arrives.
            d->number_id = b[DTMF_PB_SPEED_NUMBER_ID_AT];
            d->state = DTMF_DELEG_READ_NUMBER;
            PhonebookRead(d, b[DTMF_PB_SPEED_MEMORY_AT], b[DTMF_PB_SPEED_LIST_AT], location);
        }
    } else {
        const kmf_sb_node* number = NumberOf(kmf_sb_seq_first(seq), d->number_id);
        // The text is a fresh copy, so freeing the tree below does not affect it.
        char* text = number ? NumberText(number) : nullptr;
        if (!text) {
            Fail(d, DTMF_TXT_NO_NUMBER, DTMFDeleg_NoNumber);
        } else {
            SetString(d, text);  // what followed the location is dropped
            SendNext(d);
        }
    }
    kmf_msg_node_free(tree);
}

// ---- Sending ----

void SendSegment(D* d, std::size_t start, std::size_t end) {
    d->state = DTMF_DELEG_SENDING;
    // The panel is given the whole rest of the string from this segment on, not just the
    // characters being sent now.
    if (d->request.own_pauses) OpenPanel(d, &dtmf_sending_panel, Ucs2Of(d->string + start));
    else ClosePanel(d);
    // The call message codec's layout, as the call server reads it: the
    // count, the characters, a zero, the pause.
    const std::size_t n = end - start;
    // dtmf_deleg_cut never returns a segment longer than DTMF_SEGMENT_MAX, so the characters and
    // the zero fit.
    char digits[DTMF_SEGMENT_MAX + 1];
    std::memcpy(digits, d->string + start, n);
    digits[n] = 0;
    CallMsgDtmfSend r{};
    r.transaction = 0;
    r.id = CALL_DTMF_SEND_REQ;
    r.digit_count = static_cast<std::uint8_t>(n);
    r.digits = digits;
    r.pause_selector = d->request.pause_seconds;
    std::uint8_t* m = call_msg_pack1(0, &r);
    if (!m) {
        Trace("no memory for a segment");
        Fail(d, DTMF_TXT_SEND_FAILED, DTMFDeleg_SendFailed);
        return;
    }
    // Marked before the send, so an answer finds the segment already counted. A refused send takes
    // both back, otherwise Finish would wait for an answer that cannot come.
    d->sending = DTMF_SENDING_SEGMENT;
    ++d->outstanding;
    if (CM_ComMgr_SendToResource(CALL_RESOURCE, d, m) < 0) {
        Trace("no call server for a segment");
        d->sending = DTMF_SENDING_IDLE;
        --d->outstanding;
        Fail(d, DTMF_TXT_SEND_FAILED, DTMFDeleg_SendFailed);
    }
}

// Moves through the string until something has to be waited for: a segment's answer, a timer, the
// user, the phonebook or the requester. Start, Append and the handlers that end such a wait call
// it again, and it goes on from cursor.
void SendNext(D* d) {
    for (;;) {
        // 1. The string ended right after a pause or a wait.
        const char* s = d->string;
        // For "12p" with own_pauses, the pause cut leaves segment_start 2 and cursor 3 at the
        // zero, with 'p' before it: more characters are needed. Without own_pauses, "12p" goes out
        // as one segment, and this test catches it on the next call, after the answer.
        if (s && d->cursor > d->segment_start && s[d->cursor] == 0 &&
            (s[d->cursor - 1] == 'p' || s[d->cursor - 1] == 'w')) {
            FreeString(d);
            if (d->request.edit_at_end) OpenEditor(d, DTMF_DELEG_EDITOR);
            else ReportLater(d, DTMFDeleg_NeedMoreEnd, 0, DTMF_DELEG_NEED_MORE);
            return;
        }
        // 2. and 3.
        d->segment_start = d->cursor;
        const DtmfCutResult r = dtmf_deleg_cut(s, d->cursor, d->request.own_pauses != 0);
        // segment_start marks the piece just cut, which lets the test above tell a consumed piece
        // from a fresh string with both offsets at 0.
        d->segment_start = r.start;
        d->cursor = r.next;
        const bool at_end = !s || s[d->cursor] == 0;
        switch (r.cut) {
            case DtmfCut::segment: SendSegment(d, r.start, r.next); return;
            case DtmfCut::pause:
                // Goes round again so that the test at the top of the loop handles the ended
                // string.
                if (at_end) continue;
                if (!d->pause_timer) d->pause_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, d);
                if (!d->pause_timer) {
                    Trace("no pause timer");
                    // Without a timer the pause is skipped and the next piece is cut straight
                    // away.
                    continue;
                }
                d->state = DTMF_DELEG_PAUSE;
                // A pause of 0 seconds still waits for the timer's first tick.
                CM_Timer_Start(d->pause_timer, static_cast<std::uint16_t>(std::max<unsigned>(
                                                   1u, d->request.pause_seconds * DTMF_TICKS_PER_SECOND_DELEG)));
                // The text shown is what remains after the pause character.
                OpenPanel(d, &dtmf_pause_panel, Ucs2Of(s + d->cursor));
                return;
            case DtmfCut::wait:
                if (at_end) continue;
                // Without confirmation the requester decides when to go on. The string is kept, so
                // after "12w34" an Append of "5" continues with "345".
                if (!d->request.confirm_waits) {
                    ReportLater(d, DTMFDeleg_NeedMoreWait, 0, DTMF_DELEG_NEED_MORE);
                } else {
                    d->state = DTMF_DELEG_WAIT;
                    OpenPanel(d, &dtmf_pause_panel, Ucs2Of(s + d->cursor));
                }
                return;
            case DtmfCut::location:
                // The '+' has no number yet. Either the user is asked for one in the location
                // editor, or the requester is told that the string has ended.
                if (at_end) {
                    FreeString(d);
                    if (d->request.edit_at_end) OpenEditor(d, DTMF_DELEG_EDITOR_LOCATION);
                    else ReportLater(d, DTMFDeleg_NeedMoreEnd, 0, DTMF_DELEG_NEED_MORE);
                } else {
                    SpeedDial(d, s + d->cursor);
                }
                return;
            case DtmfCut::end:
                // 4. The string is used up.
                ReportLater(d, DTMFDeleg_Done, 1, DTMF_DELEG_ENDING);
                return;
        }
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&DTMFDeleg_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    if (CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0) == 0) Trace("not registered");
    // Each entry has the resource in the high byte and the message id in the low byte, the same
    // form MessageIn tests. The lists are static because their addresses are handed over.
    static const std::uint16_t kIndications[] = {0xFFFF, CALL_RESOURCE << 8 | CALL_DTMF_SENDING_IND,
                                                 CALL_RESOURCE << 8 | CALL_DTMF_STATUS_IND, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    d->state = DTMF_DELEG_CREATED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* r = ooc_as<const DtmfRequest>(a1);
    // A delegate is started once; a second start or a null request is ignored.
    if (d->state != DTMF_DELEG_CREATED || !r) return 0;
    d->request = *r;
    // The caller's pointer is dropped at once. SetString puts the delegate's own copy in its
    // place, so the caller may release its text after this call.
    d->request.string = nullptr;
    if (r->string) {
        char* copy = Copy8(r->string, std::strlen(r->string));
        if (!copy) Trace("no memory for the string");
        SetString(d, copy);
    }
    if (!d->request.edit_first) {
        d->request.edited = 0;
        if (void* sender = call_server_dtmf()) ooc_send(sender, DTMF_DELEG_SENDER_DROP, 0, 0, 0);
        SendNext(d);
    } else {
        OpenEditor(d, DTMF_DELEG_EDITOR);
    }
    return 0;
}

OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->state == DTMF_DELEG_ENDING) return 0;
    // Set before ReportLater, which chooses the timer's length by it.
    d->stopped = 1;
    // The end comes 300 ticks from now, also when a report was due sooner.
    if (d->end_timer_running) StartEndTimer(d, DTMF_END_TICKS_STOPPED);
    // A segment still sounding is not stopped here: the stop request goes out from Finish when the
    // timer expires, unless the answer has come first.
    ReportLater(d, DTMFDeleg_Finished, 1, DTMF_DELEG_ENDING);
    return 0;
}

OocWord Append(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    // Accepted only after a need-more report; at other times the characters are ignored.
    if (d->state != DTMF_DELEG_NEED_MORE) return 0;
    const char* more = ooc_as<const char>(a1);
    // The unsent rest points into d->string, so the joined text is built in a new block before
    // SetString frees the old one.
    const char* rest = d->string ? d->string + d->cursor : "";
    const std::size_t n = std::strlen(rest), k = more ? std::strlen(more) : 0;
    char* s = static_cast<char*>(os_block_alloc(n + k + 1));
    if (!s) {
        Trace("no memory for the appended characters");
        Fail(d, DTMF_TXT_SEND_FAILED, DTMFDeleg_SendFailed);
        return 0;
    }
    std::memcpy(s, rest, n);
    if (k) std::memcpy(s + n, more, k);
    s[n + k] = 0;
    SetString(d, s);
    SendNext(d);
    return 0;
}

// The segment is over whatever the answer says, so the counters are cleared first. While still
// sending, the answer leads to the next piece or to a failure; in an ending delegate it may be the
// last thing Finish was waiting for.
void SendResponse(D* d, const std::uint8_t* p, std::uint32_t n) {
    d->sending = DTMF_SENDING_IDLE;
    if (d->outstanding > 0) --d->outstanding;
    ToInCall(d, DTMFDeleg_ToInCall_Answered);
    ClosePanel(d);
    if (d->state == DTMF_DELEG_SENDING) {
        // The length is tested before the status byte is read; an answer too short to hold one
        // counts as sent.
        if (n >= 3 && p[2] == CALL_DTMF_STATUS_FAILED) Fail(d, DTMF_TXT_SEND_FAILED, DTMFDeleg_SendFailed);
        else SendNext(d);
        return;
    }
    Retry(d);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Call server messages end here and are freed, including those that need no action. What is
    // not recognised goes to the superclass with its payload untouched.
    if (p && (key >> 8) == CALL_RESOURCE) {
        const std::uint32_t n = kmf_payload_available(p);
        if (n >= 2 && p[1] == CALL_DTMF_SEND_RESP) {
            if (d->sending == DTMF_SENDING_IDLE) Trace("a send answer of no segment, dropped");
            else SendResponse(d, p, n);
        } else if (n >= 2 && p[1] == CALL_DTMF_SENDING_IND) {
            // Not passed on once a stop has been asked for.
            if (d->sending == DTMF_SENDING_SEGMENT) ToInCall(d, DTMFDeleg_ToInCall_Sending);
        }
        CM_KMFMes_Free(p);
        return 0;
    }
    if (p && key == (DTMF_PB_RESOURCE << 8 | DTMF_PB_READ_RESP)) {
        // Taken down before the answer is handled, because PhonebookAnswer may start the second
        // read and count it.
        if (d->outstanding > 0) --d->outstanding;
        if (d->state == DTMF_DELEG_READ_LOCATION || d->state == DTMF_DELEG_READ_NUMBER) PhonebookAnswer(d, p);
        else Retry(d);
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&DTMFDeleg_Class, o, id, a1, a2, a3);
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    // Timer handles that were never created are 0, so a zero handle must not match them.
    if (handle != 0 && handle == d->end_timer) {
        // Cleared before Finish, which would otherwise go on waiting for this very timer.
        d->end_timer_running = 0;
        if (d->state == DTMF_DELEG_REPORT_PENDING) {
            if (d->finish) {
                Finish(d, d->pending_report);
            } else {
                // Set before the report, so the requester can send its Append from inside it.
                d->state = d->next_state;
                Report(d, d->pending_report);
            }
        } else if (d->state == DTMF_DELEG_ENDING) {
            Finish(d, d->pending_report);
        }
    } else if (handle != 0 && handle == d->pause_timer) {
        // An expiry that arrives after the user or the requester has ended the pause is ignored.
        if (d->state == DTMF_DELEG_PAUSE) {
            ClosePanel(d);
            SendNext(d);
        }
    }
    return 0;
}

void EditorEntered(D* d, const ucs2_char* text) {
    // Confirming an empty entry opens the phonebook instead. If that fails, the editor stays open
    // in its former state.
    if (!text || !text[0]) {
        const std::uint8_t state = d->state;
        if (OpenFetch(d, 0)) ClosePanel(d);
        else d->state = state;
        return;
    }
    ClosePanel(d);
    d->request.edited = 0;
    char* s = Char8Of(text, 0xFFFF);
    if (!s) {
        Trace("no memory for the entered string");
        Fail(d, DTMF_TXT_SEND_FAILED, DTMFDeleg_SendFailed);
        return;
    }
    SetString(d, s);
    // In the location editor the whole entry is the place number: "5" looks up place 5 instead of
    // sending the tone 5.
    if (d->state == DTMF_DELEG_EDITOR_LOCATION) SpeedDial(d, d->string);
    else SendNext(d);
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    if (code == kNotifyNoteClosed) {
        if (d->open_notes) --d->open_notes;
        // The report held back by Fail goes out now. In other states, the closed note may be what
        // an ending delegate was waiting for.
        if (d->state == DTMF_DELEG_NOTE) Finish(d, d->pending_report);
        else Retry(d);
        return 0;
    }
    switch (d->state) {
        case DTMF_DELEG_EDITOR:
        case DTMF_DELEG_EDITOR_LOCATION:
            switch (code) {
                case kNotifyCancel:
                    ClosePanel(d);
                    Finish(d, DTMFDeleg_Cancelled);
                    break;
                case kNotifyBack:
                    ClosePanel(d);
                    // Leaving the editor counts as a cancelled edit if the request was marked
                    // edited, and otherwise as a normal end.
                    Finish(d, d->request.edited ? DTMFDeleg_CancelledEdited : DTMFDeleg_Done);
                    break;
                case kNotifyEntered: EditorEntered(d, ooc_as<const ucs2_char>(a2)); break;
                case kNotifyEditChanged: PanelApp_SendPanelCommand0(d, a2 ? 0x127 : 0x123); break;
                case kNotifyFetchSecond:
                case kNotifyFetch: {
                    const std::uint8_t state = d->state;
                    if (OpenFetch(d, code == kNotifyFetchSecond ? 1 : 0)) ClosePanel(d);
                    else d->state = state;
                    break;
                }
                default: break;
            }
            break;
        case DTMF_DELEG_SENDING:
        case DTMF_DELEG_PAUSE:
        case DTMF_DELEG_WAIT:
            if (code == kNotifyCancel) {
                Finish(d, DTMFDeleg_Cancelled);
            } else if (code == kNotifyBack) {
                Finish(d, DTMFDeleg_StoppedInPause);
            } else if (code == kNotifyConfirm && d->state == DTMF_DELEG_WAIT) {
                // The cursor already stands after the 'w', so SendNext goes on with the characters
                // behind it.
                ClosePanel(d);
                SendNext(d);
            }
            break;
        default: break;
    }
    return 0;
}

OocWord FetchResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    auto* r = ooc_as<MfetchResult>(a1);
    // Forgotten first, so that Free will not send a cancel to a fetch that has already answered.
    d->fetch = nullptr;
    if (d->fetch_request) os_block_dealloc(d->fetch_request);
    d->fetch_request = nullptr;
    FreeString(d);
    // The delegate was stopped or ended while the phonebook was open. The result still belongs to
    // this handler and must be released.
    if (d->state == DTMF_DELEG_ENDING || d->state != DTMF_DELEG_FETCH) {
        if (r) {
            kmf_sb_seq_free(r->contact_data);
            os_block_dealloc(r);
        }
        Retry(d);
        return 0;
    }
    if (r && r->kind == MFETCH_CANCELLED) {
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
        Finish(d, DTMFDeleg_Cancelled);
        return 0;
    }
    if (r && (r->kind == MFETCH_CHOSEN || r->kind == MFETCH_CHOSEN_2)) {
        const kmf_sb_node* number =
            r->contact_data ? NumberOf(kmf_sb_seq_first(r->contact_data), static_cast<std::uint8_t>(r->number_index))
                            : nullptr;
        // NumberText copies the characters, so the contact data can be freed right after.
        if (number) SetString(d, NumberText(number));
    }
    if (r) {
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    // The chosen number goes into the editor for the user to confirm, not straight to sending.
    // Without a usable number the editor opens empty.
    OpenEditor(d, DTMF_DELEG_EDITOR);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    const PANEL_DEFINITION* opened = d->panel_opening;
    // Cleared before the comparison, since AskOpen refuses to act while a panel is marked as
    // opening.
    d->panel_opening = nullptr;
    // If panel_wanted was changed and then set back to the same definition meanwhile, the panel is
    // kept and filled with the current text.
    if (opened != d->panel_wanted) {
        // Replaced or closed while it opened.
        ooc_send0(d, PANELAPP_CLOSE);
        AskOpen(d);
        return 0;
    }
    d->panel_shown = opened;
    Fill(d, opened);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->open_panels) --d->open_panels;
    if (d->open_panels == 0) FreeTexts(d);
    // Opens a panel that was waiting for this one to go. When the delegate is ending, ClosePanel
    // has cleared panel_wanted, so nothing opens and Retry can finish.
    AskOpen(d);
    Retry(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {DTMFDeleg_Start, Start},
    {DTMFDeleg_Stop, Stop},
    {DTMFDeleg_Append, Append},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {MFETCH_RESULT, FetchResult},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing zero entry of kEvents. Events not in the table go to
// PanelApp_Class.
const OocClass DTMFDeleg_Class = {&DTMFDeleg_Class, &PanelApp_Class, kEvents,
                                  static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(DTMFDeleg),
                                  "DTMFDeleg"};

void* DTMFDeleg_create(OocWord object, void* requester) {
    // One delegate at a time, and not without a requester; null is also returned when there is no
    // memory.
    if (!requester || g_count > 0) return nullptr;
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    // Zero is the empty value for the pointers, timers and counters here. The registration index
    // is the exception and is set right after.
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->requester = requester;
    d->state = DTMF_DELEG_CREATED;
    // Counted before ooc_new, so the guard already holds while Construct runs.
    ++g_count;
    g_current = d;
    ooc_new(&DTMFDeleg_Class, d, object, 0);
    return d;
}

// Null when no delegate exists. The pointer must not be kept, as it ends with the delegate's Free.
DTMFDeleg* DTMFDeleg_current() { return g_current; }
