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

struct SmsSrvParamContext {
    std::uint8_t current[SMS_SRV_PARAM_SET_SIZE];  // the current set
    std::uint8_t kind;                             // request kind (read, write)
    SmsSrvParamSet* cache;
    std::uint8_t* request;  // the request being served
};

void sms_srv_params_reset(SMS_Server* server);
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
