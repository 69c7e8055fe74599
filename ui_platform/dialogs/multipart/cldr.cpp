#include "cldr.h"

namespace {
constexpr std::uint8_t kTimeBlock = 1, kSettingBlock = 5, kClockBlock = 7;
constexpr std::uint8_t kOk = 1, kFailure = 10;
}  // namespace

void cldr_time_get_req_build(std::uint8_t out[4]) {
    out[0] = 1, out[1] = 0x0A, out[2] = 0, out[3] = 0;
}

CldrTimeGet cldr_time_get_resp_read(const std::uint8_t* p, std::uint32_t length) {
    CldrTimeGet r{};
    r.status = kFailure;
    if (!p || length < 4 || p[2] != kOk) return r;
    const std::uint8_t count = p[3];
    std::uint32_t at = 4;
    bool found = false;
    for (std::uint8_t i = 0; i < count && at + 2 <= length; ++i) {
        const std::uint8_t type = p[at], size = p[at + 1];
        if (size < 2 || at + size > length) break;
        if (type == kTimeBlock && size >= 11 && !found) {
            found = true;
            r.kind = p[at + 3];
            r.has_date = r.kind == 2 || r.kind == 3 || r.kind == 5;
            r.has_time = r.kind == 1 || r.kind == 3 || r.kind == 4 || r.kind == 5;
            if (r.has_date) {
                r.year = static_cast<std::uint16_t>(p[at + 4] << 8 | p[at + 5]);
                r.month = p[at + 6];
                r.day = p[at + 7];
            }
            if (r.has_time) r.hour = p[at + 8], r.minute = p[at + 9], r.second = p[at + 10];
        } else if (type == kClockBlock && size >= 4 && (r.kind == 4 || r.kind == 5)) {
            const std::uint8_t z = p[at + 3];
            if (z != 0xFF) {
                r.has_zone = true;
                r.zone = static_cast<std::int8_t>((z & 0x80) ? -(z & 0x7F) : (z & 0x7F));
            }
        }
        at += size;
    }
    if (found) r.status = kOk;
    return r;
}

std::uint16_t cldr_setting_value_find(const std::uint8_t* blocks, std::uint32_t length, std::uint8_t count,
                                      std::uint8_t id) {
    std::uint32_t at = 0;
    for (std::uint8_t i = 0; blocks && i < count && at + 2 <= length; ++i) {
        const std::uint8_t type = blocks[at], size = blocks[at + 1];
        if (size < 2 || at + size > length) break;
        if (type == kSettingBlock && size >= 8 && blocks[at + 2] == id)
            return static_cast<std::uint16_t>(blocks[at + 6] << 8 | blocks[at + 7]);
        at += size;
    }
    return 0xFFFF;
}
