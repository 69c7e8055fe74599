// The cell broadcast storage of the UI task: the page store (up to 75
// received pages in permanent memory group 0xA2 with a RAM table of page
// headers, unread counters, the current message view and the reception
// context), the topics read from the SIM card, and the cell broadcast
// application's topic and settings records (groups 0xA1 and 0xA3).
//
// Plain functions called in the UI task; the page store's and the topics'
// RAM state are module variables, empty at power-on (nothing reads the page
// records back: records left in group 0xA2 from before are deleted at the
// store's first use). Programming errors (a page index of 75 or more, an
// invalid header where a valid one is required, a page of a message at 15
// or more, a SIM topic position beyond the count) are reported as failed
// assertions naming msg/sms/cb/cb_mm, and the call then has no effect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cb_lib.h"
#include "ucs2.h"

// ---- The page store ----

constexpr std::uint8_t CB_PAGE_GROUP = 0xA2;
constexpr std::uint16_t CB_MAX_STORED_PAGES = 75;
constexpr std::uint8_t CB_MAX_PAGE_COUNT = 15;  // pages of one message
constexpr std::uint16_t CB_PAGE_NONE = 0xFFFF;
constexpr std::size_t CB_CONTEXT_SIZE = 12;

// A stored page (group 0xA2, record = page index 0 to 74).
struct CbPageRecord {
    std::uint8_t context[CB_CONTEXT_SIZE];  // the reception context when stored
    std::uint16_t serial;                   // host order
    std::uint16_t message_id;               // host order
    std::uint8_t dcs;
    std::uint8_t page;
    std::uint8_t content[CB_PAGE_CONTENT_BYTES];
};
static_assert(sizeof(CbPageRecord) == 100);

// Read states of a page.
constexpr std::uint8_t CBMM_RS_UNREAD = 0;  // new
constexpr std::uint8_t CBMM_RS_SEEN = 1;    // announced to the user
constexpr std::uint8_t CBMM_RS_READ = 2;

// A page header: the message identifier and bit fields (bit 0 valid, bits
// 1-2 read state, bit 3 class 0, bits 4-13 message code).
struct CbPageHeader {
    std::uint16_t message_id;
    std::uint32_t bits;
};
constexpr bool ph_is_valid(const CbPageHeader& h) { return (h.bits & 1u) != 0; }
constexpr std::uint8_t ph_read_state(const CbPageHeader& h) { return static_cast<std::uint8_t>(h.bits >> 1 & 3u); }
constexpr bool ph_is_class0(const CbPageHeader& h) { return (h.bits & 8u) != 0; }
constexpr std::uint16_t ph_code(const CbPageHeader& h) { return static_cast<std::uint16_t>(h.bits >> 4 & 0x3FFu); }

// What cbmm_page_lookup found of a page's message.
struct CbPageLookup {
    std::uint8_t context[CB_CONTEXT_SIZE];  // of a stored page of the message
    std::uint16_t serial;                   // its serial number
    std::uint8_t other_code;    // a page of the identifier with another code is stored
    std::uint8_t same_message;  // a page of the message is stored
    std::uint8_t page_present;  // this page of the message is stored
};

// Stores a page: 1, or 0 when the permanent memory refuses (the store then
// unchanged).
std::uint8_t cbmm_page_store(const CbPage* page);
std::uint8_t cbmm_is_full();
// Removes one page to make room: the first read page in arrival order; with
// `remove_unread_class0` set and no read page, the oldest ordinary page
// (seen before unread), else the oldest class-0 page (seen before unread).
// 1 when a page was removed.
std::uint8_t cbmm_make_room(std::uint8_t remove_unread_class0);
void cbmm_page_lookup(std::uint16_t message_id, std::uint16_t code, std::uint8_t parameter, CbPageLookup* lookup);
// Makes the message the current one: 1 when it has stored pages.
std::uint8_t cbmm_message_select(std::uint16_t message_id, std::uint16_t code);
// The message's number of pages, 0 when none is stored.
std::uint8_t cbmm_message_page_count(std::uint16_t message_id, std::uint16_t code);
// 1 (and the page index when `index` is given) when page `page` (0 to 14)
// of the message is stored.
std::uint8_t cbmm_page_present(std::uint16_t message_id, std::uint16_t code, std::uint8_t page,
                               std::uint16_t* index = nullptr);
// Copies the stored page into `out`; with `mark_read` every page of the
// message is read first. 1 on success.
std::uint8_t cbmm_page_read(std::uint16_t message_id, std::uint16_t code, std::uint8_t page, std::uint8_t mark_read,
                            CbPage* out);
std::uint8_t cbmm_message_mark_read(std::uint16_t message_id, std::uint16_t code);
void cbmm_message_remove(std::uint16_t message_id, std::uint16_t code);
void cbmm_topic_remove(std::uint16_t message_id);
// Removes every page (group 0xA2 cleared); 1 when the group was cleared.
std::uint8_t cbmm_clear_all();
// Add to the library's lists (cb_lib.h): the identifiers of the stored
// pages, the codes of one identifier (both sorted, without duplicates,
// pages read left out with `skip_read`), the (identifier, code) pairs of
// the class-0 pages not read.
void cbmm_topics_list(std::uint8_t skip_read, CbTopicList* list);
void cbmm_codes_list(std::uint16_t message_id, std::uint8_t skip_read, CbTopicList* list);
void cbmm_class0_unread_list(CbTopicList* ids, CbTopicList* codes);
// Every unread page (only class-0 ones with `class0_only`) becomes seen.
void cbmm_mark_unread_seen(std::uint8_t class0_only);
std::uint8_t cbmm_has_unread();
std::uint8_t cbmm_has_unread_class0();
// The reception context copied into each new page record.
void cbmm_context_set(const std::uint8_t* context);
const std::uint8_t* cbmm_context_get();

