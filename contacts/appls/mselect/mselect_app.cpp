// The memory in use (mselectApplication, object 0xB2): reads the phonebook
// server's property 21 at start and after a factory reset and shows it in
// menu 804; a choice in that menu changes the property, with the security
// code asked first when the SIM card is left and the code's state wants it.
#include <cstring>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "mselect.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

// Works as a state machine: kRoutes turns a message's key and the present state into an event, and
// Dispatch acts on it, so a request that awaits a reply is followed by the state in which that
// reply is routed. Reading the property serves three purposes; a return point is pushed before
// AskProperty and popped on the reply to tell where to go on. A selection runs from Message
// through Selection, the code's state, a read, the warning and the code entry to Change, leaving
// out the steps it does not need. Its records live from Selection until Change or EndSelection,
// and Idle ends the run.
extern const OocClass mselectApplication_Class;

namespace {

// Internal events of the dispatcher.
enum : std::uint16_t {
    // MSELECT_EV_REFRESH goes through the same switch in Dispatch, so no value here may equal it.
    EV_START = 1,
    EV_PROPERTY,         // 0x0322 while reading
    EV_SET_REPLY,        // 0x0320 while changing
    EV_CODE_STATE,       // 0x0802 while asking the code's state
    EV_CODE_STATE_FAIL,  // 0x0803
    EV_CODE_GIVEN,       // 0x080B while the code is asked
    EV_CODE_NOT_GIVEN,   // 0x080C
    EV_NOTE_END,         // notification 65 while the warning shows
};
// Return points of the state stack.
enum : std::uint16_t { RET_START_UP = 1, RET_SELECTION = 2, RET_REFRESH = 3 };
// The content of the blank panel.
constexpr std::uint8_t kBlankContent = MSELECT_CODE_ENTRY;

constexpr std::uint8_t kSecurityCodeType = 1, kPhonebookCodeItem = 4;
constexpr std::uint8_t kCodeLeftWithExit = 15;
constexpr std::uint16_t kNoteEnded = 65;

// The single instance lives in static storage. Its address is never null, so g_made has to tell
// whether it has been created.
mselectApplication g_block;
bool g_made = false;

// ---- Replies ----

int MemoryOf(const std::uint8_t* p) {
    kmf_msg_node* node = nullptr;
    if (!p || !kmf_msg_parse(p, &node) || !node) {
        // A reply that breaks off leaves what was read of it.
        if (node) kmf_msg_node_free(node);
        SimTraceWrite("mselect: unreadable property reply dropped\n");
        return -1;
    }
    // Stays -1 when the reply parses but holds no entry for the property. The code is read before
    // the node is freed, because the entry belongs to the node.
    int code = -1;
    if (kmf_sb_node* sb = kmf_sb_find(node, MSELECT_PROPERTY, nullptr)) code = kmf_sb_bytes(sb)[4];
    kmf_msg_node_free(node);
    return code;
}

// ---- Requests ----

void Send(mselectApplication* a, std::uint8_t resource, std::uint8_t* m) {
    // A null message is dropped here, so callers can pass on the result of a failed allocation
    // without a test of their own.
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}
std::uint8_t* Bytes(std::initializer_list<std::uint8_t> b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (m) std::memcpy(m, b.begin(), b.size());
    return m;
}
// Takes over the node and frees it whether or not the build succeeds; callers must not touch it
// afterwards.
void SendNode(mselectApplication* a, kmf_msg_node* node) {
    if (!node) return;
    std::uint8_t* m = nullptr;
    const int built = kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    if (built && m) Send(a, CFRAME_RES_PHONEBOOK, m);
}

// Push a return point first: EV_PROPERTY pops one for each reply and goes on by its value.
void AskProperty(mselectApplication* a) {
    kmf_msg_node* node = kmf_msg_node_new(0x21);
    if (node) node->header[2] = MSELECT_PROPERTY;
    SendNode(a, node);
    a->g.state = MSELECT_READING;
}
void SetProperty(mselectApplication* a, std::uint8_t code) {
    kmf_msg_node* node = kmf_msg_node_new(0x1F);
    kmf_sb_node* sb = node ? kmf_sb_new(MSELECT_PROPERTY) : nullptr;
    if (sb) {
        // Byte 4 is where MemoryOf finds the code in a reply, so request and reply must keep the
        // same place.
        kmf_sb_bytes(sb)[4] = code;
        kmf_sb_append(node, sb);
    }
    SendNode(a, node);
}

std::uint16_t TextOf(std::uint16_t item) {
    switch (item) {
        case MSELECT_ITEM_SIM: return MSELECT_TXT_SIM;
        case MSELECT_ITEM_BOTH: return MSELECT_TXT_BOTH;
        default: return MSELECT_TXT_PHONE;
    }
}
std::uint16_t NoteOf(std::uint16_t item) {
    switch (item) {
        case MSELECT_ITEM_SIM: return MSELECT_TXT_NOTE_SIM;
        case MSELECT_ITEM_BOTH: return MSELECT_TXT_NOTE_BOTH;
        default: return MSELECT_TXT_NOTE_PHONE;
    }
}
// The reverse of mselect_item_of_memory. Both fall back to the phone, as do TextOf and NoteOf, so
// text, note and code agree for an item outside the three.
std::uint8_t CodeOf(std::uint16_t item) {
    switch (item) {
        case MSELECT_ITEM_SIM: return MSELECT_MEMORY_SIM;
        case MSELECT_ITEM_BOTH: return MSELECT_MEMORY_BOTH;
        default: return MSELECT_MEMORY_PHONE;
    }
}

// The item goes out high byte first: 0x0322 becomes 0x03, 0x22.
void MenuFlag(mselectApplication* a, std::uint16_t item, std::uint8_t flag) {
    Send(a, CFRAME_RES_MENU,
         Bytes({0, 5, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), flag, 0, 0, 0}));
}
// Items 802 and 2222: withdrawn while the SIM card is the memory in use.
void SimOnlyItems(mselectApplication* a, bool sim) {
    MenuFlag(a, MSELECT_ITEM_SIM_ONLY_A, sim ? 1 : 0);
    MenuFlag(a, MSELECT_ITEM_SIM_ONLY_B, sim ? 1 : 0);
}
void ValueText(mselectApplication* a, std::uint16_t item) {
    Send(a, CFRAME_RES_MENU, MenuServer_item_value_request(MSELECT_MENU, MSELECT_VALUE_SLOT, TEXT_ID(TextOf(item))));
}
// Names the item and then its menu, both high byte first; menu 804 is 0x0324 and goes out as 0x03,
// 0x24.
void CurrentItem(mselectApplication* a, std::uint16_t item) {
    Send(a, CFRAME_RES_MENU,
         Bytes({0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                static_cast<std::uint8_t>(MSELECT_MENU >> 8), static_cast<std::uint8_t>(MSELECT_MENU), 0, 0}));
}

