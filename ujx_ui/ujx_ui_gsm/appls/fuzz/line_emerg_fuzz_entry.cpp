/*
 * Reads one input as a product entry and as an emergency number, compares the number with the raw
 * bytes and repeats both reads to see that they agree.
 */
#include "line_emerg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "als_app.h"
#include "emerg_deleg.h"

int line_emerg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size > 0xFFFF ? 0xFFFF : size);
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), data, n);
    const std::uint8_t* p = copy.get();

    const bool on = als_product_entry_on(p, n);
    if (on && (n < 10 || p[2] != 0 || p[3] == 0)) std::abort();
    if (on != als_product_entry_on(p, n)) std::abort();

    ucs2_char out[EMERG_KEYS + 2];
    // The output has one element more than the reader is told of; its fill of 0xABAB must survive
    // the call.
    std::memset(out, 0xAB, sizeof out);
    const std::uint32_t k = ujx2_ui_emerg_deleg_number_read(p, n, out, EMERG_KEYS + 1);
    // Four bytes come before the number and each character takes two, so six characters need 16
    // bytes.
    if (k > EMERG_KEYS || (k && (n < 4 + 2 * k || p[2] == 0 || p[3] != k)) || out[k] != 0) std::abort();
    if (out[EMERG_KEYS + 1] != 0xABAB) std::abort();
    for (std::uint32_t i = 0; i < k; ++i)
        if (out[i] != static_cast<ucs2_char>(p[4 + 2 * i] << 8 | p[5 + 2 * i])) std::abort();
    ucs2_char again[EMERG_KEYS + 1];
    if (ujx2_ui_emerg_deleg_number_read(p, n, again, EMERG_KEYS + 1) != k) std::abort();
    // Too small an output takes nothing.
    ucs2_char one[1];
    if (ujx2_ui_emerg_deleg_number_read(p, n, one, 1) != 0 || one[0] != 0) std::abort();
    return 0;
}
