// The phonebook's list view (mscrselApplication, object 0xA9): when the
// view menu (807) opens it marks the stored view, read from the settings
// store (setting 14, with the display language of setting 6); a choice in
// the menu is stored and confirmed with a note.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "mselect.h"
#include "note_panels.h"
#include "panel_app.h"
#include "text.h"

// Handles one menu's view setting as a chain of messages, where each reply moves a state machine
// on. Opening the menu, seen in Observed, raises a refresh that reads the language and then the
// view, and ShowView turns the two values into menu messages. A choice arrives through Message,
// goes to the settings store through Store, and ends in a note or, on failure, a note and a fresh
// read. Dispatch holds the transitions, and kRoutes ties each settings reply to the state that
// waits for it, so a state must be set before its request is sent.
extern const OocClass mscrselApplication_Class;

namespace {

// EV_START comes from kKind and the two reply events from kRoutes; EV_NOTE_END and EV_REFRESH are
// raised here, by Notified and Observed.
enum : std::uint16_t {
    EV_START = 1,
    EV_READ_REPLY,   // 0x7A03 while reading
    EV_WRITE_REPLY,  // 0x7A05 while storing
    EV_NOTE_END,
    EV_REFRESH,
};
enum : std::uint16_t { RET_REFRESH = 1, RET_STORE = 2 };
constexpr std::uint16_t kNoteEnded = 65;

mscrselApplication g_block;
bool g_made = false;

void Send(mscrselApplication* a, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t n) {
    // The payload is a fresh message, so callers may build their bytes on the stack. Without
    // memory nothing is sent.
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, resource == CFRAME_RES_MENU ? a->menu_sender : a, m);
}

void ReadLanguage(mscrselApplication* a) {
    // The initializer sets three bytes; the other 17 are zero.
    std::uint8_t m[20] = {0, 2, MSCRSEL_SETTING_LANGUAGE};
    a->g.state = MSCRSEL_READING_LANGUAGE;
    Send(a, CFRAME_RES_SETTINGS, m, sizeof m);
}
void ReadView(mscrselApplication* a) {
    const std::uint8_t m[3] = {0, 2, MSCRSEL_SETTING_VIEW};
    a->g.state = MSCRSEL_READING_VIEW;
    Send(a, CFRAME_RES_SETTINGS, m, sizeof m);
}

std::uint16_t TextOf(std::uint16_t item) {
    switch (item) {
        case MSCRSEL_ITEM_VIEW1: return MSCRSEL_TXT_VIEW1;
        case MSCRSEL_ITEM_VIEW2: return MSCRSEL_TXT_VIEW2;
        default: return MSCRSEL_TXT_VIEW0;
    }
}
std::uint8_t ValueOf(std::uint16_t item) {
    switch (item) {
        case MSCRSEL_ITEM_VIEW1: return 1;
        case MSCRSEL_ITEM_VIEW2: return 2;
        // Any code other than 923 and 925 is stored as 0, just as TextOf shows it as view 0.
        default: return 0;
    }
}

void ValueText(mscrselApplication* a, std::uint16_t item) {
    std::uint8_t* m = MenuServer_item_value_request(MSCRSEL_MENU, MSCRSEL_VALUE_SLOT, TEXT_ID(TextOf(item)));
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_MENU, a->menu_sender, m);
}

// A note gets a pointer to its record, so records must outlive the call. Four are used in turn:
// the fifth note overwrites the first one's record.
OocWord g_note_records[4][3];
unsigned g_note_next = 0;
void Note(mscrselApplication* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    OocWord* r = g_note_records[g_note_next++ % 4];
    r[0] = 3;
    r[1] = 0x30040002;
    r[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(r), 0);
}

void Refresh(mscrselApplication* a) {
    // One push covers both reads; the matching pop comes with the view's reply, not with the
    // language's.
    GenApp_Push(&a->g, RET_REFRESH);
    ReadLanguage(a);
}

// The menu as the stored view and the language give it.
void ShowView(mscrselApplication* a, std::uint8_t value) {
    // With a stored 2 and language 22 the item is 924 (0x039C), sent below as bytes 0x03 and 0x9C,
    // high byte first.
    const std::uint16_t item = mscrsel_item_of_view(value, a->language);
    ValueText(a, item);
    const std::uint8_t current[8] = {0,
                                     MENU_REQ_CURRENT,
                                     static_cast<std::uint8_t>(item >> 8),
                                     static_cast<std::uint8_t>(item),
                                     static_cast<std::uint8_t>(MSCRSEL_MENU >> 8),
                                     static_cast<std::uint8_t>(MSCRSEL_MENU),
                                     0,
                                     0};
    Send(a, CFRAME_RES_MENU, current, sizeof current);
    // Sent on every refresh with 1 or 0, so a change to a language that has view 2 clears the
    // earlier flag.
    const std::uint8_t flag[8] = {0,
                                  5,
                                  static_cast<std::uint8_t>(MSCRSEL_ITEM_VIEW2 >> 8),
                                  static_cast<std::uint8_t>(MSCRSEL_ITEM_VIEW2),
                                  static_cast<std::uint8_t>(mscrsel_language_without_view2(a->language) ? 1 : 0),
                                  0,
                                  0,
                                  0};
    Send(a, CFRAME_RES_MENU, flag, sizeof flag);
}

