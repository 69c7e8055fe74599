// Requests, results and notifications of the supplementary services
// application: the send step of every service flow, the wait panel while
// the network works and its release, SS_SERVICE_RESP as a note or a result
// list with its detail views, SS_ERROR_RESP as a warning, SS_NOTIFY_IND as
// notes, and the SIM's call-forward flags kept in line with the
// application's divert flags after each result. The answers come to every
// subscriber of resource 6, so the same display serves the SS strings
// typed on the idle screen (transaction 0).
#include <cstring>

#include "SimTrace.h"
#include "gsm_dial_string.h"
#include "panel.h"
#include "ss_appl.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

using App = SsAppl;

// Buffer sizes.
constexpr std::uint32_t kTextUnits = 100;        // the text buffer, 200 bytes
constexpr std::uint32_t kDetailUnits = 100;      // the detail title, 200 bytes
constexpr std::uint32_t kWaitUnits = 200;        // the wait text, 400 bytes
constexpr std::uint32_t kRowTextUnits = 30;      // status or basic service text, 60 bytes
constexpr std::uint32_t kRowTextsUnits = 2 * kRowTextUnits;
constexpr std::uint32_t kKindBytes = 8, kNumberBytes = 23;
constexpr std::uint32_t kNumberLengthAt = 21, kNoReplyAt = 22;

// Transactions.
constexpr std::uint8_t kTidOwn = 0, kTidDialogue = 0x89, kTidFlagsOnly = 0x2A;

// Texts.
constexpr std::uint16_t kTxtWaiting = 2513, kTxtDone = 1860, kTxtActive = 1521, kTxtInactive = 1537;
constexpr std::uint16_t kTxtRowNumber = 2764, kTxtRowNumberDelay = 2738;
constexpr std::uint16_t kTxtNumberTitle = 2818, kTxtDelayTitle = 2817;
constexpr std::uint16_t kDelayTexts[] = {2816, 2811, 2812, 2813, 2814, 2815};

// Row kinds.
constexpr std::uint8_t kRowNone = 'Q', kRowNumber = 'R', kRowNumberDelay = 'U';

// Result modes.
constexpr std::uint16_t kModeNote = 3, kModeList = 40;

// The SS status bits of result kind 1.
constexpr std::uint8_t kActive = 0x01, kRegistered = 0x02, kProvisioned = 0x04;

// Divert groups of SS codes.
bool DivertCode(std::uint16_t c) { return c == 2 || c == 4 || c == 21 || c == 61 || c == 62 || c == 67; }
bool BarringCode(std::uint16_t c) {
    return c == 33 || c == 35 || (c >= 330 && c <= 333) || c == 351 || c == 353;
}
bool LineOneService(std::uint8_t bs) { return bs == 0 || bs == 10 || bs == 11 || bs == 19; }
constexpr std::uint8_t kLineTwoService = 89;

// ---- Texts into buffers ----

// `text` (a text id or a string) copied into `out`, at most `room` - 1 units.
void CopyText(ucs2_char* out, std::uint32_t room, const ucs2_char* text) {
    if (!out || !room) return;
    const ucs2_char* t = text ? text_get(text, text_current_language) : nullptr;
    std::uint32_t k = 0;
    for (; t && t[k] && k + 1 < room; ++k) out[k] = t[k];
    out[k] = 0;
}
void CopyTextId(ucs2_char* out, std::uint32_t room, std::uint16_t id) { CopyText(out, room, TEXT_ID(id)); }
void CopyAscii(ucs2_char* out, std::uint32_t room, const char* s) {
    std::uint32_t k = 0;
    for (; s && s[k] && k + 1 < room; ++k) out[k] = static_cast<ucs2_char>(static_cast<unsigned char>(s[k]));
    out[k] = 0;
}

// The text buffer := text `id`.
void TextBufferId(App* a, std::uint16_t id) {
    if (SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char))) CopyTextId(a->text_buffer, kTextUnits, id);
}

// Address bytes as text (the type byte first).
void NumberText(ucs2_char* out, std::uint32_t room, const std::uint8_t* bytes, std::uint8_t count) {
    char ascii[2 * 18 + 2];
    if (count > 18) count = 18;
    gsm_bcd_number_to_ascii(count, bytes, ascii);
    CopyAscii(out, room, ascii);
}

// ---- Rows of the result list ----

ucs2_char* RowStatus(App* a, std::uint32_t row) { return a->list_texts + row * kRowTextsUnits; }
ucs2_char* RowService(App* a, std::uint32_t row) { return a->list_texts + row * kRowTextsUnits + kRowTextUnits; }
std::uint8_t* RowKind(App* a, std::uint32_t row) { return a->list_kinds + row * kKindBytes; }
std::uint8_t* RowNumber(App* a, std::uint32_t row) {
    return reinterpret_cast<std::uint8_t*>(a->list_numbers) + row * kNumberBytes;
}
std::uint16_t RowTextId(App* a, std::uint32_t row) {
    std::uint16_t id;
    std::memcpy(&id, RowKind(a, row) + 2, 2);
    return id;
}

