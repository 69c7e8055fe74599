#include "text.h"

#include <cstring>

#include "language_pack.h"
#include "os_mem.h"

namespace {

constexpr std::array<std::uint16_t, TEXT_ID_COUNT> MakeIds() {
    std::array<std::uint16_t, TEXT_ID_COUNT> ids{};
    for (std::uint16_t i = 0; i < TEXT_ID_COUNT; ++i) ids[i] = i;
    return ids;
}

}  // namespace

extern const std::array<std::uint16_t, TEXT_ID_COUNT> text_id_table = MakeIds();

std::uint8_t text_current_language = 35;

namespace {

// ---- Growable result buffers ----

constexpr std::uint32_t kBufferStart = 256;
constexpr std::uint32_t kBufferStep = 32;

struct TextBuffer {
    ucs2_char* units = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t generation = 0;  // of the phone memory `units` came from
};

TextBuffer text_get_buffer;
TextBuffer text_format_buffer;

ucs2_char* NewUnits(std::uint32_t count) {
    return static_cast<ucs2_char*>(os_block_alloc(count * sizeof(ucs2_char)));
}

// Makes room for `request` units (what has been written and what follows,
// terminator included). False when memory is short; the buffer then keeps
// what it had.
bool text_buffer_reserve(TextBuffer& b, std::uint32_t request) {
    // The buffers outlive a start of the phone's memory, which takes their
    // blocks with it: one of an earlier memory is forgotten, never used.
    const std::uint32_t generation = os_mem_generation();
    if (b.units && b.generation != generation) b = TextBuffer{};
    if (!b.units) {
        b.units = NewUnits(kBufferStart);
        if (!b.units) return false;
        b.capacity = kBufferStart;
        b.generation = generation;
        b.units[0] = 0;
    }
    if (b.capacity < request) {
        const std::uint32_t n = (request - b.capacity) / kBufferStep + 1;
        const std::uint32_t capacity = b.capacity + kBufferStep * n;
        ucs2_char* units = NewUnits(capacity);
        if (!units) return false;
        std::memcpy(units, b.units, b.capacity * sizeof(ucs2_char));
        os_block_dealloc(b.units);
        b.units = units;
        b.capacity = capacity;
    } else if (request < kBufferStart && b.capacity > kBufferStart) {
        ucs2_char* units = NewUnits(kBufferStart);
        if (!units) return true;  // the larger buffer serves as well
        if (request > 1) std::memcpy(units, b.units, (request - 1) * sizeof(ucs2_char));
        os_block_dealloc(b.units);
        b.units = units;
        b.capacity = kBufferStart;
    }
    return true;
}

// Appends to a buffer, keeping it terminated.
struct BufferWriter {
    TextBuffer& b;
    std::uint32_t length = 0;
    bool ok = true;

