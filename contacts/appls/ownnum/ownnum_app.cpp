// own_number_displayApplication: the own numbers of the SIM through the
// phonebook browser, a number view and the dialler.
#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "ownnum.h"
#include "panel_app.h"
#include "pb_field.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using App = own_number_displayApplication;
// The cast holds because g is the first member of the struct, so the GenApp and the whole
// application share one address; g must stay first.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// These share one switch in Dispatch with MBR_RESULT and DialCommonDone, so a new value must not
// equal either of those ids.
enum : std::uint16_t { EV_START = 1, EV_SERVICE_TABLE, EV_MENU, EV_PANEL, EV_NOTE_ENDED };
// The panel owner state of the number view.
constexpr std::uint8_t kContentView = 1;

App g_block;
// The block is static storage and has an address even when no object lives in it, so this flag is
// what tells instance() to return null.
bool g_made = false;

// ---- The number view panel: a heading (the name), the number and the
// soft key; OK calls, Back and Clear go back, the end key leaves. ----
constexpr std::uint16_t kLayout = 557;
// The 1 here and the 2 in kNumber are child ids from kViewChildren. The text itself travels with
// the command: Fill passes it as the last argument.
const PanelActionWord kName[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kNumber[] = {pa_head(2, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
const PanelActionWord kCall[] = {pa_head(PA_NOTIFY, OWNNUM_NTF_CALL, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, OWNNUM_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kLeave[] = {pa_head(PA_NOTIFY, OWNNUM_NTF_LEAVE, PA_LAST | PA_NONE)};
// The call and back keys act on press, the leave key on release. The row flagged PANEL_MAP_LAST
// ends the live rows, so a new row belongs before it.
const PANEL_MAP_ENTRY kViewMap[] = {
    {OWNNUM_CMD_NAME, UI_KIND_COMMAND, kName},
    {OWNNUM_CMD_NUMBER, UI_KIND_COMMAND, kNumber},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kCall},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
// Both labels start from this list; their real texts arrive later, when Fill runs.
const AttrWord kRowAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kViewChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kRowAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02 | PANEL_ZONE_LAST, 0, kRowAttrs, nullptr, 0},
};
const PANEL_DEFINITION kViewPanel = {kViewChildren, kViewMap, kLayout};

// Writes the state to both the GenApp part and app_state, which the handlers below test; changing
// only one would let them drift apart. last_rest follows for six states only: SERVICE_CHECK and
// UNAVAILABLE leave it as it was.
void Enter(App* a, std::uint8_t s) {
    a->g.state = a->app_state = s;
    if (s == OWNNUM_S_BROWSING || s == OWNNUM_S_DIALLING || s == OWNNUM_S_ERROR_NOTE ||
        s == OWNNUM_S_NO_NUMBER_NOTE || s == OWNNUM_S_NUMBER_VIEW || s == OWNNUM_S_IDLE)
        a->last_rest = s;
}

// The application owns entry and position once Browsed has taken them from a result. Nulling them
// makes a second call harmless.
void FreeKept(App* a) {
    if (a->entry) kmf_sb_seq_free(a->entry), a->entry = nullptr;
    if (a->position) os_block_dealloc(a->position), a->position = nullptr;
}
// Common way back to rest. keep_browse is cleared along with the position, since the next Browse
// would otherwise try to resume from a position that is gone.
void IdleStep(App* a) {
    FreeKept(a);
    a->keep_browse = 0;
    Enter(a, OWNNUM_S_IDLE);
}

// The attribute list sits in the application, not on the stack, because its address goes out with
// the message.
void Note(App* a, std::uint16_t text, std::uint8_t state) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    // The state is set before the send, as PanelNotified drops a note's end that arrives in any
    // state other than the two note states.
    Enter(a, state);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(a->note_attrs), 0);
}

// ---- Availability ----

// The SIM server's answer status while it has not read the card yet.
constexpr std::uint8_t kSimNotReady = 0xFB;
// The service table is asked for again this long after a "not ready"
// answer (ticks of 5 ms): the UI task starts before the card is read.
constexpr std::uint16_t kAskAgainTicks = 200;
constexpr std::uint8_t kTimerAskAgain = 1;

// Sends the three-byte request; the answer comes back under key 0x14 and kRoutes turns it into
// EV_SERVICE_TABLE. With no buffer the state becomes UNAVAILABLE, in which table answers, timer
// expiries and menu selections are all ignored.
void AskTable(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (!m) return Enter(a, OWNNUM_S_UNAVAILABLE);
    m[0] = 0;
    m[1] = 0x13;
    m[2] = 0x11;
    // Must come before the send, because Dispatch accepts a table only in this state.
    Enter(a, OWNNUM_S_SERVICE_CHECK);
    CM_ComMgr_SendToResource(CFRAME_RES_SIM, a, m);
}

// Expects that nothing is held yet: the pointers are set to null without being freed.
void Start(App* a) {
    a->keep_browse = 0;
    a->position = nullptr;
    a->entry = nullptr;
    AskTable(a);
}

// Byte 4 is a hide flag, so it is 0 to show the row and 1 to hide it. If no buffer can be had, the
// row stays as it was.
void MenuItem(App* a, bool shown) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint8_t b[8] = {0, 5, 0, OWNNUM_MENU_CODE, static_cast<std::uint8_t>(shown ? 0 : 1), 0, 0, 0};
    std::memcpy(m, b, sizeof b);
    CM_ComMgr_SendToResource(CFRAME_RES_MENU, a, m);
}