void SetRow(App* a, std::uint32_t row, std::uint8_t basic_service, bool active, std::uint8_t kind) {
    CopyText(RowService(a, row), kRowTextUnits, ss_bs_text(basic_service));
    CopyTextId(RowStatus(a, row), kRowTextUnits, active ? kTxtActive : kTxtInactive);
    std::uint8_t* k = RowKind(a, row);
    k[0] = kind;
    const std::uint16_t id = kind == kRowNumber ? kTxtRowNumber : kind == kRowNumberDelay ? kTxtRowNumberDelay : 0;
    std::memcpy(k + 2, &id, 2);
}

// The current row's texts for the panel (current row 1-based).
void TakeCurrentRow(App* a) {
    const std::uint32_t row = a->current_row ? a->current_row - 1u : 0u;
    a->row_status_text = RowStatus(a, row);
    a->row_service_text = RowService(a, row);
    a->row_text_id = RowTextId(a, row);
}

const ucs2_char kNoText[] = {0};
OocWord RowTextRef(std::uint16_t id) { return ooc_ptr(id ? TEXT_ID(id) : kNoText); }

// ---- Result texts ----

std::uint16_t ForwardingTitle(const SsResult& r) {
    switch (r.ss_code) {
    case 4: return 2044;
    case 21:
        switch (r.basic_service) {
        case 11: return 2047;
        case 13: return 2046;
        case 20:
        case 25: return 2045;
        default: return 2022;
        }
    case 61: return 2049;
    case 62: return 2050;
    case 67: return 2048;
    default: return 2028;
    }
}

std::uint16_t BarringTitle(std::uint16_t code) {
    switch (code) {
    case 33: return 2000;
    case 35: return 2001;
    case 331: return 2004;
    case 332: return 2003;
    case 351: return 2002;
    default: return 2020;  // 330, 333, 353
    }
}

void ListTitle(App* a, std::uint16_t title) {
    if (!SM_Alloc(&a->list_title, SS_LIST_TITLE_SIZE)) return;
    auto* w = reinterpret_cast<AttrWord*>(a->list_title);
    w[0] = 6;
    w[1] = attr_long(ATTR_TEXT);
    w[2] = ooc_ptr(TEXT_ID(title));
    w[3] = 0xC06B0001;
    w[4] = 0xC06A0002;
    w[5] = 0xC02F0003;
}

void ForwardingList(App* a, const SsResult& r) {
    const std::uint8_t n = r.count > SS_LIST_MAX ? SS_LIST_MAX : r.count;
    for (std::uint8_t i = 0; i < n; ++i) {
        const SsForwardingEntry& e = r.forwarding[i];
        const std::uint8_t kind = e.number_length == 0 ? kRowNone : e.noreply_time == 0 ? kRowNumber : kRowNumberDelay;
        SetRow(a, i, e.basic_service, (e.status & kActive) != 0, kind);
        std::uint8_t* number = RowNumber(a, i);
        std::memcpy(number, e.number, sizeof e.number);
        number[kNumberLengthAt] = e.number_length > sizeof e.number ? sizeof e.number : e.number_length;
        number[kNoReplyAt] = e.noreply_time;
    }
    a->row_count = n;
    a->result_mode = kModeList;
    ListTitle(a, ForwardingTitle(r));
}

void BasicServiceList(App* a, const SsResult& r, std::uint16_t title) {
    const std::uint8_t n = r.count > SS_LIST_MAX ? SS_LIST_MAX : r.count;
    for (std::uint8_t i = 0; i < n; ++i)
        SetRow(a, i, r.basic_services[i], r.operation != SS_REQ_OP_DEACTIVATE, kRowNone);
    a->row_count = n;
    a->result_mode = kModeList;
    ListTitle(a, title);
}

// The text of a status check answer of kind 1: `provisioned_active` when
// provisioned and active, `provisioned` when provisioned only.
std::uint16_t StatusText(std::uint8_t status, std::uint16_t provisioned_active, std::uint16_t provisioned) {
    if (!(status & kProvisioned)) return 2315;
    return (status & kActive) ? provisioned_active : provisioned;
}

