// The user-settings messages of the info server (resource 0x1B): read all
// or selected settings (0x02), write settings (0x04), select the active set
// (0x0F) and the settings indication (0x06), over the settings store.
#pragma once

#include <cstdint>
#include <vector>

// Each answers the reply payload for a request payload (transaction id
// first), reading nothing past it.
std::vector<std::uint8_t> info_settings_read(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> info_settings_write(const std::uint8_t* request, std::uint32_t length);
std::vector<std::uint8_t> info_settings_select(const std::uint8_t* request, std::uint32_t length);
// The read-all result as the indication {2, 0x06, 0, ...}.
std::vector<std::uint8_t> info_settings_indication();
// Loads the store; when that fails, selects set 1.
void info_settings_load();
// User setting 10, the product texts' variant: 0 with the value.
std::uint8_t info_settings_variant_read(std::uint8_t* value);
