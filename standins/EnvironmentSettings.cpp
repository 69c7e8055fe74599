/*
 * Maps a few read ids to single bytes of the settings record in permanent memory, and supplies the
 * default image that backs the record.
 */
#include "EnvironmentSettings.h"

#include <array>

#include "pmm.h"

namespace {
constexpr std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> MakeDefault() {
    std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> a{};
    // With these defaults id 1 (byte 2) reads 0, while ids 3, 7 and 13 (bytes 3, 4 and 7) read 1.
    for (std::size_t i = 3; i <= 8; ++i) a[i] = 1;
    return a;
}
constexpr std::array<std::uint8_t, ENV_SETT_RECORD_SIZE> kDefault = MakeDefault();
const pmm_defrec_default kDefaults[1] = {{kDefault.data(), ENV_SETT_RECORD_SIZE}};
}  // namespace

const pmm_defrec_set env_settings_record_set = {
    0, nullptr, kDefaults, 1, PMM_DEFREC_NO_MARKER, ENV_SETT_GROUP, 0, 0, 0, 0, {0, 0}};


std::uint16_t EnvSett_GetValue(std::uint16_t id) {
    std::uint32_t offset;
    switch (id) {
        case 1: offset = 2; break;
        case 3: offset = 3; break;
        case 7: offset = 4; break;
        case 13: offset = 7; break;
        // A stored byte is at most 0xFF, so 0xFFFF cannot be mistaken for a value.
        default: return 0xFFFF;
    }
    std::uint8_t value = 0;
    if (pmm_record_read(ENV_SETT_GROUP, 0, offset, 1, &value) != PMM_OK) return 0xFFFF;
    return value;
}

std::uint8_t engine_settings_get_byte(std::uint32_t, std::uint8_t* out) {
    if (out) *out = 0;
    return 0;
}