// The text builder of the SS code; 0 leaves the text buffer as it was, a
// list sets result mode 40.
std::uint16_t ResultText(App* a, const SsResult& r) {
    const std::uint8_t op = r.operation, kind = r.result_kind, s = r.status;
    const bool p = (s & kProvisioned) != 0;
    if (op == SS_REQ_OP_REGISTER_PASSWORD) return 2374;
    if (DivertCode(r.ss_code)) {
        switch (op) {
        case SS_REQ_OP_ACTIVATE:
        case SS_REQ_OP_REGISTER: return 1843;
        case SS_REQ_OP_DEACTIVATE: return kind == SS_RESULT_KIND_NONE ? 1849 : 1847;
        case SS_REQ_OP_ERASE: return 1847;
        case SS_REQ_OP_INTERROGATE:
            if (kind == SS_RESULT_KIND_STATUS) {
                if (!p) return 2315;
                return (s & kRegistered) && (s & kActive) ? 1844 : 1851;
            }
            if (kind == SS_RESULT_KIND_FORWARDING) return ForwardingList(a, r), 0;
            if (kind == SS_RESULT_KIND_BASIC_SERVICES) return BasicServiceList(a, r, ForwardingTitle(r)), 0;
            return kTxtDone;
        default: return 0;
        }
    }
    if (BarringCode(r.ss_code)) {
        switch (op) {
        case SS_REQ_OP_ACTIVATE: return 1502;
        case SS_REQ_OP_DEACTIVATE: return 1504;
        case SS_REQ_OP_INTERROGATE:
            if (kind == SS_RESULT_KIND_STATUS) return StatusText(s, 1503, 1505);
            if (kind == SS_RESULT_KIND_BASIC_SERVICES) return BasicServiceList(a, r, BarringTitle(r.ss_code)), 0;
            return kTxtDone;
        default: return 0;
        }
    }
    if (r.ss_code == 43) {
        switch (op) {
        case SS_REQ_OP_ACTIVATE: return 1689;
        case SS_REQ_OP_DEACTIVATE: return 1690;
        case SS_REQ_OP_INTERROGATE:
            if (kind == SS_RESULT_KIND_STATUS) return StatusText(s, 1689, 1692);
            if (kind == SS_RESULT_KIND_BASIC_SERVICES) return BasicServiceList(a, r, 2028), 0;
            return kTxtDone;
        default: return 0;
        }
    }
    if (op != SS_REQ_OP_INTERROGATE) return 0;
    switch (r.ss_code) {
    case 30: return kind == SS_RESULT_KIND_STATUS ? (p ? 1774 : 1775) : kTxtDone;
    case 31:
        if (kind == SS_RESULT_KIND_STATUS) return p ? 1777 : 1778;
        if (kind == SS_RESULT_KIND_STATUS_OPTION) return p && r.option != 2 ? 1777 : 1778;
        return kTxtDone;
    case 76: return kind == SS_RESULT_KIND_STATUS ? (p ? 1783 : 1785) : kTxtDone;
    case 77: return kind == SS_RESULT_KIND_STATUS ? (p ? 1786 : 1787) : kTxtDone;
    case 300: return kind == SS_RESULT_KIND_STATUS ? (p ? 465 : 466) : kTxtDone;
    default: return 0;
    }
}

// ---- Messages ----

void SimRequest(App* a, std::initializer_list<std::uint8_t> bytes, std::uint32_t length) {
    std::uint8_t* m = ss_appl_msg(length);
    if (!m) return;
    std::uint32_t k = 0;
    for (std::uint8_t b : bytes) m[k++] = b;
    ss_appl_send(a, SS_APPL_RES_SIM, m);
}

void ShowReturnItem(App* a) {
    if (!a->return_item) return;
    ss_appl_menu_show(a, a->return_item);
    a->return_item = 0;
}

// The constant parameter of indicator_text while the network works.
const AttrWord kWaitingIndication[] = {4, attr_long(ATTR_TEXT), 0, 0xC02F0000};

// ---- The flow ----

void Accepted(App* a) {
    const std::uint8_t t = a->received && a->received_length ? a->received[0] : a->transaction;
    if (t != kTidOwn && t != kTidDialogue) return ss_appl_return_to_idle(a);
    if (SM_Alloc(&a->wait_text, kWaitUnits * sizeof(ucs2_char))) CopyTextId(a->wait_text, kWaitUnits, kTxtWaiting);
    a->wait_graphic = SS_WAIT_GRAPHIC;
    a->indicators_shown = 1;
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_ss_progress()), 0, 0);
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_text()), ooc_ptr(kWaitingIndication), 0);
    a->state = SS_WAITING;
    ss_appl_panel_open(a, SM_REQUEST_OPEN_ANEW, SS_PANEL_WAIT);
}

void WaitLeft(App* a, bool leave) {
    if (leave) a->menu_return_pending = 0;
    ss_appl_release_send(a);
    ss_appl_indicators_remove(a);
    if (a->menu_return_pending == 0) a->return_item = 0;
    a->menu_return_pending = 0;
    ShowReturnItem(a);
    ss_appl_return_to_idle(a);
}

