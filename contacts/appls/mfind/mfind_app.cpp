// The find application (object 0xA7): the Contacts menu's find and the idle
// screen's location shortcut.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mfind.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

// Runs a state machine over one static block: replies routed by kRoutes, panel notifications,
// editor changes and the delegate's result become events for Dispatch, while menu activations come
// in through Message. Start-up reads the settings first and then goes idle; a find or a location
// read begins only from the idle state. A flow pushes a return point before it waits, and the step
// that ends it pops what was pushed before calling Idle. The find parameters live from FindStart
// to the end of the find, across repeated turns of search panel and delegate, and both work on the
// same record.
extern const OocClass mfind_appApplication_Class;

namespace {

using App = mfind_appApplication;

// Internal events, numbered from 1. EV_START is handed to the frame in kKind; the rest come from
// kRoutes or from the handlers in kEvents.
enum : std::uint16_t {
    EV_START = 1,
    EV_SETTING,     // the settings store's reply while reading
    EV_CALLS,       // the call server's status reply
    EV_READ,        // the phonebook's read reply
    EV_NOTE_END,
    EV_SEARCH,      // a search panel notification (code, a, b)
    EV_KEYS,        // the idle editor's text changed
    EV_MENU2,       // menu server message 2
    EV_FOUND,       // the find delegate's result
};
// Return points.
enum : std::uint16_t { RET_NOTE = 1, RET_SETTING = 2, RET_CALLS = 3, RET_READ = 4, RET_SEARCH = 5, RET_FIND = 6,
                       RET_START = 7 };
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kCallStatusReq = 0x20;
constexpr std::uint8_t kSbNumber = 11;
constexpr std::uint8_t kPbRead = 0x07;

App g_block;
bool g_made = false;

// Copies the bytes into a message buffer, so callers may build them on the stack. If no buffer can
// be had, nothing is sent.
void Send(App* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, a, m);
}

// Ends start-up and the flows. It also opens the menu gate, which nothing here closes again, so
// Message has to check the state as well as the gate.
void Idle(App* a) {
    a->g.state = MFIND_APP_IDLE;
    a->menu_state = MFIND_MENU_READY;
}

// Static storage keeps the record's address valid after Note has returned. Each note overwrites
// the previous one's record.
OocWord g_note_record[3];
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    g_note_record[0] = 3;
    g_note_record[1] = 0x30040002;
    g_note_record[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(g_note_record), 0);
}

// Item 799 shown with the search panel's text entry (64) or plain (0).
// Flag 1 would withdraw it: the phonebook's find would be gone from the
// Contacts menu in every language without text entry.
void ShowFindItem(App* a) {
    const std::uint8_t m[8] = {0, 0x05, MFIND_MENU_FIND >> 8, MFIND_MENU_FIND & 0xFF,
                               static_cast<std::uint8_t>(a->text_entry_mode ? 64 : 0), 0, 0, 0};
    Send(a, CFRAME_RES_MENU, m, sizeof m);
}

// Takes the text entry mode from the settings block: 22 and 23 turn it on, another value from 0 up
// turns it off, and -1 (the message carried no value) keeps the current mode. The menu row is sent
// again even when the mode stays the same. Other blocks are ignored.
void Setting(App* a, std::uint8_t block, int value) {
    if (block != MFIND_SETTINGS_BLOCK) return;
    if (value >= 0) a->text_entry_mode = (value == 22 || value == 23) ? 1 : 0;
    ShowFindItem(a);
}

void FreeParams(App* a) { SM_Free(a->find_params); }

// Expects RET_FIND on top of the stack and the parameters filled in, so SearchNotified pops
// RET_SEARCH first. If no delegate can be made, the whole find is undone here: parameters freed,
// RET_FIND popped, back to idle.
void StartDelegate(App* a) {
    a->find_deleg = mfindApplication_create(0, a);
    if (!a->find_deleg) {
        FreeParams(a);
        GenApp_Pop(&a->g);
        Idle(a);
        return;
    }
    // The state is set before the send because FindResult accepts a result only while finding; one
    // reported from within the start would otherwise be thrown away.
    a->g.state = MFIND_APP_FINDING;
    ooc_send(a->find_deleg, MFIND_START, ooc_ptr(a->find_params), 0, a->initial_key);
}

// Requests the panel only when the search content is not already the one on display, so coming
// back to a panel that is still up does not open it a second time.
void SearchPanel(App* a) {
    a->g.state = MFIND_APP_SEARCH_PANEL;
    if (a->g.panel_owner != MFIND_CONTENT_SEARCH || a->g.panel_state == SM_PANEL_NONE)
        GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, MFIND_CONTENT_SEARCH, &mfind_search_panel, 0);
}

