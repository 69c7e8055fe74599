// dial_speedApplication (object 0xBB): speed dialling on the keys 2 to 9.
// The state byte and a three-deep stack of return points drive it: a flow
// pushes where it must come back to before it waits (the idle check, a
// phonebook read, the query), and the event that ends the wait pops it.
#include "speed_dial.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"

// ---- Panels ----

namespace {

constexpr std::uint16_t Press(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_PRESS); }
constexpr std::uint16_t Release(std::uint16_t key) { return static_cast<std::uint16_t>(key | UI_KEY_RELEASE); }

// The idle panel: a digit 2 to 9 going down (147), held (146) and up
// (148) is told to the application and goes on to the idle editor behind.
const PanelActionWord kDown[] = {pa_head(PA_NOTIFY, SPD_NTF_DOWN, PA_NONE), pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE)};
const PanelActionWord kHeld[] = {pa_head(PA_NOTIFY, SPD_NTF_HOLD, PA_NONE), pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE)};
const PanelActionWord kUp[] = {pa_head(PA_NOTIFY, SPD_NTF_UP, PA_NONE), pa_head(PA_SEARCH_ON, 0, PA_LAST | PA_NONE)};
#define SPD_DIGIT_ENTRIES(d)                                                                             \
    {Press(d), UI_KIND_EVENT, kDown}, {Press(d), UI_KIND_KEY_LONG, kHeld}, {Release(d), UI_KIND_EVENT, kUp}
const PANEL_MAP_ENTRY kIdleMap[] = {
    SPD_DIGIT_ENTRIES('2'), SPD_DIGIT_ENTRIES('3'), SPD_DIGIT_ENTRIES('4'), SPD_DIGIT_ENTRIES('5'),
    SPD_DIGIT_ENTRIES('6'), SPD_DIGIT_ENTRIES('7'), SPD_DIGIT_ENTRIES('8'),
    {Press('9'), UI_KIND_EVENT, kDown}, {Press('9'), UI_KIND_KEY_LONG, kHeld},
    {Release('9'), UI_KIND_EVENT | PANEL_MAP_LAST, kUp},
    {0, 0, nullptr},
};
#undef SPD_DIGIT_ENTRIES

