// SIM start-up and the memory-capacity procedures of the SMS server.
#pragma once

#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

struct SmsSrvMemoryCtx {
    std::uint8_t startup_running;
    std::uint8_t startup_again;
    std::uint8_t memavail_origin;  // 0 none, 1 the SMS memory server, 2 a client
    std::uint8_t memavail_result;  // 0 done, 3 failure
    std::uint8_t param_set;        // the set being read at start-up
};

void sms_srv_memory_reset(SMS_Server* server);
// Idle-state 0xED from resource 0x09.
std::int16_t sms_srv_startup_start(SMS_Server* server, std::uint8_t* payload, SmsSrvInput input);
// Idle-state 0x1E (byte 2 = 0) from a client, 0x0B from resource 0x14.
std::int16_t sms_srv_memavail_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
std::int16_t sms_srv_memory_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                 SmsSrvInput input, std::int16_t state);
// The memory flag update, entered after a received message (report_cause 1
// or 2 goes back to the routed message), after an accepted RP-SMMA and from
// the memory available procedure (report_cause 3); the next state.
std::int16_t sms_srv_memory_flag_update(SMS_Server* server);
// Reads the SIM card's SMS status into the server (a reply of 0xBC 0x54),
// or the settings record copy when the reply failed; false when neither.
bool sms_srv_sms_status_take(SMS_Server* server, const std::uint8_t* reply, std::size_t n);
