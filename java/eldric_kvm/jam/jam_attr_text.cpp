/*
 * Turns raw descriptor or manifest bytes into lines that can be searched, and reads or changes
 * attributes in them. Text goes through jam_attr_text_normalise first; after that FindLine or the
 * table's own line loop finds a value, and Part cuts and trims it. Single lookups give 8-bit text,
 * the table gives UCS-2. Lines nearer the start win, which is why a local attribute put in front
 * overrides the received one.
 */
#include "jam_attr_text.h"

#include <cstdio>
#include <cstring>

#include "os_mem.h"

namespace {

// The order must follow jam_attr_slot, because the index of a name here is the slot its value is
// stored in. The numbered MIDlet lines are not listed; MidletNumber recognises them.
const char* const kNames[JAM_ATTR_KNOWN] = {
    "MIDlet-Name",        "MIDlet-Version",        "MIDlet-Vendor",         "MIDlet-Jar-URL",
    "MIDlet-Jar-Size",    "MIDlet-Description",    "MIDlet-Icon",           "MIDlet-Info-URL",
    "MIDlet-Data-Size",   "MIDlet-Delete-Confirm", "MIDlet-Install-Notify", "MicroEdition-Profile",
    "MicroEdition-Configuration", "Velto-MIDlet-Category", JAM_REFERENCE_ATTRIBUTE,
};


char* NewText(const char* from, std::size_t length) {
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
    if (!out) return nullptr;
    if (length) std::memcpy(out, from, length);
    out[length] = 0;
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first line of `text` starting with `name` followed by ':' or a blank:
// the rest of that line after the name, [begin, end).
bool FindLine(const char* text, const char* name, const char** begin, const char** end) {
    const std::size_t n = std::strlen(name);
    // An empty name would match any line that starts with a colon or a space.
    if (n == 0) return false;
    for (const char* line = text; *line;) {
        // The character after the name keeps "MIDlet-1" from matching "MIDlet-10: ...". It is read
        // only after all n characters matched, so it is at most the terminator. The range handed
        // out still starts with the separator, which Part strips.
        if (std::strncmp(line, name, n) == 0 && (line[n] == ':' || line[n] == ' ')) {
            const char* e = line + n;
            while (*e && *e != '\n') ++e;
            *begin = line + n;
            *end = e;
            return true;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return false;
}

// Part `part` of the value [begin, end), trimmed; false when none.
bool Part(const char* begin, const char* end, int part, const char** out_begin, const char** out_end) {
    // For "Game, /i.png, a.Game" part 1 is "Game", part 2 "/i.png" and part 3 "a.Game". Without a
    // comma part 1 is the whole value and parts 2 and 3 do not exist. Part 3 runs to the end, so
    // further commas stay in it.
    const char* first = static_cast<const char*>(std::memchr(begin, ',', static_cast<std::size_t>(end - begin)));
    const char* second =
        first ? static_cast<const char*>(std::memchr(first + 1, ',', static_cast<std::size_t>(end - first - 1)))
              : nullptr;
    const char* b = begin;
    const char* e = end;
    switch (part) {
    case 0:
        break;
    case 1:
        if (first) e = first;
        break;
    case 2:
        if (!first) return false;
        b = first + 1;
        if (second) e = second;
        break;
    case 3:
        if (!second) return false;
        b = second + 1;
        break;
    default:
        return false;
    }
    while (b < e && (*b == ' ' || *b == ':')) ++b;
    while (e > b && (IsBlank(e[-1]) || (part != 0 && part != 3 && e[-1] == ','))) --e;
    // A value of nothing but separators and blanks counts as absent, so callers never get an empty
    // text.
    if (b == e) return false;
    *out_begin = b;
    *out_end = e;
    return true;
}

// Null stands for an absent or blank part as well as for a failed allocation.
std::uint16_t* PartUcs2(const char* begin, const char* end, int part) {
    const char* b = nullptr;
    const char* e = nullptr;
    if (!Part(begin, end, part, &b, &e)) return nullptr;
    return jam_utf8_to_ucs2(b, static_cast<std::uint32_t>(e - b));
}

// Only the presence of the line counts, not its value, so a counted entry can still turn out empty
// in jam_attr_table_fill. The buffer is ample for "MIDlet-99", the highest number asked for.
bool HasMidlet(const char* text, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "MIDlet-%d", n);
    const char* b = nullptr;
    const char* e = nullptr;
    return FindLine(text, name, &b, &e);
}

// The MIDlet number of a name ("MIDlet-" and 1 to 99 without a leading
// zero), or 0.
int MidletNumber(const char* name, std::size_t length) {
    // The length is tested first so that name[7], and name[8] for two digits, lie inside the name.
    // "MIDlet-7" gives 7, "MIDlet-42" gives 42, "MIDlet-07" gives 0.
    if (length < 8 || length > 9 || std::strncmp(name, "MIDlet-", 7) != 0) return 0;
    const char a = name[7];
    if (a < '1' || a > '9') return 0;
    if (length == 8) return a - '0';
    const char b = name[8];
    if (b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

// Clearing the pointers turns the entry into an end mark for the list and keeps its texts from
// being freed twice.
void FreeEntry(JamMidletEntry& m) {
    os_block_dealloc(m.name);
    os_block_dealloc(m.icon);
    os_block_dealloc(m.cls);
    m = {};
}

bool Empty(const JamMidletEntry& m) { return !m.name && !m.icon && !m.cls; }

}  // namespace

const char* jam_attr_name(int slot) { return slot >= 0 && slot < JAM_ATTR_KNOWN ? kNames[slot] : nullptr; }

// "A: x\r\n y\r\nB: z\n" becomes "A: xy\nB: z" and five line feeds, 15 bytes as before: the blank
// that marks a continuation goes away with the line break. Output never gets ahead of input, so
// length + 1 bytes are enough.
char* jam_attr_text_normalise(const char* data, std::uint32_t length) {
    auto* out = static_cast<char*>(os_block_alloc(length + 1));
    if (!out) return nullptr;
    std::uint32_t w = 0;
    for (std::uint32_t r = 0; r < length; ++r) {
        const char c = data[r];
        if (c == '\r') continue;
        if (c == '\n') {
            // Skip carriage returns before looking at what follows.
            std::uint32_t next = r + 1;
            while (next < length && data[next] == '\r') ++next;
            if (next < length && IsBlank(data[next])) {
                r = next;  // the line goes on
                continue;
            }
            if (next >= length) break;  // a final line feed
        }
        out[w++] = c;
    }
    while (w < length) out[w++] = '\n';
    out[w] = 0;
    return out;
}

// Only the first line of the name is looked at; if its part is blank the answer is null, even when
// a later line has a value.
char* jam_jad_get_attribute_text(const char* text, const char* name, int part) {
    if (!text || !name) return nullptr;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!FindLine(text, name, &begin, &end)) return nullptr;
    const char* b = nullptr;
    const char* e = nullptr;
    if (!Part(begin, end, part, &b, &e)) return nullptr;
    return NewText(b, static_cast<std::size_t>(e - b));
}

JadAttributeTable* jam_attr_table_fill(const char* text) {
    auto* table = static_cast<JadAttributeTable*>(os_block_alloc(sizeof(JadAttributeTable)));
    if (!table) return nullptr;
    // The zeroed table can be passed to jam_attribute_table_free at any stage of filling.
    std::memset(table, 0, sizeof *table);
    if (!text) return table;
    // Counting stops at the first missing number: with MIDlet-1, MIDlet-2 and MIDlet-4 the count
    // is 2 and the fourth is left out below.
    int count = 0;
    while (count < JAM_MIDLETS_MAX && HasMidlet(text, count + 1)) ++count;
    if (count > 0) {
        // The extra entry stays all null and ends the list.
        const auto bytes = static_cast<std::uint32_t>((count + 1) * sizeof(JamMidletEntry));
        table->midlets = static_cast<JamMidletEntry*>(os_block_alloc(bytes));
        if (!table->midlets) {
            jam_attribute_table_free(table);
            return nullptr;
        }
        std::memset(table->midlets, 0, bytes);
    }
    bool failed = false;
    for (const char* line = text; *line && !failed;) {
        const char* line_end = std::strchr(line, '\n');
        if (!line_end) line_end = line + std::strlen(line);
        const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<std::size_t>(line_end - line)));
        if (colon) {
            // Spaces before the colon are not part of the name, so "MIDlet-Name : X" is found too.
            const char* name_end = colon;
            while (name_end > line && name_end[-1] == ' ') --name_end;
            const auto length = static_cast<std::size_t>(name_end - line);
            if (length <= JAM_ATTR_NAME_MAX) {
                for (int slot = 0; slot < JAM_ATTR_KNOWN; ++slot) {
                    if (std::strlen(kNames[slot]) != length || std::strncmp(line, kNames[slot], length) != 0) continue;
                    // The first line with a value wins; unlike in jam_jad_get_attribute_text, a
                    // blank line leaves the slot open for a later one.
                    if (!table->value[slot]) {
                        const char* b = nullptr;
                        const char* e = nullptr;
                        if (Part(colon + 1, line_end, 0, &b, &e)) {
                            table->value[slot] = jam_utf8_to_ucs2(b, static_cast<std::uint32_t>(e - b));
                            // Part has found a non-empty value here, so null can only mean no
                            // memory.
                            failed = !table->value[slot];
                        }
                    }
                    break;
                }
                const int n = MidletNumber(line, length);
                if (n > 0 && n <= count && Empty(table->midlets[n - 1])) {
                    JamMidletEntry& m = table->midlets[n - 1];
                    // "MIDlet-1: Game, , a.Game" gives a name and a class but a null icon.
                    m.name = PartUcs2(colon + 1, line_end, 1);
                    m.icon = PartUcs2(colon + 1, line_end, 2);
                    m.cls = PartUcs2(colon + 1, line_end, 3);
                }
            }
        }
        // After a last line without a line feed this is the terminator, which ends the loop.
        line = *line_end ? line_end + 1 : line_end;
    }
    if (failed) {
        jam_attribute_table_free(table);
        return nullptr;
    }
    // The list ends at its first empty entry, so entries behind a gap could not be reached and are
    // freed here. With three lines of which the second is blank, i is 1 and only the first entry
    // stays.
    if (table->midlets) {
        int i = 0;
        while (i < count && !Empty(table->midlets[i])) ++i;
        for (int j = i; j < count; ++j) FreeEntry(table->midlets[j]);
        if (i == 0) {
            os_block_dealloc(table->midlets);
            table->midlets = nullptr;
        }
    }
    return table;
}

void jam_attribute_table_free(JadAttributeTable* table) {
    if (!table) return;
    for (auto* v : table->value) os_block_dealloc(v);
    if (table->midlets) {
        // Relies on the all-null entry behind the last one; without it the loop would leave the
        // block.
        for (JamMidletEntry* m = table->midlets; !Empty(*m); ++m) FreeEntry(*m);
        os_block_dealloc(table->midlets);
    }
    os_block_dealloc(table);
}

char* jam_jad_set_local_attribute(char* text, std::uint32_t* size, const char* name, const std::uint16_t* value) {
    const std::uint32_t length = text && size ? *size : 0;
    // The marker line: at the start or right after a line feed.
    std::uint32_t marker = length;
    // The marker counts only at the start of a line. Each step moves just past a line feed, and
    // the loop condition keeps the 25-byte comparison inside the text.
    for (std::uint32_t at = 0; at + JAM_LOCAL_MARKER_LENGTH <= length;) {
        if (std::memcmp(text + at, JAM_LOCAL_MARKER, JAM_LOCAL_MARKER_LENGTH) == 0) {
            marker = at;
            break;
        }
        const void* lf = std::memchr(text + at, '\n', length - at);
        if (!lf) break;
        at = static_cast<std::uint32_t>(static_cast<const char*>(lf) - text) + 1;
    }
    // Without a marker the local area is empty: nothing is searched or cut, and the whole old text
    // follows the new marker. Lines behind the marker are never changed, even if they have the
    // same name.
    const bool has_marker = marker < length;
    const std::uint32_t local = has_marker ? marker : 0;
    // The earlier line of the name in the local area.
    const std::size_t n = std::strlen(name);
    std::uint32_t cut_begin = 0, cut_end = 0;
    for (std::uint32_t at = 0; at < local;) {
        const void* lf = std::memchr(text + at, '\n', local - at);
        const std::uint32_t end = lf ? static_cast<std::uint32_t>(static_cast<const char*>(lf) - text) + 1 : local;
        // The length test comes first, so that both the comparison and the colon stay within this
        // line.
        if (end - at > n && std::memcmp(text + at, name, n) == 0 && text[at + n] == ':') {
            cut_begin = at;
            cut_end = end;
            break;
        }
        at = end;
    }
    std::uint32_t value_length = 0;
    char* utf8 = jam_ucs2_to_utf8(value, 0xFFFFFFFFu, &value_length);
    // The old text is freed on failure too, so the caller must not use it again whatever the
    // result.
    if (!utf8) {
        os_block_dealloc(text);
        return nullptr;
    }
    const std::uint32_t line = static_cast<std::uint32_t>(n) + 2 + value_length + 1;
    // Setting A to "b" in 10 bytes without a marker takes 5 + 0 + 25 + 10 = 40 bytes. Setting it
    // then to "yz" cuts the 5-byte line and takes 6 + 0 + 0 + 35 = 41.
    const std::uint32_t total =
        line + (local - (cut_end - cut_begin)) + (has_marker ? 0 : static_cast<std::uint32_t>(JAM_LOCAL_MARKER_LENGTH)) +
        (length - local);
    auto* out = static_cast<char*>(os_block_alloc(total + 1));
    if (out) {
        char* w = out;
        std::memcpy(w, name, n);
        w += n;
        *w++ = ':';
        *w++ = ' ';
        std::memcpy(w, utf8, value_length);
        w += value_length;
        *w++ = '\n';
        std::memcpy(w, text, cut_begin);
        w += cut_begin;
        std::memcpy(w, text + cut_end, local - cut_end);
        w += local - cut_end;
        if (!has_marker) {
            std::memcpy(w, JAM_LOCAL_MARKER, JAM_LOCAL_MARKER_LENGTH);
            w += JAM_LOCAL_MARKER_LENGTH;
        }
        // With an existing area this tail starts with the marker itself, which is why it was not
        // written above.
        if (length > local) std::memcpy(w, text + local, length - local);
        out[total] = 0;
        *size = total;
    }
    os_block_dealloc(utf8);
    os_block_dealloc(text);
    return out;
}

std::uint32_t jam_bytes_to_kb(std::uint32_t bytes) {
    if (bytes == 0) return 0;
    // 1499 gives 1, 1500 gives 2, and 300 gives 0, which the next line raises to 1. The sum is
    // made in 64 bits because it could wrap in 32.
    const std::uint32_t kb = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bytes) + 500) / 1000);
    return kb ? kb : 1;
}

