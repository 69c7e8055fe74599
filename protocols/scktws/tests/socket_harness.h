// The UI task with its socket server, started through its group (31) by the
// state-control stand-in, beside a client task whose test objects play the
// server's clients. The phone reports its start, so host posts reach the UI
// task. A scenario runs in the client task; every wait is bounded by a
// minute of phone time. Peers are started by the tests on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "cm_connlayer.h"
#include "kernel_harness.h"
#include "sckt_messages.h"

namespace sh {

using Bytes = std::vector<std::uint8_t>;

// A test object of the client task: keeps every message it receives.
struct Client {
    ConnLayer cl;
    std::deque<Bytes> got;
};
extern Client c1, c2;

// Handles the client task's messages until `done` holds; false when
// `limit_ticks` of phone time (5 ms each) pass first.
bool pump_until(bool (*done)(void*), void* context, std::uint32_t limit_ticks, bool poll);
template <class Pred>
bool pump(Pred done, std::uint32_t limit_ticks = 12000) {
    return pump_until([](void* p) { return (*static_cast<Pred*>(p))(); }, &done, limit_ticks, false);
}
// The same, looking at `done` again every 10 ticks too (for conditions that
// no message to the client task announces).
template <class Pred>
bool poll(Pred done) {
    return pump_until([](void* p) { return (*static_cast<Pred*>(p))(); }, &done, 12000, true);
}

// Sends a request to the socket server.
void send(Client* from, std::uint8_t* m);
// The first message with id `id` the client has received: waits for it and
// takes it; empty when none came within the bound.
Bytes next(Client* c, std::uint8_t id, std::uint32_t limit_ticks = 12000);
// Whether a message of id `id` is waiting.
bool has(const Client* c, std::uint8_t id);
// Returns once the server has handled everything `c` sent so far (a
// round trip of a request every state answers).
bool settle(Client* c);

// ---- Requests ----
std::uint8_t socket(Client* c, std::uint8_t type);  // the new socket id (0: refused)
std::uint8_t bind(Client* c, std::uint8_t socket, std::uint16_t port);
std::uint8_t connect(Client* c, std::uint8_t socket, std::uint32_t ip, std::uint16_t port);
// SCKT_SEND_REQ: inline, or by reference in a phone block.
std::uint8_t send_data(Client* c, std::uint8_t socket, const std::uint8_t* data, std::uint16_t length, bool by_ref);
void recv_req(Client* c, std::uint8_t socket, std::uint8_t flags, std::uint8_t id = SCKT_RECV_REQ);
std::uint8_t close(Client* c, std::uint8_t socket);
// The data of a receive answer (by reference: the block's bytes, freed).
Bytes data_of(const Bytes& answer, ScktDataMsg* fields = nullptr);

using kt::live_blocks;

// Runs `scenario` in the client task once the server is up; the exit code
// of the phone (0 when every check passed).
int run(void (*scenario)());

}  // namespace sh
