/*
 * Drives the vCard reader and writer with ordinary C++ strings and hands their results back as
 * values that can be compared and printed. For reading, ReadCard feeds text through a buffer into
 * the template that CardSlot keeps, and Numbers and Texts copy the entry's lists out. For writing,
 * Fill builds an entry and Write turns it into text, which uses up the entry's lists. ReadCard and
 * Fill zero the entry without freeing anything, so an entry that still owns lists has to go
 * through pb_entry_clear first.
 */
#include "vcard_test_support.h"

#include <cstring>

#include "os_mem.h"
#include "versit_buf.h"
#include "versit_template.h"
#include "versit_test_text.h"

namespace vcard_test {

// Expects whole sequences of one to three bytes, since the following bytes are read without a
// check. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and E2 82 AC gives 0x20AC.
std::u16string U(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if (c < 0xE0) {
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        } else {
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return out;
}

std::string Utf8(const std::u16string& t) {
    std::string out;
    for (char16_t c : t) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string FromUcs2(const ucs2_char* t) { return versit_test::Text(t); }

ucs2_char* NewUcs2(const std::u16string& t) { return versit_test::NewText(t); }

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

int CardSlot() {
    // The static is set on the first call, so the property index table is filled before ReadCard
    // parses anything, and later calls reuse the same slot.
    static int slot = [] {
        const int s = versit_template_new("VCARD", 0, 1);
        vcard_template_build(s);
        return s;
    }();
    return slot;
}

int ReadCard(const std::string& text, PbEntry* entry, std::size_t chunk) {
    const int slot = CardSlot();
    std::memset(entry, 0, sizeof *entry);
    VersitBuffer buffer{};
    versit_buf_init(&buffer, VERSIT_BUF_STORE);
    // Empty text never enters the loop below, so the result then stays VERSIT_PARSE_MORE.
    if (chunk == 0) chunk = text.size();
    int result = VERSIT_PARSE_MORE;
    for (std::size_t at = 0; at < text.size() && result == VERSIT_PARSE_MORE;) {
        const std::size_t n = std::min(chunk, text.size() - at);
        versit_buf_append(&buffer, reinterpret_cast<const std::uint8_t*>(text.data() + at),
                          static_cast<std::uint32_t>(n));
        // Advanced before the parse, so that the last argument is true only while text remains: 10
        // bytes in chunks of 4 are passed as 4, 4 and 2 with true, true and false.
        at += n;
        do {
            result = versit_parse(slot, &buffer, at < text.size());
        } while (result == VERSIT_PARSE_BAD_LINE);
    }
    if (result == VERSIT_PARSE_DONE) vcard_template_to_entry(slot, entry);
    // Released only after the entry is filled; the entry holds its own copies of the values.
    versit_template_release(slot);
    versit_buf_free(&buffer);
    return result;
}

void PrintTo(const Number& n, std::ostream* os) {
    *os << "{\"" << Utf8(n.number) << "\" type " << n.type << " length " << n.length << "}";
}

void PrintTo(const Text& t, std::ostream* os) {
    std::string s;
    // Address texts hold real line feeds between their components; showing them as a backslash and
    // "n" keeps the printed value on one line.
    for (char c : Utf8(t.text)) s += c == '\n' ? std::string("\\n") : std::string(1, c);
    *os << "{\"" << s << "\" kind " << t.kind << "}";
}

std::vector<Number> Numbers(const PbEntry& e) {
    std::vector<Number> out;
    for (const PbNumberItem* n = e.numbers; n; n = n->next) out.push_back({FromUcs2(n->number), n->type, n->length});
    return out;
}

std::vector<Text> Texts(const PbEntry& e) {
    std::vector<Text> out;
    for (const PbTextItem* t = e.texts; t; t = t->next) out.push_back({FromUcs2(t->text), t->kind});
    return out;
}

void Fill(PbEntry* e, const std::u16string& name, const std::vector<Number>& numbers,
          const std::vector<Text>& texts) {
    std::memset(e, 0, sizeof *e);
    for (std::size_t i = 0; i < name.size() && i + 1 < PB_ENTRY_NAME_UNITS; ++i) e->name[i] = name[i];
    for (const Number& n : numbers) {
        ucs2_char* t = NewUcs2(n.number);
        // The length is that of the number as given. Where the filter drops characters,
        // pb_entry_number_new pads the text with zeros up to it.
        pb_entry_number_append(t, static_cast<std::uint8_t>(n.type), &e->numbers,
                               static_cast<std::uint8_t>(n.number.size()));
        os_block_dealloc(t);
    }
    for (const Text& x : texts) {
        ucs2_char* t = NewUcs2(x.text);
        pb_entry_text_add(t, static_cast<std::uint8_t>(x.text.size()), static_cast<std::uint8_t>(x.kind), &e->texts);
        os_block_dealloc(t);
    }
}

std::string Write(PbEntry* e, int v30, int qp, int* result) {
    VersitBuffer buffer{};
    versit_buf_init(&buffer, VERSIT_BUF_STORE);
    const int r = vcard_write(&buffer, v30, e, qp);
    if (result) *result = r;
    // Copied out before the buffer is freed. The entry's lists are gone by now, whatever the
    // result, and only its name is left.
    std::string out(reinterpret_cast<const char*>(buffer.data), buffer.length);
    versit_buf_free(&buffer);
    return out;
}

}  // namespace vcard_test