// The table starts at byte 4, after a header whose byte 3 is the status. Status 0xFB returns early
// with the row untouched and the state still SERVICE_CHECK, and starts a timer of 200 ticks of 5
// ms, which is one second. A null payload counts as a table without the service and hides the row.
void ServiceTable(App* a, const std::uint8_t* payload, std::uint32_t length) {
    // Not an answer about the card: the server has not read it yet.
    if (payload && length >= 4 && payload[3] == kSimNotReady)
        return GenApp_StartTimer(&a->g, kAskAgainTicks, kTimerAskAgain);
    std::memset(a->service_table, 0, sizeof a->service_table);
    // Copies at most 12 bytes: an answer of 7 bytes gives 3 table bytes and leaves 9 zeros, one of
    // 20 bytes gives 12 and drops the other 4.
    if (payload && length > 4)
        std::memcpy(a->service_table, payload + 4, length - 4 < 12 ? length - 4 : 12);
    // Judged on the message with its real length, not on the padded copy, so a table of fewer than
    // three bytes is refused by the length test.
    const bool offered = payload && length > 4 && ownnum_service_offered(payload + 4, length - 4);
    MenuItem(a, offered);
    if (offered) {
        Enter(a, OWNNUM_S_IDLE);
    } else {
        SimTraceWrite("ownnum: no own numbers on the SIM\n");
        Enter(a, OWNNUM_S_UNAVAILABLE);
    }
}

// ---- Browsing ----

void Browse(App* a) {
    // The entry is dropped on every new browse, but the position survives while keep_browse is
    // set, so that returning from the number view can resume the list where it was.
    if (a->entry) kmf_sb_seq_free(a->entry), a->entry = nullptr;
    if (!a->keep_browse && a->position) os_block_dealloc(a->position), a->position = nullptr;
    // The parameter block is handed to the browser by address, so it is kept until the browser
    // reports; Browsed then frees it.
    if (!a->browser_params) a->browser_params = static_cast<MbrListStart*>(os_block_alloc(sizeof(MbrListStart)));
    if (!a->browser_params) return IdleStep(a);
    MbrListStart& b = *a->browser_params;
    std::memset(&b, 0, sizeof b);
    b.memory = OWNNUM_MEMORY;
    b.view = 0;
    b.key4_allowed = 1;
    b.order = 2;
    b.return_entry = 1;
    b.title = reinterpret_cast<std::uintptr_t>(TEXT_ID(OWNNUM_TXT_TITLE));
    b.label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(OWNNUM_TXT_LABEL_1));
    b.label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(OWNNUM_TXT_LABEL_2));
    // Ownership stays with the application here; Browsed compares pointers in case the browser
    // returns this same block.
    b.position = a->keep_browse ? a->position : nullptr;
    b.start_location = -1;
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        SimTraceWrite("ownnum: no browser\n");
        os_block_dealloc(a->browser_params), a->browser_params = nullptr;
        return IdleStep(a);
    }
    // Entered before the list starts: a result arriving in any other state is freed by Dispatch
    // instead of being used.
    Enter(a, OWNNUM_S_BROWSING);
    ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browser_params), 0, 0);
}

