// The handshake routines' fuzz entry: byte 0 picks the routine (ServerHello,
// Certificate, CertificateRequest, ServerKeyExchange, Finished,
// ChangeCipherSpec, alert), byte 1 the connection's version and phase
// (bit 0: SSL 3.0, bit 1: secure session up); the rest is the server's
// message. Each handshake that passes goes on into the hashes and, for a
// ServerHello, the resumption check; an alert into the alert the client
// would send back.
#pragma once

#include <cstddef>
#include <cstdint>

int ssl_hs_msgs_fuzz_one(const std::uint8_t* data, std::size_t size);
