// Placeholder bodies until the layer is written.
#include "irda_mm.h"

bool irda_mm_pipe_connect(std::uint8_t* message) { return {}; }
bool irda_mm_pipe_message(std::uint8_t* message) { return {}; }
void irda_mm_pipe_status(irda_mm_slot* slot, const std::uint8_t* message) {}
bool irda_mm_pipe_data_out(std::uint8_t* message) { return {}; }
void irda_mm_pipe_tx() {}
void irda_mm_pipe_retry() {}
void irda_mm_data_in(const std::uint8_t* data, std::uint16_t length, std::uint8_t object_type) {}
void irda_mm_pipe_send_stored(irda_mm_slot* slot) {}
