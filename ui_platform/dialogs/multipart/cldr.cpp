/*
 * Builds the time server's current-time request and reads its answer into a plain record, and
 * looks a setting up for the clock format. The reader checks the answer's fixed head first and
 * then walks its sub-blocks. The sub-block with the date or time sets the kind, which later
 * decides whether a clock sub-block is used.
 */
#include "cldr.h"

#include "cldr_time_msg.h"

namespace {
constexpr std::uint8_t kFailure = 10;
// The bytes of a time sub-block up to its second; of a clock sub-block up
// to its zone.
constexpr std::uint8_t kTimeBytes = 11, kClockBytes = 4;
}  // namespace

void cldr_time_get_req_build(std::uint8_t out[4]) { cldr_time_req_head_put(out, TIME_GET_REQ, 0, 0); }

CldrTimeGet cldr_time_get_resp_read(const std::uint8_t* p, std::uint32_t length) {
    CldrTimeGet r{};
    r.status = kFailure;
    if (!p || length < CLDR_TIME_SB_FIRST || p[2] != TIME_OK) return r;
    CldrSbWalk walk = cldr_sb_walk_start(p + CLDR_TIME_SB_FIRST, p[3], length - CLDR_TIME_SB_FIRST);
    bool found = false;
    while (const std::uint8_t* sb = cldr_sb_walk_next(&walk)) {
        const std::uint8_t type = sb[0], size = sb[1];
        // Only the first long enough time sub-block counts, later ones are passed over.
        if (type == TIME_SB_TIME && size >= kTimeBytes && !found) {
            found = true;
            r.kind = sb[3];
            r.has_date = r.kind == TIME_FMT_DATE || r.kind == TIME_FMT_DATE_TIME || r.kind == TIME_FMT_NET_DATE_TIME;
            r.has_time = r.kind == TIME_FMT_TIME || r.kind == TIME_FMT_DATE_TIME || r.kind == TIME_FMT_NET_TIME ||
                         r.kind == TIME_FMT_NET_DATE_TIME;
            time_date date{};
            time_of_day time{};
            cldr_sb_datetime_fields(sb, &date, &time);
            if (r.has_date) r.year = date.year, r.month = date.month, r.day = date.day;
            if (r.has_time) r.hour = time.hours, r.minute = time.minutes, r.second = time.seconds;
        } else if (type == TIME_SB_CLOCK && size >= kClockBytes &&
                   (r.kind == TIME_FMT_NET_TIME || r.kind == TIME_FMT_NET_DATE_TIME)) {
            // The top bit is the sign and the rest the size: 0x84 gives -4 quarter hours, one hour
            // behind. 0xFF gives no zone.
            const std::uint8_t z = sb[3];
            if (z != 0xFF) {
                r.has_zone = true;
                r.zone = static_cast<std::int8_t>((z & 0x80) ? -(z & 0x7F) : (z & 0x7F));
            }
        }
    }
    // An answer marked as successful but without a usable time sub-block stays a failure.
    if (found) r.status = TIME_OK;
    return r;
}

std::uint16_t cldr_setting_value_find(const std::uint8_t* blocks, std::uint32_t length, std::uint8_t count,
                                      std::uint8_t id) {
    return cldr_sb_u16_find(blocks, count, id, length);
}
