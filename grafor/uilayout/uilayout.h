// UI layout data: the layout records of the 128 x 128 screen (zones placed
// relative to each layout's origin) with the attribute lists that layouts
// give their zones, the zone iterators through which the layouts read them,
// and the animation tables of the language pack.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The layout set ----

struct UILAYOUT_ZONE {
    std::uint16_t id;
    std::uint8_t flags;
    std::uint8_t x;
    std::uint8_t y;
    std::uint8_t height;
    std::uint8_t width;
};

struct UILAYOUT_RECORD {
    std::uint16_t id;
    std::uint8_t origin_x;
    std::uint8_t origin_y;
    std::uint8_t zone_count;
    const UILAYOUT_ZONE* zones;
};

// An attribute list: pointer-sized words, word 0 the count of words in use
// including itself; short attributes (ids above 0xC000) one word
// id << 16 | value, long ones (id << 16) | 2 and then the value.
using UILAYOUT_WORD = std::uintptr_t;

// The attribute list a zone gets in a layout (-1: in every layout).
struct UILAYOUT_ATTRIBUTES {
    std::uint16_t zone;
    std::int32_t layout;
    const UILAYOUT_WORD* list;
};

struct UILAYOUT_SET {
    const UILAYOUT_RECORD* layouts;  // sorted by id
    std::size_t layout_count;
    const UILAYOUT_ATTRIBUTES* attributes;
    std::size_t attribute_count;
};

// The layout set the library carries, compiled from its text description.
extern const UILAYOUT_SET uilayout_builtin_set;
// Makes a set the current one (null: the built-in set).
void uilayout_set_install(const UILAYOUT_SET* set);

// True when the id names a layout of the current set (0 never does).
bool uilayout_exists(std::uint16_t layout_id);
// The attribute list of a zone code in a layout: the zone's entries are
// searched for the layout id or -1; null when there is none.
const UILAYOUT_WORD* uilayout_zone_attributes(std::uint16_t zone_code, std::uint16_t layout_id);

// ---- Zone iterators ----

struct UILAYOUT_ITER {
    std::uint16_t layout_id;
    const UILAYOUT_RECORD* record;  // null: no layout record
    std::uint32_t used_mask;        // bit n - 1 for zone index n
    std::uint8_t free_count;
    std::uint8_t saved_count;
    bool own;
};

// A zone as the iterator gives it, with its used mark.
struct UILAYOUT_ZONE_REC : UILAYOUT_ZONE {
    std::uint8_t used;
};

// A new iterator with every field 0 when `own` is non-zero, else the single
// shared screen iterator; null when there is no memory.
UILAYOUT_ITER* uilayout_iter_new(int own);
// Frees an iterator unless it is the shared one.
void uilayout_iter_free(UILAYOUT_ITER* it);
// Makes the layout of a non-zero id the iterator's record and answers 1;
// otherwise the iterator keeps no record and the answer is 0. The
// iterator's layout id is set either way.
int uilayout_open(UILAYOUT_ITER* it, std::uint16_t layout_id);
int uilayout_is_open(const UILAYOUT_ITER* it);
std::uint16_t uilayout_layout_id(const UILAYOUT_ITER* it);
std::uint8_t uilayout_zone_count(const UILAYOUT_ITER* it);
// n = 0 the first zone, n >= 1 the zone after index n; answers the new
// index (counted from 1) or 0 past the last zone.
std::uint8_t uilayout_get_zone(const UILAYOUT_ITER* it, std::uint8_t n, UILAYOUT_ZONE_REC* rec);
// The index (from 1) of the first zone with the id, its record filled; 0
// when there is none.
std::uint8_t uilayout_find_zone(const UILAYOUT_ITER* it, std::uint16_t zone_id, UILAYOUT_ZONE_REC* rec);
// The count of zones still free.
void uilayout_set_owner(UILAYOUT_ITER* it, std::uint8_t value);
std::uint8_t uilayout_free_count(const UILAYOUT_ITER* it);
std::uint8_t uilayout_saved_count(const UILAYOUT_ITER* it);
void uilayout_set_saved_count(UILAYOUT_ITER* it, std::uint8_t count);
// The used-zone mask (0 clears every mark).
void uilayout_set_used_mask(UILAYOUT_ITER* it, std::uint32_t mask);
// Marks zone index n (from 1) used and lowers the free count by one.
void uilayout_mark_zone_used(UILAYOUT_ITER* it, std::uint8_t n);
// The grid of list layouts: the x and the y of the first zone.
std::uint8_t uilayout_grid_rows(const UILAYOUT_ITER* it);
std::uint8_t uilayout_grid_columns(const UILAYOUT_ITER* it);

// ---- Animations ----

// Loads the animation tables of colour scheme n from the language pack:
// the common table, the scheme's own and the language's, each when it is
// there and sound (a damaged table is not used); answers the count loaded.
int uilayout_animations_load(std::uint8_t scheme);
// Finds an animation: its first record in *records and the index of the
// table that holds it in *table; 1 when found, 0 when the id is unknown.
int uilayout_find_animation(const std::uint8_t** records, std::uint32_t id, std::uint8_t* table);
// Test hook: a table of the test's own (chunk data as the pack holds it,
// anim_format.h), searched before the pack's tables; null removes it.
void uilayout_animation_test_table_set(const std::uint8_t* data);
// Checks an animation table chunk (its 8-byte header and data): ids
// sorted, every animation's records and pictures inside the chunk.
bool uilayout_animation_table_sound(const std::uint8_t* chunk);
