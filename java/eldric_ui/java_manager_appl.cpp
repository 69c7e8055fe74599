// java_manager_applApplication: a generated machine whose states wait for
// the menu or for one delegate. Each started delegate runs in an activation
// context pushed on the state stack; its end pops the context and returns
// to waiting for the menu when the context is the one expected.
#include "java_manager_appl.h"

#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "fs.h"
#include "jam_attr_text.h"
#include "java_deleg.h"
#include "java_explorer.h"
#include "java_info_deleg.h"
#include "java_link_deleg.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "text.h"
#include "ucs2.h"
#include "user_setting.h"

namespace {

constexpr const char* kTrace = "java_manager_appl";
constexpr std::uint16_t kPanelNoteLost = 0x0E41;

java_manager_applApplication g_app;
// Set at the end of the first creation. A later call of the create function returns early only
// when this is true and the communication manager still has a record of the object.
bool g_created = false;

java_manager_applApplication* J(void* o) { return static_cast<java_manager_applApplication*>(o); }

void Trace(const char* name) { java_sm_trace(kTrace, name); }

// The entry and exit traces of the states, by state value.
const char* const kEntering[] = {"Entering State STATE_BeforeStart",     "Entering State STATE_WaitingExplorer",
                                 "Entering State STATE_WaitingLinkDeleg", "Entering State STATE_WaitingSuicide",
                                 "Entering State STATE_WaitingForMenu",   "Entering State STATE_InfoDelegActive"};
const char* const kLeaving[] = {"Leaving State STATE_BeforeStart",     "Leaving State STATE_WaitingExplorer",
                                "Leaving State STATE_WaitingLinkDeleg", "Leaving State STATE_WaitingSuicide",
                                "Leaving State STATE_WaitingForMenu",   "Leaving State STATE_InfoDelegActive"};

// One bound serves both tables, so they need the same number of entries in the order of the state
// values. A state outside the tables is not traced.
void TraceState(const char* const* names, std::uint8_t state) {
    if (state < std::size(kEntering)) Trace(names[state]);
}

// Leaves the current state and enters `next`. Every entry but that of
// "STATE_WaitingSuicide" is one of the machine's state-entry steps and
// updates the entered state.
void Enter(java_manager_applApplication* a, std::uint8_t next) {
    TraceState(kLeaving, a->state);
    a->state = next;
    // While the link delegate is ending, state is 3 but enteredState stays 2. MessageIn tests
    // enteredState for 4, so it refuses activations until KilledLinkDeleg has run.
    if (next != JAVA_MANAGER_WAITING_SUICIDE) a->enteredState = next;
    TraceState(kEntering, next);
}

// ---- Messages to the menu server ----

// Message 5 {0, 5, item, 1, 0, 0, 0}: hides the item; a request through the
// server's proxy, released afterwards.
void HideItem(java_manager_applApplication* a, std::uint16_t item) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    // The item number goes high byte first: item 32 (0x0020) gives 0, 5, 0, 32, 1, 0, 0, 0.
    const std::uint8_t bytes[8] = {0, JAVA_MANAGER_MENU_HIDE, static_cast<std::uint8_t>(item >> 8),
                                   static_cast<std::uint8_t>(item), 1, 0, 0, 0};
    std::memcpy(m, bytes, sizeof bytes);
    void* server = CM_ComMgr_FindServer(MENU_SERVER_RESOURCE);
    // Without a server nobody takes the message over, so it has to be freed here.
    if (!server) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendRequest(server, a, m);
    ooc_send0(server, CL_RELEASE);
}

// Message 6 {0, 6}: the menu server closes the open menus.
void LeaveMenu(java_manager_applApplication* a) {
    // Without memory nothing is sent and the caller is not told.
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return;
    m[0] = 0;
    m[1] = JAVA_MANAGER_MENU_LEAVE;
    CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
}

// ---- Actions ----

