// Dial GSM App (object 0xB6): the dialling front of the idle screen. While
// the idle editor holds a string that may be dialled it keeps the dial
// panel open; the call action (the panel's call key, the menu server's call
// selection, an accessory's call button) hands the editor's text to Dial GSM
// Common.
#include <cstring>

#include "SimTrace.h"
#include "call_msg.h"
#include "dial_gsm.h"
#include "editor_app.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint8_t kAccessoryResource = 0x1C;
constexpr std::uint8_t kMenuResource = 0x18;
constexpr std::uint16_t kMenuCallSelection = 2224;
constexpr OocWord kDialPanelPosition = 1;

// The base comes first, so the object pointer that the framework passes to a handler serves both
// as a PanelApp in the superclass and, through A(), as this struct.
struct DialGsmApp {
    PanelApp base;
    std::uint8_t state;
    std::uint8_t opening;        // an open request waits for the panel server's answer
    std::uint8_t close_pending;  // closed meanwhile: it closes as it opens
};

extern const OocClass kClass;
DialGsmApp g_app;
bool g_created = false;

DialGsmApp* A(void* o) { return static_cast<DialGsmApp*>(o); }
// Resource in the high byte, message id in the low byte: the form in which MessageIn gets its key
// and kIndications lists its entries.
constexpr std::uint16_t CallKey(std::uint8_t id) { return static_cast<std::uint16_t>(CALL_RESOURCE << 8 | id); }

// ---- The dial panel ----

// The dial panel shares the idle editor's layout: the editor's field keeps
// its zone and the digits, the panel's soft keys take the soft key zones;
// the call key is its call action.
constexpr std::uint16_t kCallKey = 0xE005;
constexpr std::uint16_t kDialLayout = 0x1F1;
constexpr std::uint16_t kCallText = 1496, kCancelText = 2733;
constexpr std::uint16_t kZoneCall = 21, kZoneCancel = 0x19;
const PanelActionWord kCall[] = {pa_head(PA_NOTIFY, static_cast<std::uint16_t>(DIAL_APP_CALL_ACTION), PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kDialMap[] = {
    {kCallKey | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kCall},
    {0, 0, nullptr},
};
const AttrWord kCallAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kCallText))};
const AttrWord kCancelAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kCancelText))};
const PANEL_CHILD_ENTRY kDialChildren[] = {
    {1, 0, &LabelWidget_Class.base, kZoneCall, 0, kCallAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kZoneCancel | PANEL_ZONE_LAST, 0, kCancelAttrs, nullptr, 0},
};
const PANEL_DEFINITION kDialPanel = {kDialChildren, kDialMap, kDialLayout};

// A new wish to open overrides a close remembered while an open request was under way. The flag is
// therefore cleared before the early return; otherwise Opened would close the panel that is wanted
// again.
void OpenPanel(DialGsmApp* a) {
    a->close_pending = 0;
    if (a->base.handle != 0 || a->opening) return;
    a->opening = 1;
    ooc_send(a, PANELAPP_OPEN, ooc_ptr(&kDialPanel), kDialPanelPosition, 0);
}

// Leaves the state alone. Closed turns only the panel-shown state into no-panel, so a caller that
// wants another state sets it after this call.
void ClosePanel(DialGsmApp* a) {
    if (a->opening) a->close_pending = 1;
    ooc_send0(a, PANELAPP_CLOSE);
}

// ---- The entry check ----

std::uint32_t EditorText(ucs2_char* out) {
    // Terminated first, so that without an editor the caller gets an empty string. The buffer
    // needs room for EDITOR_APP_TEXT_MAX characters and the terminator.
    out[0] = 0;
    void* editor = EditorApp_object();
    if (!editor) return 0;
    OocWord n = ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(out), EDITOR_APP_TEXT_MAX);
    // A result above the maximum counts as no text, which also keeps the terminator below inside
    // the buffer.
    if (n > EDITOR_APP_TEXT_MAX) n = 0;
    out[n] = 0;
    return static_cast<std::uint32_t>(n);
}

// For example "5" gives 2, while "0", "*" and "12" give 1; null and the empty string give 0.
OocWord Check(const ucs2_char* text) {
    if (!text || !text[0]) return 0;
    if (!text[1] && text[0] >= '1' && text[0] <= '9') return 2;
    return 1;
}

// A nonzero first argument is the string to check; zero means the editor's present text.
OocWord CheckEntry(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1) return Check(ooc_as<const ucs2_char>(a1));
    ucs2_char text[EDITOR_APP_TEXT_MAX + 1];
    EditorText(text);
    return Check(text);
}

OocWord EntryCheck(DialGsmApp* a) { return ooc_send(a, DIAL_GSM_APP_CHECK_ENTRY, 0, 0, 0); }

