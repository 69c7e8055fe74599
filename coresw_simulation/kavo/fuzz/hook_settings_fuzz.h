// One input of the trace-flag settings file reader: any bytes as the file's
// text. At most 71 values are read, nothing past the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kavo_hook_states.h"

inline int HookSettingsFuzzOne(const std::uint8_t* data, std::size_t size) {
    int values[KAVO_TRACE_FLAG_COUNT];
    const std::size_t n = kavo_hook_settings_parse(reinterpret_cast<const char*>(data), size, values);
    if (n > KAVO_TRACE_FLAG_COUNT) std::abort();
    return static_cast<int>(n);
}
