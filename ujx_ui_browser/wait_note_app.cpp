// The browser's loading note.
#include "wait_note_app.h"

#include <cstring>

#include "wapsett_store.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

// The one instance, in static storage; WML_WaitNoteApp_Create fills it in, and
// WML_WaitNoteApp_Instance gives it out only after g_created is set.
WML_WaitNoteApp g_note;
bool g_created = false;

WML_WaitNoteApp* N(void* o) { return static_cast<WML_WaitNoteApp*>(o); }

// ---- The note panels ----

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kRightZone = 25, kMiddleZone = 30;
constexpr std::uint16_t kText = 1, kLeft = 2, kRight = 3;

// Each use defines a one-word action list whose only action, marked PA_LAST, reports a code to the
// application. Notified receives that code.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kStop, WAIT_NOTE_NTF_STOP)
NOTIFY(kLeave, WAIT_NOTE_NTF_LEAVE)
NOTIFY(kEnd, WAIT_NOTE_NTF_END)
#undef NOTIFY
// Command 144 (attribute, value) sets the text; 145 and 146 show the soft keys.
const PanelActionWord kSetText[] = {pa_head(kText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | PA_FROM_B), 0,
                                    0};
// Sets the attribute that kLeftAttrs starts at 0, so the key stays out of sight until Opened sends
// the command.
const PanelActionWord kShowLeft[] = {pa_head(kLeft, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
const PanelActionWord kShowRight[] = {pa_head(kRight, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};

// Ties commands and keys to action lists. Two of the keys act on press, the third on release. The
// last real entry carries PANEL_MAP_LAST, so an entry added after it must take the flag over.
const PANEL_MAP_ENTRY kMap[] = {
    {WAIT_NOTE_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {WAIT_NOTE_CMD_LEFT, UI_KIND_COMMAND, kShowLeft},
    {WAIT_NOTE_CMD_RIGHT, UI_KIND_COMMAND, kShowRight},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kStop},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kLeave},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
const ucs2_char kStopText[] = {'S', 't', 'o', 'p', 0};
const ucs2_char kExitText[] = {'E', 'x', 'i', 't', 0};
// The leading number counts the words of the list, itself included: 3 here, and 4 for the soft
// keys with their extra ATTR_SHOWN word. The text starts empty because Opened chooses it.
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kLeftAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kStopText), attr_short(ATTR_SHOWN, 0)};
const AttrWord kRightAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kExitText), attr_short(ATTR_SHOWN, 0)};
// The ids in the first column are the ones the action lists address. PANEL_ZONE_LAST on the zone
// of the last child closes the table.
const PANEL_CHILD_ENTRY kChildren[] = {
    {kText, 0, &LabelWidget_Class.base, kMiddleZone, 0, kTextAttrs, nullptr, 0},
    {kLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {kRight, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kRightAttrs, nullptr, 0},
};

// ---- Events ----

void Open(WML_WaitNoteApp* n, const PANEL_DEFINITION* panel) {
    ooc_send(n, PANELAPP_OPEN, ooc_ptr(panel), 1, 0);
}

// The base class is constructed first, then the note's own fields start without owner or pending
// panel.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WML_WaitNoteApp_Class, o, id, a1, a2, a3);
    N(o)->owner = nullptr;
    N(o)->pendingPanel = nullptr;
    N(o)->state = WAIT_NOTE_HIDDEN;
    return 0;
}

// Acts only where the note is hidden or on its way out. While it is opening, shown or waiting to
// reopen, the request changes nothing and the first owner and panel stay.
OocWord Show(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    WML_WaitNoteApp* n = N(o);
    const auto* panel = ooc_as<const PANEL_DEFINITION>(a2);
    switch (n->state) {
        case WAIT_NOTE_HIDDEN:
            n->owner = ooc_as<void>(a1);
            n->state = WAIT_NOTE_OPENING;
            Open(n, panel);
            break;
        case WAIT_NOTE_CLOSING:
            n->owner = ooc_as<void>(a1);
            // The old panel must report its close first, so the new one is kept here and Closed
            // opens it.
            n->pendingPanel = panel;
            n->state = WAIT_NOTE_CLOSING_TO_REOPEN;
            break;
        case WAIT_NOTE_OPENING_TO_CLOSE:
            // The panel that is opening stays.
            n->owner = ooc_as<void>(a1);
            n->state = WAIT_NOTE_OPENING;
            break;
        default: break;
    }
    return 0;
}

// A panel still opening cannot be closed yet, so the wish is only recorded and Opened carries it
// out. Show then Hide before the confirmation gives states 1, 4, then 3 when the panel opens and 0
// when it has closed.
OocWord Hide(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WML_WaitNoteApp* n = N(o);
    switch (n->state) {
        case WAIT_NOTE_OPENING: n->state = WAIT_NOTE_OPENING_TO_CLOSE; break;
        case WAIT_NOTE_SHOWN:
            n->state = WAIT_NOTE_CLOSING;
            ooc_send0(n, PANELAPP_CLOSE);
            break;
        // Cancels the reopening only; the close already under way goes on.
        case WAIT_NOTE_CLOSING_TO_REOPEN: n->state = WAIT_NOTE_CLOSING; break;
        default: break;
    }
    return 0;
}

