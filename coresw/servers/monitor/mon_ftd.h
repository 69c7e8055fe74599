// The field test display: an engine of numbered test values that a client
// reads once or is sent again every period of the item, with up to 8
// subscribers, a delta list of due items and one refresh timer; and the
// monitor's table of items.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t MON_FTD_NONE = 0xFFFF;
constexpr unsigned MON_FTD_SLOTS = 8;
constexpr std::uint16_t MON_FTD_STOP_ALL = 0x0001;

// A value function fills the sub-block (id and length byte are the
// engine's): kinds 0, 5, 9 byte 3; kind 1 bytes 4..5; kind 2 bytes 4..7;
// kinds 6, 7 bytes 3..7; kinds 3 and 8 the data from byte 4 (up to `room`
// bytes), answering its length; kind 4 the whole sub-block, answering its
// length. A negative answer: not available.
using MonFtdValue = int (*)(std::uint16_t id, std::uint8_t* sub_block, std::uint32_t room);

struct MonFtdItem {
    std::uint16_t id;
    std::uint8_t kind;
    std::uint8_t modes;  // bit 0 mode 4, bit 1 mode 2, bit 2 mode 1
    std::uint16_t period;
    MonFtdValue value;
};

struct MonFtdEngine;

// What the engine needs of its server: replies to proxies, proxies kept and
// released, and the refresh timer.
struct MonFtdOps {
    void (*send)(MonFtdEngine* engine, void* proxy, const std::vector<std::uint8_t>& payload);
    void* (*keep)(MonFtdEngine* engine, void* proxy);  // a duplicate that outlives the request
    void (*release)(MonFtdEngine* engine, void* proxy);
    bool (*same)(MonFtdEngine* engine, void* a, void* b);  // the same requester
    void (*timer_start)(MonFtdEngine* engine, std::uint16_t ticks);
    void (*timer_stop)(MonFtdEngine* engine);
    std::uint16_t (*timer_remaining)(MonFtdEngine* engine);
};

struct MonFtdEngine {
    void* server = nullptr;      // the server that answers (framework ops)
    std::uint32_t timer = 0;     // its refresh timer (framework ops)
    const MonFtdItem* items = nullptr;
    std::uint16_t count = 0;
    const MonFtdOps* ops = nullptr;
    struct State {
        std::uint16_t next;
        std::uint16_t delta;
        std::uint8_t bits;
    };
    std::vector<State> state;
    std::uint16_t head = MON_FTD_NONE;
    void* slot_proxy[MON_FTD_SLOTS] = {};
    void* slot_kept[MON_FTD_SLOTS] = {};
    std::uint8_t subscribers = 0;
    std::uint8_t indications = 0;
};

void mon_ftd_init(MonFtdEngine* engine, const MonFtdItem* items, std::uint16_t count, const MonFtdOps* ops);
// A data request {transaction, 0xF0, 4, n, ids}: the response is sent to the
// requester, periodic items subscribed.
void mon_ftd_data_req(MonFtdEngine* engine, const std::uint8_t* request, std::uint32_t length, void* requester);
// A stop request {transaction, 0xF0, 8, n, ids}.
void mon_ftd_data_ind_req(MonFtdEngine* engine, const std::uint8_t* request, std::uint32_t length, void* requester);
// The refresh timer expired.
void mon_ftd_timer_expired(MonFtdEngine* engine);
std::uint16_t mon_ftd_item_find(const MonFtdEngine* engine, std::uint16_t id);
std::uint8_t mon_ftd_item_kind(const MonFtdEngine* engine, std::uint16_t id);
// Releases every subscriber (finalisation).
void mon_ftd_clear(MonFtdEngine* engine);

// ---- In a framework server ----
// The engine of a server object: replies sent by the server, proxies
// duplicated and released with the framework's events, a one-shot refresh
// timer of the server's task.
void mon_ftd_server_init(MonFtdEngine* engine, void* server, const MonFtdItem* items, std::uint16_t count);
// A timer expiry of the server: the refresh pass when it is the engine's.
void mon_ftd_server_timer(MonFtdEngine* engine, std::uint32_t handle);
void mon_ftd_server_stop(MonFtdEngine* engine);
void mon_ftd_server_delete(MonFtdEngine* engine);

// ---- The monitor's items ----
const MonFtdItem* mon_ftd_table(std::uint16_t* count);
// The field-test mode (the product mode query of kind 1) as a table bit.
std::uint8_t mon_ftd_mode_bit();
// The monitor's set-up: the field-test records of group 0xC1 and the reset
// counters by the last reset reason.
void mon_ftd_setup();

// ---- Relayed items ----
// Items of high byte 0x0E, 0xFF and 0xFE belong to a peer behind link
// resource 0xD7, item 0x0F28 needs the time server's date. A request that
// needs them is kept with a duplicate of its requester's proxy until the
// answer comes (keys 0xD719, 0xD71D, 0x190B) or MON_FTD_RELAY_TICKS pass;
// then the engine answers it.
constexpr std::uint16_t MON_FTD_RELAY_TICKS = 600;
constexpr unsigned MON_FTD_RELAY_PEER = 0;  // timer of the link peer
constexpr unsigned MON_FTD_RELAY_TIME = 1;  // timer of the time server
struct MonFtdRelayOps {
    // The payload to resource 0xD7 as a link message: true when taken.
    bool (*link_send)(const std::vector<std::uint8_t>& payload);
    // The time request to resource 0x19: true when taken.
    bool (*time_send)();
    void (*timer_start)(unsigned which, std::uint16_t ticks);
    void (*timer_stop)(unsigned which);
};
void mon_ftd_relay_init(const MonFtdRelayOps* ops);
// True when the request was kept for a relay (the engine answers later).
bool mon_ftd_relay_data(MonFtdEngine* engine, const std::uint8_t* request, std::uint32_t length, void* requester);
// True when the stop request was relayed or answered here.
bool mon_ftd_relay_stop(MonFtdEngine* engine, const std::uint8_t* request, std::uint32_t length, void* requester);
// An answer of the peer or the time server by its key; false for other keys.
bool mon_ftd_relay_answer(MonFtdEngine* engine, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
// A relay timer expired: what it waited for is answered locally.
void mon_ftd_relay_timeout(MonFtdEngine* engine, unsigned which);
// Drops every kept request and proxy (finalisation).
void mon_ftd_relay_clear(MonFtdEngine* engine);
// Value functions of the relayed items and of 0x0F28.
int mon_ftd_relayed_value(std::uint16_t id, std::uint8_t* sub_block, std::uint32_t room);
int mon_ftd_time_reset_value(std::uint16_t id, std::uint8_t* sub_block, std::uint32_t room);