// The hold panel: letting the digit go ends the hold. The number panel:
// the clear key and the right soft key cancel the dialling.
const PanelActionWord kReleased[] = {pa_head(PA_NOTIFY, SPD_NTF_RELEASED, PA_LAST | PA_NONE)};
const PanelActionWord kCancel[] = {pa_head(PA_NOTIFY, SPD_NTF_CANCEL, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kHoldMap[] = {
    {Release('2'), UI_KIND_EVENT, kReleased}, {Release('3'), UI_KIND_EVENT, kReleased},
    {Release('4'), UI_KIND_EVENT, kReleased}, {Release('5'), UI_KIND_EVENT, kReleased},
    {Release('6'), UI_KIND_EVENT, kReleased}, {Release('7'), UI_KIND_EVENT, kReleased},
    {Release('8'), UI_KIND_EVENT, kReleased}, {Release('9'), UI_KIND_EVENT | PANEL_MAP_LAST, kReleased},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kNumberMap[] = {
    {Press(0xE006), UI_KIND_EVENT, kCancel},
    {Press(0xE004), UI_KIND_EVENT | PANEL_MAP_LAST, kCancel},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION speed_dial_idle_panel = {nullptr, kIdleMap, 0};
const PANEL_DEFINITION speed_dial_hold_panel = {nullptr, kHoldMap, 0};
const PANEL_DEFINITION speed_dial_lookup_panel = {nullptr, nullptr, 0};
const PANEL_DEFINITION speed_dial_number_panel = {nullptr, kNumberMap, 0};

// ---- The phonebook's answer ----

namespace {

std::uint16_t Host16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A field's text from `at` up to its terminator, inside the sub-block's
// bytes and at most SPD_TEXT_MAX characters.
void FieldText(const kmf_sb_node* sb, std::uint32_t at, ucs2_char* out) {
    const std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t capacity = kmf_sb_table_size(kmf_sb_id(sb));
    std::size_t n = 0;
    for (std::uint32_t i = at; i + 1 < capacity && n < SPD_TEXT_MAX; i += 2) {
        const auto c = static_cast<ucs2_char>(b[i] | b[i + 1] << 8);
        if (!c) break;
        out[n++] = c;
    }
    out[n] = 0;
}

constexpr std::uint32_t kNameAt = 6, kNumberAt = 10;

}  // namespace

void speed_dial_answer_read(const std::uint8_t* payload, std::uint8_t number_id, SpeedDialRead* out) {
    std::memset(out, 0, sizeof *out);
    out->result = SPD_READ_NO_RECORD;
    kmf_msg_node* tree = nullptr;
    if (!payload || kmf_payload_available(payload) < 2 || !kmf_msg_parse(payload, &tree) || !tree) {
        if (tree) kmf_msg_node_free(tree);
        SimTraceWrite("dial_speed: an unreadable phonebook answer\n");
        return;
    }
    kmf_sb_node* record = kmf_sb_find(tree, SPD_SB_RECORD, nullptr);
    if (!record) {
        if (kmf_sb_node* st = kmf_sb_find(tree, SPD_SB_STATUS, nullptr)) {
            const std::uint8_t status = kmf_sb_bytes(st)[4];
            if (status == 48 || status == 51 || status == 59) out->result = SPD_READ_EMPTY_LOCATION;
        }
        kmf_msg_node_free(tree);
        return;
    }
    const kmf_sb_node* number = nullptr;
    const kmf_sb_node* name = nullptr;
    const kmf_sb_node* reference = nullptr;
    for (const kmf_sb_node* n = kmf_sb_seq_first(record); n; n = n->next) {
        const std::uint8_t id = kmf_sb_id(n);
        if (id == SPD_SB_NUMBER && !number && (number_id == 0 || kmf_sb_bytes(n)[4] == number_id)) number = n;
        else if (id == SPD_SB_NAME && !name) name = n;
        else if (id == SPD_SB_REFERENCE && !reference) reference = n;
    }
    if (number) FieldText(number, kNumberAt, out->number);
    if (number && out->number[0]) {
        out->result = SPD_READ_NUMBER;
        out->number_type = kmf_sb_bytes(number)[5];
        if (name) FieldText(name, kNameAt, out->name);
    } else if (reference) {
        const std::uint8_t* b = kmf_sb_bytes(reference);
        out->result = SPD_READ_NUMBER;
        out->reference = true;
        out->ref_memory = b[5];
        out->ref_location = Host16(b + 6);
        out->ref_list = b[12];
        out->ref_number_id = b[14];
    } else {
        out->result = SPD_READ_EMPTY_NUMBER;
    }
    kmf_msg_node_free(tree);
}

std::uint32_t speed_dial_graphic(std::uint8_t number_type) {
    switch (number_type) {
    case 2: return 0x80000099u;
    case 3: return 0x8000009Bu;
    case 4: return 0x80000097u;
    case 5: return 0x80000094u;
    case 6: return 0x800000A0u;
    default: return 0x8000009Eu;
    }
}

namespace {

using App = dial_speedApplication;

App g_app;
bool g_created = false;
text_param g_note_param;

App* A(void* o) { return static_cast<App*>(o); }

// Return points.
enum : std::uint16_t {
    kIdleCheck = 1,
    kIdleEnd = 3,
    kSetting = 4,
    kHoldEnd = 5,
    kQueryEnd = 6,
    kHeldKey = 8,
    kFirstRead = 9,
    kSecondRead = 10,
    kShowNumber = 11,
    kBackToIdle = 12,
    kOfferQuery = 13,
};

constexpr std::uint8_t kCallStatusResp = 0x21;
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

void Push(App* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }
std::uint16_t Pop(App* a) { return SM_StatePop(a->stack.stack()); }

void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}

// ---- Panels, timer, editor ----

void PanelRequest(App* a, const PANEL_DEFINITION* panel, std::uint8_t owner) {
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, owner, &a->panel_state, const_cast<PANEL_DEFINITION*>(panel), 0,
                    &a->pending_panel, &a->panel_argument, &a->panel_owner);
}
void PanelRelease(App* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_panel, &a->panel_argument,
                    &a->panel_owner);
}

void TimerStart(App* a, std::uint16_t ticks) {
    a->timer_use = a->state;
    if (a->timer) CM_Timer_Start(a->timer, ticks);
}
void TimerStop(App* a) {
    if (a->timer) CM_Timer_Stop(a->timer);
    a->timer_use = 0;
}

// The editor's text (at most 48 characters); its length.
std::size_t EditorText(ucs2_char (&out)[EDITOR_APP_TEXT_MAX + 1]) {
    out[0] = 0;
    void* editor = EditorApp_object();
    if (!editor) return 0;
    OocWord n = ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(out), EDITOR_APP_TEXT_MAX);
    if (n > EDITOR_APP_TEXT_MAX) n = 0;
    out[n] = 0;
    return static_cast<std::size_t>(n);
}
// The digit 2 to 9 the editor holds alone, or 0.
std::uint8_t EditorDigit() {
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    if (EditorText(text) != 1 || text[0] < '2' || text[0] > '9') return 0;
    return static_cast<std::uint8_t>(text[0] - '0');
}
void EditorClear() {
    if (void* editor = EditorApp_object()) {
        ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
        ooc_send1(editor, EDITOR_CLEAR_TEXT, 1);
    }
}

void Note(App* a, const PANEL_DEFINITION& note, std::uint16_t text) {
    g_note_param = text_param_make(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&note), ooc_ptr(&g_note_param), 0);
}

