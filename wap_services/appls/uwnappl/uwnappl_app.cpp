// uwnapplApplication: a generated machine over numbered internal events (3
// start, 8 fetch, 32 fetched, 5 and 6 editor done, 26 menu choice, 35
// stored, 10, 12 and 19 end), each run between a pushed and a popped return
// point.
#include "uwnappl_app.h"

#include <cstring>

#include "wap_companions.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"

namespace {

// Runs one editing session as a state machine on a single static object. Menu messages, store
// answers and panel notifications enter through the event table, are checked against the current
// state and menu mode, and become steps for Dispatch, which changes the state and sends the next
// request or opens the next panel. The text buffer carries the value from fetch through editor to
// store and also decides which note appears. Ending can be put off twice: freeWhenDone waits for
// an outstanding answer, freeOnClose for the panel to close.
constexpr std::uint16_t kStepStart = 3, kStepEditorDone = 5, kStepMenuKey = 6, kStepFetch = 8, kStepEnd = 10,
                        kStepEndCancel = 12, kStepEndNote = 19, kStepMenuChoice = 26, kStepFetched = 32,
                        kStepStored = 35;
constexpr std::uint16_t kRpIdle = 1;
constexpr std::uint8_t kMenuLeave = 6;
constexpr std::uint8_t kFetchAnswer = 3, kStoreAnswer = 5;
constexpr std::uint16_t kAttrText = 0x3004;

const PANEL_DEFINITION kEditorPanel = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};

// The storage is static, so ending the application only frees its text and unregisters it.
// Dispatch relies on this: it still pops a->stack after a step that ended the application.
uwnapplApplication g_app;
bool g_created = false;

uwnapplApplication* U(void* o) { return static_cast<uwnapplApplication*>(o); }

// Clearing the pointer makes a repeated call harmless. End frees the text and then reaches Free,
// which calls this again.
void FreeText(uwnapplApplication* a) {
    if (a->text) os_block_dealloc(a->text);
    a->text = nullptr;
}

void Send(uwnapplApplication* a, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(UWNAPPL_STORE_RESOURCE, a, m);
}

// The state is set before the open request because Opened closes a panel that finds any state
// other than UWNAPPL_EDITING.
void OpenEditor(uwnapplApplication* a) {
    a->state = UWNAPPL_EDITING;
    ooc_send(a, PANELAPP_OPEN, ooc_ptr(&kEditorPanel), 1, 0);
}

// The closing flag keeps a second request from going out while one is pending, for example when
// Notified closes the editor and Free then asks again. Opened and Closed reset it.
void CloseEditor(uwnapplApplication* a) {
    if ((a->panelOpen || a->base.handle) && !a->closing) {
        a->closing = 1;
        ooc_send0(a, PANELAPP_CLOSE);
    }
}

// The attribute words live in the object, not on the stack, so the pointer passed on stays valid
// after this returns.
void Note(uwnapplApplication* a, std::uint16_t text) {
    a->note[0] = 3;
    a->note[1] = attr_long(kAttrText);
    a->note[2] = ooc_ptr(TEXT_ID(text));
    a->note[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(a->note), 0);
}

void Unregister(uwnapplApplication* a) {
    if (CM_ComMgr_Record(a)) CM_ComMgr_Unregister(a);
    g_created = false;
}

// The state must be idle before UWNAPPL_TERMINATE is sent. In a waiting state Terminate would only
// set freeWhenDone and the application would stay registered.
void End(uwnapplApplication* a) {
    FreeText(a);
    a->state = UWNAPPL_IDLE;
    ooc_send0(a, UWNAPPL_TERMINATE);
}

