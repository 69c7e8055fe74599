// Placeholder bodies until the layer is written.
#include "irlap.h"

irlap_state irlap_vars{};
void irda_task() {}
void irlap_frame_dispatch(irda_frame* frame) {}
void irlap_min_turnaround_set(std::uint16_t ticks) {}
void irlap_defaults_set() {}
