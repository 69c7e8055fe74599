// The cell broadcast library: the phone's list of cell broadcast languages
// and their GSM 03.38 codes, topic lists and topic bit sets, the topics
// request 0x0B to the SMS server, the page record of a received page with
// its text, the decision whether a received page is new, page navigation for
// the reading view, the alert tone, menu item updates and small text
// functions; and the cell broadcast index (the message with topic 0 and
// message code 682 that names a network's topics).
//
// Plain functions that run in the calling application's task and keep no
// state of their own (the pages live in the page store, cb_mm.h). Every
// block returned belongs to the caller and is freed with sms_buf_free (or
// the free function named with it). Texts are UCS-2 in host order; a text
// argument may be a text id (TEXT_ID) or a string.
//
// Arguments outside their documented ranges are programming errors: they are
// reported as failed assertions naming msg/sms/cb/cb_lib and the call then
// has no effect. Received messages are outside input: bad ones are logged
// and dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

// ---- Pages ----

constexpr std::size_t CB_PAGE_CONTENT_BYTES = 82;

// One received page as GSM 03.41 defines it (88 bytes).
struct CbPage {
    std::uint16_t serial;      // host order: bits 15-14 scope, 13-4 message code, 3-0 update number
    std::uint16_t message_id;  // host order
    std::uint8_t dcs;
    std::uint8_t page;         // page parameter: bits 7-4 page number, bits 3-0 number of pages
    std::uint8_t content[CB_PAGE_CONTENT_BYTES];
};
static_assert(sizeof(CbPage) == 88);

// Geographical scopes (serial number bits 15-14).
constexpr std::uint8_t CB_SCOPE_CELL_IMMEDIATE = 0;
constexpr std::uint8_t CB_SCOPE_NETWORK = 1;
constexpr std::uint8_t CB_SCOPE_LOCATION_AREA = 2;
constexpr std::uint8_t CB_SCOPE_CELL = 3;

constexpr std::uint16_t cb_serial_code(std::uint16_t serial) { return (serial >> 4) & 0x3FF; }
constexpr std::uint8_t cb_serial_scope(std::uint16_t serial) { return static_cast<std::uint8_t>(serial >> 14); }
// A page of class 0: general coding with a message class, class 0.
constexpr bool cb_dcs_is_class0(std::uint8_t dcs) { return (dcs & 0xD3) == 0x50; }

// ---- Languages ----

constexpr std::uint8_t CB_LANGUAGE_COUNT = 17;          // phone language indexes 0 to 16
constexpr std::uint16_t CB_LANGUAGE_TEXT_FIRST = 703;   // text id of language index 0
constexpr std::uint8_t CB_LANGUAGE_CODE_UNUSED = 15;    // "language unspecified"
constexpr std::uint8_t SMS_CB_LANGUAGE_MAX_COUNT = 4;   // language codes sent to the SMS server

// The selected languages as the settings keep them: the number of selected
// languages (non-zero: languages are chosen), then a bitmap of the phone
// language indexes from bit 0 of bitmap[0]; index 0 stands for all
// languages.
struct CbLanguageSelection {
    std::uint8_t count;
    std::uint8_t bitmap[3];
};
static_assert(sizeof(CbLanguageSelection) == 4);

bool cb_lang_index_to_text(std::uint8_t index, std::uint16_t* text_id);
bool cb_lang_text_to_index(std::uint16_t text_id, std::uint8_t* index);
bool cb_lang_index_to_code(std::uint8_t index, std::uint8_t* code);
// A new array of SMS_CB_LANGUAGE_MAX_COUNT language codes (unused entries
// 15) into `codes`. `filter` is 0 (no language filter) when index 0 (all
// languages) is selected, else the selection's count; the codes of the
// selected indexes 1 to 16 are written in ascending order when `filter` is
// non-zero, at most four. False (and `codes` null) when no block is left.
bool cb_lang_codes_get(const CbLanguageSelection* selection, std::uint8_t* filter, std::uint8_t** codes);

// ---- Topic lists and sets ----

constexpr std::uint16_t CB_TOPIC_LIST_MAX = 30;
constexpr std::uint16_t CB_REQUEST_TOPICS_MAX = 48;

// A count and up to 30 16-bit values (topic identifiers or message codes).
// Two lists of equal count whose entries at the same position form pairs
// (message identifier, message code) are pair lists.
struct CbTopicList {
    std::uint16_t count;
    std::uint16_t ids[CB_TOPIC_LIST_MAX];
};

