/*
 * Lets the user enter a date, a time or a set of numbers in one editor panel and reports one
 * record to the caller. A request handler prepares the flow, asks a server for format settings
 * where it needs them, and builds the editor block that the panel is filled from. The panel's
 * notifications bring the typed text back, which is parsed, checked and reported, with an am/pm
 * list in between for twelve-hour times. The frame's state ties this together: a handler acts only
 * in the states it expects, so the state must be right before control leaves a step.
 */
#include "multipart_deleg.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "cldr.h"
#include "cldr_msg.h"
#include "time_lib.h"
#include "os_mem.h"
#include "text.h"
#include "text_ids.h"
#include "time_text.h"
#include "ui_types.h"

namespace {

// Dialog states.
enum : std::uint8_t {
    S_ENDING = 0,
    S_SETTING_CLOCK = 1,
    S_EDITOR = 2,
    S_CURRENT_DATE = 3,
    S_DATE_FORMAT = 4,
    S_CLOCK_FORMAT = 5,
    S_AMPM_CANCELLED = 6,
    S_AMPM_KEY = 7,
    S_AMPM_CHOSEN = 8,
    S_AMPM = 9,
    // A cancel came while the am/pm list was up or closing; the flow goes on only when the list is
    // gone.
    S_AMPM_WITHDRAWN = 10,
    // The panel was asked for its text to check it, so the next text is not the user's final
    // entry.
    S_LIVE_CHECK = 11,
    // The three defer states also serve as the timer's value, by which TimerExpired knows its own
    // timer.
    S_DEFER_DATE = 13,
    S_DEFER_NUMBER = 14,
    S_NOTE_AFTER_REPORT = 16,
    S_IDLE = 15,
    S_DEFER_TIME = 17,
};
constexpr std::uint16_t kStartEvent = 161;
// Request kinds.
enum : std::uint16_t { K_NUMBER = 0, K_TIME = 1, K_DATE = 2 };
// Continuations: the flow a request runs.
enum : std::uint16_t { C_NUMBER = 1, C_TIME = 2, C_DATE = 3 };

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kTimeGetReq = 0x0A, kTimeGetResp = 0x0B, kSettingSetReq = 0x1D, kSettingSetResp = 0x1E,
                       kSettingsGetReq = 0x1F, kSettingsGetResp = 0x20;
constexpr std::uint16_t kTextNote = 1603, kTextDateFormat = TXT_DATE_FORMAT, kTextAmPmTitle = 2105, kTextTimeFormat = 2182,
                        kTextAm = 2419, kTextPm = 2424, kTextSelect = 2776, kTextBack = 2731;

// Blocks taken with SM_Alloc belong to this object and are released through the same fields. After
// a request ends they are freed, so nothing may be carried in them to the next one.
struct Multipart {
    DialogFrame frame;
    std::uint16_t kind;
    void* options;  // the am/pm list while it runs
    multipart_date_resp* date_resp;
    multipart_time_resp* time_resp;
    multipart_number_resp* number_resp;
    MultipartEditorBlock* editor;
    ucs2_char* text;  // MP_FIELD_UNITS
    AttrWord* prompt_list;
    AttrWord* editor_list;
    MultipartLimits* limits;
    OptListDelegStart* options_req;
    MultipartTime time;
    MultipartDate date;
    MultipartTexts texts;
    std::uint8_t layout;
    std::uint8_t year_digits;
    // The three request pointers refer to the caller's own records and are read again after server
    // answers and user input, so a record must stay valid until its result is reported.
    const multipart_date_req* date_req;
    const multipart_time_req* time_req;
    const multipart_number_req* number_req;
    std::uint8_t key_kind;
    // 0xFFFF while the year is unknown.
    std::uint16_t current_year;
    std::uint16_t time_code;
    std::uint8_t selected;
    // Set when a cancel comes while a server answer is awaited; the answer's handler then cancels
    // instead of going on.
    std::uint8_t cancel_pending;
    std::uint8_t check_mode;
    std::uint8_t order;
    std::uint8_t separator_code;
    // Set while the warning note is up. A report made in that time must not end the dialog.
    std::uint8_t note_shown;
    // From the requested hour, and used only to preselect am or pm.
    std::uint8_t afternoon;
};

Multipart* M(void* o) { return static_cast<Multipart*>(o); }

// A sub-dialog being withdrawn may still report after this dialog has
// gone: from now on it reports to no one.
void Detach(void* child) {
    if (child) DialogFrame_Of(child)->caller = nullptr;
}


// May run after ReleaseEditor has already freed the two lists, so it relies on SM_Free accepting a
// field freed before. The result record and the am/pm request are left alone, as they have other
// lifetimes.
void FreeFlowBlocks(Multipart* m) {
    SM_Free(m->prompt_list);
    SM_Free(m->editor_list);
    SM_Free(m->editor);
    SM_Free(m->text);
    SM_Free(m->limits);
}
void FreeAll(Multipart* m) {
    FreeFlowBlocks(m);
    SM_Free(m->options_req);
    SM_Free(m->date_resp);
    SM_Free(m->time_resp);
    SM_Free(m->number_resp);
}

// A text that can't be found counts as length 0.
std::uint32_t TextLength(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), 0);
    return t ? ucs2_strlen(t) : 0;
}

