#include "info_settings.h"

#include "pmm_defrec.h"
#include "user_setting.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSubBlock = 0x47;
constexpr std::uint8_t kReadResp = 0x03, kWriteResp = 0x05, kSelectResp = 0x10;
constexpr std::uint8_t kLastPlainType = 32;
constexpr unsigned kReadAllSize = 168;

std::uint8_t ActiveSet() {
    std::uint8_t set = 0;
    if (pmm_defrec_read(&user_settings_record_set, USER_SETTINGS_RECORD_VARIANT, -1, 1, &set) != 0) return 0;
    return set;
}

// {0x47, length, index, n, the pairs, zero pairs up to the next multiple of
// 4 pairs above n}.
void PutSubBlock(Bytes& out, std::uint8_t index, const Bytes& pairs) {
    const auto n = static_cast<unsigned>(pairs.size() / 2);
    const unsigned total = (n & ~3u) + 4;
    out.insert(out.end(), {kSubBlock, static_cast<std::uint8_t>(4 + 2 * total), index, static_cast<std::uint8_t>(n)});
    out.insert(out.end(), pairs.begin(), pairs.end());
    out.insert(out.end(), 2 * (total - n), 0);
}

Bytes ReadAll(std::uint8_t tid, std::uint8_t id) {
    Bytes out = {tid, id, 0, 0};
    std::uint8_t status = 0;
    const std::uint8_t set = ActiveSet();
    Bytes pairs;
    for (std::uint8_t type = 0; type <= kLastPlainType && status == 0; ++type) {
        std::uint8_t value = 0;
        status = user_setting_get(type, set, &value);
        pairs.insert(pairs.end(), {type, value});
    }
    if (status == 0) {
        PutSubBlock(out, set, pairs);
        out[3] = 1;
        for (std::uint8_t index = 0; index < USER_SETTINGS_INDEX_COUNT; ++index) {
            std::uint8_t value = 0;
            status = user_setting_get(USER_SETTING_TYPE_INDEXED, index, &value);
            if (status) break;
            PutSubBlock(out, index, {USER_SETTING_TYPE_INDEXED, value});
            ++out[3];
        }
    }
    out.resize(kReadAllSize, 0);
    out[2] = status;
    if (status == 1) {
        out[3] = 0;
        out[4] = 0;
    }
    user_settings_load();
    return out;
}

// The sub-blocks of a request: each {0x47, length, index, n, n pairs}
// inside the payload; false at the first one that is not.
template <class Visit>
bool Walk(const std::uint8_t* p, std::uint32_t length, Visit visit) {
    if (length < 4) return false;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3]; ++i) {
        if (at + 4 > length) return false;
        const std::uint8_t size = p[at + 1], n = p[at + 3];
        if (p[at] != kSubBlock || size < 4u + 2u * n || at + 4 + 2u * n > length) return false;
        if (!visit(i, p[at + 2], p + at + 4, n)) return false;
        at += size;
    }
    return true;
}

}  // namespace

Bytes info_settings_read(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    if (length >= 3 && p[2] == 1) return ReadAll(tid, kReadResp);
    const Bytes fail = {tid, kReadResp, 1, 0};
    if (length < 4 || ActiveSet() == 0) return fail;
    // Every sub-block first: a wrong one fails the whole request.
    if (!Walk(p, length, [](unsigned, std::uint8_t, const std::uint8_t*, std::uint8_t n) { return n <= 121; }))
        return fail;
    Bytes out = {tid, kReadResp, 0, p[3]};
    std::uint8_t status = 0;
    Walk(p, length, [&](unsigned, std::uint8_t index, const std::uint8_t* pairs, std::uint8_t n) {
        Bytes got;
        for (unsigned k = 0; k < n; ++k) {
            std::uint8_t value = 0;
            status = user_setting_get(pairs[2 * k], index, &value);
            if (status) return false;
            got.insert(got.end(), {pairs[2 * k], value});
        }
        PutSubBlock(out, index, got);
        return true;
    });
    user_settings_load();
    if (status) return Bytes{tid, kReadResp, status, 0};
    return out;
}

Bytes info_settings_write(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    if (length < 4 || p[3] == 0 || !Walk(p, length, [](unsigned, std::uint8_t, const std::uint8_t*, std::uint8_t) {
            return true;
        }))
        return Bytes{tid, kWriteResp, 1};
    // The last pair of the last sub-block that has pairs commits.
    unsigned last_block = 0, blocks_with_pairs = 0;
    Walk(p, length, [&](unsigned i, std::uint8_t, const std::uint8_t*, std::uint8_t n) {
        if (n) last_block = i, ++blocks_with_pairs;
        return true;
    });
    if (blocks_with_pairs == 0) return Bytes{tid, kWriteResp, 1};
    std::uint8_t status = 0;
    Walk(p, length, [&](unsigned i, std::uint8_t index, const std::uint8_t* pairs, std::uint8_t n) {
        for (unsigned k = 0; k < n; ++k) {
            const std::uint8_t commit = i == last_block && k + 1 == n ? 1 : 0;
            status = user_setting_field_set(pairs[2 * k], index, commit, pairs[2 * k + 1]);
            if (status) return false;
        }
        return true;
    });
    return Bytes{tid, kWriteResp, status};
}

Bytes info_settings_select(const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    if (length < 3) return Bytes{tid, kSelectResp, 1};
    return Bytes{tid, kSelectResp, user_setting_set(p[2])};
}

Bytes info_settings_indication() {
    Bytes out = ReadAll(2, 0x06);
    out[2] = 0;
    return out;
}

void info_settings_load() {
    if (user_settings_load() != 0) user_setting_set(1);
}

std::uint8_t info_settings_variant_read(std::uint8_t* value) { return user_setting_get(10, 0, value); }
