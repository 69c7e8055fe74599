// Send flow control (one per connection): the only way the connection's
// bytes reach the socket server. One SCKT_SEND_REQ at a time; the answer
// goes back to the queue of whoever asked; further sends wait while the
// socket server reports flow control, and bytes it handed back unsent are
// sent again once flow control ends.
#pragma once

#include <cstdint>

#include "ssl_events.h"

constexpr std::uint8_t SSL_FC_STATE_IDLE = 0;
constexpr std::uint8_t SSL_FC_STATE_WAIT_SEND_RESP = 1;
constexpr std::uint8_t SSL_FC_STATE_FLOWCONTROL_ON = 2;

struct FlowControl {
    WapEventQueue queue;  // SSL_FC_SEND_REQ, SCKT_SEND_RESP, SCKT_FLOWCONTROL_NTF
    WapEventQueue* reply;  // of the send in progress
    std::uint8_t last_status;
    std::uint8_t transaction;  // of the next SCKT_SEND_REQ (starts at 1)
    std::uint8_t socket;
    std::uint8_t state;
    const SslServerLinks* links;
};

void SSLServer_send_fc_construct(FlowControl* fc, std::uint8_t socket, const SslServerLinks* links);
void SSLServer_send_fc_destruct(FlowControl* fc);
// Runs the machine with `event` and then with the queue's further events
// until none is left.
void ssl_send_fc_state_machine(FlowControl* fc, WapEvent* event);
// The socket server's status as an SSL status (flow control counts as sent).
std::uint8_t SSLServer_fc_map_sckt_status(std::uint8_t socket_status);