// Byte 1 of the message is its number, the same place where MessageIn checks the answers.
void SendServer(Multipart* m, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!msg) return;
    std::size_t i = 0;
    for (std::uint8_t b : bytes) msg[i++] = b;
    CM_ComMgr_SendToResource(resource, m, msg);
}

// ---- Reporting ----

void Report(Multipart* m, std::uint8_t status) {
    // The pop matches the push in Begin, so each flow that passed Begin must end here exactly
    // once. The record is freed straight after the report call and lives no longer than that.
    DialogFrame* d = &m->frame;
    DialogFrame_Pop(d);
    std::uint16_t event = 0;
    void* record = nullptr;
    switch (m->kind) {
    case K_DATE: {
        multipart_date_resp* r = SM_Alloc(&m->date_resp);
        // On success the record keeps the values AcceptDate stored; with any other status it is
        // cleared, so the caller sees no half-made date.
        if (status != MULTIPART_OK) *r = {};
        r->status = status;
        event = MULTIPART_DELEG_DATE_RESP, record = r;
        break;
    }
    case K_TIME: {
        multipart_time_resp* r = SM_Alloc(&m->time_resp);
        if (status != MULTIPART_OK) *r = {};
        r->reserved = 0;
        r->status = status;
        event = MULTIPART_DELEG_TIME_RESP, record = r;
        break;
    }
    default: {
        multipart_number_resp* r = SM_Alloc(&m->number_resp);
        if (status != MULTIPART_OK) *r = {};
        r->status = status;
        event = MULTIPART_DELEG_NUMBER_RESP, record = r;
        break;
    }
    }
    if (record) DialogFrame_Report(d, event, ooc_ptr(record));
    SM_Free(m->date_resp);
    SM_Free(m->time_resp);
    SM_Free(m->number_resp);
    FreeFlowBlocks(m);
    // The note still needs this object, so the dialog stays until the note's closing makes it idle
    // again.
    if (m->note_shown) {
        d->state = S_NOTE_AFTER_REPORT;
        return;
    }
    DialogFrame_End(d);
}

// A status-4 result is sent one timer tick later, never from inside the
// event that asked for it.
void DeferCancel(Multipart* m) {
    // The editor's blocks go at once, but the kind is kept, because Report still needs it when the
    // timer expires.
    const std::uint8_t state = m->kind == K_DATE ? S_DEFER_DATE : m->kind == K_TIME ? S_DEFER_TIME : S_DEFER_NUMBER;
    FreeFlowBlocks(m);
    m->frame.state = state;
    DialogFrame_StartTimer(&m->frame, 0, state);
}

// ---- The editor ----

