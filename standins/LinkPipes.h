// Stand-in for the link pipes: no pipes exist; pipe messages are refused.
#pragma once
#include <cstdint>
void zn_pipe_init();
std::uint8_t zn_pipe_router(std::uint8_t* message);
void zn_pipe_timer(std::uint16_t os_timer);
void zn_pipe_device_lost(std::uint8_t device);
