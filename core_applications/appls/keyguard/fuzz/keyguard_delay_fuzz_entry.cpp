// The keyguard's stored delay text from arbitrary bytes: the decoder reads
// no more than the record's four bytes (the input is copied into a block of
// exactly its length) and gives only delays the editor can store.
#include "keyguard_delay_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "keyguard_app.h"

namespace {
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "keyguard delay check failed at line %d\n", line);
    std::abort();
}
}  // namespace

int keyguard_delay_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> record(data, data + size);
    std::uint8_t m = 0xAA, s = 0xAA;
    const bool ok =
        keyguard_delay_decode(record.empty() ? nullptr : record.data(), static_cast<std::uint32_t>(record.size()), &m, &s);
    if (!ok) {
        Check(m == 0xAA && s == 0xAA);
        return 0;
    }
    Check(size >= 4);
    Check(s <= 59 && m <= 60 && (m < 60 || s == 0) && (m > 0 || s >= 10));
    const std::uint32_t ticks = keyguard_delay_ticks(m, s);
    Check(ticks >= 2000 && ticks <= 720000);
    return 0;
}