void BuffersFree(App* a) {
    SM_Free(a->name);
    SM_Free(a->number);
}

// ---- The setting ----

void MenuFor(App* a, std::uint8_t value) {
    if (value == a->setting_value) return;
    a->setting_value = value;
    const bool on = value == 1;
    if (std::uint8_t* m = MenuServer_item_value_request(SPD_ITEM_SETTING, SPD_ITEM_TEXT_SLOT,
                                                        TEXT_ID(on ? SPD_TXT_ON : SPD_TXT_OFF)))
        CM_ComMgr_SendToResource(SPD_RES_MENU, a, m);
    const std::uint16_t option = on ? SPD_ITEM_ON : SPD_ITEM_OFF;
    SendBytes(a, SPD_RES_MENU, {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(option >> 8),
                                static_cast<std::uint8_t>(option), 0, 0}, 8);
}

// ---- The idle check ----

void IdleCheck(App* a);

// Resting: nothing waits any more.
void Rest(App* a, std::uint8_t state) {
    a->stack.depth = 0;
    a->state = state;
    BuffersFree(a);
}

void IdleCheck(App* a) {
    const std::uint16_t back = Pop(a);
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    const std::size_t n = EditorText(text);
    const bool digit = n == 1 && text[0] >= '2' && text[0] <= '9';
    if (back == kHeldKey) {
        if (digit) {
            Push(a, kHoldEnd);
            a->state = SPD_STATE_HELD;
            TimerStart(a, SPD_HOLD_TICKS);
            PanelRequest(a, &speed_dial_hold_panel, SPD_STATE_HELD);
        } else {
            Push(a, kIdleEnd);
            Push(a, kIdleCheck);
            IdleCheck(a);
        }
        return;
    }
    if (n == 0) {
        if (a->setting_value == 1) {
            Rest(a, SPD_STATE_IDLE_PANEL);
            PanelRequest(a, &speed_dial_idle_panel, SPD_STATE_IDLE_PANEL);
        } else {
            Rest(a, SPD_STATE_IDLE);
            PanelRelease(a);
        }
    } else if (digit) {
        Rest(a, SPD_STATE_DIGIT);
        PanelRequest(a, dial_call_panel(), SPD_STATE_DIGIT);
    } else {
        Rest(a, SPD_STATE_IDLE);
        PanelRelease(a);
    }
}

void RunIdleCheck(App* a) {  // 60
    Push(a, kIdleEnd);
    Push(a, kIdleCheck);
    IdleCheck(a);
}

// ---- The lookup ----

void LookupEnd(App* a);
void ShowNumber(App* a);
void Query(App* a);

