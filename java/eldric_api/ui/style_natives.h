// What the style natives compute, callable without a VM (the natives of
// UIStyle and DeviceInfo use them; tests check them directly). Java task
// only.
#pragma once

#include <cstdint>

namespace eldric_ui {

// Java zone ids 0 to 39 of the zone map.
constexpr std::uint32_t kStyleZoneCount = 40;
// The status strip whose y all zones without bit 31 of their flags are
// placed under: zone 575 of UI layout 978.
constexpr std::uint16_t kStyleStatusLayout = 978;
constexpr std::uint16_t kStyleStatusZone = 575;

// A Java zone: the layout rectangle (8-bit values), the flags as Java gets
// them.
struct StyleZone {
    std::uint8_t x, y, width, height;
    std::uint32_t flags;
};

// A style metric (ids 0 to 3); -999999 for another id.
std::int32_t style_metric(std::int32_t id);
// The y of the status strip in its layout (0 when the layout lacks it).
std::uint8_t style_status_offset();
// The alignment flag (UIStyle.nativeStaticSetAlignment; off at the start)
// and the status offset (UIStyle.nativeStaticInitialiser sets it).
void style_alignment_set(bool on);
bool style_alignment_get();
void style_status_offset_set(std::uint8_t offset);
// A Java zone: false for an id outside 0..39 or a layout zone that is
// missing (nothing written then).
bool style_zone_get(std::int32_t java_zone, StyleZone* out);
// The date format and separator of the clock format setting, or of the
// language's default when the setting cannot be read.
void style_date_format(std::uint8_t* format, std::uint8_t* separator);
// The width and height of a zone (0 to 3) of the running suite's Java
// display; false (0 and 0) for another zone or without a display.
bool style_display_zone_size(std::int32_t zone, std::int32_t* width, std::int32_t* height);

}  // namespace eldric_ui
