// msave_appApplication: the Contacts menu's save and number type functions.
#include "msave_app.h"

#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "editor_app.h"
#include "kmf_params.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "sm_runtime.h"
#include "text.h"

namespace {

using App = msave_appApplication;
// Valid only while g is the first member of the application's block.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

enum : std::uint16_t { EV_START = 1, EV_MENU = 2 };
// Return points of the two flows.
enum : std::uint16_t { RET_SAVE = 1, RET_TYPE = 2 };
constexpr std::uint8_t kNewField = 128, kMemoryInUse = 0xFE, kGeneralNumber = 10;
constexpr std::uint16_t kNewLocation = 0xFFFF;

// The single instance lives in static storage; g_made tells whether it currently exists.
App g_block;
bool g_made = false;

// Menu and Dispatch test app_state while GenApp has its own copy in g.state, so both are set
// together here.
void Become(App* a, std::uint8_t s) { a->g.state = a->app_state = s; }

// Reached when a dialog's create returns null. Nothing has been pushed and the state has not
// changed by then, so the application stays idle and the next menu choice works. The attributes
// sit in the object, so they outlive this call.
void Busy(App* a) {
    SimTraceWrite("msave_app: the dialog runs for another owner\n");
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(MSAVE_APP_TXT_BUSY));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(a->note_attrs), 0);
}

// The idle screen's typed text (at most 48 characters) into `out`, zeroed
// first over `units`.
void TypedText(ucs2_char* out, unsigned units) {
    std::memset(out, 0, units * sizeof(ucs2_char));
    // Without an editor the text stays empty. The length asked for leaves room for the terminator:
    // 49 units ask for 48 characters, 20 units would ask for 19.
    if (void* editor = EditorApp_object())
        ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(out), EDITOR_APP_TEXT_MAX < units ? EDITOR_APP_TEXT_MAX : units - 1);
    out[units - 1] = 0;
}
void ClearTyped() {
    if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_CLEAR_TEXT, 0, 0, 0);
}

// A number field (new, general type) with `number`, empty allowed: the
// save dialog then asks for the name and keeps the empty number.
void AddNumber(kmf_sb_node* fields, const ucs2_char* number) {
    kmf_sb_node* node = kmf_sb_new(PB_FT_NUMBER);
    if (!node) return;
    std::uint8_t* b = kmf_sb_bytes(node);
    b[4] = kNewField;
    b[5] = kGeneralNumber;
    constexpr std::size_t kAt = 10;
    const std::size_t size = kmf_sb_table_size(PB_FT_NUMBER);
    // Units that fit after the 10-byte head, less one for the terminator. A table size of 90 would
    // give (90 - 10) / 2 - 1 = 39; the terminator then lands at byte 88 and ends exactly at 90. A
    // longer number is cut.
    const std::size_t room = size > kAt + 2 ? (size - kAt) / sizeof(ucs2_char) - 1 : 0;
    std::size_t n = 0;
    while (number[n] && n < room && n < EDITOR_APP_TEXT_MAX) ++n;
    if (n) std::memcpy(b + kAt, number, n * sizeof(ucs2_char));
    if (kAt + (n + 1) * sizeof(ucs2_char) <= size) std::memset(b + kAt + n * sizeof(ucs2_char), 0, sizeof(ucs2_char));
    // A node that was not appended still belongs to this function.
    if (!kmf_sb_seq_append(fields, node)) kmf_sb_free(node);
}

