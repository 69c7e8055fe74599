// What the messaging applications hand to the shared dialogs and keep for
// themselves: the parameter blocks of the options list, the confirmation
// query, the text, number and e-mail queries and the phonebook number fetch;
// the save to contacts; the item list and the message details list built
// from a message; the ten message settings items in permanent memory; the
// reader of picture message content; a few release functions.
//
// Plain functions that run in the caller's task. Every block returned is a
// new phone memory block (os_block_alloc) that belongs to the caller until
// it is handed to a dialog; the blocks are the dialogs' own records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

struct SmsMessage;
struct SmsEmailFields;
struct OptListDelegStart;    // the options list (opt_app.h)
struct MfetchStart;          // the phonebook number fetch (mfetch_deleg.h)
struct MfetchResult;
struct QueryParams;          // the text and number query (query_deleg.h)
struct ConfqDelegQuestion;   // the confirmation query (confq_deleg.h)

// The confirmation query's block: the question form (start event 0x9082)
// of the confirmation query's records.
using ConfQueryStruct = ConfqDelegQuestion;

// ---- Text ids ----
constexpr std::uint16_t SMS_TXT_SELECT = 2776;       // soft key of lists and of the e-mail fetch
constexpr std::uint16_t SMS_TXT_BACK = 2731;         // soft key
constexpr std::uint16_t SMS_TXT_EDIT = 2748;         // first soft key of a kind-1 query
constexpr std::uint16_t SMS_TXT_OK = 2765;           // soft key of the queries
constexpr std::uint16_t SMS_TXT_FETCH_TITLE = 2086;  // title of the number fetch

// ---- Dialog parameter blocks ----
// The options list: each item's picture "none" (1), the item texts of the
// null-terminated `items` in order (at most 30), the title, the soft keys
// "Select" and "Back", the focused item `initial` and the first visible
// row `extra`. Null without memory.
OptListDelegStart* sms_optlist_params_new(const ucs2_char* title, const ucs2_char* const* items,
                                          std::uint8_t initial, std::uint8_t extra);

// The confirmation query: the prompt in word 1, `value3` and `value4` (the
// texts of the two soft keys, text ids or strings) in words 3 and 4, the
// rest zero. Null without memory.
ConfQueryStruct* sms_confq_params_new(const ucs2_char* prompt, const ucs2_char* value4, const ucs2_char* value3);

// Query kinds: the header "Edit" and an empty accept that fetches from the
// phonebook (1), the header "OK" (2), or no header.
constexpr std::uint8_t SMS_QUERY_KIND_EDIT = 1;
constexpr std::uint8_t SMS_QUERY_KIND_OK = 2;
// Editor kinds.
constexpr std::uint8_t SMS_EDITOR_TEXT = 2;
constexpr std::uint8_t SMS_EDITOR_NUMBER = 11;
constexpr std::uint8_t SMS_EDITOR_EMAIL = 6;

// A text entry query: the prompt (a text id or a string), the header by
// `kind`, the second label "OK", the text editor in text input, the
// caller's buffer of the start text and the answer, at most `max`
// characters; no counter, no phonebook fetch. `ignored` is not used. Null
// without memory.
QueryParams* sms_query_params_new(const ucs2_char* prompt, std::uint32_t ignored, ucs2_char* buffer,
                                  std::uint16_t max, std::uint8_t kind);
// The same for a number: the number editor, a number query, number input.
QueryParams* sms_number_query_params_new(const ucs2_char* prompt, std::uint32_t ignored, ucs2_char* buffer,
                                         std::uint16_t max, std::uint8_t kind);
// A kind-1 query for an e-mail address with the address editor in number
// input, whose phonebook fetch (the second block, e-mail addresses, also
// given in `*fetch` when not null) the query carries. Both blocks are the caller's;
// null (and no fetch block) without memory.
QueryParams* sms_email_query_params_new(const ucs2_char* prompt, std::uint32_t ignored, ucs2_char* buffer,
                                        std::uint16_t max, MfetchStart** fetch);