void Result(App* a) {
    const std::uint8_t* p = a->received;
    const std::uint32_t n = a->received_length;
    if (!p || n < 1) return;
    a->transaction = p[0];
    if (a->transaction != kTidOwn && a->transaction != kTidFlagsOnly) return ss_appl_return_to_idle(a);
    ss_appl_indicators_remove(a);
    SM_Alloc(&a->list_texts, SS_LIST_MAX * kRowTextsUnits * sizeof(ucs2_char));
    SM_Alloc(&a->list_kinds, SS_LIST_MAX * kKindBytes);
    SM_Alloc(&a->list_numbers, SS_LIST_MAX * kNumberBytes);
    SM_Alloc(&a->result, sizeof(SsResult));
    if (!a->list_texts || !a->list_kinds || !a->list_numbers || !a->result) return ss_appl_return_to_idle(a);
    std::memset(a->list_kinds, 0, SS_LIST_MAX * kKindBytes);
    std::memset(a->list_numbers, 0, SS_LIST_MAX * kNumberBytes);
    ss_service_resp_show(a, p, n);
    SM_Free(a->result);
    SimRequest(a, {0, SS_SIM_CPHS_REQ, 0x3F}, 3);
    a->state = SS_RESULT_CPHS;
}

// Step 7 of the result: the divert indicator, then the note or the list.
void ResultShow(App* a) {
    if (a->transaction == kTidFlagsOnly) ss_appl_push(a, SS_RP_IDLE);
    else if (a->result_mode == kModeList) ss_appl_push(a, SS_RP_RESULT_LIST);
    else ss_appl_push(a, SS_RP_NOTE_WAIT);
    ss_appl_divert_indicator_update(a);
}

void ResultCphs(App* a) {
    if (a->received && a->received_length >= 4 && a->received[3] == 1) {
        SimRequest(a, {0, SS_SIM_FLAGS_REQ, 0x3A}, 3);
        a->state = SS_RESULT_FLAGS;
        return;
    }
    ResultShow(a);
}

void ResultFlags(App* a) {
    if (a->received && a->received_length >= 4 && a->received[3] == 1) {
        std::uint32_t flags = 0;
        ss_settings_read_field(SS_SET_FLAGS, &flags, 4);
        const std::uint8_t low = (flags & SS_FLAG_LINE1) ? 0x0A : 0x05;
        const std::uint8_t high = a->line2_supported && (flags & SS_FLAG_LINE2) ? 0xA0 : 0x50;
        SimRequest(a, {0, SS_SIM_FLAGS_REQ, 0x39, 0, static_cast<std::uint8_t>(high | low)}, 8);
    }
    ResultShow(a);
}

void Error(App* a) {
    const std::uint8_t* p = a->received;
    const std::uint32_t n = a->received_length;
    if (!p || n < 1) return;
    const std::uint8_t t = p[0];
    if (t != kTidOwn && t != kTidDialogue) return ss_appl_return_to_idle(a);
    ss_appl_indicators_remove(a);
    SsError e{};
    if (!ss_msg_error_resp_unpack(p, n, nullptr, &e)) {
        SimTraceWrite("ss_appl: a short SS_ERROR_RESP dropped\n");
        return ss_appl_return_to_idle(a);
    }
    if (SM_Alloc(&a->error, sizeof(SsError))) std::memcpy(a->error, &e, sizeof e);
    std::uint16_t text = 2317;
    switch (e.kind) {
    case 1: text = 2375; break;
    case 2: text = e.detail1 == 37 || e.detail1 == 38 ? 2375 : e.detail1 == 43 ? 927 : 2317; break;
    case 6: text = 2447; break;
    case 7: text = 2280; break;
    case 8: {
        std::uint32_t flags = 0;
        if (ss_settings_read_field(SS_SET_FLAGS, &flags, 4)) {
            flags &= ~0x0Fu;
            ss_settings_write_field(SS_SET_FLAGS, &flags, 4);
        }
        text = 2280;
        break;
    }
    case 12: text = 1000; break;
    case 13: text = 0; break;
    case 14: text = 2944; break;
    default: break;
    }
    if (!text) {
        ShowReturnItem(a);
        return ss_appl_return_to_idle(a);
    }
    TextBufferId(a, text);
    ss_appl_note_text(a, a->text_buffer);
    ss_appl_note(a, &NOTE_WARNING);
    ss_appl_push(a, SS_RP_SHOW_RETURN_ITEM);
    ss_appl_divert_indicator_update(a);
}

void Notify(App* a) {
    const std::uint8_t* p = a->received;
    SsNotification n{};
    if (!p || !ss_msg_notify_ind_unpack(p, a->received_length, nullptr, &n)) {
        SimTraceWrite("ss_appl: a short SS_NOTIFY_IND dropped\n");
        return;
    }
    if (SM_Alloc(&a->notification, sizeof(SsNotification))) std::memcpy(a->notification, &n, sizeof n);
    const void* note = ss_notify_text(a, n);
    if (!note) return;
    if (note != &NOTE_NOTICE_HEADED) return ss_appl_note(a, note);
    // The heading over the number.
    static const text_param kHeading = text_param_make(TEXT_ID(2915));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(&kHeading), ooc_ptr(a->note_text));
}

// ---- The result list and its detail views ----

