#include "net_ppm_gsm_name.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/fatal.h"
#include "language_pack.h"
#include "os_mem.h"

namespace {

constexpr std::size_t kCountryHead = 16;

struct Tables {
    bool loaded = false;
    int format = 1;
    const std::uint8_t* section = nullptr;
    const std::uint8_t* first = nullptr;
    const std::uint8_t* last = nullptr;  // the last country record found
};
Tables g;

struct NameCache {
    bool valid = false;
    std::uint16_t mcc = 0, mnc = 0;
    std::uint8_t digits = 0;
    char* name = nullptr;
};
NameCache g_name;

struct InitialsCache {
    bool valid = false;
    std::uint16_t mcc = 0;
    char initials[MAX_LENGTH_OF_COUNTRY_INITIALS + 1] = {};
};
InitialsCache g_initials;

struct Ucs2Cache {
    bool valid = false;
    std::uint16_t mcc = 0, mnc = 0;
    std::uint8_t digits = 0;
    const std::uint8_t* text = nullptr;
    std::uint8_t count = 0;
};
Ucs2Cache g_ucs2;

bool Load() {
    if (g.loaded) return true;
    PPM_CURSOR cursor;
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, NET_PPM_SECTION_PLMN, nullptr, NET_PPM_CHUNK_CNTR, 0);
    if (!chunk || ppm_chunk_length(chunk) < kCountryHead) return false;
    g.first = chunk;
    g.section = section;
    g.format = (chunk[15] & 0x40) ? 2 : 1;
    g.loaded = true;
    return true;
}

bool CountryIs(const std::uint8_t* c, std::uint16_t mcc) {
    const std::uint8_t d1 = static_cast<std::uint8_t>(mcc / 100), d2 = static_cast<std::uint8_t>(mcc / 10 % 10),
                       d3 = static_cast<std::uint8_t>(mcc % 10);
    return c[12] == (d1 | d2 << 4) && (c[13] & 0x0F) == d3;
}

const std::uint8_t* Country(std::uint16_t mcc) {
    HOST_ASSERT(mcc < 1000);
    if (!Load()) return nullptr;
    if (g.last && CountryIs(g.last, mcc)) return g.last;
    PPM_CURSOR cursor;
    const std::uint8_t* section = nullptr;
    for (const std::uint8_t* c = ppm_find_chunk(&cursor, &section, NET_PPM_SECTION_PLMN, nullptr, NET_PPM_CHUNK_CNTR, 0);
         c; c = ppm_find_chunk(&cursor, &section, NET_PPM_SECTION_PLMN, c, NET_PPM_CHUNK_CNTR, 0)) {
        if (ppm_chunk_length(c) < kCountryHead) continue;
        if (CountryIs(c, mcc)) return g.last = c;
    }
    return nullptr;
}

// An operator entry and where its names lie, all within the country record.
struct Entry {
    const std::uint8_t* ucs2 = nullptr;
    std::uint8_t k = 0;
    const std::uint8_t* name = nullptr;
    std::uint8_t m = 0;
    std::size_t width = 1;
};

bool FindEntry(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t digits, Entry* out) {
    const std::uint8_t* c = Country(mcc);
    if (!c) return false;
    const std::size_t length = ppm_chunk_length(c);
    const std::size_t width = (c[15] & 0x80) ? 2 : 1;
    std::size_t at = kCountryHead;
    for (unsigned i = 0; i < c[14] && at < length; ++i) {
        const std::uint8_t* e = c + at;
        const std::size_t size = e[0];
        if (size == 0 || at + size > length) return false;
        bool match = false;
        std::size_t head = 0;
        std::uint8_t k = 0, m = 0;
        if (g.format == 1) {
            if (size < 4) return false;
            if (digits == 3)
                match = e[1] == (mnc / 100 | (mnc % 100 / 10) << 4) && (e[2] >> 4) == mnc % 10;
            else
                match = e[1] == (mnc / 10 | (mnc % 10) << 4);
            k = e[2] & 0x0F;
            m = e[3];
            head = 4;
        } else if (g.format == 2) {
            if (size < 5) return false;
            match = (e[1] << 8 | e[2]) == mnc;
            k = e[3];
            m = e[4];
            head = 5;
        } else {
            HOST_ASSERT(0);
        }
        if (match) {
            // The names as far as the entry holds them.
            if (head + width * k > size) k = static_cast<std::uint8_t>((size - head) / width);
            const std::size_t name_at = head + width * k;
            if (name_at + m > size) m = static_cast<std::uint8_t>(size - name_at);
            out->ucs2 = e + head;
            out->k = k;
            out->name = e + name_at;
            out->m = m;
            out->width = width;
            return true;
        }
        at += size;
    }
    return false;
}

}  // namespace

const char* net_ppm_oper_name(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t mnc_digits) {
    if (g_name.valid && g_name.mcc == mcc && g_name.mnc == mnc && g_name.digits == mnc_digits) return g_name.name;
    os_block_dealloc(g_name.name);
    g_name = NameCache{true, mcc, mnc, mnc_digits, nullptr};
    Entry e;
    if (!FindEntry(mcc, mnc, mnc_digits, &e) || e.m == 0) {
        // Without the tables the next lookup tries again.
        if (!g.loaded) g_name.valid = false;
        return nullptr;
    }
    g_name.name = static_cast<char*>(os_block_alloc(e.m + 1u));
    if (!g_name.name) return nullptr;
    std::memcpy(g_name.name, e.name, e.m);
    g_name.name[e.m] = 0;
    return g_name.name;
}

const char* net_ppm_country_initials(std::uint16_t mcc) {
    if (!(g_initials.valid && g_initials.mcc == mcc)) {
        g_initials = InitialsCache{true, mcc, {}};
        if (const std::uint8_t* c = Country(mcc)) std::memcpy(g_initials.initials, c + 8, MAX_LENGTH_OF_COUNTRY_INITIALS);
        if (!g.loaded) g_initials.valid = false;
    }
    if (g_initials.initials[0] == 0) return nullptr;
    HOST_ASSERT(g_initials.initials[MAX_LENGTH_OF_COUNTRY_INITIALS] == 0);
    return g_initials.initials;
}

const std::uint8_t* net_ppm_oper_name_ucs2(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t mnc_digits,
                                           std::uint8_t* usc2_char_count) {
    if (!(g_ucs2.valid && g_ucs2.mcc == mcc && g_ucs2.mnc == mnc && g_ucs2.digits == mnc_digits)) {
        g_ucs2 = Ucs2Cache{true, mcc, mnc, mnc_digits, nullptr, 0};
        Entry e;
        if (FindEntry(mcc, mnc, mnc_digits, &e) && e.width == 2 && e.k != 0) {
            g_ucs2.text = e.ucs2;
            g_ucs2.count = e.k;
        }
        if (!g.loaded) g_ucs2.valid = false;
    }
    if (usc2_char_count) *usc2_char_count = g_ucs2.count;
    return g_ucs2.text;
}

void net_ppm_reset_for_test() {
    os_block_dealloc(g_name.name);
    g_name = NameCache{};
    g_initials = InitialsCache{};
    g_ucs2 = Ucs2Cache{};
    g = Tables{};
}
