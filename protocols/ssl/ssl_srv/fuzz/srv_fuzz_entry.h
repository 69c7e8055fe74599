// The SSL server's fuzz entry: the input is a series of resource-0x6C
// messages {message id, length, bytes}, delivered to the server one after
// another on the event harness (socket 4 has a connection first; a data
// reference of SSL_SEND_REQ is replaced by a real block).
#pragma once

#include <cstddef>
#include <cstdint>

int ssl_srv_fuzz_one(const std::uint8_t* data, std::size_t size);