void SendRow(App* a) {
    TakeCurrentRow(a);
    PanelApp_SendPanelCommand1(a, 154, ooc_ptr(a->row_service_text));
    PanelApp_SendPanelCommand1(a, 157, ooc_ptr(a->row_status_text));
    PanelApp_SendPanelCommand1(a, 153, RowTextRef(a->row_text_id));
    PanelApp_SendPanelCommand1(a, 155, a->current_row);
}

void OpenList(App* a) {
    a->state = SS_RESULT_LIST;
    TakeCurrentRow(a);
    ss_appl_panel_open(a, SM_REQUEST_OPEN_ANEW, SS_PANEL_RESULT_LIST);
}

void Scroll(App* a) {
    if (!a->row_count || !a->list_texts) return;
    if (a->scroll_direction == 1) a->current_row = a->current_row >= a->row_count ? 1 : a->current_row + 1;
    else if (a->scroll_direction == 2) a->current_row = a->current_row <= 1 ? a->row_count : a->current_row - 1;
    else return;
    SendRow(a);
}

const std::uint8_t* CurrentNumber(App* a) {
    return a->current_row && a->list_numbers ? RowNumber(a, a->current_row - 1u) : nullptr;
}

void NumberToBuffer(App* a) {
    const std::uint8_t* number = CurrentNumber(a);
    if (!number || !SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char))) return;
    NumberText(a->text_buffer, kTextUnits, number, number[kNumberLengthAt]);
}

void DetailTitle(App* a, std::uint16_t id) {
    if (SM_Alloc(&a->detail_title, kDetailUnits * sizeof(ucs2_char))) CopyTextId(a->detail_title, kDetailUnits, id);
}

void NumberView(App* a) {
    a->delay_choice = 0;
    NumberToBuffer(a);
    DetailTitle(a, kTxtNumberTitle);
    a->state = SS_NUMBER_DETAIL;
    ss_appl_panel_open(a, SM_REQUEST_OPEN_ANEW, SS_PANEL_NUMBER_DETAIL);
}

void DelayView(App* a) {
    a->delay_choice = 1;
    const std::uint8_t* number = CurrentNumber(a);
    const std::uint8_t time = number ? number[kNoReplyAt] : 0;
    if (SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char))) {
        if (time >= 5 && time < 35) {
            CopyTextId(a->text_buffer, kTextUnits, kDelayTexts[time / 5 - 1]);
        } else {
            // No text in the delay table: the seconds as they came.
            char digits[4];
            unsigned k = 0, v = time;
            char rev[4];
            do rev[k++] = static_cast<char>('0' + v % 10), v /= 10;
            while (v && k < 3);
            for (unsigned i = 0; i < k; ++i) digits[i] = rev[k - 1 - i];
            digits[k] = 0;
            CopyAscii(a->text_buffer, kTextUnits, digits);
        }
    }
    DetailTitle(a, kTxtDelayTitle);
    a->state = SS_DELAY_DETAIL;
    ss_appl_panel_open(a, SM_REQUEST_OPEN_ANEW, SS_PANEL_DELAY_DETAIL);
}

void Select(App* a) {
    if (!a->current_row || !a->list_kinds) return;
    const std::uint8_t kind = RowKind(a, a->current_row - 1u)[0];
    if (kind == kRowNumberDelay) {
        a->detail_flags[0] = 0;
        a->detail_flags[1] = 1;
        NumberView(a);
    } else if (kind == kRowNumber) {
        NumberToBuffer(a);
        DetailTitle(a, kTxtNumberTitle);
        a->detail_flags[0] = 1;
        a->detail_flags[1] = 0;
        a->state = SS_DETAIL;
        ss_appl_panel_open(a, SM_REQUEST_OPEN_ANEW, SS_PANEL_DETAIL);
    }
}

void ListLeft(App* a, bool clear_return_item) {
    if (clear_return_item) a->return_item = 0;
    ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_text()));
    ShowReturnItem(a);
    ss_appl_return_to_idle(a);
}

// ---- The panels ----

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kChildTitle = 1, kChildLine = 2, kChildText = 3, kChildLeft = 4, kChildRight = 5;
constexpr std::uint16_t kPressed = UI_KEY_PRESS;
constexpr std::uint16_t kKeyEnd = 0xE002, kKeyLeft = 0xE003, kKeyRight = 0xE004, kKeyClear = 0xE006,
                        kKeyUp = 0xE007, kKeyDown = 0xE008;

