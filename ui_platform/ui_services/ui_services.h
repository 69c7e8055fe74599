// The UI services of the UI task: single objects that show indicators,
// soft indications, notes and soft notifications on behalf of the
// applications, which reach them through the panel server's messages 0x50 to
// 0x53 (forwarded as 0x0E50 to 0x0E53).
#pragma once

#include <cstdint>

constexpr std::uint16_t UI_SERVICE_SOFT_NOTIFICATIONS = 0x6E;  // SoftNotifAppl
constexpr std::uint16_t UI_SERVICE_SOFT_INDICATIONS = 0x6F;    // SoftIndAppl
constexpr std::uint16_t UI_SERVICE_NOTES = 0x70;               // NoteApp
constexpr std::uint16_t UI_SERVICE_INDICATORS = 0x71;          // IndicatorApp
