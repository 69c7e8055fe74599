/*
 * Splits the input into a key script and a database, starts a test engine on that database and
 * sends it one request per script byte. A database refused at initialisation ends the run with 0.
 * After each request the field's lengths are checked, and a value out of range traps so that the
 * fuzzer records a crash.
 */
#include "t9_fuzz.h"

#include <vector>

#include "../tests/t9_engine.h"

unsigned t9_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Clamped to the bytes present: a first byte of 5 in a 4-byte input gives 3 script bytes and
    // an empty database.
    const std::size_t n = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* script = data + 1;
    t9_test::Engine e{std::vector<std::uint8_t>(data + 1 + n, data + size)};
    if (e.Request(T9_REQ_INIT) != T9_OK) return 0;
    // Counts the initialisation that just succeeded.
    unsigned ok = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t op = script[i];
        std::uint16_t s = T9_BAD_REQUEST;
        if (op <= 9) s = e.Request(T9_REQ_KEY, op);
        else if (op == 'n') s = e.Request(T9_REQ_KEY, T9_KEY_NEXT);
        else if (op == 'p') s = e.Request(T9_REQ_KEY, T9_KEY_PREVIOUS);
        else if (op == 'b') s = e.Request(T9_REQ_KEY, T9_KEY_BACK);
        else if (op == 's') s = e.Request(T9_REQ_SELECT, T9_SELECT_CURRENT);
        else if (op == '.') s = e.Request(T9_REQ_SELECT, T9_SELECT_PUNCTUATION);
        else if (op == 'l') s = e.Request(T9_REQ_TAKE, T9_TAKE_WORD);
        else s = e.Request(T9_REQ_CASE, op & 0x0F);
        ok += s == T9_OK;
        // The field stays within its places.
        if (e.field.length > T9_MAX_LETTERS || e.field.keys > T9_MAX_LETTERS) __builtin_trap();
    }
    return ok;
}