void ShowEditor(Multipart* m) {
    MultipartEditorBlock* e = m->editor;
    if (!e) return;
    // Text typed earlier replaces the value just built, so an editor shown again keeps the user's
    // entry. On the first showing the text is empty, as Begin left it, and the built value stands.
    if (m->text && m->text[0]) std::memcpy(e->value, m->text, sizeof e->value);
    AttrWord* p = SM_Alloc(&m->prompt_list, 3 * sizeof(AttrWord));
    AttrWord* l = SM_Alloc(&m->editor_list, 13 * sizeof(AttrWord));
    if (!p || !l) return;
    // The first word is the list's length in words, itself included: one attribute and its value
    // make 3.
    p[0] = 3, p[1] = attr_long(0x3004), p[2] = ooc_ptr(m->texts.prompt);
    const std::pair<std::uint16_t, const ucs2_char*> pairs[6] = {{0x300E, e->separators}, {0x300D, e->templ},
                                                                 {0x300F, e->minimum},    {0x3010, e->maximum},
                                                                 {0x3011, e->blank},      {0x3012, e->value}};
    l[0] = 13;
    // Pair i fills words 1 + 2i and 2 + 2i, so the last pair (i = 5) lands in 11 and 12, the end
    // of the 13 words. A further pair needs a larger list and a new length in word 0.
    for (unsigned i = 0; i < 6; ++i) l[1 + 2 * i] = attr_long(pairs[i].first), l[2 + 2 * i] = ooc_ptr(pairs[i].second);
    m->frame.state = S_EDITOR;
    DialogFrame_RequestPanel(&m->frame, SM_REQUEST_OPEN_ANEW, S_EDITOR, &multipart_editor_panel, 0);
}

// Hands the panel pointers to the lists and texts, not copies made here, so the lists must outlive
// the panel's use of them.
void Configure(DialogFrame* d, std::uint8_t wanted) {
    Multipart* m = M(d);
    if (wanted != S_EDITOR) return;
    if (m->texts.text3) ooc_send(m, PANELAPP_COMMAND, MP_CMD_TEXT3, 0, ooc_ptr(m->texts.text3));
    // The missing second text has a command of its own, while a missing third text is simply not
    // sent.
    if (m->texts.text2) ooc_send(m, PANELAPP_COMMAND, MP_CMD_TEXT2, 0, ooc_ptr(m->texts.text2));
    else ooc_send(m, PANELAPP_COMMAND, MP_CMD_NO_TEXT2, 0, 0);
    PanelApp_SendPanelCommand(m, MP_CMD_ATTRIBUTES, ooc_ptr(m->editor_list), 0, 0);
    PanelApp_SendPanelCommand(m, MP_CMD_PROMPT, 0, ooc_ptr(m->prompt_list), 0);
    PanelApp_SendPanelCommand(m, MP_CMD_TEXT0, 0, ooc_ptr(m->texts.text0), 0);
}

// The panel goes before the lists it was given. The editor block and the typed text stay, since
// the accept steps parse them after this.
void ReleaseEditor(Multipart* m) {
    DialogFrame_ReleasePanel(&m->frame);
    SM_Free(m->prompt_list);
    SM_Free(m->editor_list);
}

// ---- Date flow ----

void ShowDateEditor(Multipart* m) {
    // With date format 0 the current year is fetched first, and the editor opens when MessageIn
    // gets the answer. AcceptDate later passes that year to the parser.
    if (m->date_req->date_format == 0) {
        SendServer(m, kTimeResource, {1, kTimeGetReq, 0, 0});
        m->frame.state = S_CURRENT_DATE;
        return;
    }
    ShowEditor(m);
}

void DateFormatAnswer(Multipart* m, const std::uint8_t* p, std::uint32_t length) {
    if (m->cancel_pending) return DeferCancel(m);
    // A missing format byte is read as 3, which stands for the default format, as does a failed
    // answer.
    const std::uint8_t format = length > 2 ? p[2] : 3;
    const bool failed = length < 4 || p[3] != 0;
    if (failed || format == 3) {
        date_format_default(&m->order, &m->separator_code);
    } else {
        // One byte carries both settings in separate bits: 0x25 gives the order 0x01 and the
        // separator 0x24.
        m->order = format & 0x13;
        m->separator_code = format & 0x2C;
    }
    // A date pattern of 8 characters, such as dd.mm.yy, has room for only two year digits; any
    // other length means four.
    m->year_digits = TextLength(kTextDateFormat) == 8 ? 2 : 4;
    // The order, separator and year digits must be settled before this call. It also sets the
    // layout, which AcceptDate needs to read the text back.
    if (!mp_date_editor_build(m->editor, m->date_req->date_format, m->order, m->separator_code, m->year_digits,
                              m->date, &m->layout))
        return Report(m, MULTIPART_BAD_REQUEST);
    ShowDateEditor(m);
}

