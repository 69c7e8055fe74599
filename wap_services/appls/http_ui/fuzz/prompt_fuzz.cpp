#include "prompt_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "http_ui_app.h"

namespace {

void Check(bool rule) {
    if (!rule) std::abort();
}

// [s, s + n) lies in [base, base + size).
bool Inside(const std::uint8_t* s, std::uint32_t n, const std::uint8_t* base, std::uint32_t size) {
    return s >= base && s <= base + size && n <= static_cast<std::uint32_t>(base + size - s);
}

}  // namespace

std::uint8_t http_ui_prompt_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const auto available = static_cast<std::uint32_t>(size > 0xFFFF ? 0xFFFF : size);
    const std::uint32_t kept = http_ui_request_size(data, available);
    Check(kept <= available);
    // Exactly the kept bytes: a read past them is an overflow.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[kept ? kept : 1]);
    if (kept) std::memcpy(copy.get(), data, kept);
    HttpUiRequest r;
    const HttpUiRead read = http_ui_request_read(copy.get(), kept, &r);
    if (read == HttpUiRead::ok) {
        Check(r.type == HTTP_UI_TYPE_CREDENTIALS || r.type == HTTP_UI_TYPE_CONFIRM ||
              r.type == HTTP_UI_TYPE_CONFIRM_OPTIONS);
        Check(Inside(r.first, r.firstLength, copy.get(), kept));
        Check(Inside(r.second, r.secondLength, copy.get(), kept));
        Check(r.type != HTTP_UI_TYPE_CONFIRM || r.secondLength == 0);
        volatile std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < r.firstLength; ++i) sum += r.first[i];
        for (std::uint32_t i = 0; i < r.secondLength; ++i) sum += r.second[i];
    }
    if (read != HttpUiRead::dropped) Check(kept >= HTTP_UI_REQUEST_MIN);
    // The credentials sub-block of any two inputs holds its credentials (in
    // UTF-8: up to three bytes a unit).
    const std::uint32_t ul = size > 0 ? data[0] % (3 * HTTP_UI_INPUT_MAX + 1) : 0;
    const std::uint32_t pl = size > 1 ? data[1] % (3 * HTTP_UI_INPUT_MAX + 1) : 0;
    const std::uint16_t length = http_ui_credentials_length(ul, pl);
    Check(length % 4 == 3 && HTTP_UI_REQUEST_HEAD + length >= 23 + ul + pl);
    return static_cast<std::uint8_t>(read);
}
