// InboxUI (object 0x62 of the UI task): the user side of the service inbox.
// It announces newly pushed service messages with a soft notification and a
// tone, lists the messages the inbox server keeps, shows a message with its
// dates in the text viewer, opens its link through the server and deletes
// it after asking. The messages live in the server (resource 0x86): every
// list, record and string it hands over becomes this application's, and
// only from an object of this device.
//
// While it shows the list or a message it sets the server's inboxUiBusy;
// when it returns to idle and when it shows the list it hands a waiting SI
// (pendingSi) to the server's processing.
#pragma once

#include <cstdint>
#include <string>

#include "inbox_server.h"
#include "opt_app.h"
#include "panel_app.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"

constexpr std::uint16_t INBOX_UI_OBJECT = 0x62;

// States.
enum : std::uint8_t {
    INBOX_UI_IDLE = 0,
    INBOX_UI_LIST_SHOWN = 1,
    INBOX_UI_OPEN = 2,
    INBOX_UI_ARRIVAL = 3,
    INBOX_UI_SHOW_AT_ONCE = 4,
    INBOX_UI_NOTE_DISMISSED = 5,
    INBOX_UI_NOTE_NOT_OPENED = 6,
    INBOX_UI_NOTE_DELETED = 7,
    INBOX_UI_LIST = 8,
    INBOX_UI_SHOW = 9,
    INBOX_UI_OPTIONS_LINK = 10,
    INBOX_UI_OPTIONS_NO_LINK = 11,
    INBOX_UI_OPTIONS_AGAIN = 12,
    INBOX_UI_ANNOUNCE = 13,
    INBOX_UI_OPEN_LINK = 14,
    INBOX_UI_EMPTY_SHOWN = 15,
    INBOX_UI_DETAILS = 16,
    INBOX_UI_DELETE = 17,
    INBOX_UI_CONFIRM = 18,
};

// Texts: the notes, the viewer's formats (one string argument each; the
// count format takes a number), the list and options, the question.
enum : std::uint16_t {
    INBOX_TXT_DISMISSED = 0x0527,
    INBOX_TXT_DATE = 0x0528,
    INBOX_TXT_NOT_OPENED = 0x0C49,
    INBOX_TXT_DELETED = 0x0C4A,
    INBOX_TXT_LINK = 0x0C4B,
    INBOX_TXT_CREATED = 0x0C4C,
    INBOX_TXT_EXPIRES = 0x0C4D,
    INBOX_TXT_MESSAGE = 0x0C4E,
    INBOX_TXT_TITLE = 0x0C50,
    INBOX_TXT_DETAILS = 0x0C51,
    INBOX_TXT_DELETE = 0x0C52,
    INBOX_TXT_OPEN_LINK = 0x0C54,
    INBOX_TXT_EMPTY = 0x0C55,
    INBOX_TXT_ONE_NEW = 0x0C57,
    INBOX_TXT_MANY_NEW = 0x0C58,
    INBOX_TXT_DELETE_QUESTION = 0x0C59,
    INBOX_TXT_BACK = 0x0C5D,
    INBOX_TXT_GO = 0x0C5E,
    INBOX_TXT_YES = 0x0ACD,
    INBOX_TXT_NO = 0x0AAB,
};

// List icons of unread and read messages.
constexpr std::uint32_t INBOX_ICON_UNREAD = 0x8000007E;
constexpr std::uint32_t INBOX_ICON_READ = 0x8000007D;
// The soft notification's priority among the service's.
constexpr std::uint8_t INBOX_SOFT_NOTIF_PRIORITY = 37;
// Codes of the soft notification's keys and of a closed note.
constexpr OocWord INBOX_NOTIF_DISMISS = 60;
constexpr OocWord INBOX_NOTIF_OPEN = 61;
constexpr OocWord INBOX_NOTIF_DISMISS_2 = 62;
constexpr OocWord INBOX_NOTE_CLOSED = 65;
constexpr unsigned INBOX_NOTIF_CHARS = 100;

// The message that arrived to be shown at once: its copies.
struct InboxShownAtOnce {
    std::uint8_t kind;
    InboxDate created;
    InboxDate expires;
    ucs2_char* link;
    ucs2_char* identifier;
    ucs2_char* text;
};

struct InboxUI {
    PanelApp base;
    InboxListItem entry;          // the list entry selected last
    std::uint8_t state;
    InboxListItem* list;          // the server's list, or null
    std::uint8_t selected;        // its position
    std::uint8_t option;          // the option chosen last
    std::uint8_t newCount;        // messages announced since the inbox was opened
    std::uint8_t shownAtOnceFlag;
    InboxShownAtOnce shownAtOnce;
    void* arrival;                // the record of the indication being handled
    std::uint8_t arrivalStored;
    std::uint8_t arrivalLast;
    void* details;                // the details record, or null
    std::uint8_t detailsFlag;     // 1: an SL's (a text and one date)
    std::uint8_t notifShown;
    ucs2_char* notifText;         // INBOX_NOTIF_CHARS units and a terminator
    AttrWord* notifParams;        // {3, text attribute, text}
    text_viewer_help_req* viewer; // the viewer's request, with its text
    ucs2_char* viewerText;
    ucs2_char* viewerTitle;
    void* query;                  // the open confirmation query
    void* listDialog;             // the open options list, or null
    void* viewerDialog;           // the open text viewer, or null
};

extern const OocClass InboxUI_Class;

// Start-table creation: the static instance, registered as `object`,
// subscribed to the server's indications 0x8605 and 0x8614.
void InboxUI_Create(std::uint16_t object);
InboxUI* InboxUI_Instance();

// "h:m:s" a line feed "d.m.y", every number in plain decimal.
std::u16string InboxUI_DateText(const InboxDate& date);
