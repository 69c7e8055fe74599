// The monitor's link spy, installed as the link layer's trace hook
// (zn_set_trace_hook) while the monitor trace has component 255 on: a
// message whose resource is in the link-spy resource set is traced under id
// 0xFF0000, whole with data traces, its header and ids with point traces.
#pragma once

#include <cstdint>

void mon_link_trace_filter(std::uint8_t* message);
