// Small helpers of the audio and media code that code outside it calls:
// the ordering of a widget's scroll range and value (the scroll bar
// widget), and the monitor traces of a byte or a 32-bit value (the light
// server). They keep no state; they run on the caller's task.
#pragma once

#include <cstdint>

// Attribute ids of a widget's range and value (16-bit unsigned each).
constexpr std::uint16_t AV_ATTR_RANGE_MINIMUM = 0xC06F;
constexpr std::uint16_t AV_ATTR_RANGE_MAXIMUM = 0xC070;
constexpr std::uint16_t AV_ATTR_RANGE_VALUE = 0xC005;

// Reads the widget's minimum, maximum and value (in that order, each stored
// through its pointer as soon as it is read) and puts them in order: a
// minimum above the maximum raises the maximum to it, then the value is
// clamped into the range. Only the maximum and the value are ever written,
// and only when they change; on return minimum <= value <= maximum and the
// widget holds the same three values.
void tonebr_volume_limits(std::uint16_t* minimum, std::uint16_t* maximum, std::uint16_t* value, void* widget);

// Traces the first variable argument's low byte under the id when the
// monitor traces data for it, the id alone when it traces only the point,
// else nothing.
void srv_mon_trace_va(std::uint32_t id, ...);
// The same with a 32-bit value, sent most significant byte first.
void srv_mon_trace_u32(std::uint32_t id, std::uint32_t value);