// Begins a find from idle. With own_search set and text entry available, the search panel comes
// first and the delegate waits for its DONE, FORWARD or BACKWARD; otherwise the delegate starts at
// once with an empty search field. Callers set own_search before the call, as it decides between
// the two.
void FindStart(App* a) {
    GenApp_Push(&a->g, RET_FIND);
    if (!SM_Alloc(&a->find_params)) {
        GenApp_Pop(&a->g);
        Idle(a);
        return;
    }
    std::memset(a->find_params, 0, sizeof *a->find_params);
    a->find_params->label_choice = 1;
    a->find_params->backward = 0;
    a->find_params->empty_search = 1;
    if (a->own_search && a->text_entry_mode) {
        // The user types the text on our own panel, so the browser must not open with an empty
        // field of its own.
        a->find_params->empty_search = 0;
        GenApp_Push(&a->g, RET_SEARCH);
        SearchPanel(a);
        return;
    }
    std::memset(a->find_params->search_text, 0, sizeof a->find_params->search_text);
    StartDelegate(a);
}

// Handles the search panel's notifications. Text changes only update the parameters; the search
// itself starts on a later notification, using the text copied last.
void SearchNotified(App* a, std::uint16_t code, OocWord, OocWord b) {
    switch (code) {
        case MFIND_NTF_TEXT: {
            const auto* t = reinterpret_cast<const ucs2_char*>(b);
            ucs2_char* d = a->find_params->search_text;
            unsigned i = 0;
            // Keeps at most 51 units, leaving the last of the 52 places for the terminator. A null
            // text counts as an empty one.
            for (; t && i + 1 < 52 && t[i]; ++i) d[i] = t[i];
            d[i] = 0;
            break;
        }
        case MFIND_NTF_BACKWARD:
            a->find_params->backward = 1;
            [[fallthrough]];
        case MFIND_NTF_DONE:
        case MFIND_NTF_FORWARD:
            GenApp_CancelPanel(&a->g);
            GenApp_Pop(&a->g);
            StartDelegate(a);
            break;
        case MFIND_NTF_END:
        case MFIND_NTF_BACK:
            // Leaving the panel ends the find as well, hence two pops: RET_SEARCH, then RET_FIND.
            GenApp_CancelPanel(&a->g);
            GenApp_Pop(&a->g);
            FreeParams(a);
            GenApp_Pop(&a->g);
            Idle(a);
            break;
        default: break;
    }
}

// Takes over the result record and frees it once the code has been read; a null record counts as a
// failure. If the find came through our own search panel, MFIND_LEFT and MFIND_FAILED lead back to
// that panel for another search, while the other codes end the find.
void Found(App* a, MfindResult* r) {
    a->find_deleg = nullptr;
    a->initial_key = 0;
    const std::uint32_t code = r ? r->code : MFIND_FAILED;
    if (r) os_block_dealloc(r);
    if ((code == MFIND_LEFT || code == MFIND_FAILED) && a->own_search && a->text_entry_mode && a->find_params) {
        // The parameters are used again for the next search, so the old text and direction are
        // cleared. RET_FIND is still on the stack from FindStart, and only RET_SEARCH is added.
        std::memset(a->find_params->search_text, 0, sizeof a->find_params->search_text);
        a->find_params->backward = 0;
        GenApp_Push(&a->g, RET_SEARCH);
        SearchPanel(a);
        return;
    }
    FreeParams(a);
    GenApp_Pop(&a->g);
    Idle(a);
}

// Looks at the idle editor's text after a change and, if it is a location such as "12#", asks for
// the call status first. The phonebook is read only once that reply allows it (EV_CALLS).
void Keys(App* a) {
    void* editor = EditorApp_object();
    if (!editor) return;
    ucs2_char text[MFIND_LOCATION_MAX_TEXT + 1] = {};
    const auto n = static_cast<unsigned>(ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(text), MFIND_LOCATION_MAX_TEXT));
    // The count the editor returns is limited to what the buffer holds before it is used as an
    // index.
    const int location = mfind_location_of(text, n > MFIND_LOCATION_MAX_TEXT ? MFIND_LOCATION_MAX_TEXT : n);
    if (location < 0) return;
    a->location = static_cast<std::uint16_t>(location);
    GenApp_Push(&a->g, RET_CALLS);
    a->g.state = MFIND_APP_CHECKING_CALLS;
    const std::uint8_t m[2] = {255, kCallStatusReq};
    Send(a, CFRAME_RES_CALL, m, sizeof m);
}

