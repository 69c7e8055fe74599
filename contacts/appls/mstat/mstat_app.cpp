// mstatApplication's flow.
#include "mstat_app.h"

#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

using App = mstatApplication;
// The cast holds only while g lies at the very start of App, so that both share one address.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Raw storage for the single instance. g_made tells whether an application lives in it, which is
// what mstatApplication_instance goes by.
alignas(App) std::uint8_t g_block[sizeof(App)];
bool g_made = false;

// Dispatch switches on these together with the OPT_DELEG_ and BLANK_DELEG_ ids, so a new value
// must differ from those too; a clash would be a duplicate case label.
enum : std::uint16_t {
    kEvStart = 1,
    kEvMenu = 2,
    kEvAvailability = 3,
    kEvSetting = 4,
    kEvCodeState = 5,
    kEvCodeRefused = 6,
    kEvMemStat = 7,
    kEvNoteEnded = 8,
    kEvPanelBack = 9,
    kEvPanelExit = 10,
};

constexpr std::uint16_t kTxtTitle = 939, kTxtPhone = 942, kTxtSim = 943, kTxtKey1 = 2776, kTxtKey2 = 2731;
constexpr std::uint16_t kTxtPhoneTitle = 940, kTxtSimTitle = 941;

void Send(App* a, std::uint8_t resource, std::uint8_t* msg) {
    if (msg) CM_ComMgr_SendToResource(resource, a, msg);
}

// Takes over the node and frees it whether or not the build succeeds. A failed build gives null,
// which Send drops.
std::uint8_t* Build(kmf_msg_node* n) {
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(n, &msg);
    kmf_msg_node_free(n);
    return built ? msg : nullptr;
}

ucs2_char* Copy(const ucs2_char* text) {
    if (!text) return nullptr;
    const std::uint32_t size = ucs2_strsize(text);
    auto* c = static_cast<ucs2_char*>(os_block_alloc(size));
    std::memcpy(c, text, size);
    return c;
}

MstatRecord& Rec(App* a) { return a->records[a->record_index]; }

// Nulling the pointers lets this run again on the same records, as when Back has freed the texts
// and the user then leaves from the list.
void FreeTexts(App* a) {
    for (MstatRecord& r : a->records) {
        if (r.free_text) os_block_dealloc(r.free_text);
        if (r.used_text) os_block_dealloc(r.used_text);
        r.free_text = r.used_text = nullptr;
    }
}

// Does nothing unless the blank screen is up. When that screen ends by itself, Dispatch clears
// both fields, so no terminate is sent to an object that has gone.
void EndBlank(App* a) {
    if (a->blank_started != 1) return;
    a->blank_started = 0;
    if (a->blank_deleg) ooc_send(a->blank_deleg, GEN_APP_TERMINATE, 0, 0, 0);
    a->blank_deleg = nullptr;
}

// The start parameters are a heap block reached through options_params. The list gets a pointer to
// it, so it is freed only in ListGone, or here when no list could be made.
void ShowList(App* a) {
    a->options_params = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    std::memset(a->options_params, 0, sizeof(OptListDelegStart));
    OptListDelegStart* p = a->options_params;
    p->title = TEXT_ID(kTxtTitle);
    p->items[0] = TEXT_ID(kTxtPhone);
    p->items[1] = TEXT_ID(kTxtSim);
    p->texts[0] = TEXT_ID(kTxtKey1);
    p->texts[1] = TEXT_ID(kTxtKey2);
    p->selected = a->list_index;
    p->count = 2;
    a->g.state = MSTAT_CHOOSING_MEMORY;
    // Outcome 0 means a memory was chosen, 1 back and 2 the key. Starting at 1 makes a list that
    // goes away without a choice end the flow.
    a->list_outcome = 1;
    a->options_deleg = opt_delegApplication_create(0, a);
    if (!a->options_deleg) {
        os_block_dealloc(a->options_params);
        a->options_params = nullptr;
        a->g.state = MSTAT_IDLE;
        a->in_flow = 0;
        return;
    }
    ooc_send(a->options_deleg, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

void Leave(App* a) {
    FreeTexts(a);
    a->g.state = MSTAT_IDLE;
    a->menu_state = MSTAT_IDLE;
    a->in_flow = 0;
}

// Returns to the list from a later step. list_index is left alone, so the list opens on the memory
// chosen last.
void Back(App* a) {
    EndBlank(a);
    FreeTexts(a);
    ShowList(a);
}

void ErrorNote(App* a) {
    EndBlank(a);
    // Set before the note is requested, because PanelNotified and Dispatch accept the note's end
    // only in this state.
    a->g.state = MSTAT_ERROR_NOTE;
    a->title_attrs[0] = 3;
    a->title_attrs[1] = attr_long(ATTR_TEXT);
    a->title_attrs[2] = ooc_ptr(TEXT_ID(MSTAT_ERROR_TEXTS[a->error_kind & 3]));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind('B')), ooc_ptr(a->title_attrs), 0);
}

