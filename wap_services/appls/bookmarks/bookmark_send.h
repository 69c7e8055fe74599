// Sending one bookmark to another phone: BookmarkSender (object 0x5E) runs
// the sending for the bookmarks application, either as a bookmark object (a
// WBXML bookmark document in one WDP datagram over short messages, to port
// 49999) or as a plain text message written with the SMS editor.
// BookmarkSendUI (object 0x5F) asks for the recipient's number and shows the
// progress and the result. Each exists at most once at a time; the sender
// reports its result to its owner with 0x4372 and is gone then.
#pragma once

#include <cstdint>
#include <string>

#include "bookmark_store.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "ucs2.h"

constexpr std::uint16_t BOOKMARK_SENDER_OBJECT = 0x5E;
constexpr std::uint16_t BOOKMARK_SEND_UI_OBJECT = 0x5F;

// To the sender: (entry, taken; mode: 2 text message, others bookmark object).
constexpr std::uint16_t BOOKMARK_SEND_START = 0x4371;
constexpr OocWord BOOKMARK_SEND_MODE_OBJECT = 0;
constexpr OocWord BOOKMARK_SEND_MODE_TEXT = 2;
// Sender to its owner: (result).
constexpr std::uint16_t BOOKMARK_SEND_DONE = 0x4372;
constexpr OocWord BOOKMARK_SEND_RESULT_DONE = 0;
constexpr OocWord BOOKMARK_SEND_RESULT_FAILED = 1;
constexpr OocWord BOOKMARK_SEND_RESULT_CANCELLED = 2;
constexpr OocWord BOOKMARK_SEND_RESULT_TEXT_SENT = 3;
constexpr OocWord BOOKMARK_SEND_RESULT_STOPPED = 4;
// Sender to the send UI.
constexpr std::uint16_t BOOKMARK_SEND_UI_TOO_LONG = 0x4391;
constexpr std::uint16_t BOOKMARK_SEND_UI_PROGRESS = 0x4392;  // (type 1 sending, 2 sent, 3 failed)
constexpr std::uint16_t BOOKMARK_SEND_UI_NUMBER = 0x4393;    // (number text so far)
// The send UI to the sender: (a, c, d).
constexpr std::uint16_t BOOKMARK_SEND_UI_ANSWER = 0x4394;

// The datagram: the destination port and the most it carries.
constexpr std::uint16_t BOOKMARK_SEND_PORT = 49999;
constexpr std::uint32_t BOOKMARK_SEND_DATA_MAX = 2810;
// A text message holds at most this many characters.
constexpr std::uint32_t BOOKMARK_SEND_TEXT_MAX = 160;
// The recipient's number: the editor's length.
constexpr std::uint16_t BOOKMARK_SEND_NUMBER_MAX = 21;

// Texts.
enum : std::uint16_t {
    BOOKMARK_SEND_TXT_NUMBER = 1348,
    BOOKMARK_SEND_TXT_SENDING = 3191,
    BOOKMARK_SEND_TXT_CANCEL = 3192,
    BOOKMARK_SEND_TXT_SENT = 3194,
    BOOKMARK_SEND_TXT_NOT_SENT = 3195,
    BOOKMARK_SEND_TXT_TOO_LONG = 3196,
};

struct BookmarkSendUI;

struct BookmarkSender {
    PanelApp base;
    void* owner;
    BookmarkSendUI* ui;
    Bookmark* entry;          // until it is encoded or written as text
    std::uint8_t mode;
    std::uint8_t state;
    ucs2_char number[BOOKMARK_SEND_NUMBER_MAX + 1];  // the recipient's
    std::uint8_t* encoded;    // the bookmark document (phone memory)
    std::uint32_t encodedLength;
    std::uint8_t centre[13];  // the message centre {digit count, type, semi-octets}
    void* other;              // the message-centre-number application or the SMS editor
    std::uint8_t cancelled;
    std::uint8_t editorSent;
    std::uint8_t finishing;   // a finish is on its way to the sender itself
};

// States of the send UI.
enum : std::uint8_t {
    BOOKMARK_SEND_UI_IDLE = 0,
    BOOKMARK_SEND_UI_EDITING = 1,
    BOOKMARK_SEND_UI_WAITING = 2,
    BOOKMARK_SEND_UI_SENDING = 3,
    BOOKMARK_SEND_UI_RESULT = 4,
    BOOKMARK_SEND_UI_TOO_LONG_NOTE = 5,
};

struct BookmarkSendUI {
    PanelApp base;
    BookmarkSender* sender;
    std::uint8_t state;
    std::uint8_t subState;    // 1 while the progress panel is open
    ucs2_char number[BOOKMARK_SEND_NUMBER_MAX + 1];
    std::uint8_t lastType;
    std::uint8_t cancelled;
    void* editor;
    QueryParams query;
};

extern const OocClass BookmarkSender_Class;
extern const OocClass BookmarkSendUI_Class;

// The single sender for `owner`, registered as 0x5E; null while one exists.
BookmarkSender* BookmarkSender_Create(void* owner);
BookmarkSender* BookmarkSender_Instance();
// The single send UI for a sender, registered as 0x5F; null while one exists.
BookmarkSendUI* BookmarkSendUI_Create(BookmarkSender* sender);
BookmarkSendUI* BookmarkSendUI_Instance();

// The text of a text-mode bookmark: "title URL" when the title is not empty
// and both fit into a text message, else the URL alone.
std::u16string BookmarkSender_Text(const ucs2_char* title, const ucs2_char* url);
