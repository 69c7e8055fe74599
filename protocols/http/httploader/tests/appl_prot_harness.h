// APPL_PROT_TASK started through its groups (17 and 18) by the state-control
// stand-in, beside a client task (the UI task's id) whose test objects play
// the servers' clients, and the short-message road below the WDP server
// (sms_road_support.h: the real SMS server in CS_MAIN_TASK, the network
// simulation's SMS_TASK, the SIM card's tasks). A scenario runs in the
// client task once the road is up; every wait is bounded by a minute of
// phone time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cm_connlayer.h"
#include "kernel_harness.h"

namespace apt {

constexpr os_task_id kClientTask = 28;
constexpr os_task_id kApplProt = 37;

// A message a test object received: its key and payload bytes.
struct Got {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
};

// A test object of the client task: records every message it receives.
struct Client {
    ConnLayer cl;
    std::vector<Got> got;
};
extern Client c1, c2;

// Handles the client task's messages (its own queue first) until `done`
// holds; false when a minute of phone time passes first.
bool pump_until(bool (*done)(void*), void* context);
template <class Pred>
bool pump(Pred done) {
    return pump_until([](void* p) { return (*static_cast<Pred*>(p))(); }, &done);
}

// The same for a condition that no message to the client task announces:
// it is looked at again every 10 ticks.
bool poll_until(bool (*done)(void*), void* context);
template <class Pred>
bool poll(Pred done) {
    return poll_until([](void* p) { return (*static_cast<Pred*>(p))(); }, &done);
}

// Delivers the messages waiting in the client task's own queue (those sent
// to objects of the task itself).
void deliver();

// Returns once APPL_PROT_TASK has handled everything sent to it so far.
bool settle();

// A message {0, id, rest...} of at least `size` payload bytes, zeroed.
std::uint8_t* msg(std::uint8_t id, std::initializer_list<std::uint8_t> rest = {}, std::size_t size = 0);
// Sends `m` to the server of resource `to` as a message of resource `as`.
void send_as(void* from, std::uint8_t to, std::uint8_t as, std::uint8_t* m);
inline void send(void* from, std::uint8_t resource, std::uint8_t* m) { send_as(from, resource, resource, m); }
// The keys of the messages the client task sent to other tasks, in order.
std::vector<std::uint16_t>& sent_keys();
std::size_t key_count(const std::vector<Got>& got, std::uint16_t key);
using kt::live_blocks;

// What the HTTP server took (recorded through its message hook, installed
// by the first call): the keys handled, the load ids of the HTTP_SEND_REQs,
// the bytes of the last HTTP_NEWCONTEXT_REQ, the socket and SSL keys with
// the first payload byte after the message id, and the payloads handled. A
// new-context status other than 1 answers HTTP_NEWCONTEXT_REQ with it in
// place of the server.
struct HttpSeen {
    std::vector<std::uint16_t> keys;
    std::vector<std::uint32_t> sendLoads;
    std::vector<std::uint8_t> newContext;
    std::vector<std::uint16_t> nifKeys;
    std::vector<std::uint8_t> nifData;
    std::vector<const void*> handledPayloads;
    std::uint8_t newContextStatus = 1;
    // The test plays the server's body answers: HTTP_RECVBODY_REQ is only
    // recorded.
    bool bodyRequestsRecorded = false;
};
HttpSeen& http_seen();
// Runs `fn` in APPL_PROT_TASK between two of the HTTP server's messages
// (playing the parts below the server there) and returns when it has run.
bool on_http_task(void (*fn)(void*), void* context);
template <class Fn>
bool on_http_task(Fn fn) {
    return on_http_task([](void* p) { (*static_cast<Fn*>(p))(); }, &fn);
}

// Runs `scenario` in the client task once APPL_PROT_TASK's servers are up;
// the exit code of the phone (0 when every check passed).
int run(void (*scenario)());

}  // namespace apt