// ---- Notes ----

// The notes' text records stay until the note has taken them: one per
// note in turn.
OocWord g_note_records[4][3];
unsigned g_note_next = 0;
void Note(mselectApplication* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    // The records are reused in a ring: the fifth note overwrites the first one's record, so no
    // more than four may be outstanding. The counter may wrap, as its range is a multiple of 4.
    OocWord* r = g_note_records[g_note_next++ % 4];
    r[0] = 3;
    r[1] = 0x30040002;
    r[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(r), 0);
}

// ---- Steps ----

void Records(mselectApplication* a) {
    // The third record has 3 bytes, exactly what EV_CODE_STATE copies into it after checking the
    // reply's length.
    SM_LazyAlloc(reinterpret_cast<void**>(&a->code_get_request), sizeof(MselectCodeGetRequest));
    SM_LazyAlloc(reinterpret_cast<void**>(&a->code_state_request), sizeof(MselectCodeStateRequest));
    SM_LazyAlloc(reinterpret_cast<void**>(&a->code_state_reply), 3);
}
void ReleaseRecords(mselectApplication* a) {
    if (a->code_get_request) SM_FreeAndClear(reinterpret_cast<void**>(&a->code_get_request));
    if (a->code_state_request) SM_FreeAndClear(reinterpret_cast<void**>(&a->code_state_request));
    if (a->code_state_reply) SM_FreeAndClear(reinterpret_cast<void**>(&a->code_state_reply));
}
// Releasing the panel here also takes away the blank panel that EV_NOTE_END opened for the code
// entry.
void Idle(mselectApplication* a) {
    a->g.state = MSELECT_IDLE;
    a->menu_state = MSELECT_MENU_READY;
    GenApp_ReleasePanel(&a->g);
}
void EndSelection(mselectApplication* a) {
    ReleaseRecords(a);
    Idle(a);
}

