// Stand-in for the UI services that the panel server forwards messages to:
// the soft notification (object 0x6E), soft indication (0x6F), note (0x70)
// and indicator (0x71) services. They record what reaches them and free it;
// as members of group 16 they complete their start at once.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t UI_SERVICE_SOFT_NOTIFICATIONS = 0x6E;
constexpr std::uint16_t UI_SERVICE_SOFT_INDICATIONS = 0x6F;
constexpr std::uint16_t UI_SERVICE_NOTES = 0x70;
constexpr std::uint16_t UI_SERVICE_INDICATORS = 0x71;

// Start-table creation of the service of that object number.
void ui_service_standin_create(std::uint16_t object);

// ---- Test view ----
struct UiServiceSeen {
    std::uint16_t object;  // 0x6E to 0x71
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};
std::vector<UiServiceSeen> ui_services_seen();
void ui_services_reset();
