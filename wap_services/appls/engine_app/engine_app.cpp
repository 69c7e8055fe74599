// engine_app_ujxApplication: a generated machine over numbered internal
// events (7 start, 5 menu selection, 19 editor accepted, 15 query answered,
// 33 explorer ended, 16 editor left, 42 info delegate ended), each run
// between a pushed and a popped return point.
#include "engine_app.h"

#include <cstdio>
#include <cstring>

#include "wap_companions.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "fs.h"
#include "host/fatal.h"
#include "java_explorer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"

namespace {

constexpr std::uint16_t kStepMenu = 5, kStepStart = 7, kStepQueryAnswer = 15, kStepEditorLeft = 16,
                        kStepEditorAccepted = 19, kStepYesNoAnswer = 33, kStepNoteClosed = 42;
constexpr std::uint16_t kRpReady = 1;
constexpr std::uint8_t kMenuRegister = 5, kMenuLeave = 6;
constexpr std::uint16_t kTextYes = 2795, kTextNo = 2763;

// The editor panel: the editor widget answers its keys itself with the
// notifications 255 (accepted, with the entered text), 254 and 244.
constexpr std::uint16_t kEditorLayout = 0x180;
const PANEL_DEFINITION kEditorPanel = {nullptr, nullptr, kEditorLayout};

// The one instance, in static storage; engine_app_ujxApplication_create() wipes it and builds it
// again in place.
engine_app_ujxApplication g_app;
bool g_created = false;

engine_app_ujxApplication* E(void* o) { return static_cast<engine_app_ujxApplication*>(o); }

// Takes the pointer by reference and nulls it, so several steps can release the same field without
// freeing it twice.
void FreeAndClear(ucs2_char*& p) {
    if (p) os_block_dealloc(p);
    p = nullptr;
}

// The confirmation query is ended by its owner.
void Terminate(void*& deleg) {
    void* d = deleg;
    deleg = nullptr;
    if (d) ooc_send0(d, DLG_TERMINATE);
}

// The Java delegates end themselves once they have reported.
void Forget(void*& deleg) { deleg = nullptr; }

// Sends a short command to the menu server. When no message block can be had, the command is
// dropped without a report.
void ToMenu(engine_app_ujxApplication* a, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
}

// Rounds down, so 2047 bytes read "1 kB". The longest text, "4194303 kB", fits `digits` with its
// closing 0. The caller owns the block returned.
ucs2_char* Kilobytes(std::uint32_t bytes) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%u kB", static_cast<unsigned>(bytes / 1024));
    auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    // The <= copies the closing 0 as well, for which the block has its extra character.
    for (int i = 0; i <= n; ++i) t[i] = static_cast<ucs2_char>(digits[i]);
    return t;
}

// The free space of the drive and the space the three folders use.
void MemoryNote(engine_app_ujxApplication* a) {
    std::uint32_t used = 0;
    for (std::uint32_t folder : ENGINE_MEMORY_FOLDERS) {
        std::uint32_t bytes = 0;
        // A folder whose size can't be read counts as nothing, so the note still appears.
        if (fs_tree_size_get(folder, 1, &bytes) == FS_OK) used += bytes;
    }
    std::uint32_t free = 0;
    if (fs_drive_free_get(ENGINE_MEMORY_DRIVE, &free) != FS_OK) free = 0;
    a->noteTexts[0] = Kilobytes(free);
    a->noteTexts[1] = Kilobytes(used);
    a->note = JavaInfoStartParam{};
    a->note.title = TEXT_ID(ENGINE_TEXT_MEMORY);
    a->note.texts[0] = a->noteTexts[0];
    a->note.texts[1] = a->noteTexts[1];
    a->note.count = 2;
    a->noteDeleg = java_info_delegApplication_Create(0, a);
    if (!a->noteDeleg) {
        FreeAndClear(a->noteTexts[0]);
        FreeAndClear(a->noteTexts[1]);
        // Going back to ENGINE_READY matters on this path too: MenuSelection ignores items in any
        // other state, and without a delegate no report would come to end the wait.
        a->state = ENGINE_READY;
        return;
    }
    // The state is set before the send, so a report that arrives while the send is still running
    // finds the state InState asks for.
    a->state = ENGINE_NOTE;
    ooc_send1(a->noteDeleg, JAVA_INFO_START, ooc_ptr(&a->note));
}