void Setup(java_manager_applApplication* a) {
    Trace("java_manager_appl_Setup_JMA");
    std::uint8_t shown = 1;
    // The items are hidden only when the setting was read successfully and is 0; a failed read
    // leaves both shown.
    if (user_setting_get(JAVA_MANAGER_LINKS_SETTING, 0, &shown) == 0 && shown == 0) {
        HideItem(a, JAVA_MENU_ITEM_LINKS_SERVICES);
        HideItem(a, JAVA_MENU_ITEM_LINKS_OTHER);
    }
    a->linkFlag = 0;
}

// The address of the member is passed on, so the block is reached through the member as well as
// the returned pointer. StartInfo ignores the result and relies on the member alone. The size is
// in bytes.
template <typename T>
T* Lazy(T*& slot, std::uint32_t size) {
    return SM_Alloc(&slot, size);
}

// The info start record only borrows text 2 through texts[0], so freeing the record does not
// release the text; EndInfo calls this as well.
void FreeText(java_manager_applApplication* a) {
    Trace("ACT_FreeText");
    SM_Free(a->text2);
    SM_Free(a->text1);
}

// Pops the context of a finished activation: the expected one returns to
// waiting for the menu.
bool PopExpected(java_manager_applApplication* a, std::uint16_t expected) {
    SM_StateStack* st = a->stack.stack();
    // The id is read before the pop. An empty stack gives 0, which is no context id (they run from
    // 1 to 4), so it counts as unexpected.
    const std::uint16_t top = st->depth ? st->ids[st->depth - 1] : 0;
    SM_StatePop(st);
    // The context is already gone at this point, whatever the result. The end handlers enter the
    // waiting state only on true; on false the machine keeps its present state.
    if (top != expected) {
        Trace("Activation Exit DEFAULT!");
        return false;
    }
    return true;
}

// The context is pushed before anything can fail, so the failure path always has one to pop. Both
// parameter bytes must exist before the delegate is created. Item 34 stores JAVA_EXPLORER_EMAIL,
// item 31 JAVA_EXPLORER_APPLICATIONS.
void StartExplorer(java_manager_applApplication* a) {
    SM_StatePush(a->stack.stack(), JAVA_MANAGER_CXT_APPLICATIONS);
    std::uint8_t* start = Lazy(a->explorerStart, 1);
    std::uint8_t* exit = Lazy(a->explorerExit, 1);
    Trace("ACT_SetParameterAppl");
    if (start) *start = a->menuItem == JAVA_MENU_ITEM_EMAIL ? JAVA_EXPLORER_EMAIL : JAVA_EXPLORER_APPLICATIONS;
    if (exit) *exit = 0;
    a->explorer = start && exit ? java_explorer_delegApplication_Create(0, a) : nullptr;
    if (!a->explorer) {
        // Nothing started: the activation ends at once.
        SM_Free(a->explorerStart);
        SM_Free(a->explorerExit);
        // The result can be ignored: the context was pushed above, and the state has not yet left
        // waiting for the menu.
        PopExpected(a, JAVA_MANAGER_CXT_APPLICATIONS);
        return;
    }
    // The state changes before the start event is sent, so that a report arriving during that call
    // already finds the state ExitExplorer demands; in another state it would be ignored.
    Enter(a, JAVA_MANAGER_WAITING_EXPLORER);
    ooc_send1(a->explorer, JAVA_EXPLORER_START, ooc_ptr(a->explorerStart));
}

