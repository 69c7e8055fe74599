// Call waiting, own number presentation and the closed user group. Call
// waiting is the network's: its activation, cancellation and status check
// go out through the request step. The own number presentation (network
// default, on, off) and the closed user group (off, an index, preferential)
// are the phone's: they live in the settings store (items 9 and 8), where
// the call applications read them, and show as the labels and marks of
// items 207 and 225; the CUG index also as the idle screen's soft
// indication, once the store reports the change.
#include <cstring>

#include "SimTrace.h"
#include "query_code_panel.h"
#include "query_number_panel.h"
#include "ss_appl.h"

namespace {

using App = SsAppl;

// Return points of these flows.
constexpr std::uint16_t kRpWaitingRequest = 11;
constexpr std::uint16_t kRpCugStored = 16;

constexpr std::uint16_t kSsCodeWaiting = 43;
constexpr std::uint8_t kLine2Service = 89;

// The notes after a store write: own number by the value chosen, CUG off,
// preferential and an index; an index out of range; a write the store
// refused.
constexpr std::uint16_t kTxtOwnNumber[] = {2512, 2511, 2510};
constexpr std::uint16_t kTxtCugOff = 1821, kTxtCugPreferential = 1827, kTxtCugIndex = 1824;
constexpr std::uint16_t kTxtCugInvalid = 1822;
constexpr std::uint16_t kTxtStoreRefused = 2316;

constexpr std::uint16_t kCugIndexMax = 0x7FFF;
constexpr std::uint32_t kCugEntryUnits = 6;     // five digits and the terminator (12 bytes)

// What the CUG flow changed before the store answers: the setting and the
// last index as they were, put back when the store refuses the write. One
// instance of the application, one flow at a time.
struct CugBefore {
    std::uint16_t setting;
    std::uint16_t index;
    bool index_cleared;
};
CugBefore g_cug_before{};

// The store's write answer {t, 0x05, item, status}: 0 written. An answer
// without its status counts as refused.
bool StoreRefused(const App* a) {
    const std::uint8_t* p = a->received;
    return !p || a->received_length < 4 || p[3] != 0;
}

void StoreCug(App* a) {
    const std::uint8_t value[] = {static_cast<std::uint8_t>(a->cug_setting >> 8),
                                  static_cast<std::uint8_t>(a->cug_setting)};
    a->state = SS_STORE_CUG;
    ss_appl_store_write(a, SS_STORE_ITEM_CUG, value, sizeof value);
}

// ---- Call waiting ----

void WaitingRequest(App* a, std::uint8_t operation) {
    ss_appl_push(a, kRpWaitingRequest);
    std::memset(&a->request, 0, sizeof a->request);
    a->request.operation = operation;
    a->request.ss_code = kSsCodeWaiting;
    a->request.basic_service = a->selected_line == 1 && a->line2_supported ? kLine2Service : 0;
    a->request.info_kind = SS_INFO_NONE;
    a->return_item = SS_ITEM_WAITING;
    ss_appl_request_send(a);
}

// ---- Own number presentation ----

void OwnNumberChosen(App* a, std::uint8_t value) {
    a->quiet_store = 0;
    a->option_group = 86;
    a->return_item = 0;
    ss_appl_note_text_id(a, kTxtOwnNumber[value]);
    static constexpr std::uint16_t kLabels[] = {SS_TXT_OWN_DEFAULT, SS_TXT_OWN_ON, SS_TXT_OWN_OFF};
    ss_appl_menu_label(a, SS_ITEM_OWN_NUMBER, kLabels[value]);
    a->state = SS_STORE_OWN_NUMBER;
    ss_appl_store_write(a, SS_STORE_ITEM_OWN_NUMBER, &value, 1);
}

void OwnNumberStored(App* a) {
    if (StoreRefused(a)) {
        // The store keeps the setting it had: so do the label and the mark.
        SimTraceWrite("ss_appl: the store refused the own number setting\n");
        ss_appl_note_text_id(a, kTxtStoreRefused);
        ss_appl_note(a, &NOTE_WARNING);
        ss_appl_own_number_menu_set(a);
    } else {
        ss_appl_note(a, &NOTE_WAIT);
    }
    ss_appl_menu_show(a, SS_ITEM_OWN_NUMBER);
    ss_appl_return_to_idle(a);
}

// ---- Closed user group ----

ucs2_char* CugEntryText(App* a) {
    if (!a->cug_entry_text) a->cug_entry_text = SM_AllocZeroed<ucs2_char>(kCugEntryUnits);
    return a->cug_entry_text;
}

void OpenCugEntry(App* a) {
    a->panel_to_reopen = SS_REOPEN_CUG;
    a->state = SS_CUG_INDEX_ENTRY;
    ss_appl_panel_open(a, SM_REQUEST_OPEN, SS_PANEL_CUG_ENTRY);
}

void Remember(App* a) {
    g_cug_before.setting = a->cug_setting;
    g_cug_before.index_cleared = false;
}

// The setting `a->cug_setting` labelled, marked and written, its note text
// already set.
void CugStore(App* a) {
    ss_appl_push(a, kRpCugStored);
    ss_appl_cug_menu_set(a);
    StoreCug(a);
}

// The index typed, as its value; false when it is not a number of 0 to
// 32767 (an empty text is 0).
bool IndexOf(const ucs2_char* text, std::uint16_t* value) {
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; text && text[k]; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        v = v * 10 + (text[k] - '0');
        if (v > kCugIndexMax) return false;
    }
    *value = static_cast<std::uint16_t>(v);
    return true;
}