void AcceptDate(Multipart* m) {
    ReleaseEditor(m);
    MultipartDate date{};
    // The same layout and year digits that built the editor must be used here, or the parts would
    // be read in the wrong places.
    if (mp_date_parse(m->text, m->layout, m->year_digits, m->current_year, &date)) {
        multipart_date_resp* r = SM_Alloc(&m->date_resp);
        if (r) *r = {date.year, date.month, date.day, 0};
        return Report(m, MULTIPART_OK);
    }
    // Not a possible date: warn and edit again with the typed text.
    m->note_shown = 1;
    // Static, because the note may read the list after this function has returned.
    static const AttrWord note_list[3] = {3, attr_long(0x3004), ooc_ptr(TEXT_ID(kTextNote))};
    ooc_send(m, PANELAPP_NOTE_1, ooc_ptr(&multipart_note_warning), ooc_ptr(note_list), 0);
    // The lists were freed with the old panel and are built anew here, and the typed text goes
    // back in as the value.
    ShowEditor(m);
}

// ---- Time flow ----

void ShowTimeEditor(Multipart* m) {
    if (!mp_time_editor_build(m->editor, m->time_code, m->time_req->entry_24 == 1, m->time))
        return Report(m, MULTIPART_BAD_REQUEST);
    ShowEditor(m);
}

void ClockFormatAnswer(Multipart* m, const std::uint8_t* p, std::uint32_t length) {
    if (m->cancel_pending) return DeferCancel(m);
    // 1 means that the clock setting decides nothing, and so does 0xFFFF, the value for a setting
    // not found. Both fall back to the language's time pattern.
    std::uint16_t value = 1;
    if (length >= 4 && p[2] == 1) value = cldr_setting_value_find(p + 4, length - 4, p[3], 1);
    else value = 1;
    bool twelve;
    if (value == 1 || value == 0xFFFF) {
        const ucs2_char* t = text_get(TEXT_ID(kTextTimeFormat), 0);
        // A pattern that begins with a small h is taken as a twelve-hour one; without a text the
        // clock is a 24-hour one.
        twelve = t && t[0] == 'h';
    } else {
        twelve = value == 3;
    }
    const std::uint8_t f = m->time_req->time_format;
    // Each open format has a pair of codes, twelve-hour first: 0 gives 1 or 2, 3 gives 4 or 5, and
    // 7 gives 8 or 9. TimeReq sends no other format this way.
    const std::uint16_t base = f == 0 ? 1 : f == 3 ? 4 : 8;
    m->time_code = static_cast<std::uint16_t>(twelve ? base : base + 1);
    ShowTimeEditor(m);
}

void StartAmPm(Multipart* m) {
    // The list is given a pointer to this block, so it is kept until AmPmGone frees it.
    OptListDelegStart* r = SM_Alloc(&m->options_req);
    if (!r) return Report(m, MULTIPART_EXIT);
    std::memset(r, 0, sizeof *r);
    // The order matters: the index the list reports is read as 0 for am and 1 for pm.
    r->items[0] = TEXT_ID(kTextAm);
    r->items[1] = TEXT_ID(kTextPm);
    r->count = 2;
    r->title = TEXT_ID(kTextAmPmTitle);
    r->texts[0] = TEXT_ID(kTextSelect);
    r->texts[1] = TEXT_ID(kTextBack);
    r->texts[2] = nullptr;
    r->flags = 0;
    r->selected = m->afternoon ? 1 : 0;
    m->options = opt_delegApplication_create(0, m);
    // Set before the start is sent, since OptAnswer drops any choice that comes in another state.
    m->frame.state = S_AMPM;
    if (m->options) ooc_send1(m->options, OPT_DELEG_START, ooc_ptr(r));
}

void ReportTime(Multipart* m) {
    multipart_time_resp* r = SM_Alloc(&m->time_resp);
    if (r) *r = {m->time.hour, m->time.minute, m->time.second, 0, 0};
    Report(m, MULTIPART_OK);
}

void AcceptTime(Multipart* m) {
    ReleaseEditor(m);
    m->time = mp_time_parse(m->text, m->time_code);
    // A 24-hour entry is complete as typed and needs no am/pm question.
    if (!mp_time_code_12_hour(m->time_code)) return ReportTime(m);
    // An hour from 13 on can't be a twelve-hour one, so the server is asked to change the clock
    // setting, and its answer decides how the hour is read.
    if (m->time.hour >= 13) {
        SendServer(m, kTimeResource, {0, kSettingSetReq, 1, 0, 0, 2});
        m->frame.state = S_SETTING_CLOCK;
        return;
    }
    StartAmPm(m);
}