// Only gathers the values in the application and asks for the panel; Fill sends them from there.
// Hence title_attrs and the count texts are members and not locals.
void ShowPanel(App* a) {
    EndBlank(a);
    MstatRecord& r = Rec(a);
    const bool sim = r.memory == PB_MEM_SIM;
    a->title_attrs[0] = 3;
    a->title_attrs[1] = attr_long(ATTR_TEXT);
    a->title_attrs[2] = ooc_ptr(TEXT_ID(sim ? kTxtSimTitle : kTxtPhoneTitle));
    a->g.state = MSTAT_SHOWING;
    a->percent = r.percent;
    a->free_text_ptr = r.free_text;
    a->used_text_ptr = r.used_text;
    if (sim) {
        // The test keeps the unsigned difference from wrapping: capacity 250 with 180 used gives
        // 70 free, capacity 100 with 120 used gives 0.
        const std::uint16_t free = r.capacity > r.used ? static_cast<std::uint16_t>(r.capacity - r.used) : 0;
        text_number_format(free, a->free_count_text);
        text_number_format(r.used, a->used_count_text);
        a->free_count_ptr = a->free_count_text;
        a->used_count_ptr = a->used_count_text;
        a->layout = MSTAT_LAYOUT_SIM;
    } else {
        a->free_count_ptr = a->used_count_ptr = nullptr;
        a->layout = MSTAT_LAYOUT_PHONE;
    }
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, MSTAT_PANEL_CONTENT, &mstat_panel, 0);
}

void Activate(App* a, OocWord code, OocWord byte4) {
    // in_flow stays set from here until Leave or a failed ShowList, so a second activation cannot
    // restart a running flow.
    if (code != MSTAT_MENU_CODE || byte4 != 1 || a->menu_state != MSTAT_IDLE || a->in_flow) return;
    a->in_flow = 1;
    a->menu_code = MSTAT_MENU_CODE;
    a->list_index = 0;
    a->blank_started = 0;
    a->record_index = 0;
    // Overwrites the text pointers without freeing them. This relies on each way out of the flow
    // having gone through FreeTexts first.
    for (MstatRecord& r : a->records) r = MstatRecord{};
    ShowList(a);
}

void AskAvailability(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_LIST_MEMORIES_REQ);
    if (!n) return;
    kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_SELECT);
    if (sb) {
        const bool sim = a->list_index == 1;
        kmf_sb_bytes(sb)[PB_MSEL_PHYSICAL] = sim ? PB_PHYS_SIM : PB_PHYS_PMM;
        kmf_sb_bytes(sb)[PB_MSEL_MEMORY] = sim ? PB_MEM_SIM : PB_MEM_PHONE;
        kmf_sb_append(n, sb);
    }
    Send(a, CFRAME_RES_PHONEBOOK, Build(n));
}

