/*
 * Runs one WSP value decoder on the fuzzer's bytes and aborts when its answer breaks a rule. The
 * entry picks the decoder from the first byte and copies the rest into a heap block, then checks
 * the result code and the consumed count before it looks at the value. Numbers and plain texts are
 * then encoded again and decoded back, so the encoders are tested against the decoders. The source
 * block is freed only after the last check, as decoded strings may point into it.
 */
#include "mms_value_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_heap.h"
#include "mms_wsp.h"

namespace {

// Aborts by itself instead of using assert, so the checks still work in a build with NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsResult(MmsResult r) {
    return r == MMS_OK || r == MMS_ERR_SPACE || r == MMS_ERR_FORMAT || r == MMS_ERR_NOMEM || r == MMS_ERR_UNKNOWN ||
           r == MMS_ERR_FORM || r == MMS_ERR_RANGE || r == MMS_ERR_TOO_MANY;
}

// A decoder's result against the rules every decoder keeps.
void CheckConsumed(MmsResult r, std::uint32_t consumed, std::uint32_t available) {
    Check(IsResult(r));
    if (r == MMS_OK) {
        // A success must use at least one octet, so with an empty source (available 0) no success
        // can pass.
        Check(consumed >= 1 && consumed <= available);
    } else {
        Check(consumed == 0);
    }
}

// A string a decoder gave: within the source with its zero there, or a
// name of a table (which lies elsewhere).
void CheckString(const char* text, const std::uint8_t* src, std::uint32_t available) {
    if (!text) return;
    const auto* at = reinterpret_cast<const std::uint8_t*>(text);
    // A pointer outside the block is taken for a table name and is not examined further.
    if (at < src || at >= src + available) return;
    // The search stops at the end of the block, so a missing zero is found without reading past
    // the source.
    Check(std::memchr(at, 0, static_cast<std::size_t>(src + available - at)) != nullptr);
}

// The measured length equals the octets written, and the written octets
// decode to the same number.
using NumberPut = MmsResult (*)(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t&, bool);
using NumberGet = MmsResult (*)(const std::uint8_t*, std::uint32_t, std::uint32_t&, std::uint32_t&);
// Measures with a null buffer first, then writes into a buffer of exactly that size, so a measure
// that is too small shows up as a failed or overrunning write.
void RoundTrip(NumberPut put, NumberGet get, std::uint32_t value) {
    std::uint32_t measured = 0, written = 0, consumed = 0, back = 0;
    Check(put(nullptr, 0, value, measured, true) == MMS_OK);
    std::vector<std::uint8_t> out(measured);
    Check(put(out.data(), measured, value, written, false) == MMS_OK && written == measured);
    if (measured > 0) {
        std::uint32_t short_length = 0;
        // One octet too few must give MMS_ERR_SPACE and a length of 0. The decode below reads the
        // same buffer afterwards, so the failed write must not have spoilt the octets already
        // there.
        Check(put(out.data(), measured - 1, value, short_length, false) == MMS_ERR_SPACE && short_length == 0);
    }
    Check(get(out.data(), written, back, consumed) == MMS_OK && consumed == written && back == value);
}

// A text that the encoder refuses to measure ends the check quietly; from then on every step must
// succeed.
void RoundTripText(const char* text) {
    std::uint32_t measured = 0, written = 0, consumed = 0;
    if (mms_put_text_string(nullptr, 0, text, measured, true) != MMS_OK) return;
    std::vector<std::uint8_t> out(measured);
    Check(mms_put_text_string(out.data(), measured, text, written, false) == MMS_OK && written == measured);
    const char* back = nullptr;
    Check(mms_get_text_string(out.data(), written, back, consumed) == MMS_OK && consumed == written);
    Check(std::strcmp(back, text) == 0);
}

}  // namespace