// True when `value` is found at or after `*position` (which then holds its
// index); false leaves `*position` at the count.
bool cb_list_find(const CbTopicList* list, std::uint16_t value, std::uint16_t* position);
// True when present or appended; false when 30 entries are held.
bool cb_list_add(CbTopicList* list, std::uint16_t value);
// The same, keeping the list in ascending order.
bool cb_list_insert_sorted(CbTopicList* list, std::uint16_t value);
// Pair lists (both lists of equal count).
bool cb_pair_find(const CbTopicList* list1, std::uint16_t value1, const CbTopicList* list2, std::uint16_t value2,
                  std::uint16_t* position);
bool cb_pair_add(CbTopicList* list1, std::uint16_t value1, CbTopicList* list2, std::uint16_t value2);
// A request's topic array of up to 48 entries with its count: true when
// present or added, false at 48.
bool cb_request_topic_add(std::uint16_t* topics, std::uint16_t* count, std::uint16_t value);

// A set of `size` bits: bit n is bit n % 8 of byte n / 8.
struct CbTopicSet {
    std::uint8_t* bits;  // (size + 7) / 8 bytes, null for size 0
    std::uint16_t size;
};
// A new zeroed set of `size` bits (an empty one for 0, or when no block is
// left). The set's old bits are not freed.
void cb_set_init(CbTopicSet* set, std::uint16_t size);
// Frees the bits when the size is not 0, then clears both fields.
void cb_set_free(CbTopicSet* set);
// `n` must be below the set's size.
bool cb_set_test(const CbTopicSet* set, std::uint16_t n);
void cb_set_add(CbTopicSet* set, std::uint16_t n);
void cb_set_remove(CbTopicSet* set, std::uint16_t n);

// ---- Requests to the SMS server (resource 0x02) ----

constexpr std::uint8_t CB_ROUTING_TYPE_TOPICS = 8;
constexpr std::uint32_t CB_ROUTING_OFF_LENGTH = 11;
// The topics request 0x0B that removes the routing (11 bytes); a KMF
// message for the caller to send, null when no block is left.
std::uint8_t* cb_routing_off_build();
// The topics request 0x0B that adds the first min(count, 48) `topics` with
// the first min(language_count, 4) `languages`: 8 + 2n + l bytes.
std::uint8_t* cb_routing_on_build(const std::uint16_t* topics, std::uint16_t count, const std::uint8_t* languages,
                                  std::uint8_t language_count);
// Its length for `count` topics and `language_count` languages.
std::uint32_t cb_routing_on_length(std::uint16_t count, std::uint8_t language_count);

// ---- Pages ----

// A new page from a cell broadcast page message of the SMS server (0x0D or
// 0x10, a KMF message: its length bounds what is read) holding exactly one
// sub-block, the page 0x0E at byte 4; null (logged) for any other.
CbPage* cb_page_from_kmf(const std::uint8_t* msg);
// The same over `size` bytes of a message.
CbPage* cb_page_from_bytes(const std::uint8_t* msg, std::size_t size);
// The page's text (a new string, at most 93 characters); text 2718 for an
// alphabet without text.
ucs2_char* cb_page_text(const CbPage* page);
// The text of a copy of the page (the page is not changed).
ucs2_char* cb_page_copy_text(const CbPage* page);
// Page number - 1 and the number of pages when both halves of the page
// parameter are non-zero; else page 0 of 1.
std::uint8_t cb_page_index(std::uint8_t parameter);
std::uint8_t cb_page_total(std::uint8_t parameter);
// Decides whether a received page is new and stores it: `store` tells
// whether it was stored, `first` whether it is the first stored page of its
// message.
void cb_page_accept(const CbPage* page, std::uint8_t* store, std::uint8_t* first);

// Reception contexts (12 bytes, cb_mm.h): by their first 9 bytes {32-bit
// cell identity, 16-bit location area code, 3-byte network code}.
constexpr std::uint8_t CB_POSITION_OTHER_NETWORK = 0;
constexpr std::uint8_t CB_POSITION_OTHER_AREA = 1;
constexpr std::uint8_t CB_POSITION_OTHER_CELL = 2;
constexpr std::uint8_t CB_POSITION_SAME_CELL = 3;
std::uint8_t cb_position_compare(const std::uint8_t* a, const std::uint8_t* b);