void StartLinkDeleg(java_manager_applApplication* a) {
    SM_StatePush(a->stack.stack(), JAVA_MANAGER_CXT_SERVICES);
    LinkDelegStartParameter* start = Lazy(a->linkStart, sizeof(LinkDelegStartParameter));
    Trace("ACT_SetParameterLinkDeleg");
    if (start) {
        *start = LinkDelegStartParameter{};
        // CheckMenuId sets the flag just before the call. Item 3 sets it to 1, giving title 1340
        // and mask 4; item 32 leaves it 0, giving title 746 and mask 8.
        const bool services = a->linkFlag == 1;
        start->title = TEXT_ID(services ? JAVA_MANAGER_TEXT_LINKS_SERVICES : JAVA_MANAGER_TEXT_LINKS_OTHER);
        start->category_mask = services ? JAVA_MANAGER_LINKS_MASK_SERVICES : JAVA_MANAGER_LINKS_MASK_OTHER;
    }
    a->linkDeleg = start ? LinkDelegApplication_Create(a) : nullptr;
    if (!a->linkDeleg) {
        SM_Free(a->linkStart);
        PopExpected(a, JAVA_MANAGER_CXT_SERVICES);
        return;
    }
    Enter(a, JAVA_MANAGER_WAITING_LINK_DELEG);
    ooc_send1(a->linkDeleg, LINK_DELEG_START, ooc_ptr(a->linkStart));
}

// The end of the info activation (also when it could not start).
void EndInfo(java_manager_applApplication* a) {
    SM_Free(a->infoStart);
    FreeText(a);
    // The contexts come off in the reverse of the order in which StartInfo pushed them: 4 first,
    // then 2. A mismatch at either step ends the function without a state change.
    if (!PopExpected(a, JAVA_MANAGER_CXT_SYSTEM_PROPS)) return;
    if (!PopExpected(a, JAVA_MANAGER_CXT_JAVA_SIM)) return;
    Enter(a, JAVA_MANAGER_WAITING_FOR_MENU);
}

// The free-memory line into text 2 and the start record; false when a
// size could not be read.
bool HelpText(java_manager_applApplication* a) {
    Trace("java_manager_appl_ACT_HelpText");
    bool ok = true;
    // A failed read counts as 0 and clears ok. The other reads and the formatting still go on, but
    // the final false keeps StartInfo from creating the delegate.
    const auto read = [&](std::uint8_t result, std::uint32_t value) -> std::uint32_t {
        if (result == FS_OK) return value;
        ok = false;
        return 0;
    };
    std::uint32_t v = 0;
    const std::uint32_t free = read(fs_drive_free_get(JAVA_MANAGER_FLASH_DRIVE, &v), v);
    v = 0;
    const std::uint32_t left = read(fs_quota_left_get(JAVA_MANAGER_FOLDER_JAVA, &v), v);
    v = 0;
    const std::uint32_t applications = read(fs_tree_size_get(JAVA_MANAGER_FOLDER_APPLICATIONS, 1, &v), v);
    v = 0;
    const std::uint32_t games = read(fs_tree_size_get(JAVA_MANAGER_FOLDER_GAMES, 1, &v), v);
    const std::uint32_t kb = java_manager_appl_free_kb(free, left, applications, games);

    const ucs2_char* line = text_format(TEXT_ID(JAVA_MANAGER_TEXT_MEMORY_FREE), kb);
    SM_Free(a->text2);
    if (line) {
        const std::uint32_t n = ucs2_strlen(line);
        // The extra character is the terminating zero, so a line of 10 characters needs room for
        // 11.
        a->text2 = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        if (a->text2) std::memcpy(a->text2, line, (n + 1) * sizeof(ucs2_char));
    }
    a->text1 = nullptr;
    if (JavaInfoStartParam* p = a->infoStart) {
        *p = JavaInfoStartParam{};
        p->title = TEXT_ID(JAVA_MANAGER_TEXT_MEMORY_TITLE);
        p->texts[0] = a->text2;
        p->count = 1;
    }
    return ok && a->text2 && a->infoStart;
}

