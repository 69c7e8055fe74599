// One input of the pipe end point's fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>

// Pipe messages into an enabled end point of a session whose peer is
// device 0, object 0x60, on pipe 3 with frame size 300. Each message: a
// selector byte (bits 0-2 the message: status 0x60 most often, the link
// layer's enable answer 0x05, notices 0x61 and 0x64, or an unknown id; bit
// 3 the sender the pipe controller, bit 4 another device, bit 5 another
// object, bit 6 another pipe, bit 7 transaction 0xFE), a length byte (the payload bytes, at least
// 2; more than is left: the rest) and the payload bytes from byte 2 on.
// Aborts on a fault the sanitizers do not see: phone memory left behind,
// the flow or the frame size changed by anyone but the peer on its pipe.
// Returns the messages the end point took.
unsigned obex_pep_fuzz_one(const std::uint8_t* data, std::size_t size);
// Phone memory and the session, once per process.
void obex_pep_fuzz_init();
