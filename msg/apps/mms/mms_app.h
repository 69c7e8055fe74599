// The MMS application: the MMS submenu of the messages menu, the count of
// unread messages in the inbox, the indicator and soft notifications of
// new messages and notifications, the retrieval of a notified message, and
// the MMS dialogs it starts (compose, folder, delete, viewer).
//
// One static instance, made from the UI task's start table (object 0xDA)
// and never ended. It hears the message engine's MMS client through four
// listeners and the local event 0x076D (a message received, the reference
// its first argument).
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "panel.h"
#include "sm_runtime.h"
#include "ucs2.h"

class MessageReference;
class InboxCounter;
class Indication3Adapter;
class Indication4Adapter;
class Indication5Adapter;
class Indication6Adapter;
struct MmsFolderStart;
struct ComposeStart;
struct MmsDeleteStart;
struct MmsViewStart;
struct ConfqDelegQuestion;

constexpr std::uint16_t MMS_APP_OBJECT = 0xDA;

// ---- The MMS submenu (menu server, resource 0x18) ----
constexpr std::uint16_t MMS_MENU = 1887;          // under "Messages"
constexpr std::uint16_t MMS_MENU_COMPOSE = 1876;  // a new message
constexpr std::uint16_t MMS_MENU_INBOX = 1877;    // folder index 0 (store folder 2)
constexpr std::uint16_t MMS_MENU_OUTBOX = 1888;   // folder index 1 (3)
constexpr std::uint16_t MMS_MENU_SENT = 1893;     // folder index 2 (4)
constexpr std::uint16_t MMS_MENU_DRAFTS = 1892;   // folder index 3 (5)
constexpr std::uint16_t MMS_MENU_DELETE = 1886;   // the delete dialog, folder mode
// The event kind of an item chosen.
constexpr std::uint8_t MMS_MENU_KIND_CHOSEN = 2;

// ---- Events ----
// A message received, from whoever posts it (first argument: the
// reference, which becomes the application's).
constexpr std::uint16_t MMS_APP_LOCAL_RECEIVED = 0x076D;
// The menu server's messages 0x01 and 0x02, turned into events that do
// nothing.
constexpr std::uint16_t MMS_APP_EV_MENU_01 = 0x8462;
constexpr std::uint16_t MMS_APP_EV_MENU_02 = 0x8463;
// The unread count failed / the unread count (count).
constexpr std::uint16_t MMS_APP_EV_COUNT_FAILED = 0x8465;
constexpr std::uint16_t MMS_APP_EV_COUNT = 0x8466;
// Listener A: a notification (notification, size in bytes); a message
// (reference); the notification shown again.
constexpr std::uint16_t MMS_APP_EV_NOTIFICATION = 0x8467;
constexpr std::uint16_t MMS_APP_EV_MESSAGE = 0x8468;
constexpr std::uint16_t MMS_APP_EV_NOTIFICATION_AGAIN = 0x846F;
// Listener C: note 844.
constexpr std::uint16_t MMS_APP_EV_NOTE_844 = 0x8470;
// Listener B: the transfer indicator on / off.
constexpr std::uint16_t MMS_APP_EV_TRANSFER_ON = 0x8472;
constexpr std::uint16_t MMS_APP_EV_TRANSFER_OFF = 0x8473;
// Listener D: a send failed (its soft notification again) / a message sent.
constexpr std::uint16_t MMS_APP_EV_SEND_FAILED = 0x8474;
constexpr std::uint16_t MMS_APP_EV_SENT = 0x8475;
// A status saved / its saving failed.
constexpr std::uint16_t MMS_APP_EV_STATUS_SAVED = 0x8479;
constexpr std::uint16_t MMS_APP_EV_STATUS_FAILED = 0x847A;

// ---- States ----
enum : std::uint8_t {
    MMSAPP_FOLDER = 1,
    MMSAPP_COUNTING = 2,
    MMSAPP_RETRIEVING = 3,
    MMSAPP_COMPOSE = 4,
    MMSAPP_QUESTION = 5,
    MMSAPP_DELETE = 6,
    MMSAPP_IDLE = 11,
    MMSAPP_NOTE = 12,
    MMSAPP_VIEWER = 14,
    MMSAPP_VIEWER_ENDING_ASK = 15,
    MMSAPP_VIEWER_ENDING_DROPPED = 16,
    MMSAPP_VIEWER_ENDING = 17,
    MMSAPP_SENDFAIL_SHOWN = 18,
    MMSAPP_NEWMSG_SHOWN = 19,
    MMSAPP_NOTIF_SHOWN = 20,
    MMSAPP_SAVING_STATUS = 21,
};

// Return points on the state stack: where the running flow came from.
enum : std::uint16_t {
    MMSAPP_RP_MENU = 1,         // a menu item (the item in `menu_item`)
    MMSAPP_RP_NEWMSG = 2,       // the new-messages soft notification
    MMSAPP_RP_NOTIF = 3,        // the notification soft notification
    MMSAPP_RP_QUESTION_6 = 4,   // question kind 6 (a menu item while a notification is pending)
    MMSAPP_RP_QUESTION_1 = 5,   // question kind 1 (a retrieval without a viewer)
    MMSAPP_RP_VIEWER_WAITS = 6, // a viewer that asked for the retrieval waits for its answer
    MMSAPP_RP_COMPOSE = 7,      // the compose dialog's message goes to the folder dialog
};

