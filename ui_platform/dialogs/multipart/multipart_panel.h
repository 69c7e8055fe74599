// The multipart editor panel's widgets and their events.
#pragma once

#include <cstdint>

#include "wgt_core.h"

// Child widget ids.
enum : std::uint16_t {
    MP_CHILD_PROMPT = 1,
    MP_CHILD_LINE = 2,
    MP_CHILD_HINT = 3,
    MP_CHILD_LEFT = 4,
    MP_CHILD_RIGHT = 5,
};
// Events of the value line: report its text to the dialog (notification
// 163), replace its text.
constexpr std::uint16_t MP_LINE_REPORT = 0x7318;
constexpr std::uint16_t MP_LINE_REPLACE = 0x7319;

extern const WidgetClass multipart_line_class;
