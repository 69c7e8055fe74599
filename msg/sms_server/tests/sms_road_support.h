// The short-message road below resource 0x02 on a phone of a program's own
// (kt::Tables, kt::run_phone): what a test of a client of the SMS server
// (the WDP server, an application) needs to send and receive short
// messages through the real server against the network simulation and the
// SIM card, as the phone does it. The road's tasks, added to the
// program's tables:
//  - SIMULATION_SIM_SIMULATOR_TASK's place: the card (simcard::test_card's
//    files, in a folder of the program's) and the ways into the phone
//    (kavo RPC, the function keys), then the road's other tasks resumed;
//    KAVORPC_TASK;
//  - SIM_L2_TASK and SIM_UPL_TASK (the phone's entries) and SIM_SERVER_TASK
//    with the SIM server and its services as the phone installs them, and
//    terminal control (object 0x28, resource 0x15) reporting the start-up
//    complete before the server starts;
//  - CS_MAIN_TASK on the task's own loop with the objects of its start
//    table, the network server and the SMS server (object 0x50), and the
//    SMS memory server (object 0x4C, resource 0x14, sms_memory_server.h),
//    which the server asks at the SIM start-up and which stores what it
//    is given, on the program's permanent memory when it has started one,
//    else on a fresh one of the run's own (the phone has the memory
//    server in the UI task, whose place is the program's: the SIM card
//    server's short-message record events, which the upper layer posts to
//    the UI task, are handed on to it, see SimEvent);
//    RM_CONTROL_TASK, which answers the network server;
//  - SMS_TASK, the network simulation (sms_sim.h), with a recorder of every
//    primitive it gets ahead of its own handling.
// None of them runs before Start: a program's tasks set up the link layer
// and the object table first (Route adds the road's objects to it). The
// road is up (Ready) once the SMS server has done its SIM start-up (the
// card's SMS status and parameters read, the SMS memory asked) and the
// network simulation has started (RM_CONTROL_TASK answers the network
// server after a second of its own): from then on the road only works for
// what a test asks of it. The SIM card gets its copy of the SMS status
// after each send, once the server has answered it.
//
//   kt::Tables t;  ... the program's tasks ...
//   sms_road::Add(t);
//   sms_road::Route(table, sizeof table);   // the program's object table
//   // in a task of the program's, once its objects are there:
//   sms_road::Start();
//   ... wait (bounded) until sms_road::Ready() ...
//   sms_road::Deliver(tpdu, centre);        // a received message
//   sms_road::Primitives(SMS_LL_SUBMIT_REQ) // what the network got
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "sms_test_record.h"

namespace sms_road {

using Bytes = std::vector<std::uint8_t>;

// ---- The phone ----

// Adds the road's tasks with the phone's priorities and their timers (the
// phone's rows) to `tables`; writes the card's files (once per program, the
// folder removed when the program ends) and loads the SIM server's
// character table. In the program, before the run.
void Add(kt::Tables& tables);
// The road's objects in an object table of `size` entries (the SIM server
// and its manager, terminal control, the CS main task's manager and
// objects, the SMS memory server).
void Route(std::uint8_t* table, std::size_t size);
// Lets the road's tasks run; from the program's task in the UI task's place
// (once its link layer and object table are in place). Once per run: later
// calls do nothing. It makes an object there that hands the SIM card
// server's short-message record events on to the memory server, for a UI
// task whose loop hands simple events to their subscribers as the phone's
// does.
void Start();
// A loop of the program's own in the UI task's place takes this as its
// simple event handler (CM_TaskLoopConfig.event): it hands those events on
// to the memory server (1) and leaves the others to the loop (0).
int SimEvent(CM_SimpleEvent* e);
// The SMS server's SIM start-up is over, no transaction in progress, the
// network simulation started (safe on any thread).
bool Ready();
// The phone's clock in ticks of 5 ms.
std::uint32_t Tick();

// ---- The network simulation (SMS_TASK) ----

using sms_record::Primitive;
// What SMS_TASK got so far, in order; of `id` only when not 0 (safe on any
// thread).
std::vector<Primitive> Primitives(std::uint16_t id = 0);

// A submit primitive (0xC8C) read back: the bearer and more-messages bytes,
// the service-centre address (count byte first) and the SMS-SUBMIT's
// fields, the user data as the TPDU carries it (the header included).
struct Submit {
    std::uint8_t bearer = 0;
    std::uint8_t more = 0;
    Bytes centre;
    std::uint8_t first_octet = 0;
    std::uint8_t mr = 0;
    Bytes destination;  // TP-DA: digit count, type of number, semi-octets
    std::uint8_t pid = 0;
    std::uint8_t dcs = 0;
    Bytes validity;
    std::uint8_t udl = 0;
    Bytes user_data;
    std::uint32_t tick = 0;
};
// False when the primitive is no 0xC8C or its TPDU is no SMS-SUBMIT that
// ends with its user data.
bool SubmitOf(const Primitive& p, Submit* out);
std::vector<Submit> Submits();

// A delivery report primitive (0xC8D) read back: the cause and the
// DELIVER-REPORT TPDU (empty when none came), its user data (the header
// included; empty when the report carries none).
struct Report {
    std::uint8_t cause = 0;
    Bytes tpdu;
    Bytes user_data;
    std::uint32_t tick = 0;
};
std::vector<Report> Reports();

// The next `count` submits are answered with the simulation's result of
// RP cause `rp_cause` (sms_sim_result_select), the ones after them with its
// normal result again. Safe on any thread.
void FailNext(unsigned count, std::uint8_t rp_cause);
// SMS_TASK answers each submit `ticks` after it came (its timer restarted
// in SMS_TASK); 0: after the simulation's own 600 ticks. Safe on any
// thread.
void AnswerAfter(std::uint16_t ticks);

// Hands the server a received message as the network does: SMS_TASK sends
// 0xC80 with copies of the TPDU and of the service-centre address (count
// byte first). From a task of the program's.
void Deliver(const Bytes& tpdu, const Bytes& centre);
// An address in the service-centre form of the network: octet count, type
// of number (0x91 with a leading '+', else 0x81), semi-octets.
Bytes Centre(const char* number);

// ---- What the server got and sent across tasks ----

using sms_record::Traffic;
// The messages of `key` among them, to the server when `to_server`.
std::vector<Traffic> TrafficOf(std::uint16_t key, bool to_server);
// All of them, in order (safe on any thread).
std::vector<Traffic> AllTraffic();

}  // namespace sms_road
