// The SSL server against real peers: the UI task with its socket server
// (resource 0x2B), started through its group by the state-control stand-in,
// and APPL_PROT_TASK as this harness runs it: the real WIM server (object
// 0x3E, resource 0x71) on a permanent memory of the run, the real SSL server
// (object 0x36, resource 0x6C) and the harness's client objects, which send
// the requests of resource 0x6C (and the socket and WIM requests a client
// of the SSL server sends) and record every answer. A scenario runs in
// APPL_PROT_TASK once the servers are up; every wait is bounded by a minute
// of phone time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kernel_harness.h"

namespace ph {

using Bytes = std::vector<std::uint8_t>;

// A message a client object received: its key and payload bytes (with
// SSL_RECV_RESP by reference: the referenced bytes inline, the block freed;
// certificate references released).
struct Got {
    std::uint16_t key;
    Bytes bytes;
};

struct Client {
    ConnLayer cl;
    std::vector<Got> got;
    std::uint16_t number;  // its object number
};
// c1: the client of the SSL server; ui: the user-interaction object.
extern Client c1, ui;

// Handles the task's messages until `done` holds; false when `ticks` of
// phone time (5 ms each) pass first. With `poll` the condition is looked
// at again every 10 ticks too.
bool pump_until(bool (*done)(void*), void* context, std::uint32_t ticks, bool poll);
template <class Pred>
bool pump(Pred done, std::uint32_t ticks = 12000) {
    return pump_until([](void* p) { return (*static_cast<Pred*>(p))(); }, &done, ticks, false);
}

// The first message of key `key` that `c` got: waited for and taken out;
// empty when none came within the bound.
Bytes next(Client* c, std::uint16_t key, std::uint32_t ticks = 12000);
bool has(const Client* c, std::uint16_t key);
constexpr std::uint16_t ssl_key(std::uint8_t id) { return static_cast<std::uint16_t>(0x6C00 | id); }

// ---- Requests (each answered or failed within the bound) ----
// The trusted CA record in the WIM's store; the save status (0 stored).
int wim_trust(const Bytes& der);
// A request {tid, bytes...} to the WIM server from c1; the answer of id
// `answer` (empty when none came).
Bytes wim_request(std::initializer_list<std::uint8_t> bytes, std::uint8_t answer);
// A stream socket connected to 127.0.0.1:port; its id, 0 on failure.
std::uint8_t tcp_connect(std::uint16_t port);
void tcp_close(std::uint8_t socket);
// SSL_INIT_REQ; the answer's status.
int ssl_init(std::uint8_t socket, std::uint8_t mode, std::uint16_t ui_address = 0);
// SSL_HANDSHAKE_REQ for 127.0.0.1:port with `host`; sent only: the answer
// is next(&c1, ssl_key(SSL_HANDSHAKE_RESP)).
void ssl_handshake_req(std::uint8_t socket, std::uint8_t client, std::uint16_t port, const std::string& host);
Bytes ssl_handshake(std::uint8_t socket, std::uint8_t client, std::uint16_t port, const std::string& host);
// SSL_SEND_REQ inline; the answer's status.
int ssl_send(std::uint8_t socket, const std::string& text);
// SSL_RECV_REQs until `until` holds on what came or a receive answers with
// a status other than 0 (`status` set to it); the bytes received.
Bytes ssl_recv(std::uint8_t socket, bool (*until)(const Bytes&), int* status);
// SSL_TERMINATE_REQ; the answer's status (-1 none).
int ssl_terminate(std::uint8_t socket, std::uint8_t mode);
// The user-interaction object's SSL_USER_INTERACTION_RESULT_REQ; the
// status of the SSL_USER_INTERACTION_RESULT_RESP.
int ssl_ui_answer(std::uint8_t socket, std::uint8_t answer);
// SSL_REVOKE_SESSION_REQ; the answer's status.
int ssl_revoke(std::uint8_t client);

// The ids of the requests the WIM server took, in order.
std::vector<std::uint8_t>& wim_requests();

// The link address (device << 8 | object) of a client object.
std::uint16_t address_of(const Client* c);

// Fields of a handshake answer.
inline std::uint8_t status_of(const Bytes& a) { return a.size() > 3 ? a[3] : 0xEE; }
std::uint16_t suite_of(const Bytes& a);
int cert_status_of(const Bytes& a);

// Runs `scenario` in APPL_PROT_TASK once the servers are up and the test CA
// (if given) is trusted; the exit code of the phone (0: every check passed).
// The phone gets `timeout_ms` of wall-clock time in all.
int run(void (*scenario)(), const Bytes& trusted_ca_der, std::uint32_t timeout_ms = 240000);

}  // namespace ph
