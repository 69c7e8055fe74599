/*
 * Turns arbitrary bytes into a fingerprint and a typed code, then checks the code checker and the
 * code maker against each other. A broken expectation ends in fail, whose abort is what the fuzzer
 * notices.
 */
#include "wim_code_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wim_manager_code.h"

namespace {

[[noreturn]] void fail(const char* what, int result) {
    std::fprintf(stderr, "wim_code_fuzz: %s (result %d)\n", what, result);
    std::abort();
}

}  // namespace

int wim_code_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Input shorter than 20 bytes leaves the rest of the fingerprint zero and the entry empty.
    std::uint8_t fingerprint[20] = {};
    const std::size_t head = size < 20 ? size : 20;
    if (head) std::memcpy(fingerprint, data, head);
    std::vector<std::uint16_t> entry;
    // Zero bytes are skipped because zero ends the entry. Most others become digits: 53 gives '3'.
    // Bytes whose low six bits are zero, such as 0x40, stay as they are, so non-digits are tried
    // too.
    for (std::size_t i = head; i < size && entry.size() < 64; ++i)
        if (data[i]) entry.push_back(static_cast<std::uint16_t>(data[i] & 0x3F ? '0' + data[i] % 10 : data[i]));
    entry.push_back(0);
    const int result = wimui_verification_code_check(entry.data(), fingerprint);
    if (result < 0 || result > 7) fail("result out of range", result);
    // Result 7 must appear exactly when the length is wrong.
    if ((entry.size() - 1 != WIMUI_CODE_LENGTH) != (result == 7)) fail("length judged wrongly", result);
    // The code made from the fingerprint always passes; a code that passes
    // is the one made.
    char made[WIMUI_CODE_LENGTH + 1];
    wimui_verification_code_make(fingerprint, made);
    std::uint16_t wide[WIMUI_CODE_LENGTH + 1];
    // The bound includes the terminating zero.
    for (std::uint32_t i = 0; i <= WIMUI_CODE_LENGTH; ++i) wide[i] = static_cast<std::uint16_t>(made[i]);
    if (wimui_verification_code_check(wide, fingerprint) != 0) fail("the fingerprint's own code refused", 0);
    if (result == 0)
        for (std::uint32_t i = 0; i < WIMUI_CODE_LENGTH; ++i)
            if (entry[i] != wide[i]) fail("another code accepted", 0);
    return 0;
}
