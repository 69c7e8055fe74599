// The cell broadcast application's instance record, its wait states, its
// own events and the operations its flows share (the service and routing
// core in cb_app.cpp, the topic, language and SIM-topic flows in
// cb_topics.cpp, the reading flows in cb_read.cpp and cb_read_index.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mslist_deleg.h"
#include "cb_app.h"
#include "cb_lib.h"
#include "cb_mm.h"
#include "confq_deleg.h"
#include "gen_app.h"
#include "opt_app.h"
#include "panel.h"
#include "query_deleg.h"
#include "sm_runtime.h"

struct CbBrowseState;  // the reading flows' state (cb_read_state.h)

// ---- Wait states ----
enum : std::uint8_t {
    CB_ST_NONE = 0,
    CB_ST_MSLIST = 1,
    CB_ST_READER = 2,
    CB_ST_IDLE = 3,
    CB_ST_ROUTING = 4,
    CB_ST_DIALOG_END = 5,
    CB_ST_QUERY = 6,
    CB_ST_NET_STATUS = 7,
    CB_ST_PACKET_STATUS = 8,
    CB_ST_CONFIRM = 9,
    CB_ST_OPTIONS = 10,
    CB_ST_OPTIONS_END = 11,
    CB_ST_SIM_IMSI = 12,
    CB_ST_VAREK_IDS = 13,
    CB_ST_VAREK_SIZE = 14,
    CB_ST_VAREK_KEY = 15,
    CB_ST_SIM_TOPICS = 16,
    CB_ST_SIM_TOPICS_SIZE = 17,
    CB_ST_SIM_SERVICES = 18,
    CB_ST_SIM_PCN_DATA = 19,
    CB_ST_USE_DETAILS = 21,
    CB_ST_CELL_QUERY = 22,
    CB_ST_DISABLED = 23,
    CB_ST_SIM_TOPICS_WRITE = 24,
    CB_ST_WAIT_SIM = 25,
};

// ---- Own events ----
constexpr std::uint16_t CB_EV_MENU_VALUE = 0x8462;     // (item, message)
constexpr std::uint16_t CB_EV_MENU_OBSERVED = 0x8463;  // (item, message)
constexpr std::uint16_t CB_EV_CELL_IND = 0x8472;       // (indication)
constexpr std::uint16_t CB_EV_NET_STATUS_IND = 0x8473; // (indication)
constexpr std::uint16_t CB_EV_PAGE_IND = 0x8474;       // (indication)
constexpr std::uint16_t CB_EV_FACTORY_RESET = 0x8476;  // (indication)
constexpr std::uint16_t CB_EV_SIM_IND = 0x8477;        // (indication)
// The routing update has ended (x1: 1 success, 0 failure): the flow that
// ran it goes on (CbApp::flow).
constexpr std::uint16_t CB_EV_ROUTING_DONE = 0x8478;
// The options list ended (0x9055) with the remembered choice: x1 the event
// (0x9052, 0x9053 or 0x9054), x2 the chosen item.
constexpr std::uint16_t CB_EV_OPTIONS_DONE = 0x8479;

// ---- Flows: which one the delegates' results and the routing's end go to ----
enum : std::uint8_t {
    CB_FLOW_NONE = 0,
    CB_FLOW_STARTUP,
    CB_FLOW_SERVICE,        // 689, 690, 691
    CB_FLOW_FACTORY_RESET,
    CB_FLOW_LANGUAGES,      // 694
    CB_FLOW_TOPIC_LIST,     // 695
    CB_FLOW_TOPIC_ADD,      // 696
    CB_FLOW_TOPIC_EDIT,     // 697
    CB_FLOW_TOPIC_DELETE,   // 698
    CB_FLOW_SIM_ADD,        // 700
    CB_FLOW_SIM_REMOVE,     // 701
    CB_FLOW_READ,           // 693, the notifications' openings, the topic index (cb_read.h)
};