// The first sub-block with `id` of a KMF message (its length bounds the
// walk): their count is the byte at offset descriptor[0], the first starts
// at offset descriptor[1], each is as long as its length byte says. Null
// when there is none.
const std::uint8_t* cb_subblock_find(const std::uint8_t* msg, const std::uint8_t* descriptor, std::uint8_t id);
// The same over `size` bytes.
const std::uint8_t* cb_subblock_find_in(const std::uint8_t* msg, std::size_t size, const std::uint8_t* descriptor,
                                        std::uint8_t id);

// ---- The reading view ----

// The reading view's position, owned by the application: the current topic
// is topics->ids[topic_index], the current message code
// codes->ids[message_index].
struct CbReadingState {
    const CbTopicList* topics;
    const CbTopicList* codes;
    std::uint16_t topic_index;
    std::uint16_t message_index;
    std::uint8_t page_index;
    std::uint8_t shown;  // the current page was read from the store
};

// The current page's text (a new string): the page followed by LF and text
// 1699 on the last page; text 2654 for a missing page with a later one
// stored; text 1700 (the position then on the last page) for a missing page
// without. Null when the message has no pages.
ucs2_char* cb_read_page_text(CbReadingState* state, bool mark_read);
bool cb_read_first(CbReadingState* state);
bool cb_read_next(CbReadingState* state);
bool cb_read_previous(CbReadingState* state);
bool cb_read_last(CbReadingState* state);
// True when the message has a page and every page is stored.
bool cb_message_complete(std::uint16_t topic, std::uint16_t code);
// The text of a stored page (a new string), null when it is not stored.
ucs2_char* cb_page_read_text(std::uint16_t topic, std::uint16_t code, std::uint8_t page_index, bool mark_read);

// ---- Other ----

constexpr std::uint16_t CB_ALERT_TONE = 44;
// The tone server's play request of the alert tone.
void cb_alert_tone_play(void* sender);
// Menu item requests (resource 0x18), sent for `sender`.
void cb_menu_item_enable(void* sender, std::uint16_t item, std::uint8_t flag);
void cb_menu_item_attr_set(void* sender, std::uint16_t item, std::uint8_t attribute, const void* value);
void cb_menu_req0c_send(void* sender, std::uint16_t a, std::uint16_t b);
// Attribute 9: the menu action record of an on or off item; attribute 2:
// text 2792 (on) or 2757 (off).
void cb_menu_item_state_set(void* sender, std::uint16_t item, bool on);
// The action records cb_menu_item_state_set hands the menu server (ten
// 16-bit values each).
const std::uint16_t* cb_menu_action_record(bool on);
// The decimal digits of `value` (at least one), left-padded with `pad` to
// `width` characters, into `text` (room for max(width, 10) + 1).
void cb_number_to_text(std::uint32_t value, std::uint8_t width, ucs2_char pad, ucs2_char* text);
// New strings: the first `n` characters of a text, the whole text, a + b
// (a and b, new strings themselves or null, are freed).
ucs2_char* cb_text_dup_n(const ucs2_char* text, std::uint32_t n);
ucs2_char* cb_text_dup(const ucs2_char* text);
ucs2_char* cb_text_join(ucs2_char* a, ucs2_char* b);
// Puts `block` into the application object's holder `*holder`, freeing the
// block held before.
void cb_state_attach(void** holder, void* block);

// ---- The index ----

constexpr std::uint16_t CB_INDEX_CODE = 682;
constexpr std::uint32_t CB_INDEX_LINE_MAX = 40;  // characters kept without CR LF
constexpr std::uint8_t CB_INDEX_LIST_MAX = 30;

// Where a reader takes the texts of the index message's pages: the page
// store, unless a source is given (`page_text` answers a new string, or null
// for a page that cannot be read).
struct CbIndexPageSource {
    ucs2_char* (*page_text)(void* context, std::uint16_t topic, std::uint8_t page_index, bool mark_read);
    void* context;
};

struct CbIndexReader {
    std::uint16_t topic;
    std::uint8_t mark_read;
    std::uint8_t page_count;  // pages of the index message
    std::uint8_t pages_read;
    ucs2_char* text;          // read, not yet returned (owned)
    std::uint8_t ok;          // 0 after a page could not be read
    std::uint8_t no_more;     // every page was read
    CbIndexPageSource source; // page_text null: the page store
};

