// The property-line reader under arbitrary bytes in arbitrary chunks
// (versit_line_fuzz_entry.h).
#include "versit_line_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "versit_buf.h"

namespace {

void fail(int line) {
    std::fprintf(stderr, "versit_line_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(ok) ((ok) ? (void)0 : fail(__LINE__))

// Walks the complete properties of `text` (n bytes, an allocation of its
// own); the bytes consumed.
std::uint32_t walk(const std::uint8_t* text, std::uint32_t n) {
    std::uint32_t at = 0;
    const auto last = static_cast<std::uint16_t>(n - 1);
    while (at < n) {
        VersitLine line;
        check(versit_line_parse(text, static_cast<std::uint16_t>(at), last, &line) == 0);
        check(line.start == at && line.buffer == text);
        for (std::uint32_t mode : {VERSIT_ENC_NONE, VERSIT_ENC_BASE64, VERSIT_ENC_QP}) {
            const std::uint16_t e = versit_property_end(text, static_cast<std::uint16_t>(at), last, mode);
            check(e == VERSIT_NONE || (e >= at && e <= last));
        }
        const std::uint16_t e = versit_line_end(text, static_cast<std::uint16_t>(at), last);
        check(e == VERSIT_NONE || (e >= at && e <= last));
        if (line.end == VERSIT_NONE) {
            versit_line_clear(&line);
            break;
        }
        check(line.end >= at && line.end <= last);
        // With parameters folded onto a second line the colon lies behind the
        // end that a quoted-printable or base64 parameter gives; the value
        // is then refused.
        check(line.colon == VERSIT_NONE || (line.colon >= at && line.colon <= last));
        check(line.params == VERSIT_NONE || (line.params >= at && line.params <= last));
        check(line.colon == VERSIT_NONE || line.params <= line.colon);
        check(line.dot == VERSIT_NONE || (line.dot >= at && line.dot <= line.colon));
        if (versit_line_name(&line) == 0) {
            check(line.name != nullptr && std::strlen(line.name) <= static_cast<std::size_t>(line.params - at));
            check(line.dot == VERSIT_NONE || (line.dot >= at && line.dot < line.params));
        }
        if (versit_line_value(&line) == 0) {
            check(line.value != nullptr && line.colon != VERSIT_NONE);
            check(line.value_length <= line.end - line.colon);
            check(line.value[line.value_length] == 0);
            check(line.charset <= VERSIT_CS_UTF8);
            // The parser's unfolding, on a copy of exactly the value and its
            // terminator.
            std::unique_ptr<std::uint8_t[]> value(new std::uint8_t[line.value_length + 1u]);
            std::memcpy(value.get(), line.value, line.value_length + 1u);
            const std::uint16_t unfolded = versit_value_unfold(value.get(), line.value_length);
            check(unfolded <= line.value_length);
        }
        if (versit_param_encoding(&line) == 0) check(line.encoding <= VERSIT_ENC_OTHER);
        if (versit_param_charset(&line) == 0) check(line.charset <= VERSIT_CS_UTF8);
        at = line.end + 1u;
        versit_line_clear(&line);
    }
    return at;
}

}  // namespace

int versit_line_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    VersitBuffer buffer{nullptr, 0, 0, 0};
    // The first byte picks the starting capacity (the stores use 2560 and
    // 100; small ones make every chunk move or grow the block).
    const std::uint16_t capacity = data[0] < 128 ? static_cast<std::uint16_t>(1 + data[0] % 64)
                                                 : (data[0] & 1 ? VERSIT_BUF_STORE : VERSIT_BUF_SMALL);
    check(versit_buf_init(&buffer, capacity) == 0);
    std::size_t at = 1;
    while (at < size) {
        const std::size_t chunk = std::min<std::size_t>(1 + data[at] % 80, size - at - 1);
        ++at;
        if (chunk == 0) break;
        if (versit_buf_append(&buffer, data + at, static_cast<std::uint32_t>(chunk)) != 0) break;
        at += chunk;
        check(buffer.read <= buffer.length && buffer.length <= buffer.capacity);
        check(buffer.length - buffer.read < VERSIT_UNREAD_MAX);
        const std::uint32_t unread = buffer.length - buffer.read;
        if (unread == 0) continue;
        std::unique_ptr<std::uint8_t[]> text(new std::uint8_t[unread]);
        std::memcpy(text.get(), buffer.data + buffer.read, unread);
        const std::uint32_t consumed = walk(text.get(), unread);
        check(consumed <= unread);
        buffer.read = static_cast<std::uint16_t>(buffer.read + consumed);
    }
    versit_buf_free(&buffer);
    return 0;
}
