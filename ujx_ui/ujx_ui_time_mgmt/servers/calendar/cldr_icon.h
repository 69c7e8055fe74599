// The calendar's note-type icon table: the five note types that have an
// icon (meeting, call, birthday, reminder, reminder note), each with its
// icon id, icon name, two text ids (the type's names in the language pack),
// note type and order, sorted by order. It is built once and then only
// read, from any task.
#pragma once

#include <cstdint>

struct CldrIconEntry {
    std::uint32_t icon;
    const char* name;
    std::uint16_t text_id;      // the type's name
    std::uint16_t text_id_alt;  // its second name
    std::uint16_t type;
    std::uint8_t order;
};

constexpr unsigned CLDR_MAX_ICON_ENTRY_IDX = 5;
constexpr std::uint8_t CLDR_ICON_NONE = 255;

// The table (CLDR_MAX_ICON_ENTRY_IDX entries, one memory block), null until
// built.
extern CldrIconEntry* cldr_icon_table;
// Builds the table when it is not there yet.
void srvcldr_icon_table_build();
// Frees the table (the global null again).
void srvcldr_icon_table_free();

// The position 0 to 4 of the entry with the icon id; 0 for the icon id 255,
// 255 for an icon id not in the table. Builds the table on first use.
std::uint8_t cldr_icon_index_get(std::uint32_t icon);