void SettingSetAnswer(Multipart* m, const std::uint8_t* p, std::uint32_t length) {
    if (m->cancel_pending) return DeferCancel(m);
    const std::uint8_t result = length > 2 ? p[2] : 0;
    // With 1 or 11 the typed hour stands, say 15. Any other result, or an answer too short to hold
    // one, turns 15 into 3 and asks for am or pm.
    if (result == 1 || result == 11) return ReportTime(m);
    m->time.hour = static_cast<std::uint8_t>(m->time.hour - 12);
    StartAmPm(m);
}

// The am/pm list is gone (0x9055): continue by the state its answer left.
void AmPmGone(Multipart* m) {
    // Cleared first, so that Cleanup does not withdraw a list that no longer exists.
    m->options = nullptr;
    SM_Free(m->options_req);
    switch (m->frame.state) {
    case S_AMPM_CHOSEN:
        // Twelve is the special hour: 12 am becomes 0 and 12 pm stays 12, while 3 pm becomes 15.
        if (m->selected == 0 && m->time.hour == 12) m->time.hour = 0;
        if (m->selected == 1 && m->time.hour < 12) m->time.hour = static_cast<std::uint8_t>(m->time.hour + 12);
        return ReportTime(m);
    case S_AMPM_CANCELLED:
        // Back in the list returns to the editor, which needs a fresh panel because AcceptTime
        // released the old one.
        if (!mp_time_editor_build(m->editor, m->time_code, m->time_req->entry_24 == 1, m->time))
            return Report(m, MULTIPART_BAD_REQUEST);
        return ShowEditor(m);
    case S_AMPM_KEY: return Report(m, MULTIPART_EXIT);
    case S_AMPM_WITHDRAWN: return DeferCancel(m);
    default: return;
    }
}

// ---- Number flow ----

void AcceptNumber(Multipart* m) {
    ReleaseEditor(m);
    multipart_number_resp* r = SM_Alloc(&m->number_resp);
    if (!r || !m->limits || !m->editor) return Report(m, MULTIPART_EXIT);
    // Writes the accepted values straight into the result record, which Report then sends
    // unchanged.
    mp_number_accept(m->text, m->editor->separators, m->number_req->minimum, *m->limits, m->check_mode, r->values);
    Report(m, MULTIPART_OK);
}

void LiveCheck(Multipart* m) {
    // Back to the editor state before anything else, so that the next text counts as the user's
    // entry again, even when there is nothing to check.
    m->frame.state = S_EDITOR;
    if (m->kind != K_NUMBER || !m->limits || !m->editor) {
        m->key_kind = MP_KEY_NONE;
        return;
    }
    MultipartCheck c = mp_number_live_check(m->text, m->editor->separators, m->limits, m->key_kind, m->check_mode);
    // The key applies to one check only; a later edit by typing must not be taken for an arrow.
    m->key_kind = MP_KEY_NONE;
    if (!c.corrected) return;
    // The panel reads the text after this returns: it goes from the text
    // buffer, which lives as long as the flow.
    std::memcpy(m->text, c.text, sizeof c.text);
    PanelApp_SendPanelCommand(m, MP_CMD_REPLACE_TEXT, 0, ooc_ptr(m->text), 0);
    // Puts the cursor back after the text was replaced. At most one of the two loops runs: a count
    // of -2 sends two steps back, 0 sends none.
    for (int i = 0; i < c.moves; ++i) PanelApp_SendPanelCommand(m, MP_CMD_NEXT_PART, 0, 0, 0);
    for (int i = 0; i > c.moves; --i) PanelApp_SendPanelCommand(m, MP_CMD_PREVIOUS_PART, 0, 0, 0);
}

void EditedCheck(Multipart* m) {
    // Mode 2 turns live checking off. Dates and times are started with it, so only number entries
    // can be checked while they are edited.
    if (m->check_mode == 2) return;
    PanelApp_SendPanelCommand(m, MP_CMD_REPORT_TEXT, 0, 0, 0);
    m->frame.state = S_LIVE_CHECK;
}

void Arrow(Multipart* m, OocWord direction) {
    if (m->kind == K_DATE && m->date_req && m->date_req->date_format == 3) return;
    static const std::uint16_t commands[] = {MP_CMD_DECREASE, MP_CMD_INCREASE, MP_CMD_PREVIOUS_PART, MP_CMD_NEXT_PART};
    static const std::uint8_t kinds[] = {MP_KEY_DECREASE, MP_KEY_INCREASE, MP_KEY_PREVIOUS, MP_KEY_NEXT};
    // Directions count from 1 and index both tables less one, so the tables must keep the same
    // order: 3 is the previous part in each.
    if (direction < 1 || direction > 4) return;
    PanelApp_SendPanelCommand(m, commands[direction - 1], 0, 0, 0);
    m->key_kind = kinds[direction - 1];
    EditedCheck(m);
}

