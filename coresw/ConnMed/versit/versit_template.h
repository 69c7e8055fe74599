// Versit object templates and the parser. A template names an object (its
// BEGIN and END value) and lists the properties to collect, each with a
// maximum; the parser walks the buffered text line by line, follows BEGIN
// and END nesting and fills the first empty slot whose name matches each
// line. When an object (or, for a calendar, one nested entry) is complete
// the values are converted to UCS-2 and read by index.
//
// Four template slots (1 to 4); templates live as long as the versit
// server. Entries are traced (component 0x46).
#pragma once

#include <cstdint>

#include "ucs2.h"
#include "versit_buf.h"

constexpr int VERSIT_TEMPLATE_SLOTS = 4;
constexpr std::uint32_t VERSIT_TEMPLATE_NAME = 10;  // with the terminator

// Results of versit_parse.
constexpr int VERSIT_PARSE_NO_DATA = 1;       // no template, buffer or data
constexpr int VERSIT_PARSE_BAD_LINE = 2;      // a name or value not taken
constexpr int VERSIT_PARSE_WRONG_OBJECT = 3;
constexpr int VERSIT_PARSE_MORE = 4;          // no further complete line
constexpr int VERSIT_PARSE_DONE = 5;          // the object is complete
constexpr int VERSIT_PARSE_NESTED_DONE = 6;   // a nested object ended

// One property slot, in the template's list in the order added.
struct VersitProperty {
    VersitProperty* next;
    const char* name;        // a constant text, not copied
    std::uint8_t* raw;       // collected bytes (decoded, unfolded), terminated; or null
    char* params;            // the line's text from its first ';' to the colon, or null
    ucs2_char* text;         // the UCS-2 value, or null
    std::uint16_t maximum;   // raw bytes and UCS-2 characters kept
    std::uint16_t raw_length;   // VERSIT_NONE while the slot is empty
    std::uint16_t text_length;  // VERSIT_NONE while there is no text
    std::uint32_t charset;      // the line's code; VERSIT_CS_UNSET while empty
};

struct VersitTemplate {
    char name[VERSIT_TEMPLATE_NAME];  // "VCARD", "VCALENDAR"
    std::uint8_t nested_end;      // 1: a nested object's END is reported (6)
    std::uint8_t begun;           // 1 from this object's BEGIN to its END
    std::uint8_t message;         // 1 for "VMSG"
    std::uint8_t top_level_only;  // 1: collect at depth 1 only (0 with nested_end)
    std::uint8_t depth;           // BEGIN depth inside the object (1: the object)
    VersitProperty* properties;
};

// A new template in the next slot: its number 1 to 4; 0 when four exist
// (the count then starts over) or memory is short.
int versit_template_new(const char* name, std::uint8_t nested_end, std::uint8_t top_level_only);
// Frees every template and clears the table (the count starts over): for
// the server's end and for test programs that build templates anew.
void versit_template_free_all();
// Appends an empty slot; its 0-based index, none without a template.
std::uint16_t versit_property_add(int slot, const char* name, std::uint16_t maximum);
// Null for a slot number outside 1 to the count or an empty slot.
VersitTemplate* versit_template_get(int slot);
// The slot at `index`: its raw length or text length (none for an empty
// slot) with the outputs set; 0 without template, with index none or an
// empty list; none (outputs untouched) beyond the last slot.
std::uint16_t versit_property_raw(int slot, std::uint16_t index, std::uint8_t** raw, char** params);
std::uint16_t versit_property_text(int slot, std::uint16_t index, ucs2_char** text, char** params);
// Empties every slot; without nested_end also clears begun and depth.
void versit_template_reset(int slot);
// Clears begun and depth, then resets.
void versit_template_release(int slot);
// Empties one slot (the last one for an index beyond the list).
void versit_property_reset(int slot, std::uint16_t index);
// 1 when properties are collected now (top_level_only 0 or depth 1).
int versit_template_collecting(const VersitTemplate* tmpl);
// Parses from the buffer's read position; VERSIT_PARSE_*. `more`: further
// chunks may follow.
int versit_parse(int slot, VersitBuffer* buffer, int more);
