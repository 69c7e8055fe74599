// Stand-in for the link pipes: no pipes exist; pipe messages are refused.
// The pipe timers that reach it are recorded.
#pragma once
#include <cstdint>
#include <vector>
void zn_pipe_init();
std::uint8_t zn_pipe_router(std::uint8_t* message);
void zn_pipe_timer(std::uint16_t os_timer);
void zn_pipe_device_lost(std::uint8_t device);
// The OS timer ids handed to zn_pipe_timer so far, in order.
std::vector<std::uint16_t> link_pipes_standin_timers();