    explicit BufferWriter(TextBuffer& buffer) : b(buffer) {
        ok = text_buffer_reserve(b, 1);
        if (ok) b.units[0] = 0;
    }
    bool put(ucs2_char c) {
        if (!ok || !text_buffer_reserve(b, length + 2)) return ok = false;
        b.units[length++] = c;
        b.units[length] = 0;
        return true;
    }
    const ucs2_char* result() const {
        static const ucs2_char kEmpty[1] = {0};
        return b.units ? b.units : kEmpty;
    }
};

// ---- Language text records ----

struct Records {
    const std::uint8_t* const* list = nullptr;  // test records in place of the pack
    std::size_t count = 0;
    bool active = false;
};
Records g_test_records;
const std::uint8_t* g_cache = nullptr;

std::uint32_t U32(const std::uint8_t* p) { return ppm_u32(p); }

// Walks the TEXT records in pack order; `visit` returns true to stop.
template <typename Visit>
const std::uint8_t* WalkRecords(Visit visit) {
    if (g_test_records.active) {
        for (std::size_t i = 0; i < g_test_records.count; ++i)
            if (visit(g_test_records.list[i])) return g_test_records.list[i];
        return nullptr;
    }
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = nullptr;
    while ((chunk = ppm_find_chunk(&cursor, &section, PPM_ID_TEXT, chunk, PPM_ID_NEXT,
                                   PPM_NEXT_SECTION)) != nullptr) {
        if (ppm_chunk_tag(chunk) == 0) continue;
        if (visit(chunk)) return chunk;
    }
    return nullptr;
}

const std::uint8_t* FindRecord(std::uint8_t language) {
    return WalkRecords([language](const std::uint8_t* r) { return U32(r) == language; });
}

// The language used for a language value outside 1..51: the last record of
// language 1 or 35 in pack order.
std::uint8_t FallbackLanguage(std::uint8_t language) {
    WalkRecords([&language](const std::uint8_t* r) {
        const std::uint32_t id = U32(r);
        if (id == 1 || id == 35) language = static_cast<std::uint8_t>(id);
        return false;
    });
    return language;
}

// A parsed record header with bounds.
struct Record {
    const std::uint8_t* base = nullptr;
    std::size_t size = 0;
    std::uint32_t count = 0;
    std::uint8_t flags = 0;
    int compression = 0;
    bool units16 = false;
    bool utf8 = false;
    std::uint8_t group = 0;
    const std::uint8_t* pairs = nullptr;
    const std::uint8_t* groups = nullptr;
    const std::uint8_t* lengths = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t data_size = 0;
};

bool ParseRecord(const std::uint8_t* r, Record& rec) {
    rec.base = r;
    rec.size = U32(r + 4);
    if (rec.size < 16) return false;
    rec.flags = r[12];
    rec.group = r[13];
    rec.count = U32(r) == TEXT_LANGUAGE_COMMON ? TEXT_COMMON_COUNT : (rec.flags & 0x08) ? 3256 : 3062;
    rec.compression = ((rec.flags & 0x10) ? 2 : 0) + ((rec.flags & 0x20) ? 1 : 0);
    if (rec.compression == 3) return false;
    rec.units16 = (rec.flags & 0x80) != 0;
    rec.utf8 = rec.units16 && (rec.flags & 0x04) && rec.compression == 0;
    std::size_t offset = 16;
    if (rec.compression != 0) {
        rec.pairs = r + offset;
        offset += 512;
    }
    if (rec.group != 0) {
        rec.groups = r + offset;
        offset += 2 * ((rec.count - 1) / rec.group);
    }
    rec.lengths = r + offset;
    offset += rec.count;
    if (offset > rec.size) return false;
    rec.data = r + offset;
    rec.data_size = rec.size - offset;
    return true;
}

// Bytes of one stored unit: offsets and lengths count these.
std::size_t StoredUnitBytes(const Record& rec) {
    if (rec.utf8) return 1;
    if (rec.compression == 2) return 1;
    if (rec.units16) return 2;  // 16-bit units, or pairs of compressed bytes
    return 1;
}

// Decodes text `index`, handing each character to put (false: stop).
template <typename Put>
void DecodeText(const Record& rec, std::uint32_t index, Put put) {
    if (index >= rec.count) return;
    std::size_t start = 0;
    std::uint32_t first = 0;
    if (rec.group != 0) {
        const std::uint32_t g = index / rec.group;
        if (g > 0) {
            const std::uint8_t* e = rec.groups + 2 * (g - 1);
            start = static_cast<std::size_t>(e[0] | e[1] << 8);
        }
        first = g * rec.group;
    }
    for (std::uint32_t i = first; i < index; ++i) start += rec.lengths[i];
    const std::size_t unit = StoredUnitBytes(rec);
    const std::size_t length = rec.lengths[index];
    const std::size_t begin = start * unit;
    const std::size_t bytes = length * unit;
    if (begin > rec.data_size || bytes > rec.data_size - begin) return;
    const std::uint8_t* in = rec.data + begin;

    if (rec.compression == 0) {
        if (rec.utf8) {
            if (length == 0) return;
            // Enough room: every unit takes at least one byte.
            ucs2_char out[256];
            const std::uint16_t n = utf8_to_ucs2(in, static_cast<std::uint32_t>(length), out, 256);
            if (n == UTF_ERR_TRUNCATED || n == UTF_ERR_FULL) return;
            for (std::uint16_t i = 0; i < n; ++i)
                if (!put(out[i])) return;
        } else if (rec.units16) {
            for (std::size_t i = 0; i < length; ++i) {
                const ucs2_char c = static_cast<ucs2_char>(in[2 * i] | in[2 * i + 1] << 8);
                if (c == 0 || !put(c)) return;
            }
        } else {
            for (std::size_t i = 0; i < length && in[i] != 0; ++i)
                if (!put(text_code_table ? text_code_table[in[i]] : in[i])) return;
        }
        return;
    }

    const std::uint8_t* pairs = rec.pairs;
    std::uint8_t stack[8];
    if (rec.compression == 1) {
        if (!rec.units16 && !text_code_table) return;
        bool low_pending = false;
        std::uint8_t low = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            int sp = 0;
            stack[sp++] = in[i];
            while (sp > 0) {
                const std::uint8_t c = stack[--sp];
                if (pairs[2 * c] == c) {
                    if (!rec.units16) {
                        if (!put(text_code_table[c])) return;
                    } else if (!low_pending) {
                        low = c;
                        low_pending = true;
                    } else {
                        low_pending = false;
                        if (!put(static_cast<ucs2_char>(low | c << 8))) return;
                    }
                } else {
                    if (sp + 2 > 8) return;  // not a valid pair table
                    stack[sp++] = pairs[2 * c + 1];
                    stack[sp++] = pairs[2 * c];
                }
            }
        }
        return;
    }

