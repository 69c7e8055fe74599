// Receiving a bookmark another phone sent: the bookmarks application hands
// the dispatched document to BookmarkReceiver (object 0x5C), which decodes
// it, lets the user save, replace or discard it through BookmarkReceiveUI
// (object 0x5D), stores it and reports the outcome to the bookmarks
// application with 0x4381 (code, entry index, report code). Each exists at
// most once at a time; the receiver is gone when it has reported.
#pragma once

#include <cstdint>

#include "bookmark_store.h"
#include "cont_disp.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t BOOKMARK_RECEIVER_OBJECT = 0x5C;
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_OBJECT = 0x5D;

// To the receiver: (dispatched-content record, taken; the receive UI).
constexpr std::uint16_t BOOKMARK_RECEIVE_START = 0x4380;
// Receiver to the bookmarks application: (code, entry index, report code).
constexpr std::uint16_t BOOKMARK_RECEIVE_DONE = 0x4381;
constexpr OocWord BOOKMARK_RECEIVE_FINISHED = 11;
constexpr OocWord BOOKMARK_RECEIVE_FAILED = 12;
constexpr OocWord BOOKMARK_RECEIVE_CLOSED = 13;
constexpr std::uint8_t BOOKMARK_RECEIVE_REPORT_NONE = 22;
constexpr std::uint8_t BOOKMARK_RECEIVE_REPORT_DISCARDED = 21;
// Receiver to the UI.
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_SHOW = 0x43A0;    // (entry)
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_RESULT = 0x43A1;  // (0 saved, 1 replaced, 2 discarded)
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_FULL = 0x43A2;    // (3)
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_LIST = 0x43A3;    // (list of the stored bookmarks)
// The UI to the receiver: (b, kind, a).
constexpr std::uint16_t BOOKMARK_RECEIVE_UI_ANSWER = 0x43A6;

// A received bookmark is appended only while fewer are stored.
constexpr std::uint16_t BOOKMARK_RECEIVE_STORE_LIMIT = 30;
// A URL to be saved must be shorter, counted with "http://" when it has no
// scheme.
constexpr std::uint32_t BOOKMARK_RECEIVE_URL_LIMIT = 256;
// The user setting whose value 1 lets the discard note's closing finish.
constexpr std::uint8_t BOOKMARK_RECEIVE_SETTING = 20;

// Texts.
enum : std::uint16_t {
    BOOKMARK_RECEIVE_TXT_RECEIVED = 3189,
    BOOKMARK_RECEIVE_TXT_EDIT = 3007,
    BOOKMARK_RECEIVE_TXT_SAVE = 3188,
    BOOKMARK_RECEIVE_TXT_DISCARD = 3187,
    BOOKMARK_RECEIVE_TXT_DISCARD_QUESTION = 3186,
    BOOKMARK_RECEIVE_TXT_DISCARDED = 3185,
    BOOKMARK_RECEIVE_TXT_SAVED = 3011,
    BOOKMARK_RECEIVE_TXT_REPLACED = 3010,
    BOOKMARK_RECEIVE_TXT_FULL = 3197,
    BOOKMARK_RECEIVE_TXT_REPLACE_WHICH = 3009,
    BOOKMARK_RECEIVE_TXT_REPLACE_QUESTION = 3005,
    BOOKMARK_RECEIVE_TXT_TOO_LONG = 1343,
    BOOKMARK_RECEIVE_TXT_NAME = 2999,
    BOOKMARK_RECEIVE_TXT_ADDRESS = 3000,
};

// The soft notification's priority (a row of the soft notification
// service's table) and its answers.
constexpr std::uint8_t BOOKMARK_RECEIVE_NOTIF_PRIORITY = 33;
constexpr OocWord BOOKMARK_RECEIVE_NOTIF_END = 0x3C;
constexpr OocWord BOOKMARK_RECEIVE_NOTIF_SHOW = 0x3D;
constexpr OocWord BOOKMARK_RECEIVE_NOTIF_DISCARD = 0x3E;

struct BookmarkReceiveUI;

struct BookmarkReceiver {
    PanelApp base;
    ContDispDispatchInd* content;  // until it is read
    BookmarkReceiveUI* ui;
    Bookmark* entry;               // the decoded bookmark (kind 16)
    BookmarkListItem* list;        // the stored bookmarks to replace one of
    std::uint8_t state;            // 10 at creation
    std::uint8_t report;           // 22, 21 after a discard
    std::uint8_t settingFlag;      // user setting 20 read as anything but 1
    std::uint16_t position;        // the entry index saved or replaced
    std::uint8_t count;            // stored bookmarks
    std::uint8_t locked;           // the receiver holds the store's busy flag
    std::uint8_t finishing;
};

// States of the receive UI.
enum : std::uint8_t {
    BOOKMARK_RECEIVE_UI_IDLE = 0,
    BOOKMARK_RECEIVE_UI_NOTIFIED = 1,
    BOOKMARK_RECEIVE_UI_OPTIONS = 2,
    BOOKMARK_RECEIVE_UI_DISCARD = 3,
    BOOKMARK_RECEIVE_UI_EDIT_NAME = 4,
    BOOKMARK_RECEIVE_UI_EDIT_ADDRESS = 5,
    BOOKMARK_RECEIVE_UI_FULL_QUESTION = 6,
    BOOKMARK_RECEIVE_UI_REPLACE_LIST = 7,
    BOOKMARK_RECEIVE_UI_REPLACE_QUESTION = 8,
    BOOKMARK_RECEIVE_UI_RESULT_NOTE = 9,
    BOOKMARK_RECEIVE_UI_TOO_LONG_NOTE = 10,
    BOOKMARK_RECEIVE_UI_WAITING = 11,
};

struct BookmarkReceiveUI {
    PanelApp base;
    BookmarkReceiver* receiver;
    Bookmark* entry;               // the receiver's
    std::uint8_t state;
    std::uint8_t previous;         // the state before the last dialog
    std::uint8_t chosen;           // the list item chosen last
    std::uint8_t notifShown;
    std::uint8_t asking;           // a question is being opened
    const BookmarkListItem* list;  // the receiver's, while it is shown
    void* editor;
    void* question;
    ucs2_char* text;               // the editor's buffer
    QueryParams query;
    const ucs2_char* items[3];
    AttrWord notif[4];
};

extern const OocClass BookmarkReceiver_Class;
extern const OocClass BookmarkReceiveUI_Class;

// The single receiver, registered as 0x5C, user setting 20 read; null while
// one exists.
BookmarkReceiver* BookmarkReceiver_Create();
BookmarkReceiver* BookmarkReceiver_Instance();
// The single receive UI, registered as 0x5D; null while one exists.
BookmarkReceiveUI* BookmarkReceiveUI_Create();
BookmarkReceiveUI* BookmarkReceiveUI_Instance();
