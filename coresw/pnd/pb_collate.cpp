#include "pb_collate.h"

#include <cstring>

#include "SimTrace.h"
#include "language_pack.h"
#include "os_mem.h"
#include "t9.h"
#include "t9_cn.h"

namespace {

struct Table {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

constexpr std::size_t kTableHead = 16;
constexpr std::size_t kRangeHead = 12;

struct Module {
    Table language;
    Table chinese;
    Table fallback;
    bool fallback_loaded = false;
    T9ChineseContext* cn = nullptr;
    bool cn_tried = false;
    bool cn_failed = false;
    std::uint16_t first_chinese = 0;  // 0: not computed
};
Module g;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint8_t LanguageOf(const Table& t) { return t && t.size >= 4 ? t.data[0] : 0; }

bool IsSpace(char16_t c) { return c == 0x20 || c == 0xA0; }
bool IsChinese(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

const char16_t* SkipSpaces(const char16_t* s) {
    while (IsSpace(*s)) ++s;
    return s;
}

// ---- Ranges ----

struct Range {
    std::uint16_t size;
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t base;
    std::uint16_t contraction;
    std::uint8_t kind;
    std::uint8_t level;
    const std::uint8_t* data;
};

// Calls f(range) for each range of the table in order until it answers
// true; a range that does not fit ends the list.
template <typename F>
bool ForRanges(const Table& t, F&& f) {
    if (!t || t.size < kTableHead) return false;
    const unsigned count = t.data[12];
    std::size_t at = kTableHead;
    for (unsigned i = 0; i < count; ++i) {
        if (t.size - at < kRangeHead) return false;
        const std::uint8_t* h = t.data + at;
        Range r{U16(h), U16(h + 2), U16(h + 4), U16(h + 6), U16(h + 8), static_cast<std::uint8_t>(h[10] & 0x0F),
                h[11], h + kRangeHead};
        if (t.size - at - kRangeHead < r.size) return false;
        if (f(r)) return true;
        at += kRangeHead + r.size;
    }
    return false;
}

// A weight found in a range: the raw weight (without the level), the
// range's level, the secondary value and the characters used.
struct Hit {
    std::uint32_t raw;
    std::uint8_t level;
    std::uint32_t secondary;
    std::size_t consumed;
    std::uint32_t Primary() const { return raw + (static_cast<std::uint32_t>(level) << 16); }
};

// The contraction entry at `offset` of the range's data (from the
// contraction area's start) for the text at `s`.
bool Contraction(const Range& r, std::size_t offset, const char16_t* s, Hit* hit) {
    const std::size_t pos = static_cast<std::size_t>(r.contraction) + offset;
    if (pos + 4 > r.size) return false;
    std::size_t end = pos + 2 * static_cast<std::size_t>(U16(r.data + pos));
    if (end > r.size) end = r.size;
    hit->raw = U16(r.data + pos + 2);
    hit->consumed = 1;
    for (std::size_t p = pos + 4; p + 4 <= end;) {
        const std::size_t n = U16(r.data + p);
        const std::uint16_t weight = U16(r.data + p + 2);
        if (n == 0 || p + 4 + 2 * (n - 1) > end) break;
        bool match = true;
        // The text's terminator never matches, and nothing past it is read.
        for (std::size_t k = 1; k < n && match; ++k) match = s[k] != 0 && s[k] == U16(r.data + p + 4 + 2 * (k - 1));
        if (match) {
            hit->raw = weight;
            hit->consumed = n;
            return true;
        }
        p += 4 + 2 * (n - 1);
    }
    return true;
}

// Kinds 1 and 2: the entry table {d, value} with run ends {0xFF, n}.
bool Sparse(const Range& r, unsigned d, const char16_t* s, Hit* hit) {
    std::size_t bytes = r.size;
    if (r.contraction != 0 && r.contraction < bytes) bytes = r.contraction;
    const std::size_t count = bytes / 2;
    if (count == 0) return false;
    const std::uint8_t* e = r.data;
    // A run end sorts with the run's start.
    auto key = [&](std::size_t i) -> unsigned { return e[2 * i] == 0xFF && i > 0 ? e[2 * (i - 1)] : e[2 * i]; };
    // The last entry whose key is at most d.
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (key(mid) <= d)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0) return false;
    const std::size_t i = low - 1;
    if (e[2 * i] == 0xFF && i > 0) {
        const unsigned start = e[2 * (i - 1)], w = e[2 * (i - 1) + 1], n = e[2 * i + 1];
        if (r.kind == 1) {
            if (d < start || d > start + (n & 0x7F)) return false;
            hit->raw = (n & 0x80) ? w + r.base : w + r.base + (d - start);
        } else {
            if (d < start || d >= start + n) return false;
            hit->raw = w + r.base;
        }
        hit->consumed = 1;
        return true;
    }
    if (e[2 * i] != d) return false;
    const unsigned value = e[2 * i + 1];
    if (r.kind == 1 && (value & 0x80)) return Contraction(r, 2 * (value & 0x7F), s, hit);
    hit->raw = value + r.base;
    hit->consumed = 1;
    return true;
}

// Kind 3: the character list {character, value}.
bool List(const Range& r, const char16_t* s, Hit* hit) {
    std::size_t count = r.size / 4;
    if (r.contraction != 0 && r.contraction / 4 + 1 < count) count = r.contraction / 4 + 1;
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint16_t c = U16(r.data + 4 * mid);
        if (c == s[0]) {
            const std::uint16_t value = U16(r.data + 4 * mid + 2);
            if (value & 0x8000) return Contraction(r, 2 * static_cast<std::size_t>(value & 0x7FFF), s, hit);
            hit->raw = value;
            hit->consumed = 1;
            hit->secondary = 0;
            return true;
        }
        if (c < s[0])
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

bool Lookup(const Range& r, const char16_t* s, Hit* hit) {
    const char16_t c = s[0];
    if (c < r.first || c > r.last) return false;
    const unsigned d = static_cast<unsigned>(c - r.first);
    hit->level = r.level;
    hit->secondary = c + (static_cast<std::uint32_t>(r.level) << 16);
    switch (r.kind) {
    case 0: {
        if (d >= r.size) return false;
        const std::uint8_t b = r.data[d];
        if (b == 0) return false;
        if (b & 0x80) return Contraction(r, 2 * static_cast<std::size_t>(b & 0x7F), s, hit);
        hit->raw = b + static_cast<std::uint32_t>(r.base);
        hit->consumed = 1;
        return true;
    }
    case 1:
    case 2:
        return Sparse(r, d, s, hit);
    case 3:
        return List(r, s, hit);
    default:
        return false;
    }
}

bool TableLookup(const Table& t, const char16_t* s, Hit* hit) {
    return ForRanges(t, [&](const Range& r) { return Lookup(r, s, hit); });
}

// ---- Collation elements ----

struct Element {
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    bool end = true;
};

bool Ignored(std::uint8_t language, char16_t c) {
    switch (language) {
    case PB_COLL_LANG_ARABIC:
        return (c >= 0x064D && c <= 0x0655) || c == 0x0670;
    case PB_COLL_LANG_HEBREW:
        return (c >= 0x0591 && c <= 0x05A1) || (c >= 0x05A3 && c <= 0x05B9) || (c >= 0x05BB && c <= 0x05C4);
    case PB_COLL_LANG_VIETNAMESE:
        return c == 0x0300 || c == 0x0301 || c == 0x0303 || c == 0x0309 || c == 0x0323;
    default:
        return false;
    }
}

std::uint32_t ClassValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return 0x40000u + c;
    if (c >= 0x21 && c <= 0x40) return 0x50000u + c;
    return 0x20000u + c;
}

// The next element of the text at `s`; `s` moves past what it used.
Element Next(const char16_t*& s) {
    Element e;
    const std::uint8_t language = LanguageOf(g.language);
    while (*s != 0 && Ignored(language, *s)) ++s;
    if (*s == 0) return e;
    e.end = false;
    const char16_t c = *s;
    if (IsSpace(c)) {
        while (IsSpace(*s)) ++s;
        e.primary = 1;
        e.secondary = 0;
        return e;
    }
    if (!g.language) {
        e.primary = e.secondary = 0x20000u + c;
        ++s;
        return e;
    }
    Hit hit{};
    if (TableLookup(g.language, s, &hit)) {
        e.primary = hit.Primary();
        e.secondary = hit.secondary;
        s += hit.consumed;
        return e;
    }
    if (IsChinese(c) && TableLookup(g.chinese, s, &hit)) {
        e.primary = hit.Primary() + 0x10000u;
        e.secondary = hit.secondary;
        s += hit.consumed;
        return e;
    }
    if (TableLookup(g.fallback, s, &hit)) {
        const char16_t v[2] = {static_cast<char16_t>(hit.raw), 0};
        Hit mapped{};
        if (TableLookup(g.language, v, &mapped)) {
            e.primary = mapped.Primary();
            e.secondary = c + (static_cast<std::uint32_t>(hit.level) << 16);
        } else {
            e.primary = e.secondary = ClassValue(v[0]);
        }
        s += hit.consumed;
        return e;
    }
    e.primary = e.secondary = ClassValue(c);
    ++s;
    return e;
}

// The next element that counts (primary 24 is skipped).
Element NextCounted(const char16_t*& s) {
    Element e;
    do e = Next(s);
    while (!e.end && e.primary == 24);
    return e;
}

// ---- The Thai copy ----

bool IsThaiLeadingVowel(char16_t c) { return c >= 0x0E40 && c <= 0x0E44; }

// Holds a name as the comparison sees it: for Thai a copy in which each
// leading vowel follows the character it precedes.
class Prepared {
public:
    explicit Prepared(const char16_t* s) : text_(s) {
        if (LanguageOf(g.language) != PB_COLL_LANG_THAI) return;
        std::size_t n = 0;
        while (s[n] != 0) ++n;
        bool any = false;
        for (std::size_t i = 0; i + 1 < n && !any; ++i) any = IsThaiLeadingVowel(s[i]);
        if (!any) return;
        auto* copy = static_cast<char16_t*>(os_block_alloc(static_cast<std::uint32_t>(2 * (n + 1))));
        if (!copy) return;  // compared as given
        std::memcpy(copy, s, 2 * (n + 1));
        for (std::size_t i = 0; i < n;) {
            if (IsThaiLeadingVowel(copy[i]) && i + 1 < n) {
                const char16_t v = copy[i];
                copy[i] = copy[i + 1];
                copy[i + 1] = v;
                i += 2;
            } else {
                ++i;
            }
        }
        copy_ = copy;
        text_ = copy;
    }
    ~Prepared() {
        if (copy_) os_block_dealloc(copy_);
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    const char16_t* get() const { return text_; }

private:
    const char16_t* text_;
    char16_t* copy_ = nullptr;
};

std::uint8_t CompareOrdinary(const char16_t* a, const char16_t* b) {
    a = SkipSpaces(a);
    b = SkipSpaces(b);
    if (*a == 0) return *b == 0 ? PB_COLL_EQUAL : PB_COLL_BEFORE;
    if (*b == 0) return PB_COLL_AFTER;
    for (;;) {
        const Element ea = NextCounted(a);
        const Element eb = NextCounted(b);
        if (ea.end && eb.end) return PB_COLL_EQUAL;
        if (ea.end) return PB_COLL_PREFIX;
        if (eb.end) return PB_COLL_LONGER;
        if (ea.primary != eb.primary) return ea.primary < eb.primary ? PB_COLL_BEFORE : PB_COLL_AFTER;
    }
}

std::uint8_t CompareStrict(const char16_t* a, const char16_t* b) {
    a = SkipSpaces(a);
    b = SkipSpaces(b);
    const char16_t* const start_a = a;
    const char16_t* const start_b = b;
    bool differ = false;
    std::uint32_t sa = 0, sb = 0;
    for (;;) {
        const Element ea = NextCounted(a);
        const Element eb = NextCounted(b);
        if (ea.end && eb.end) break;
        if (ea.end) return PB_COLL_BEFORE;
        if (eb.end) return PB_COLL_AFTER;
        if (ea.primary != eb.primary) return ea.primary < eb.primary ? PB_COLL_BEFORE : PB_COLL_AFTER;
        if (!differ && ea.secondary != eb.secondary) {
            differ = true;
            sa = ea.secondary;
            sb = eb.secondary;
        }
    }
    if (differ) return sa < sb ? PB_COLL_BEFORE : PB_COLL_AFTER;
    const std::ptrdiff_t la = a - start_a, lb = b - start_b;
    if (la != lb) return la < lb ? PB_COLL_BEFORE : PB_COLL_AFTER;
    return PB_COLL_EQUAL;
}

const std::uint8_t* FindChunk(std::uint32_t section_id, std::uint8_t language, std::size_t* size) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, section_id, nullptr, language, PPM_NEXT_SECTION);
    if (!chunk || ppm_chunk_length(chunk) < PPM_CHUNK_HEADER_SIZE) return nullptr;
    *size = ppm_chunk_length(chunk) - PPM_CHUNK_HEADER_SIZE;
    return chunk + PPM_CHUNK_HEADER_SIZE;
}

// A table of the pack is used as far as it is sound; the rest is reported
// once, when it is loaded.
Table LoadTable(std::uint8_t language) {
    Table t;
    t.data = FindChunk(PB_COLL_SECTION, language, &t.size);
    if (!t.data) return t;
    if (t.size < kTableHead) {
        SimWarning("phonebook: collation table of language %u too short (%zu bytes), not used", language, t.size);
        return Table{};
    }
    unsigned sound = 0;
    ForRanges(t, [&](const Range&) {
        ++sound;
        return false;
    });
    if (sound < t.data[12])
        SimWarning("phonebook: collation table of language %u: range %u of %u does not fit, the rest unused",
                   language, sound, static_cast<unsigned>(t.data[12]));
    return t;
}

}  // namespace