void ReadRequest(App* a) {
    kmf_msg_node* msg = kmf_msg_node_new(0x07);
    if (!msg) return;
    const bool referred = a->referred != 0;
    msg->header[0] = 0;
    msg->header[2] = 1;
    msg->header[3] = 1;
    msg->header[4] = 0;
    msg->header[5] = 1;
    msg->header[6] = referred ? a->ref_memory : SPD_PB_MEMORY;
    msg->header[7] = referred ? a->ref_list : SPD_PB_LIST;
    const std::uint16_t location = referred ? a->ref_location : a->digit;
    std::memcpy(msg->header + 12, &location, sizeof location);
    std::uint8_t* payload = nullptr;
    const bool built = kmf_msg_build(msg, &payload) && payload;
    kmf_msg_node_free(msg);
    if (!built) return;
    ++a->reads;
    if (CM_ComMgr_SendToResource(SPD_RES_PHONEBOOK, a, payload) != 0) SimTraceWrite("dial_speed: no phonebook\n");
}

void LookupStart(App* a) {
    a->referred = 0;
    a->reads = 0;
    a->digit = EditorDigit();
    if (!a->blank) {
        a->blank = blank_delegApplication_create(0, a);
        if (a->blank) ooc_send(a->blank, BLANK_DELEG_START, 0, 0, 1);
    }
    Push(a, kFirstRead);
    SM_Alloc(&a->name, (SPD_TEXT_MAX + 1) * sizeof(ucs2_char));
    SM_Alloc(&a->number, (SPD_TEXT_MAX + 1) * sizeof(ucs2_char));
    if (a->name) a->name[0] = 0;
    if (a->number) a->number[0] = 0;
    a->state = SPD_STATE_LOOKUP;
    PanelRequest(a, &speed_dial_lookup_panel, SPD_STATE_LOOKUP);
    ReadRequest(a);
}

void ReadAnswer(App* a, const std::uint8_t* p) {  // 52
    SpeedDialRead r;
    speed_dial_answer_read(p, a->referred ? a->ref_number_id : 0, &r);
    const std::uint16_t back = Pop(a);
    switch (r.result) {
    case SPD_READ_NUMBER:
        if (r.reference) {
            // A reference read again leads nowhere: it counts as no number.
            if (back != kFirstRead) {
                r.result = SPD_READ_EMPTY_NUMBER;
                break;
            }
            a->referred = 1;
            a->ref_memory = r.ref_memory;
            a->ref_list = r.ref_list;
            a->ref_location = r.ref_location;
            a->ref_number_id = r.ref_number_id;
        } else {
            if (a->number) ucs2_strcpy(a->number, r.number);
            if (a->name) ucs2_strcpy(a->name, r.name);
            a->number_type = r.number_type;
            a->graphic = speed_dial_graphic(r.number_type);
        }
        if (back == kFirstRead) {
            Push(a, kSecondRead);
            ReadRequest(a);
        } else {
            Push(a, kShowNumber);
            LookupEnd(a);
        }
        return;
    case SPD_READ_EMPTY_LOCATION:
        Push(a, kOfferQuery);
        LookupEnd(a);
        return;
    default: break;
    }
    Note(a, NOTE_NOTICE, r.result == SPD_READ_EMPTY_NUMBER ? SPD_TXT_NO_NUMBER : SPD_TXT_NOT_READ);
    EditorClear();
    Push(a, kBackToIdle);
    LookupEnd(a);
}

void BlankEnd(App* a) {
    if (!a->blank) return;
    void* blank = a->blank;
    a->blank = nullptr;
    ooc_send0(blank, SPD_DELEGATE_END);
}

void LookupEnd(App* a) {
    BlankEnd(a);
    switch (Pop(a)) {
    case kShowNumber: ShowNumber(a); break;
    case kOfferQuery: Query(a); break;
    default: RunIdleCheck(a); break;
    }
}

void ShowNumber(App* a) {
    a->state = SPD_STATE_SHOWING;
    TimerStart(a, SPD_SHOW_TICKS);
    PanelRequest(a, &speed_dial_number_panel, SPD_STATE_SHOWING);
}

