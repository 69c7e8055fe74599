// One input of the Java server's fuzz target (also replayed as seeds by
// the tests): arbitrary bytes as the payload of a 0xE1 message (its second
// byte the message id) through the server's message-in, on a detached
// server whose answers a recording sender takes, deleted again at the end.
// The caller starts the file services. 1 when an answer came.
#pragma once

#include <cstddef>
#include <cstdint>

int java_server_fuzz_one(const std::uint8_t* data, std::size_t size);
