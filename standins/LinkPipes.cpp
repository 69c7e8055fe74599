// Stand-in for the link pipes (a later issue builds them).
#include "LinkPipes.h"

void zn_pipe_init() {}
// Refused: the caller keeps the message and frees it.
std::uint8_t zn_pipe_router(std::uint8_t*) { return 10; }
void zn_pipe_timer(std::uint16_t) {}
void zn_pipe_device_lost(std::uint8_t) {}