// ---- Tables ----

std::uint8_t pb_collate_load(std::uint8_t language) {
    g.language = LoadTable(language);
    g.chinese = Table{};
    g.first_chinese = 0;
    if (!g.language) return 0;
    const std::uint8_t chinese = pb_collate_chinese_available();
    if (chinese != 0 && LanguageOf(g.language) != chinese) g.chinese = LoadTable(chinese);
    if (!g.fallback_loaded) {
        g.fallback = LoadTable(PB_COLL_LANG_DEFAULT);
        g.fallback_loaded = true;
    }
    return LanguageOf(g.language);
}

std::uint8_t pb_collate_language() { return LanguageOf(g.language); }

void pb_collate_use_tables(const std::uint8_t* language, std::size_t language_size, const std::uint8_t* chinese,
                           std::size_t chinese_size, const std::uint8_t* fallback, std::size_t fallback_size) {
    auto make = [](const std::uint8_t* p, std::size_t n) {
        Table t;
        if (p && n >= kTableHead) {
            t.data = p;
            t.size = n;
        }
        return t;
    };
    g.language = make(language, language_size);
    g.chinese = make(chinese, chinese_size);
    g.fallback = make(fallback, fallback_size);
    g.fallback_loaded = true;
    g.first_chinese = 0;
}

