// The SIM server's advice-of-charge services: the call meters (ACM of DF
// GSM, and the second meter 6F9C of DF 7F40 where the card has it), their
// maximum ACMmax, the price per unit and currency (PUCT), the first byte of
// the operator file 6F9B and the three advice-of-charge settings bytes.
// `AOCReq` takes the requests: reads are answered at once from the data
// cache (0x01 held, 0x24 not held yet); writes park their answer in the
// server's request queue and go to the upper layer, and `AOCResp` sends the
// parked answer with the upper layer's result when its internal answer
// arrives. An increase by 0 (0x01) or of a meter the cache does not hold
// (0x10) is answered at once.
//
// Requests (resource 9; byte 0 transaction id, byte 1 message id, byte 2
// service type; values big-endian):
//   0x15/0x12  increase a meter   increment at 4 (32 bits), kind at 8      answer 0x16, 4 bytes
//   0x15/0x13  set a meter        value at 4, kind at 8 (0, 1, 2 both)     answer 0x16, 4 bytes
//   0x15/0x15  set ACMmax         value at 4                               answer 0x16, 4 bytes
//   0x15/0x14  read a meter       kind at 3                                answer 0x16, 12: value at 4, kind at 8
//   0x15/0x16  read ACMmax        -                                        answer 0x16, 8: value at 4
//   0x15/0x17  read 6F9B byte 1   -                                        answer 0x16, 5: the byte at 4
//   0x17/0x13  set PUCT           currency (UCS-2, up to 3 characters and  answer 0x18, 4 bytes
//                                 terminator) at 4, price at 12, exponent at 14
//   0x17/0x14  read PUCT          -                                        answer 0x18, 16: as the set's fields
//   0x39/0x43..0x45  a settings byte (first, second, third)                 answer 0x3A, 5: the byte at 4
// A request that lacks a field its service reads is answered 0xFA unread.
#pragma once

#include <cstdint>

#include "ooc.h"

extern const OocClass AOCReq_Class;
extern const OocClass AOCResp_Class;

// Installs the two classes in their slots of the SIM server; they take
// effect at the server's next construction.
void srv_aoc_install();

// The writes to the upper layer: by default sim_upl_acm_increase_send (with
// the data cache's test whether it holds the meter), sim_upl_acm_set_send,
// sim_upl_acm_max_send and sim_upl_puct_send (sim_msg.h). Each returns 1
// when sent. An increase that needs no card command (increment 0, or a
// meter the cache does not hold) is answered by the service at once and
// never reaches them.
struct SrvAocUpl {
    int (*acm_increase)(std::uint8_t kind, std::uint32_t increment, int (*meter_held)(std::uint8_t kind)) = nullptr;
    int (*acm_set)(std::uint8_t kind, const std::uint8_t* value4) = nullptr;
    int (*acm_max)(std::uint32_t value) = nullptr;
    int (*puct)(const std::uint8_t* puct8) = nullptr;
};
// Null, or a null member: the default.
void srv_aoc_upl_set(const SrvAocUpl* senders);

// 1 when the data cache holds call meter `kind` (0 first, 1 second).
int srv_aoc_meter_held(std::uint8_t kind);