int mms_value_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no decoder to choose, and a source longer than 32 bits can
    // count would be cut short by the cast below.
    if (size == 0 || size - 1 > 0xFFFFFFFFu) return 0;
    const unsigned decoder = data[0] % kMmsValueFuzzDecoders;
    const auto n = static_cast<std::uint32_t>(size - 1);
    // A block of exactly the source's size: a read past it is the address
    // sanitizer's to report.
    auto* src = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    // An empty source still asks for one octet, because malloc(0) may return null and would end
    // the run here untested.
    if (!src) return 0;
    if (n) std::memcpy(src, data + 1, n);

    // The odd start value exposes a decoder that fails without setting the count, since
    // CheckConsumed wants 0 then.
    std::uint32_t consumed = 0xA5A5A5A5u, number = 0;
    std::uint8_t octet = 0;
    const char* text = nullptr;
    const char* charset = nullptr;
    MmsResult r = MMS_OK;
    switch (decoder) {
        case 0: {
            // Both bounds come from the input and may cross: a first byte of 0xFC gives decoder 0
            // (252 = 21 * 12) and high 0x03, so with src[0] = 0x10 the range is empty and any
            // success aborts.
            const std::uint8_t low = n ? src[0] : 0, high = static_cast<std::uint8_t>(data[0] ^ 0xFF);
            r = mms_get_octet_in_range(src, n, low, high, octet, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) Check(octet >= low && octet <= high);
            break;
        }
        case 1:
            r = mms_get_short_integer(src, n, octet, consumed);
            CheckConsumed(r, consumed, n);
            // The general integer decoder reads the octet back, as the short one returns an 8-bit
            // value and does not fit NumberGet.
            if (r == MMS_OK) RoundTrip(mms_put_short_integer, mms_get_integer_value, octet);
            break;
        case 2:
            r = mms_get_short_length(src, n, octet, consumed);
            CheckConsumed(r, consumed, n);
            // A Short-length ends at 30; in WSP 31 is the Length-quote.
            if (r == MMS_OK) Check(octet <= 30);
            break;
        case 3:
            r = mms_get_uintvar(src, n, number, consumed);
            CheckConsumed(r, consumed, n);
            // Each octet carries 7 bits, so four hold 28 and a 32-bit number needs at most five.
            if (r == MMS_OK) Check(consumed <= 5);
            // Only the value is compared, not the source's octet count, so a source longer than
            // the encoder's own form is no failure.
            if (r == MMS_OK) RoundTrip(mms_put_uintvar, mms_get_uintvar, number);
            break;
        case 4:
            r = mms_get_value_length(src, n, number, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) RoundTrip(mms_put_value_length, mms_get_value_length, number);
            break;
        case 5:
            r = mms_get_long_integer(src, n, number, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) RoundTrip(mms_put_long_integer, mms_get_long_integer, number);
            break;
        case 6:
            r = mms_get_integer_value(src, n, number, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) RoundTrip(mms_put_integer_value, mms_get_integer_value, number);
            break;
        case 7:
            r = mms_get_text_string(src, n, text, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) {
                // Must come before RoundTripText, which reads the text up to its zero.
                CheckString(text, src, n);
                RoundTripText(text);
            }
            break;
        case 8:
            r = mms_get_quoted_string(src, n, text, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) CheckString(text, src, n);
            break;
        case 9:
            r = mms_get_encoded_string(src, n, charset, text, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) {
                CheckString(text, src, n);
                std::uint16_t mib = 0;
                // A charset is null, a name the charset table finds again, or "UNKNOWN"; the
                // number found is not used.
                Check(!charset || mms_charset_mib_by_name(charset, mib) || std::strcmp(charset, "UNKNOWN") == 0);
            }
            break;
        case 10: {
            const char* name = nullptr;
            bool allocated = false;
            r = mms_get_parameter(src, n, name, text, allocated, consumed);
            CheckConsumed(r, consumed, n);
            if (r == MMS_OK) {
                CheckString(name, src, n);
                if (!allocated) CheckString(text, src, n);
                // An allocated text lies outside the source, so it is only checked for null, and
                // it is this caller's to free.
                if (allocated) {
                    Check(text != nullptr);
                    engine_free(const_cast<char*>(text));
                }
            }
            break;
        }
        default:
            // The size comes back in number and is held to the rule for consumed counts: 1 to n on
            // success, 0 on failure.
            r = mms_value_size(src, n, number);
            CheckConsumed(r, number, n);
            break;
    }
    std::free(src);
    return 0;
}