#define SET_TEXT(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
SET_TEXT(kSetTitle, kChildTitle)
SET_TEXT(kSetLine, kChildLine)
SET_TEXT(kSetText, kChildText)
#undef SET_TEXT
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kLeave, 244)
NOTIFY(kBack, 254)
NOTIFY(kEnd, 144)
NOTIFY(kBackView, 145)
NOTIFY(kToggle, 149)
NOTIFY(kSelect, 152)
#undef NOTIFY
const PanelActionWord kNext[] = {pa_head(PA_NOTIFY, 158, PA_LAST | PA_ONE), 1};
const PanelActionWord kPrevious[] = {pa_head(PA_NOTIFY, 158, PA_LAST | PA_ONE), 2};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {282, UI_KIND_COMMAND, kSetText},
    {kKeyRight | kPressed, UI_KIND_EVENT, kBack},
    {kKeyClear | kPressed, UI_KIND_EVENT, kBack},
    {kKeyEnd | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kListMap[] = {
    {157, UI_KIND_COMMAND, kSetTitle},
    {153, UI_KIND_COMMAND, kSetLine},
    {154, UI_KIND_COMMAND, kSetText},
    {kKeyLeft | kPressed, UI_KIND_EVENT, kSelect},
    {kKeyRight | kPressed, UI_KIND_EVENT, kBackView},
    {kKeyClear | kPressed, UI_KIND_EVENT, kBackView},
    {kKeyUp | kPressed, UI_KIND_EVENT, kPrevious},
    {kKeyDown | kPressed, UI_KIND_EVENT, kNext},
    {kKeyEnd | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kDetailMap[] = {
    {147, UI_KIND_COMMAND, kSetText},
    {148, UI_KIND_COMMAND, kSetTitle},
    {kKeyLeft | kPressed, UI_KIND_EVENT, kToggle},
    {kKeyRight | kPressed, UI_KIND_EVENT, kBackView},
    {kKeyClear | kPressed, UI_KIND_EVENT, kBackView},
    {kKeyEnd | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const AttrWord kTitleAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kNoText), attr_short(0xC031, 1)};
const AttrWord kLineAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
constexpr std::uint16_t kTxtSelect = 2776, kTxtBack = 2731;
const AttrWord* SelectAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtSelect))};
    return a;
}
const AttrWord* BackAttrs() {
    static const AttrWord a[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtBack))};
    return a;
}