// The caller's mode byte of a fetch of any contact (the first number,
// no number needed).
constexpr std::uint8_t SMS_FETCH_MODE_ANY_ENTRY = 16;
// The phonebook number fetch: the browser starts at `value1` by kind
// `value2`, fetches phone numbers (any entry with the first number for
// mode 16) and keeps the contact's data for the result; the title "Find"
// and the soft key "Back" with the caller's `text`. Null without memory.
MfetchStart* sms_fetch_params_new(std::uint16_t value1, std::uint8_t value2, const ucs2_char* text,
                                  std::uint8_t mode);

// Reads and frees the fetch result (null allowed): for a contact chosen
// (kind 0) its name (sub-block 7) and the chosen number (the sub-block 11
// of the result's number index) as new strings (null when absent; freed
// with sms_buf_free), the entry's location and memory type from its data
// header; the contact data are freed for every kind. Returns codes[0] for
// kind 0, codes[1] for kind 2, codes[2] for kind 3, codes[3] for any other
// kind or no result. Each out pointer may be null.
std::uint16_t sms_fetch_result_read(MfetchResult* result, const std::uint16_t codes[4], std::uint16_t* location,
                                    std::uint8_t* type, ucs2_char** name, ucs2_char** number);

// ---- Save to contacts ----
constexpr std::uint8_t SMS_CONTACT_NUMBER = 0x20;
constexpr std::uint8_t SMS_CONTACT_EMAIL = 0x21;
// Sends a copy of `text` as a number (kind 0x20) or an e-mail address
// (0x21) to the contacts save application (0x8560); `requester` gets its
// answer. The application owns the request and the copy. False when no
// request could be made (no memory, another kind, no text).
bool sms_contact_save(std::uint8_t kind, const ucs2_char* text, void* requester);

// The 234-byte contact entry of a number (0x20) or an e-mail address
// (0x21): its first 60 characters from byte 110. Null without memory.
constexpr std::uint32_t SMS_CONTACT_ENTRY_BYTES = 234;
std::uint8_t* sms_contact_entry_new(std::uint8_t kind, const ucs2_char* text);

// ---- The item list ----
constexpr std::uint8_t UDD_ITEM_TEXT = 1;
constexpr std::uint8_t UDD_ITEM_PICTURE = 2;
constexpr std::uint8_t UDD_ITEM_PICTURE_ID = 4;
constexpr std::uint8_t UDD_LIST_CAPACITY = 10;
constexpr std::uint8_t UDD_LIST_GROWTH = 3;

// Every item starts with this; `size` is the item's size in bytes.
struct UddItemHead {
    std::uint8_t kind;  // UDD_ITEM_*
    std::uint8_t id;
    std::uint16_t size;
};
struct UddTextItem {
    UddItemHead head;
    std::uint16_t value;
    void* text;  // owned: a UCS-2 (or 8-bit) string
};
struct UddPictureItem {
    UddItemHead head;  // id 4
    std::uint16_t width, height;
    std::uint8_t* bits;  // owned: the picture in the vertical 1-bit format
};
struct ItemList {
    std::uint8_t count;
    std::uint8_t capacity;
    UddItemHead* items[];  // `capacity` of them
};

// A new empty list (capacity 0: 10); null without memory.
ItemList* udd_item_list_new(std::uint8_t capacity);
// Frees every item with its string or bitmap, then the list; null does
// nothing.
void udd_item_list_free(ItemList* list);
// Frees the item at `index` and closes the gap.
void udd_item_list_free_item(ItemList* list, std::uint8_t index);
// Adds `item` (the list takes it) at the end; a full list is replaced by a
// new one 3 items larger (the old one freed). Returns the list to use from
// now on; when the list cannot grow the item is freed and the list returned
// as it was. A null list starts a new one.
ItemList* udd_item_list_append(ItemList* list, UddItemHead* item);
// A text item of a copy of `text`, appended; returns the list as
// udd_item_list_append does.
ItemList* udd_item_list_add_text(ItemList* list, const ucs2_char* text, std::uint8_t id, std::uint16_t value);
// A new text item (takes `text`, a phone memory block); a new picture item
// (takes `bits`). Null without memory (what they were given is freed).
UddTextItem* udd_text_item_new(void* text, std::uint8_t id, std::uint16_t value);
UddPictureItem* udd_picture_item_new(std::uint8_t* bits, std::uint16_t width, std::uint16_t height);
// Frees an item with its string or bitmap; null does nothing.
void udd_item_free(UddItemHead* item);
// The first item with that id, or null.
UddItemHead* udd_item_list_find(const ItemList* list, std::uint8_t id);
// Frees the first item with that id and puts `item` in its place: true.
// False when there is none (the caller keeps `item`).
bool udd_item_list_replace(ItemList* list, std::uint8_t id, UddItemHead* item);

