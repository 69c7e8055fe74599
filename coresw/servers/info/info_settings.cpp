#include "info_settings.h"

#include "user_setting.h"
#include "user_setting_msg.h"

// The settings store's messages answer nothing to a request too short to
// name what it wants; the info server answers every request, with status 1.

std::vector<std::uint8_t> info_settings_read(const std::uint8_t* p, std::uint32_t length) {
    std::vector<std::uint8_t> out = user_settings_read_msg(p, length);
    if (out.empty()) out = {p[0], USER_SETTINGS_READ_RESP, 1, 0};
    return out;
}

std::vector<std::uint8_t> info_settings_write(const std::uint8_t* p, std::uint32_t length) {
    std::vector<std::uint8_t> out = user_settings_write_msg(p, length);
    if (out.empty()) out = {p[0], USER_SETTINGS_WRITE_RESP, 1};
    return out;
}

std::vector<std::uint8_t> info_settings_select(const std::uint8_t* p, std::uint32_t length) {
    std::vector<std::uint8_t> out = user_settings_select_msg(p, length);
    if (out.empty()) out = {p[0], USER_SETTINGS_SELECT_RESP, 1};
    return out;
}

std::vector<std::uint8_t> info_settings_indication() { return user_settings_indication(); }

void info_settings_load() {
    if (user_settings_load() != 0) user_setting_set(1);
}

std::uint8_t info_settings_variant_read(std::uint8_t* value) { return user_setting_get(10, 0, value); }
