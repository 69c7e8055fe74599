#include "user_setting_msg.h"

#include "user_setting.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMainPairs = 33;  // field types 0 to 32

// Pairs padded with 1 to 4 zero pairs up to the next multiple of 4.
std::uint8_t padded_pairs(std::uint8_t n) { return static_cast<std::uint8_t>((n / 4 + 1) * 4); }

}  // namespace

Bytes user_settings_read_all(std::uint8_t tid, std::uint8_t id) {
    Bytes out(USER_SETTINGS_READ_ALL_SIZE, 0);
    out[0] = tid;
    out[1] = id;
    const std::uint8_t set = user_settings_active_set();
    std::uint8_t status = 0;
    std::uint8_t count = 0;
    // The first sub-block: types 0 to 32 at the active set's index.
    out[4] = USER_SETTINGS_SB;
    out[5] = 76;
    out[6] = set;
    out[7] = kMainPairs;
    for (std::uint8_t type = 0; type < kMainPairs && status == 0; ++type) {
        std::uint8_t value = 0;
        status = user_setting_get(type, set, &value);
        out[8 + 2 * type] = type;
        out[9 + 2 * type] = value;
    }
    if (status == 0) {
        count = 1;
        for (std::uint8_t index = 0; index < USER_SETTINGS_INDEX_COUNT; ++index) {
            std::uint8_t value = 0;
            status = user_setting_get(USER_SETTING_TYPE_INDEXED, index, &value);
            if (status != 0) break;
            const std::size_t at = 80 + 8u * index;
            out[at] = USER_SETTINGS_SB;
            out[at + 1] = 8;
            out[at + 2] = index;
            out[at + 3] = 1;
            out[at + 4] = USER_SETTING_TYPE_INDEXED;
            out[at + 5] = value;
            ++count;
        }
    }
    out[2] = status;
    out[3] = status == 1 ? 0 : count;
    if (status == 1) out[4] = 0;
    user_settings_load();
    return out;
}

Bytes user_settings_read_msg(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 3) return {};
    const std::uint8_t tid = p[0];
    if (p[2] == 1) return user_settings_read_all(tid, USER_SETTINGS_READ_RESP);
    const Bytes failed = {tid, USER_SETTINGS_READ_RESP, 1, 0};
    if (n < 4 || user_settings_active_set() == 0) return failed;
    const std::uint8_t blocks = p[3];
    // Every sub-block must be a settings sub-block inside the payload.
    std::uint32_t at = 4;
    for (unsigned i = 0; i < blocks; ++i) {
        if (at + 4 > n || p[at] != USER_SETTINGS_SB || at + 4 + 2u * p[at + 3] > n) return failed;
        at += 4 + 2u * p[at + 3];
    }
    Bytes out = {tid, USER_SETTINGS_READ_RESP, 0, blocks};
    at = 4;
    for (unsigned i = 0; i < blocks; ++i) {
        const std::uint8_t index = p[at + 2];
        const std::uint8_t pairs = p[at + 3];
        const std::uint8_t all = padded_pairs(pairs);
        const std::size_t start = out.size();
        out.insert(out.end(), {USER_SETTINGS_SB, static_cast<std::uint8_t>(4 + 2 * all), index, pairs});
        for (unsigned k = 0; k < pairs; ++k) {
            const std::uint8_t type = p[at + 4 + 2 * k];
            std::uint8_t value = 0;
            const std::uint8_t status = user_setting_get(type, index, &value);
            if (status != 0) {
                user_settings_load();
                return {tid, USER_SETTINGS_READ_RESP, status, 0};
            }
            out.insert(out.end(), {type, value});
        }
        out.resize(start + 4 + 2u * all, 0);
        at += 4 + 2u * pairs;
    }
    user_settings_load();
    return out;
}

Bytes user_settings_write_msg(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) return {};
    const std::uint8_t tid = p[0];
    const Bytes failed = {tid, USER_SETTINGS_WRITE_RESP, 1};
    if (n < 4) return failed;
    const std::uint8_t blocks = p[3];
    std::uint32_t at = 4;
    unsigned total = 0;
    for (unsigned i = 0; i < blocks; ++i) {
        if (at + 4 > n || p[at] != USER_SETTINGS_SB || at + 4 + 2u * p[at + 3] > n) return failed;
        total += p[at + 3];
        at += 4 + 2u * p[at + 3];
    }
    at = 4;
    unsigned done = 0;
    for (unsigned i = 0; i < blocks; ++i) {
        const std::uint8_t index = p[at + 2];
        const std::uint8_t pairs = p[at + 3];
        for (unsigned k = 0; k < pairs; ++k) {
            const bool last = ++done == total;
            const std::uint8_t status =
                user_setting_field_set(p[at + 4 + 2 * k], index, last ? 1 : 0, p[at + 5 + 2 * k]);
            if (status != 0) return {tid, USER_SETTINGS_WRITE_RESP, status};
        }
        at += 4 + 2u * pairs;
    }
    return {tid, USER_SETTINGS_WRITE_RESP, 0};
}

Bytes user_settings_select_msg(const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) return {};
    const std::uint8_t set = n > 2 ? p[2] : 0;
    return {p[0], USER_SETTINGS_SELECT_RESP, user_setting_set(set)};
}

Bytes user_settings_indication() {
    Bytes out = user_settings_read_all(2, USER_SETTINGS_IND);
    out[2] = 0;
    return out;
}

std::uint8_t user_settings_reset_hook(std::uint8_t kind, pmm_defrec_request*) {
    if (kind != PMM_DEFREC_KIND_RESET) return 0;
    return user_setting_set(1);
}
