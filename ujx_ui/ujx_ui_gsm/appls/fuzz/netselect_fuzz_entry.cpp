/*
 * Reads one input as the operator list and as the registration status, and traces what comes out
 * back to the input bytes. The list is read twice into zeroed storage, so the whole structures can
 * be compared.
 */
#include "netselect_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "netselect_app.h"

namespace {

// Looks at max + 1 elements, the longest name and its terminator.
bool Terminated(const ucs2_char* s, unsigned max) {
    for (unsigned i = 0; i <= max; ++i)
        if (s[i] == 0) return true;
    return false;
}

// Whether `c` stands big-endian somewhere in the answer.
bool InAnswer(const std::uint8_t* p, std::uint32_t n, ucs2_char c) {
    // Tries odd offsets as well as even ones, since the position of a name depends on what
    // precedes it.
    for (std::uint32_t i = 0; i + 1 < n; ++i)
        if (static_cast<ucs2_char>(p[i] << 8 | p[i + 1]) == c) return true;
    return false;
}

}  // namespace

int netselect_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size > 0xFFFF ? 0xFFFF : size);
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), data, n);
    const std::uint8_t* p = copy.get();

    auto list = std::make_unique<NetselectOperatorList>();
    const unsigned k = netselect_list_read(p, n, list.get());
    if (k > NETSELECT_LIST_MAX || k != list->count) std::abort();
    if (k && (n < 4 || p[2] != 0)) std::abort();
    // Runs over the full table and not just the k entries read, because the unused ones must be
    // blank.
    for (unsigned i = 0; i < NETSELECT_LIST_MAX; ++i) {
        const NetselectOperator& e = list->entries[i];
        if (!Terminated(e.first, NETSELECT_NAME_MAX) || !Terminated(e.second, NETSELECT_SECOND_MAX)) std::abort();
        if (i >= k && (e.first[0] || e.second[0] || e.status || e.network)) std::abort();
        for (unsigned c = 0; e.first[c]; ++c)
            if (!InAnswer(p, n, e.first[c])) std::abort();
        for (unsigned c = 0; e.second[c]; ++c)
            if (!InAnswer(p, n, e.second[c])) std::abort();
    }
    auto again = std::make_unique<NetselectOperatorList>();
    if (netselect_list_read(p, n, again.get()) != k || std::memcmp(list.get(), again.get(), sizeof *again) != 0)
        std::abort();

    // The fill shows whether the reader wrote: a refused answer must leave the first and last byte
    // at 0xAA, and an accepted one must set them.
    std::uint8_t reg[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    const bool found = netselect_registration_read(p, n, reg);
    if (found && (n < 8 || reg[3] != 1 || reg[0] != p[2])) std::abort();
    if (!found && (reg[0] != 0xAA || reg[3] != 0xAA)) std::abort();
    return 0;
}