void StartSave(App* a, bool typed) {
    // The request block is allocated on first use and kept for later saves;
    // msave_appApplication_forget releases it.
    if (!a->save_request) {
        a->save_request = static_cast<MsaveStart*>(os_block_alloc(sizeof(MsaveStart)));
        if (!a->save_request) return;
        std::memset(a->save_request, 0, sizeof *a->save_request);
    }
    kmf_sb_node* fields = kmf_sb_seq_new();
    if (!fields) return;
    std::uint8_t* h = kmf_sb_bytes(fields);
    h[PB_REC_MEMORY] = kMemoryInUse;
    std::memcpy(h + PB_REC_LOCATION, &kNewLocation, 2);
    if (typed) {
        ucs2_char number[EDITOR_APP_TEXT_MAX + 1];
        TypedText(number, EDITOR_APP_TEXT_MAX + 1);
        AddNumber(fields, number);
    }
    // The dialog is created before the request, the stack or the state is touched, so a refusal
    // only has to free the fields.
    void* dialog = msave_dlgApplication_create(0, a);
    if (!dialog) {
        kmf_sb_seq_free(fields);
        return Busy(a);
    }
    MsaveStart* s = a->save_request;
    // The block still holds the previous save's values, so it is cleared before being filled.
    std::memset(s, 0, sizeof *s);
    s->mode = typed ? MSAVE_MODE_NAME : MSAVE_MODE_NEW;
    s->field_index = kNewField;
    s->fields = fields;
    s->notes = 1;
    s->follow_up = 1;
    // Return point and state are set before the start message. Dispatch accepts a result only in
    // the saving state, and Saved expects to pop RET_SAVE, even if the result came during the
    // send.
    GenApp_Push(&a->g, RET_SAVE);
    a->save_dialog = dialog;
    Become(a, MSAVE_APP_SAVING);
    ooc_send(dialog, MSAVE_DLG_START, ooc_ptr(s), 0, 0);
}

// Same order as StartSave: create the dialog, fill the kept request, push, change state, then
// start. The result comes back to Typed.
void StartType(App* a, std::uint8_t operation, bool typed) {
    if (!a->type_request) {
        a->type_request = static_cast<NbrtypeStart*>(os_block_alloc(sizeof(NbrtypeStart)));
        if (!a->type_request) return;
        std::memset(a->type_request, 0, sizeof *a->type_request);
    }
    void* dialog = nbrtypeApplication_create(0, a);
    if (!dialog) return Busy(a);
    NbrtypeStart* t = a->type_request;
    t->name[0] = 0;
    if (typed) TypedText(t->text, NBRTYPE_TEXT_UNITS);
    else std::memset(t->text, 0, sizeof t->text);
    t->aux = 0;
    t->field_index = kNewField;
    t->operation = operation;
    GenApp_Push(&a->g, RET_TYPE);
    a->type_dialog = dialog;
    Become(a, MSAVE_APP_TYPING);
    ooc_send(dialog, NBRTYPE_START, ooc_ptr(t), 0, 0);
}

// Choices outside the idle state are dropped, so one flow runs at a time. menu_code is remembered
// because Saved and Typed use it to decide about the typed text.
void Menu(App* a, std::uint16_t code) {
    if (a->app_state != MSAVE_APP_IDLE) return;
    switch (code) {
    case MSAVE_APP_MENU_NEW: a->menu_code = code; return StartSave(a, false);
    case MSAVE_APP_MENU_TYPED: a->menu_code = code; return StartSave(a, true);
    case MSAVE_APP_MENU_TYPE: a->menu_code = code; return StartType(a, 14, false);
    case MSAVE_APP_MENU_TYPE_6: a->menu_code = code; return StartType(a, 6, false);
    case MSAVE_APP_MENU_TYPE_TYPED: a->menu_code = code; return StartType(a, 11, true);
    default: return;
    }
}

// Ends a save. Going back keeps the typed text and does not report the menu as done; every other
// outcome, a null result included, clears text that came from the idle screen and finishes the
// menu. The result record is owned here.
void Saved(App* a, MsaveResult* r) {
    a->save_result = r;
    const bool back = r && r->code == MSAVE_BACK;
    if (!back && a->menu_code == MSAVE_APP_MENU_TYPED) ClearTyped();
    if (r) {
        // The entry goes first, since its pointer is inside the record freed next.
        if (r->entry) kmf_sb_seq_free(r->entry);
        os_block_dealloc(r);
    }
    a->save_result = nullptr;
    if (a->save_request && a->save_request->fields) kmf_sb_seq_free(a->save_request->fields);
    // Cleared so that msave_appApplication_forget does not free the same fields again.
    if (a->save_request) a->save_request->fields = nullptr;
    a->save_dialog = nullptr;
    if (GenApp_Pop(&a->g) != RET_SAVE) return;
    if (!back) CFrame_MenuDone(a);
    Become(a, MSAVE_APP_IDLE);
}