void pb_collate_reset() {
    pb_collate_chinese_free();
    g = Module{};
}

// ---- Comparisons ----

std::uint8_t pb_collate_compare(const char16_t* first, const char16_t* second) {
    if (!first || !second) return !first && !second ? PB_COLL_EQUAL : (!first ? PB_COLL_BEFORE : PB_COLL_AFTER);
    const Prepared a(first), b(second);
    return CompareOrdinary(a.get(), b.get());
}

std::uint8_t pb_collate_compare_strict(const char16_t* first, const char16_t* second) {
    if (!first || !second) return !first && !second ? PB_COLL_EQUAL : (!first ? PB_COLL_BEFORE : PB_COLL_AFTER);
    const Prepared a(first), b(second);
    return CompareStrict(a.get(), b.get());
}

PbCollateRoutine pb_collate_strict_routine() { return &pb_collate_compare_strict; }

// ---- The first-letter helper ----

std::uint16_t pb_collate_first_letter(std::uint16_t b) {
    if (b <= 64) return 0;
    if (!g.language) return 0xFFFF;
    bool any = false;
    std::uint16_t lowest = 0xFFFF, highest = 0;
    ForRanges(g.language, [&](const Range& r) {
        any = true;
        if (r.first < lowest) lowest = r.first;
        if (r.last > highest) highest = r.last;
        return false;
    });
    if (b > 680) return any && b >= lowest && b <= highest ? 65 : 0xFFFF;
    if (any && highest > 680) return 0xFFFF;
    if (!g.chinese) return 681;
    if (g.first_chinese != 0) return g.first_chinese;
    std::uint16_t found = 0;
    bool first = true;
    ForRanges(g.chinese, [&](const Range& r) {
        if (!first) return true;
        first = false;
        if (r.kind != 3) return true;
        std::size_t count = r.size / 4;
        if (r.contraction != 0 && r.contraction / 4 + 1 < count) count = r.contraction / 4 + 1;
        std::uint16_t best = 0xFFFF;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t c = U16(r.data + 4 * i), v = U16(r.data + 4 * i + 2);
            if (c > 680 && (found == 0 || v < best)) {
                found = c;
                best = v;
            }
        }
        return true;
    });
    g.first_chinese = found;
    return found;
}

