// The record layer's fuzz entry: server bytes into the record receiver and
// the handshake-message reassembly. Byte 0 picks the phase (0 awaiting the
// ServerHello, 1 in the session without keys, 2 in the session with AES
// keys, 3 in the session with RC4 keys, 4 in the session with AES keys
// and the rest sealed for them as records: type, options, length,
// content, record_oracle.h), byte 1 the size of the socket
// deliveries (0: all at once); the rest are the server's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int ssl_record_fuzz_one(const std::uint8_t* data, std::size_t size);