// Reads the whole record and replaces only the code, so the other settings survive. If reading or
// writing fails, there is no note and the menu stays as it is.
void StoreCode(engine_app_ujxApplication* a) {
    EngineSettRecord r;
    if (engine_sett_read(&r) != 0) return;
    std::memcpy(r.code, a->code, sizeof r.code);
    if (engine_sett_write(&r) == 0) {
        engine_note_text(a, TEXT_ID(ENGINE_TEXT_CODE_STORED));
        engine_menu_build(a);
    }
}

// Each branch ends either in ENGINE_READY or in the state that waits for the dialog it opened. A
// branch that did neither would let a second item start over an open dialog.
void Menu(engine_app_ujxApplication* a) {
    const std::uint16_t item = a->item;
    if (item == ENGINE_ITEM_QUESTION) {
        // This byte carries the start value to the explorer and has to outlive this call;
        // kStepYesNoAnswer frees it.
        a->answer = static_cast<std::uint8_t*>(os_block_alloc(1));
        a->yesNo = a->answer ? java_explorer_delegApplication_Create(0, a) : nullptr;
        if (!a->yesNo) {
            if (a->answer) os_block_dealloc(a->answer);
            a->answer = nullptr;
            a->state = ENGINE_READY;
            return;
        }
        *a->answer = JAVA_EXPLORER_GAMES;
        a->state = ENGINE_YES_NO;
        ooc_send1(a->yesNo, JAVA_EXPLORER_START, ooc_ptr(a->answer));
    } else if (item == ENGINE_ITEM_MEMORY) {
        MemoryNote(a);
    } else if (item == ENGINE_ITEM_EDIT_CODE) {
        FreeAndClear(a->address);
        // A null address later makes EditorAccepted store the code without asking for
        // confirmation.
        a->address = engine_address_text_read();
        a->state = ENGINE_EDITING;
        ooc_send(a, PANELAPP_OPEN, ooc_ptr(&kEditorPanel), 1, 0);
    } else if (item >= ENGINE_ITEM_OPTION_ON && item < ENGINE_ITEM_OPTION_ON + 2 * ENGINE_OPTION_COUNT) {
        // Each option owns two items, on and then off. An item 5 above ENGINE_ITEM_OPTION_ON gives
        // option 5 / 2 = 2 and, with the remainder 1, the value 0.
        const auto option = static_cast<std::uint8_t>((item - ENGINE_ITEM_OPTION_ON) / 2);
        const std::uint8_t value = (item - ENGINE_ITEM_OPTION_ON) % 2 == 0 ? 1 : 0;
        if (engine_option_write(option, value) == 0) {
            engine_note_text(a, TEXT_ID(engine_option_text(option, value)));
            engine_menu_item_mark(a, option);
        }
        a->state = ENGINE_READY;
    } else {
        a->state = ENGINE_READY;
    }
}

void EditorAccepted(engine_app_ujxApplication* a, const ucs2_char* entered) {
    std::uint32_t n = 0;
    // Cuts the text at ENGINE_CODE_LIMIT characters, so `code` needs room for one more, the
    // closing 0. A null text gives an empty code. The copy also lets the code wait in the
    // application until the query is answered.
    for (; entered && entered[n] && n < ENGINE_CODE_LIMIT; ++n) a->code[n] = entered[n];
    a->code[n] = 0;
    if (!a->address) {
        StoreCode(a);
        a->state = ENGINE_READY;
        return;
    }
    a->queryDeleg = confq_delegApplication_create(0, a);
    if (!a->queryDeleg) {
        // If the question can't be asked, the entered code is not written to the settings.
        FreeAndClear(a->address);
        a->state = ENGINE_READY;
        return;
    }
    a->query = ConfqDelegQuestion{TEXT_ID(ENGINE_TEXT_CODE_QUERY), 0, TEXT_ID(kTextYes), TEXT_ID(kTextNo), {0, 0}};
    a->state = ENGINE_QUERY;
    ooc_send1(a->queryDeleg, CONFQ_DELEG_QUESTION, ooc_ptr(&a->query));
}