// Question kinds.
enum : std::uint32_t {
    MMSAPP_Q_DROP = 0,       // the viewer asks to drop the notification
    MMSAPP_Q_RETRIEVE = 1,   // a viewer in mode 6 ended: retrieve?
    MMSAPP_Q_NOTIF_KEY = 2,  // key 0x3E on the notification soft notification
    MMSAPP_Q_AGAIN = 5,      // a retrieval brought only a notification
    MMSAPP_Q_MENU = 6,       // a menu item while a notification is pending
};

// Note kinds, retrieval outcomes, what the status save and the note are for.
enum : std::uint32_t { MMSAPP_NOTE_ONE = 1, MMSAPP_NOTE_SEVERAL = 2, MMSAPP_NOTE_NOTIFICATION = 3 };
enum : std::uint32_t { MMSAPP_OUTCOME_NONE = 0, MMSAPP_OUTCOME_NOTIFICATION = 1, MMSAPP_OUTCOME_MESSAGE = 2 };
enum : std::uint8_t { MMSAPP_AFTER_VIEWER = 1, MMSAPP_AFTER_RETRIEVAL = 2, MMSAPP_AFTER_DROPPED = 3 };

// The timer's purpose: the retrieval's minimum wait of 200 ticks.
constexpr std::uint8_t MMSAPP_TIMER_RETRIEVAL = 3;
constexpr std::uint16_t MMSAPP_RETRIEVAL_TICKS = 200;
// While the engine's MMS client is not there yet, the listeners are tried
// again after this many ticks (purpose 4).
constexpr std::uint8_t MMSAPP_TIMER_LISTEN = 4;
constexpr std::uint16_t MMSAPP_LISTEN_TICKS = 100;
constexpr std::uint8_t MMSAPP_MENU_ACCEPTED = 11;
constexpr std::uint8_t MMSAPP_STACK_CAPACITY = 7;

// Viewer forms: the single new message (folder kind 1: its reference in
// the start block's reference) or the pending notification (folder kind
// 6: the MMS client's notification handle in the start block's message
// field, the reference none).
constexpr std::uint32_t MMSAPP_VIEWER_MESSAGE = 1;
constexpr std::uint32_t MMSAPP_VIEWER_NOTIFICATION = 6;

// ---- Texts ----
enum : std::uint16_t {
    MMSAPP_TXT_ONE_NEW = 872,
    MMSAPP_TXT_NOTIFICATION = 873,
    MMSAPP_TXT_SEVERAL_NEW = 874,  // %N the count
    MMSAPP_TXT_SEND_FAILED = 455,
    MMSAPP_TXT_SENT = 459,
    MMSAPP_TXT_NOTE_844 = 844,
    MMSAPP_TXT_DROPPED = 834,
    MMSAPP_TXT_Q_DROP = 876,
    MMSAPP_TXT_Q_RETRIEVE = 880,
    MMSAPP_TXT_Q_NOTIF_KEY = 877,
    MMSAPP_TXT_Q_MENU = 878,
    MMSAPP_TXT_Q_AGAIN = 613,   // %S the size text
    MMSAPP_TXT_SIZE = 593,      // %N kilobytes
    MMSAPP_TXT_RECEIVED = 1100, // %S text 850
    MMSAPP_TXT_MESSAGE = 850,
    MMSAPP_TXT_WAIT = 1141,
    MMSAPP_TXT_NO = 2763,
    MMSAPP_TXT_YES = 2795,
    MMSAPP_TXT_BACK = 2731,
    MMSAPP_TXT_CLEAR = 2765,
};

// ---- UI data ----
// The new-MMS indicator and the transfer indicator (their descriptors are
// indicator_descriptor(id)); the three soft notifications by priority.
constexpr std::uint16_t MMSAPP_INDICATOR_NEW = 0x1D;  // INDICATOR_MMS_MESSAGES
constexpr std::uint16_t MMSAPP_INDICATOR_TRANSFER = 0x24;
constexpr std::uint8_t MMSAPP_SOFT_NEW = 9;
constexpr std::uint8_t MMSAPP_SOFT_NOTIFICATION = 10;
constexpr std::uint8_t MMSAPP_SOFT_SEND_FAILED = 11;
// The picture of the new-MMS indicator.
constexpr std::uint32_t MMSAPP_NEW_PICTURE = 0x8000003D;