// Step 5: the change itself.
void Change(mselectApplication* a) {
    // The records have served their purpose once the change is sent, so the reply's branch can end
    // with Idle alone instead of EndSelection.
    ReleaseRecords(a);
    // The menu shows the choice before the server has answered. EV_SET_REPLY writes the text again
    // from memory_in_use, which brings the old one back after a failure.
    ValueText(a, a->memory_choice);
    SetProperty(a, CodeOf(a->memory_choice));
    a->g.state = MSELECT_CHANGING;
}

// Step 4: the memory in use as it is now decides whether the code is asked.
void AfterReading(mselectApplication* a) {
    // Reached only when the choice is not the SIM card, since EV_CODE_STATE sends that choice
    // straight to Change. With both memories in use and the phone chosen, the change goes out
    // without a note or code; with the SIM card in use, the warning comes first.
    if (a->memory_in_use != MSELECT_ITEM_SIM) {
        Change(a);
        return;
    }
    Note(a, &NOTE_NOTICE, MSELECT_TXT_LEAVE_SIM);
    a->g.state = MSELECT_NOTE;
}

void Selection(mselectApplication* a, std::uint16_t item) {
    a->memory_choice = item;
    // Both requests are filled in now, but the one that asks for the code is sent only after the
    // warning has ended, so its record must last until then.
    Records(a);
    *a->code_state_request = MselectCodeStateRequest{0, 0x01, kSecurityCodeType, kPhonebookCodeItem, {}};
    *a->code_get_request = MselectCodeGetRequest{0, 0x0A, kSecurityCodeType, 0};
    // A copy is sent, because the record stays with the application and is freed by
    // ReleaseRecords.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MselectCodeStateRequest));
    if (m) std::memcpy(m, a->code_state_request, sizeof(MselectCodeStateRequest));
    Send(a, CFRAME_RES_SECURITY, m);
    a->g.state = MSELECT_CODE_STATE;
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    auto* a = reinterpret_cast<mselectApplication*>(g);
    const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
    switch (event) {
        case EV_START:
            GenApp_Push(g, RET_START_UP);
            AskProperty(a);
            break;
        case MSELECT_EV_REFRESH:
            // A refresh in the middle of a selection would push a second return point and change
            // the state under it, so it is taken only when idle. An x1 of 0 is a reset indication
            // that does not concern this application.
            if (g->state != MSELECT_IDLE || x1 != 1) break;
            GenApp_Push(g, RET_REFRESH);
            AskProperty(a);
            break;
        case EV_PROPERTY: {
            // Runs for all three return points, so the items that depend on the SIM card follow
            // the memory even when the read belongs to a selection.
            a->memory_in_use = mselect_item_of_memory(MemoryOf(p));
            SimOnlyItems(a, a->memory_in_use == MSELECT_ITEM_SIM);
            const std::uint16_t back = GenApp_Pop(g);
            if (back == RET_SELECTION) {
                AfterReading(a);
            } else if (back == RET_START_UP || back == RET_REFRESH) {
                ValueText(a, a->memory_in_use);
                CurrentItem(a, a->memory_in_use);
                Idle(a);
            }
            break;
        }
        case EV_CODE_STATE_FAIL: EndSelection(a); break;
        case EV_CODE_STATE: {
            // x2 is the payload's length; the state is in byte 2, so fewer than 3 bytes end the
            // selection without a change.
            if (x2 < 3) {
                EndSelection(a);
                break;
            }
            std::memcpy(a->code_state_reply, p, 3);
            const std::uint8_t state = p[2];
            // States 0 and 2, or a choice of the SIM card, need no code. Otherwise the memory is
            // read afresh: phone chosen with state 1 pushes RET_SELECTION, and the reply leads to
            // AfterReading.
            if (a->memory_choice == MSELECT_ITEM_SIM || state == 0 || state == 2) {
                Change(a);
            } else {
                GenApp_Push(g, RET_SELECTION);
                AskProperty(a);
            }
            break;
        }
        case EV_NOTE_END:
            a->note_end[0] = static_cast<std::uint8_t>(x1);
            a->note_end[1] = static_cast<std::uint8_t>(x2);
            // A 1 in either value ends the selection with nothing changed; other values go on to
            // the code entry.
            if (x1 == 1 || x2 == 1) {
                EndSelection(a);
                break;
            }
            {
                std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MselectCodeGetRequest));
                if (m) std::memcpy(m, a->code_get_request, sizeof(MselectCodeGetRequest));
                Send(a, CFRAME_RES_SECURITY, m);
            }
            GenApp_RequestPanel(g, SM_REQUEST_OPEN, kBlankContent, &blank_deleg_panel, 0);
            a->g.state = MSELECT_CODE_ENTRY;
            break;
        case EV_CODE_GIVEN: Change(a); break;
        case EV_CODE_NOT_GIVEN:
            // The length is tested before byte 2 is read. Reason 15 also reports the menu as done;
            // with other reasons only the selection ends.
            if (x2 >= 3 && p[2] == kCodeLeftWithExit) CFrame_MenuDone(a);
            EndSelection(a);
            break;
        case EV_SET_REPLY: {
            const std::uint8_t status = mselect_reply_status(p);
            a->last_set_status = status;
            // memory_in_use moves only on status 0, and everything below is derived from it, so
            // one path serves success and failure. After a refused change from SIM to phone it is
            // still SIM: menu_flag becomes 1 and the SIM text returns.
            if (status == 0) {
                a->memory_in_use = a->memory_choice;
                Note(a, &NOTE_WAIT, NoteOf(a->memory_choice));
            } else {
                // The memory in use stays as it was: the failure is told,
                // and the menu shows the memory as it is.
                Note(a, &NOTE_WARNING, MSELECT_TXT_FAILED);
            }
            switch (a->memory_in_use) {
                case MSELECT_ITEM_SIM: a->menu_flag = 1; break;
                case MSELECT_ITEM_BOTH: a->menu_flag = 0; break;
                default: a->menu_flag = 2; break;
            }
            SimOnlyItems(a, a->menu_flag == 1);
            ValueText(a, a->memory_in_use);
            CurrentItem(a, a->memory_in_use);
            // Idle follows at once, without waiting for the note. When that note ends the state is
            // no longer MSELECT_NOTE, so Notified swallows the 65.
            Idle(a);
            break;
        }
        default: break;
    }
}

