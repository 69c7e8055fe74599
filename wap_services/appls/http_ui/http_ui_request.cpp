// Reading the HTTP server's prompt requests: what of a message is kept, and
// its ids, type and strings. The request comes from a server's challenge, so
// nothing is read past the bytes the message holds.
#include "http_ui_app.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

}  // namespace

std::uint32_t http_ui_request_size(const std::uint8_t* p, std::uint32_t available) {
    if (!p) return 0;
    std::uint32_t size = HTTP_UI_REQUEST_HEAD;
    if (available >= HTTP_UI_REQUEST_HEAD + 4 && p[15] != 0) size += Be16(p + 18);
    return size < available ? size : available;
}

HttpUiRead http_ui_request_read(const std::uint8_t* p, std::uint32_t n, HttpUiRequest* out) {
    *out = HttpUiRequest{};
    if (!p || n < HTTP_UI_REQUEST_MIN) return HttpUiRead::dropped;
    out->tid = p[0];
    out->contextId = Be32(p + 4);
    out->transactionId = Be32(p + 8);
    out->type = p[17];
    if (out->type != HTTP_UI_TYPE_CREDENTIALS && out->type != HTTP_UI_TYPE_CONFIRM &&
        out->type != HTTP_UI_TYPE_CONFIRM_OPTIONS)
        return HttpUiRead::dropped;
    // The body (from byte 16) and the strings in it must lie in the bytes
    // at hand.
    if (n < HTTP_UI_REQUEST_HEAD + 6 || p[15] == 0) return HttpUiRead::refused;
    const std::uint32_t end = HTTP_UI_REQUEST_HEAD + Be16(p + 18);
    if (end > n) return HttpUiRead::refused;
    const std::uint32_t l1 = p[20];
    if (out->type == HTTP_UI_TYPE_CONFIRM) {
        if (21 + l1 > end) return HttpUiRead::refused;
        out->first = p + 21;
        out->firstLength = static_cast<std::uint8_t>(l1);
        out->second = p + 21 + l1;
        return HttpUiRead::ok;
    }
    const std::uint32_t l2 = p[21];
    if (22 + l1 + l2 > end) return HttpUiRead::refused;
    out->first = p + 22;
    out->firstLength = static_cast<std::uint8_t>(l1);
    out->second = p + 22 + l1;
    out->secondLength = static_cast<std::uint8_t>(l2);
    return HttpUiRead::ok;
}

std::uint16_t http_ui_credentials_length(std::uint32_t userLength, std::uint32_t passwordLength) {
    // Rounded up to the next multiple of 4; a multiple of 4 goes 4 higher.
    const std::uint32_t raw = 2 * (userLength + passwordLength) + 3;
    return static_cast<std::uint16_t>((raw / 4 + 1) * 4 + 7);
}
