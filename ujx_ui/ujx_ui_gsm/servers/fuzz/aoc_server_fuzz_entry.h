// The charge server's fuzz entry: a server constructed afresh, then
// messages of every request id of resource 7, of resources 9, 8 and 1 with
// arbitrary payloads and lengths from two requesters, and answers of the
// SIM server and the security server to the requests the server sent last
// (their transaction, id and service type kept, the rest arbitrary). The
// caller has the phone's memory ready. Answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

int aoc_server_fuzz_one(const std::uint8_t* data, std::size_t size);
