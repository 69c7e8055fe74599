// Parameter lists: which value a tag has, answered from the list's own
// pairs, then the caller's defaults, then a constant table of built-in
// values. Lists and their pair arrays are phone memory blocks.
#pragma once

#include <cstdint>

// A pair: a tag and a value that may carry an address.
struct IME_TAG_PAIR {
    std::uint32_t tag;  // 0 ends an array
    std::uintptr_t value;
};

// Built-in values: tag t (1 <= t <= count) has values[t - 1].
struct IME_TAG_TABLE {
    std::uint32_t count;
    const std::uint32_t* values;
};

struct IME_TAGLIST {
    const IME_TAG_TABLE* table;
    std::uint32_t flags;
    const IME_TAG_PAIR* defaults;  // the caller's; may be absent
    IME_TAG_PAIR* pairs;           // owned; may be absent
    std::uint16_t default_count;
    std::uint8_t pair_count;
    std::uint32_t use_count;
};

// Flags.
constexpr std::uint32_t IME_TAGLIST_FROM_TABLE = 0x01;  // a value came from the tag table
constexpr std::uint32_t IME_TAGLIST_NOT_FOUND = 0x02;   // a tag was found nowhere
constexpr std::uint32_t IME_TAGLIST_EMPTY = 0x08;       // no defaults and no own pairs
constexpr std::uint32_t IME_TAGLIST_MISUSE = 0x20;      // unref at 0, or release while shared

// Own pairs grow five at a time; an array for n pairs has room for n rounded
// up to a multiple of five, and one pair more for the terminating tag.
constexpr std::uint32_t IME_TAGLIST_GROWTH = 5;
constexpr std::uint32_t IME_TAGLIST_MAX_PAIRS = 255;
constexpr std::uint32_t ime_taglist_room(std::uint32_t pairs) {
    return (pairs + IME_TAGLIST_GROWTH - 1) / IME_TAGLIST_GROWTH * IME_TAGLIST_GROWTH;
}

// The engine's tags.
enum : std::uint32_t {
    IME_TAG_OPERATION = 1,
    IME_TAG_OUTPUT_KIND = 2,
    IME_TAG_FIRST_RECT = 3,
    IME_TAG_SECOND_RECT = 4,
    IME_TAG_CALLER_BYTE_1 = 5,
    IME_TAG_CALLER_BYTE_2 = 6,
    IME_TAG_NO_SCALING = 7,
    IME_TAG_NO_DITHER = 8,
    IME_TAG_SCALING_MODE = 9,
    IME_TAG_REPLAY_LIMIT = 10,
    IME_TAG_KEEP_ALPHA = 11,
    IME_TAG_CALLER_BYTE_3 = 12,
    IME_TAG_CALLER_BYTE_4 = 13,
    IME_TAG_PLACEMENT = 14,
    IME_TAG_RAW_PIXMAP = 15,
    IME_TAG_GDI_PIXMAP = 16,
    IME_TAG_TARGET_KIND = 17,
    IME_TAG_CHUNK_SIZE = 18,
    IME_TAG_JPEG_QUALITY = 19,
    IME_TAG_TARGET_OPTION = 20,
    IME_TAG_SCALER_OPTION = 22,
};

// The engine's table: 23 entries, all 0 but tag 17 (6), 18 (500), 19 (70).
extern const IME_TAG_TABLE ime_tag_table;

// Takes over *pairs (an array of phone memory with room as above, ended by
// tag 0; the slot is cleared) and counts the defaults. Null when no block can
// be had or the array holds more than 255 pairs; *pairs then stays the
// caller's.
IME_TAGLIST* ime_taglist_new(const IME_TAG_PAIR* defaults, IME_TAG_PAIR** pairs, const IME_TAG_TABLE* table);
std::uintptr_t ime_taglist_get(IME_TAGLIST* list, std::uint32_t tag);
// Replaces an own pair's value or appends a pair: 1, or 0 when the list
// already holds 255 pairs or no larger block can be had (nothing changes).
int ime_taglist_set(IME_TAGLIST* list, std::uint32_t tag, std::uintptr_t value);
void ime_taglist_enter(IME_TAGLIST* list);
void ime_taglist_leave(IME_TAGLIST* list);
void ime_taglist_ref(IME_TAGLIST* list);
void ime_taglist_unref(IME_TAGLIST* list);
// Frees the list (and its own pairs) when at most one reference is held.
void ime_taglist_release(IME_TAGLIST* list);
std::uint32_t ime_taglist_flags(const IME_TAGLIST* list);
void ime_taglist_clear_flags(IME_TAGLIST* list);
