// Fuzz entry: one request to the phonebook server on resource 0x03, its
// message id the input's first byte (every id, the internal ones among
// them) and its header and sub-blocks the rest, sent by a client to the
// server running on the real memories (tests/pb_server_integ_support.h).
// Called in the script's task of that phone. Afterwards the server has sent
// the client answers only (at most one, on resource 0x03), nothing waits
// any more and no memory is held; a reservation the request made is
// released again by a release request with the same header and sub-blocks,
// after which no memory is reserved. The number of these checks that
// failed (0: all held).
#pragma once

#include <cstddef>
#include <cstdint>

int pb_server_fuzz_one(const std::uint8_t* data, std::size_t size);
