#include "cldr_fuzz.h"

#include <vector>

#include "cldr.h"

unsigned cldr_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A copy of exactly the payload's length, so that a read beyond it is seen.
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    const auto n = static_cast<std::uint32_t>(payload.size());
    const std::uint8_t* p = payload.empty() ? nullptr : payload.data();
    if (data[0] & 1) {
        const std::uint8_t count = n > 0 ? payload[0] : 0;
        return cldr_setting_value_find(n > 1 ? p + 1 : nullptr, n > 1 ? n - 1 : 0, count, data[0] >> 1);
    }
    const CldrTimeGet t = cldr_time_get_resp_read(p, n);
    return t.status + t.year + t.month + t.day + t.hour + (t.has_zone ? 1u : 0u);
}