    // Pairs over a 16-bit alphabet.
    const std::uint8_t literals = pairs[510];
    for (std::size_t i = 0; i < bytes; ++i) {
        int sp = 0;
        stack[sp++] = in[i];
        while (sp > 0) {
            const std::uint8_t c = stack[--sp];
            if (c < literals) {
                if (!put(static_cast<ucs2_char>(pairs[2 * c] << 8 | pairs[2 * c + 1]))) return;
            } else if (c == 255) {
                if (bytes - i < 3) return;
                const ucs2_char u = static_cast<ucs2_char>(in[i + 1] << 8 | in[i + 2]);
                i += 2;
                if (!put(u)) return;
            } else {
                if (sp + 2 > 8) return;
                stack[sp++] = pairs[2 * c + 1];
                stack[sp++] = pairs[2 * c];
            }
        }
    }
}

// The record of a language: the cached one when it matches.
const std::uint8_t* RecordOf(std::uint8_t language) {
    if (g_cache && U32(g_cache) == language) return g_cache;
    return language_text_load(language);
}

bool IsRightToLeft(std::uint8_t language) { return language == 16 || language == 40 || language == 50; }

}  // namespace

std::uint8_t text_language_choose(std::int32_t requested) {
    const auto held = [](std::int32_t id) {
        return id >= 1 && id <= TEXT_LANGUAGE_LAST && FindRecord(static_cast<std::uint8_t>(id)) != nullptr;
    };
    std::int32_t chosen = held(requested) ? requested : held(text_current_language) ? text_current_language : -1;
    if (chosen < 0 && held(35)) chosen = 35;
    for (std::int32_t id = 1; chosen < 0 && id <= 32; ++id)
        if (held(id)) chosen = id;
    if (chosen > 0) text_current_language = static_cast<std::uint8_t>(chosen);
    return text_current_language;
}

bool text_is_id(const ucs2_char* p) {
    if (!p) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto first = reinterpret_cast<std::uintptr_t>(text_id_table.data());
    const auto last = reinterpret_cast<std::uintptr_t>(text_id_table.data() + TEXT_ID_COUNT);
    if (address < first || address >= last) return false;
    return *p < TEXT_ID_COUNT && p == &text_id_table[*p];
}