// Cases leave with break, not return, so that the pop at the end matches the push. value is used
// by the fetched step (the message payload) and the editor-done step (the entered text).
void Dispatch(uwnapplApplication* a, std::uint16_t step, OocWord value = 0) {
    SM_StatePush(a->stack.stack(), kRpIdle);
    switch (step) {
        case kStepStart:
            a->state = UWNAPPL_STARTED;
            uwnappl_set_limits(a);
            a->menuMode = UWNAPPL_MODE_START;
            break;
        case kStepFetch:
            if (!a->text) a->text = static_cast<ucs2_char*>(os_block_alloc(UWNAPPL_BUFFER_CHARS * sizeof(ucs2_char)));
            // Without a buffer the state stays UWNAPPL_STARTED, so the menu entry can be chosen
            // again.
            if (!a->text) break;
            a->text[0] = 0;
            a->state = UWNAPPL_FETCH_WAIT;
            Send(a, uwnappl_read_req());
            break;
        // The text has to be copied within this step, since MessageIn frees the payload as soon as
        // Dispatch returns.
        case kStepFetched: {
            const auto* p = ooc_as<const std::uint8_t>(value);
            uwnappl_copy_read_text(a, p, p ? kmf_payload_available(p) : 0);
            OpenEditor(a);
            break;
        }
        case kStepEditorDone:
        case kStepMenuKey:
            // The menu key skips the copy and keeps the buffer as it was before this edit.
            if (step == kStepEditorDone && a->text) {
                // The editor's text, at most the edit limit.
                const auto* entered = ooc_as<const ucs2_char>(value);
                std::uint32_t n = 0;
                // With a limit of 12, a 20-character entry fills indexes 0 to 11 and the
                // terminator goes to 12. With a limit of 44 the terminator goes to 44, inside the
                // 46-character buffer. A null entry leaves n at 0 and empties the text.
                for (; entered && entered[n] && n < a->editLimit; ++n) a->text[n] = entered[n];
                a->text[n] = 0;
            }
            SM_MenuNotify(a, UWNAPPL_MENU_SAVE);
            a->state = UWNAPPL_MENU_WAIT;
            a->menuMode = UWNAPPL_MODE_SAVE;
            break;
        case kStepMenuChoice:
            if (a->menuState == UWNAPPL_MENU_BACK) {
                OpenEditor(a);
                break;
            }
            // Clearing is an ordinary store of an empty text, so it takes the same write and
            // answer path as any other item.
            if (a->menuItem == UWNAPPL_ITEM_CLEAR && a->text) a->text[0] = 0;
            a->state = UWNAPPL_STORE_WAIT;
            Send(a, uwnappl_write_req(a));
            break;
        case kStepStored:
            // The note depends on the buffer, not on the menu item: an empty text accepted in the
            // editor also gives UWNAPPL_TEXT_CLEARED.
            Note(a, a->text && a->text[0] ? UWNAPPL_TEXT_STORED : UWNAPPL_TEXT_CLEARED);
            a->state = UWNAPPL_NOTE_SHOWN;
            break;
        case kStepEndCancel:
            // If the allocation fails, only the message to the menu server is dropped; the
            // application still ends.
            if (std::uint8_t* m = CM_KMFMes_Alloc(2)) {
                m[0] = 0;
                m[1] = kMenuLeave;
                CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
            }
            End(a);
            break;
        case kStepEnd:
        case kStepEndNote: End(a); break;
        default: host::assert_report("FALSE", __FILE__, __LINE__); break;
    }
    SM_StatePop(a->stack.stack());
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    uwnapplApplication* a = U(o);
    ooc_send_super(&uwnapplApplication_Class, o, id, a1, a2, a3);
    // Clears only the fields after the PanelApp base, which the superclass constructor has just
    // set up.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    a->stack = SM_StateStackN<2>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, nullptr);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&uwnapplApplication_Class, o, id, a1, a2, a3);
    Dispatch(U(o), kStepStart);
    return r;
}

// Gone once no panel is open (the panel server answers a close first).
void Free(uwnapplApplication* a) {
    FreeText(a);
    a->state = UWNAPPL_IDLE;
    if (a->panelOpen || a->base.handle) {
        a->freeOnClose = 1;
        CloseEditor(a);
        return;
    }
    Unregister(a);
}

// Idle, started or editing: gone (after its panel closed); while an answer
// is awaited: when it has come.
OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    uwnapplApplication* a = U(o);
    switch (a->state) {
        case UWNAPPL_IDLE:
        case UWNAPPL_STARTED:
        case UWNAPPL_EDITING: Free(a); break;
        // The save menu and the note land here too. A later menu choice then ends the application
        // through FreedWhenDone, and the note's closing ends it anyway.
        default: a->freeWhenDone = 1; break;
    }
    return 1;
}

// An answer that arrives for an application marked for freeing ends it.
bool FreedWhenDone(uwnapplApplication* a) {
    if (!a->freeWhenDone) return false;
    a->freeWhenDone = 0;
    CloseEditor(a);
    End(a);
    return true;
}

