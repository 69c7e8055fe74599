// BookmarkSendUI: the recipient's number editor, the progress panel and
// the result notes of the bookmark sender, a state byte and one handler per
// event. It answers the sender with 0x4394 (a, c, d) as the last thing it
// does in a handler: the sender may delete it afterwards.
#include <cstring>

#include "bookmarks_app.h"
#include "bookmark_send.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// Shows the user's side of sending a bookmark: it asks for the number, then shows a panel while
// the datagram is out, then a note with the outcome. The sender drives it with the number,
// progress and too-long events, and each step ends in an Answer whose three values choose the
// sender's next state. The state byte runs from idle through editing, waiting and sending to the
// result, and decides which events count. subState separately records an open panel, so that
// Progress and Finalise close it only when there is one.
constexpr std::uint16_t kCmdText = 282, kCmd301 = 301, kCmdSoftKey = 257;
constexpr std::uint32_t kCmd301Value = 0x80000065u;
constexpr std::uint16_t kNtfCancel = 244, kNtfNoteClosed = 65, kNtfSoftKey = 254;
constexpr std::uint8_t kNumberEditor = 3;  // the editor kind of phone numbers
constexpr std::uint8_t kChildText = 1, kChildSoftKey = 2;

BookmarkSendUI* g_instance = nullptr;

BookmarkSendUI* U(void* o) { return static_cast<BookmarkSendUI*>(o); }

#define SEND_UI_UNEXPECTED() host::assert_report("FALSE", __FILE__, __LINE__)

