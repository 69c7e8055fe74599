// One input of the SIM toolkit server's fuzzing (simatk_server_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is a series of steps, each a message to the server's
// message-in: its sender (the UI, a second UI, a phone server or the SIM
// server), its resource (0x5A, 9, 0x32, 1, 3 or a byte of the input) and
// its payload; a step may also start, activate or deactivate the server.
// The server runs outside any task, active from the start, with what it
// sends caught and freed; at the end it is torn down and every memory
// block and every reference taken on a sender must be back. Aborts on a
// fault; returns 0.
int simatk_server_fuzz_one(const std::uint8_t* data, std::size_t size);
