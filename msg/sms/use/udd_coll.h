// The use-details collectors: phone numbers, e-mail addresses and web
// addresses found in a message's text, fed character by character.
//
// A detail collection holds one collector of its kind. The owner scans the
// text of each part and flushes between the parts, so that no item runs
// across them; the items are kept in the order in which they were completed,
// each once, at most UDD_MAX_ITEMS of them. Items that had to be shortened
// bring up the note about cut items (udd_coll_has_cut).
//
// Message text is outside input: nothing here fails on any sequence of
// units; an unknown detail kind is reported and does nothing.
#pragma once

#include <cstdint>

#include "ucs2.h"

// Detail kinds.
enum : std::uint32_t {
    UDD_KIND_NUMBERS = 0,
    UDD_KIND_EMAILS = 1,
    UDD_KIND_WEB = 2,
};

constexpr std::uint8_t UDD_MAX_ITEMS = 10;
// A number keeps its last 48 characters; shorter than 3 is no number.
constexpr std::uint8_t UDD_NUMBER_MAX = 48;
constexpr std::uint8_t UDD_NUMBER_MIN = 3;
// An e-mail address keeps its first 60 characters; '@' is taken while the
// address has fewer than 58 (a local part of at most 57).
constexpr std::uint16_t UDD_EMAIL_MAX = 60;
constexpr std::uint16_t UDD_EMAIL_AT_BEFORE = 58;
// A web address of more than 256 characters is cut before its last '/'.
constexpr std::uint16_t UDD_WEB_MAX = 256;
// Growth step of a web address buffer, in characters.
constexpr std::uint16_t UDD_WEB_GROW = 20;

// The beginnings of a web address, tried in this order; the prefix is part of
// the stored address.
constexpr int UDD_WEB_PREFIX_COUNT = 4;
extern const ucs2_char* const udd_web_prefixes[UDD_WEB_PREFIX_COUNT];
// The length of the longest prefix.
constexpr std::uint16_t UDD_WEB_PREFIX_MAX = 8;

struct udd_number_entry {
    ucs2_char* text;      // owned
    std::uint8_t quoted;  // seen opened by a quotation mark
    std::uint8_t cut;     // seen longer than UDD_NUMBER_MAX
};

struct udd_number_coll {
    std::uint8_t count;
    udd_number_entry entries[UDD_MAX_ITEMS];
    std::uint8_t in_quotes;
    std::uint8_t cur_cut;
    ucs2_char cur[UDD_NUMBER_MAX + 1];
    std::uint8_t len;
};

struct udd_email_coll {
    std::uint8_t cut;
    std::uint8_t count;
    ucs2_char* items[UDD_MAX_ITEMS];  // owned
    std::uint32_t state;
    ucs2_char* buf;  // UDD_EMAIL_MAX + 1 units, taken at the first character
    std::uint8_t cur_cut;
    std::uint16_t len;
};

struct udd_web_coll {
    std::uint8_t cut;
    std::uint8_t count;
    ucs2_char* items[UDD_MAX_ITEMS];  // owned
    std::uint32_t state;
    ucs2_char* buf;  // grows by UDD_WEB_GROW characters
    std::uint8_t cur_cut;
    std::uint16_t len;
    std::uint16_t cap;         // characters
    std::uint16_t last_slash;  // position of the last '/' after the prefix; 0: none
};

struct udd_attr_coll {
    std::uint32_t kind;
    union {
        udd_number_coll number;
        udd_email_coll email;
        udd_web_coll web;
    } coll;
};

// A new, empty collection of `kind`; null for an unknown kind (reported) or
// when no memory is left.
udd_attr_coll* udd_coll_new(std::uint32_t kind);
// Feeds every character of the 0-ended `text` (null: none).
void udd_coll_scan(udd_attr_coll* coll, const ucs2_char* text);
// Ends the pending item: completes it where it is complete, drops it else.
void udd_coll_flush(udd_attr_coll* coll);
// Frees the collection with all its texts; null does nothing.
void udd_coll_free(udd_attr_coll* coll);
// True when no item is stored (also for null).
bool udd_coll_is_empty(const udd_attr_coll* coll);
// True when a stored number was cut, or an address was cut.
bool udd_coll_has_cut(const udd_attr_coll* coll);
// The n-th stored item in the order found; null when n is not below the count.
const ucs2_char* udd_coll_item(const udd_attr_coll* coll, std::uint32_t n);
