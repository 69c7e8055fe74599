/*
 * Reads one input twice as the time answer and requires the same outcome both times.
 */
#include "outgoing_call_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "outgoing_call.h"

int outgoing_call_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);
    const auto n = static_cast<std::uint32_t>(size);
    OutgoingDateTime first{}, again{};
    const bool read = outgoing_time_answer_read(copy.data(), n, &first);
    // Byte 18 is the last one tested, hence 19 bytes; the size comes first so that neither index
    // leaves the copy.
    if (read && (size < 19 || copy[2] != 1 || copy[18] != 1)) std::abort();
    if (read != outgoing_time_answer_read(copy.data(), n, &again)) std::abort();
    if (read && std::memcmp(&first, &again, sizeof first) != 0) std::abort();
    return 0;
}
