// The fuzz entry of the message reader's detail building: the input's
// first byte gives the length of the SIM string answer (modulo 64) that
// follows the second byte (the layout); the rest is the memory server's
// read reply. The reply is checked and read as the reader reads it, the
// details built, the SIM string and a phonebook name applied. Aborts when
// a result leaves its bounds; 0 otherwise. Needs the phone's memory blocks
// made ready.
#pragma once

#include <cstddef>
#include <cstdint>

int smsread_fuzz_one(const std::uint8_t* data, std::size_t size);
