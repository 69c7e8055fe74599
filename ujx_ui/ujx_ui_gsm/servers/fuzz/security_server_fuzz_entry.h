// The security server's fuzz entry: the stored records of groups 35, 94,
// 95 and 118 from arbitrary bytes, a server constructed on them, then
// messages of any key of resources 8, 9 and 0x30 with arbitrary payloads
// and lengths from two requesters, and timer expiries. The caller has the
// phone's memory and the permanent memory manager ready. Answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

int security_server_fuzz_one(const std::uint8_t* data, std::size_t size);