// The choice is acted on here and not at OPT_DELEG_CHOSEN, so the blank screen and the query start
// only once the list has gone. The memory noted in the record is provisional; Availability
// replaces it with the one the reply names.
void ListGone(App* a) {
    a->options_deleg = nullptr;
    if (a->options_params) os_block_dealloc(a->options_params);
    a->options_params = nullptr;
    if (a->list_outcome != 0) return Leave(a);
    Rec(a).memory = a->list_index == 1 ? PB_MEM_SIM : PB_MEM_PHONE;
    a->blank_deleg = blank_delegApplication_create(0, a);
    if (a->blank_deleg) {
        a->blank_started = 1;
        ooc_send(a->blank_deleg, BLANK_DELEG_START, 0, 0, 0);
    }
    a->g.state = MSTAT_QUERYING_MEMORY;
    AskAvailability(a);
}

void AskStatus(App* a, std::uint8_t memory) {
    a->g.state = MSTAT_READING_STATUS;
    Send(a, CFRAME_RES_PHONEBOOK, MEA_CreateMemStatReq(memory));
}

// The SIM card's status is asked for at once. The phone memory first takes two more steps, the
// setting and the code state, before CodeReply asks for its status.
void Availability(App* a, const std::uint8_t* payload) {
    std::uint8_t memory = 0;
    const bool available = MSTAT_ReadAvailability(payload, &memory);
    if (!available || (memory != PB_MEM_PHONE && memory != PB_MEM_SIM)) {
        Rec(a).memory = 0;
        return Back(a);
    }
    Rec(a).memory = memory;
    if (memory == PB_MEM_PHONE) {
        a->g.state = MSTAT_READING_SETTING;
        Send(a, CFRAME_RES_PHONEBOOK, MEA_CreateSettingReq());
        return;
    }
    AskStatus(a, PB_MEM_SIM);
}

void Setting(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    // Becomes 0 only when the reply carries the setting and it is the SIM card; a missing or
    // unreadable setting counts as 1.
    a->mem_not_sim_only = r.has_setting && r.setting == PB_MEM_SIM ? 0 : 1;
    a->g.state = MSTAT_CHECKING_CODE;
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(sec_code_state_req));
    if (!m) return;
    std::memset(m, 0, sizeof(sec_code_state_req));
    m[1] = SEC_CODE_STATE_REQ;
    m[2] = SEC_CODE_SECURITY;
    m[3] = 4;
    Send(a, CFRAME_RES_SECURITY, m);
}

// The phone memory's status is refused, with error kind 2, when the code state request failed, or
// when byte 2 of its answer is 3 while the setting is the SIM card. With byte 2 equal to 3 and the
// setting on the phone, the status is still read.
void CodeReply(App* a, bool ok, const std::uint8_t* payload, OocWord length) {
    a->code_reply_ok = ok ? 1 : 0;
    std::memset(a->code_reply, 0, sizeof a->code_reply);
    // Byte 2 is tested below, so at least three bytes are needed. A shorter answer leaves zeros,
    // which count as not 3.
    if (ok && length >= 3) std::memcpy(a->code_reply, payload, 3);
    if (a->code_reply_ok == 1 && (a->code_reply[2] != 3 || a->mem_not_sim_only == 1)) return AskStatus(a, PB_MEM_PHONE);
    Rec(a).memory = 0;
    a->record_index = 0;
    a->error_kind = 2;
    ErrorNote(a);
}

// Value 1 takes the fixed text `one`; 0 and anything above 1 go through `many` with the number put
// in. The slot's old text is not freed, so it must be empty on entry.
void Format(ucs2_char** slot, std::uint16_t one, std::uint16_t many, std::uint32_t value) {
    *slot = Copy(value == 1 ? text_get(TEXT_ID(one), text_current_language) : text_format(TEXT_ID(many), value));
}