// Entry types of a line.
constexpr std::int32_t CB_INDEX_NONE = 0;       // not an entry
constexpr std::int32_t CB_INDEX_LAST = 1;       // ends without CR LF
constexpr std::int32_t CB_INDEX_TOPIC = 2;      // digits and a space
constexpr std::int32_t CB_INDEX_BRANCH = 3;     // no digits, a space
constexpr std::int32_t CB_INDEX_REFERENCE = 4;  // digits and a full stop: a further index message

struct CbIndexEntry {
    std::int32_t type;
    std::uint32_t number;
    ucs2_char* prefix;  // owned
    ucs2_char* text;    // owned
};

struct CbIndexList {
    std::uint8_t count;
    ucs2_char* lines[CB_INDEX_LIST_MAX];  // owned
};

// A reader before the first line of the index message of `topic` (null
// when no block is left); freed with its text.
CbIndexReader* cb_index_reader_new(std::uint16_t topic, bool mark_read);
// A reader over pages given by `source` (the page count given too).
CbIndexReader* cb_index_reader_new_from(std::uint16_t topic, bool mark_read, std::uint8_t page_count,
                                        CbIndexPageSource source);
void cb_index_reader_free(CbIndexReader* reader);
// The next line with its CR LF (a new string), or null: a page could not be
// read, more than 40 characters came without CR LF, or no data is left.
ucs2_char* cb_index_read_line(CbIndexReader* reader);
// True when `text` holds CR LF: `line` gets the text up to and including the
// first CR LF, `rest` the remainder (new strings).
bool cb_index_line_split(const ucs2_char* text, ucs2_char** line, ucs2_char** rest);
// Reads the first line: true when it is the version line "EI1" CR LF.
bool cb_index_version_ok(CbIndexReader* reader);
// True when `code` is 682, every page of the message is stored and it
// starts with the version line.
bool cb_index_valid(std::uint16_t topic, std::uint16_t code);
// True when the reading state's current topic is 0 and one of its message
// codes forms a valid index with it.
bool cb_index_available(const CbReadingState* state);
// True for a topic, branch or reference line ending with CR LF: the entry
// then owns its prefix and text (cb_index_entry_free); else nothing kept.
bool cb_index_entry_parse(const ucs2_char* line, CbIndexEntry* entry);
void cb_index_entry_free(CbIndexEntry* entry);
// The direct children of the branch `prefix` (the top level when it is
// empty or null) into `list`; the reader must be past the version line.
// False at a line that does not parse or a prefix line that is no branch;
// else the reader's ok flag.
bool cb_index_children(CbIndexReader* reader, const ucs2_char* prefix, CbIndexList* list);
// Frees the list's lines and empties it.
void cb_index_list_clear(CbIndexList* list);
// Topic 0 and every topic that a reachable index message refers to.
void cb_index_topics_collect(CbTopicList* list);
// Text 1703 for topic 0; the name of the topic's settings record; else the
// number with three digits ("005").
ucs2_char* cb_topic_name(std::uint16_t topic);
// Text 1702 for topic 0; else the name followed by a colon.
ucs2_char* cb_topic_label(std::uint16_t topic);

// ---- The names the cell broadcast applications call ----

inline bool cb_lang_codes(const CbLanguageSelection* selection, std::uint8_t* filter, std::uint8_t** codes) {
    return cb_lang_codes_get(selection, filter, codes);
}
inline std::uint8_t* cb_routing_topics_build(const std::uint16_t* topics, std::uint16_t count,
                                             const std::uint8_t* languages, std::uint8_t language_count) {
    return cb_routing_on_build(topics, count, languages, language_count);
}
inline CbPage* cb_page_record_from_ind(const std::uint8_t* msg) { return cb_page_from_kmf(msg); }
inline void cb_tone_play(void* sender) { cb_alert_tone_play(sender); }
inline bool cb_index_item_parse(const ucs2_char* line, CbIndexEntry* entry) { return cb_index_entry_parse(line, entry); }
inline bool cb_index_read_level(CbIndexReader* reader, const ucs2_char* prefix, CbIndexList* list) {
    return cb_index_children(reader, prefix, list);
}
inline void cb_index_topic_ids(CbTopicList* list) { cb_index_topics_collect(list); }