// Messages no route takes: the menu's selections and the factory reset.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    auto* a = reinterpret_cast<mselectApplication*>(g);
    if (key == CFRAME_KEY_MENU_ACTIVATION) {
        if (a->menu_state != MSELECT_MENU_READY || n < 5) return;
        // High byte first: 0x03, 0x24 gives 0x0324. The three known items are the only ones let
        // through to Selection.
        const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (item != MSELECT_ITEM_SIM && item != MSELECT_ITEM_PHONE && item != MSELECT_ITEM_BOTH) {
            SimTraceWrite("mselect: selection of an unknown item dropped\n");
            return;
        }
        Selection(a, item);
    } else if (key == 0x3001) {
        if (n < 3) return;
        // Values 1 and 0xFF of byte 2 become 1; the rest become 0, which the refresh branch in
        // Dispatch ignores.
        ooc_send1(a, MSELECT_EV_REFRESH, (p[2] == 1 || p[2] == 0xFF) ? 1 : 0);
    }
}

void Fill(GenApp*, std::uint8_t) {}

// Each row holds key, state and event, and the zero row ends the table. The state column keeps
// late replies out: 0x0322 arriving when idle matches no row, and Message ignores that key.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x22), MSELECT_READING, EV_PROPERTY},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x20), MSELECT_CHANGING, EV_SET_REPLY},
    {CFrameKey(CFRAME_RES_SECURITY, 0x02), MSELECT_CODE_STATE, EV_CODE_STATE},
    {CFrameKey(CFRAME_RES_SECURITY, 0x03), MSELECT_CODE_STATE, EV_CODE_STATE_FAIL},
    {CFrameKey(CFRAME_RES_SECURITY, 0x0B), MSELECT_CODE_ENTRY, EV_CODE_GIVEN},
    {CFrameKey(CFRAME_RES_SECURITY, 0x0C), MSELECT_CODE_ENTRY, EV_CODE_NOT_GIVEN},
    {0, 0, 0},
};
// The factory reset's indication.
const std::uint16_t kKeys[] = {0xFFFF, 0x3001, 0};
const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};