// Builds and sends the read request for the location kept by Keys. RET_READ is already pushed by
// the caller.
void ReadLocation(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(kPbRead);
    if (!n) return Idle(a);
    std::uint8_t* h = n->header;
    h[2] = 1, h[3] = 1, h[5] = 1, h[7] = 6;
    // The location goes in as two bytes in host order, unlike the menu codes and keys, which are
    // put together high byte first.
    std::memcpy(h + 12, &a->location, 2);
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(n, &msg);
    // The node is only needed for building; it is freed here whether or not a message came out.
    kmf_msg_node_free(n);
    if (!built || !msg) {
        GenApp_Pop(&a->g);
        Idle(a);
        return;
    }
    a->g.state = MFIND_APP_READING;
    CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, msg);
}

// Ends the read in one of three ways: a number replaces the typed text, an entry without a number
// just clears it, and no entry or an unreadable reply clears it and shows a note. In the last case
// RET_READ stays on the stack until EV_NOTE_END pops it together with RET_NOTE.
void ReadReply(App* a, const std::uint8_t* p) {
    void* editor = EditorApp_object();
    ucs2_char number[52];
    const int got = mfind_reply_number(p, number, 52);
    if (got > 0) {
        // The editor is written while the state is still MFIND_APP_READING. A text change raised
        // by this send is then ignored by EV_KEYS, and a stored number that looks like "12#" does
        // not start another read.
        if (editor) ooc_send(editor, EDITOR_SET_TEXT, 0, ooc_ptr(number), 0);
        GenApp_Pop(&a->g);
        Idle(a);
        return;
    }
    if (editor) ooc_send(editor, EDITOR_CLEAR_TEXT, 0, 0, 0);
    if (got == 0) {
        GenApp_Pop(&a->g);
        Idle(a);
        return;
    }
    GenApp_Push(&a->g, RET_NOTE);
    a->g.state = MFIND_APP_EMPTY_NOTE;
    Note(a, &NOTE_WARNING, MFIND_TXT_EMPTY_LOCATION);
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    auto* a = reinterpret_cast<App*>(g);
    const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
    switch (event) {
        case EV_START: {
            GenApp_Push(g, RET_START);
            if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_ADD_SUBSCRIBER, ooc_ptr(a), 0, 0);
            GenApp_Push(g, RET_SETTING);
            // Text entry is assumed until the settings say otherwise; the assumption stands if the
            // reply carries no value.
            a->text_entry_mode = 1;
            g->state = MFIND_APP_READING_SETTING;
            std::uint8_t m[20] = {0, 0x02, MFIND_SETTINGS_BLOCK, 0};
            Send(a, CFRAME_RES_SETTINGS, m, sizeof m);
            break;
        }
        case EV_SETTING: {
            const std::uint32_t n = static_cast<std::uint32_t>(x2);
            // The reply has its value in byte 4, the later indication in byte 3, so each has its
            // own length check. A message that has the block number but no value passes -1.
            if (n >= 3) Setting(a, p[2], n >= 5 ? p[4] : -1);
            else SimTraceWrite("mfind_app: short settings reply dropped\n");
            GenApp_Pop(g);
            GenApp_Pop(g);
            Idle(a);
            break;
        }
        case MFIND_EV_SETTING_IND: {
            // An indication that arrives during a flow is dropped, so the text entry mode cannot
            // change between FindStart and Found.
            if (g->state != MFIND_APP_IDLE) break;
            a->work = 1;
            const std::uint32_t n = static_cast<std::uint32_t>(x2);
            if (n >= 3) Setting(a, p[2], n >= 4 ? p[3] : -1);
            break;
        }
        case EV_MENU2: {
            if (g->state != MFIND_APP_IDLE || !p) break;
            const std::uint32_t n = kmf_payload_available(p);
            if (n < 6) break;
            if (p[5] == 25 && n >= 8) {
                // The key is sent high byte first: bytes 0x01 and 0x02 give 0x0102. Zero means no
                // key and starts nothing. A find started by key skips our search panel and passes
                // the key on to the delegate.
                a->initial_key = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
                if (a->initial_key != 0) {
                    a->own_search = 0;
                    FindStart(a);
                }
            } else if (p[5] == 9) {
                a->menu_code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
            }
            break;
        }
        case EV_KEYS:
            if (g->state == MFIND_APP_IDLE) Keys(a);
            break;
        case EV_CALLS: {
            const std::uint32_t n = static_cast<std::uint32_t>(x2);
            GenApp_Pop(g);
            if (n < 3) SimTraceWrite("mfind_app: short call status, nothing read\n");
            // Anything but zero in byte 2 abandons the shortcut and leaves the typed text in the
            // editor. RET_CALLS is popped before this test, so both outcomes start from an even
            // stack.
            if (n < 3 || p[2] != 0) {
                Idle(a);
                break;
            }
            GenApp_Push(g, RET_READ);
            ReadLocation(a);
            break;
        }
        case EV_READ: ReadReply(a, p); break;
        case EV_NOTE_END:
            GenApp_Pop(g);
            GenApp_Pop(g);
            Idle(a);
            break;
        case EV_SEARCH: SearchNotified(a, static_cast<std::uint16_t>(x1), x2, x3); break;
        case EV_FOUND: Found(a, reinterpret_cast<MfindResult*>(x1)); break;
        default: break;
    }
}

