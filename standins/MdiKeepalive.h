// Stand-in for the signal-processor link's keep-alive message: no message
// layout is known and no signal processor runs, so calls are only counted.
#pragma once

#include <cstdint>

void mdi_keepalive_send(std::uint8_t on);
unsigned long mdi_keepalive_count();
