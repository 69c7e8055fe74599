// sms_fcdApplication: the text-message folders, or the messages of one
// folder, in one list panel. The starter gives an FCD_REQUEST with 0x89D0
// and gets, with 0x89D1, the line the user left the list on and the key
// (FCD_RESULT, valid during that call only), then 0x89D2 just before the
// instance is freed. One instance at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t SMS_FCD_START = 0x89D0;
constexpr std::uint16_t SMS_FCD_SELECTION = 0x89D1;
constexpr std::uint16_t SMS_FCD_CLOSED = 0x89D2;
constexpr std::uint16_t SMS_FCD_END = 0x8460;

// List kinds: the folder lists; any other kind lists the messages of the
// folder in its low byte.
constexpr std::uint16_t SMS_FCD_VIEW_USER_FOLDERS = 0x100;  // folders 6 to 25
constexpr std::uint16_t SMS_FCD_VIEW_NONE_1 = 0x101;        // no folder
constexpr std::uint16_t SMS_FCD_VIEW_NONE_6 = 0x106;        // no folder
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE = 0x107;        // all but 2 and 3
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE_SAVE = 0x108;   // all but 2 and 3
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE_WIDE = 0x109;   // all but 2, 3 and 5

// Filters of a message list.
constexpr std::uint32_t SMS_FCD_FILTER_ALL = 0;
constexpr std::uint32_t SMS_FCD_FILTER_NOT_PICTURES = 1;
constexpr std::uint32_t SMS_FCD_FILTER_PICTURES = 2;
constexpr std::uint32_t SMS_FCD_FILTER_PHONE_PICTURES = 3;  // pictures of memory 2 above location 20

constexpr std::size_t SMS_FCD_TITLE_CHARS = 40;
constexpr std::size_t SMS_FCD_TEXT_CHARS = 40;
constexpr std::uint16_t SMS_FCD_MAX_FOLDERS = 25;
constexpr std::uint16_t SMS_FCD_MAX_MESSAGES = 405;

// The start block of 0x89D0 (copied at the start: the starter may reuse it
// at once). Text references are text ids or UCS-2 strings.
struct FCD_REQUEST {
    std::uint16_t kind;
    std::uint32_t filter;
    OocWord key_a_text;   // the left key (0 for an empty list of a kind other than 0x100)
    OocWord key_b_text;   // the right key; 0: text 2731
    OocWord reserved;     // 0, not read
    OocWord wait_text;    // 0: text 2630
    ucs2_char title[SMS_FCD_TITLE_CHARS + 1];  // empty: the folder's name
    std::uint16_t focus;  // initial focused line
    std::uint16_t top;    // initial top line
};

// Result codes.
constexpr std::uint32_t SMS_FCD_OPENED = 0;     // a line selected
constexpr std::uint32_t SMS_FCD_OTHER_KEY = 2;  // the other key
constexpr std::uint32_t SMS_FCD_CANCELLED = 3;  // back or cancelled

// The 100-byte result of 0x89D1. Without a focused line (back while lines
// were prepared, a failed read, the wait note ended) all but the code are 0.
struct FCD_RESULT {
    std::uint16_t count;     // lines; 0 for an empty list
    std::uint16_t focus;
    std::uint16_t top;
    std::uint16_t location;  // the focused message's location, or the focused folder's id
    ucs2_char text[SMS_FCD_TEXT_CHARS + 1];
    std::uint32_t folders;   // 1 the lines are folders
    std::uint32_t code;      // SMS_FCD_OPENED, _OTHER_KEY, _CANCELLED
};
static_assert(sizeof(FCD_RESULT) == 100 && offsetof(FCD_RESULT, folders) == 92 && offsetof(FCD_RESULT, code) == 96);

// Null while an instance exists.
void* sms_fcdApplication_create(unsigned long object, void* owner);

extern const OocClass sms_fcdApplication_Class;