// Copies the editor's reported text, cut to the buffer.
void TakeText(Multipart* m, OocWord b) {
    ucs2_char* t = SM_Alloc(&m->text, MP_FIELD_UNITS * sizeof(ucs2_char));
    if (!t) return;
    const auto* src = reinterpret_cast<const ucs2_char*>(b);
    unsigned n = 0;
    while (src && src[n] && n + 1 < MP_FIELD_UNITS) t[n] = src[n], ++n;
    // The copy stops one unit short of the buffer, which leaves room for this end mark. A null
    // source gives an empty text.
    t[n] = 0;
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) {
    Multipart* m = M(d);
    const std::uint8_t state = d->state;
    if (code == MP_NTF_NOTE_CLOSED) {
        // The result has already gone out, so closing the note finishes the flow and frees the
        // dialog for another request.
        if (state == S_NOTE_AFTER_REPORT) {
            m->note_shown = 0;
            d->state = S_IDLE;
            // A second request may come now; with none, the caller ends us.
            return;
        }
        m->note_shown = 0;
        return;
    }
    // Must come before the test for the editor state, which would drop this text and leave the
    // check waiting.
    if (state == S_LIVE_CHECK && code == MP_NTF_TEXT) {
        TakeText(m, b);
        return LiveCheck(m);
    }
    if (state != S_EDITOR) return;
    switch (code) {
    // In the plain editor state a text means that the user has accepted the entry.
    case MP_NTF_TEXT:
        TakeText(m, b);
        if (m->kind == K_DATE) return AcceptDate(m);
        if (m->kind == K_TIME) return AcceptTime(m);
        return AcceptNumber(m);
    case MP_NTF_ARROW: return Arrow(m, a);
    case MP_NTF_EDITED:
        if (m->kind == K_NUMBER) EditedCheck(m);
        return;
    case MP_NTF_BACK: ReleaseEditor(m); return Report(m, MULTIPART_BACK);
    case MP_NTF_EXIT: ReleaseEditor(m); return Report(m, MULTIPART_EXIT);
    default: return;
    }
}

// ---- Requests ----

bool Begin(Multipart* m, std::uint16_t kind, const MultipartTexts& texts, std::uint8_t check_mode,
           std::uint16_t continuation) {
    m->kind = kind;
    m->cancel_pending = 0;
    m->note_shown = 0;
    m->texts = texts;
    m->check_mode = check_mode;
    m->key_kind = MP_KEY_NONE;
    m->current_year = 0xFFFF;
    // From here on a failure must go through Report, which undoes this push. The handlers
    // therefore call Report even when Begin itself fails.
    DialogFrame_Push(&m->frame, continuation);
    bool ok = true;
    if (kind == K_DATE) ok = SM_Alloc(&m->date_resp) != nullptr;
    if (kind == K_TIME) ok = SM_Alloc(&m->time_resp) != nullptr;
    if (kind == K_NUMBER) ok = SM_Alloc(&m->number_resp) != nullptr;
    ok = ok && SM_Alloc(&m->editor) && SM_Alloc(&m->text, MP_FIELD_UNITS * sizeof(ucs2_char));
    if (ok) {
        std::memset(m->editor, 0, sizeof *m->editor);
        // An empty text tells ShowEditor that nothing has been typed yet.
        m->text[0] = 0;
    }
    return ok;
}

OocWord DateReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Multipart* m = M(o);
    const auto* r = ooc_as<const multipart_date_req>(a1);
    // A request that comes while another runs is dropped without an answer.
    if (m->frame.state != S_IDLE || !r) return 0;
    m->date_req = r;
    if (!Begin(m, K_DATE, r->texts, 2, C_DATE)) return (Report(m, MULTIPART_EXIT), 0);
    // Each missing part is filled on its own: year 0, month 5, day 0 starts the editor at 1 May
    // 2002.
    m->date = {static_cast<std::uint16_t>(r->year ? r->year : 2002), static_cast<std::uint8_t>(r->month ? r->month : 1),
               static_cast<std::uint8_t>(r->day ? r->day : 1)};
    // Format 3 overrides any year in the request, including the default just set.
    if (r->date_format == 3) m->date.year = 0xFFFF;
    SendServer(m, CLDR_RESOURCE, {0, CLDR_DATE_FORMAT_GET_REQ});
    m->frame.state = S_DATE_FORMAT;
    return 0;
}

