// The calendar server on a running UI task (the common dialogs' harness:
// the framework with the UI task), on the permanent memory of a test
// folder, beside two test objects of the UI task:
//   - a fake time server on resource 0x19: it answers the date-and-time
//     read 0x0A with the date-time the test set (or with a failure), or
//     holds the reads until the test answers them; it records the class
//     registrations 0x0C, the alarm sets 0x11 and the alarm clears 0x1B and
//     answers them; it sends 0x18, 0x05 and 0x10 when told;
//   - a client that sends requests to resource 0x13 and records every
//     message it receives from it: the replies and the indications 0x97
//     (key 0x1397), its low-range copy 0x33 (key 0x1333) and 0xAA (key
//     0x13AA), to which it subscribes.
// The test body runs in the driving task; every wait is bounded on a
// recorded message (WaitFor), never a sleep.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cldr_datetime.h"
#include "cldr_test_peers.h"
#include "dialog_harness.h"

namespace cldr_harness {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kServerObject = 0x44, kTimeObject = 0x7E, kClientObject = 0x7D;

// A message the client received: its key (resource << 8 | id) and bytes.
using Received = cldr_client::Received;

// Runs `scenario` in the driving task of a phone whose permanent memory is
// a fresh test folder (kept when `keep_folder`: the restart of the same
// data), with the fake time server and the client in the UI task. The
// calendar server is not created yet: StartServer does.
void Run(void (*scenario)(), bool keep_folder = false);

// The next Run's phone has the time server of its own: `extras` adds its
// tasks' routes, groups and resumed tasks to the harness's, `more` its
// tasks and timers. The fake time server is not made then, and the
// calendar server speaks to resource 0x19 through the connection layer
// (the phone's ports). Cleared by each Run.
void UsePhoneTimeServer(void (*extras)(dialog_test::PhoneExtras&), void (*more)(kt::Tables&));

// Creates the calendar server with CalendarServer_create on the UI task and
// starts it as the start table does (0xC012); `before` runs in the UI task
// first (a handler table, ports).
void StartServer(const std::function<void()>& before = {});
// Finalises the server (0xC006).
void StopServer();

// ---- The fake time server ----

// The date-time answered to 0x0A (kind 3); `ok` false answers a failure
// (status 0, no sub-block).
void TimeSet(const CldrDateTime& now, bool ok = true);
// Holds the 0x0A reads (true) until TimeAnswerHeld, or answers at once.
void TimeHold(bool hold);
// Answers every held read with the current setting; how many there were.
unsigned TimeAnswerHeld();
// The reads received / held so far.
unsigned TimeReads();
unsigned TimeHeld();
// The requests of these ids received (0x0C, 0x11, 0x1B), in order, whole.
std::vector<Bytes> TimeRequests(std::uint8_t id);
// The status answered to 0x11 and 0x1B (1 by default).
void TimeAlarmStatus(std::uint8_t set_status, std::uint8_t clear_status);
// The indications: 0x05 (date and time set), 0x10 (date and time) and the
// calendar alarm expiry 0x18 of the moment.
void TimeIndicate(std::uint8_t id);
void TimeAlarmExpire(const CldrDateTime& moment);

// ---- The client ----

// Sends a request to resource 0x13 (from the client).
void Send(const Bytes& request);
// Sends a request to another resource (from the client); its replies are
// received as the client's other messages.
void SendTo(std::uint8_t resource, const Bytes& request);
// Sends an indication of `resource` (0x15, 0x30, 0x43) as that resource's.
void Indicate(std::uint8_t resource, const Bytes& indication);
std::vector<Received> ReceivedAll();
// The messages received with the id (resource 0x13).
std::vector<Bytes> ReceivedId(std::uint8_t id);
void ClearReceived();

// Waits, bounded, until `until` holds (checked with the UI task idle);
// false when it never did.
bool WaitFor(const std::function<bool()>& until);
// Runs the action in the UI task.
void InUi(const std::function<void()>& action);

}  // namespace cldr_harness