// The read-state order: 1 when `a` is further on than `b` (unread, seen,
// read).
std::uint8_t cbmm_rs_later(std::uint8_t a, std::uint8_t b);

// The store's view, for the reading lists and tests.
const CbPageHeader* cbmm_page_header(std::uint16_t index);
// The pages in arrival order, oldest first (`count` gets their number).
const std::uint16_t* cbmm_arrival_order(std::uint16_t* count);
std::uint16_t cbmm_unread_count(bool class0);

// The whole message as one text (a new string): the texts the reader visits
// from its first page on, as cb_read_page_text gives them.
ucs2_char* cb_message_text_join(CbReadingState* reader, bool mark_read = false);

// A list of messages to step through: identifier and code lists (pair lists
// in mode 1), the current identifier's index and a position in the code
// list.
struct CbMessageList {
    const CbTopicList* ids;
    const CbTopicList* codes;
    std::uint16_t id_index;
    std::uint16_t position;
    std::uint8_t mode;
};
// Moves the position on to the next code whose message has stored pages;
// 0 (position unchanged) when there is none.
std::uint8_t cb_message_list_next(CbMessageList* list);

// ---- Topics of the SIM card ----

constexpr std::uint8_t CBMM_SIM_TOPICS_MAX = 15;

std::uint8_t cbmm_sim_topic_count();
std::uint16_t cbmm_sim_topic_get(std::uint8_t i);
// 1 when added; 0 when present or 15 are held.
std::uint8_t cbmm_sim_topic_add(std::uint16_t topic);
void cbmm_sim_topic_remove_at(std::uint8_t i);
std::uint8_t cbmm_sim_topic_has(std::uint16_t topic);
// Its position, or the count when absent.
std::uint8_t cbmm_sim_topic_find(std::uint16_t topic);

// ---- Topic and settings records ----

constexpr std::uint8_t CB_TOPIC_GROUP = 0xA1;
constexpr std::uint8_t CB_SETTINGS_GROUP = 0xA3;
constexpr std::uint16_t CB_TOPICS_MAX = 20;
constexpr std::uint32_t CB_TOPIC_NAME_CHARS = 11;  // terminator included
constexpr std::uint16_t CB_RECORD_NONE = 0xFFFF;

// A topic (group 0xA1, 32 bytes).
struct CbTopicRecord {
    std::uint32_t sequence;  // creation order, host order
    std::uint16_t topic;     // message identifier, host order
    ucs2_char name[CB_TOPIC_NAME_CHARS];
    std::uint8_t selected;   // 1: selected for reception
    std::uint8_t unused[3];
};
static_assert(sizeof(CbTopicRecord) == 32);

// The settings record (group 0xA3, record 0, 8 bytes).
struct CbSettingsRecord {
    std::uint32_t settings;  // as the application gives it, host order
    std::uint8_t bitmap[3];  // languages: bit k selects language index k
    std::uint8_t zero;
};
static_assert(sizeof(CbSettingsRecord) == 8);

std::uint8_t cb_topic_count(std::uint16_t* count);
std::uint8_t cb_record_read(std::uint16_t index, CbTopicRecord* record);
// 1 and the record (with its index when `index` is given) of the first
// topic record of `topic`; 0 and index 0xFFFF when there is none.
std::uint8_t cb_record_find(std::uint16_t topic, CbTopicRecord* record, std::uint16_t* index);
// A new topic with the next sequence number (written into `record` too);
// 0 when 20 topics exist or the permanent memory refuses.
std::uint8_t cb_topic_create(CbTopicRecord* record);
// Replaces the record at `index`: with `renew` it gets the next sequence
// number, else it keeps the stored one.
std::uint8_t cb_topic_write(std::uint16_t index, CbTopicRecord* record, std::uint8_t renew);
std::uint8_t cb_topic_delete(std::uint16_t index);
// 1 when a selected topic record of `topic` exists or it is a SIM topic.
std::uint8_t cb_topic_is_selected(std::uint16_t topic);
// The record indexes in creation order (a new array, freed with
// sms_buf_free; none for no topics) and, when `selected` is given, a set of
// `count` bits telling which of them are selected. 0 (count 0, no array)
// when the permanent memory refuses.
std::uint8_t cb_topic_list(std::uint16_t** indexes, CbTopicSet* selected, std::uint16_t* count);
std::uint8_t cb_settings_write(std::uint32_t settings, const CbLanguageSelection* languages);
// A missing or unreadable record gives settings 1 and only bit 0; the
// selection's count is the number of bits set among bits 1 to 16.
std::uint8_t cb_settings_read(std::uint32_t* settings, CbLanguageSelection* languages);
void cb_topic_set_copy(CbTopicSet* destination, const CbTopicSet* source);
std::uint8_t cb_topic_set_equal(const CbTopicSet* a, const CbTopicSet* b);

// ---- Power-on ----

// The RAM state as at power-on: the page store empty (its records in group
// 0xA2 deleted again at the next use), no SIM topics, a cleared reception
// context, the topics' sequence counter not yet known.
void cbmm_power_on();

// ---- The names the cell broadcast applications call ----

inline std::uint8_t cb_sim_topic_add(std::uint16_t topic) { return cbmm_sim_topic_add(topic); }
inline std::uint8_t cb_sim_topic_find(std::uint16_t topic) { return cbmm_sim_topic_find(topic); }
inline std::uint16_t cb_sim_topic_get(std::uint8_t i) { return cbmm_sim_topic_get(i); }
inline void cb_sim_topic_remove(std::uint8_t i) { cbmm_sim_topic_remove_at(i); }
inline std::uint8_t cb_topic_subscribed(std::uint16_t topic) { return cb_topic_is_selected(topic); }
