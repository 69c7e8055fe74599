// The servers' answers the information numbers read: the SIM server's
// CPHS information, customer service profile and entry answers, the network
// server's registration answer. Each is read only inside its length.
#include <cstring>

#include "infonum_replies.h"

namespace {

constexpr std::uint8_t kCphsSelector = 0x3F, kProfileSelector = 0x3B;
constexpr std::uint8_t kEntryReply = 0x38, kEntryFound = 0x28, kEntryNone = 0x29;
constexpr std::uint8_t kNameMax = 30, kNumberMax = 15;

}  // namespace

bool infonum_cphs_offers(const std::uint8_t* m, std::uint32_t length) {
    // The length test comes before the bytes are read: 16 is the smallest answer that holds the
    // whole word at bytes 12 to 15.
    if (!m || length < 16 || m[2] != kCphsSelector || m[3] != 1) return false;
    std::uint32_t word;
    // Copied rather than read through a cast pointer, since nothing promises that m + 12 is
    // aligned for a 32-bit read.
    std::memcpy(&word, m + 12, sizeof word);
    return (word & 0x3) == 0x3;
}

bool infonum_profile_offers(const std::uint8_t* m, std::uint32_t length) {
    return m && length > 44 && m[2] == kProfileSelector && m[3] == 1 && m[44] == 1;
}

std::uint8_t infonum_network_filter(const std::uint8_t* m, std::uint32_t length) {
    if (!m || length < 4) return 0;
    std::uint32_t at = 4;
    for (unsigned k = 0; k < m[3] && at + 2 <= length; ++k) {
        const std::uint8_t id = m[at], size = m[at + 1];
        // A size below 2 would not cover the header itself, and 0 would leave `at` in place. Past
        // this line the whole sub-block is inside the answer.
        if (size < 2 || at + size > length) return 0;
        if (id == 0) return size > 2 && m[at + 2] == 1 ? 1 : 0;
        at += size;
    }
    return 0;
}

int infonum_entry_unpack(const std::uint8_t* m, std::uint32_t length, InfoNumEntry* out) {
    // Cleared before any check, so each early return leaves empty strings and status 0x29. `out`
    // must not be null.
    std::memset(out, 0, sizeof *out);
    out->status = kEntryNone;
    if (!m || length < 9 || m[1] != kEntryReply || m[3] != kEntryFound) return 0;
    const std::uint8_t n = m[7], k = m[8];
    // Both counts are characters of two bytes: n = 4 and k = 3 need 9 + 8 + 6 = 23 bytes. The
    // maxima keep the terminators inside name[31] and number[16].
    if (n > kNameMax || k > kNumberMax || length < 9u + 2u * n + 2u * k) return 0;
    out->status = kEntryFound;
    out->index = m[4];
    out->premium = m[5];
    out->network = m[6];
    out->name_length = n;
    out->number_length = k;
    for (unsigned i = 0; i < n; ++i) out->name[i] = static_cast<ucs2_char>(m[9 + 2 * i] << 8 | m[10 + 2 * i]);
    const std::uint8_t* d = m + 9 + 2 * n;
    for (unsigned i = 0; i < k; ++i) out->number[i] = static_cast<ucs2_char>(d[2 * i] << 8 | d[2 * i + 1]);
    out->name[n] = 0;
    out->number[k] = 0;
    return 1;
}
