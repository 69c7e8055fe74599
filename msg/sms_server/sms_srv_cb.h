// Cell broadcast routing in the SMS server: topics (0x0B) and typed
// routing (0x0E) requests, pages (0xC83, 0xC84) routed as 0x0D and 0x10,
// the SIM card's data download.
//
// A client registers message identifiers either as a topic routing (0x0B,
// one entry per client, pages as 0x0D) or as a typed routing (0x0E, items
// per client, pages as 0x10). The network is told which identifiers to
// listen to with the topic primitives 0xC8F to 0xC92. A page whose
// identifier the SIM card lists for data download goes to the card instead.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

constexpr std::size_t SMS_SRV_CB_SIM_IDS = 5;
constexpr std::size_t SMS_SRV_CB_LANGUAGES = 4;   // language bytes kept of a request
constexpr std::size_t SMS_SRV_CB_PAGE = 88;          // a page of the network (GSM 03.41)
constexpr std::size_t SMS_SRV_CB_DOWNLOAD_LENGTH = 94;  // the SIM card's data download request
constexpr std::uint8_t SMS_SRV_CB_DOWNLOAD_TID = 0x71;

// Routing types (of a page, from its coding scheme; of a request, as given).
constexpr std::uint8_t SMS_SRV_CB_TYPE_LANGUAGE = 8;  // the type whose pages and requests carry a language
constexpr std::uint8_t SMS_SRV_CB_TYPE_ALL = 11;      // stands for every type
constexpr std::uint8_t SMS_SRV_CB_TYPE_NO_ALL = 3;    // the one type 11 does not take
// Languages of a page.
constexpr std::uint8_t SMS_SRV_CB_LANGUAGE_OTHER = 15;

// Kinds of a topic entry, from the request's topic-list flag and count.
enum SmsSrvCbTopicKind : std::uint8_t {
    SMS_CB_KIND_LISTED = 1,    // flag 0: the pages of the listed identifiers
    SMS_CB_KIND_EXCEPT = 2,    // flag 1: the pages of every identifier not listed
    SMS_CB_KIND_ALL = 3,       // flag 1, no identifiers: every page
    SMS_CB_KIND_ANY_FLAG = 4,  // any other flag: every page
};

// One client's topic routing; a doubly linked list in creation order.
struct SmsSrvCbTopicEntry {
    SmsSrvCbTopicEntry* prev;
    SmsSrvCbTopicEntry* next;
    std::uint16_t client_address;
    std::uint8_t tid;  // of the client's last request
    std::uint8_t routing_type;
    std::uint8_t id_count;
    std::uint8_t language_count;
    std::uint8_t languages[SMS_SRV_CB_LANGUAGES];
    std::uint8_t kind;       // SmsSrvCbTopicKind
    std::uint8_t* id_high;   // id_count bytes; one block with id_low
    std::uint8_t* id_low;
};

// One typed routing item.
struct SmsSrvCbItem {
    std::uint8_t routing_type;
    std::uint8_t id_high, id_low;
    std::uint8_t language_flag;  // 1 when a language is given
    std::uint8_t language;
};
static_assert(sizeof(SmsSrvCbItem) == 5);

// One client's typed routing; a doubly linked list.
struct SmsSrvCbTypedEntry {
    SmsSrvCbTypedEntry* prev;
    SmsSrvCbTypedEntry* next;
    std::uint16_t client_address;
    std::uint8_t tid;  // of the client's last request
    std::uint8_t routing_type;
    std::uint8_t item_count;
    SmsSrvCbItem* items;
};

struct SmsSrvCbContext {
    std::uint8_t operation, routing_type, topic_list_flag, request_tid;
    std::uint8_t id_count, language_count;
    const std::uint8_t* languages;  // inside the request being served
    std::uint8_t page_id_high, page_id_low, serial_high, serial_low, page_parameter, page_dcs;
    std::uint8_t page_language;
    std::uint16_t client_address;
    SmsSrvCbTopicEntry* topics;
    SmsSrvCbTypedEntry* typed;
    SmsSrvCbTopicEntry* matched_topic;
    SmsSrvCbTypedEntry* matched_typed;
    const std::uint8_t* page_content;  // inside the page being routed
    std::uint8_t ids[96];  // 48 high bytes, then 48 low bytes
    std::uint8_t download_match;
    // The SIM card's identifiers for data download (0xFFFF an empty entry),
    // filled by the SIM start-up.
    std::uint8_t sim_id_count;
    std::uint16_t sim_ids[SMS_SRV_CB_SIM_IDS];
};

void sms_srv_cb_reset(SMS_Server* server);
// Idle-state 0x0B, 0x0E from resource 0x02; 0xC83, 0xC84.
std::int16_t sms_srv_cb_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
std::int16_t sms_srv_cb_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                             SmsSrvInput input, std::int16_t state);
// Frees the routing entries of both kinds with their identifier arrays.
void sms_srv_cb_free(SMS_Server* server);

// ---- The pure pieces ----

// The routing type of a page with coding scheme `dcs`.
std::uint8_t sms_srv_cb_routing_type(std::uint8_t dcs);
// The language of a page: from the coding scheme, or for dcs 0x10 and 0x11
// from the two 7-bit characters packed at the start of the content
// (`n` bytes; fewer than 2 give SMS_SRV_CB_LANGUAGE_OTHER).
std::uint8_t sms_srv_cb_language(std::uint8_t dcs, const std::uint8_t* content, std::size_t n);
// Byte 99 of a typed routing's topic block without a language, by routing
// type (0xFF for types above 11).
std::uint8_t sms_srv_cb_type_byte(std::uint8_t routing_type);
// A topics or routing request read within its `size` payload bytes.
struct SmsSrvCbRequest {
    std::uint8_t tid, operation, routing_type, topic_list_flag;
    std::uint8_t id_count;
    std::uint8_t language_count;   // as given
    const std::uint8_t* id_high;   // id_count bytes each
    const std::uint8_t* id_low;
    const std::uint8_t* languages;  // language_count bytes
};
// False when the fixed part, the identifiers or the language bytes pass the
// payload (the request is answered status 2).
bool sms_srv_cb_request_parse(const std::uint8_t* payload, std::size_t size, SmsSrvCbRequest* out);
// The kind of a topic entry for a request's topic-list flag and count.
std::uint8_t sms_srv_cb_topic_kind(std::uint8_t flag, std::uint8_t id_count);