void MemStat(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    MstatRecord& rec = Rec(a);
    const bool sim = rec.memory == PB_MEM_SIM;
    if (!r.parsed) return Back(a);
    // A status in the reply means no figures are shown. 33 and 39 give error kind 0 for the SIM
    // card and 3 for the phone, 37 gives kind 1, and other values return to the list without a
    // note.
    if (r.has_status) {
        a->error_kind = 3;
        if (r.status == 33 || r.status == 39) {
            a->error_kind = sim ? 0 : 3;
            return ErrorNote(a);
        }
        if (r.status == 37) {
            a->error_kind = 1;
            return ErrorNote(a);
        }
        return Back(a);
    }
    // Without usage figures, or with capacity 0, the record keeps its zeros and null texts, and
    // the panel is opened with those.
    if (r.has_used && r.capacity != 0) {
        rec.used = r.used;
        rec.capacity = r.capacity;
        // The cap keeps 100 - percent below from wrapping: a reply of 130 is shown as 100 used and
        // 0 free.
        rec.percent = r.percent > 100 ? 100 : r.percent;
        if (!sim) {
            Format(&rec.used_text, 2275, 2273, rec.percent);
            Format(&rec.free_text, 2274, 2272, 100u - rec.percent);
        } else {
            Format(&rec.used_text, 2472, 2473, rec.used);
            const std::uint32_t free = rec.capacity > rec.used ? rec.capacity - rec.used : 0;
            Format(&rec.free_text, 2469, 2470, free);
        }
    }
    ShowPanel(a);
}

// Runs the flow: list, availability, then for the phone memory the setting and code state, then
// the status, ending in the panel or an error note. The reply cases do not check the state
// themselves; the state named in kRoutes ties each reply to its step.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const auto* payload = ooc_as<const std::uint8_t>(x1);
    switch (event) {
    case kEvStart:
        g->state = MSTAT_IDLE;
        a->menu_state = MSTAT_IDLE;
        return;
    case kEvMenu: return Activate(a, x1, x2);
    case OPT_DELEG_CHOSEN:
        if (g->state != MSTAT_CHOOSING_MEMORY) return;
        a->list_index = static_cast<std::uint8_t>(x1 == 1 ? 1 : 0);
        a->list_outcome = 0;
        return;
    case OPT_DELEG_BACK:
        if (g->state == MSTAT_CHOOSING_MEMORY) a->list_outcome = 1;
        return;
    case OPT_DELEG_KEY:
        if (g->state == MSTAT_CHOOSING_MEMORY) a->list_outcome = 2;
        return;
    case OPT_DELEG_GONE:
        if (g->state == MSTAT_CHOOSING_MEMORY) ListGone(a);
        return;
    case BLANK_DELEG_LEFT:
    case BLANK_DELEG_KEY:
    case BLANK_DELEG_RIGHT:
    case BLANK_DELEG_BACK:
        // The blank screen has ended itself.
        a->blank_started = 0;
        // Only the blank screen's fields change. The state stays, so the query under way carries
        // on.
        a->blank_deleg = nullptr;
        return;
    case kEvAvailability: return Availability(a, payload);
    case kEvSetting: return Setting(a, payload);
    case kEvCodeState: return CodeReply(a, true, payload, x2);
    case kEvCodeRefused: return CodeReply(a, false, payload, x2);
    case kEvMemStat: return MemStat(a, payload);
    case kEvNoteEnded:
        if (g->state != MSTAT_ERROR_NOTE) return;
        // A 1 in either value leaves the flow: (1, 2) and (2, 1) both do, while (2, 2) goes back
        // to the list.
        if (x1 == 1 || x2 == 1) return Leave(a);
        return Back(a);
    case kEvPanelBack:
    case kEvPanelExit:
        if (g->state != MSTAT_SHOWING) return;
        // Comes before Back or Leave, since those free the texts whose pointers Fill gave to the
        // panel.
        GenApp_ReleasePanel(g);
        if (event == kEvPanelExit) return Leave(a);
        return Back(a);
    default: return;
    }
}

void Fill(GenApp* g, std::uint8_t content) {
    if (content != MSTAT_PANEL_CONTENT) return;
    App* a = Self(g);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_TEXTS, ooc_ptr(a->free_text_ptr), ooc_ptr(a->used_text_ptr), 0);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_RESET, 0, 0, 0);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_COUNTS, ooc_ptr(a->free_count_ptr), ooc_ptr(a->used_count_ptr), 0);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_PERCENT, 0, a->percent, 0);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_LAYOUT, 0, a->layout, 0);
    PanelApp_SendPanelCommand(a, MSTAT_CMD_TITLE, 0, ooc_ptr(a->title_attrs), 0);
}

