// The SIM server's toolkit request SIM_SAT_REQ and its answer SIM_SAT_RESP
// (sim_server.h), as the SIM server and its clients read and write them:
//
//   SIM_SAT_REQ   0 tid, 1 0xD0, 2 service type, 3 keep-for-response flag,
//                 4 sub-block count, sub-blocks from 8
//   SIM_SAT_RESP  0 tid, 1 0xD1, 2 service type, 3 status, 4 proactive
//                 command pending, 5 sub-block count, 6 and 7 zero,
//                 sub-blocks from 8
//   sub-block     16-bit id and 16-bit total length (big-endian), the data
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SIM_SAT_REQ = 0xD0;
constexpr std::uint8_t SIM_SAT_CALL_CONTROL = 0x75;  // byte 2 (service type)
constexpr std::size_t SIM_SAT_HEAD = 8;              // sub-blocks from byte 8
constexpr std::size_t SIM_SB_HEAD = 4;

// Sub-block ids.
constexpr std::uint16_t SIM_SB_ADDRESS = 0x22;
constexpr std::uint16_t SIM_SB_ALPHA_ID = 0x23;
constexpr std::uint16_t SIM_SB_BC_REPEAT_INDICATOR = 0x24;
constexpr std::uint16_t SIM_SB_CCP1 = 0x25;
constexpr std::uint16_t SIM_SB_CCP2 = 0x26;
constexpr std::uint16_t SIM_SB_LOCATION = 0x27;
constexpr std::uint16_t SIM_SB_SS_STRING = 0x28;
constexpr std::uint16_t SIM_SB_SUBADDRESS = 0x29;
constexpr std::uint16_t SIM_SB_USSD_STRING = 0x2A;

// Status of a call-control SIM_SAT_RESP.
constexpr std::uint8_t SIM_SAT_ALLOWED = 0x51;
constexpr std::uint8_t SIM_SAT_NOT_ALLOWED = 0x52;
constexpr std::uint8_t SIM_SAT_MODIFIED = 0x53;
constexpr std::uint8_t SIM_SAT_USSD_NOT_SUPPORTED = 0x54;
constexpr std::uint8_t SIM_SAT_UNKNOWN_ERROR = 0x55;
constexpr std::uint8_t SIM_SAT_INVALID_PARAMETER = 0x56;
constexpr std::uint8_t SIM_SAT_BUSY = 0x57;
