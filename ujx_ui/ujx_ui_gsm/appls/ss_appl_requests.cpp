// Requests, results and notifications of the supplementary services
// application: the send step of every service flow, the wait panel while
// the network works and its release, SS_SERVICE_RESP as a note or a result
// list with its detail views, SS_ERROR_RESP as a warning, SS_NOTIFY_IND as
// notes, and the SIM's call-forward flags kept in line with the
// application's divert flags after each result.
#include <cstring>

#include "ss_appl.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = SsAppl;

// Text buffer room in UCS-2 units (200 bytes).
constexpr std::uint32_t kTextUnits = 100;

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

void ss_appl_request_event(SsAppl*, std::uint8_t) {}

void ss_appl_indicator_continue(SsAppl* a, std::uint16_t point) {
    if (point == SS_RP_NOTE_WAIT || point == SS_RP_RESULT_LIST) ss_appl_return_to_idle(a);
}

const void* ss_appl_panel_descriptor(std::uint8_t panel) {
    switch (panel) {
    case SS_PANEL_CODE_ENTRY:
    case SS_PANEL_PASSWORD_CHANGE:
    case SS_PANEL_CUG_ENTRY: return ss_appl_entry_panel(panel);
    default: return nullptr;
    }
}