OocWord TimeReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Multipart* m = M(o);
    const auto* r = ooc_as<const multipart_time_req>(a1);
    if (m->frame.state != S_IDLE || !r) return 0;
    m->time_req = r;
    if (!Begin(m, K_TIME, r->texts, 2, C_TIME)) return (Report(m, MULTIPART_EXIT), 0);
    time_of_day check{r->hour, r->minute, r->second};
    // Checked only after Begin, so that a bad time can be reported through the pushed frame.
    if (!time_time_is_valid(&check)) return (Report(m, MULTIPART_BAD_REQUEST), 0);
    m->time = {r->hour, r->minute, r->second};
    m->afternoon = r->hour >= 12 ? 1 : 0;
    // These three formats leave the choice of twelve or 24 hours to the clock setting; any other
    // is used as the time code itself.
    if (r->time_format == 0 || r->time_format == 3 || r->time_format == 7) {
        SendServer(m, kTimeResource, {0, kSettingsGetReq, 1});
        m->frame.state = S_CLOCK_FORMAT;
        return 0;
    }
    m->time_code = r->time_format;
    ShowTimeEditor(m);
    return 0;
}

OocWord NumberReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Multipart* m = M(o);
    const auto* r = ooc_as<const multipart_number_req>(a1);
    if (m->frame.state != S_IDLE || !r) return 0;
    m->number_req = r;
    // The limits are needed only here and come on top of the blocks Begin takes. They stay until
    // the flow ends, as each live check and the final accept use them.
    if (!Begin(m, K_NUMBER, r->texts, r->check_mode, C_NUMBER) || !SM_Alloc(&m->limits))
        return (Report(m, MULTIPART_EXIT), 0);
    const MultipartNumberStrings s{r->templ, r->separators, r->blank, r->minimum, r->maximum};
    if (!mp_number_editor_build(m->editor, m->limits, s, r->values, r->check_mode))
        return (Report(m, MULTIPART_BAD_REQUEST), 0);
    ShowEditor(m);
    return 0;
}

OocWord CancelReq(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Multipart* m = M(o);
    switch (m->frame.state) {
    case S_EDITOR:
    // Nothing else is outstanding in these states, so the panel can go and the cancel is put on
    // the timer at once.
    case S_LIVE_CHECK: DialogFrame_ReleasePanel(&m->frame); DeferCancel(m); break;
    case S_AMPM:
        // The state changes before the withdrawal, so that the list's last message finds it and
        // leads to the cancel.
        m->frame.state = S_AMPM_WITHDRAWN;
        if (m->options) ooc_send0(m->options, OPT_DELEG_WITHDRAW);
        break;
    case S_AMPM_CANCELLED:
    case S_AMPM_KEY:
    // The list has answered but is not gone yet: the cancel overrides that answer.
    case S_AMPM_CHOSEN: m->frame.state = S_AMPM_WITHDRAWN; break;
    case S_AMPM_WITHDRAWN:
    case S_DEFER_DATE:
    case S_DEFER_NUMBER:
    case S_DEFER_TIME:
    case S_ENDING: break;
    // Mostly the waits for a server. The flag is only tested for non-zero, and one left by a
    // cancel with no request running is cleared by the next Begin.
    default: m->cancel_pending = 4; break;
    }
    return 0;
}

// ---- The am/pm list's answers ----

OocWord OptAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Multipart* m = M(o);
    if (id == OPT_DELEG_GONE) {
        const std::uint8_t s = m->frame.state;
        // An answer only sets the state; the flow goes on here, once the list is gone and its
        // request block can be freed.
        if (s == S_AMPM_CANCELLED || s == S_AMPM_KEY || s == S_AMPM_CHOSEN || s == S_AMPM_WITHDRAWN) AmPmGone(m);
        return 0;
    }
    // The first answer wins, since it moves the state away from the one tested here.
    if (m->frame.state != S_AMPM) return 0;
    if (id == OPT_DELEG_CHOSEN) m->selected = static_cast<std::uint8_t>(a1), m->frame.state = S_AMPM_CHOSEN;
    else if (id == OPT_DELEG_BACK) m->frame.state = S_AMPM_CANCELLED;
    else if (id == OPT_DELEG_KEY) m->frame.state = S_AMPM_KEY;
    return 0;
}