const std::uint8_t* language_text_load(std::uint8_t language) {
    const std::uint8_t* record = FindRecord(language);
    if (record && language == text_current_language) g_cache = record;
    return record;
}

const ucs2_char* text_get(const ucs2_char* text, std::uint8_t language) {
    if (!text) return nullptr;
    if (!text_is_id(text)) return text;
    const std::uint16_t id = *text;
    std::uint32_t index = id;
    if (id < TEXT_COMMON_COUNT) {
        language = TEXT_LANGUAGE_COMMON;
    } else {
        index = id - TEXT_COMMON_COUNT;
        if (language < 1 || language > TEXT_LANGUAGE_LAST) language = FallbackLanguage(language);
    }
    BufferWriter out(text_get_buffer);
    if (!out.ok) return out.result();
    const std::uint8_t* r = RecordOf(language);
    Record rec;
    if (r && ParseRecord(r, rec)) DecodeText(rec, index, [&out](ucs2_char c) { return out.put(c); });
    return out.result();
}

ucs2_char* text_get_copy(ucs2_char* dst, std::uint8_t language, std::uint16_t index) {
    dst[0] = 0;
    const std::uint8_t* r = RecordOf(language);
    Record rec;
    if (!r || !ParseRecord(r, rec)) return dst;
    std::uint32_t n = 0;
    DecodeText(rec, index, [dst, &n](ucs2_char c) {
        dst[n++] = c;
        return true;
    });
    dst[n] = 0;
    return dst;
}

// ---- Digits ----

ucs2_char text_digit_char(std::uint8_t digit, std::uint8_t language) {
    if (digit > 9) return 0;
    if (language == 16) return static_cast<ucs2_char>(0x0660 + digit);
    if (language == 40 || language == 50) return static_cast<ucs2_char>(0x06F0 + digit);
    return static_cast<ucs2_char>('0' + digit);
}