void Dial(App* a);
void View(App* a);

// Takes over the result block together with its entry and position. A null result simply goes back
// to idle.
void Browsed(App* a, MbrResult* r) {
    a->browser = nullptr;
    if (a->browser_params) os_block_dealloc(a->browser_params), a->browser_params = nullptr;
    if (!r) return IdleStep(a);
    a->browser_result = r;
    // A pointer equal to the one already held is not freed, otherwise the entry stored on the next
    // line would be dead memory. The position below follows the same rule.
    if (a->entry && a->entry != r->entry) kmf_sb_seq_free(a->entry);
    a->entry = r->entry;
    if (a->position && a->position != r->position) os_block_dealloc(a->position);
    a->position = r->position;
    // Everything still needed is copied out first, because the block is freed a few lines down.
    const std::uint32_t failed = r->failed;
    const std::int32_t kind = r->kind;
    const std::uint8_t empty = r->empty;
    if (failed) a->browse_error = static_cast<std::uint16_t>(r->error);
    os_block_dealloc(r);
    a->browser_result = nullptr;
    enum { QUIET, ERROR, DIAL, VIEW, LEAVE } what;
    // Failure is judged before kind. Failed with error 38 and empty set ends quietly; the same
    // error with empty clear shows the no-entries note. Without a failure, kind 3 dials, 0 and 2
    // open the view, 1 ends quietly and other kinds leave the menus.
    if (failed) what = empty ? QUIET : ERROR;
    else if (kind == 1) what = QUIET;
    else if (kind == 3) what = DIAL;
    else if (kind == 0 || kind == 2) what = VIEW;
    else what = LEAVE;
    // Only the number view really profits from this: the quiet and dial paths end in IdleStep,
    // which clears the flag again.
    a->keep_browse = what == ERROR || what == LEAVE ? 0 : 1;
    if (what == ERROR || what == LEAVE) FreeKept(a);
    switch (what) {
        case QUIET: return IdleStep(a);
        case LEAVE:
            CFrame_MenuDone(a);
            return IdleStep(a);
        case ERROR: {
            const std::uint16_t e = a->browse_error;
            const std::uint16_t text = e == 38 || e == 39 ? OWNNUM_TXT_NO_ENTRIES
                                       : e == 51          ? OWNNUM_TXT_BUSY
                                                          : OWNNUM_TXT_FAILED;
            return Note(a, text, OWNNUM_S_ERROR_NOTE);
        }
        case DIAL: return Dial(a);
        case VIEW: return View(a);
    }
}

// ---- Calling ----

void Dial(App* a) {
    // A missing entry, number or name is not an error here; the request then carries null for that
    // text.
    kmf_sb_node* number = a->entry ? kmf_sb_seq_find(a->entry, PB_FT_NUMBER) : nullptr;
    kmf_sb_node* name = a->entry ? kmf_sb_seq_find(a->entry, PB_FT_NAME) : nullptr;
    ucs2_char number_text[52] = {0}, name_text[52] = {0};
    const bool numbered = number && CFrame_FieldText(number, 10, PB_FT_NUMBER, number_text, 52) > 0;
    // The name counts only if its byte 5 is not 0 and some text comes out. Name text starts at
    // byte 6 of the field, number text at byte 10.
    const bool named = name && kmf_sb_bytes(name)[5] != 0 && CFrame_FieldText(name, 6, PB_FT_NAME, name_text, 52) > 0;
    // The request points at the two local buffers, so its texts are valid only until this function
    // returns. The type comes from byte 5 of the number, or is 1 when there is no number field.
    const dial_request request{named ? name_text : nullptr, numbered ? number_text : nullptr, DIAL_CALL_KIND_VOICE,
                               static_cast<std::uint8_t>(number ? kmf_sb_bytes(number)[5] : 1), a};
    // Entered before the dialler is looked up, since the failure answer dispatched below is
    // accepted only in this state.
    Enter(a, OWNNUM_S_DIALLING);
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        SimTraceWrite("ownnum: no dialler\n");
        return GenApp_Dispatch(&a->g, DialCommonDone, DIAL_DONE_FAILED);
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}
void Dialled(App* a, OocWord code) {
    a->dial_result = static_cast<std::uint8_t>(code);
    // Set up and finished calls close the menus at once, and every answer
    // closes them on the way back to idle.
    if (code == DIAL_DONE_SET_UP || code == DIAL_DONE_FINISHED) CFrame_MenuDone(a);
    CFrame_MenuDone(a);
    IdleStep(a);
}

