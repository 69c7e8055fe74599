// The bookmarks application (object 0x5B of the UI task, one static
// instance from start-up): lists the bookmarks of the bookmark store, opens
// one in the browser, shows its details, edits, deletes, sends and adds
// bookmarks, adds the browser's current page, and takes bookmarks that
// arrive as over-the-air documents ("application/x-wap-prov.browser-bookmarks")
// from the content dispatcher, one at a time through the bookmark receiver.
// Each screen is a shared dialog (options list, text viewer, query,
// confirmation query) or a note; every answer moves the state machine,
// whose step opens the dialog of the new state.
//
// The module also holds the dialog helpers of the bookmark send and receive
// dialogs (their editors, questions, lists and notes).
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "bookmark_store.h"
#include "cont_disp.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"

constexpr std::uint16_t BOOKMARKS_APP_OBJECT = 0x5B;
// From other applications: open (mode: 0 the list, 1 add the browser's
// current page, 2 the same after the kind list, others the list).
constexpr std::uint16_t BOOKMARKS_APP_OPEN = 0x4320;
// From other applications: add a URL (BookmarksAppAddUrl*, copied; the
// requester object), answered with one of the three below.
constexpr std::uint16_t BOOKMARKS_APP_ADD_URL = 0x4321;
constexpr std::uint16_t BOOKMARKS_APP_ADD_CANCELLED = 0x4322;
constexpr std::uint16_t BOOKMARKS_APP_ADD_SAVED = 0x4323;
constexpr std::uint16_t BOOKMARKS_APP_ADD_ENDED = 0x4324;
// From the bookmark sender: (result code).
constexpr std::uint16_t BOOKMARKS_APP_SENDER_DONE = 0x4372;
// From the bookmark receiver: (code, entry, report code).
constexpr std::uint16_t BOOKMARKS_APP_RECEIVER_DONE = 0x4381;

constexpr const char BOOKMARKS_APP_CONTENT_TYPE[] = "application/x-wap-prov.browser-bookmarks";
// Bookmarks of other kinds than 32 the store may hold.
constexpr std::uint16_t BOOKMARKS_APP_LIMIT = 30;
// A URL must be shorter than this, counted with "http://" when it has no
// scheme; a title holds at most 50 characters.
constexpr std::uint32_t BOOKMARKS_APP_URL_LIMIT = 256;
constexpr std::uint32_t BOOKMARKS_APP_URL_UNITS = 256;    // the 512-byte URL buffer
constexpr std::uint32_t BOOKMARKS_APP_TITLE_UNITS = 51;   // the 102-byte title buffer
constexpr std::uint8_t BOOKMARKS_APP_USER_SETTING = 20;
constexpr std::uint16_t BOOKMARKS_APP_MENU_ITEM = 19;

struct BookmarksAppAddUrl {
    const ucs2_char* url;
    OocWord window;
};

// Request outcomes.
enum : std::uint8_t { BMA_OUTCOME_NONE = 0, BMA_OUTCOME_SAVED = 1, BMA_OUTCOME_CANCELLED = 2 };

// States.
enum : std::uint8_t {
    BMA_IDLE = 0,
    BMA_LIST = 1,
    BMA_OPTIONS = 2,
    BMA_SAVE = 3,
    BMA_KIND = 4,
    BMA_SAVED_NOTE = 5,
    BMA_FULL = 6,
    BMA_REPLACE_WHICH = 7,
    BMA_REPLACE_QUESTION = 8,
    BMA_REPLACED_NOTE = 9,
    BMA_OPEN = 10,
    BMA_DETAILS = 11,
    BMA_DELETE_QUESTION = 12,
    BMA_DELETED_NOTE = 13,
    BMA_EDIT_ADDRESS = 14,
    BMA_EDIT_NAME = 15,
    BMA_EDITED_NOTE = 16,
    BMA_NEW_ADDRESS = 17,
    BMA_NEW_NAME = 18,
    BMA_NEW_ADDRESS_AGAIN = 19,
    BMA_SEND_MENU = 20,
    BMA_SEND_OBJECT = 21,
    BMA_SEND_TEXT = 22,
    BMA_DONE = 23,
    BMA_DONE_AFTER_BACK = 24,
    BMA_EXIT = 25,
    BMA_TOO_LONG = 26,
};