std::uint16_t* jam_utf8_to_ucs2(const char* text, std::uint32_t length) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    if (!p) length = 0;
    // One pass to count, one to fill.
    std::uint16_t* out = nullptr;
    // The first pass runs with out still null and only counts; the second repeats the same
    // decoding and stores. Null text or length 0 gives a block holding just the terminator.
    for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t units = 0;
        for (std::uint32_t i = 0; i < length;) {
            const std::uint8_t c = p[i];
            std::uint16_t unit = 0xFFFD;
            // A bad sequence uses up one byte only, so reading resumes at the very next one: E2 82
            // 'x' gives U+FFFD, U+FFFD, 'x'. Four-byte sequences have no branch here and give four
            // U+FFFD.
            std::uint32_t step = 1;
            auto cont = [&](std::uint32_t k) { return i + k < length && (p[i + k] & 0xC0) == 0x80; };
            if (c < 0x80) {
                unit = c;
            } else if (c >= 0xC0 && c < 0xE0) {
                if (cont(1)) {
                    // C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
                    unit = static_cast<std::uint16_t>((c & 0x1F) << 6 | (p[i + 1] & 0x3F));
                    step = 2;
                }
            } else if (c >= 0xE0 && c < 0xF0) {
                if (cont(1) && cont(2)) {
                    unit = static_cast<std::uint16_t>((c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
                    step = 3;
                }
            }
            if (out) out[units] = unit;
            ++units;
            i += step;
        }
        if (out) {
            out[units] = 0;
            break;
        }
        out = static_cast<std::uint16_t*>(os_block_alloc((units + 1) * 2));
        if (!out) return nullptr;
    }
    return out;
}

