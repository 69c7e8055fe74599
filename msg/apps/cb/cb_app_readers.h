// Readers of the cell broadcast application's outside input: replies of
// the SIM server and the network server's records. They read only within
// the message's length (kmf_payload_available for a KMF message, or the
// size given); a reply too short or of another kind is a failed one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cb_mm.h"

// The reply to the read of the SIM's topic ids (0x40, service 0x48): true
// when it is one with status 1; `ids` gets the first `capacity` (at most
// 15) entries that are not 0xFFFF, `count` their number.
bool cb_reply_sim_topics(const std::uint8_t* reply, std::size_t size, std::uint8_t capacity, std::uint16_t* ids,
                         std::uint8_t* count);
// A SIM reply's status byte 3 is 1 and it holds `need` bytes.
bool cb_reply_sim_ok(const std::uint8_t* reply, std::size_t size, std::size_t need);

// A network message's sub-blocks (count at byte 3, the first at byte 4).
struct CbNetRecord {
    std::uint8_t has_status;   // sub-block 0 present
    std::uint8_t status_byte2; // its bytes 2 and 3
    std::uint8_t status_byte3;
    std::uint8_t has_cell;     // sub-block 9 present (11 bytes at least)
    std::uint8_t cell[CB_CONTEXT_SIZE];  // {u32 cell, u16 area, 3-byte network code, flag, 0, 0}
    std::uint8_t has_2c;       // sub-block 0x2C present
    std::uint8_t byte2_2c;
};
// `current_flag` is the current cell's flag byte, kept without sub-block 0
// of byte 2 = 0.
void cb_net_record_read(const std::uint8_t* msg, std::size_t size, std::uint8_t current_flag, CbNetRecord* out);
