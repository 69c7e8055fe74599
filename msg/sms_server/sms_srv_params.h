// SMS parameter sets and the server settings of the SMS server: requests
// 0x12, 0x14, 0x16, 0x18, 0x1A and the NVD indication 0x09 (byte 2 = 12).
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

constexpr std::size_t SMS_SRV_PARAM_SET_SIZE = 64;

// A cached parameter set.
struct SmsSrvParamSet {
    SmsSrvParamSet* next;
    std::uint8_t bytes[SMS_SRV_PARAM_SET_SIZE];
};

// A parameter set (64 bytes, in the cache, the current set and at offset 0
// of the settings record): [0] set number; [1] indicators (a set bit marks a
// field absent: bit 0 destination, 1 service centre, 2 TP-PID, 3 TP-DCS,
// 4 TP-VP); [2] TP-PID; [3] TP-DCS; [4] TP-VP; [5..16] service-centre
// address (RP form, count byte first); [17..28] destination (TP form,
// digit count first); [29] name length in bytes (0 none; at most 34 with
// the 2-byte terminator); [30..63] the name, UCS-2.
constexpr std::size_t SMS_SRV_SET_NUMBER = 0, SMS_SRV_SET_INDICATORS = 1, SMS_SRV_SET_PID = 2, SMS_SRV_SET_DCS = 3,
                      SMS_SRV_SET_VP = 4, SMS_SRV_SET_CENTRE = 5, SMS_SRV_SET_DESTINATION = 17,
                      SMS_SRV_SET_NAME_LENGTH = 29, SMS_SRV_SET_NAME = 30, SMS_SRV_SET_ADDRESS = 12,
                      SMS_SRV_SET_NAME_MAX = 34;

struct SmsSrvParamContext {
    std::uint8_t current[SMS_SRV_PARAM_SET_SIZE];  // the current set
    std::uint8_t kind;                             // request kind: 0x14 read, 0x12 write, 0x16 count
    SmsSrvParamSet* cache;
    std::uint8_t* request;  // not kept: a request is read into the context at once
    std::uint8_t set;       // the set number of the request
    std::uint8_t cached;    // sets in the cache
};

void sms_srv_params_reset(SMS_Server* server);
// The TP-PID and TP-DCS a read answer shows for a set's values: reserved
// values read as 0.
std::uint8_t sms_srv_params_pid_shown(std::uint8_t pid);
std::uint8_t sms_srv_params_dcs_shown(std::uint8_t dcs);
// Start-up: the current set 0xFF with name length 0 and set number 1, kind
// read, the cache emptied.
void sms_srv_params_prepare(SMS_Server* server);
// Takes the SIM card's reply 0xBD 0x52 as the current set; false when it
// failed.
bool sms_srv_params_from_sim(SMS_Server* server, const std::uint8_t* reply, std::size_t n);
// The default set (64 bytes at offset 0 of the settings record) as the
// current set; false when unreadable.
bool sms_srv_params_default_load(SMS_Server* server);
// Adds the current set to the cache.
void sms_srv_params_cache_add(SMS_Server* server);
void sms_srv_params_cache_free(SMS_Server* server);
std::int16_t sms_srv_params_start(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                  SmsSrvInput input);
std::int16_t sms_srv_params_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                 SmsSrvInput input, std::int16_t state);
