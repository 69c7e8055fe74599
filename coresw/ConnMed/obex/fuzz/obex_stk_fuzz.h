// One input of the packet layer's fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>

// data[0] chooses the session's state: bits 0-3 the procedure (a table of
// the procedures, 0 and 2 most often), bit 4 the folder-browsing service,
// bit 5 a current folder below the root, bit 6 the smallest maximum packet
// length, bit 7 the final flag. Then pipe data blocks, each a length byte
// (0, or more than is left: the rest) and its bytes. Aborts on a fault the
// sanitizers do not see: phone memory left behind, a packet sent whose length
// field is not its length. Returns the packets sent.
unsigned obex_stk_fuzz_one(const std::uint8_t* data, std::size_t size);
// Phone memory, once per process.
void obex_stk_fuzz_init();