const ContactsFrameKind kKind = {
    {&mselectApplication_Class, nullptr, offsetof(mselectApplication, stack), 3, false, kSubscriptions, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// The note's end (65) whatever the panel; the rest as the skeleton has it.
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord a, OocWord b) {
    auto* app = static_cast<mselectApplication*>(o);
    // The 65 is consumed in every state, but becomes an event only while the warning is awaited.
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        if (app->g.state == MSELECT_NOTE) GenApp_Dispatch(&app->g, EV_NOTE_END, a, b);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, a, b);
}
// Menu messages 1 and 2 are taken and left alone.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Ignored},
    {MSELECT_EV_REFRESH, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The 9 matches the rows of kEvents before the closing pair; a new row has to change both.
const OocClass mselectApplication_Class = {&mselectApplication_Class, &PanelApp_Class, kEvents, 9,
                                           sizeof(mselectApplication), "mselectApplication"};

void mselectApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
mselectApplication* mselectApplication_instance() { return g_made ? &g_block : nullptr; }
void mselectApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

int mselect_reply_memory(const std::uint8_t* payload) { return MemoryOf(payload); }

std::uint8_t mselect_reply_status(const std::uint8_t* payload) {
    kmf_msg_node* node = nullptr;
    // An unreadable reply gives 0xFF, which is not 0 and so takes the failure branch. A readable
    // one without entry 15 gives 0.
    if (!payload || !kmf_msg_parse(payload, &node) || !node) {
        if (node) kmf_msg_node_free(node);
        SimTraceWrite("mselect: unreadable property-set reply taken as failed\n");
        return 0xFF;
    }
    std::uint8_t status = 0;
    if (kmf_sb_node* sb = kmf_sb_find(node, 15, nullptr)) status = kmf_sb_bytes(sb)[4];
    kmf_msg_node_free(node);
    return status;
}

// Any other code, including the -1 for an unreadable reply, maps to the phone.
std::uint16_t mselect_item_of_memory(int code) {
    if (code == MSELECT_MEMORY_SIM) return MSELECT_ITEM_SIM;
    if (code == MSELECT_MEMORY_BOTH) return MSELECT_ITEM_BOTH;
    return MSELECT_ITEM_PHONE;
}
