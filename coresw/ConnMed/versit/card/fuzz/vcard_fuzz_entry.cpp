/*
 * Feeds a received text to the vCard parser in pseudo-random chunks, as packets would bring it,
 * and puts each finished card through an entry and back into vCard text. One template slot serves
 * all inputs, so it is released after each card and once more at the end. Broken invariants end in
 * abort, which the fuzzer reports as a crash.
 */
#include "vcard_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "vcard_format.h"
#include "versit_buf.h"
#include "versit_template.h"

namespace {

int card_slot() {
    static int slot = [] {
        const int s = versit_template_new("VCARD", 0, 1);
        vcard_template_build(s);
        return s;
    }();
    return slot;
}

void check(bool ok) {
    if (!ok) std::abort();
}

void take_card(int slot, int v30, int qp) {
    PbEntry entry{};
    check(vcard_template_to_entry(slot, &entry) == 0);
    int numbers = 0;
    for (const PbNumberItem* n = entry.numbers; n; n = n->next) {
        ++numbers;
        check(n->number != nullptr && n->length <= VCARD_NUMBER_MAX);
    }
    check(numbers <= static_cast<int>(VCARD_ITEMS_MAX));
    int texts = 0;
    for (const PbTextItem* t = entry.texts; t; t = t->next) ++texts;
    // This bound is twice the bound on numbers for each of two groups, so it is wider than a
    // single item limit.
    check(texts <= 2 * static_cast<int>(VCARD_ITEMS_MAX) * 2);
    std::uint32_t name = 0;
    while (name < PB_ENTRY_NAME_UNITS && entry.name[name]) ++name;
    check(name <= VCARD_NAME_MAX);

    VersitBuffer out{};
    check(versit_buf_init(&out, VERSIT_BUF_STORE) == 0);
    check(vcard_write(&out, v30, &entry, qp) == 0);
    check(entry.numbers == nullptr && entry.texts == nullptr);
    check(out.length > 0 && out.length <= out.capacity);
    versit_buf_free(&out);
    pb_entry_clear(&entry);
}

}  // namespace

int vcard_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int slot = card_slot();
    // Bit 0 is forced on, so first bytes 2 and 3 both seed with 3: the same chunks are parsed
    // under either version flag.
    std::uint32_t seed = data[0] | 1u;
    const int v30 = data[0] & 1;
    const int qp = (data[0] >> 1) & 1;
    ++data;
    --size;
    if (size > 20000) size = 20000;

    VersitBuffer buffer{};
    check(versit_buf_init(&buffer, VERSIT_BUF_STORE) == 0);
    std::size_t at = 0;
    int guard = 0;
    while (at < size && guard++ < 100000) {
        seed = seed * 1103515245u + 12345u;
        // Chunks are 1 to 300 bytes; seed 1 steps to 1103527590, whose upper half 16838 gives 39.
        std::size_t n = 1 + (seed >> 16) % 300;
        if (n > size - at) n = size - at;
        if (versit_buf_append(&buffer, data + at, static_cast<std::uint32_t>(n)) != 0) break;
        at += n;
        const int more = at < size;
        for (int steps = 0; steps < 10000; ++steps) {
            const std::uint16_t before = buffer.read;
            const int r = versit_parse(slot, &buffer, more);
            check(buffer.read <= buffer.length && buffer.length <= buffer.capacity);
            if (r == VERSIT_PARSE_DONE) {
                take_card(slot, v30, qp);
                versit_template_release(slot);
                continue;
            }
            if (r == VERSIT_PARSE_BAD_LINE || r == VERSIT_PARSE_WRONG_OBJECT) {
                // A rejected line that consumed nothing would be met again unchanged, so parsing
                // waits for the next chunk.
                if (buffer.read == before) break;
                continue;
            }
            break;  // more data needed, or none
        }
    }
    versit_template_release(slot);
    versit_buf_free(&buffer);
    return 0;
}