// The single place where steps run. Each case has to leave by break: a return inside the switch
// would skip SM_StatePop and leave the return point on the stack.
void Dispatch(engine_app_ujxApplication* a, std::uint16_t step, OocWord value = 0) {
    SM_StatePush(a->stack.stack(), kRpReady);
    switch (step) {
        case kStepStart:
            engine_options_init();
            if (!engine_menu_registered()) {
                ToMenu(a, {0, kMenuRegister, 0, 10, 1});
                engine_menu_set_registered(true);
            }
            engine_menu_build(a);
            // The marks go on menu items, so they come after the menu is built.
            for (std::uint8_t option = 0; option < ENGINE_OPTION_COUNT; ++option) engine_menu_item_mark(a, option);
            a->state = ENGINE_READY;
            break;
        case kStepMenu: Menu(a); break;
        case kStepEditorAccepted: EditorAccepted(a, ooc_as<const ucs2_char>(value)); break;
        case kStepQueryAnswer:
            a->queryAnswer = value;
            // Any other answer leaves the stored code alone. In both cases the address is freed
            // and the query, which doesn't end itself, is terminated.
            if (value == CONFQ_QUESTION_YES) StoreCode(a);
            FreeAndClear(a->address);
            Terminate(a->queryDeleg);
            a->state = ENGINE_READY;
            break;
        case kStepYesNoAnswer:
            // The explorer's end key leaves the menu.
            if (value == JAVA_EXPLORER_EXIT_END) ToMenu(a, {0, kMenuLeave});
            // Can be freed here because YesNoAnswer passes the exit value on as a number, not as a
            // pointer.
            if (a->answer) os_block_dealloc(a->answer);
            a->answer = nullptr;
            Forget(a->yesNo);
            a->state = ENGINE_READY;
            break;
        case kStepEditorLeft:
            FreeAndClear(a->address);
            a->state = ENGINE_READY;
            break;
        case kStepNoteClosed:
            FreeAndClear(a->noteTexts[0]);
            FreeAndClear(a->noteTexts[1]);
            Forget(a->noteDeleg);
            a->state = ENGINE_READY;
            break;
        default: host::assert_report("FALSE", __FILE__, __LINE__); break;
    }
    SM_StatePop(a->stack.stack());
}

// Runs the step in `wanted`; anything else is an unexpected event.
void InState(engine_app_ujxApplication* a, std::uint8_t wanted, std::uint16_t step, OocWord value, int line) {
    if (a->state != wanted) {
        host::assert_report("FALSE", __FILE__, line);
        return;
    }
    Dispatch(a, step, value);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    engine_app_ujxApplication* a = E(o);
    // The base class sets up its part first; the memset below starts behind PanelApp so as not to
    // wipe it.
    ooc_send_super(&engine_app_ujxApplication_Class, o, id, a1, a2, a3);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    // Has to follow the memset, which would otherwise zero the stack again.
    a->stack = SM_StateStackN<2>{};
    a->limit = ENGINE_CODE_LIMIT;
    a->editorTexts[0] = TEXT_ID(ENGINE_TEXT_CODE_ITEM);
    a->editorTexts[1] = TEXT_ID(kTextYes);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, nullptr);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&engine_app_ujxApplication_Class, o, id, a1, a2, a3);
    Dispatch(E(o), kStepStart);
    return r;
}

// A menu item chosen while a dialog or the editor is open is ignored.
OocWord MenuSelection(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    engine_app_ujxApplication* a = E(o);
    if (a->state != ENGINE_READY) return 0;
    // Menu() reads the item from this field; the step itself carries no value.
    a->item = static_cast<std::uint16_t>(a1);
    Dispatch(a, kStepMenu);
    return 1;
}

OocWord QueryAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InState(E(o), ENGINE_QUERY, kStepQueryAnswer, a1, __LINE__);
    return 1;
}

// The explorer's report: a pointer to its exit value.
OocWord YesNoAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The pointer is followed only in the state that expects a report. In any other state it is
    // left alone, and InState reports the event.
    const auto* value = E(o)->state == ENGINE_YES_NO ? ooc_as<const std::uint8_t>(a1) : nullptr;
    InState(E(o), ENGINE_YES_NO, kStepYesNoAnswer, value ? *value : 0, __LINE__);
    return 1;
}

