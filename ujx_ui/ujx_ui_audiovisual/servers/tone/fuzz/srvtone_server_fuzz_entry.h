// One input for the tone server's object, run without a task on ports of
// the entry's own: the tone type settings, then a series of steps, each a
// message of a key the server knows (or any key) with its payload, a
// notification of one of the queue's tone objects, or a guard timer's
// expiry. The fake tone objects answer and notify from inside a request as
// the input says. After the run the server is deleted and every block it
// took is back.
// Returns 0; a broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int srvtone_server_fuzz_one(const std::uint8_t* data, std::size_t size);