void Dial(App* a) {  // 61
    a->state = SPD_STATE_DIALLING;
    // The request carries copies: the answer may come inside the send and
    // free the buffers.
    ucs2_char name[SPD_TEXT_MAX + 1] = {}, number[SPD_TEXT_MAX + 1] = {};
    if (a->name) ucs2_strncpy(name, a->name, SPD_TEXT_MAX);
    if (a->number) ucs2_strncpy(number, a->number, SPD_TEXT_MAX);
    const dial_request request{name[0] ? name : nullptr, number, DIAL_CALL_KIND_VOICE, a->number_type, a};
    void* common = dial_gsm_common_find();
    if (!common || !number[0]) {
        SimTraceWrite("dial_speed: nothing to dial with\n");
        RunIdleCheck(a);
        return;
    }
    ooc_send(common, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}

// ---- The empty location ----

void QueryRecordFree(App* a) {
    if (a->query_record) {
        os_block_dealloc(a->query_record);
        a->query_record = nullptr;
    }
}

void Query(App* a) {  // pop 13
    Push(a, kQueryEnd);
    a->state = SPD_STATE_QUERY;
    PanelRelease(a);
    a->query_record = static_cast<OocWord*>(SM_ZeroedAlloc(SPD_QUERY_RECORD));
    a->query = a->query_record ? confq_delegApplication_create(0, a) : nullptr;
    if (!a->query) {
        QueryRecordFree(a);
        EditorClear();
        Pop(a);
        RunIdleCheck(a);
        return;
    }
    a->query_record[0] = ooc_ptr(TEXT_ID(SPD_TXT_QUERY));
    a->query_record[2] = ooc_ptr(TEXT_ID(SPD_TXT_QUERY_YES));
    a->query_record[3] = ooc_ptr(TEXT_ID(SPD_TXT_QUERY_NO));
    ooc_send1(a->query, SPD_CONFQ_QUESTION, ooc_ptr(a->query_record));
}

void QueryAnswered(App* a) {  // 29
    if (void* q = a->query) {
        a->query = nullptr;
        ooc_send0(q, SPD_DELEGATE_END);
    }
    QueryRecordFree(a);
    const std::uint8_t digit = EditorDigit();
    if (a->answer == SPD_CONFQ_YES && digit) {
        a->assignment = SM_AllocZeroed<SpeedDialAssignment>();
        a->memory_app = a->assignment ? spdmemApplication_create(0, a) : nullptr;
        if (a->memory_app) {
            a->assignment->mode = SPD_ASSIGNMENT_KIND;
            a->assignment->location = digit;
            a->state = SPD_STATE_ASSIGNING;
            ooc_send1(a->memory_app, SPDMEM_START, ooc_ptr(a->assignment));
            return;
        }
        SM_Free(a->assignment);
    }
    EditorClear();
    Pop(a);
    RunIdleCheck(a);
}

void Assigned(App* a) {  // 24
    if (void* m = a->memory_app) {
        a->memory_app = nullptr;
        ooc_send0(m, SPD_DELEGATE_END);
    }
    SM_Free(a->assignment);
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    if (a->answer == SPDMEM_STORED && EditorText(text) != 0) {
        a->state = SPD_STATE_ASSIGNED_PAUSE;
        TimerStart(a, SPD_PAUSE_TICKS);
        return;
    }
    EditorClear();
    Pop(a);
    RunIdleCheck(a);
}

// ---- Calls ----

void CallExists(App* a) {  // 62
    TimerStop(a);
    BlankEnd(a);
    PanelRelease(a);
    Rest(a, SPD_STATE_CALL);
}

void CallIndication(App* a, bool incoming) {
    switch (a->state) {
    case SPD_STATE_HELD:  // 7: pops 5, a call exists
        TimerStop(a);
        PanelRelease(a);
        Pop(a);
        CallExists(a);
        break;
    case SPD_STATE_DIALLING:
        if (incoming) CallExists(a);
        break;
    case SPD_STATE_SHOWING:
    case SPD_STATE_DIGIT:
    case SPD_STATE_LOOKUP:
    case SPD_STATE_IDLE:
    case SPD_STATE_IDLE_PANEL:
    case SPD_STATE_KEY_HELD: CallExists(a); break;
    default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&dial_speedApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->stack = SM_StateStackN<3>{};
    a->state = SPD_STATE_CREATED;
    a->setting_value = 255;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, 0x1C26, 0x0105, 0x0153, 0x0109, 0x0104, 0x1802, 0x7A01, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(0, 1, o);
    return ooc_ptr(o);
}

// The idle editor's start empties its subscribers: the subscription is
// made again at the start.
void Subscribe(void* self) {
    void* editor = EditorApp_object();
    if (!editor) return;
    ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(self), 0, 0);
    ooc_send(editor, EDITOR_ADD_SUBSCRIBER, ooc_ptr(self), 0, 0);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {  // 79
    const OocWord r = ooc_send_super(&dial_speedApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    Subscribe(o);
    a->text_limit = SPD_TEXT_MAX;
    a->stack.depth = 0;
    Push(a, kSetting);
    a->state = SPD_STATE_READING_SETTING;
    SendBytes(a, SPD_RES_STORE, {0, 0x02, SPD_RECORD_SETTING});
    return r;
}

void SettingRead(App* a, const std::uint8_t* p, std::uint32_t n) {  // 4
    if (n < 3 || p[2] != SPD_RECORD_SETTING) return;
    if (n >= 5 && p[3] == 0) {
        MenuFor(a, p[4]);
        a->enabled = p[4] == 1 ? 1 : 0;
    }
    Pop(a);
    if (a->setting_value == 1) {
        Rest(a, SPD_STATE_IDLE_PANEL);
        PanelRequest(a, &speed_dial_idle_panel, SPD_STATE_IDLE_PANEL);
    } else {
        Rest(a, SPD_STATE_IDLE);
    }
}

void MenuChoice(App* a, bool on) {  // 83 / 84
    Note(a, NOTE_WAIT, on ? SPD_TXT_NOTE_ON : SPD_TXT_NOTE_OFF);
    a->enabled = on ? 1 : 0;
    if (a->enabled == a->setting_value) return;
    SendBytes(a, SPD_RES_STORE, {0, 0x04, SPD_RECORD_SETTING, a->enabled});
    if (std::uint8_t* m = MenuServer_item_value_request(SPD_ITEM_SETTING, SPD_ITEM_TEXT_SLOT,
                                                        TEXT_ID(on ? SPD_TXT_ON : SPD_TXT_OFF)))
        CM_ComMgr_SendToResource(SPD_RES_MENU, a, m);
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The messages, turned into its events; one too short for what it
// carries is logged and dropped.
void Dispatch(App* a, void* o, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    auto Short = [&](std::uint32_t need) {
        if (n >= need) return false;
        SimTraceWrite("dial_speed: a short message dropped\n");
        return true;
    };
    switch (key) {
    case Key(SPD_RES_CALL, 0x04): ooc_send0(o, SPD_EV_TERMINATED); break;
    case Key(SPD_RES_CALL, 0x05): ooc_send0(o, SPD_EV_INCOMING); break;
    case Key(SPD_RES_CALL, 0x09): ooc_send0(o, SPD_EV_RELEASED); break;
    case Key(SPD_RES_CALL, 0x53): ooc_send0(o, SPD_EV_INITIATED); break;
    case Key(SPD_RES_CALL, kCallStatusResp):  // 91
        if (a->state != SPD_STATE_CALL_STATUS || Short(3)) break;
        if (p[2] != 0) a->state = SPD_STATE_CALL;
        else RunIdleCheck(a);
        break;
    case Key(SPD_RES_PHONEBOOK, 0x08):
        if (a->state == SPD_STATE_LOOKUP) ReadAnswer(a, p);
        break;
    case Key(SPD_RES_MENU, MENU_OWNER_ACTIVATED):
        if (Short(5) || p[4] != SPD_CHOICE_SLOT) break;
        if (Be16(p + 2) == SPD_ITEM_ON) MenuChoice(a, true);
        else if (Be16(p + 2) == SPD_ITEM_OFF) MenuChoice(a, false);
        break;
    case Key(SPD_RES_MENU, MENU_OWNER_CLOSED):
        if (!Short(6)) ooc_send(o, SPD_EV_MENU, Be16(p + 2), p[4], p[5]);
        break;
    case Key(SPD_RES_ACCESSORY, 0x26):
        if (!Short(3)) ooc_send1(o, SPD_EV_ACCESSORY, p[2]);
        break;
    case Key(SPD_RES_STORE, 0x01):
        if (!Short(4)) ooc_send(o, SPD_EV_SETTING, p[2], p[3], 0);
        break;
    case Key(SPD_RES_STORE, 0x03):
        if (a->state == SPD_STATE_READING_SETTING) SettingRead(a, p, n);
        break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) Dispatch(A(o), o, p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&dial_speedApplication_Class, o, id, a1, a2, a3);
}

OocWord EditorChanged(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a1 != 0) return 0;
    switch (a->state) {
    case SPD_STATE_HELD:  // 9
        TimerStop(a);
        PanelRelease(a);
        Pop(a);
        RunIdleCheck(a);
        break;
    case SPD_STATE_IDLE_PANEL:  // 106
        a->state = SPD_STATE_CHANGE_PAUSE;
        TimerStart(a, SPD_PAUSE_TICKS);
        break;
    case SPD_STATE_DIGIT:
        PanelRelease(a);
        RunIdleCheck(a);
        break;
    case SPD_STATE_IDLE: RunIdleCheck(a); break;
    default: break;
    }
    return 0;
}

OocWord Incoming(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CallIndication(A(o), true);
    return 0;
}
OocWord Initiated(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CallIndication(A(o), false);
    return 0;
}
OocWord CallEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {  // 85
    App* a = A(o);
    if (a->state != SPD_STATE_CALL) return 0;
    a->state = SPD_STATE_CALL_STATUS;
    SendBytes(a, SPD_RES_CALL, {0, 0x20});
    return 0;
}

OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->state != SPD_STATE_QUERY) return 0;
    a->answer = static_cast<std::uint8_t>(a1);
    QueryAnswered(a);
    return 0;
}
OocWord MemoryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (a->state != SPD_STATE_ASSIGNING) return 0;
    a->answer = static_cast<std::uint8_t>(a1);
    Assigned(a);
    return 0;
}