// ---- The Chinese database ----

namespace {

void FreeContext() {
    if (g.cn) os_block_dealloc(g.cn);
    g.cn = nullptr;
}

// Opens the database chunk: copies its head into a new context, makes the
// offsets addresses and asks the engine to open it, then to use pinyin.
bool OpenChinese(const std::uint8_t* data, std::size_t size) {
    FreeContext();
    if (!data || size < T9CN_HEADER_SIZE || size > 0xFFFFFFFFu) return false;
    auto* c = static_cast<T9ChineseContext*>(os_block_alloc(sizeof(T9ChineseContext)));
    if (!c) return false;
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->header, data, T9CN_HEADER_SIZE);
    for (std::size_t i = 0; i < T9CN_TABLE_COUNT; ++i) {
        const std::uint32_t offset = U32(c->header + 8 + 4 * i);
        // An offset past the chunk stays none; the engine refuses a table it
        // needs that is none.
        c->tables[i] = offset != 0 && offset < size ? data + offset : nullptr;
    }
    c->data = data;
    c->size = static_cast<std::uint32_t>(size);
    if (t9_cn_request(c, T9CN_REQ_OPEN, 0) != T9_OK) {
        os_block_dealloc(c);
        return false;
    }
    t9_cn_request(c, T9CN_REQ_MODE, T9CN_MODE_PINYIN);
    g.cn = c;
    return true;
}

}  // namespace