// The wait panel of a retrieval: the text (0x11A) above the cancel soft
// key (shown by 0x101); 0x11B, 0x12D and 0x130 set its mode and are taken
// without a change. The cancel key and the End key notify 0xF4.
extern const PANEL_DEFINITION mms_app_wait_panel;
enum : std::uint16_t {
    MMSAPP_CMD_TEXT = 0x11A,
    MMSAPP_CMD_MODE = 0x11B,
    MMSAPP_CMD_VALUE = 0x12D,
    MMSAPP_CMD_STYLE = 0x130,
    MMSAPP_CMD_CANCEL_KEY = 0x101,
};
constexpr OocWord MMSAPP_WAIT_MODE = 0x800000AA;
// The application's own panel while a soft notification of its own is up.
extern const PANEL_DEFINITION mms_app_own_panel;
// Its soft notification of a priority (MMSAPP_SOFT_*), null for others.
const PANEL_DEFINITION* mms_app_soft_descriptor(std::uint8_t priority);

// Panel notifications acted on.
enum : std::uint16_t {
    MMSAPP_NTF_END = 0xF4,
    MMSAPP_NTF_NOTE_ENDED = 0x41,
    MMSAPP_NTF_SOFT_LEFT = 0x3C,
    MMSAPP_NTF_SOFT_OPEN = 0x3D,
    MMSAPP_NTF_SOFT_RIGHT = 0x3E,
    MMSAPP_NTF_SOFT_SHOWN = 0x3F,
    MMSAPP_NTF_SOFT_OTHER = 0x90,
};

// ---- The dialogs it starts ----
// The create functions (first argument unused, the owner); a test may put
// its own in their place (null: the application's own).
using MmsAppCreate = void* (*)(OocWord unused, void* owner);
struct MmsAppDialogs {
    MmsAppCreate compose;
    MmsAppCreate folder;
    MmsAppCreate remove;
    MmsAppCreate viewer;
    MmsAppCreate query;
    MmsAppCreate wait;
};
void mms_app_dialogs_use(const MmsAppDialogs* dialogs);

// ---- The instance ----
struct mms_appApplication {
    GenApp g;  // answer: the folder mode, delete mode, viewer mode or question kind of the next step
    SM_StateStackN<MMSAPP_STACK_CAPACITY> stack;
    void* query;
    void* compose;
    void* remove;
    void* folder;
    void* viewer;
    void* wait_note;
    MmsFolderStart* folder_block;
    OocWord* note_block;           // {3, 0x30040002, text reference}
    ComposeStart* compose_block;   // zeroed
    ConfqDelegQuestion* query_block;
    MmsDeleteStart* delete_block;
    MmsViewStart* viewer_block;
    MessageReference* message;     // handed back by the compose dialog
    std::uint32_t note_kind;       // MMSAPP_NOTE_*
    std::uint32_t outcome;         // MMSAPP_OUTCOME_* of the running retrieval
    std::uint32_t question_kind;   // MMSAPP_Q_*
    OocWord folder_result;
    InboxCounter* count_request;   // the running count
    InboxCounter* spent_count;     // a finished count, deleted at the next
    std::uint32_t count_answer;
    std::uint32_t notification_size;  // reported with 0x8467
    OocWord notification;             // reported with 0x8467
    MessageReference* received;       // reported with 0x8468 or 0x076D
    OocWord compose_result;
    OocWord query_result;
    const ucs2_char* question_text;
    std::uint32_t viewer_mode;     // MMSAPP_VIEWER_*
    OocWord delete_result;
    OocWord note_code;
    ucs2_char* count_text;         // text 874 with the count (owned)
    ucs2_char* received_text;      // text 1100 with text 850 (owned)
    ucs2_char* question_buffer;    // text 613 with the size (owned)
    OocWord viewer_result;
    std::uint16_t menu_item;
    std::uint16_t delete_total;
    std::uint8_t menu_kind;
    std::uint8_t folder_mode;
    std::uint8_t folder_read;
    std::uint8_t folder_flag;      // the folder dialog opened from the new-messages soft notification
    std::uint8_t timer_done;       // the retrieval's 200 ticks are over
    std::uint8_t after;            // MMSAPP_AFTER_*: what the status save or the note was for
    std::uint8_t menu_accepted;    // MMSAPP_MENU_ACCEPTED once the first count was taken
    std::uint8_t started;
};

// The module state (one application).
struct MmsAppModule {
    MessageReference* single_new;  // the one new message
    OocWord pending;               // the pending notification
    std::uint32_t unread;
    std::uint8_t notification_pending;
    std::uint32_t notification_size;
    std::uint8_t deferred_note;    // the new-messages soft notification waits for the idle state
    Indication3Adapter* listener_a;
    Indication4Adapter* listener_b;
    Indication5Adapter* listener_c;
    Indication6Adapter* listener_d;
    std::uint8_t listening;        // the listeners are registered and the client started
};

extern const OocClass mms_appApplication_Class;

// The UI task's start table entry (object 0xDA): constructs the one
// static instance (later calls do nothing).
void mms_appApplication_create(std::uint16_t object);

// ---- What tests read (in the UI task) ----
mms_appApplication* mms_app_instance();
MmsAppModule* mms_app_module();
// The property records of the indicator (plain and pending forms).
const OocWord* mms_app_indicator_plain();
const OocWord* mms_app_indicator_pending();
