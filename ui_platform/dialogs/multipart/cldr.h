// The calendar's helpers for talking to the time server: building the
// current-time request, reading its answer and finding a setting in a run
// of setting sub-blocks. The answers come from another server: every read
// checks the bytes it is given.
#pragma once

#include <cstdint>

// Writes the current-time request {1, 0x0A, 0, 0} into `out` (4 bytes).
void cldr_time_get_req_build(std::uint8_t out[4]);

struct CldrTimeGet {
    std::uint8_t status;  // 1 success, 10 failure (also for an unreadable answer)
    std::uint8_t kind;    // the time sub-block's format: 1 time, 2 date, 3 both, 4 and 5 network forms
    bool has_date, has_time, has_zone;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
    std::int8_t zone;     // quarter hours
};
CldrTimeGet cldr_time_get_resp_read(const std::uint8_t* payload, std::uint32_t length);

// In `count` sub-blocks at `blocks` (`length` bytes), the first of type 5
// whose byte 2 is `id`: its big-endian value at bytes 6 and 7; 0xFFFF when
// there is none. The calendar's setting walk, cldr_sb_u16_find
// (cldr_time_msg.h), under the editor's name and argument order.
std::uint16_t cldr_setting_value_find(const std::uint8_t* blocks, std::uint32_t length, std::uint8_t count,
                                      std::uint8_t id);
