// The SMS server on a running phone, each scenario a process of its own
// (kt::run_phone through simcard::Phone):
//  - the SIM tasks on the simulated card (sim_card_client.h: the link layer,
//    the upper layer and the SIM server with its services, started as the
//    phone starts it), the permanent memory on the run's folder;
//  - CS_MAIN_TASK with the objects of its start table (cs_main_task.cpp):
//    the network server and, for object 0x50, the SMS server. The fixture
//    runs the task's loop itself (to run its routines there): it creates
//    SMS_Server for object 0x50 whatever the start table names there and
//    hands the lower layer's blocks (byte 1 = 2) to SMS_Server_receive
//    before the task's own handling sees them, so that it runs the real
//    server with or without the task's own wiring. RM_CONTROL_TASK answers
//    the network server;
//  - SMS_TASK, the network simulation (sms_sim.h), with a recorder of every
//    primitive it gets ahead of its own handling, and the simulation's
//    test-file ports;
//  - UI_TASK's place with the SMS memory server (object 0x4C, resource
//    0x14) as the tests script it (sms_memory_peer.h) or the real one
//    (Setup::memory_server), a receiver of routed messages on the WDP
//    server's resource (object 0x34, resource 0x26, which answers
//    0x09 as a test sets it) and the test client (object 0x54), subscribed
//    to the SMS server's indications and the SIM server's 0xED; the UI
//    task's dynamic object numbers (246 to 295) for the applications and
//    dialogs a test creates there with object number 0. It has no panel
//    server: what they send it goes nowhere.
// The test's body runs on the PC side (a host thread): it runs routines in
// the phone's tasks (InCs, InUi, InSmsTask), sends requests as the client
// and waits, bounded, for what comes back. Times are the phone's clock in
// ticks of 5 ms.
//
//   void Body() {
//       sms_fx::PhoneUp();
//       const auto got = sms_fx::Ask({7, SMS_SERVER_STATE_REQ, 0, 0}, SMS_SERVER_STATE_RESP);
//       EXPECT_EQ(got.at(4), 0xEB);
//   }
//   TEST(SmsServer, State) { EXPECT_EQ(sms_fx::Run(Body), 0); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim_card_phone.h"
#include "sms_test_record.h"

struct SMS_Server;

namespace sms_fx {

using Bytes = std::vector<std::uint8_t>;

// The bound of every wait: the phone's work is a chain of hand-overs
// between the simulation's threads, each waiting for the host's scheduler
// on a loaded machine (kt::wait_until).
inline constexpr std::uint32_t kWaitMs = 120000;

inline constexpr std::uint16_t kClientObject = 0x54;
inline constexpr std::uint16_t kPortObject = 0x34;  // the WDP server's number
inline constexpr std::uint8_t kPortResource = 0x26;

// ---- The run ----

struct Setup {
    simcard::Card card = simcard::test_card();
    // PhoneUp waits until the SIM server's 0xED (the card ready) has
    // reached the client and the SMS server, and then until the server is
    // idle (its SIM start-up over, every slot free).
    bool await_sim_ready = true;
    bool await_idle = true;
    // Runs in the child before the phone's tasks start.
    void (*before_start)() = nullptr;
    // The real SMS memory server (sms_memory_server.h) at 0x4C in the UI
    // task's place instead of the scripted one (sms_memory_peer.h); the
    // client then also hears its indications (0x0A, 0x0B, 0x1A, 0x1B).
    bool memory_server = false;
    // Object numbers routed to UI_TASK's place besides the fixture's own
    // and the UI task's dynamic ones (an application under test).
    std::vector<std::uint16_t> ui_objects;
    // The UI task's place gets the phone's first two UI timers and the
    // framework's timer service on them (an application under test that
    // runs framework timers).
    bool ui_timers = false;
};

// Runs `body` on the PC side of a fresh phone; 0 when every check passed
// (kt::run_phone's codes otherwise).
int Run(void (*body)(), const Setup& setup = Setup{});

// The first call of a body: waits (bounded) until the phone's tasks are up
// and the SIM server has started (and what Setup asks for); a phone that
// does not come up ends the scenario at once, failed.
void PhoneUp();
// Waits (bounded) until every slot of the server is free and no SIM
// start-up runs; whether it came to that.
bool ServerIdle(std::uint32_t ms = kWaitMs);
// At a scenario's end: waits (bounded) until no more phone memory blocks
// are live than once the phone was up (every input, answer and primitive
// given back).
void BlocksBack();
// The phone's clock in ticks.
std::uint32_t Tick();
// The folder of the run (the card's files, the permanent memory).
const std::string& Folder();

// ---- Routines in the phone's tasks (from the PC side; each waits until
// the routine has run; the task's local queue is drained after it) ----

void InCs(std::function<void()> job);
void InUi(std::function<void()> job);
void InSmsTask(std::function<void()> job);
SMS_Server* ServerObject();
// A look at the server's record, taken in CS_MAIN_TASK.
template <class F>
auto InServer(F f) {
    decltype(f(static_cast<SMS_Server*>(nullptr))) out{};
    InCs([&] { out = f(ServerObject()); });
    return out;
}

// ---- The test client ----

// A message that reached the client or the port receiver: resource << 8 |
// message id, the payload, the phone's tick it came at.
struct Got {
    std::uint16_t key;
    Bytes bytes;
    std::uint32_t tick;
};

// Sends `payload` as the client to resource 0x02 (or `resource`).
void Send(const Bytes& payload, std::uint8_t resource = 0x02);
// Sends `payload` as the client straight to the server's object with
// `resource` in its header, as if another server (the SIM server, the SMS
// memory server, ...) had sent it.
void SendAs(std::uint8_t resource, const Bytes& payload);
// Everything the client got so far, in order.
std::vector<Got> Kept();
// What the client got from index `from` on, once a message of `key` (with
// transaction id `tid` when not -1) is among it; a failure when none came
// within `ms`.
std::vector<Got> Until(std::size_t from, std::uint16_t key, int tid = -1, std::uint32_t ms = kWaitMs);
// The first of `key` (and `tid`) in `got`; null when none.
const Got* Find(const std::vector<Got>& got, std::uint16_t key, int tid = -1);
std::size_t CountOf(const std::vector<Got>& got, std::uint16_t key);
// Sends the request to resource 0x02 and returns the answer of id
// `answer_id` with the request's transaction id (empty, with a failure,
// when none came within the bound).
Bytes Ask(const Bytes& request, std::uint8_t answer_id);
// The key of a message of resource 0x02.
constexpr std::uint16_t Key(std::uint8_t id, std::uint8_t resource = 0x02) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}