std::uint8_t pb_collate_chinese_available() {
    if (g.cn) return static_cast<std::uint8_t>(g.cn->language);
    if (g.cn_failed) return 0;
    std::size_t size = 0;
    if (FindChunk(PB_COLL_CN_SECTION, PB_COLL_LANG_CHINESE_SIMPLIFIED, &size)) return PB_COLL_LANG_CHINESE_SIMPLIFIED;
    if (FindChunk(PB_COLL_CN_SECTION, PB_COLL_LANG_CHINESE_TRADITIONAL, &size))
        return PB_COLL_LANG_CHINESE_TRADITIONAL;
    return 0;
}

bool pb_collate_chinese_setup() {
    if (g.cn) return true;
    const std::uint8_t language = pb_collate_chinese_available();
    if (language == 0) return false;
    std::size_t size = 0;
    const std::uint8_t* data = FindChunk(PB_COLL_CN_SECTION, language, &size);
    g.cn_tried = true;
    g.cn_failed = !OpenChinese(data, size);
    if (g.cn_failed) SimWarning("phonebook: Chinese database of language %u refused", language);
    return !g.cn_failed;
}

bool pb_collate_chinese_use(const std::uint8_t* data, std::size_t size) {
    g.cn_tried = true;
    g.cn_failed = !OpenChinese(data, size);
    return !g.cn_failed;
}