// The allocation is not checked here because HelpText returns false when the record is missing.
// All failures then meet in EndInfo, which frees what exists and pops both contexts.
void StartInfo(java_manager_applApplication* a) {
    SM_StatePush(a->stack.stack(), JAVA_MANAGER_CXT_JAVA_SIM);
    SM_StatePush(a->stack.stack(), JAVA_MANAGER_CXT_SYSTEM_PROPS);
    Lazy(a->infoStart, sizeof(JavaInfoStartParam));
    a->infoDeleg = HelpText(a) ? java_info_delegApplication_Create(0, a) : nullptr;
    if (!a->infoDeleg) {
        EndInfo(a);
        return;
    }
    Enter(a, JAVA_MANAGER_INFO_DELEG_ACTIVE);
    ooc_send1(a->infoDeleg, JAVA_INFO_START, ooc_ptr(a->infoStart));
}

void CheckMenuId(java_manager_applApplication* a) {
    Trace("java_manager_appl_Check_MenuID");
    // Cleared on each activation, otherwise item 32 chosen after item 3 would open the services
    // links again.
    a->linkFlag = 0;
    if (a->activationType != JAVA_MENU_ACTIVATION) return;
    switch (a->menuItem) {
        case JAVA_MENU_ITEM_APPLICATIONS:
        case JAVA_MENU_ITEM_EMAIL: StartExplorer(a); break;
        case JAVA_MENU_ITEM_MEMORY: StartInfo(a); break;
        case JAVA_MENU_ITEM_LINKS_SERVICES:
            a->linkFlag = 1;
            StartLinkDeleg(a);
            break;
        case JAVA_MENU_ITEM_LINKS_OTHER: StartLinkDeleg(a); break;
        default: Trace("no menu"); break;
    }
}

// ---- Events ----

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, kPanelNoteLost, 0};
// No lengths are passed along: each list ends with 0 and the table with a null pointer, so new
// entries belong before those.
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_manager_applApplication* a = J(o);
    ooc_send_super(&java_manager_applApplication_Class, o, id, a1, a2, a3);
    // Clears only what follows the base part, which the superclass has just constructed. This
    // depends on base being the first member. It also leaves enteredState at 0, so activations are
    // refused until Start has run.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    // The clearing above also overwrote the stack, so it is initialised anew. Its deepest use is
    // two contexts, for the info delegate.
    a->stack = SM_StateStackN<3>{};
    a->state = JAVA_MANAGER_BEFORE_START;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&java_manager_applApplication_Class, o, id, a1, a2, a3);
    java_manager_applApplication* a = J(o);
    // The superclass sees every start event, but Setup runs only for the first; a repeated start
    // cannot throw a running activation back to the waiting state.
    if (a->state != JAVA_MANAGER_BEFORE_START) return r;
    Setup(a);
    Enter(a, JAVA_MANAGER_WAITING_FOR_MENU);
    return r;
}

// The message goes on to the superclass in every case, even when it was handled here. A null
// payload is decoded with 0 available bytes.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_manager_applApplication* a = J(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    MENU_OWNER_MSG m;
    if (menu_owner_msg_decode(p, static_cast<std::uint16_t>(a3), p ? kmf_payload_available(p) : 0, &m)) {
        if (m.kind == MENU_OWNER_ACTIVATED && m.length >= 5) {
            Trace("menu activation");
            // An activation that arrives while a delegate is running is dropped, not queued, and
            // the stored item and type stay those of the accepted one.
            if (a->enteredState == JAVA_MANAGER_WAITING_FOR_MENU) {
                a->menuItem = m.item;
                a->activationType = m.activation;
                CheckMenuId(a);
            }
        } else if (m.kind == MENU_OWNER_REQUEST && m.flag == 1) {
            ooc_send2(o, JAVA_MANAGER_MENU_REQUEST, m.item, a2);
        } else if (m.kind == MENU_OWNER_CLOSED) {
            ooc_send2(o, JAVA_MANAGER_MENU_CLOSED, m.item, a2);
        }
    } else {
        Trace("message");
    }
    return ooc_send_super(&java_manager_applApplication_Class, o, id, a1, a2, a3);
}

