// Call barring and the barring password. Each of the five barring types
// can be activated, cancelled or checked; all barrings can be cancelled at
// once. Activating and cancelling take the 4-digit barring password from
// the code entry panel (panel 12); the password change takes the old
// password, the new one and the new one again from the same entry
// (panel 13). The requests go out through the request step; their answers
// are shown as every SS answer is.
#include <cstring>

#include "ss_appl.h"

namespace {

using App = SsAppl;

// Return points of the barring flows.
constexpr std::uint16_t kRpBarringRequest = 13;
constexpr std::uint16_t kRpBarringStatus = 14;
constexpr std::uint16_t kRpPasswordRequest = 15;

// Texts: the refusal of a code that is not four characters, the password
// change's three prompts and its mismatch (the code entry's own prompt is
// set by the frame when the panel has opened).
constexpr std::uint16_t kTxtCodeRefused = 2375;
constexpr std::uint16_t kTxtOldPassword = 2330;
constexpr std::uint16_t kTxtNewPassword = 2284;
constexpr std::uint16_t kTxtNewAgain = 2957;
constexpr std::uint16_t kTxtMismatch = 926;

constexpr std::uint32_t kCodeRoom = 10;  // four characters and more room than the panel gives
constexpr std::uint32_t kPasswordLength = 4;
constexpr std::uint8_t kLine2Service = 89;

// One barring item: its operation, its GSM 02.30 code and the submenu the
// menu shows when the flow ends.
struct BarringRow {
    std::uint16_t item;
    std::uint8_t operation;
    std::uint16_t code;
    std::uint16_t submenu;
};
constexpr BarringRow kRows[] = {
    {155, SS_REQ_OP_ACTIVATE, 33, 154},   {156, SS_REQ_OP_DEACTIVATE, 33, 154},
    {157, SS_REQ_OP_INTERROGATE, 33, 154}, {159, SS_REQ_OP_ACTIVATE, 331, 158},
    {160, SS_REQ_OP_DEACTIVATE, 331, 158}, {161, SS_REQ_OP_INTERROGATE, 331, 158},
    {163, SS_REQ_OP_ACTIVATE, 332, 162},   {164, SS_REQ_OP_DEACTIVATE, 332, 162},
    {165, SS_REQ_OP_INTERROGATE, 332, 162}, {167, SS_REQ_OP_ACTIVATE, 35, 166},
    {168, SS_REQ_OP_DEACTIVATE, 35, 166},  {169, SS_REQ_OP_INTERROGATE, 35, 166},
    {171, SS_REQ_OP_ACTIVATE, 351, 170},   {172, SS_REQ_OP_DEACTIVATE, 351, 170},
    {173, SS_REQ_OP_INTERROGATE, 351, 170}, {174, SS_REQ_OP_DEACTIVATE, 330, 174},
};

const BarringRow* RowOf(std::uint16_t item) {
    for (const BarringRow& r : kRows)
        if (r.item == item) return &r;
    return nullptr;
}

bool Line2InUse(const App* a) { return a->selected_line == 1 && a->line2_supported != 0; }

void NoteWarning(App* a, std::uint16_t text) {
    ss_appl_note_text_id(a, text);
    ss_appl_note(a, &NOTE_WARNING);
}

char* Buffer(char** slot) {
    if (!SM_Alloc(slot, kCodeRoom)) return nullptr;
    return *slot;
}

void Clear(char* code) {
    if (code) std::memset(code, 0, kCodeRoom);
}

bool FourCharacters(const char* code) { return code && std::strlen(code) == kPasswordLength; }

void PutPassword(std::uint8_t* at, const char* code) {
    for (std::uint32_t k = 0; k < kPasswordLength; ++k) at[k] = static_cast<std::uint8_t>(code ? code[k] : 0);
}

// The code entry of an activation or cancellation (panel 12).
void OpenCodeEntry(App* a) {
    a->panel_to_reopen = SS_REOPEN_CODE;
    a->state = SS_PASSWORD_ENTRY;
    ss_appl_panel_open(a, SM_REQUEST_OPEN, SS_PANEL_CODE_ENTRY);
}

// The password change's entry (panel 13) with the prompt of its step.
void OpenChangeEntry(App* a) {
    a->panel_to_reopen = SS_REOPEN_CHANGE;
    a->state = SS_PASSWORD_CHANGE;
    ss_appl_panel_open(a, SM_REQUEST_OPEN, SS_PANEL_PASSWORD_CHANGE);
}

void RequestOf(App* a, const BarringRow& r, std::uint8_t basic_service) {
    std::memset(&a->request, 0, sizeof a->request);
    a->request.operation = r.operation;
    a->request.ss_code = r.code;
    a->request.basic_service = basic_service;
    a->request.info_kind = SS_INFO_PASSWORD;
    a->return_item = r.submenu;
}

// The password typed for an activation or cancellation.
void CodeTyped(App* a) {
    a->panel_to_reopen = SS_REOPEN_NONE;
    const BarringRow* r = RowOf(a->selected_item);
    if (!r || r->operation == SS_REQ_OP_INTERROGATE) return;
    if (!FourCharacters(a->entered_code)) {
        Clear(Buffer(&a->entered_code));
        NoteWarning(a, kTxtCodeRefused);
        OpenCodeEntry(a);
        return;
    }
    ss_appl_push(a, kRpBarringRequest);
    RequestOf(a, *r, Line2InUse(a) ? kLine2Service : 0);
    PutPassword(a->request.info, a->entered_code);
    ss_appl_request_send(a);
}

void CodeEntryLeft(App* a, bool back) {
    a->return_item = 0;
    if (back) ss_appl_menu_show(a, a->selected_item);
    a->panel_to_reopen = SS_REOPEN_NONE;
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

// The step of the password change, kept as its prompt.
void ChangeTyped(App* a) {
    a->panel_to_reopen = SS_REOPEN_NONE;
    char* entered = a->entered_code;
    if (!FourCharacters(entered)) {
        Clear(Buffer(&a->entered_code));
        NoteWarning(a, kTxtCodeRefused);
        OpenChangeEntry(a);
        return;
    }
    switch (a->prompt) {
    case kTxtOldPassword:
        if (char* old = Buffer(&a->old_password)) std::memcpy(old, entered, kCodeRoom);
        a->prompt = kTxtNewPassword;
        OpenChangeEntry(a);
        return;
    case kTxtNewPassword:
        if (char* fresh = Buffer(&a->new_password)) std::memcpy(fresh, entered, kCodeRoom);
        a->prompt = kTxtNewAgain;
        OpenChangeEntry(a);
        return;
    case kTxtNewAgain:
        if (!a->new_password || std::strcmp(entered, a->new_password) != 0) {
            a->prompt = kTxtNewPassword;
            Clear(entered);
            NoteWarning(a, kTxtMismatch);
            OpenChangeEntry(a);
            return;
        }
        break;
    default: return;
    }
    ss_appl_push(a, kRpPasswordRequest);
    std::memset(&a->request, 0, sizeof a->request);
    a->request.operation = SS_REQ_OP_REGISTER_PASSWORD;
    a->request.ss_code = 0;
    a->request.basic_service = 0;
    a->request.info_kind = SS_INFO_PASSWORD_CHANGE;
    PutPassword(a->request.info, a->old_password);
    PutPassword(a->request.info + kPasswordLength, a->new_password);
    PutPassword(a->request.info + 2 * kPasswordLength, entered);
    ss_appl_request_send(a);
}

}  // namespace

bool ss_appl_barring_item(std::uint16_t item) { return RowOf(item) != nullptr; }

void ss_appl_barring_select(SsAppl* a) {
    const BarringRow* r = RowOf(a->selected_item);
    if (!r) {
        ss_appl_pop(a);
        ss_appl_return_to_idle(a);
        return;
    }
    if (r->operation != SS_REQ_OP_INTERROGATE) {
        Clear(Buffer(&a->entered_code));
        OpenCodeEntry(a);
        return;
    }
    // A status check: no password; the line 2 service only for the
    // incoming calls when roaming.
    ss_appl_push(a, kRpBarringStatus);
    RequestOf(a, *r, r->item == 173 && Line2InUse(a) ? kLine2Service : 0);
    ss_appl_request_send(a);
}

void ss_appl_password_change(SsAppl* a) {
    a->prompt = kTxtOldPassword;
    Clear(Buffer(&a->old_password));
    Clear(Buffer(&a->new_password));
    Clear(Buffer(&a->entered_code));
    OpenChangeEntry(a);
}

void ss_appl_password_event(SsAppl* a, std::uint8_t event) {
    switch (event) {
    case SS_IE_CODE_TYPED:
        if (a->state == SS_PASSWORD_ENTRY) CodeTyped(a);
        break;
    case SS_IE_CODE_LEAVE:
    case SS_IE_CODE_BACK:
        if (a->state == SS_PASSWORD_ENTRY) CodeEntryLeft(a, event == SS_IE_CODE_BACK);
        break;
    case SS_IE_CHANGE_TYPED:
        if (a->state == SS_PASSWORD_CHANGE) ChangeTyped(a);
        break;
    case SS_IE_CHANGE_LEAVE:
        if (a->state == SS_PASSWORD_CHANGE) {
            a->return_item = 0;
            a->panel_to_reopen = SS_REOPEN_NONE;
            ss_appl_pop(a);
            ss_appl_return_to_idle(a);
        }
        break;
    default: break;
    }
}