// Texts.
enum : std::uint16_t {
    BMA_TXT_LIST_TITLE = 3006,
    BMA_TXT_LIST_KEY = 2767,
    BMA_TXT_OPEN = 3117,
    BMA_TXT_DETAILS = 3135,
    BMA_TXT_EDIT = 3007,
    BMA_TXT_DELETE = 3116,
    BMA_TXT_SEND = 1347,
    BMA_TXT_NEW = 1345,
    BMA_TXT_SAVED = 3011,
    BMA_TXT_SAVED_OTHER = 218,
    BMA_TXT_FULL = 3197,
    BMA_TXT_REPLACE_WHICH = 3009,
    BMA_TXT_REPLACE_QUESTION = 3005,
    BMA_TXT_REPLACED = 3010,
    BMA_TXT_DETAILS_NAME = 3199,
    BMA_TXT_DETAILS_URL = 3198,
    BMA_TXT_DELETE_QUESTION = 3003,
    BMA_TXT_DELETED = 3004,
    BMA_TXT_ADDRESS = 3000,
    BMA_TXT_NAME = 2999,
    BMA_TXT_EDITED = 2998,
    BMA_TXT_NEW_ADDRESS = 3002,
    BMA_TXT_NEW_NAME = 3001,
    BMA_TXT_SEND_TITLE = 3190,
    BMA_TXT_SEND_OBJECT = 3193,
    BMA_TXT_SEND_TEXT = 1346,
    BMA_TXT_TOO_LONG = 1343,
    BMA_TXT_KIND_1 = 817,
    BMA_TXT_KIND_2 = 816,
    BMA_TXT_KIND_4 = 618,
    BMA_TXT_KIND_8 = 762,
};

struct BookmarksApp {
    PanelApp base;
    std::uint8_t state;
    std::uint8_t returnState;     // after a note or a refusal
    std::uint16_t current;        // entry index; 0xFFFF a new entry
    std::uint16_t kind;           // of the entry being saved
    ucs2_char* url;               // BOOKMARKS_APP_URL_UNITS, while edited
    ucs2_char* title;             // BOOKMARKS_APP_TITLE_UNITS
    ucs2_char* shownUrl;          // the entry's strings as they were before an edit
    ucs2_char* shownTitle;
    BookmarkListItem* list;       // the store's menu list
    std::uint8_t listCount;
    std::uint8_t choices;         // items of the open options menu
    std::uint16_t choice[6];      // their text ids
    void* dialog;                 // the open dialog
    std::uint8_t request;         // a 0x4321 request is pending
    void* requester;
    std::uint8_t outcome;         // BMA_OUTCOME_*
    std::uint8_t window;          // handed inverted to the URL starter
    std::uint8_t senderStopped;   // the sender ended with 4
    std::uint8_t locked;          // the application holds the store's busy flag
    std::uint8_t stopping;
    ContDispDispatchInd* doc;     // the received document being handled (the receiver's)
    ContDispDispatchInd* queued;  // one kept behind it
    void* receiveUi;              // the receive dialog of the document in hand
    OptListDelegStart options;
    QueryParams query;
    ConfqDelegQuestion question;
    text_viewer_help_req viewer;
    ucs2_char* text;              // the question's or the viewer's text
};

extern const OocClass BookmarksApp_Class;

// The start-table entry.
void bookmarks_app_create(std::uint16_t object);
// The instance (null before it was created).
BookmarksApp* BookmarksApp_Instance();

// ---- Helpers of the bookmark send and receive dialogs ----

// The URL's length, plus 7 (for "http://") when it has no "://".
std::uint32_t BookmarksApp_UrlLength(const ucs2_char* url);
// A text editor (the query dialog) for `owner` over `params`, which stays
// the owner's while it is open; it answers 0x9093 or 0x9092. Null when it
// could not be opened.
void* BookmarksApp_OpenEditor(void* owner, QueryParams* params);
// A yes/no question (the confirmation query) with a text id; it answers
// 0x9085 (1 yes, 2 no or back, others ended); the owner ends it with 0x8460.
void* BookmarksApp_OpenQuestion(void* owner, std::uint16_t question);
// The options list with `count` texts under a title (text ids or strings,
// the owner's while it is open; no title: none); it answers 0x9054 (index,
// key), 0x9052 or 0x9053, and 0x9055 when it is gone. One list per owner.
void* BookmarksApp_OpenList(void* owner, const ucs2_char* title, const ucs2_char* const* items, unsigned count);
// Closes the owner's open list without an answer.
void BookmarksApp_CloseList(void* owner);
// The owner's open list (null when none).
void* BookmarksApp_ListOf(const void* owner);
// A note with a text id on the owner's behalf (0x7232); its closing comes
// to the owner as 0x7227 with code 65.
void BookmarksApp_Note(void* owner, std::uint16_t text);
