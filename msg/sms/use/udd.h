// uddApplication (use details): picks the phone numbers, e-mail addresses
// or web addresses out of a message's text and lets the user act on one:
// call, save, add to a contact, write a message, open or bookmark.
//
// The owner creates it, sends 0x6124 (null: the user chooses the kind;
// else a record whose first byte chooses it: 1 numbers, 2 e-mail
// addresses, 4 web addresses, other numbers). When asked for the text
// (0x6125) the owner sends each part as 0x6122 (UCS-2 pointer, read while
// the event runs) followed by 0x6121, then one more 0x6121 and 0x6120. The
// end is 0x6126 (backed out without using a detail) or 0x6127 (finished
// otherwise); neither has arguments, and the instance then deletes itself.
// In Starting the owner may cancel with 0x6123 (answered 0x6127). One
// instance lives at a time: uddApplication_create gives null while one
// lives.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t UDD_TEXT_END = 0x6120;      // owner: end of the text
constexpr std::uint16_t UDD_PART_END = 0x6121;      // owner: end of a text part
constexpr std::uint16_t UDD_TEXT_PART = 0x6122;     // owner: a text part (const ucs2_char*)
constexpr std::uint16_t UDD_CANCEL = 0x6123;        // owner, in Starting
constexpr std::uint16_t UDD_START = 0x6124;         // owner: start (null or UddStart*)
constexpr std::uint16_t UDD_WANT_TEXT = 0x6125;     // to the owner: send the texts
constexpr std::uint16_t UDD_ENDED_BACK = 0x6126;    // to the owner: backed out
constexpr std::uint16_t UDD_ENDED = 0x6127;         // to the owner: finished otherwise

// The start record of 0x6124 (the owner's; read while the start runs).
struct UddStart {
    std::uint8_t kind;  // 1 numbers, 2 e-mail addresses, 4 web addresses
};
enum : std::uint8_t { UDD_START_NUMBERS = 1, UDD_START_EMAILS = 2, UDD_START_WEB = 4 };

extern const OocClass uddApplication_Class;

// Use details for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* uddApplication_create(OocWord object, void* owner);

// ---- The records it hands on ----

constexpr unsigned UDD_LIST_ITEMS_MAX = 30;

// A list's description, turned into the options list's start record when
// the list is shown. Text references are text ids (TEXT_ID) or UCS-2
// strings that outlive the list.
struct UddListParams {
    const ucs2_char* title;
    const ucs2_char* items[UDD_LIST_ITEMS_MAX];
    const ucs2_char* softkey_1;   // the select key's text
    const ucs2_char* second;      // the first soft key's text with flag A
    const ucs2_char* softkey_2;   // the back key's text
    std::uint8_t selected;
    std::uint8_t flag_a;          // a third soft key
    std::uint8_t flag_b;          // help texts
    std::uint8_t flag_c;          // the call key chooses
    std::uint8_t flag_d;          // a marked title
    std::uint8_t flag_e;          // marked items
    std::uint8_t count;
};

// Adding to a contact runs the number type dialog (nbrtype.h): its start
// record NbrtypeStart (0x9A20), freed here when the dialog answers 0x9A21
// with its result record, whose code 2 (left with the exit action) finishes
// use details. A number goes in as {field type 0, read variant 2, memory 5,
// location 0, field index 128, number type 0, operation 10}, an e-mail
// address as {8, 255, 254, -1, 128, 8, 13}.
constexpr unsigned UDD_NUMBER_TYPE_TEXT_MAX = 60;

// The save request to the phonebook save application is its MemSaveParams
// (msave_wrapper.h), the call request Dial GSM Common's dial_request
// (dial_gsm.h), the editor's start record sms_compose_req (sms_editor.h).

// The memory in use of the phonebook server's status answer 0x22 (its
// payload, `size` bytes): false, with nothing read beyond the bytes, when
// the answer does not parse or has no memory-in-use sub-block.
bool udd_memory_in_use(const std::uint8_t* payload, std::uint32_t size, std::uint8_t* memory);