OocWord Accessory(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    const bool hook = (a1 & 0x40) != 0;
    if (a->state == SPD_STATE_SHOWING) {  // 59
        TimerStop(a);
        PanelRelease(a);
        if (!hook) {
            ShowNumber(a);
        } else {
            EditorClear();
            RunIdleCheck(a);
        }
    } else if (a->state == SPD_STATE_DIGIT) {  // 94
        PanelRelease(a);
        if (!hook) {
            LookupStart(a);
        } else {
            PanelRequest(a, dial_call_panel(), SPD_STATE_DIGIT);
        }
    }
    return 0;
}

OocWord Setting(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {  // 76 / 77
    App* a = A(o);
    if (a1 != SPD_RECORD_SETTING || a->state == SPD_STATE_CREATED) return 0;
    MenuFor(a, static_cast<std::uint8_t>(a2));
    if (a->state == SPD_STATE_IDLE || a->state == SPD_STATE_IDLE_PANEL) RunIdleCheck(a);
    return 0;
}

OocWord MenuClosed(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {  // 103
    App* a = A(o);
    if (a->state != SPD_STATE_DIGIT) return 0;
    PanelRelease(a);
    if (a1 == SPD_MENU_CALL_SELECTION && a3 == 19 && a2 == 1)
        LookupStart(a);
    else
        PanelRequest(a, dial_call_panel(), SPD_STATE_DIGIT);
    return 0;
}

OocWord DialDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {  // 67
    App* a = A(o);
    if (a->state != SPD_STATE_DIALLING) return 0;
    a->answer = static_cast<std::uint8_t>(a1);
    if (a1 == DIAL_DONE_SET_UP) Rest(a, SPD_STATE_CALL);
    else RunIdleCheck(a);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = A(o);
    if (static_cast<std::uint32_t>(a1) != a->timer) return 0;
    const std::uint8_t use = a->timer_use;
    a->timer_use = 0;
    switch (use) {
    case SPD_STATE_HELD:  // 8
        if (a->state != SPD_STATE_HELD) break;
        PanelRelease(a);
        Pop(a);
        LookupStart(a);
        break;
    case SPD_STATE_ASSIGNED_PAUSE:  // 15
        if (a->state != SPD_STATE_ASSIGNED_PAUSE) break;
        Pop(a);
        LookupStart(a);
        break;
    case SPD_STATE_SHOWING:  // 61
        if (a->state != SPD_STATE_SHOWING) break;
        PanelRelease(a);
        Dial(a);
        break;
    case SPD_STATE_CHANGE_PAUSE:  // 60
        if (a->state == SPD_STATE_CHANGE_PAUSE) RunIdleCheck(a);
        break;
    default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    if (a->panel_owner == SPD_STATE_SHOWING) {
        if (a->number) PanelApp_SendPanelCommand1(a, SPD_ITEM_NUMBER, ooc_ptr(a->number));
        PanelApp_SendPanelCommand1(a, SPD_ITEM_GRAPHIC, a->graphic);
        if (a->name) PanelApp_SendPanelCommand1(a, SPD_ITEM_NAME, ooc_ptr(a->name));
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_panel, &a->panel_argument);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    switch (a1 & 0xFFFF) {
    case SPD_NTF_CALL:
        if (a->panel_owner != SPD_STATE_DIGIT) break;
        PanelRelease(a);
        LookupStart(a);  // 105
        return 0;
    case SPD_NTF_HOLD:
        if (a->state != SPD_STATE_IDLE_PANEL && a->state != SPD_STATE_KEY_HELD) break;
        Push(a, kHeldKey);  // 95
        IdleCheck(a);
        return 0;
    case SPD_NTF_DOWN:
        if (a->state == SPD_STATE_CHANGE_PAUSE) TimerStop(a);
        else if (a->panel_owner != SPD_STATE_IDLE_PANEL) break;
        a->state = SPD_STATE_KEY_HELD;  // 86
        return 0;
    case SPD_NTF_UP:
        if (a->state != SPD_STATE_IDLE_PANEL && a->state != SPD_STATE_KEY_HELD) break;
        RunIdleCheck(a);
        return 0;
    case SPD_NTF_RELEASED:
        if (a->panel_owner != SPD_STATE_HELD || a->state != SPD_STATE_HELD) break;
        TimerStop(a);
        PanelRelease(a);
        Pop(a);  // 9
        RunIdleCheck(a);
        return 0;
    case SPD_NTF_CANCEL:
        if (a->panel_owner != SPD_STATE_SHOWING || a->state != SPD_STATE_SHOWING) break;
        TimerStop(a);
        PanelRelease(a);
        EditorClear();  // 66
        RunIdleCheck(a);
        return 0;
    default: break;
    }
    return ooc_send_super(&dial_speedApplication_Class, o, id, a1, a2, a3);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(o), 0, 0);
    if (a->timer) CM_Timer_Delete(a->timer);
    a->timer = 0;
    BlankEnd(a);
    if (void* q = a->query) {
        a->query = nullptr;
        ooc_send0(q, SPD_DELEGATE_END);
    }
    if (void* m = a->memory_app) {
        a->memory_app = nullptr;
        ooc_send0(m, SPD_DELEGATE_END);
    }
    QueryRecordFree(a);
    SM_Free(a->assignment);
    BuffersFree(a);
    if (CM_ComMgr_Record(o)) CM_ComMgr_Unregister(o);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {EDITOR_TEXT_CHANGED, EditorChanged},
    {SPD_EV_INCOMING, Incoming},
    {SPD_EV_INITIATED, Initiated},
    {SPD_EV_RELEASED, CallEnded},
    {SPD_EV_TERMINATED, CallEnded},
    {SPD_CONFQ_ANSWER, QueryAnswer},
    {SPDMEM_ANSWER, MemoryAnswer},
    {SPD_EV_ACCESSORY, Accessory},
    {DialCommonDone, DialDone},
    {SPD_EV_SETTING, Setting},
    {SPD_EV_MENU, MenuClosed},
    {CM_TIMER_EXPIRY, TimerExpired},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_NOTIFIED, Notified},
    {OOC_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

const OocClass dial_speedApplication_Class = {&dial_speedApplication_Class, &PanelApp_Class, kEvents,
                                              static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                              sizeof(dial_speedApplication), "dial_speedApplication"};

void dial_speedApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&dial_speedApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    // Also now: a start after the editor's has no start of its own to come.
    Subscribe(&g_app);
    g_created = true;
}

dial_speedApplication* dial_speed_get() { return g_created ? &g_app : nullptr; }

void dial_speed_destroy() {
    if (!g_created) return;
    ooc_send0(&g_app, OOC_DELETE);
    g_created = false;
}
