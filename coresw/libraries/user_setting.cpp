#include "user_setting.h"

#include <array>
#include <cstring>

#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "user_setting_msg.h"

namespace {

struct Field {
    std::uint8_t word;  // 0: W0, 1: W1
    std::uint8_t shift;
    std::uint8_t width;
    std::uint8_t max;
};

constexpr std::array<Field, USER_SETTING_TYPE_INDEXED> kFields = [] {
    std::array<Field, USER_SETTING_TYPE_INDEXED> f{};
    f[0] = {0, 0, 6, 56};
    f[1] = {0, 6, 1, 1};
    f[2] = {0, 7, 5, 18};
    for (int t = 3; t <= 9; ++t) f[t] = {0, static_cast<std::uint8_t>(12 + t - 3), 1, 1};
    f[10] = {0, 19, 8, 255};
    for (int t = 11; t <= 15; ++t) f[t] = {0, static_cast<std::uint8_t>(27 + t - 11), 1, 1};
    for (int t = 16; t <= 30; ++t) f[t] = {1, static_cast<std::uint8_t>(t - 16), 1, 1};
    f[31] = {1, 15, 7, 127};
    f[32] = {1, 22, 1, 1};
    f[33] = {1, 23, 1, 1};
    return f;
}();

struct Variant {
    std::uint32_t w1;
    std::uint8_t x[USER_SETTINGS_INDEX_COUNT];
};
constexpr std::uint32_t kVariantW0 = 0x78069338;
constexpr Variant kVariants[USER_SETTINGS_VARIANT_COUNT] = {
    {0x1F13, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0}},   {0x1F13, {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0}},
    {0x801F13, {1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}}, {0x1F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {0x801F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}}, {0x1F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {0x1F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},   {0x1F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {0x1F13, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},   {0x1F13, {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
};

constexpr std::size_t kWordsSize = 8;
constexpr std::size_t kIndexedSize = 4 * USER_SETTINGS_INDEX_COUNT;

const std::uint8_t kZeros[kIndexedSize] = {};
const pmm_defrec_default kDefaults[3] = {{kZeros, 1}, {kZeros, kWordsSize}, {kZeros, kIndexedSize}};

// The cache.
struct Cache {
    std::uint8_t variant = 0;  // 0: none loaded
    std::uint32_t w[2] = {0, 0};
    std::uint32_t x[USER_SETTINGS_INDEX_COUNT] = {};
};
Cache g_cache;

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes a whole record from a fresh block (the record write takes it over).
bool write_record(std::uint16_t record, const std::uint8_t* bytes, std::size_t size) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (!block) return false;
    std::memcpy(block, bytes, size);
    return pmm_defrec_write(&user_settings_record_set, record, -1, static_cast<std::int32_t>(size), block) == PMM_OK;
}

bool write_words(const std::uint32_t w[2], const std::uint32_t x[USER_SETTINGS_INDEX_COUNT]) {
    std::uint8_t words[kWordsSize];
    put32(words, w[0]);
    put32(words + 4, w[1]);
    std::uint8_t indexed[kIndexedSize];
    for (unsigned i = 0; i < USER_SETTINGS_INDEX_COUNT; ++i) put32(indexed + 4 * i, x[i]);
    return write_record(USER_SETTINGS_RECORD_WORDS, words, sizeof words) &&
           write_record(USER_SETTINGS_RECORD_INDEXED, indexed, sizeof indexed);
}

struct SemGuard {
    SemGuard() { os_sem_reserve(USER_SETTINGS_SEMAPHORE); }
    ~SemGuard() { os_sem_release(USER_SETTINGS_SEMAPHORE); }
    SemGuard(const SemGuard&) = delete;
    SemGuard& operator=(const SemGuard&) = delete;
};

}  // namespace

const pmm_defrec_set user_settings_record_set = {
    0, user_settings_reset_hook, kDefaults, 3, PMM_DEFREC_NO_MARKER, USER_SETTINGS_GROUP, 0, 0, 0, 0, {0, 0}};

std::uint8_t user_setting_get(std::uint8_t type, std::uint8_t index, std::uint8_t* out) {
    std::uint8_t value = 0;
    std::uint8_t result = 0;
    {
        SemGuard guard;
        if (g_cache.variant == 0) {
            result = 1;
        } else if (type < USER_SETTING_TYPE_INDEXED) {
            const Field& f = kFields[type];
            value = static_cast<std::uint8_t>(g_cache.w[f.word] >> f.shift & ((1u << f.width) - 1));
        } else if (index >= USER_SETTINGS_INDEX_COUNT) {
            result = 1;
        } else if (type == USER_SETTING_TYPE_INDEXED) {
            value = static_cast<std::uint8_t>(g_cache.x[index] & 1);
        } else {
            result = 2;
        }
    }
    if (out) *out = value;
    return result;
}

std::uint8_t user_setting_field_set(std::uint8_t type, std::uint8_t index, std::uint8_t persist, std::uint8_t value) {
    SemGuard guard;
    if (g_cache.variant == 0) return 1;
    if (type < USER_SETTING_TYPE_INDEXED) {
        const Field& f = kFields[type];
        if (value > f.max) return 1;
        const std::uint32_t mask = ((1u << f.width) - 1) << f.shift;
        g_cache.w[f.word] = (g_cache.w[f.word] & ~mask) | (static_cast<std::uint32_t>(value) << f.shift & mask);
    } else if (type == USER_SETTING_TYPE_INDEXED) {
        if (index >= USER_SETTINGS_INDEX_COUNT || value > 1) return 1;
        g_cache.x[index] = (g_cache.x[index] & ~1u) | value;
    } else {
        // An unknown field is never reported as stored, whatever the index.
        return 2;
    }
    if (persist) {
        if (!write_words(g_cache.w, g_cache.x)) return 1;
        if (persist == 1 && user_settings_load() != 0) return 1;
    }
    return 0;
}

std::uint8_t user_setting_set(std::uint8_t variant) {
    if (variant == 0 || variant > USER_SETTINGS_VARIANT_COUNT) return 1;
    if (!write_record(USER_SETTINGS_RECORD_VARIANT, &variant, 1)) return 1;
    g_cache.variant = variant;
    if (user_settings_variant_apply() != 0) return 1;
    return user_settings_load();
}

std::uint8_t user_settings_variant_apply() {
    const std::uint8_t v = g_cache.variant;
    if (v == 0 || v > USER_SETTINGS_VARIANT_COUNT) return 1;
    const Variant& built_in = kVariants[v - 1];
    const std::uint32_t w[2] = {kVariantW0, built_in.w1};
    std::uint32_t x[USER_SETTINGS_INDEX_COUNT];
    for (unsigned i = 0; i < USER_SETTINGS_INDEX_COUNT; ++i) x[i] = built_in.x[i];
    return write_words(w, x) ? 0 : 1;
}

std::uint8_t user_settings_load() {
    std::uint8_t variant = 0;
    if (pmm_defrec_read(&user_settings_record_set, USER_SETTINGS_RECORD_VARIANT, -1, 1, &variant) != PMM_OK) return 1;
    g_cache.variant = variant;
    std::uint8_t words[kWordsSize];
    if (pmm_defrec_read(&user_settings_record_set, USER_SETTINGS_RECORD_WORDS, -1, kWordsSize, words) != PMM_OK)
        return 1;
    g_cache.w[0] = get32(words);
    g_cache.w[1] = get32(words + 4);
    std::uint8_t indexed[kIndexedSize];
    if (pmm_defrec_read(&user_settings_record_set, USER_SETTINGS_RECORD_INDEXED, -1, kIndexedSize, indexed) != PMM_OK)
        return 1;
    for (unsigned i = 0; i < USER_SETTINGS_INDEX_COUNT; ++i) g_cache.x[i] = get32(indexed + 4 * i);
    return 0;
}

std::uint8_t user_settings_active_set() {
    SemGuard guard;
    return g_cache.variant;
}