// The menu server's activation: any code while the menu gate is open.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    auto* a = reinterpret_cast<App*>(g);
    if (key != CFRAME_KEY_MENU_ACTIVATION || a->menu_state != MFIND_MENU_READY || n < 4) return;
    // The code is high byte first: 0x03 and 0x1F give 799, the Contacts menu's find row. That row
    // goes straight to the browser; other codes ask for our own search panel, which FindStart
    // shows only with text entry on.
    a->menu_code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    if (a->g.state != MFIND_APP_IDLE) {
        // A flow is running: it and its delegate are left as they are.
        SimTraceWrite("mfind_app: activation during a flow ignored\n");
        return;
    }
    if (a->menu_code == MFIND_MENU_FIND) {
        a->own_search = 0;
        a->initial_key = 0;
    } else {
        a->own_search = 1;
    }
    FindStart(a);
}

// A text command: the text as its first value and, for the panel's
// attribute action, its second.
void Text(void* o, std::uint16_t code, OocWord text) { PanelApp_SendPanelCommand2(o, code, text, text); }

// Sets the search panel's texts and values. Content other than the search panel's is left alone.
void Fill(GenApp* g, std::uint8_t owner_state) {
    if (owner_state != MFIND_CONTENT_SEARCH) return;
    void* o = g;
    PanelApp_SendPanelCommand1(o, 253, 8);
    Text(o, 245, ooc_ptr(TEXT_ID(MFIND_TXT_PROMPT)));
    PanelApp_SendPanelCommand1(o, 291, 0);
    Text(o, 246, ooc_ptr(TEXT_ID(MFIND_TXT_SEARCH_HINT)));
    Text(o, 252, ooc_ptr(TEXT_ID(MFIND_TXT_SEARCH_BACK)));
    Text(o, 257, ooc_ptr(TEXT_ID(MFIND_TXT_SELECT)));
    PanelApp_SendPanelCommand1(o, 248, 1);
}

// Replies are tied to the state that waits for them, so one that comes in another state does not
// match its row. The settings indication is let through in any state and checked in Dispatch
// instead.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), MFIND_APP_READING_SETTING, EV_SETTING},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x01), CFRAME_ANY_STATE, MFIND_EV_SETTING_IND},
    {CFrameKey(CFRAME_RES_CALL, 0x21), MFIND_APP_CHECKING_CALLS, EV_CALLS},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x08), MFIND_APP_READING, EV_READ},
    {0, 0, 0},
};

const std::uint16_t kLocal[] = {EDITOR_TEXT_CHANGED, 0};
const std::uint16_t kIndications[] = {0xFFFF, 0x0121, 0x0308, 0x1802, 0x7A01, 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, kIndications, nullptr};

