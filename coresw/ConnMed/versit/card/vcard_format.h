// The vCard format: which properties the phone reads from a received vCard
// and how they become one contact (PbEntry), how a contact is written as
// vCard 2.1 or 3.0, and the IrMC information text of the phonebook.
// Entries are traced (monitor component 0x42).
#pragma once

#include <cstdint>

#include "ucs2.h"
#include "versit_buf.h"

constexpr std::uint32_t VCARD_TRACE = 0x420000;

// Text item kinds.
constexpr std::uint8_t PB_TEXT_NOTE = 1;
constexpr std::uint8_t PB_TEXT_EMAIL = 2;
constexpr std::uint8_t PB_TEXT_URL = 3;
constexpr std::uint8_t PB_TEXT_ADDRESS = 4;

// Phonebook number types as the codec reads and writes them.
constexpr std::uint8_t PB_NUM_VOICE = 1;
constexpr std::uint8_t PB_NUM_HOME = 2;
constexpr std::uint8_t PB_NUM_CELL = 3;
constexpr std::uint8_t PB_NUM_FAX = 4;
constexpr std::uint8_t PB_NUM_CELL_2 = 5;   // written as CELL;VOICE
constexpr std::uint8_t PB_NUM_WORK = 6;
constexpr std::uint8_t PB_NUM_WORK_2 = 7;   // written as WORK;VOICE
constexpr std::uint8_t PB_NUM_PAGER = 8;
constexpr std::uint8_t PB_NUM_MODEM = 9;
constexpr std::uint8_t PB_NUM_GENERAL = 10;

constexpr std::uint32_t PB_ENTRY_NAME_UNITS = 102;
constexpr std::uint32_t VCARD_NAME_MAX = 50;    // characters kept from a vCard
constexpr std::uint32_t VCARD_NUMBER_MAX = 48;  // characters of a number
constexpr std::uint32_t VCARD_ITEMS_MAX = 5;    // numbers, texts
// vcard_write needs this many bytes free.
constexpr std::uint32_t VCARD_WRITE_FREE_MIN = 1024;
// The IrMC information text, its terminator included, is at most this long
// (record counts up to 999, the most the phonebook holds being 300).
constexpr std::uint32_t VCARD_IRMC_INFO_MAX = 802;

struct PbTextItem {
    ucs2_char* text;      // a new copy, terminated
    std::uint8_t length;  // characters
    std::uint8_t kind;    // PB_TEXT_*
    PbTextItem* next;
};

struct PbNumberItem {
    ucs2_char* number;    // a new text, terminated
    std::uint8_t length;  // characters
    std::uint8_t type;    // PB_NUM_*
    PbNumberItem* next;
};

// One contact as the codec sees it; owned by its caller.
struct PbEntry {
    PbTextItem* texts;
    PbNumberItem* numbers;
    ucs2_char name[PB_ENTRY_NAME_UNITS];  // terminated
    std::uint8_t caller_group;            // from the phonebook only
};

// The vCard template's slots, by index-table entry.
constexpr int VCARD_IX_BEGIN = 0;
constexpr int VCARD_IX_N = 1;
constexpr int VCARD_IX_FN = 2;
constexpr int VCARD_IX_TEL = 3;     // to 7
constexpr int VCARD_IX_EMAIL = 8;   // to 12
constexpr int VCARD_IX_NOTE = 13;   // to 17
constexpr int VCARD_IX_URL = 18;    // to 22
constexpr int VCARD_IX_ADR = 23;    // to 27
constexpr int VCARD_IX_LABEL = 28;  // to 32
constexpr int VCARD_IX_END = 33;
constexpr int VCARD_SLOTS = 34;
// Each entry's index in the template's property list (vcard_template_build).
extern std::uint16_t vcard_prop_index[VCARD_SLOTS];

// ---- Reading ----
// Adds the 34 slots to the template in `slot` and fills vcard_prop_index.
void vcard_template_build(int slot);
// After versit_parse gave VERSIT_PARSE_DONE: fills the zeroed entry from
// the template's UCS-2 values. 0; 1 without template or entry.
int vcard_template_to_entry(int slot, PbEntry* entry);
// From a TEL line's parameter text (null: none): the number type, and the
// PREF flag to *preferred.
std::uint8_t vcard_tel_type_parse(const char* params, std::uint8_t* preferred);
// An ADR value as lines: a new text (empty components dropped, backslash
// pairs kept); null for null.
ucs2_char* vcard_adr_to_text(const ucs2_char* adr);

// ---- Writing ----
// Appends a vCard (3.0 with `v30`, else 2.1): 0; 1 for a null buffer; 3
// with fewer than VCARD_WRITE_FREE_MIN bytes free (nothing written). The
// entry's number and text lists are freed; the name stays.
int vcard_write(VersitBuffer* buffer, int v30, PbEntry* entry, int qp);
// The IrMC information text at the start of the buffer's data, its
// Total-Records `records`; without `keep_length` the length becomes the
// text's.
void vcard_irmc_info_write(std::uint16_t records, VersitBuffer* buffer, int keep_length);

// ---- Entry lists ----
// Appends a text item with a copy of `length` characters; 0, 1 without
// memory.
int pb_entry_text_add(const ucs2_char* text, std::uint8_t length, std::uint8_t kind, PbTextItem** list);
// A number item of the filtered number (vcard_number_filter), its length
// `length`: appended to the list, or new (null without memory).
int pb_entry_number_append(const ucs2_char* number, std::uint8_t type, PbNumberItem** list, std::uint8_t length);
PbNumberItem* pb_entry_number_new(const ucs2_char* number, std::uint8_t type, std::uint8_t length);
// A new text of the number's dialling characters (a comma as 'p'), at most
// VCARD_NUMBER_MAX.
ucs2_char* vcard_number_filter(const ucs2_char* number);
// Remove and free the first item.
void pb_entry_text_pop(PbTextItem** list);
void pb_entry_number_pop(PbNumberItem** list);
// Frees the numbers and the texts and zeroes the record.
void pb_entry_clear(PbEntry* entry);
