// LinkDelegApplication: the download links of one content category, or
// first a choice among several categories, opened in the browser. A
// category's list joins the category's links from the download-link store
// (its built-in links when the store cannot be read) with the bookmark
// store's entries whose kind has the category's bit; the bookmark store's
// own bookmarks are a category of their own. Around a link it offers, as
// its starter allows, an options menu (Go to, Details, Edit, Delete, Send,
// Add) working on the bookmark store. Created for each use by its starter
// (several may live: a category chosen in the category list is shown by a
// second instance); it reports 0x74D3 with its exit value and then 0x74D5
// to its owner when it is deleted.
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "java_ui_helpers.h"
#include "ooc.h"
#include "panel_app.h"
#include "ucs2.h"

// ---- Start records (the starter's; the delegate copies what it keeps) ----

// 0x74D0: show a category (or the choice among the categories of the mask).
// The title is a text reference (a text id or a UCS-2 text), pointer-sized.
struct LinkDelegStartParameter {
    const ucs2_char* title;
    std::uint8_t category_mask;
    std::uint8_t start_flag;
    std::uint8_t options_mask;   // options kind mask (LINK_DELEG_OPT_*)
    std::uint8_t spare;          // 0
};

// 0x74D1: show a given list; each entry gets from-store flag 1 and owned
// flag 0 (the array stays the starter's).
struct LinkDelegListStart {
    std::uint8_t start_flag;
    std::uint8_t count;
    JavaLinkEntry* entries;
    const ucs2_char* title;
};

// 0x74D2: start inside an edit of a bookmark-store entry.
struct LinkDelegEditStart {
    const ucs2_char* title;
    const ucs2_char* url;
    const ucs2_char* entry_title;
    std::uint8_t options_mask;
    std::uint8_t start_flag;
    std::uint8_t category_mask;
    std::uint16_t index;        // bookmark-store index
    std::uint32_t first_state;
    std::uint8_t variant;       // editing variant
};

// ---- Events ----
constexpr std::uint16_t LINK_DELEG_START = JAVA_LINKS_START;       // 0x74D0
constexpr std::uint16_t LINK_DELEG_START_LIST = 0x74D1;
constexpr std::uint16_t LINK_DELEG_START_EDIT = 0x74D2;
constexpr std::uint16_t LINK_DELEG_EXIT = JAVA_LINKS_REPORT;       // 0x74D3 (exit value)
constexpr std::uint16_t LINK_DELEG_ENDED = JAVA_LINKS_DELETED;     // 0x74D5
constexpr std::uint16_t LINK_DELEG_KILL = JAVA_DELEG_KILL;         // 0x8460

// Exit values.
constexpr std::uint8_t LINK_DELEG_EXIT_DONE = 0;
constexpr std::uint8_t LINK_DELEG_EXIT_BACK = 2;
constexpr std::uint8_t LINK_DELEG_EXIT_END = 3;

// Options kind mask bits (the rows of the options menu).
constexpr std::uint8_t LINK_DELEG_OPT_GOTO = 1;
constexpr std::uint8_t LINK_DELEG_OPT_DETAILS = 2;
constexpr std::uint8_t LINK_DELEG_OPT_EDIT = 4;
constexpr std::uint8_t LINK_DELEG_OPT_DELETE = 8;
constexpr std::uint8_t LINK_DELEG_OPT_SEND = 16;

// Category masks: the four download categories and the bookmark store's
// own bookmarks.
constexpr std::uint8_t LINK_DELEG_MASK_TONES = 1;
constexpr std::uint8_t LINK_DELEG_MASK_GRAPHICS = 2;
constexpr std::uint8_t LINK_DELEG_MASK_APPLICATIONS = 4;
constexpr std::uint8_t LINK_DELEG_MASK_GAMES = 8;
constexpr std::uint8_t LINK_DELEG_MASK_BOOKMARKS = 16;
constexpr std::uint8_t LINK_DELEG_MASK_DOWNLOADS = 15;

