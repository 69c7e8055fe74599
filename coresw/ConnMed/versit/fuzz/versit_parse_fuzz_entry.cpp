// The parser's fuzz entry: arbitrary text in arbitrary chunks into a
// template with a few properties, a parse after every chunk and once with no
// more data, every slot read after each result, as the stores read them.
#include "versit_parse_fuzz_entry.h"

#include <cstring>

#include "versit_template.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

volatile std::uint32_t g_sink;

// Reads every slot in full: raw bytes up to their terminator, parameters,
// UCS-2 text.
void read_slots(int slot) {
    const VersitTemplate* t = versit_template_get(slot);
    check(t != nullptr);
    std::uint16_t index = 0;
    for (const VersitProperty* p = t->properties; p; p = p->next, ++index) {
        std::uint8_t* raw = nullptr;
        char* params = nullptr;
        const std::uint16_t n = versit_property_raw(slot, index, &raw, &params);
        check(n == p->raw_length);
        std::uint32_t sum = 0;
        if (n != 0xFFFF) {
            check(raw != nullptr && n <= p->maximum);
            // Terminated after the bytes; a UTF-7 value's raw length counts
            // its characters once converted (fewer than its bytes).
            if (p->charset != VERSIT_CS_UTF7) check(raw[n] == 0);
            for (std::uint16_t i = 0; i < n; ++i) sum += raw[i];
            if (params) sum += static_cast<std::uint32_t>(std::strlen(params));
        } else {
            check(raw == nullptr && params == nullptr);
        }
        ucs2_char* text = nullptr;
        const std::uint16_t m = versit_property_text(slot, index, &text, &params);
        if (m != 0xFFFF && text) {
            check(m <= p->maximum);
            for (std::uint16_t i = 0; i < m; ++i) sum += text[i];
        }
        g_sink = g_sink + sum;
    }
    check(versit_property_raw(slot, index, nullptr, nullptr) == (index == 0 ? 0 : 0xFFFF));
}

// Parses until the buffer needs more data; after each result the slots are
// read and the template made ready for the next object or entry.
void parse_all(int slot, VersitBuffer* buffer, int more) {
    for (;;) {
        const std::uint16_t before = buffer->read;
        const int r = versit_parse(slot, buffer, more);
        check(r >= VERSIT_PARSE_NO_DATA && r <= VERSIT_PARSE_NESTED_DONE);
        check(buffer->read <= buffer->length);
        if (r == VERSIT_PARSE_MORE || r == VERSIT_PARSE_NO_DATA) {
            check(r == VERSIT_PARSE_NO_DATA || buffer->read >= before);
            return;
        }
        check(buffer->read > before);
        read_slots(slot);
        if (r == VERSIT_PARSE_NESTED_DONE) {
            versit_template_reset(slot);
            const VersitTemplate* t = versit_template_get(slot);
            check(t->begun == 1);
        } else {
            versit_template_release(slot);
        }
    }
}

}  // namespace

int versit_parse_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    versit_template_free_all();
    const int card = versit_template_new("VCARD", 0, 1);
    const int calendar = versit_template_new("VCALENDAR", 1, 0);
    const int message = versit_template_new("VMSG", 0, 0);
    check(card == 1 && calendar == 2 && message == 3);
    static const char* const card_names[] = {"BEGIN", "N", "TEL", "TEL", "TEL", "TEL", "TEL", "NOTE", "PHOTO", "END"};
    static const std::uint16_t card_max[] = {9, 50, 20, 20, 20, 20, 20, 8, 40, 9};
    for (std::size_t i = 0; i < sizeof card_names / sizeof card_names[0]; ++i)
        check(versit_property_add(card, card_names[i], card_max[i]) == i);
    versit_property_add(calendar, "BEGIN", 12);
    versit_property_add(calendar, "DTSTART", 20);
    versit_property_add(calendar, "SUMMARY", 30);
    versit_property_add(calendar, "END", 12);
    versit_property_add(message, "TEXT", 60);
    versit_property_add(message, "X-IRMC-STATUS", 0);
    const int slot = 1 + data[0] % 3;
    std::uint32_t seed = data[1];
    data += 2;
    size -= 2;

    VersitBuffer buffer{};
    check(versit_buf_init(&buffer, VERSIT_BUF_SMALL) == 0);
    std::size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        std::size_t n = 1 + (seed >> 16) % 97;
        if (n > size - at) n = size - at;
        if (versit_buf_append(&buffer, data + at, static_cast<std::uint32_t>(n)) != 0) break;
        at += n;
        parse_all(slot, &buffer, 1);
    }
    parse_all(slot, &buffer, 0);
    versit_buf_free(&buffer);
    versit_template_free_all();
    return 0;
}