const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, 0x03, 0, kTextAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};
const PANEL_CHILD_ENTRY kListChildren[] = {
    {kChildTitle, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    {kChildLine, 0, &LabelWidget_Class.base, 0x02, 0, kLineAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, 0x03, 0, kTextAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, 21, 0, SelectAttrs(), nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};
const PANEL_CHILD_ENTRY kDetailChildren[] = {
    {kChildTitle, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, 0x03, 0, kTextAttrs, nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, BackAttrs(), nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION ss_wait_panel = {kWaitChildren, kWaitMap, kLayout};
const PANEL_DEFINITION ss_result_list_panel = {kListChildren, kListMap, kLayout};
const PANEL_DEFINITION ss_delay_detail_panel = {kDetailChildren, kDetailMap, kLayout};
const PANEL_DEFINITION ss_detail_panel = {kDetailChildren, kDetailMap, kLayout};

// ---- The operations for the flows ----

namespace {
// The submenu of a divert option item's type.
std::uint16_t DivertSubmenu(std::uint16_t item) {
    if (item < 259 || item > 293) return 0;
    return static_cast<std::uint16_t>(SS_ITEM_DIVERT_ALL + (item - 259) / 5);
}
}  // namespace

void ss_appl_request_send(SsAppl* a) {
    ss_appl_send(a, SS_APPL_RES_SS, ss_msg_service_req_new(&a->request));
    std::memset(&a->request, 0, sizeof a->request);
    ss_appl_pop(a);
    ss_appl_pop(a);
    if (const std::uint16_t submenu = DivertSubmenu(a->selected_item)) a->return_item = submenu;
    a->state = SS_REQUEST_SENT;
    a->menu_return_pending = 1;
}

void ss_appl_release_send(SsAppl* a) {
    if (std::uint8_t* m = ss_appl_msg(SS_RELEASE_REQ_LEN)) {
        m[1] = SS_RELEASE_REQ;
        ss_appl_send(a, SS_APPL_RES_SS, m);
    }
}

void ss_appl_note_text(SsAppl* a, const void* text) {
    if (!SM_Alloc(&a->note_text, SS_NOTE_TEXT_SIZE)) return;
    std::memset(a->note_text, 0, SS_NOTE_TEXT_SIZE);
    *a->note_text = text_param_make(text);
}

void ss_appl_note_text_id(SsAppl* a, std::uint16_t text) { ss_appl_note_text(a, TEXT_ID(text)); }

const ucs2_char* ss_appl_text_number(SsAppl* a, std::uint16_t text, std::uint32_t number) {
    if (!SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char))) return nullptr;
    const ucs2_char* formatted = text_format(text_get(TEXT_ID(text), text_current_language), number);
    std::uint32_t k = 0;
    for (; formatted && formatted[k] && k + 1 < kTextUnits; ++k) a->text_buffer[k] = formatted[k];
    a->text_buffer[k] = 0;
    return a->text_buffer;
}

// ---- The answers' displays ----

const ucs2_char* ss_bs_text(std::uint8_t basic_service) {
    static const ucs2_char kQuestion[] = {'?', 0};
    switch (basic_service) {
    case 0: return TEXT_ID(1522);
    case 10: return TEXT_ID(1523);
    case 11: return TEXT_ID(1524);
    case 12: return TEXT_ID(1525);
    case 13: return TEXT_ID(1526);
    case 16: return TEXT_ID(1527);
    case 19: return TEXT_ID(1528);
    case 20: return TEXT_ID(1529);
    case 21: return TEXT_ID(1530);
    case 22: return TEXT_ID(1531);
    case 24: return TEXT_ID(1532);
    case 25: return TEXT_ID(1533);
    case 26: return TEXT_ID(1534);
    case 27: return TEXT_ID(1535);
    case 89: return TEXT_ID(1536);
    default: return kQuestion;
    }
}

void ss_divert_flags_update(SsAppl* a, const SsResult& r) {
    if (r.ss_code != 21 && !(r.ss_code == 2 && r.operation != SS_REQ_OP_ACTIVATE)) return;
    bool line1 = false, line2 = false;
    if (r.result_kind == SS_RESULT_KIND_FORWARDING) {
        const std::uint8_t n = r.count > SS_LIST_MAX ? SS_LIST_MAX : r.count;
        for (std::uint8_t i = 0; i < n; ++i) {
            const SsForwardingEntry& e = r.forwarding[i];
            if (!(e.status & kActive)) continue;
            if (LineOneService(e.basic_service)) line1 = true;
            if (e.basic_service == kLineTwoService) line2 = true;
        }
    } else {
        bool active;
        switch (r.operation) {
        case SS_REQ_OP_ACTIVATE:
        case SS_REQ_OP_REGISTER: active = true; break;
        case SS_REQ_OP_DEACTIVATE:
        case SS_REQ_OP_ERASE: active = false; break;
        case SS_REQ_OP_INTERROGATE:
            active = r.result_kind == SS_RESULT_KIND_STATUS ? (r.status & kActive) != 0 : true;
            break;
        default: return;
        }
        line1 = line2 = active;
    }
    std::uint32_t flags = 0;
    ss_settings_read_field(SS_SET_FLAGS, &flags, 4);
    if (LineOneService(r.basic_service)) flags = line1 ? flags | SS_FLAG_LINE1 : flags & ~SS_FLAG_LINE1;
    else if (r.basic_service == kLineTwoService && a->line2_supported)
        flags = line2 ? flags | SS_FLAG_LINE2 : flags & ~SS_FLAG_LINE2;
    else return;
    ss_settings_write_field(SS_SET_FLAGS, &flags, 4);
}

void ss_service_resp_show(SsAppl* a, const std::uint8_t* payload, std::uint32_t length) {
    a->result_mode = kModeNote;
    a->current_row = 1;
    a->row_count = 0;
    SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char));
    ss_appl_note_text(a, a->text_buffer);
    ListTitle(a, 2028);
    auto* r = reinterpret_cast<SsResult*>(a->result);
    if (!r || !a->list_texts || !a->list_kinds || !a->list_numbers) return;
    std::memset(r, 0, sizeof *r);
    if (!ss_msg_service_resp_unpack(payload, length, nullptr, r)) {
        SimTraceWrite("ss_appl: a short SS_SERVICE_RESP shows the text as it was\n");
        return;
    }
    if (DivertCode(r->ss_code)) ss_divert_flags_update(a, *r);
    if (const std::uint16_t text = ResultText(a, *r); text && a->text_buffer)
        CopyTextId(a->text_buffer, kTextUnits, text);
}