OocWord ExitExplorer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_manager_applApplication* a = J(o);
    Trace("ExitExplorer");
    if (a->state != JAVA_MANAGER_WAITING_EXPLORER) return 0;
    const auto* value = ooc_as<const std::uint8_t>(a1);
    // The delegate may report a pointer to the very byte it was given; then there is nothing to
    // copy. A null pointer leaves the byte as it is.
    if (a->explorerExit && value && value != a->explorerExit) *a->explorerExit = *value;
    a->explorer = nullptr;
    Trace("ACT_ExitReason");
    // The exit value must be looked at before the two bytes are freed below.
    if (a->explorerExit && *a->explorerExit == JAVA_EXPLORER_EXIT_END) LeaveMenu(a);
    SM_Free(a->explorerStart);
    SM_Free(a->explorerExit);
    if (PopExpected(a, JAVA_MANAGER_CXT_APPLICATIONS)) Enter(a, JAVA_MANAGER_WAITING_FOR_MENU);
    return 0;
}

// The link delegate ends in two steps, states 2, 3 and 4. Its report only moves the machine to
// state 3; the start record and the context are kept until KilledLinkDeleg handles the deletion
// event.
OocWord ExitLinkDeleg(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_manager_applApplication* a = J(o);
    Trace("ExitLinkDeleg");
    if (a->state == JAVA_MANAGER_WAITING_LINK_DELEG) Enter(a, JAVA_MANAGER_WAITING_SUICIDE);
    return 0;
}

OocWord KilledLinkDeleg(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_manager_applApplication* a = J(o);
    Trace("KilledLinkDeleg");
    // A deletion event counts only after the report; in any other state nothing is freed or
    // popped.
    if (a->state != JAVA_MANAGER_WAITING_SUICIDE) return 0;
    a->linkDeleg = nullptr;
    SM_Free(a->linkStart);
    if (PopExpected(a, JAVA_MANAGER_CXT_SERVICES)) Enter(a, JAVA_MANAGER_WAITING_FOR_MENU);
    return 0;
}

OocWord ExitInfoDeleg(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_manager_applApplication* a = J(o);
    Trace("ExitInfoDeleg");
    if (a->state != JAVA_MANAGER_INFO_DELEG_ACTIVE) return 0;
    a->infoDeleg = nullptr;
    EndInfo(a);
    return 0;
}

OocWord Traced(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    Trace(id == JAVA_MANAGER_MENU_REQUEST ? "menu request" : "menu closed");
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {JAVA_EXPLORER_REPORT, ExitExplorer},
    {JAVA_LINKS_REPORT, ExitLinkDeleg},
    {JAVA_LINKS_DELETED, KilledLinkDeleg},
    {JAVA_INFO_REPORT, ExitInfoDeleg},
    {JAVA_MANAGER_MENU_REQUEST, Traced},
    {JAVA_MANAGER_MENU_CLOSED, Traced},
    {0, nullptr},
};

}  // namespace

// The 9 is the number of handlers in kEvents without the closing null entry and must change with
// the table.
const OocClass java_manager_applApplication_Class = {&java_manager_applApplication_Class, &PanelApp_Class, kEvents, 9,
                                                     sizeof(java_manager_applApplication),
                                                     "java_manager_applApplication"};

void java_manager_applApplication_Create(std::uint16_t object) {
    // A second start of its group leaves the registered instance alone.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Has to follow the clearing, which would reset it to 0, and precede the construction, which
    // registers the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&java_manager_applApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

java_manager_applApplication* java_manager_applApplication_get() { return &g_app; }

std::uint32_t java_manager_appl_free_kb(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const auto kb = [](std::uint32_t n) { return static_cast<std::int64_t>(jam_bytes_to_kb(n)); };
    // The subtraction is signed and 64 bits wide, so a negative result can be recognised. If the
    // whole sum rounds to 36 and the two folders to 4 and 2, the result is 30; with a sum of 5 it
    // would be -1 and becomes 0.
    const std::int64_t free = kb(a + b + c + d) - (kb(c) + kb(d));
    return free < 0 ? 0 : static_cast<std::uint32_t>(free);
}