// ---- The number view ----

void View(App* a) {
    // Fills the buffers in the application first and then asks for the panel, because Fill reads
    // them when the panel is to show its content. An entry without a number gets a note instead.
    kmf_sb_node* number = a->entry ? kmf_sb_seq_find(a->entry, PB_FT_NUMBER) : nullptr;
    if (!number) return Note(a, OWNNUM_TXT_NO_NUMBER, OWNNUM_S_NO_NUMBER_NOTE);
    std::memset(a->view_number, 0, sizeof a->view_number);
    CFrame_FieldText(number, 10, PB_FT_NUMBER, a->view_number, 52);
    a->view_image = OWNNUM_DEFAULT_IMAGE;
    // The entry cannot be null at this point, as a number was just found in it.
    kmf_sb_node* name = kmf_sb_seq_find(a->entry, PB_FT_NAME);
    std::memset(a->view_name, 0, sizeof a->view_name);
    const bool named = name && CFrame_FieldText(name, 6, PB_FT_NAME, a->view_name, 52) > 0;
    a->view_name_attrs[0] = 3;
    a->view_name_attrs[1] = attr_long(ATTR_TEXT);
    // Fill sends this third word as the heading. It points either into view_name or to the stock
    // no-name text.
    a->view_name_attrs[2] = named ? ooc_ptr(a->view_name) : ooc_ptr(TEXT_ID(OWNNUM_TXT_NO_NAME));
    Enter(a, OWNNUM_S_NUMBER_VIEW);
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, kContentView, &kViewPanel, 0);
}
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    if (owner != kContentView) return;
    ooc_send(a, PANELAPP_COMMAND, OWNNUM_CMD_NUMBER, 0, ooc_ptr(a->view_number));
    ooc_send(a, PANELAPP_COMMAND, OWNNUM_CMD_IMAGE, 0, a->view_image);
    ooc_send(a, PANELAPP_COMMAND, OWNNUM_CMD_NAME, 0, a->view_name_attrs[2]);
}
// A notification that comes after the view was left is ignored. The panel is released before
// acting on the key. Back reopens the list with keep_browse still set, and Call dials the entry
// that is still held.
void ViewKey(App* a, OocWord code) {
    if (a->app_state != OWNNUM_S_NUMBER_VIEW) return;
    GenApp_ReleasePanel(&a->g);
    if (code == OWNNUM_NTF_BACK) return Browse(a);
    if (code == OWNNUM_NTF_CALL) return Dial(a);
    if (code == OWNNUM_NTF_LEAVE) {
        CFrame_MenuDone(a);
        IdleStep(a);
    }
}