const void* ss_notify_text(SsAppl* a, const SsNotification& n) {
    if (!SM_Alloc(&a->text_buffer, kTextUnits * sizeof(ucs2_char)) || !SM_Alloc(&a->note_text, SS_NOTE_TEXT_SIZE))
        return nullptr;
    auto* w = reinterpret_cast<AttrWord*>(a->note_text);
    // Kind 5: the text and the notice's words; kind 6 adds the second word.
    auto Kind5 = [&] {
        std::memset(w, 0, SS_NOTE_TEXT_SIZE);
        w[0] = 5;
        w[1] = attr_long(ATTR_TEXT);
        w[2] = ooc_ptr(a->text_buffer);
        w[3] = 0xC0450000;
        w[4] = 0x30180000;
    };
    auto Kind6 = [&](AttrWord last) {
        Kind5();
        w[0] = 6;
        w[4] = 0xC0460000;
        w[5] = last;
    };
    Kind5();
    auto Text = [&](std::uint16_t id) { CopyTextId(a->text_buffer, kTextUnits, id); };
    Text(kTxtDone);
    auto Has = [&](unsigned bit) { return (n.presence >> bit & 1u) != 0; };
    if (Has(6)) {
        ss_appl_text_number(a, 1825, n.cug_index);
        return &NOTE_WAIT;
    }
    if (Has(2) && (n.notification & 0x04)) return Text(1670), &NOTE_NOTICE;
    if (Has(2) && (n.notification & 0x03)) return Text(1859), &NOTE_NOTICE;
    const bool active = Has(1) ? (n.status & kActive) != 0 : true;
    if (Has(0) && active) {
        if (n.ss_code == 2 || n.ss_code == 21) return Text(2148), &NOTE_NOTICE;
        if (n.ss_code == 4 || n.ss_code == 61 || n.ss_code == 62 || n.ss_code == 67)
            return Text(2796), Kind6(0x30180000), &NOTE_NOTICE;
        if (BarringCode(n.ss_code)) return Text(1661), Kind6(0x30180000), &NOTE_NOTICE;
    }
    if (Has(7)) return Text(1811), &NOTE_NOTICE;
    if (Has(3)) return Text(2442), &NOTE_NOTICE;
    if (Has(5)) return Text(2440), &NOTE_NOTICE;
    if (Has(4)) return Text(n.call_on_hold ? 2441 : 2439), &NOTE_NOTICE;
    if (Has(0) && n.ss_code == 300) return nullptr;
    if (Has(9) && (n.ect_presence & 0x01) && n.ect_call_state == 0) return Text(2916), &NOTE_NOTICE;
    // The transfer's bits: 0 the call state given, 1 the remote number.
    if (Has(9) && (n.ect_presence & 0x01) && n.ect_call_state != 0) {
        if ((n.ect_presence & 0x02) && (n.presentation == 0 || n.presentation == 3)) {
            NumberText(a->text_buffer, kTextUnits, n.remote_number, sizeof n.remote_number);
            Kind6(0xC01C0001);
            return &NOTE_NOTICE_HEADED;
        }
        return Text(2914), &NOTE_NOTICE;
    }
    return &NOTE_NOTICE;
}

// ---- The entry points ----

void ss_appl_request_event(SsAppl* a, std::uint8_t event) {
    switch (event) {
    case SS_IE_ACCEPTED: Accepted(a); return;
    case SS_IE_WAIT_LEAVE:
        if (a->state == SS_WAITING) WaitLeft(a, true);
        return;
    case SS_IE_WAIT_BACK:
        if (a->state == SS_WAITING) WaitLeft(a, false);
        return;
    case SS_IE_RESULT: Result(a); return;
    case SS_IE_RESULT_CPHS: ResultCphs(a); return;
    case SS_IE_RESULT_FLAGS: ResultFlags(a); return;
    case SS_IE_ERROR: Error(a); return;
    case SS_IE_USSD:
        ss_appl_indicators_remove(a);
        ss_appl_return_to_idle(a);
        return;
    case SS_IE_NOTIFY: Notify(a); return;
    case SS_IE_LIST_SCROLL:
        if (a->state == SS_RESULT_LIST) Scroll(a);
        return;
    case SS_IE_LIST_SELECT:
        if (a->state == SS_RESULT_LIST) Select(a);
        return;
    case SS_IE_LIST_BACK: ListLeft(a, false); return;
    case SS_IE_LIST_KEY: ListLeft(a, true); return;
    case SS_IE_VIEW_TOGGLE:
        if (a->state == SS_DELAY_DETAIL) NumberView(a);
        else if (a->state == SS_NUMBER_DETAIL) DelayView(a);
        return;
    case SS_IE_VIEW_BACK:
    case SS_IE_DETAIL_BACK: OpenList(a); return;
    case SS_IE_VIEW_KEY:
    case SS_IE_DETAIL_KEY: ListLeft(a, true); return;
    default: return;
    }
}

void ss_appl_indicator_continue(SsAppl* a, std::uint16_t point) {
    switch (point) {
    case SS_RP_RESULT_LIST:
        ss_appl_panel_cancel(a);
        ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_text()), ooc_ptr(a->list_title), 0);
        OpenList(a);
        return;
    case SS_RP_NOTE_WAIT:
        ss_appl_note(a, &NOTE_WAIT);
        ShowReturnItem(a);
        ss_appl_return_to_idle(a);
        return;
    case SS_RP_NOTE_NOTICE: ss_appl_note(a, &NOTE_NOTICE); return;
    default: return;
    }
}

const void* ss_appl_panel_descriptor(std::uint8_t panel) {
    switch (panel) {
    case SS_PANEL_CODE_ENTRY:
    case SS_PANEL_PASSWORD_CHANGE:
    case SS_PANEL_CUG_ENTRY: return ss_appl_entry_panel(panel);
    case SS_PANEL_DELAY_DETAIL: return &ss_delay_detail_panel;
    case SS_PANEL_NUMBER_DETAIL:
    case SS_PANEL_DETAIL: return &ss_detail_panel;
    case SS_PANEL_RESULT_LIST: return &ss_result_list_panel;
    case SS_PANEL_WAIT: return &ss_wait_panel;
    default: return nullptr;
    }
}