// ---- Wait points ----
enum : std::uint8_t {
    UDD_W_FINISHED = 0,
    UDD_W_STARTING,
    UDD_W_CHECKING_PHONEBOOK,
    UDD_W_CHOOSING_KIND,
    UDD_W_COLLECTING,
    UDD_W_NOTE_NONE_FOUND,
    UDD_W_NOTE_SOME_CUT,
    UDD_W_ADDRESS_LIST,
    UDD_W_ADDRESS_OPERATIONS,
    UDD_W_NUMBER_LIST,
    UDD_W_NUMBER_OPERATIONS,
    UDD_W_WRITING_TO_NUMBER,
    UDD_W_WRITING_TO_ADDRESS,
    UDD_W_SAVING_NUMBER,
    UDD_W_SAVING_ADDRESS,
    UDD_W_ADDING_NUMBER_TO_CONTACT,
    UDD_W_ADDING_ADDRESS_TO_CONTACT,
    UDD_W_CALLING_FROM_LIST,
    UDD_W_CALLING_FROM_OPERATIONS,
    UDD_W_OPENING_FROM_LIST,
    UDD_W_OPENING_FROM_OPERATIONS,
    UDD_W_BOOKMARKING,
};

// The operations on a number, in their order (mask bits).
enum : std::uint16_t { UDD_OP_SAVE = 0x1, UDD_OP_ADD_TO_CONTACT = 0x2, UDD_OP_WRITE = 0x4, UDD_OP_CALL = 0x8 };
// The operation mask: every operation, or without adding to a contact
// while the phonebook's memory in use is UDD_MEMORY_NO_FULL_ENTRY.
constexpr std::uint16_t UDD_MASK_ALL = 0xFFFF;
constexpr std::uint16_t UDD_MASK_NO_CONTACT = 0xFFFD;
constexpr std::uint8_t UDD_MEMORY_NO_FULL_ENTRY = 6;

// Texts.
constexpr std::uint16_t UDD_TXT_KIND_TITLE = 0x040A;
constexpr std::uint16_t UDD_TXT_KIND_NUMBERS = 0x0412;
constexpr std::uint16_t UDD_TXT_KIND_EMAILS = 0x0410;
constexpr std::uint16_t UDD_TXT_KIND_WEB = 0x0413;
constexpr std::uint16_t UDD_TXT_EMAIL_TITLE = 0x0409;
constexpr std::uint16_t UDD_TXT_WEB_TITLE = 0x040C;
constexpr std::uint16_t UDD_TXT_NUMBER_TITLE = 0x083F;
constexpr std::uint16_t UDD_TXT_SELECT = 0x0AD8;
constexpr std::uint16_t UDD_TXT_BACK = 0x0AAB;
constexpr std::uint16_t UDD_TXT_ADDRESS_KEY = 0x0AD0;
constexpr std::uint16_t UDD_TXT_NUMBER_KEY = 0x0ACF;
constexpr std::uint16_t UDD_TXT_OP_SAVE = 0x0912;
constexpr std::uint16_t UDD_TXT_OP_ADD_TO_CONTACT = 0x090F;
constexpr std::uint16_t UDD_TXT_OP_WRITE = 0x0913;
constexpr std::uint16_t UDD_TXT_OP_CALL = 0x0911;
constexpr std::uint16_t UDD_TXT_OP_WRITE_EMAIL = 0x08B4;
constexpr std::uint16_t UDD_TXT_OP_OPEN = 0x0C2D;
constexpr std::uint16_t UDD_TXT_OP_BOOKMARK = 0x0414;
constexpr std::uint16_t UDD_TXT_NONE_FOUND = 0x040F;
constexpr std::uint16_t UDD_TXT_NO_NUMBERS = 0x0A43;
constexpr std::uint16_t UDD_TXT_ADDRESSES_CUT = 0x0459;
constexpr std::uint16_t UDD_TXT_NUMBERS_CUT = 0x045A;

// ---- What tests read (the UI task's) ----
void* udd_instance();
std::uint8_t udd_wait();
// A list's closing step: chosen, left with back or the end key, and the
// list's end awaited.
bool udd_list_closing();
// The start record of the options list shown last (null when none is shown).
struct OptListDelegStart;
const OptListDelegStart* udd_options();
// The attribute list of the note shown (its words; null when none is shown).
const std::uintptr_t* udd_note();
std::uint32_t udd_kind();
std::uint16_t udd_operation_mask();
std::uint8_t udd_panel_state();
void* udd_delegate(std::uint8_t which);
enum : std::uint8_t { UDD_DELEG_LIST = 1, UDD_DELEG_EDITOR, UDD_DELEG_NUMBER_TYPE };