void Notified(GenApp* g, std::uint16_t code, OocWord, OocWord) {
    if (g->panel_owner != MSTAT_PANEL_CONTENT) return;
    if (code == MSTAT_NTF_BACK) GenApp_Dispatch(g, kEvPanelBack);
    if (code == MSTAT_NTF_EXIT) GenApp_Dispatch(g, kEvPanelExit);
}

// Takes the end of the error note for itself, and only in the error note state; everything else
// goes on to GenApp_PanelNotified.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    App* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == MEA_NTF_NOTE_ENDED && a->g.state == MSTAT_ERROR_NOTE) {
        a->note_value = static_cast<std::uint8_t>(v1);
        a->note_value2 = static_cast<std::uint8_t>(v2);
        GenApp_Dispatch(&a->g, kEvNoteEnded, v1, v2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// Each row holds a message key, the state it belongs to and the event it becomes. A step that
// waits for a new reply needs a row here as well as a case in Dispatch; the zero row ends the
// table.
const CFrameRoute kRoutes[] = {
    {CFRAME_KEY_MENU_ACTIVATION, MSTAT_IDLE, kEvMenu},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_LIST_MEMORIES_RESP), MSTAT_QUERYING_MEMORY, kEvAvailability},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_GET_RESP), MSTAT_READING_SETTING, kEvSetting},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_MEMORY_STATUS_RESP), MSTAT_READING_STATUS, kEvMemStat},
    {CFrameKey(CFRAME_RES_SECURITY, SEC_CODE_STATE_DONE_RESP), MSTAT_CHECKING_CODE, kEvCodeState},
    {CFrameKey(CFRAME_RES_SECURITY, SEC_CODE_STATE_ERROR_RESP), MSTAT_CHECKING_CODE, kEvCodeRefused},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&mstatApplication_Class, nullptr, 0, 0, /*timer=*/false, nullptr, 0, SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill,
     Notified, nullptr, nullptr},
    kRoutes, kEvStart, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// The delegates' ids must be listed here to reach Dispatch through CFrame_Event.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {BLANK_DELEG_LEFT, CFrame_Event},
    {BLANK_DELEG_KEY, CFrame_Event},
    {BLANK_DELEG_RIGHT, CFrame_Event},
    {BLANK_DELEG_BACK, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {0, nullptr},
};

}  // namespace

// The two results are independent: memory is filled in even when the function returns false, and
// is 0 when the payload is null, does not parse or lacks the sub-block.
bool MSTAT_ReadAvailability(const std::uint8_t* payload, std::uint8_t* memory) {
    kmf_msg_node* n = nullptr;
    bool available = false;
    *memory = 0;
    if (payload && kmf_msg_parse(payload, &n)) {
        if (kmf_sb_node* sb = kmf_sb_find(n, PB_SB_MEMORY_INFO, nullptr)) {
            available = kmf_sb_bytes(sb)[PB_MINFO_AVAILABLE] == PB_MEMORY_AVAILABLE;
            *memory = kmf_sb_bytes(sb)[PB_MSEL_MEMORY];
        }
    }
    // Tested by the pointer and not by the parse result, so a node left by a failed parse is freed
    // too.
    if (n) kmf_msg_node_free(n);
    return available;
}

// The entry count leaves out the closing zero row: 15 rows give 14.
const OocClass mstatApplication_Class = {&mstatApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                         sizeof(mstatApplication), "mstatApplication"};

void mstatApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, g_block, object);
    g_made = true;
}

mstatApplication* mstatApplication_instance() { return g_made ? reinterpret_cast<App*>(g_block) : nullptr; }

void mstatApplication_forget() {
    CFrame_ForgetStatic(&kKind, g_block);
    g_made = false;
}