void NoteEnded(App* a, OocWord v1, OocWord v2) {
    a->note_end = static_cast<std::uint8_t>(v1);
    a->note_end2 = static_cast<std::uint8_t>(v2);
    // After an error note the way is always to idle; a first value of 1 closes the menus as well.
    if (a->app_state == OWNNUM_S_ERROR_NOTE) {
        if (v1 == 1) CFrame_MenuDone(a);
        return IdleStep(a);
    }
    // Here a 1 in either value leaves the menus. Any other ending browses again, resuming at the
    // kept position.
    if (a->app_state == OWNNUM_S_NO_NUMBER_NOTE) {
        if (v1 == 1 || v2 == 1) {
            if (a->g.panel_state != SM_PANEL_NONE) GenApp_ReleasePanel(&a->g);
            CFrame_MenuDone(a);
            return IdleStep(a);
        }
        return Browse(a);
    }
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    switch (event) {
        case EV_START: return Start(a);
        case EV_SERVICE_TABLE:
            if (a->app_state != OWNNUM_S_SERVICE_CHECK) return;
            return ServiceTable(a, reinterpret_cast<const std::uint8_t*>(x1), static_cast<std::uint32_t>(x2));
        case EV_MENU:
            // Both must be idle, so a selection is ignored while a list, call, note or view is
            // active and while the SIM offers no own numbers.
            if (a->last_rest == OWNNUM_S_IDLE && a->app_state == OWNNUM_S_IDLE) Browse(a);
            return;
        case MBR_RESULT:
            if (a->app_state == OWNNUM_S_BROWSING) return Browsed(a, ooc_as<MbrResult>(x1));
            // A result nobody waits for still carries memory that has to be released: first the
            // entry and position, then the block that points to them.
            if (auto* r = ooc_as<MbrResult>(x1)) {
                if (r->entry) kmf_sb_seq_free(r->entry);
                if (r->position) os_block_dealloc(r->position);
                os_block_dealloc(r);
            }
            return;
        case DialCommonDone:
            if (a->app_state == OWNNUM_S_DIALLING) Dialled(a, x1);
            return;
        case EV_PANEL: return ViewKey(a, x1);
        case EV_NOTE_ENDED: return NoteEnded(a, x1, x2);
        default: (void)x3; return;
    }
}
void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) { GenApp_Dispatch(g, EV_PANEL, code); }
// The state test stops an expiry that arrives after an answer has already settled the matter from
// asking again.
void TimerOut(GenApp* g, std::uint8_t purpose) {
    App* a = Self(g);
    if (purpose == kTimerAskAgain && a->app_state == OWNNUM_S_SERVICE_CHECK) AskTable(a);
}

const std::uint16_t kLocal[] = {DialCommonDone, 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, nullptr};

// Menu selections come in any state (the resting state decides); the
// service table only while it is awaited.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, OWNNUM_S_IDLE, EV_MENU},
    {CFrameKey(CFRAME_RES_SIM, 0x14), OWNNUM_S_SERVICE_CHECK, EV_SERVICE_TABLE},
    {0, 0, 0},
};

// Ties the handlers above to the skeleton. The offset locates the state stack inside the
// application, and the 3 beside it has to agree with SM_StateStackN<3>.
const ContactsFrameKind kKind = {
    {&own_number_displayApplication_Class, nullptr, offsetof(own_number_displayApplication, stack), 3, true,
     kSubscriptions, 0, SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, Notified, TimerOut, nullptr},
    kRoutes, EV_START, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// A note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == OWNNUM_NTF_NOTE_END) {
        // A note's end outside the two note states is swallowed: it returns 0 and does not reach
        // the skeleton.
        if (a->app_state == OWNNUM_S_ERROR_NOTE || a->app_state == OWNNUM_S_NO_NUMBER_NOTE)
            GenApp_Dispatch(&a->g, EV_NOTE_ENDED, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// The zero row ends the table and is not counted: the class below takes the array size minus one,
// so 12 rows give 11 handlers.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {DialCommonDone, CFrame_Event},
    {CL_START, CFrame_Start},
    {MBR_RESULT, CFrame_Event},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {0, nullptr},
};

}  // namespace

// With two bits per service and four services per byte, service 9 has index 8 and so occupies the
// low two bits of byte 2. 0x03 there is accepted, 0x01 or 0x02 is not, and null or a table under
// three bytes gives false.
bool ownnum_service_offered(const std::uint8_t* table, std::uint32_t length) {
    return table && length >= 3 && (table[2] & 0x03) == 0x03;
}

const OocClass own_number_displayApplication_Class = {
    &own_number_displayApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(own_number_displayApplication), "own_number_displayApplication"};

// The flag is set only after the block has been constructed, so instance() gives null until then.
void own_number_displayApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
own_number_displayApplication* own_number_displayApplication_instance() { return g_made ? &g_block : nullptr; }
void own_number_displayApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}
