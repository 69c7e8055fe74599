// The real versit server (object 0x2D, resource 0x5D) in a task of a test
// phone, with test objects of that task in the place of the parties it
// talks to: the OBEX server (object 0x2A, resource 0x36), the WDP server
// (object 0x34, resource 0x26); the state-control server's start
// indication (0x15C0) comes from the OBEX party's object. Unlike the versit harness (versit_harness.h), which owns its task
// and pumps it, these objects answer by themselves as the task handles its
// messages, so that an application's test on a running task (the dialogs'
// harness) meets the server as the phone has it:
//   - the WDP binds of the seven ports are answered with the handles
//     handle_of(index);
//   - a client connect is accepted (0x02, 0x03 with result 100), the put
//     headers answered with 100, the put data with the put result (115
//     unless a test sets another, or held back until a test answers it),
//     the disconnect with 0x08 and 0x09, an abort with 0x21 and 0x22;
//   - a unitdata request is answered as sent (message 10) unless a test
//     sets otherwise.
// Everything they are sent is kept; the requests of resource 0x5D that
// reach the vCard store are kept too (the store's handler is wrapped).
//
// The test routes kObjects to the task (the dialogs' harness: through its
// route table) and calls start() and stop() in that task. Binds are
// answered by the port's place in the server's table whenever the server
// binds, so a second start indication of a real state-control server
// changes no handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace versit_parties {

// The object numbers to route to the task of the server.
extern const std::uint16_t kObjects[3];

// In the task: the server created, the parties registered and made ready,
// the state-control server's start indication (0x15C0, byte 2 = 1) sent.
// The stores start and bind their ports as the task handles its messages.
// Without `wdp_party` (a phone that has its own object at the WDP server's
// number) the test hands what that object got to wdp_in.
void start(bool wdp_party = true);
// In the task: a message of resource 0x26 the server sent, taken as the
// WDP party takes it (the answers under resource 0x26; a unitdata
// request's data block read and freed).
void wdp_in(const std::vector<std::uint8_t>& payload);
// In the task: the server and the parties unregistered, the server reset,
// what was kept forgotten.
void stop();
// Whether the binds of all seven ports were answered (from any task; the
// last answer takes effect once the task has handled it).
bool bound();
constexpr std::uint8_t handle_of(unsigned index) { return static_cast<std::uint8_t>(0x40 + index); }

// ---- How the parties answer (set from any task) ----
// The put data answer's result (115 put, anything else not).
void put_result(std::uint8_t result);
// Whether the put data answer waits for answer_put (default false).
void hold_put(bool hold);
// Whether a put data answer is held back.
bool put_held();
// In the task: a put data answer sent with `result` (held back or not: a
// late answer too); false before any put data came.
bool answer_put(std::uint8_t result);
// In the task: the OBEX session of the client put closed (0x3627); false
// when none is open.
bool close_put_session();
// The answer to a unitdata request: 10 sent (default), 9 failed, 0 none.
void unitdata_answer(std::uint8_t id);

// ---- What reached the parties ----
struct Put {
    std::string name;  // the put headers' Name
    std::string body;  // the put data's Body
};
std::vector<Put> puts();
// The ids of the OBEX messages the server sent, in order.
std::vector<std::uint8_t> obex_ids();
struct Datagram {
    std::uint16_t port = 0;  // the long form's destination port
    std::vector<std::uint8_t> centre;     // the service centre (field 12), as sent
    std::vector<std::uint8_t> recipient;  // the destination address, as sent
    std::string data;
};
std::vector<Datagram> datagrams();
// The requests of resource 0x5D the vCard store got: the payloads from the
// transaction id on.
std::vector<std::vector<std::uint8_t>> card_requests();
std::vector<std::uint8_t> card_request_ids();
void clear();

// ---- Objects from peers (in the task) ----
// An OBEX object push (0x3616) on `session` with a Name and an End of Body.
void push(std::uint8_t session, const std::string& name, const std::string& body);
// A unitdata indication (message 14) on the handle of port `index` of the
// server's port table (0: 9204).
void unitdata(unsigned index, const std::string& data);
// A request of resource 0x5D in an application's place (sent by the OBEX
// party's object); the server's answers to it are kept.
void app_send(const std::vector<std::uint8_t>& payload);
std::vector<std::vector<std::uint8_t>> app_answers();
// A peer's OBEX PUT indication (0x3611) of `name` on `session`: the store
// that takes it holds the session until session_closed.
void peer_put(std::uint8_t session, const std::string& name);
void session_closed(std::uint8_t session);

}  // namespace versit_parties