// ---- The message details list ----
// Detail codes, in the order the caller lists them.
constexpr std::uint8_t SMS_DETAIL_TEXT = 1;
constexpr std::uint8_t SMS_DETAIL_ADDRESS = 2;
constexpr std::uint8_t SMS_DETAIL_TIME = 3;
constexpr std::uint8_t SMS_DETAIL_PICTURE = 4;
constexpr std::uint8_t SMS_DETAIL_SUBJECT = 5;
constexpr std::uint8_t SMS_DETAIL_SERVICE_CENTRE = 6;
constexpr std::uint8_t SMS_DETAIL_REPLY_PATH = 7;
constexpr std::uint8_t SMS_DETAIL_GATEWAY = 9;
// The protocol identifier of a return call request.
constexpr std::uint8_t SMS_PID_RETURN_CALL = 0x5F;

// A new list of the details of `msg` (with its e-mail fields when it is an
// e-mail), one item for each code of the zero-terminated `codes` that
// applies, each with `value`; codes outside 1 to 9 are passed. The date is
// written by `date_format` (a DATE_ORDER_* value or'ed with a DATE_SEP_*
// value, time_text.h), the time by the clock format `time_format`
// (TIME_CLOCK_*). Null for a status report of no known class (with code 2),
// for a null message, or without memory.
ItemList* sms_msg_details_build(const SmsMessage* msg, const SmsEmailFields* email, const std::uint8_t* codes,
                                std::uint32_t ignored, std::uint16_t value, std::uint8_t date_format,
                                std::uint8_t time_format);

// ---- Message settings ----
// Items 0 to 6 in group 0xC2 (records 0 to 6), 7 to 9 in group 0x98
// (records 0 to 2), each a default-backed record of a fixed size.
constexpr std::uint8_t MSG_SETT_GROUP_ITEMS = 0xC2;
constexpr std::uint8_t MSG_SETT_GROUP_BYTES = 0x98;
constexpr std::uint8_t MSG_SETT_ITEM_COUNT = 10;
constexpr std::uint8_t MSG_SETT_EMAIL_GATEWAY = 1;  // 42 bytes: the gateway number, UCS-2
constexpr std::uint8_t MSG_SETT_READING = 7;        // 1 byte, default 3
constexpr std::uint8_t MSG_SETT_OVERWRITE_8 = 8;    // 1 byte, default 0
constexpr std::uint8_t MSG_SETT_OVERWRITE_9 = 9;    // 1 byte, default 1
// The item's size in bytes; 0 for an item above 9.
std::uint16_t msg_sett_size(std::uint8_t item);
// Reads at most the item's size (from its start) into `buffer`; false for
// an item above 9 or a failure of the permanent memory (the buffer is then
// as the record set left it).
bool msg_sett_read(std::uint8_t item, void* buffer, std::uint32_t length);
// Writes at most the item's size from `data` (copied) over the item's
// start; false for an item above 9 or a failure of the permanent memory.
bool msg_sett_write(std::uint8_t item, const void* data, std::uint32_t length);
// The default: up to 4 zero bytes for items 0 to 2, one byte for 7 to 9;
// false for the others.
bool msg_sett_default_get(std::uint8_t item, void* buffer, std::uint32_t length);
// The two layouts of the reading application.
struct MsgReadingLayout {
    std::uint8_t id;  // 1 the first, 2 the second
};
extern const MsgReadingLayout msg_sett_reading_layouts[2];
// `value` 0: item 7's value. 1 and 3 give the first layout, others the
// second.
const MsgReadingLayout* msg_sett_reading_layout(std::uint8_t value);
// True when item 7 reads other than 2.
bool msg_sett_item7_not_2();