// ---- Server answers ----

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Multipart* m = M(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    const auto key = static_cast<std::uint16_t>(a3);
    // The key holds the resource in its high byte and the message in its low one: 0x1920 is
    // message 0x20 from resource 0x19.
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8), message = static_cast<std::uint8_t>(key);
    const std::uint8_t state = m->frame.state;
    // The payload must name the same message as the key. Together with the state tests below, this
    // keeps a late or unexpected answer from moving the flow.
    if (p && length >= 2 && p[1] == message) {
        if (resource == CLDR_RESOURCE && message == CLDR_DATE_FORMAT_GET_RESP && state == S_DATE_FORMAT) {
            DateFormatAnswer(m, p, length);
        } else if (resource == kTimeResource && message == kTimeGetResp && state == S_CURRENT_DATE) {
            if (m->cancel_pending) {
                DeferCancel(m);
            } else {
                CldrTimeGet t = cldr_time_get_resp_read(p, length);
                // A failed answer, one without a date, or the year 0 leaves the year unknown, and
                // the editor opens all the same.
                m->current_year = t.status == 1 && t.has_date && t.year != 0 ? t.year : 0xFFFF;
                ShowEditor(m);
            }
        } else if (resource == kTimeResource && message == kSettingsGetResp && state == S_CLOCK_FORMAT) {
            ClockFormatAnswer(m, p, length);
        } else if (resource == kTimeResource && message == kSettingSetResp && state == S_SETTING_CLOCK) {
            SettingSetAnswer(m, p, length);
        }
    }
    // Handled or not, each message is passed on to the parent class.
    return ooc_send_super(&multipart_delegApplication_Class, o, id, a1, a2, a3);
}

// ---- Frame hooks ----

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord, OocWord, OocWord) {
    // Idle is the only state in which the request handlers accept a request, so none is taken
    // before this event.
    if (event == kStartEvent) d->state = S_IDLE;
}

void TimerExpired(DialogFrame* d, std::uint8_t waited) {
    Multipart* m = M(d);
    if (waited == S_DEFER_DATE || waited == S_DEFER_NUMBER || waited == S_DEFER_TIME) Report(m, MULTIPART_CANCELLED);
}

void Cleanup(DialogFrame* d) {
    Multipart* m = M(d);
    // Ended by the caller in mid-flow: withdraw the am/pm list and free
    // what the flow still holds.
    if (m->options) {
        void* list = m->options;
        // The field is cleared and the list detached before it is withdrawn, so that its closing
        // messages can't reach an object being torn down.
        m->options = nullptr;
        Detach(list);
        ooc_send0(list, OPT_DELEG_WITHDRAW);
    }
    FreeAll(m);
}

void NotifiedHook(DialogFrame* d, std::uint16_t code, OocWord a, OocWord b) { Notified(d, code, a, b); }

const DialogTraits kTraits = {5, true, 1u << S_EDITOR, kStartEvent, Dispatch, Configure, NotifiedHook, TimerExpired,
                          Cleanup, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &multipart_delegApplication_Class, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {MULTIPART_DELEG_DATE_REQ, DateReq},
    {MULTIPART_DELEG_NUMBER_REQ, NumberReq},
    {MULTIPART_DELEG_TIME_REQ, TimeReq},
    {MULTIPART_DELEG_CANCEL_REQ, CancelReq},
    {OPT_DELEG_BACK, OptAnswer},
    {OPT_DELEG_KEY, OptAnswer},
    {OPT_DELEG_CHOSEN, OptAnswer},
    {OPT_DELEG_GONE, OptAnswer},
    {0, nullptr},
};

}  // namespace

// 15 is the number of handlers in kEvents without the closing zero entry, and must change with the
// table.
const OocClass multipart_delegApplication_Class = {&multipart_delegApplication_Class, &PanelApp_Class, kEvents, 15,
                                                   sizeof(Multipart), "multipart_delegApplication"};

void* multipart_delegApplication_create(OocWord, void* caller) {
    return DialogFrame_Create(&multipart_delegApplication_Class, 0, caller);
}
