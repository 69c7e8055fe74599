// Cell broadcast routing in the SMS server: topics (0x0B) and typed
// routing (0x0E) requests, pages (0xC83, 0xC84) routed as 0x0D and 0x10,
// the SIM card's data download.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

constexpr std::size_t SMS_SRV_CB_SIM_IDS = 5;

struct SmsSrvCbTopicEntry;
struct SmsSrvCbTypedEntry;

struct SmsSrvCbContext {
    std::uint8_t operation, routing_type, topic_list_flag, request_tid;
    std::uint8_t id_count, language_count;
    const std::uint8_t* languages;
    std::uint8_t page_id_high, page_id_low, serial_high, serial_low, page_parameter, page_dcs;
    std::uint8_t page_language;
    std::uint16_t client_address;
    SmsSrvCbTopicEntry* topics;
    SmsSrvCbTypedEntry* typed;
    SmsSrvCbTopicEntry* matched_topic;
    SmsSrvCbTypedEntry* matched_typed;
    const std::uint8_t* page_content;
    std::uint8_t ids[96];  // 48 high bytes, then 48 low bytes
    std::uint8_t download_match;
    // The SIM card's identifiers for data download.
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