// The progress panel: its text in the middle, the soft key on the left;
// the left key and the end key cancel.
constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kMiddleZone = 30;
const PanelActionWord kNotifySoftKey[] = {pa_head(PA_NOTIFY, kNtfSoftKey, PA_LAST | PA_NONE)};
const PanelActionWord kNotifyCancel[] = {pa_head(PA_NOTIFY, kNtfCancel, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                    ATTR_TEXT};
const PanelActionWord kSetSoftKey[] = {
    pa_head(kChildSoftKey, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
// The two COMMAND entries let Opened set the texts of the children by command number. The two key
// entries become notifications that Notified treats alike.
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdText, UI_KIND_COMMAND, kSetText},
    {kCmdSoftKey, UI_KIND_COMMAND, kSetSoftKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kNotifyCancel},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifySoftKey},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildSoftKey, 0, &ButtonWidget_Class.base, kLeftZone, 0, kSoftKeyAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kMiddleZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
const PANEL_DEFINITION kProgressPanel = {kChildren, kMap, kLayout};

void Answer(BookmarkSendUI* u, OocWord a, OocWord c, OocWord d) {
    // Silent once the sender has cut the link or Finalise has cleared it.
    if (BookmarkSender* s = u->sender) ooc_send(s, BOOKMARK_SEND_UI_ANSWER, a, c, d);
}

void CloseEditor(BookmarkSendUI* u) {
    if (void* e = u->editor) {
        // Cleared before the close is sent, so a call that comes back here in the meantime does
        // not close the editor twice.
        u->editor = nullptr;
        ooc_send0(e, QUERY_DELEG_CLOSE);
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&BookmarkSendUI_Class, o, id, a1, a2, a3);
    BookmarkSendUI* u = U(o);
    u->sender = ooc_as<BookmarkSender>(a2);
    u->state = BOOKMARK_SEND_UI_IDLE;
    u->subState = 0;
    std::memset(u->number, 0, sizeof u->number);
    u->lastType = 0;
    u->cancelled = 0;
    u->editor = nullptr;
    std::memset(&u->query, 0, sizeof u->query);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkSendUI* u = U(o);
    u->sender = nullptr;  // nothing it hears from now on goes on
    CloseEditor(u);
    // The panel is closed while the object is still whole, before the base class finalises it.
    if (u->subState) ooc_send0(u, PANELAPP_CLOSE);
    u->subState = 0;
    if (g_instance == u) g_instance = nullptr;
    return ooc_send_super(&BookmarkSendUI_Class, o, id, a1, a2, a3);
}

OocWord AskNumber(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkSendUI* u = U(o);
    if (u->editor) {
        SEND_UI_UNEXPECTED();
        return 0;
    }
    // The text passed in lies in the sender's own buffer, so clearing this one does not wipe it.
    // When the number is asked for again, the editor starts with what was typed before.
    std::memset(u->number, 0, sizeof u->number);
    // At most 21 characters go into a buffer of 22 that was just zeroed, so the text stays
    // terminated.
    if (const auto* n = ooc_as<const ucs2_char>(a1)) ucs2_strncpy(u->number, n, BOOKMARK_SEND_NUMBER_MAX);
    std::memset(&u->query, 0, sizeof u->query);
    // The editor is given addresses inside this object, the number and the query, which is why
    // both are members and not locals and why Finalise closes the editor.
    u->query.buffer = u->number;
    u->query.max_length = BOOKMARK_SEND_NUMBER_MAX;
    u->query.editor_kind = kNumberEditor;
    u->query.number_flag = 1;
    u->query.input_mode = QUERY_INPUT_NUMBER;
    u->query.prompt = TEXT_ID(BOOKMARK_SEND_TXT_NUMBER);
    // Set before the editor is opened, because EditorAnswer accepts an answer only in this state.
    u->state = BOOKMARK_SEND_UI_EDITING;
    u->editor = BookmarksApp_OpenEditor(u, &u->query);
    if (!u->editor) {
        u->state = BOOKMARK_SEND_UI_IDLE;
        // An editor that does not open is answered like one that was left: c is 2, and the sender
        // finishes as cancelled.
        Answer(u, 2, 2, ooc_ptr(u->number));
    }
    return 0;
}

OocWord EditorAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkSendUI* u = U(o);
    u->editor = nullptr;  // the editor is gone after its answer
    if (u->state != BOOKMARK_SEND_UI_EDITING) {
        SEND_UI_UNEXPECTED();
        return 0;
    }
    switch (a1) {
        case 4:
        case 5:
            // The state has to be right before the answer: the sender may come back with progress
            // type 1, which is refused unless this is waiting.
            u->state = BOOKMARK_SEND_UI_WAITING;
            Answer(u, 2, 0, ooc_ptr(u->number));
            break;
        case 1:
            u->state = BOOKMARK_SEND_UI_IDLE;
            Answer(u, 2, 1, ooc_ptr(u->number));
            break;
        default:
            u->state = BOOKMARK_SEND_UI_IDLE;
            Answer(u, 2, 2, ooc_ptr(u->number));
            break;
    }
    return 0;
}

OocWord Progress(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkSendUI* u = U(o);
    if (a1 == 1) {
        // The panel opens only after a number was accepted, so a repeated type 1 does not open a
        // second one.
        if (u->state != BOOKMARK_SEND_UI_WAITING) {
            SEND_UI_UNEXPECTED();
            return 0;
        }
        u->state = BOOKMARK_SEND_UI_SENDING;
        u->subState = 1;
        ooc_send(u, PANELAPP_OPEN, ooc_ptr(&kProgressPanel), 1, 0);
        // This answer makes the sender build and send the datagram. If there is no WDP server,
        // progress type 3 arrives while this call is still running and closes the panel just
        // opened, so nothing may follow here that relies on the sending state.
        Answer(u, 3, 0, 1);
        return 0;
    }
    // The outcome is taken in whatever state it comes, since a failure can be reported before the
    // panel was opened; subState tells whether there is one to close.
    if (a1 == 2 || a1 == 3) {
        if (u->subState) ooc_send0(u, PANELAPP_CLOSE);
        u->subState = 0;
        // Kept until the note closes, for only then is the sender told: type 2 goes back as d 2
        // and ends in its state 6, type 3 as d 3 and ends in state 7.
        u->lastType = static_cast<std::uint8_t>(a1);
        u->state = BOOKMARK_SEND_UI_RESULT;
        BookmarksApp_Note(u, a1 == 2 ? BOOKMARK_SEND_TXT_SENT : BOOKMARK_SEND_TXT_NOT_SENT);
        return 0;
    }
    SEND_UI_UNEXPECTED();
    return 0;
}