// Menu messages are acted on and then passed to the superclass, while store answers are freed here
// and go no further. An answer that does not fit the current state is freed without effect.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    uwnapplApplication* a = U(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    MENU_OWNER_MSG m;
    if (menu_owner_msg_decode(p, key, n, &m)) {
        if (m.kind == MENU_OWNER_ACTIVATED) {
            if (a->menuMode == UWNAPPL_MODE_START && m.item == UWNAPPL_ITEM_EDIT && m.activation == 1 &&
                a->state == UWNAPPL_STARTED) {
                Dispatch(a, kStepFetch);
            } else if (a->menuMode == UWNAPPL_MODE_SAVE && m.item != UWNAPPL_ITEM_EDIT && a->state == UWNAPPL_MENU_WAIT) {
                // Dispatch gets no value for this step, so the choice is left in the object for it
                // to read.
                a->menuItem = m.item;
                a->menuState = m.activation;
                if (!FreedWhenDone(a)) Dispatch(a, kStepMenuChoice);
            }
        } else if (m.kind == MENU_OWNER_REQUEST) {
            ooc_send(a, UWNAPPL_MENU_REQUEST, m.item, m.flag, 0);
        } else if (m.kind == MENU_OWNER_CLOSED) {
            ooc_send(a, UWNAPPL_MENU_CLOSED, m.item, m.flag, 0);
        }
    } else if (p && key >> 8 == UWNAPPL_STORE_RESOURCE && n >= 2) {
        if (p[1] == kFetchAnswer && a->state == UWNAPPL_FETCH_WAIT) {
            if (!FreedWhenDone(a)) Dispatch(a, kStepFetched, a2);
        } else if (p[1] == kStoreAnswer && a->state == UWNAPPL_STORE_WAIT) {
            if (!FreedWhenDone(a)) Dispatch(a, kStepStored);
        }
        CM_KMFMes_Free(p);
        return 0;
    }
    return ooc_send_super(&uwnapplApplication_Class, o, id, a1, a2, a3);
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    uwnapplApplication* a = U(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == UWNAPPL_NTF_NOTE_CLOSED) {
        if (a->state == UWNAPPL_NOTE_SHOWN) Dispatch(a, kStepEndNote);
        return 0;
    }
    // The first accepted key moves the state on, so later key notifications from the same editor
    // are ignored.
    if (a->state != UWNAPPL_EDITING) return 0;
    switch (code) {
        case UWNAPPL_NTF_END: CloseEditor(a); Dispatch(a, kStepEnd); break;
        case UWNAPPL_NTF_BACK: CloseEditor(a); Dispatch(a, kStepEndCancel); break;
        case UWNAPPL_NTF_ACCEPT: CloseEditor(a); Dispatch(a, kStepEditorDone, a2); break;
        case UWNAPPL_NTF_MENU: CloseEditor(a); Dispatch(a, kStepMenuKey); break;
        default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    uwnapplApplication* a = U(o);
    a->panelOpen = 1;
    // Reset first, or a close requested before the panel had opened would make CloseEditor below
    // do nothing.
    a->closing = 0;
    if (a->state != UWNAPPL_EDITING || a->freeOnClose) {
        CloseEditor(a);
        return 0;
    }
    for (std::uint16_t c : UWNAPPL_EDITOR_COMMANDS)
        PanelApp_SendPanelCommand1(a, c, c == 247 ? 1 : 0);
    PanelApp_SendPanelCommand1(a, UWNAPPL_CMD_LIMIT, a->editLimit);
    PanelApp_SendPanelCommand1(a, UWNAPPL_CMD_TEXT, ooc_ptr(a->text));
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    uwnapplApplication* a = U(o);
    a->panelOpen = 0;
    a->closing = 0;
    // Completes a Free that was waiting for the panel. A close that merely leads to the save menu
    // keeps the registration.
    if (a->freeOnClose) {
        a->freeOnClose = 0;
        Unregister(a);
    }
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The menu server's closing with byte 5 = 8 while the save menu is offered
// ends the editing.
OocWord MenuClosed(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    uwnapplApplication* a = U(o);
    if (a->menuMode == UWNAPPL_MODE_SAVE && a2 == 8 && a->state == UWNAPPL_MENU_WAIT) Dispatch(a, kStepEndNote);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_START, Start},           {UWNAPPL_TERMINATE, Terminate},
    {CL_MESSAGE_IN, MessageIn}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},  {UWNAPPL_MENU_REQUEST, Nothing}, {UWNAPPL_MENU_CLOSED, MenuClosed},
    {0, nullptr},
};

}  // namespace

// The 9 is the number of handlers in kEvents without its {0, nullptr} end entry and must change
// along with the table.
const OocClass uwnapplApplication_Class = {&uwnapplApplication_Class, &PanelApp_Class, kEvents, 9,
                                           sizeof(uwnapplApplication), "uwnapplApplication"};

void uwnapplApplication_create(std::uint16_t object) {
    // A live application is left alone; the memset below would wipe its state and lose its text
    // buffer.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&uwnapplApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

// Returns the object even when no application exists; uwnapplApplication_exists tells the two
// apart.
uwnapplApplication* uwnapplApplication_get() { return &g_app; }

bool uwnapplApplication_exists() { return g_created && CM_ComMgr_Record(&g_app); }
