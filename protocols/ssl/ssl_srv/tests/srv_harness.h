// An event harness for the SSL server: the static instance set up without a
// task, a recording client, a scripted WIM peer and a socket-server stub
// (each keeps what it is sent, references taken out and freed), a recording
// user-interaction object, and a recording double of the connection's state
// machine, which a test may script, or (real_machine) the real machine. Used by the tests and the fuzz target
// (no gtest here).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ssl_srv.h"
#include "ssl_wim_req.h"

namespace sh {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    std::uint8_t resource = 0;
    Bytes payload;  // the message as sent (references as their bytes)
    Bytes data;     // the bytes a reference of it named (SSL_SEND_RESP, SSL_RECV_RESP, the PIN record)
    bool cert = false;  // a certificate reference came with it (released)
    std::uint16_t address = 0;  // the user-interaction notification's
};

// A recording object: the framework's sends to it are kept.
struct Peer {
    const void* cls;
    std::vector<Sent> got;
    int released = 0;  // CL_RELEASE
    std::vector<Sent> take();
};

// What the state-machine double saw.
struct Seen {
    SslConnection* conn;
    std::uint16_t id;
    Bytes payload;
};

struct Harness {
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // A message from the client (or the UI object), the WIM or the socket
    // server, as the framework delivers it.
    void from_client(const Bytes& payload, std::uint16_t key = 0);  // key: 0x6C << 8 | payload[1]
    void from_ui(const Bytes& payload);
    void from_wim(const Bytes& payload);
    void from_socket(const Bytes& payload);
    void deliver(void* sender, std::uint16_t key, const Bytes& payload);

    // SSL_INIT_REQ for the socket with the given mode; the connection.
    SslConnection* init(std::uint8_t socket, std::uint8_t mode = 2, std::uint16_t address = 0);

    Peer client, wim, socket, ui;
    std::vector<Seen> seen;
    // When set, the state machine double hands each event here (which then
    // owns it) instead of releasing it.
    std::function<void(SslConnection*, WapEvent*)> machine;
    // When set, the server's events go to the real state machine.
    bool real_machine = false;
    SSLServer* server;
};

extern Harness* current;

// A 16-bit big-endian value as two bytes.
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
Bytes ptr_bytes(const void* p);
// A self-signed RSA-1024 certificate of CN=localhost, valid for the hour
// from now, as DER (made by libcrypto).
Bytes self_signed_der();

}  // namespace sh
