// The walks over the time server's sub-blocks and the fields of its
// date-time sub-block: bytes only, so that readers of the time server's
// messages that hold no KMF message (the editor's helpers) take them alone.
#include "cldr_time_msg.h"

namespace {

constexpr std::uint32_t kYearAt = 4, kMonthAt = 6, kDayAt = 7, kHourAt = 8, kMinuteAt = 9, kSecondAt = 10;
constexpr std::uint32_t kSettingSelectorAt = 2, kSettingValueAt = 6, kSettingSize = 8;
constexpr std::uint8_t kSbHeader = 2;
constexpr std::uint32_t kTransactionAt = 0, kIdAt = 1, kByte2At = 2, kByte3At = 3;

}  // namespace

// Reads up to byte 10 with no length check. The year is joined high byte first: bytes 4 and 5 of
// 0x07, 0xD3 give 7 * 256 + 211 = 2003. Either output may be null and is then skipped.
void cldr_sb_datetime_fields(const std::uint8_t* sb, time_date* date, time_of_day* time) {
    if (date) *date = {static_cast<std::uint16_t>(sb[kYearAt] << 8 | sb[kYearAt + 1]), sb[kMonthAt], sb[kDayAt]};
    if (time) *time = {sb[kHourAt], sb[kMinuteAt], sb[kSecondAt]};
}

CldrSbWalk cldr_sb_walk_start(const std::uint8_t* first, std::uint8_t count, std::uint32_t available) {
    // A null start yields a walk that is already at its end, whatever count the message claimed.
    if (!first) return {nullptr, 0, 0};
    return {first, available, count};
}

const std::uint8_t* cldr_sb_walk_next(CldrSbWalk* walk) {
    // At least two bytes must be left before the length byte is read.
    if (!walk || !walk->at || walk->count == 0 || walk->left < kSbHeader) return nullptr;
    const std::uint8_t size = walk->at[1];
    // A length of 0 would keep the walk on the same sub-block, and one above `left` would make the
    // subtraction below wrap. Zeroing the count makes the end lasting: further calls return null
    // too.
    if (size < kSbHeader || size > walk->left) {
        walk->count = 0;
        return nullptr;
    }
    const std::uint8_t* sb = walk->at;
    walk->at += size;
    walk->left -= size;
    --walk->count;
    return sb;
}

const std::uint8_t* cldr_sb_find(const std::uint8_t* first, std::uint8_t count, std::uint8_t type,
                                 std::uint32_t available) {
    CldrSbWalk walk = cldr_sb_walk_start(first, count, available);
    while (const std::uint8_t* sb = cldr_sb_walk_next(&walk))
        if (sb[0] == type) return sb;
    return nullptr;
}

// The sum never exceeds `available`, since a sub-block is counted only if it fits in what is left.
// With 20 bytes and lengths 12, 4 and 9, the third finds 4 bytes left, so the total is 16.
std::uint32_t cldr_sb_total_length(const std::uint8_t* first, std::uint8_t count, std::uint32_t available) {
    CldrSbWalk walk = cldr_sb_walk_start(first, count, available);
    std::uint32_t total = 0;
    while (const std::uint8_t* sb = cldr_sb_walk_next(&walk)) total += sb[1];
    return total;
}

std::uint16_t cldr_sb_u16_find(const std::uint8_t* first, std::uint8_t count, std::uint8_t selector,
                               std::uint32_t available) {
    CldrSbWalk walk = cldr_sb_walk_start(first, count, available);
    while (const std::uint8_t* sb = cldr_sb_walk_next(&walk)) {
        // The size test comes before bytes 6 and 7 are read; a shorter setting sub-block with the
        // right selector is passed over and the search goes on.
        if (sb[0] == TIME_SB_SETTING && sb[1] >= kSettingSize && sb[kSettingSelectorAt] == selector)
            return static_cast<std::uint16_t>(sb[kSettingValueAt] << 8 | sb[kSettingValueAt + 1]);
    }
    return 0xFFFF;
}

void cldr_time_req_head_put(std::uint8_t* out, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    out[kTransactionAt] = 1;
    out[kIdAt] = id;
    out[kByte2At] = b2;
    out[kByte3At] = b3;
}