namespace {
// Digits of value, most significant first; returns their count.
int DecimalDigits(std::uint32_t value, std::uint8_t digits[10]) {
    std::uint8_t reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<std::uint8_t>(value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}
}  // namespace

ucs2_char* text_number_format(std::uint32_t value, ucs2_char* dst) {
    std::uint8_t digits[10];
    const int n = DecimalDigits(value, digits);
    for (int i = 0; i < n; ++i) dst[i] = text_digit_char(digits[i], text_current_language);
    dst[n] = 0;
    return dst;
}

ucs2_char* text_digits_localize(ucs2_char* dst, const ucs2_char* src) {
    std::uint32_t i = 0;
    for (; src[i] != 0; ++i) {
        const std::uint8_t d = ucs2_digit_value(src[i]);
        dst[i] = d != 255 ? text_digit_char(d, text_current_language) : src[i];
    }
    dst[i] = 0;
    return dst;
}

ucs2_char* ucs2_insert(ucs2_char* dst, const ucs2_char* src, std::uint32_t position) {
    const std::uint32_t length = ucs2_strlen(dst);
    const std::uint32_t n = ucs2_strlen(src);
    if (position == 1 || position > length) position = length;
    std::memmove(dst + position + n, dst + position, (length - position + 1) * sizeof(ucs2_char));
    std::memcpy(dst + position, src, n * sizeof(ucs2_char));
    return dst;
}

ucs2_char* text_number_affix(ucs2_char* dst, std::uint32_t number, const ucs2_char* src,
                             std::uint8_t only_src, std::uint8_t language) {
    const bool front = IsRightToLeft(language);
    const auto add = [dst, front](const ucs2_char* piece) {
        if (front)
            ucs2_insert(dst, piece, 0);
        else
            ucs2_strcat(dst, piece);
    };
    if (only_src != 0) {
        add(src);
        return dst;
    }
    if (dst[0] != 0) add(src);
    ucs2_char digits[11];
    text_number_format(number & 0xFF, digits);
    add(digits);
    return dst;
}

// ---- Formatting ----

namespace {
constexpr int kPositions = 10;

bool IsConversionLetter(ucs2_char c) { return c == 'N' || c == 'D' || c == 'S' || c == 'U'; }

// Reads a conversion from its '%' at `p` (not "%%"): an optional position
// digit, else the position is `counter`; leaves `p` on the letter. False when
// the format ends first.
bool ReadConversion(const ucs2_char*& p, int counter, int& position) {
    if (p[1] == 0) return false;
    position = counter;
    const std::uint8_t digit = ucs2_digit_value(p[1]);
    if (digit != 255) {
        position = digit;
        ++p;
    }
    if (p[1] == 0) return false;
    ++p;
    return true;
}

void PutNumber(BufferWriter& out, std::uint32_t value, bool grouped, int width) {
    std::uint8_t digits[10];
    const int n = DecimalDigits(value, digits);
    const int shown = grouped ? n + (n - 1) / 3 : n;
    for (int i = shown; i < width; ++i) out.put(' ');
    for (int i = 0; i < n; ++i) {
        if (grouped && i != 0 && (n - i) % 3 == 0) out.put(0x00A0);
        out.put(text_digit_char(digits[i], text_current_language));
    }
}
}  // namespace

const ucs2_char* text_format_args(const ucs2_char* format_in, const text_arg* args, std::size_t count) {
    BufferWriter out(text_format_buffer);
    if (!out.ok) return out.result();
    const ucs2_char* format = text_get(format_in, text_current_language);
    if (!format) return out.result();

    // First pass: the letter of every position.
    ucs2_char letters[kPositions] = {};
    int counter = 0;
    for (const ucs2_char* p = format; *p != 0; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        int position = 0;
        if (!ReadConversion(p, counter, position)) break;
        if (position < kPositions && IsConversionLetter(*p)) letters[position] = *p;
        counter = position + 1;
    }

    // Second pass: one argument per position that has a letter.
    text_arg values[kPositions] = {};
    bool present[kPositions] = {};
    std::size_t next = 0;
    for (int position = 0; position < kPositions; ++position) {
        if (letters[position] == 0 || next >= count) continue;
        values[position] = args[next++];
        present[position] = true;
    }

    // Third pass: the text.
    counter = 0;
    for (const ucs2_char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        if (p[1] == '%') {
            out.put('%');
            ++p;
            continue;
        }
        int position = 0;
        if (!ReadConversion(p, counter, position)) break;
        const ucs2_char letter = *p;
        counter = position + 1;
        const bool numeric = letter == 'N' || letter == 'D';
        int width = 0;
        if (numeric) {
            const std::uint8_t w = ucs2_digit_value(p[1]);
            if (w != 255) {
                width = w;
                ++p;
            }
        }
        if (position >= kPositions || !IsConversionLetter(letter) || !present[position]) continue;
        const text_arg value = values[position];
        if (numeric) {
            PutNumber(out, static_cast<std::uint32_t>(value), letter == 'D', width);
        } else if (letter == 'S') {
            const auto* s = reinterpret_cast<const unsigned char*>(value);
            for (; s && *s != 0; ++s) out.put(text_code_table ? text_code_table[*s] : *s);
        } else {
            for (const auto* s = reinterpret_cast<const ucs2_char*>(value); s && *s != 0; ++s) out.put(*s);
        }
    }
    return out.result();
}

std::uint32_t text_format_buffer_capacity() { return text_format_buffer.capacity; }

void text_records_use_for_test(const std::uint8_t* const* records, std::size_t count) {
    g_test_records.list = records;
    g_test_records.count = count;
    g_test_records.active = records != nullptr;
    g_cache = nullptr;
}

void text_cache_reset_for_test() { g_cache = nullptr; }
void text_buffers_forget_for_test() { text_get_buffer = text_format_buffer = TextBuffer{}; }