const ContactsFrameKind kKind = {
    {&mfind_appApplication_Class, nullptr, offsetof(App, stack), 3, false, kSubscriptions, 0,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, nullptr, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord x, OocWord y) {
    auto* a = static_cast<App*>(o);
    const auto c = static_cast<std::uint16_t>(code);
    // The end of a note is used up here in whatever state it comes, but only moves the flow on
    // while the empty-location note is awaited. It is tested before the search panel's branch so
    // that it is not taken for a search notification.
    if (c == kNoteEnded) {
        if (a->g.state == MFIND_APP_EMPTY_NOTE) {
            a->note_value = static_cast<std::uint8_t>(x);
            GenApp_Dispatch(&a->g, EV_NOTE_END, x, y);
        }
        return 0;
    }
    if (a->g.state == MFIND_APP_SEARCH_PANEL) {
        // Code, x and y become Dispatch's three values, which is why SearchNotified finds the
        // typed text in its last argument.
        GenApp_Dispatch(&a->g, EV_SEARCH, code, x, y);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, x, y);
}
OocWord Observed(void* o, std::uint16_t, OocWord, OocWord message, OocWord) {
    GenApp_Dispatch(GenApp_Of(o), EV_MENU2, message);
    return 0;
}
OocWord KeysChanged(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    GenApp_Dispatch(GenApp_Of(o), EV_KEYS);
    return 0;
}
OocWord FindResult(void* o, std::uint16_t, OocWord r, OocWord, OocWord) {
    auto* a = static_cast<App*>(o);
    // A result that comes when no find is running is freed without touching the state. Otherwise
    // Found frees it, so the record is released once on either path.
    if (a->g.state != MFIND_APP_FINDING) {
        if (r) os_block_dealloc(reinterpret_cast<void*>(r));
        return 0;
    }
    GenApp_Dispatch(&a->g, EV_FOUND, r);
    return 0;
}
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CFRAME_MENU_VALUE, Ignored},
    {CFRAME_MENU_OBSERVED, Observed},
    {MFIND_EV_SETTING_IND, CFrame_Event},
    {EDITOR_TEXT_CHANGED, KeysChanged},
    {MFIND_RESULT, FindResult},
    {0, nullptr},
};

}  // namespace

// 11 is the number of rows in kEvents before the closing null row; adding or removing a handler
// means changing it too.
const OocClass mfind_appApplication_Class = {&mfind_appApplication_Class, &PanelApp_Class, kEvents, 11,
                                             sizeof(mfind_appApplication), "mfind_appApplication"};

void mfind_appApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
mfind_appApplication* mfind_appApplication_instance() { return g_made ? &g_block : nullptr; }
// Unregisters the block only if the communication manager still has a record of it. Afterwards
// mfind_appApplication_instance returns null until the application is created again.
void mfind_appApplication_forget() {
    if (g_made && CM_ComMgr_Record(&g_block)) CM_ComMgr_Unregister(&g_block);
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

// The length limit of two to four units allows one to three digits, so the value stays within 0 to
// 999. For "12#" the loop goes 1, then 1 * 10 + 2 = 12; leading zeros are accepted, so "007#"
// gives 7.
int mfind_location_of(const ucs2_char* text, unsigned n) {
    if (!text || n < 2 || n > 4 || text[n - 1] != '#') return -1;
    int value = 0;
    for (unsigned i = 0; i + 1 < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int mfind_reply_number(const std::uint8_t* payload, ucs2_char* out, unsigned cap) {
    // The output is emptied first, so the early returns also leave a terminated text behind.
    if (out && cap) out[0] = 0;
    kmf_msg_node* n = nullptr;
    if (!payload) return -1;
    if (!kmf_msg_parse(payload, &n) || !n) {
        // A reply cut short leaves the part read so far.
        if (n) kmf_msg_node_free(n);
        SimTraceWrite("mfind_app: unreadable read reply taken as no entry\n");
        return -1;
    }
    int got = -1;
    if (kmf_sb_node* seq = kmf_sb_find_first(n->first, KMF_SB_SEQUENCE)) {
        got = 0;
        if (kmf_sb_node* f = kmf_sb_seq_find(seq, kSbNumber)) {
            const std::uint8_t* b = kmf_sb_bytes(f);
            std::uint16_t length = 0;
            std::memcpy(&length, b + 2, 2);
            const unsigned size = kmf_sb_table_size(kSbNumber);
            // A node not yet written out has no length: its id's size bounds it.
    if (length == 0 || length > size) length = static_cast<std::uint16_t>(size);
            unsigned i = 0;
            // The text starts at byte 10, two bytes per unit, and ends at the length, at a zero
            // unit or when `out` is full. A length of 16 gives at most the three units at 10, 12
            // and 14; with `cap` 52 at most 51 units are copied. With a null `out` nothing is
            // counted, and an entry gives 0 even if it has a number.
            for (unsigned at = 10; out && at + 1 < length && i + 1 < cap; at += 2, ++i) {
                ucs2_char c;
                std::memcpy(&c, b + at, 2);
                if (!c) break;
                out[i] = c;
            }
            if (out && cap) out[i < cap ? i : cap - 1] = 0;
            if (i > 0) got = 1;
        }
    }
    kmf_msg_node_free(n);
    return got;
}
