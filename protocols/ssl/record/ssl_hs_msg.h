// Handshake-message reassembly (one per connection): joins the contents of
// handshake records into one buffer, cuts whole handshake messages (type,
// 24-bit length) out of it, one per SSL_HS_MSG_RECV_REQ, asks the record
// receiver for more records while a message is incomplete, and passes a
// ChangeCipherSpec on in its place in the stream.
#pragma once

#include <cstdint>

#include "ssl_events.h"

constexpr std::uint8_t SSL_HS_STATE_IDLE = 0;
constexpr std::uint8_t SSL_HS_STATE_WAIT_FOR_DATA = 1;

struct HandshakeMessageHandler {
    WapEventQueue queue;  // SSL_HS_MSG_RECV_REQ, SSL_RP_HANDSHAKE_IND, SSL_RP_CCSP_IND
    std::uint8_t* buffer;  // handshake bytes not yet delivered (null when empty)
    std::uint32_t buffered;
    std::uint8_t status;   // once set never cleared
    std::uint8_t socket;
    std::uint8_t state;
    const SslServerLinks* links;
};

void SSLServer_hs_msg_construct(HandshakeMessageHandler* hs, std::uint8_t socket, const SslServerLinks* links);
void SSLServer_hs_msg_destruct(HandshakeMessageHandler* hs);
// Runs the machine with `event` and then with the queue's further events
// until none is left.
void ssl_hs_msg_process_events(HandshakeMessageHandler* hs, WapEvent* event);
// Whether the buffer starts with a whole message (or with a type that is
// none, which sets status 49 so that the error goes out at once).
bool SSLServer_hs_check_if_complete_msg(HandshakeMessageHandler* hs);
