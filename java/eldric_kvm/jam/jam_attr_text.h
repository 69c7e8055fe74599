// The attribute text of MIDlet suites: descriptor (JAD) and manifest text
// normalised, single attributes and their comma-separated parts, the
// attribute table of a text, the local attribute area the phone writes in
// front of a received descriptor, and the UTF-8 and UCS-2 conversions.
//
// Plain functions over memory, usable from any task; every text or table
// handed out is a phone memory block (os_block_alloc) the caller frees
// (tables with jam_attribute_table_free). The JAD text is outside input:
// every read is bounded by the text's terminator or the length given.
#pragma once

#include <cstddef>
#include <cstdint>

// Statuses of the attribute functions.
enum jam_status : int {
    JAM_STATUS_OK = 0,
    JAM_STATUS_NOT_DONE = 1,     // a request that asked for no result
    JAM_STATUS_NO_FILE = 2,      // the file does not exist (or no memory, for the tables)
    JAM_STATUS_WRONG_TYPE = 3,   // the file is not of the expected type
    JAM_STATUS_UNREADABLE = 4,   // the file or record cannot be read
    JAM_STATUS_WRITE_FAILED = 5, // the file or header cannot be written
    JAM_STATUS_BAD_JAR = 6,      // not a ZIP file, or it lacks the entry
    JAM_STATUS_NO_ATTRIBUTE = 7,
    JAM_STATUS_NO_HEADER = 8,
};

// Slots of the attribute table.
enum jam_attr_slot : int {
    JAM_ATTR_NAME = 0,
    JAM_ATTR_VERSION,
    JAM_ATTR_VENDOR,
    JAM_ATTR_JAR_URL,
    JAM_ATTR_JAR_SIZE,
    JAM_ATTR_DESCRIPTION,
    JAM_ATTR_ICON,
    JAM_ATTR_INFO_URL,
    JAM_ATTR_DATA_SIZE,
    JAM_ATTR_DELETE_CONFIRM,
    JAM_ATTR_INSTALL_NOTIFY,
    JAM_ATTR_PROFILE,
    JAM_ATTR_CONFIGURATION,
    JAM_ATTR_CATEGORY,
    JAM_ATTR_REFERENCE,
    JAM_ATTR_KNOWN = 15,  // slots 0 to 14 hold single attributes
};

// The phone's own attribute: the URL the descriptor was downloaded from.
constexpr const char* JAM_REFERENCE_ATTRIBUTE = "i05g4jytf23ka";
// The line that ends the local attribute area: "lw: ", 20 letters and
// digits, a line feed (25 characters).
constexpr const char* JAM_LOCAL_MARKER = "lw: R740LocalAttribs2k7q\n";
constexpr std::size_t JAM_LOCAL_MARKER_LENGTH = 25;
// Attribute names longer than this are not read into a table.
constexpr std::size_t JAM_ATTR_NAME_MAX = 27;
// "MIDlet-1" to "MIDlet-99".
constexpr int JAM_MIDLETS_MAX = 99;

// The name of a table slot (0 to 14).
const char* jam_attr_name(int slot);

// One "MIDlet-<n>" entry: name, icon and class (UCS-2, null when empty).
struct JamMidletEntry {
    std::uint16_t* name;
    std::uint16_t* icon;
    std::uint16_t* cls;
};

// 16 pointer slots: the single attributes (UCS-2 values or null), then the
// MIDlet list, ended by an all-null entry; null when the text has no
// "MIDlet-1".
struct JadAttributeTable {
    std::uint16_t* value[JAM_ATTR_KNOWN];
    JamMidletEntry* midlets;
};
static_assert(sizeof(JadAttributeTable) == 16 * sizeof(void*));

// The text normalised: carriage returns dropped, continuation lines (a line
// feed followed by a blank or tab) joined, a final line feed dropped, then
// padded with line feeds to `length` and terminated. Null without memory.
char* jam_attr_text_normalise(const char* data, std::uint32_t length);

// The value of `name` in normalised text, as new 8-bit text, or null: part
// 0 the whole value, 1 up to the first comma, 2 between the first and second
// comma, 3 after the second comma. A last line without a line feed counts.
char* jam_jad_get_attribute_text(const char* text, const char* name, int part);

// The table of a normalised text; null without memory.
JadAttributeTable* jam_attr_table_fill(const char* text);
void jam_attribute_table_free(JadAttributeTable* table);

// Puts "name: value\n" first in the local attribute area of `text` (`*size`
// bytes), creating the area (the marker line in front of the text) when
// missing and taking out an earlier line of the same name. Takes `text`
// (freed); the new text (terminated, `*size` updated) or null without
// memory.
char* jam_jad_set_local_attribute(char* text, std::uint32_t* size, const char* name, const std::uint16_t* value);

// (bytes + 500) / 1000, at least 1 for a non-zero size.
std::uint32_t jam_bytes_to_kb(std::uint32_t bytes);

// `length` bytes of UTF-8 as new terminated UCS-2; a bad or cut sequence
// reads as U+FFFD. Null without memory.
std::uint16_t* jam_utf8_to_ucs2(const char* text, std::uint32_t length);
// At most `count` units (up to a terminator) as new terminated UTF-8, its
// length (without the terminator) in `length_out`. Null without memory.
char* jam_ucs2_to_utf8(const std::uint16_t* text, std::uint32_t count, std::uint32_t* length_out);
// Units of a terminated UCS-2 text (0 for null).
std::uint32_t jam_ucs2_length(const std::uint16_t* text);