// ---- Dialling ----

void Dial(DialGsmApp* a) {
    // Set before the request goes out: the dialler can send DialCommonDone from inside ooc_send,
    // for instance when it is busy, and DialDone ignores an answer that finds any other state.
    a->state = DIAL_APP_REQUEST_SENT;
    auto* text = static_cast<ucs2_char*>(os_block_alloc((EDITOR_APP_TEXT_MAX + 1) * sizeof(ucs2_char)));
    if (!text) {
        a->state = DIAL_APP_PANEL_SHOWN;
        return;
    }
    EditorText(text);
    // The request lives on the stack and its text is freed below. That works because the dialler
    // takes its copies while it handles the event. The argument 1 asks it to look the name up.
    const dial_request request{nullptr, text, DIAL_CALL_KIND_VOICE, 0, a};
    if (void* common = dial_gsm_common_find())
        ooc_send(common, DIAL_COMMON_DIAL, ooc_ptr(&request), 1, 0);
    else
        a->state = DIAL_APP_PANEL_SHOWN;
    os_block_dealloc(text);
}

// ---- Events ----

OocWord TextChanged(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    DialGsmApp* a = A(o);
    if (a1 != 0) return 0;
    const OocWord count = a2;
    switch (a->state) {
        case DIAL_APP_NO_PANEL:
            // The count alone decides from two characters on. A single character needs the entry
            // check: "0" opens the panel, "5" does not, since a lone 1 to 9 is left to other uses
            // such as speed dialling.
            if (count >= 2 || (count == 1 && EntryCheck(a) == 1)) OpenPanel(a);
            break;
        case DIAL_APP_PANEL_SHOWN:
            // The reverse of the opening rule: deleting from "12" to "1" closes the panel again.
            if (count == 0 || (count == 1 && EntryCheck(a) != 1))
                ClosePanel(a);
            else
                ooc_send0(a, PANELAPP_SHOW);
            break;
        // While a request is out or a call exists, editing does not touch the panel; DialDone or
        // the status answer decides what comes next.
        default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialGsmApp* a = A(o);
    a->opening = 0;
    // Checked before the state, so a panel that is no longer wanted is never marked as shown.
    if (a->close_pending) {
        a->close_pending = 0;
        ooc_send0(a, PANELAPP_CLOSE);
    } else if (a->state == DIAL_APP_NO_PANEL) {
        // A state set to panel-shown beforehand, as after the status answer, is simply kept. If a
        // call began while the panel was opening, the branch below closes it.
        a->state = DIAL_APP_PANEL_SHOWN;
    } else if (a->state == DIAL_APP_CALL_EXISTS) {
        ClosePanel(a);
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialGsmApp* a = A(o);
    // Only the low 16 bits carry the notification number. The state check keeps a second press
    // from sending a second request while the first is unanswered.
    if ((a1 & 0xFFFF) == DIAL_APP_CALL_ACTION && a->state == DIAL_APP_PANEL_SHOWN) {
        Dial(a);
        return 0;
    }
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DialGsmApp* a = A(o);
    a->opening = 0;
    // A request under way or an existing call outlives its panel, so those states stay as they
    // are.
    if (a->state == DIAL_APP_PANEL_SHOWN) a->state = DIAL_APP_NO_PANEL;
    return 0;
}

OocWord DialDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DialGsmApp* a = A(o);
    // An incoming call may have moved the state on meanwhile; a late answer must not undo that.
    if (a->state != DIAL_APP_REQUEST_SENT) return 0;
    if (a1 == DIAL_DONE_SET_UP) {
        ClosePanel(a);
        a->state = DIAL_APP_CALL_EXISTS;
    } else if (a1 == DIAL_DONE_FINISHED) {
        ClosePanel(a);
        a->state = DIAL_APP_NO_PANEL;
    } else {
        // Failed or busy: the panel and the editor's text stay, so the user can try again.
        a->state = DIAL_APP_PANEL_SHOWN;
    }
    return 0;
}

void StatusRequest(DialGsmApp* a) {
    const CallMsgHead request{0, CALL_STATUS_REQ};
    std::uint8_t* m = call_msg_pack1(sizeof request, &request);
    if (m && CM_ComMgr_SendToResource(CALL_RESOURCE, a, m) != 0) SimTraceWrite("Dial GSM App: call server unreachable\n");
}

// Messages handled here are freed at the end. An unknown key goes to the superclass together with
// its message, which must then not be freed here.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DialGsmApp* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    switch (key) {
        case CallKey(CALL_TERMINATED_RESP):
        case CallKey(CALL_RELEASE_RESP):
            // The end of one call does not prove that none is left. The state is kept until a
            // status answer says so in byte 2.
            if (a->state == DIAL_APP_CALL_EXISTS) StatusRequest(a);
            break;
        case CallKey(CALL_INCOMING_IND):
            if (a->state == DIAL_APP_PANEL_SHOWN || a->state == DIAL_APP_REQUEST_SENT) {
                ClosePanel(a);
                if (void* editor = EditorApp_object()) {
                    ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
                    ooc_send1(editor, EDITOR_CLEAR_TEXT, 1);
                }
            }
            if (a->state != DIAL_APP_CALL_EXISTS) a->state = DIAL_APP_CALL_EXISTS;
            break;
        case CallKey(CALL_STATUS_RESP):
            if (a->state == DIAL_APP_CALL_EXISTS && n >= 3 && p[2] == 0) {
                if (EntryCheck(a) == 1) {
                    // Set before opening, so that Opened finds the panel state and leaves it.
                    a->state = DIAL_APP_PANEL_SHOWN;
                    OpenPanel(a);
                } else {
                    a->state = DIAL_APP_NO_PANEL;
                }
            }
            break;
        case CallKey(CALL_CREATE_INITIATED_IND):
            // With a request of our own out, neither branch applies and DialCommonDone settles the
            // state.
            if (a->state == DIAL_APP_NO_PANEL) {
                a->state = DIAL_APP_CALL_EXISTS;
            } else if (a->state == DIAL_APP_PANEL_SHOWN) {
                ClosePanel(a);
                a->state = DIAL_APP_CALL_EXISTS;
            }
            break;
        case kMenuResource << 8 | 0x00:
            // The selection is a big-endian word: bytes 0x08 and 0xB0 make 2224. It is sent on as
            // a panel notification, so Notified handles it like the panel's own call key.
            if (n >= 4 && (p[2] << 8 | p[3]) == kMenuCallSelection && a->state == DIAL_APP_PANEL_SHOWN)
                ooc_send(a, PANELAPP_NOTIFIED, DIAL_APP_CALL_ACTION, 0, 0);
            break;
        case kAccessoryResource << 8 | 0x26:
            if (n >= 3 && !(p[2] & 0x40) && a->state == DIAL_APP_PANEL_SHOWN)
                ooc_send(a, PANELAPP_NOTIFIED, DIAL_APP_CALL_ACTION, 0, 0);
            break;
        default: return ooc_send_super(&kClass, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(p);
    return 0;
}

// The idle editor's start empties its subscribers, and a group creates all
// its members before it starts them: the subscription is made at the start.
void Subscribe(void* self) {
    void* editor = EditorApp_object();
    if (!editor) return;
    // Removing first keeps one subscription, although both creation and start come through here.
    ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(self), 0, 0);
    ooc_send(editor, EDITOR_ADD_SUBSCRIBER, ooc_ptr(self), 0, 0);
}

