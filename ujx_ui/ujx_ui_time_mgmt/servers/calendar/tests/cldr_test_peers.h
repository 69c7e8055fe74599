// The calendar server's peers for programs that run it: a fake time server
// on resource 0x19 for a phone without the time server of its own, a client
// that sends requests to resource 0x13 and records what it receives, and
// the server's start as the UI task's start table does it.
//
// The fake answers the date-and-time read 0x0A with the date-time a test
// set (or with a failure), or holds the reads until the test answers them;
// it records the class registrations 0x0C, the alarm sets 0x11 and the alarm
// clears 0x1B and answers them; it sends 0x18, 0x05 and 0x10 when told.
// The functions marked "in its task" run in the task of the fake's object
// (the harness wraps them); the others may run anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "cldr_datetime.h"
#include "cldr_server.h"

namespace cldr_fake_time {

using Bytes = std::vector<std::uint8_t>;

// Back to the defaults: 2003-05-17 10:00:00, answered at once, status 1
// for the alarm requests, nothing recorded.
void Reset();
// Makes the fake under the object number (in its task). The calendar server
// reaches it by its address: Ports().
void Create(std::uint16_t object);
// The calendar server's ports with the time requests sent to the fake's
// address as requests of resource 0x19 (the rest as the connection layer's).
const CldrServerPorts* Ports();

// The date-time answered to 0x0A (kind 3); `ok` false answers a failure
// (status 0, no sub-block).
void Set(const CldrDateTime& now, bool ok = true);
// Holds the 0x0A reads (true) until AnswerHeld, or answers at once.
void Hold(bool hold);
// Answers every held read with the current setting (in its task); how many
// there were.
unsigned AnswerHeld();
unsigned Reads();
unsigned Held();
// The requests of this id received (0x0C, 0x11, 0x1B), in order, whole.
std::vector<Bytes> Requests(std::uint8_t id);
// The status answered to 0x11 and 0x1B.
void AlarmStatus(std::uint8_t set_status, std::uint8_t clear_status);
// The indications (in its task): 0x05 (date and time set), 0x10 (date and
// time) and the calendar alarm expiry 0x18 of the moment.
void Indicate(std::uint8_t id);
void AlarmExpire(const CldrDateTime& moment);

}  // namespace cldr_fake_time

namespace cldr_client {

using Bytes = std::vector<std::uint8_t>;

// A message the client received: its key (resource << 8 | id) and bytes.
struct Received {
    std::uint16_t key;
    Bytes bytes;
};

// Forgets what was received.
void Reset();
// Makes the client under the object number (in its task), subscribed to the
// indications 0x97, 0x33 and 0xAA of resource 0x13.
void Create(std::uint16_t object);
// Sends a request to resource 0x13 / to another resource, and an indication
// of `resource` as that resource's (in its task).
void Send(const Bytes& request);
void SendTo(std::uint8_t resource, const Bytes& request);
void Indicate(std::uint8_t resource, const Bytes& indication);
std::vector<Received> All();
// The messages received with the id (resource 0x13).
std::vector<Bytes> Id(std::uint8_t id);
void Clear();

}  // namespace cldr_client

namespace cldr_test {

// Creates the calendar server under the object number and starts it as the
// UI task's start table does (CL_START, then ready), on the ports set with
// srvcldr_ports_set (cldr_fake_time::Ports() for the fake time server). In
// the UI task, with the permanent memory started; the running server, or
// null.
CalendarServer* ServerStart(std::uint16_t object);
// ServerStart on a fake time server made under `time_object` (Reset,
// Create, its ports): for a phone without the time server of its own.
CalendarServer* ServerStartOnFakeTime(std::uint16_t object, std::uint16_t time_object);
// Finalises the running server (in the UI task) and restores the ports.
void ServerStop();

}  // namespace cldr_test
