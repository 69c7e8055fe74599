// The engine's scenarios on a real comm manager: one phone task X (of the
// framework scenarios) with its own instance, two framework timers and a
// connection object of its own that plays the task's engine entity (its
// timer expiries go to the task's dispatcher), and test objects that stand
// for the servers and requesters the links talk to.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cm_timer.h"
#include "engine_heap.h"
#include "fw_test_support.h"

namespace engine_task {

// The connection object: a fwt::TestObj (what reaches it by message-in is
// recorded and freed, or handed to its hook) whose timer expiry goes to
// TaskDispatcher::current()->timer_expired.
struct Entity {
    fwt::TestObj obj;
};
extern const OocClass Entity_Class;

// Object numbers of the scenario task's objects (all in task X).
constexpr std::uint16_t kEntity = 0x21;
constexpr std::uint16_t kPeer = 0x22;
constexpr std::uint16_t kOther = 0x23;

// Runs body in task X of a phone of its own (a child process): the loop
// and the instance set up, the entity registered as kEntity (resource 0)
// and ready; body's checks are the test's. The engine heap must be back to
// where it stood before the body; the phone memory as well when
// check_blocks. Returns the child's exit code (0 when all passed).
int run(std::function<void(fwt::TestObj* entity)> body, bool check_blocks = true);

// The child's exit code checked (a function, so that a failure does not
// print the scenario's text).
inline void expect_passes(int code) { EXPECT_EQ(code, 0) << "phone scenario failed (1), timed out (2) or crashed"; }

// One message of the task's queue handled (a bounded wait on the task's
// mailbox, as the task loop does).
void handle_one();
// Handles the task's messages until done() holds (the framework's local
// queue is drained after each).
void run_until(const std::function<bool()>& done);

// What reached a peer: its object number, the sender's object number and
// device, the header's resource and the payload bytes.
struct Arrival {
    std::uint16_t to;
    std::uint16_t from;
    std::uint8_t from_device;
    std::uint8_t resource;
    std::vector<std::uint8_t> payload;
};
// Everything that reached the peers, in order (cleared by run()).
std::vector<Arrival>& arrivals();

// A test object registered in task X that notes what reaches it in
// arrivals() and frees it.
fwt::TestObj* make_peer(fwt::TestObj* memory, std::uint16_t number, std::uint8_t resource = 0);

// A KMF message from `sender_device`/`sender_object` for `resource` with
// the payload bytes; `length` (when not negative) is put in the header's
// length field in place of the payload's length + 2.
std::uint8_t* kmf(std::uint8_t resource, std::uint8_t sender_device, std::uint8_t sender_object,
                  std::initializer_list<std::uint8_t> payload, int length = -1);
std::uint8_t* kmf(std::uint8_t resource, std::uint8_t sender_device, std::uint8_t sender_object,
                  const std::vector<std::uint8_t>& payload, int length = -1);

// The payload bytes of a KMF message (its header's length, bounded by the
// block).
std::vector<std::uint8_t> bytes_of(const std::uint8_t* payload);

}  // namespace engine_task
