// The monitor's link-message trace hook (installed with zn_set_trace_hook):
// messages whose resource passes the monitor's resource filter are traced
// under id 0xFF0000, whole with data traces, header and ids with id traces.
#pragma once

#include <cstdint>

constexpr std::uint32_t MON_LINK_TRACE_ID = 0xFF0000;

void mon_link_trace_filter(std::uint8_t* message);