OocWord NoteClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InState(E(o), ENGINE_NOTE, kStepNoteClosed, 0, __LINE__);
    return 1;
}

// Turns the menu server's messages into events sent to the object itself. The base class gets the
// message in every case, decoded or not.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    MENU_OWNER_MSG m;
    if (menu_owner_msg_decode(p, static_cast<std::uint16_t>(a3), p ? kmf_payload_available(p) : 0, &m)) {
        if (m.kind == MENU_OWNER_ACTIVATED && m.length >= 4) ooc_send1(o, ENGINE_APP_MENU_SELECTION, m.item);
        else if (m.kind == MENU_OWNER_REQUEST && m.flag == 1) ooc_send0(o, ENGINE_APP_MENU_REQUEST);
        else if (m.kind == MENU_OWNER_CLOSED) ooc_send0(o, ENGINE_APP_MENU_CLOSED);
    }
    return ooc_send_super(&engine_app_ujxApplication_Class, o, id, a1, a2, a3);
}

void CloseEditor(engine_app_ujxApplication* a) {
    // Asks for the handle as well as the flag, because `panelOpen` is set only by Opened, and the
    // editor can be left before that event arrives.
    if (a->panelOpen || a->base.handle) ooc_send0(a, PANELAPP_CLOSE);
}

// Counts only while the editor is in use. Both steps move the state away from ENGINE_EDITING, so a
// second notification from the same panel does nothing.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    engine_app_ujxApplication* a = E(o);
    if (a->state != ENGINE_EDITING) return 0;
    switch (a1 & 0xFFFF) {
        case ENGINE_NTF_END:
        case ENGINE_NTF_BACK:
            CloseEditor(a);
            Dispatch(a, kStepEditorLeft);
            break;
        case ENGINE_NTF_ACCEPT:
            CloseEditor(a);
            Dispatch(a, kStepEditorAccepted, a2);
            break;
        default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    engine_app_ujxApplication* a = E(o);
    a->panelOpen = 1;
    // Happens when the editor was left between the request to open the panel and this event; the
    // panel is then closed without being filled.
    if (a->state != ENGINE_EDITING) {
        ooc_send0(a, PANELAPP_CLOSE);  // no longer wanted
        return 0;
    }
    // The panel gets pointers to the application's own fields, not copies made here. The address
    // is null when none could be read.
    PanelApp_SendPanelCommand1(a, ENGINE_CMD_TEXTS, ooc_ptr(a->editorTexts));
    PanelApp_SendPanelCommand1(a, ENGINE_CMD_LIMIT, a->limit);
    PanelApp_SendPanelCommand1(a, ENGINE_CMD_ADDRESS, ooc_ptr(a->address));
    PanelApp_SendPanelCommand1(a, ENGINE_CMD_TEXT, ooc_ptr(a->code));
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    E(o)->panelOpen = 0;
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {ENGINE_APP_MENU_SELECTION, MenuSelection},
    {CONFQ_DELEG_ANSWER, QueryAnswer},
    {JAVA_EXPLORER_REPORT, YesNoAnswer},
    {JAVA_INFO_REPORT, NoteClosed},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {ENGINE_APP_MENU_REQUEST, Nothing},
    {ENGINE_APP_MENU_CLOSED, Nothing},
    {0, nullptr},
};

}  // namespace

// The 12 is the number of entries in kEvents without the closing {0, nullptr}, so it has to change
// along with the table.
const OocClass engine_app_ujxApplication_Class = {&engine_app_ujxApplication_Class, &PanelApp_Class, kEvents, 12,
                                                  sizeof(engine_app_ujxApplication), "engine_app_ujxApplication"};

void engine_app_ujxApplication_create(std::uint16_t object) {
    // A call while the application is still registered does nothing. Once its record is gone, the
    // same storage is used for a fresh start.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // After the memset the index would be 0, so it is set to "not registered" before construction,
    // where the object registers.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&engine_app_ujxApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

// Gives the address of the static object even before the first create, when its fields are still
// zero.
engine_app_ujxApplication* engine_app_ujxApplication_get() { return &g_app; }
