// Placeholder bodies until the layer is written.
#include "irda_tasks.h"

std::uint32_t irda_event_get() { return {}; }
std::uint32_t irda_timer_to_event(std::uint32_t message) { return {}; }
void irda_trace(std::uint32_t id) {}
void irda_trace_u8(std::uint32_t id, std::uint8_t value) {}
void irda_trace_u16(std::uint32_t id, std::uint16_t value) {}
void irda_trace_u32(std::uint32_t id, std::uint32_t value) {}
void irda_trace_data(std::uint32_t id, const void* data, std::size_t length) {}
