// The terminal adapter's receive path under arbitrary input: what a port
// hands it, in every flow mode, filter and data mode, between guard-time
// expiries, suspends, resumes and flushes. Runs in a phone task of a
// started phone OS; aborts when a block is left behind.
#pragma once

#include <cstddef>
#include <cstdint>

// Input: byte 0 the modes (bits 0-1 from the port, 2-3 towards it, bit 4
// filter 5, bit 5 command mode, bit 6 line byte 1), byte 1 the line
// parameters (bits 0-1 character length - 1, bit 2 stop bits - 1, bits 3-5
// parity - 1), then steps: a byte whose bits 5-7 choose what comes first
// (4 guard time out, 5 suspend, 6 resume, 7 flush) and bits 0-4 the length
// of the block of following bytes the port hands over.
// Returns the number of blocks the peer received.
unsigned ta_receive_fuzz_one(const std::uint8_t* data, std::size_t size);
