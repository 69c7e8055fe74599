// Four service objects of the SIM server that answer requests about the card
// as a whole and about operator files:
//  - `CommonGSM`: emergency call codes, cell broadcast message identifiers,
//    GSM authentication, the ciphering indicator, the write-back of changed
//    card data, clock-stop readiness, card restart, card presence and a list
//    of card items in sub-blocks;
//  - `CommonPCN`: the CPHS files (voice message waiting and call forwarding
//    flags, CPHS information, customer service profile, operator name);
//  - `Zizezu`: that operator's area tables, items and key file;
//  - `talvik`: an operator feature set answered as not supported.
// They answer from the SIM data cache; where the card must be asked they park
// the request (or a prepared answer) in the server's request queue under the
// id of the internal event that brings the upper layer's result.
//
// Every request is checked to hold the bytes its handling reads; a shorter
// one is answered as unknown (0xFA) by the default service.
#pragma once

#include <cstdint>

#include "sim_server.h"

extern const OocClass CommonGSM_Class;
extern const OocClass CommonPCN_Class;
extern const OocClass Zizezu_Class;
extern const OocClass talvik_Class;

// Installs the four classes in their slots (taking effect at the server's
// next construction).
void sim_srv_common_install();

// What the services need of the upper layer beyond the data cache.
struct SimSrvCommonUpper {
    // Sends an internal request block to the upper layer, which then owns it
    // (a constant message is handed over as it is).
    void (*upl_send)(void* block) = nullptr;
    // The card present state of the card session: 0 not yet known, 1 the
    // card answered the activation, 2 no card.
    std::uint8_t (*card_present)() = nullptr;
};
// A null hook takes the default: sim_upl_send, and the card present state
// of the upper layer's card session (upl_session).
void sim_srv_common_upper_set(const SimSrvCommonUpper& hooks);

// Answer sizes.
constexpr std::uint16_t SIM_COMMON_CODES_SIZE = 44;     // 0x3E
constexpr std::uint16_t SIM_COMMON_CBMI_SIZE = 34;      // 0x40
constexpr std::uint16_t SIM_COMMON_AUTH_SIZE = 8;       // 0x65
constexpr std::uint16_t SIM_COMMON_PRESENCE_SIZE = 8;   // 0xC1
constexpr std::uint16_t SIM_PCN_VMWF_SIZE = 12;         // 0x2C
constexpr std::uint16_t SIM_PCN_CFF_SIZE = 8;           // 0x2E
constexpr std::uint16_t SIM_PCN_INFO_SIZE = 16;         // 0x30
constexpr std::uint16_t SIM_PCN_CSP_SIZE = 48;          // 0x32
constexpr std::uint16_t SIM_PCN_ONS_SIZE = 54;          // 0x34
constexpr std::uint16_t SIM_ZIZEZU_RECORD_SIZE = 8;     // 0x28, record bytes
constexpr std::uint16_t SIM_ZIZEZU_KEYS_SIZE = 70;      // 0x28, key list
constexpr std::uint16_t SIM_ZIZEZU_ITEM_SIZE = 8;       // 0x2A
// Operator name characters the answer holds before its terminator.
constexpr unsigned SIM_PCN_ONS_CHARS = 24;
// Keys the key list answer holds.
constexpr unsigned SIM_ZIZEZU_KEYS_MAX = 32;
// Sub-block ids of the card item list.
constexpr std::uint16_t SIM_ITEM_400 = 400, SIM_ITEM_401 = 401, SIM_ITEM_ICCID = 402;
