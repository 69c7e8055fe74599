#include "sms_alphabet_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_requests.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Characters before the terminator within `n` (n when there is none).
std::size_t Length(const ucs2_char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && s[i]) ++i;
    return i;
}

}  // namespace

int sms_params_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that any read past it is seen.
    std::vector<std::uint8_t> input(data, data + size);
    SmsParams* p = sms_params_parse(input.empty() ? nullptr : input.data(), static_cast<std::uint32_t>(input.size()));
    if (!p) return 0;
    Check(Length(p->name, SMS_PARAMS_NAME_LEN) < SMS_PARAMS_NAME_LEN);
    Check(Length(p->destination, 22) < 22 && Length(p->sc_address, 22) < 22);
    Check(p->reserved == 0);
    std::uint8_t* built = nullptr;
    std::uint32_t length = 0;
    Check(sms_params_build(&built, &length, p));
    Check(built && length >= 8 && length <= 255 && built[1] == length);
    const std::vector<std::uint8_t> again(built, built + length);
    sms_buf_free(built);
    SmsParams* back = sms_params_parse(again.data(), static_cast<std::uint32_t>(again.size()));
    Check(back != nullptr);
    const std::size_t name = Length(p->name, SMS_PARAMS_NAME_LEN);
    Check(Length(back->name, SMS_PARAMS_NAME_LEN) == name && std::memcmp(back->name, p->name, 2 * name) == 0);
    Check(back->set_info == p->set_info && back->indicators == p->indicators && back->pid == p->pid &&
          back->dcs == p->dcs && back->validity == p->validity);
    sms_buf_free(back);
    sms_buf_free(p);
    return 0;
}

int sms_gsm7_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) size = 0xFFFF;
    std::vector<std::uint8_t> input(data, data + size);
    const std::uint8_t* septets = input.empty() ? nullptr : input.data();
    ucs2_char* text = gsm7_to_ucs2(septets, static_cast<std::uint16_t>(size));
    if (septets) {
        Check(text != nullptr);
        const std::size_t n = Length(text, size + 1);
        Check(n <= size);
        // Every decoded character has septets, which decode to it again.
        std::uint8_t* encoded = nullptr;
        const std::uint16_t count = ucs2_to_gsm7(text, static_cast<std::uint16_t>(n), &encoded);
        Check(encoded != nullptr && count >= n);
        for (std::uint16_t i = 0; i < count; ++i) Check(encoded[i] < 0x80);
        ucs2_char* again = gsm7_to_ucs2(encoded, count);
        Check(again && Length(again, n + 1) == n && std::memcmp(again, text, 2 * n) == 0);
        os_block_dealloc(again);
        os_block_dealloc(encoded);
    } else {
        Check(text == nullptr);
    }
    os_block_dealloc(text);
    for (std::uint8_t kind : {SMS_ADDRESS_TP, SMS_ADDRESS_SERVICE_CENTRE}) {
        ucs2_char out[SMS_ADDRESS_CHARS];
        std::memset(out, 0xEE, sizeof out);
        sms_address_unpack(out, septets, static_cast<std::uint32_t>(size), kind);
        Check(Length(out, SMS_ADDRESS_CHARS) < SMS_ADDRESS_CHARS);
    }
    return 0;
}

int sms_cb_page_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t dcs = data[0];
    std::vector<std::uint8_t> content(data + 1, data + size);
    const std::uint8_t* bytes = content.empty() ? nullptr : content.data();
    static const ucs2_char kFallback[] = {'-', 0};
    ucs2_char* text = cb_page_text_decode(bytes, static_cast<std::uint32_t>(content.size()), dcs, kFallback);
    Check(text != nullptr);
    const std::size_t n = Length(text, CB_PAGE_TEXT_MAX + 1);
    Check(n <= CB_PAGE_TEXT_MAX);
    Check(n == 0 || text[n - 1] != 0x0D);
    os_block_dealloc(text);
    char* narrow = cb_page_gsm7_to_8bit(bytes, static_cast<std::uint32_t>(content.size()));
    Check(narrow != nullptr && std::strlen(narrow) <= CB_PAGE_TEXT_MAX);
    os_block_dealloc(narrow);
    return 0;
}