char* jam_ucs2_to_utf8(const std::uint16_t* text, std::uint32_t count, std::uint32_t* length_out) {
    std::uint32_t units = 0;
    while (text && units < count && text[units]) ++units;
    std::uint32_t bytes = 0;
    // These limits must match those of the writing loop below, or the block would have the wrong
    // size. Each unit is encoded by itself, so a surrogate pair takes 3 + 3 bytes.
    for (std::uint32_t i = 0; i < units; ++i) bytes += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
    auto* out = static_cast<char*>(os_block_alloc(bytes + 1));
    if (!out) return nullptr;
    auto* w = reinterpret_cast<std::uint8_t*>(out);
    for (std::uint32_t i = 0; i < units; ++i) {
        const std::uint16_t c = text[i];
        if (c < 0x80) {
            *w++ = static_cast<std::uint8_t>(c);
        } else if (c < 0x800) {
            *w++ = static_cast<std::uint8_t>(0xC0 | c >> 6);
            *w++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else {
            *w++ = static_cast<std::uint8_t>(0xE0 | c >> 12);
            *w++ = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
            *w++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        }
    }
    *w = 0;
    if (length_out) *length_out = bytes;
    return out;
}

// Counts 16-bit units, not characters: a surrogate pair counts as two.
std::uint32_t jam_ucs2_length(const std::uint16_t* text) {
    std::uint32_t n = 0;
    while (text && text[n]) ++n;
    return n;
}