// Answers by intention, not by what is on the display: a panel still opening but already told to
// close counts as not shown.
OocWord IsShown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint8_t s = N(o)->state;
    return s == WAIT_NOTE_OPENING || s == WAIT_NOTE_SHOWN || s == WAIT_NOTE_CLOSING_TO_REOPEN ? 1 : 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WML_WaitNoteApp* n = N(o);
    switch (n->state) {
        case WAIT_NOTE_OPENING: {
            // The state is set before the commands go out, since Notified drops soft keys in any
            // state but WAIT_NOTE_SHOWN.
            n->state = WAIT_NOTE_SHOWN;
            std::uint8_t state = 0;
            // A failed read chooses the ordinary loading text, whatever the byte holds.
            const bool read = WapSett_ReadSetState(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &state) == 0;
            const std::uint16_t text = read && state == 4 ? WAIT_NOTE_TEXT_STATE_4 : WAIT_NOTE_TEXT_LOADING;
            // The panel is built with an empty text and hidden soft keys, so these three commands
            // are what fills it.
            ooc_send(n, PANELAPP_COMMAND, WAIT_NOTE_CMD_TEXT, ATTR_TEXT, ooc_ptr(TEXT_ID(text)));
            ooc_send(n, PANELAPP_COMMAND, WAIT_NOTE_CMD_LEFT, 0, 0);
            ooc_send(n, PANELAPP_COMMAND, WAIT_NOTE_CMD_RIGHT, 0, 0);
            break;
        }
        case WAIT_NOTE_OPENING_TO_CLOSE:
            // Hide came before the panel had opened; its close is sent now.
            n->state = WAIT_NOTE_CLOSING;
            ooc_send0(n, PANELAPP_CLOSE);
            break;
        default: HOST_CHECK(!"the wait note's panel opened in a state that opens none"); break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    WML_WaitNoteApp* n = N(o);
    switch (n->state) {
        // The owner is dropped with the panel, so the application holds no pointer to it while the
        // note is hidden.
        case WAIT_NOTE_CLOSING:
            n->owner = nullptr;
            n->state = WAIT_NOTE_HIDDEN;
            break;
        case WAIT_NOTE_CLOSING_TO_REOPEN: {
            const PANEL_DEFINITION* panel = n->pendingPanel;
            n->pendingPanel = nullptr;
            // Set before the open is sent, so that a confirmation arriving inside the send finds
            // the state Opened expects.
            n->state = WAIT_NOTE_OPENING;
            Open(n, panel);
            break;
        }
        // A panel that closes without a Hide, for example while shown, also ends in
        // WAIT_NOTE_HIDDEN, so that the next Show can open it again.
        default: n->state = WAIT_NOTE_HIDDEN; break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WML_WaitNoteApp_Class, o, id, a1, a2, a3);
    WML_WaitNoteApp* n = N(o);
    // A key pressed while the note is opening or closing is dropped, as is one without an owner to
    // tell.
    if (n->state != WAIT_NOTE_SHOWN || !n->owner) return 0;
    // The code is the low 16 bits of the argument. 147 reaches the owner as 0; 148 and 149 both
    // reach it as 1.
    const auto code = static_cast<std::uint16_t>(a1);
    if (code == WAIT_NOTE_NTF_STOP) ooc_send1(n->owner, WAIT_NOTE_KEY, 0);
    else if (code == WAIT_NOTE_NTF_LEAVE || code == WAIT_NOTE_NTF_END) ooc_send1(n->owner, WAIT_NOTE_KEY, 1);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {WAIT_NOTE_SHOW, Show},     {WAIT_NOTE_HIDE, Hide},
    {WAIT_NOTE_IS_SHOWN, IsShown}, {PANELAPP_OPENED, Opened}, {PANELAPP_CLOSED, Closed},
    {PANELAPP_NOTIFIED, Notified}, {0, nullptr},
};

// Only the terminator: the note subscribes to no indications.
const std::uint16_t kNoEvents[] = {0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, nullptr};

}  // namespace

// The 7 counts the entries of kEvents without the terminator, so a new handler has to raise it.
const OocClass WML_WaitNoteApp_Class = {&WML_WaitNoteApp_Class, &PanelApp_Class, kEvents, 7, sizeof(WML_WaitNoteApp),
                                        "WML_WaitNoteApp"};
// Both panels share children, map and layout, so a change to one of those tables shows in both.
// Only their addresses differ.
const PANEL_DEFINITION WML_WaitNote_FirstLoadPanel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION WML_WaitNote_PageLoadPanel = {kChildren, kMap, kLayout};

void WML_WaitNoteApp_Create(std::uint16_t object) {
    // A second start of its group leaves the registered instance alone.
    if (g_created && CM_ComMgr_Record(&g_note)) return;
    std::memset(&g_note, 0, sizeof g_note);
    // Marks the object as unregistered before construction and registration. Ready is set last,
    // once the subscriptions are in place.
    g_note.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&WML_WaitNoteApp_Class, &g_note, 0, 0);
    CM_ComMgr_Register(&g_note, object, 0);
    CM_ComMgr_SetSubscriptions(&g_note, kSubscriptions);
    CM_ComMgr_SetReady(&g_note);
    g_created = true;
}

WML_WaitNoteApp* WML_WaitNoteApp_Instance() { return g_created ? &g_note : nullptr; }