// ---- Picture message content ----
constexpr std::uint8_t SMS_PICTURE_CONTENT_VERSION = 0x30;
constexpr std::uint32_t SMS_PICTURE_TEXT_MAX = 224;       // bytes of an 8-bit text
constexpr std::uint32_t SMS_PICTURE_UCS2_TEXT_MAX = 196;  // bytes of a UCS-2 text
constexpr std::uint32_t SMS_PICTURE_TONE_MAX = 420;
constexpr std::uint32_t SMS_PICTURE_NAME_MAX = 60;
// Results.
constexpr std::uint8_t SMS_PICTURE_BAD = 0;
constexpr std::uint8_t SMS_PICTURE_READ = 1;
constexpr std::uint8_t SMS_PICTURE_OTHER = 3;  // a tone, a name or a screen saver met

// What a picture message holds; zero it before reading.
struct SmsPictureContent {
    std::uint8_t text_coding;   // 0 8-bit, 8 UCS-2 (big-endian bytes as received)
    std::uint16_t text_length;  // bytes
    std::uint8_t text[SMS_PICTURE_TEXT_MAX];
    std::uint16_t name_length;
    std::uint8_t name[SMS_PICTURE_NAME_MAX];
    std::uint16_t tone_length;
    std::uint8_t tone[SMS_PICTURE_TONE_MAX];
    std::uint8_t bitmap_info;
    std::uint16_t width, height;  // pixels, at most 72 x 28
    std::uint16_t bitmap_size;    // bytes
    std::uint8_t* bitmap;         // new block (1-bit rows), or null; the caller frees it
};
// Reads `length` bytes of picture message content into `content`: 1 when
// pictures or texts were read, 3 when a tone, a name or a screen saver was
// met, 0 when the data ended early or an item repeated (what was read
// before stays).
std::uint8_t sms_picture_content_parse(const std::uint8_t* data, std::uint32_t length, SmsPictureContent* content);

// ---- Release functions ----
// A holder of the messaging applications: a value, a block and a message.
struct SmsHolder {
    std::uintptr_t value;
    void* block;
    SmsMessage* msg;
};
// Frees the holder's message, its block and the holder; null does nothing.
void sms_msg_holder_free(SmsHolder* holder);
// Frees the holder's block and the holder (not the message); null does
// nothing.
void sms_block_holder_free(SmsHolder* holder);
// Free a phone memory block when not null.
void sms_block_free_checked(void* p);
void udd_buf_free(void* p);

// ---- The text being written ----
// Units of the SMS applications' one text buffer (539 characters and the
// terminator).
constexpr std::uint16_t SMS_SHARED_TEXT_UNITS = 540;
// The buffer the SMS editor and the e-mail writer write their text in; it
// outlasts their runs (a text left with the End key is offered again).
// The UI task's.
ucs2_char* sms_shared_text();

// Bounded texts of the SMS applications' buffers (null reads as empty): the
// length up to `max`; a copy of at most `max` characters and a terminator;
// `from` appended within a buffer of `max` characters.
std::uint16_t sms_text_length(const ucs2_char* s, std::uint16_t max = 0xFFFF);
void sms_text_copy(ucs2_char* to, const ucs2_char* from, std::uint16_t max);
void sms_text_append(ucs2_char* to, const ucs2_char* from, std::uint16_t max);
// A message's text as it is inserted or taken as a reply's body: an e-mail
// message's body, else its own text (empty without a message), at most
// SMS_SHARED_TEXT_UNITS - 1 characters into `buffer`.
struct SmsMessage;
void sms_picked_text(const SmsMessage* message, ucs2_char* buffer);