// Texts.
enum : std::uint16_t {
    LINK_DELEG_TXT_BOOKMARKS_ENTRY = 0x031D,  // the list's last entry
    LINK_DELEG_TXT_EMPTY = 0x00DC,
    LINK_DELEG_TXT_URL_TOO_LONG = 0x053F,
    LINK_DELEG_TXT_ADDED = 0x00DA,
    LINK_DELEG_TXT_COPY_QUESTION = 0x00DB,
    LINK_DELEG_TXT_ADD = 0x00DD,
    LINK_DELEG_TXT_ADD_BOOKMARK = 0x0541,
    LINK_DELEG_TXT_SEND = 0x0543,
    LINK_DELEG_TXT_SEND_TEXT = 0x0542,
    LINK_DELEG_TXT_BOOKMARKS = 0x0BBE,
    LINK_DELEG_TXT_EDIT = 0x0BBF,
    LINK_DELEG_TXT_SAVED = 0x0BB6,
    LINK_DELEG_TXT_EDIT_TITLE = 0x0BB7,
    LINK_DELEG_TXT_EDIT_URL = 0x0BB8,
    LINK_DELEG_TXT_NEW_TITLE = 0x0BB9,
    LINK_DELEG_TXT_NEW_URL = 0x0BBA,
    LINK_DELEG_TXT_DELETE_QUESTION = 0x0BBB,
    LINK_DELEG_TXT_DELETED = 0x0BBC,
    LINK_DELEG_TXT_REPLACE_QUESTION = 0x0BBD,
    LINK_DELEG_TXT_REPLACE_LIST = 0x0BC1,
    LINK_DELEG_TXT_REPLACED = 0x0BC2,
    LINK_DELEG_TXT_DELETE = 0x0C2C,
    LINK_DELEG_TXT_GOTO = 0x0C2D,
    LINK_DELEG_TXT_DETAILS = 0x0C3F,
    LINK_DELEG_TXT_SEND_LIST = 0x0C76,
    LINK_DELEG_TXT_SEND_OBJECT = 0x0C79,
    LINK_DELEG_TXT_STORE_FULL = 0x0C7D,
    LINK_DELEG_TXT_SOFT_OPTIONS = 0x0ACF,  // a list with a menu
    LINK_DELEG_TXT_SOFT_SELECT = 0x0AD8,
    LINK_DELEG_TXT_SOFT_OK = 0x0ACD,
    LINK_DELEG_TXT_SOFT_BACK = 0x0AAB,
    LINK_DELEG_TXT_SOFT_EDIT = 0x0ABC,     // the new address outside the bookmarks
    LINK_DELEG_TXT_DETAILS_NAME = 0x0C7F,
    LINK_DELEG_TXT_DETAILS_URL = 0x0C7E,
};

// A new instance owned by `owner` (none when no memory).
void* LinkDelegApplication_Create(void* owner);

// The bookmark sender the Send option starts (the bookmark applications'
// BookmarkSender_Create, installed by the UI task's start-up, which sits
// above both); none installed: Send answers as a failed send.
using LinkDelegSenderCreate = void* (*)(void* owner);
void LinkDeleg_SetSenderCreate(LinkDelegSenderCreate create);

extern const OocClass LinkDelegApplication_Class;

// ---- Test views (the UI task's) ----
int LinkDeleg_AliveForTest();
struct LinkDelegView {
    const ucs2_char* title;
    std::uint16_t mask;
    std::uint8_t startFlag;
    std::uint8_t optMask;
    std::uint32_t state;
    std::uint8_t exitValue;
    void* list;      // the open options list
    void* parent;
    std::uint8_t count;  // entries of the link list
    const ucs2_char* text;  // the question or details text shown
};
LinkDelegView LinkDeleg_ViewForTest(const void* deleg);
// The live instance started by `parent` for a chosen category, or none.
void* LinkDeleg_ChildForTest(const void* parent);