void CugTyped(App* a) {
    a->panel_to_reopen = SS_REOPEN_NONE;
    std::uint16_t value = 0;
    if (!IndexOf(a->cug_entry_text, &value)) {
        ss_appl_note_text_id(a, kTxtCugInvalid);
        ss_appl_note(a, &NOTE_WARNING);
        OpenCugEntry(a);
        return;
    }
    Remember(a);
    if (value == 0) {
        std::uint16_t index = 0;
        g_cug_before.index_cleared = ss_settings_read_field(SS_SET_CUG_INDEX, &index, 2);
        g_cug_before.index = index;
        const std::uint16_t zero = 0;
        ss_settings_write_field(SS_SET_CUG_INDEX, &zero, 2);
    }
    a->option_group = 75;
    a->cug_setting = value;
    if (const ucs2_char* text = ss_appl_text_number(a, kTxtCugIndex, value)) ss_appl_note_text(a, text);
    CugStore(a);
}

void CugEntryLeft(App* a, bool leave) {
    if (leave) a->return_item = 0;
    if (a->cug_setting == SS_CUG_OFF) ss_appl_menu_mark(a, SS_ITEM_CUG_OFF);
    else if (a->cug_setting == SS_CUG_PREFERENTIAL) ss_appl_menu_mark(a, SS_ITEM_CUG_PREFERENTIAL);
    else ss_appl_menu_mark(a, SS_ITEM_CUG_INDEX);
    a->panel_to_reopen = SS_REOPEN_NONE;
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void CugStored(App* a) {
    if (StoreRefused(a)) {
        // The store keeps the setting it had: so do the application, the
        // label, the mark and the last index.
        SimTraceWrite("ss_appl: the store refused the closed user group setting\n");
        a->cug_setting = g_cug_before.setting;
        if (g_cug_before.index_cleared) ss_settings_write_field(SS_SET_CUG_INDEX, &g_cug_before.index, 2);
        ss_appl_cug_menu_set(a);
        ss_appl_note_text_id(a, kTxtStoreRefused);
        ss_appl_menu_show(a, SS_ITEM_CUG);
        ss_appl_note(a, &NOTE_WARNING);
    } else {
        ss_appl_menu_show(a, SS_ITEM_CUG);
        ss_appl_note(a, &NOTE_WAIT);
    }
    g_cug_before = CugBefore{};
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

}  // namespace

void ss_appl_settings_select(SsAppl* a) {
    switch (a->selected_item) {
    case 204: WaitingRequest(a, SS_REQ_OP_ACTIVATE); return;
    case 205: WaitingRequest(a, SS_REQ_OP_DEACTIVATE); return;
    case 206: WaitingRequest(a, SS_REQ_OP_INTERROGATE); return;
    case SS_ITEM_OWN_DEFAULT: OwnNumberChosen(a, 0); return;
    case SS_ITEM_OWN_ON: OwnNumberChosen(a, 1); return;
    case SS_ITEM_OWN_OFF: OwnNumberChosen(a, 2); return;
    default:
        ss_appl_pop(a);
        ss_appl_return_to_idle(a);
        return;
    }
}

void ss_appl_cug_select(SsAppl* a) {
    ucs2_char* entry = CugEntryText(a);
    switch (a->selected_item) {
    case SS_ITEM_CUG_OFF:
    case SS_ITEM_CUG_PREFERENTIAL: {
        const bool off = a->selected_item == SS_ITEM_CUG_OFF;
        Remember(a);
        a->cug_setting = off ? SS_CUG_OFF : SS_CUG_PREFERENTIAL;
        a->option_group = 72;
        ss_appl_note_text_id(a, off ? kTxtCugOff : kTxtCugPreferential);
        CugStore(a);
        return;
    }
    case SS_ITEM_CUG_INDEX: {
        // The entry opens with the last index typed (empty for none).
        std::uint16_t index = 0;
        if (!ss_settings_read_field(SS_SET_CUG_INDEX, &index, 2) || index > kCugIndexMax) index = 0;
        if (entry) {
            std::memset(entry, 0, kCugEntryUnits * sizeof(ucs2_char));
            char digits[kCugEntryUnits];
            unsigned n = 0;
            for (unsigned v = index; v && n + 1 < kCugEntryUnits; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
            for (unsigned k = 0; k < n; ++k) entry[k] = static_cast<ucs2_char>(digits[n - 1 - k]);
        }
        OpenCugEntry(a);
        return;
    }
    default:
        ss_appl_pop(a);
        ss_appl_return_to_idle(a);
        return;
    }
}

void ss_appl_cug_event(SsAppl* a, std::uint8_t event) {
    if (a->state != SS_CUG_INDEX_ENTRY) return;
    switch (event) {
    case SS_IE_CUG_TYPED: CugTyped(a); break;
    case SS_IE_CUG_LEAVE: CugEntryLeft(a, true); break;
    case SS_IE_CUG_BACK: CugEntryLeft(a, false); break;
    default: break;
    }
}

void ss_appl_store_written(SsAppl* a, std::uint8_t event, std::uint16_t point) {
    // A return point these flows did not push ends the handling here.
    if (event == SS_IE_OWN_NUMBER_STORED && point == SS_RP_SELECT_SETTINGS) OwnNumberStored(a);
    else if (event == SS_IE_CUG_STORED && point == kRpCugStored) CugStored(a);
}

void ss_appl_entry_reopen(SsAppl* a, std::uint8_t which) {
    switch (which) {
    case SS_REOPEN_CODE:
        a->panel_to_reopen = SS_REOPEN_CODE;
        a->state = SS_PASSWORD_ENTRY;
        ss_appl_panel_open(a, SM_REQUEST_OPEN, SS_PANEL_CODE_ENTRY);
        break;
    case SS_REOPEN_CHANGE:
        a->panel_to_reopen = SS_REOPEN_CHANGE;
        a->state = SS_PASSWORD_CHANGE;
        ss_appl_panel_open(a, SM_REQUEST_OPEN, SS_PANEL_PASSWORD_CHANGE);
        break;
    case SS_REOPEN_CUG: OpenCugEntry(a); break;
    default: ss_appl_return_to_idle(a); break;
    }
}

// ---- The entry panels ----
// The barring password's code entry (panels 12 and 13) and the CUG index's
// number entry (panel 14): the UI platform's code and number entry panels.
// The application configures them when they have opened (prompt, length,
// soft keys, editor mode, initial text) and takes their notifications: 280
// with the code, 255 with the index, 244 and 254 to leave.
const void* ss_appl_entry_panel(std::uint8_t panel) {
    switch (panel) {
    case SS_PANEL_CODE_ENTRY:
    case SS_PANEL_PASSWORD_CHANGE: return &QUERY_CODE_PANEL;
    case SS_PANEL_CUG_ENTRY: return &QUERY_NUMBER_PANEL;
    default: return nullptr;
    }
}
