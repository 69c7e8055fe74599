#include "t9_cn.h"

#include <algorithm>
#include <cstring>

#include "t9.h"

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Offset of a table from the data's start, or -1 when it lies outside.
long Offset(const T9ChineseContext* c, const std::uint8_t* table) {
    if (!table || table < c->data || table >= c->data + c->size) return -1;
    return table - c->data;
}

bool Check(T9ChineseContext* c) {
    if (!c->data || c->size < T9CN_HEADER_SIZE) return false;
    if (U32(c->header) != T9CN_MAGIC) return false;
    const std::uint16_t language = U16(c->header + 4);
    if (language != 22 && language != 23) return false;
    const long t0 = Offset(c, c->tables[0]), t1 = Offset(c, c->tables[1]), t2 = Offset(c, c->tables[2]);
    if (t0 < static_cast<long>(T9CN_HEADER_SIZE) || t1 < t0 || t2 < t1) return false;
    for (std::size_t i = 3; i < T9CN_TABLE_COUNT; ++i)
        if (c->tables[i]) return false;
    const std::uint16_t n = U16(c->header + 6);
    if (static_cast<long>(n) * static_cast<long>(T9CN_ENTRY_SIZE) > t1 - t0) return false;
    const std::size_t spell_size = static_cast<std::size_t>(t2 - t1);
    const std::size_t stroke_size = c->size - static_cast<std::size_t>(t2);
    std::uint32_t previous = 0;
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint8_t* e = c->tables[0] + i * T9CN_ENTRY_SIZE;
        const std::uint16_t ch = U16(e);
        if (i > 0 && ch <= previous) return false;
        previous = ch;
        const std::size_t so = U16(e + 2), ko = U16(e + 4);
        std::size_t len = 0;
        while (so + len < spell_size && c->tables[1][so + len] != 0) {
            const std::uint8_t letter = c->tables[1][so + len];
            if (letter < 'a' || letter > 'z') return false;
            ++len;
        }
        if (so + len >= spell_size || len == 0 || len > T9CN_MAX_SPELLING) return false;
        if (ko >= stroke_size) return false;
        const std::size_t count = c->tables[2][ko];
        if (count == 0 || count > T9CN_MAX_STROKES || ko + 1 + count > stroke_size) return false;
        for (std::size_t k = 0; k < count; ++k)
            if (c->tables[2][ko + 1 + k] < 1 || c->tables[2][ko + 1 + k] > 5) return false;
    }
    c->language = language;
    c->count = n;
    return true;
}

}  // namespace

std::uint16_t t9_cn_request(T9ChineseContext* context, std::uint16_t code, std::uint16_t value) {
    if (!context) return T9_BAD_REQUEST;
    switch (code) {
    case T9CN_REQ_OPEN:
        context->open = Check(context);
        if (!context->open) return T9_FAILED;
        context->mode = T9CN_MODE_PINYIN;
        return T9_OK;
    case T9CN_REQ_MODE:
        if (!context->open) return T9_NOT_STARTED;
        if (value != T9CN_MODE_STROKES && value != T9CN_MODE_PINYIN) return T9_BAD_REQUEST;
        context->mode = value;
        return T9_OK;
    default:
        return T9_BAD_REQUEST;
    }
}

std::uint16_t t9_cn_query(T9ChineseContext* context, std::uint16_t mode, char16_t character) {
    if (!context || !context->open) return T9_NOT_STARTED;
    if (mode != T9CN_MODE_STROKES && mode != T9CN_MODE_PINYIN) return T9_BAD_REQUEST;
    std::size_t low = 0, high = context->count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint8_t* e = context->tables[0] + mid * T9CN_ENTRY_SIZE;
        const std::uint16_t ch = U16(e);
        if (ch == character) {
            if (mode == T9CN_MODE_STROKES) {
                const std::uint8_t* k = context->tables[2] + U16(e + 4);
                context->stroke_count = k[0];
                for (std::size_t i = 0; i < T9CN_MAX_STROKES; ++i) context->strokes[i] = i < k[0] ? k[1 + i] : 0;
            } else {
                const char* s = reinterpret_cast<const char*>(context->tables[1] + U16(e + 2));
                std::memset(context->spelling, 0, sizeof context->spelling);
                std::memcpy(context->spelling, s, std::strlen(s));  // checked at the open
            }
            return T9_OK;
        }
        if (ch < character)
            low = mid + 1;
        else
            high = mid;
    }
    return T9_NO_MATCH;
}

std::vector<std::uint8_t> t9_cn_build_database(std::vector<T9ChineseEntry> entries, std::uint16_t language) {
    std::sort(entries.begin(), entries.end(),
              [](const T9ChineseEntry& a, const T9ChineseEntry& b) { return a.character < b.character; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const T9ChineseEntry& a, const T9ChineseEntry& b) {
                                  return a.character == b.character;
                              }),
                  entries.end());
    std::vector<std::uint8_t> table0, spell, strokes;
    auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
    };
    for (const T9ChineseEntry& e : entries) {
        put16(table0, e.character);
        put16(table0, static_cast<std::uint32_t>(spell.size()));
        put16(table0, static_cast<std::uint32_t>(strokes.size()));
        spell.insert(spell.end(), e.spelling.begin(), e.spelling.end());
        spell.push_back(0);
        strokes.push_back(static_cast<std::uint8_t>(e.strokes.size()));
        strokes.insert(strokes.end(), e.strokes.begin(), e.strokes.end());
    }
    std::vector<std::uint8_t> out;
    auto put32 = [&out](std::uint32_t x) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    put32(T9CN_MAGIC);
    put16(out, language);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    const std::uint32_t t0 = T9CN_HEADER_SIZE;
    const std::uint32_t t1 = t0 + static_cast<std::uint32_t>(table0.size());
    const std::uint32_t t2 = t1 + static_cast<std::uint32_t>(spell.size());
    put32(t0);
    put32(t1);
    put32(t2);
    for (std::size_t i = 3; i < T9CN_TABLE_COUNT; ++i) put32(0);
    out.insert(out.end(), table0.begin(), table0.end());
    out.insert(out.end(), spell.begin(), spell.end());
    out.insert(out.end(), strokes.begin(), strokes.end());
    return out;
}