void Store(mscrselApplication* a, std::uint16_t code) {
    a->menu_code = code;
    GenApp_Push(&a->g, RET_STORE);
    // The menu shows the chosen text before the store has answered; if the write fails, the
    // refresh after it replaces that text.
    ValueText(a, code);
    a->g.state = MSCRSEL_STORING;
    const std::uint8_t m[4] = {0, 4, MSCRSEL_SETTING_VIEW, ValueOf(code)};
    Send(a, CFRAME_RES_SETTINGS, m, sizeof m);
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    auto* a = reinterpret_cast<mscrselApplication*>(g);
    const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
    switch (event) {
        case EV_START:
            a->menu_sender = a;
            g->state = MSCRSEL_IDLE;
            a->menu_state = MSCRSEL_MENU_READY;
            break;
        case EV_REFRESH:
            // A refresh during a read, a write or the success note is dropped, which keeps a
            // running exchange from being restarted.
            if (g->state != MSCRSEL_IDLE) break;
            Refresh(a);
            break;
        case EV_READ_REPLY: {
            std::uint8_t value = 0;
            // A failed read counts as 0: as a language it leaves view 2 available, as a view it
            // shows view 0.
            if (!mscrsel_reply_value(p, &value)) value = 0;
            // Both reads raise this event, so the state tells them apart. The language must be
            // kept first, because ShowView needs it to judge the view.
            if (g->state == MSCRSEL_READING_LANGUAGE) {
                a->language = value;
                ReadView(a);
                break;
            }
            ShowView(a, value);
            GenApp_Pop(g);
            g->state = MSCRSEL_IDLE;
            a->menu_state = MSCRSEL_MENU_READY;
            break;
        }
        case EV_WRITE_REPLY: {
            GenApp_Pop(g);
            // The length is tested before byte 3 is read, so a reply shorter than four bytes
            // counts as not stored.
            const bool stored = x2 >= 4 && p[3] == 0;
            if (stored) {
                Note(a, &NOTE_WAIT, MSCRSEL_TXT_STORED);
                g->state = MSCRSEL_NOTE;
            } else {
                // Not stored: said so, and the menu shows what is stored.
                Note(a, &NOTE_WARNING, MSCRSEL_TXT_FAILED);
                // The pop above has closed the store's push before this pushes again. The state is
                // now reading, so the end of the warning note does not disturb it.
                Refresh(a);
            }
            break;
        }
        case EV_NOTE_END: g->state = MSCRSEL_IDLE; break;
        default: break;
    }
}

void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    auto* a = reinterpret_cast<mscrselApplication*>(g);
    // Four bytes are needed because the item code lies in bytes 2 and 3: 0x03 and 0x9B give 923,
    // which Store writes as value 1.
    if (key != CFRAME_KEY_MENU_ACTIVATION || a->menu_state != MSCRSEL_MENU_READY || n < 4) return;
    Store(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]));
}

const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), MSCRSEL_READING_LANGUAGE, EV_READ_REPLY},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), MSCRSEL_READING_VIEW, EV_READ_REPLY},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x05), MSCRSEL_STORING, EV_WRITE_REPLY},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&mscrselApplication_Class, nullptr, offsetof(mscrselApplication, stack), 2, false, nullptr, 0,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, nullptr, nullptr, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord a, OocWord b) {
    auto* app = static_cast<mscrselApplication*>(o);
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        // A note's end counts only in the note state; in any other state it is consumed without
        // effect.
        if (app->g.state == MSCRSEL_NOTE) GenApp_Dispatch(&app->g, EV_NOTE_END, a, b);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, a, b);
}
// Menu message 2: the view menu opens (byte 5 = 1).
OocWord Observed(void* o, std::uint16_t, OocWord, OocWord message, OocWord) {
    auto* app = static_cast<mscrselApplication*>(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(message);
    // Null and length are tested before byte 5 is read.
    if (app->menu_state != MSCRSEL_MENU_READY || !p || kmf_payload_available(p) < 6 || p[5] != 1) return 0;
    app->menu_code = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    GenApp_Dispatch(&app->g, EV_REFRESH);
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
    {0, nullptr},
};

}  // namespace

// The 8 is the number of handlers in kEvents without the closing zero row; it must change with the
// table.
const OocClass mscrselApplication_Class = {&mscrselApplication_Class, &PanelApp_Class, kEvents, 8,
                                           sizeof(mscrselApplication), "mscrselApplication"};

void mscrselApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
// The block is static and exists from the start, so g_made decides whether callers see it or null.
mscrselApplication* mscrselApplication_instance() { return g_made ? &g_block : nullptr; }
void mscrselApplication_forget() {
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

bool mscrsel_reply_value(const std::uint8_t* payload, std::uint8_t* value) {
    if (!payload) return false;
    const std::uint32_t n = kmf_payload_available(payload);
    // Five bytes with byte 3 zero and byte 4 equal to 2 give true and 2. Exactly four bytes, or a
    // nonzero status, give false without a trace. On false the caller's value is left untouched.
    if (n < 5 || payload[3] != 0) {
        if (n < 4) SimTraceWrite("mscrsel: short settings reply taken as value 0\n");
        return false;
    }
    if (value) *value = payload[4];
    return true;
}

bool mscrsel_language_without_view2(std::uint8_t language) { return language == 22 || language == 23; }

// The language changes only what is shown: 2 gives 925, but 924 under language 23, and an unknown
// value such as 7 also gives 924.
std::uint16_t mscrsel_item_of_view(std::uint8_t value, std::uint8_t language) {
    if (value == 1) return MSCRSEL_ITEM_VIEW1;
    if (value == 2 && !mscrsel_language_without_view2(language)) return MSCRSEL_ITEM_VIEW2;
    return MSCRSEL_ITEM_VIEW0;
}
