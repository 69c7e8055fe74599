// The call-control response parser under arbitrary card responses, its
// result record checked against the response and its room afterwards.
#include "upl_atk_cc_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "os_mem.h"
#include "upl_atk_envelope.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Parsed is handed only the text, so the input's choice of answer reaches it through this global,
// set before each parse.
bool g_parsed = false;
bool Parsed(const char* text) {
    Check(std::strlen(text) <= UPL_CC_TEXT_MAX);
    return g_parsed;
}

void Bounded(const std::uint8_t* p, std::uint8_t present, std::size_t length, std::size_t room) {
    // Flag and pointer must agree both ways: a present item of length 0 still needs a pointer, and
    // an absent one must have none.
    Check(present ? p != nullptr : p == nullptr);
    Check(length <= room);
    // Every byte of a copy is readable (the sanitizer sees a short block).
    volatile std::uint8_t sink = 0;
    for (std::size_t i = 0; p && i < length; ++i) sink = static_cast<std::uint8_t>(sink ^ p[i]);
    (void)sink;
}

}  // namespace

int upl_atk_cc_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t kind = data[0] % 3;
    // Byte 0 serves twice: 0x85 is 133, which gives kind 1 (133 % 3) and, with bit 7 set, makes
    // Parsed answer true.
    g_parsed = (data[0] & 0x80) != 0;
    UplCallControlCalls calls;
    calls.dial_string_parsed = Parsed;
    upl_call_control_calls_set(calls);
    UplCallControlResult r{};
    // A one-byte input is a valid case: the parser then gets an empty response of length 0.
    upl_call_control_parse(data + 1, size - 1, kind, &r);
    Check(r.outcome <= UPL_CC_BUSY);
    Check(r.value_kind <= UPL_CC_KIND_USSD);
    if (r.outcome == UPL_CC_FAILED || r.outcome == UPL_CC_BUSY) {
        Check(!r.value && !r.ccp1 && !r.ccp2 && !r.subaddress && !r.alpha);
    }
    Bounded(r.value, r.value_present, r.value_length, UPL_CC_VALUE_MAX);
    Bounded(r.ccp1, r.ccp1_present, r.ccp1_length, UPL_CC_CCP_MAX);
    Bounded(r.ccp2, r.ccp2_present, r.ccp2_length, UPL_CC_CCP_MAX);
    Bounded(r.subaddress, r.subaddress_present, r.subaddress_length, 255);
    Bounded(r.alpha, r.alpha_present, r.alpha_length, 255);
    // Clearing has to follow the Bounded calls, which still read the result's buffers.
    upl_call_control_result_clear(&r);
    upl_call_control_calls_set({});
    return 0;
}
