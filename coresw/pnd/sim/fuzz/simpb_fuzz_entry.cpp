/*
 * Runs one input through the unpacker and then the record cache, aborting on the first broken
 * expectation. The input is copied into a heap block of its own size, the unpacked texts are
 * measured, and the cache must then accept or refuse the same bytes as the unpacker did.
 */
#include "simpb_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pb_sim_cache.h"
#include "simpb.h"

namespace {

std::size_t Length(const ucs2_char* text, std::size_t room) {
    std::size_t n = 0;
    while (n < room && text[n]) ++n;
    if (n == room) std::abort();  // not terminated within its buffer
    return n;
}

}  // namespace

int simpb_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Exactly the answer's bytes and exactly the buffers' units, so that any
    // access beyond them is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(answer.get(), data, size);
    std::unique_ptr<ucs2_char[]> name(new ucs2_char[SIMPB_NAME_UNITS]);
    std::unique_ptr<ucs2_char[]> number(new ucs2_char[SIMPB_NUMBER_UNITS]);
    std::uint16_t index = 0;
    const std::uint8_t result = simpb_read_resp_unpack(answer.get(), size, &index, name.get(), number.get());
    if (size && std::memcmp(answer.get(), data, size) != 0) std::abort();
    if (result != SIMPB_OK && result != SIMPB_BAD_ANSWER) std::abort();
    if (result == SIMPB_OK) {
        // Bytes 4 to 9 of the input can be read here because SIMPB_OK implies at least the 10-byte
        // head.
        if (index != (data[4] << 8 | data[5])) std::abort();
        const std::size_t n = Length(name.get(), SIMPB_NAME_UNITS);
        const std::size_t d = Length(number.get(), SIMPB_NUMBER_UNITS);
        // A length byte counts the terminator, so 5 allows at most 4 characters.
        if ((data[8] == 0 && n != 0) || (data[8] != 0 && n >= data[8])) std::abort();
        if ((data[9] == 0 && d != 0) || (data[9] != 0 && d >= data[9])) std::abort();
    }
    // The slots outlive a run; a leftover with the same key would make the put keep the old bytes
    // and fail the comparison below.
    pb_sim_cache_clear();
    const bool kept = pb_sim_cache_put(6, answer.get(), size);
    if (kept != (result == SIMPB_OK)) std::abort();
    if (kept) {
        std::size_t n = 0;
        const std::uint8_t* held = pb_sim_cache_get(6, static_cast<std::uint16_t>(data[4] << 8 | data[5]), &n);
        if (!held || n > size || n > SIMPB_RECORD_SIZE || std::memcmp(held, data, n) != 0) std::abort();
        // What the cache holds unpacks as the answer did.
        std::unique_ptr<ucs2_char[]> again(new ucs2_char[SIMPB_NAME_UNITS]);
        if (simpb_read_resp_unpack(held, n, nullptr, again.get(), nullptr) != SIMPB_OK) std::abort();
        if (std::memcmp(again.get(), name.get(), (Length(name.get(), SIMPB_NAME_UNITS) + 1) * sizeof(ucs2_char)) != 0)
            std::abort();
    }
    return 0;
}