// ---- Routing contexts: the note the routing update's end shows ----
enum : std::uint8_t {
    CB_CTX_STORED = 0,       // start-up, languages, topic and SIM-topic changes: none
    CB_CTX_ON,               // 689 with topics: 1718
    CB_CTX_ON_INDEX,         // 689 fallen back to the index: 1704
    CB_CTX_INDEX,            // 691: 1704
    CB_CTX_OFF,              // 690: 1717
    CB_CTX_STOP_TOPIC,       // stop receiving a topic: 1725 either way
    CB_CTX_FACTORY_RESET,    // none
};

// ---- Notes ----
enum : std::uint8_t { CB_NOTE_INFORMATION = 0, CB_NOTE_CONFIRMATION = 1, CB_NOTE_ERROR = 2 };

constexpr std::uint8_t CB_APP_STACK_CAPACITY = 11;
constexpr std::uint16_t CB_APP_TOPIC_NAMES = 48;
constexpr std::uint8_t CB_APP_NAME_CHARS = 10;
constexpr std::uint8_t CB_APP_NUMBER_CHARS = 3;
constexpr std::uint8_t CB_APP_CLASS0_CHARS = 39;

// The instance record.
struct cbApplication {
    GenApp g;
    SM_StateStackN<CB_APP_STACK_CAPACITY> stack;
    // The delegate or application started last of each kind.
    void* mslist;
    void* reader;
    void* dialog;         // the routing dialog
    void* confirm;
    void* options;
    void* query;
    void* use_details;
    MSLIST_RESULT* mslist_result;   // copy of the list's answer
    MSLIST_REQUEST* mslist_request;
    CbTopicRecord* topic;          // a topic being edited
    CbBrowseState* browse;         // the reading flows' state
    ucs2_char** topic_names;       // up to 48 names shown in the topic list
    ucs2_char* name;               // 10 characters and terminator
    ucs2_char* number;             // 3 digits and terminator
    OocWord* class0_block;         // {3, 0x30040002, class0_text}
    ucs2_char* class0_text;        // at most 39 characters
    std::uint8_t language_count;
    std::uint8_t language_mask[3];
    OptListDelegStart options_request;
    std::int16_t chosen_record;    // -1 none
    std::uint8_t in_service;
    std::uint8_t class0_shown;
    std::uint8_t new_shown;
    std::uint8_t indicator_owned;
    std::uint8_t topic_subscribed;
    std::uint8_t cell_known;
    std::uint8_t read_item_shown;
    std::uint8_t add_item_shown;
    std::uint8_t list_items_shown;
    std::uint8_t varek_loaded;
    std::uint8_t dialog_exists;
    std::uint32_t mode;
    ConfqDelegStart confirm_request;
    ucs2_char* indicator_text;
    OocWord indicator_block[3];
    void* request_block;           // the query request or the reader request
    void* reader_result;
    std::uint16_t* record_indexes; // shown in the edit and delete lists
    std::uint8_t* current_message;
    OocWord query_result;
    CbPage* current_page;
    void* menu_sender;
    const std::uint8_t* cell_ind;
    const std::uint8_t* status_ind;
    ucs2_char* class0_note_text;   // given to the routing dialog
    std::uint8_t chosen_item;
    std::uint8_t reader_position;
    std::uint8_t query_kind;       // 1 the number, 0 the name
    std::uint8_t sim_capacity;
    std::uint8_t confirm_answer;
    // ---- beyond the record's own list ----
    std::uint8_t flow;             // CB_FLOW_*
    std::uint8_t context;          // CB_CTX_* of the running routing update
    std::uint8_t packet_answer;    // the GPDS stub's byte 2
    std::uint8_t options_choice;   // 0x52, 0x53 or 0x54 of the options list's result
    std::uint8_t sim_items_shown;  // cached: 699, 700, 701 (bits 0, 1, 2)
    std::uint8_t items_known;      // bit 0: 695-698 sent; bit 1: 699-701 sent
    std::uint32_t routing_mode;    // the mode the routing update works on
    std::uint8_t routing_fallback; // the mode 0 fallback (2 in the service-on flow, else 1)
    std::uint8_t entry_duplicate;  // the other record of the typed id exists
    std::uint16_t entry_id;        // the typed topic id
    std::uint16_t duplicate_index; // that record's index
    std::uint8_t sim_saved[2 * CBMM_SIM_TOPICS_MAX + 1];  // the SIM topics before a write (count first)
    std::uint16_t sim_saved_ids[CBMM_SIM_TOPICS_MAX];
    std::uint8_t* pending_routing; // the request for the application's own send
    std::uint8_t flow_step;        // the step a flow waits in
};