void pb_collate_chinese_free() {
    FreeContext();
    g.cn_tried = false;
    g.cn_failed = false;
}

namespace {

// The kit's letter codes and their Bopomofo symbols (traditional Chinese).
struct Bopomofo {
    std::uint8_t letter;
    char16_t symbol;
};
constexpr Bopomofo kBopomofo[] = {
    {0x61, 0x311A}, {0x62, 0x3105}, {0x63, 0x3118}, {0x64, 0x3109}, {0x65, 0x311C}, {0x66, 0x3108}, {0x67, 0x310D},
    {0x68, 0x310F}, {0x69, 0x3127}, {0x6A, 0x3110}, {0x6B, 0x310E}, {0x6C, 0x310C}, {0x6D, 0x3107}, {0x6E, 0x310B},
    {0x6F, 0x311B}, {0x70, 0x3106}, {0x71, 0x3111}, {0x72, 0x3116}, {0x73, 0x3119}, {0x74, 0x310A}, {0x75, 0x3128},
    {0x78, 0x3112}, {0x7A, 0x3117}, {0x9A, 0x3115}, {0xDF, 0x3113}, {0xE2, 0x3124}, {0xE3, 0x3122}, {0xE4, 0x311E},
    {0xE5, 0x3120}, {0xE7, 0x3114}, {0xE9, 0x311D}, {0xF4, 0x3125}, {0xF5, 0x3123}, {0xF6, 0x311F}, {0xF8, 0x3126},
    {0xFC, 0x3129}, {0xFD, 0x3121},
};

char16_t BopomofoOf(std::uint8_t letter) {
    for (const Bopomofo& b : kBopomofo)
        if (b.letter == letter) return b.symbol;
    return letter;
}

// The stroke codes of the five stroke characters.
std::uint16_t StrokeOf(std::uint16_t element) {
    switch (element) {
    case 0x4E00: return 1;
    case 0x4E28: return 2;
    case 0x4E3F: return 3;
    case 0x4E36: return 4;
    case 0x4E5B: return 5;
    default: return element;
    }
}

constexpr std::size_t kKeyPlaces = T9CN_MAX_STROKES > T9CN_MAX_SPELLING + 1 ? T9CN_MAX_STROKES : T9CN_MAX_SPELLING + 1;

// One text of a Chinese comparison: its cursor and the key being used.
struct Side {
    const char16_t* cursor;
    std::uint16_t key[kKeyPlaces] = {};
    std::size_t length = 0;
    std::size_t index = 0;
    bool took = false;  // took its key in this round
    bool UsedUp() const { return index >= length; }
    std::uint16_t Current() const { return key[index]; }
};

// The key of character `c`: its spelling or strokes, or itself.
void TakeKey(Side& side, char16_t c, std::uint8_t mode, bool typed_strokes) {
    side.index = 0;
    side.length = 1;
    side.key[0] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (IsChinese(c) && t9_cn_query(g.cn, mode, c) == T9_OK) {
        if (mode == PB_COLL_MODE_STROKES) {
            std::size_t n = g.cn->stroke_count;
            if (n > T9CN_MAX_STROKES) n = T9CN_MAX_STROKES;
            for (std::size_t i = 0; i < n; ++i) side.key[i] = g.cn->strokes[i];
            side.length = n;
        } else {
            const char* spelling = std::strcmp(g.cn->spelling, "di") == 0 ? "zhai" : g.cn->spelling;
            std::size_t n = 0;
            for (; spelling[n] != 0 && n < T9CN_MAX_SPELLING; ++n) {
                const auto letter = static_cast<std::uint8_t>(spelling[n]);
                side.key[n] = g.cn->language == PB_COLL_LANG_CHINESE_TRADITIONAL ? BopomofoOf(letter) : letter;
            }
            side.length = n;
        }
        if (side.length == 0) {  // an empty answer: the character itself
            side.key[0] = c;
            side.length = 1;
        }
    }
    if (typed_strokes && IsChinese(c)) {
        side.length = 1;
        side.key[0] = StrokeOf(side.key[0]);
    }
}

std::uint8_t CompareChinese(const char16_t* first, const char16_t* second, std::uint8_t mode, bool strict) {
    const bool pinyin = mode == PB_COLL_MODE_PINYIN;
    Side a{SkipSpaces(first)}, b{SkipSpaces(second)};
    if (*a.cursor == 0) return *b.cursor == 0 ? PB_COLL_EQUAL : PB_COLL_BEFORE;
    if (*b.cursor == 0) return PB_COLL_AFTER;
    std::uint8_t result = PB_COLL_EQUAL;
    for (;;) {
        if (a.UsedUp() && b.UsedUp() && (pinyin || strict))
            while (*a.cursor != 0 && *a.cursor == *b.cursor) {
                ++a.cursor;
                ++b.cursor;
            }
        a.took = b.took = false;
        if (a.UsedUp() && *a.cursor != 0) {
            TakeKey(a, *a.cursor, mode, !pinyin && !strict);
            a.took = true;
        }
        if (b.UsedUp() && *b.cursor != 0) {
            TakeKey(b, *b.cursor, mode, false);
            b.took = true;
        }
        if (a.UsedUp() && b.UsedUp()) break;
        if (a.UsedUp() || b.UsedUp() || a.Current() != b.Current()) {
            if (a.UsedUp())
                result = PB_COLL_PREFIX;
            else if (b.UsedUp())
                result = PB_COLL_LONGER;
            else
                result = a.Current() < b.Current() ? PB_COLL_BEFORE : PB_COLL_AFTER;
            break;
        }
        // Equal elements. In pinyin order two Chinese characters under the
        // cursors are ordered by the tables.
        if (pinyin && IsChinese(*a.cursor) && IsChinese(*b.cursor)) {
            const char16_t x[2] = {*a.cursor, 0}, y[2] = {*b.cursor, 0};
            const std::uint8_t r = strict ? CompareStrict(x, y) : CompareOrdinary(x, y);
            if (r != PB_COLL_EQUAL) {
                result = r;
                break;
            }
        }
        ++a.index;
        ++b.index;
        if (a.took) ++a.cursor;
        if (b.took) ++b.cursor;
        if (!pinyin) {
            if (b.UsedUp()) {
                if (!strict) {
                    result = *a.cursor != 0 ? PB_COLL_AFTER : (*b.cursor != 0 ? PB_COLL_PREFIX : PB_COLL_EQUAL);
                    break;
                }
                if (!a.UsedUp()) {
                    result = PB_COLL_AFTER;
                    break;
                }
            } else if (a.UsedUp()) {
                if (strict) {
                    result = PB_COLL_BEFORE;
                    break;
                }
                if (*a.cursor == 0) {
                    result = PB_COLL_PREFIX;
                    break;
                }
            }
        }
    }
    if (strict) {
        if (result == PB_COLL_PREFIX) result = PB_COLL_BEFORE;
        if (result == PB_COLL_LONGER) result = PB_COLL_AFTER;
    }
    return result;
}

}  // namespace

std::uint8_t pb_collate_compare_chinese(const char16_t* first, const char16_t* second, std::uint8_t mode,
                                        bool strict) {
    if (!g.cn || !first || !second || (mode != PB_COLL_MODE_PINYIN && mode != PB_COLL_MODE_STROKES))
        return strict ? pb_collate_compare_strict(first, second) : pb_collate_compare(first, second);
    return CompareChinese(first, second, mode, strict);
}