OocWord TooLong(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarkSendUI* u = U(o);
    // The sender is in state 10 here. When the note closes, the answer has c 2, which takes it to
    // state 8, cancelled.
    u->state = BOOKMARK_SEND_UI_TOO_LONG_NOTE;
    BookmarksApp_Note(u, BOOKMARK_SEND_TXT_TOO_LONG);
    return 0;
}

// Runs when the panel reports that it is open; until then its children have no texts from here.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarkSendUI* u = U(o);
    ooc_send(u, PANELAPP_COMMAND, kCmdText, ooc_ptr(TEXT_ID(BOOKMARK_SEND_TXT_SENDING)), 0);
    ooc_send(u, PANELAPP_COMMAND, kCmd301, kCmd301Value, 0);
    ooc_send(u, PANELAPP_COMMAND, kCmdSoftKey, ooc_ptr(TEXT_ID(BOOKMARK_SEND_TXT_CANCEL)), 0);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkSendUI* u = U(o);
    // Only the low 16 bits hold the notification code.
    const OocWord code = a1 & 0xFFFF;
    if (code == kNtfCancel || code == kNtfSoftKey) {
        // A cancel is passed on once and leaves the panel open, because the datagram is already
        // out: the sender just notes it, and the outcome still closes the panel. Outside the
        // sending state the keys do nothing.
        if (u->state == BOOKMARK_SEND_UI_SENDING && !u->cancelled) {
            u->cancelled = 1;
            Answer(u, 3, 2, 4);
        }
        return 0;
    }
    if (code == kNtfNoteClosed) {
        if (u->state == BOOKMARK_SEND_UI_RESULT) {
            // Back to idle before the answer, so a second close notification finds no matching
            // state and is not answered again.
            u->state = BOOKMARK_SEND_UI_IDLE;
            Answer(u, 3, 1, u->lastType);
        } else if (u->state == BOOKMARK_SEND_UI_TOO_LONG_NOTE) {
            u->state = BOOKMARK_SEND_UI_IDLE;
            Answer(u, 3, 2, 0);
        }
        return 0;
    }
    return ooc_send_super(&BookmarkSendUI_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {BOOKMARK_SEND_UI_NUMBER, AskNumber},
    {QUERY_DELEG_WORD, EditorAnswer},
    {QUERY_DELEG_NO_WORD, EditorAnswer},
    {BOOKMARK_SEND_UI_PROGRESS, Progress},
    {BOOKMARK_SEND_UI_TOO_LONG, TooLong},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The 9 counts the handlers in kEvents without the closing null entry; the two editor answers
// share one function.
const OocClass BookmarkSendUI_Class = {&BookmarkSendUI_Class, &PanelApp_Class, kEvents, 9, sizeof(BookmarkSendUI),
                                       "BookmarkSendUI"};

BookmarkSendUI* BookmarkSendUI_Create(BookmarkSender* sender) {
    if (g_instance) return nullptr;
    void* memory = os_block_alloc(sizeof(BookmarkSendUI));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(BookmarkSendUI));
    static_cast<BookmarkSendUI*>(memory)->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // The sender passed here reaches Construct as its a2.
    auto* u = static_cast<BookmarkSendUI*>(ooc_new(&BookmarkSendUI_Class, memory, ooc_ptr(sender), 0));
    if (!u) return nullptr;
    CM_ComMgr_Register(u, BOOKMARK_SEND_UI_OBJECT, 0);
    CM_ComMgr_SetSubscriptions(u, kSubscriptions);
    CM_ComMgr_SetReady(u);
    // Set last, so that the instance becomes visible only when it is registered and ready.
    g_instance = u;
    return u;
}

BookmarkSendUI* BookmarkSendUI_Instance() { return g_instance; }