// Ends a type flow. Unlike a save result, this record stays the dialog's, so only its code is
// copied out and nothing is freed. A null result counts as NBRTYPE_NO_ENTRY.
void Typed(App* a, NbrtypeResult* r) {
    a->type_result = r;
    const std::uint8_t code = r ? r->code : NBRTYPE_NO_ENTRY;
    a->type_result = nullptr;  // the dialog's
    a->type_dialog = nullptr;
    const bool again = a->menu_code == MSAVE_APP_MENU_TYPE_TYPED;
    if (code == NBRTYPE_BACK) {
        if (GenApp_Pop(&a->g) == RET_TYPE) Become(a, MSAVE_APP_IDLE);
        return;
    }
    // With no entry the typed text is kept, and the menu is notified with the same code below.
    if (again && code != NBRTYPE_NO_ENTRY) ClearTyped();
    if (GenApp_Pop(&a->g) != RET_TYPE) return;
    CFrame_MenuDone(a);
    if (again && code == NBRTYPE_NO_ENTRY) SM_MenuNotify(a, MSAVE_APP_MENU_TYPE_TYPED);
    Become(a, MSAVE_APP_IDLE);
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    App* a = Self(g);
    switch (event) {
    case EV_START: return Become(a, MSAVE_APP_IDLE);
    case EV_MENU: return Menu(a, static_cast<std::uint16_t>(x1));
    case MSAVE_DLG_RESULT: {
        auto* r = ooc_as<MsaveResult>(x1);
        // In a save the record passes to Saved, which frees it; otherwise it is freed here, so
        // either way it is released once.
        if (a->app_state == MSAVE_APP_SAVING) return Saved(a, r);
        // Not in a save: nothing waits for it; the record is the owner's.
        if (r) {
            if (r->entry) kmf_sb_seq_free(r->entry);
            os_block_dealloc(r);
        }
        return;
    }
    case NBRTYPE_RESULT:
        // A result outside the typing state is ignored without freeing, as the record is not ours.
        if (a->app_state == MSAVE_APP_TYPING) Typed(a, ooc_as<NbrtypeResult>(x1));
        return;
    default: return;
    }
}

// Menu activation is routed in the idle state only; the zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, MSAVE_APP_IDLE, EV_MENU},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&msave_appApplication_Class, nullptr, offsetof(msave_appApplication, stack), 2, false, nullptr, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, nullptr, nullptr, nullptr, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Both dialogs' results enter through CFrame_Event and are handled in Dispatch. The two menu
// messages mapped to Ignored just answer 0.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {MSAVE_DLG_RESULT, CFrame_Event},
    {NBRTYPE_RESULT, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null row: 8 rows give 7 events.
const OocClass msave_appApplication_Class = {&msave_appApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(msave_appApplication), "msave_appApplication"};

void msave_appApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
// Null before creation and again after msave_appApplication_forget, so callers must check.
msave_appApplication* msave_appApplication_instance() { return g_made ? &g_block : nullptr; }
void msave_appApplication_forget() {
    if (g_made) {
        // Fields still attached belong to a save that has not ended; they are freed before the
        // request that points to them.
        if (g_block.save_request) {
            if (g_block.save_request->fields) kmf_sb_seq_free(g_block.save_request->fields);
            os_block_dealloc(g_block.save_request);
        }
        if (g_block.type_request) os_block_dealloc(g_block.type_request);
    }
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