OocWord StartEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Subscribe(o);
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The editor must drop its pointer to this object before the object goes.
    if (void* editor = EditorApp_object()) ooc_send(editor, EDITOR_REMOVE_SUBSCRIBER, ooc_ptr(o), 0, 0);
    CM_ComMgr_Unregister(o);
    g_created = false;
    return 0;
}

const OocEvent kEvents[] = {
    {EDITOR_TEXT_CHANGED, TextChanged},
    {DIAL_GSM_APP_CHECK_ENTRY, CheckEntry},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {DialCommonDone, DialDone},
    {CL_MESSAGE_IN, MessageIn},
    {CL_START, StartEvent},
    {OOC_DELETE, Delete},
    {0, nullptr},
};
// The 9 counts the events above without their closing zero entry.
const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 9, sizeof(DialGsmApp), "Dial GSM App"};

const std::uint16_t kIndications[] = {0xFFFF,
                                      kAccessoryResource << 8 | 0x26,
                                      CallKey(CALL_CREATE_INITIATED_IND),
                                      CallKey(CALL_TERMINATED_RESP),
                                      CallKey(CALL_INCOMING_IND),
                                      CallKey(CALL_RELEASE_RESP),
                                      0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

void dial_gsm_app_create(std::uint16_t object) {
    // A repeated call changes nothing while the object is registered. If the manager no longer has
    // its record, the object is built again from zero.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kClass, &g_app, 0, 0);
    // On failure g_created stays false, so dial_gsm_app_object() returns null.
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
    // Also now: a test or a start after the editor's has no start to come.
    Subscribe(&g_app);
    g_created = true;
}

const PANEL_DEFINITION* dial_call_panel() { return &kDialPanel; }

void* dial_gsm_app_object() { return g_created ? &g_app : nullptr; }

// Before creation the static object is zero, which reads as DIAL_APP_NO_PANEL.
std::uint8_t dial_gsm_app_state() { return g_app.state; }