extern const OocClass cbApplication_Class;
cbApplication* cb_app_of(void* o);

// ---- Shared operations (cb_app.cpp) ----

void cb_app_log(const char* what);
// A note of a kind with a text id or a text.
void cb_app_note(cbApplication* a, std::uint8_t kind, std::uint16_t text_id);
void cb_app_note_text(cbApplication* a, std::uint8_t kind, const ucs2_char* text);
// Menu server requests: an item shown or hidden, the end of a flow.
void cb_app_item_show(cbApplication* a, std::uint16_t item, bool shown);
void cb_app_menu_notify(cbApplication* a, std::uint16_t item);
// Item 693 by the pages stored (cached).
void cb_app_read_item(cbApplication* a, bool shown);
// Items 695 to 698 and 699 to 701 by the visibility rules (cached).
void cb_app_topic_items(cbApplication* a);
void cb_app_sim_items(cbApplication* a);
// The routing update (mode, context); its end comes to the flow as
// CB_EV_ROUTING_DONE.
void cb_app_routing_update(cbApplication* a, std::uint32_t mode, std::uint8_t context);
// The settings record written with the mode and the language mask.
void cb_app_settings_write(cbApplication* a);
// The notifications: the new-message one shown, all refreshed.
void cb_app_new_notification(cbApplication* a);
void cb_app_refresh_notifications(cbApplication* a);
// Every stored page deleted (item 693 hidden).
void cb_app_pages_clear(cbApplication* a);
// The delegates, created with the application as owner and started.
bool cb_app_options_start(cbApplication* a);  // with options_request
bool cb_app_confirm_start(cbApplication* a, std::uint16_t prompt);
// The flow's end: CB_ST_IDLE, no flow.
void cb_app_idle(cbApplication* a);
// The wait state a flow enters (CB_ST_*).
void cb_app_wait(cbApplication* a, std::uint8_t state);
// A topic saved: a record with its id is overwritten keeping its sequence
// number, else created. False when refused.
bool cb_app_topic_save(cbApplication* a, CbTopicRecord* record);
// A topic id as 3 digits with leading zeros (room for 11 characters).
void cb_app_id_text(std::uint16_t id, ucs2_char* text);
// A copy of a text (a phone memory block), null without memory.
ucs2_char* cb_app_text_copy(const ucs2_char* text);
void cb_app_text_free(ucs2_char*& text);

// The delegates' create functions; a test may put its own in their place
// (null: the real one).
using CbAppCreate = void* (*)(OocWord object, void* owner);
struct CbAppDelegates {
    CbAppCreate mslist, query, confirm, options, reader, use_details, dialog;
};
void cb_app_delegates_use(const CbAppDelegates* delegates);
const CbAppDelegates* cb_app_delegates();

// ---- The flows of cb_topics.cpp ----
void cb_topics_menu(cbApplication* a, std::uint16_t item);
// The flows' events (0x9AB1, 0x9092, 0x9093, 0x9085, CB_EV_OPTIONS_DONE,
// CB_EV_ROUTING_DONE, the SIM's 0x40 to the write).
void cb_topics_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3);
// The SIM's reply to the write of the topic ids.
void cb_topics_sim_written(cbApplication* a, const std::uint8_t* reply, std::uint32_t size);
// Frees what the flows hold (buffers, lists).
void cb_topics_free(cbApplication* a);