// ---- The port receiver (resource 0x26) ----

// What it got so far (routed messages 0x08 and anything else), in order.
std::vector<Got> PortKept();
// Its answer to a routed message: the payload with byte 0 replaced by the
// routed message's transaction id; empty: no answer. Default: accepted,
// cause 0, no report: {tid, 0x09, 0, 0, 0, 0, 0, 0}.
void PortAnswerSet(const Bytes& answer);

// ---- SMS_TASK ----

using sms_record::Primitive;
std::vector<Primitive> Primitives();
std::vector<Primitive> PrimitivesOf(std::uint16_t id);
// Waits (bounded) until SMS_TASK got `count` primitives of `id` (0: any).
bool AwaitPrimitives(std::size_t count, std::uint16_t id = 0, std::uint32_t ms = kWaitMs);

// Hands the server a primitive as SMS_TASK would: `build` runs in SMS_TASK
// and returns the block (null: nothing is sent), which goes to CS_MAIN_TASK.
void FromNetwork(std::function<void*()> build);
// 0xC80 with the TPDU and the service-centre address (count byte first;
// empty: the simulation's test number). The TPDU length byte is `length`
// when not -1, else the TPDU's size.
void Deliver(const Bytes& tpdu, const Bytes& centre = {}, int length = -1);
// 0xC83 (and 0xC84 after it when `download`) with a copy of the 88-byte
// page each (a shorter one is padded with 0x0D as the simulation pads).
void CbPage(const Bytes& page, bool download = true);
// A primitive of the network of `id` that holds only its header and the
// bytes `fields` after it (0xC86, 0xC87, 0xC88, 0xC89, 0xC8B).
void Plain(std::uint16_t id, const Bytes& fields = {});
// The service-centre address of the simulation's reports (count byte first).
Bytes ServiceCentre();

// ---- What the server got and sent across tasks ----

using sms_record::Traffic;
std::vector<Traffic> ServerTraffic();
// The messages of `key` among them, to the server when `to_server`.
std::vector<Traffic> TrafficOf(std::uint16_t key, bool to_server);

// ---- Timers ----

// Restarts the SMS server's supervision timer with `ticks` from CS_MAIN_TASK
// when it runs; whether it ran.
bool SupervisionSoon(std::uint16_t ticks = 2);
// Restarts SMS_TASK's answer timer with `ticks` from SMS_TASK when an
// answer waits for it; whether one waited.
bool NetworkSoon(std::uint16_t ticks = 2);

}  // namespace sms_fx
