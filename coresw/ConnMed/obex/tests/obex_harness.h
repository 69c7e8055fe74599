// The started phone OS around the OBEX server: the link layer (ZN_TASK with
// its pipe controller and name service), OBEX_TASK running its real entry,
// and a test task whose two objects play the peer's pipe end point (as the
// IrDA media module does) and a local OBEX user (as the versit server
// does). The scenario body runs on the test task itself; every wait pumps
// the test task's own messages, so its objects keep answering meanwhile.
//
// Use:
//   TEST(X, Y) { EXPECT_EQ(obh::run(Body), 0); }
//   void Body() { obh::start(); ... checks ... }   // kt::finish() follows
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kernel_harness.h"
#include "os.h"

namespace obh {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kZnTask = 12;
constexpr os_task_id kObexTask = 19;
constexpr os_task_id kTestTask = 13;
constexpr os_timer_id kTick = 2;  // the test task's own timer

// Objects of the test task (own device).
constexpr std::uint16_t kTestCm = 0x62;      // its communication manager
constexpr std::uint16_t kPeerObject = 0x60;  // the peer's pipe end point
constexpr std::uint16_t kUserObject = 0x61;  // the local OBEX user

// End-point names as the name service announces them (payload bytes 8 to
// 11 of indication 0xDB03, most significant first). The IrDA media
// module's own form D9 05 00 00, and names whose byte 10 is 5 with the
// service kind in byte 9.
constexpr std::uint32_t kMediaModuleName = 0xD9050000u;
constexpr std::uint32_t peer_name(std::uint8_t service) {
    return 0xD9000500u | static_cast<std::uint32_t>(service) << 16;
}

// The task table (phone rows of ZN_TASK with pipe timers 56 to 65 and of
// OBEX_TASK with timers 81 to 85; the test task with its tick timer).
void tables(kt::Tables& t, void (*body)());
// tables() and kt::run_phone: 0 when every check passed.
int run(void (*body)(), std::uint32_t timeout_ms = 90000);

// In the body first: the OBEX server created by its start table's create
// function (as the start-up group does) and made ready, its subscriptions
// in place, the test objects registered.
void start();

// ---- Recorded messages ----
enum class Who { Peer, User };
struct Received {
    Bytes bytes;             // link header and payload
    std::uint32_t at_ms = 0;  // phone time at arrival
    std::uint16_t key = 0;    // resource << 8 | message id
};
// Field access on recorded bytes.
inline std::uint8_t resource(const Bytes& m) { return m.size() > 3 ? m[3] : 0; }
inline std::uint8_t id(const Bytes& m) { return m.size() > 9 ? m[9] : 0; }
inline std::uint8_t pb(const Bytes& m, std::size_t i) { return m.size() > 8 + i ? m[8 + i] : 0; }
inline std::size_t payload_size(const Bytes& m) { return m.size() > 8 ? m.size() - 8 : 0; }

std::vector<Received> received(Who who);
void clear(Who who);
// The first record of `who` that matches, taken out of the record; waited
// for (bounded by host time) while the test task handles its messages.
// Do not wait for what only a timer brings while a kt::ClockHold lives.
std::optional<Received> take(Who who, const std::function<bool(const Received&)>& match,
                             std::uint32_t limit_ms = 60000);
// A predicate on the key.
std::function<bool(const Received&)> key_is(std::uint16_t key);
// Lets `ticks` phone ticks pass on the test task's timer, handling messages
// meanwhile (never under a clock hold).
void idle_ticks(std::uint16_t ticks);
// Handles what has reached the test task, and what the OBEX task still has
// to do (a round trip through it), without waiting for the clock.
void settle();

// ---- OBEX_TASK ----
// Runs `f` in OBEX_TASK (then its removal sweep runs as after every
// message) and waits until it has run.
void in_obex(const std::function<void()>& f);
template <class T>
T obex_read(const std::function<T()>& f) {
    T value{};
    in_obex([&] { value = f(); });
    return value;
}
// The OS timer message 192 + id put into OBEX_TASK's queue, as at the
// timer's expiry; returns once the task has handled it.
void timer_post(os_timer_id id);
// Ticks left of an OS timer (read in OBEX_TASK).
std::uint32_t timer_left(os_timer_id id);

// ---- Events reaching a session's machines ----
// In OBEX_TASK: the session's active machine, or its pipe end point's
// machine, replaced by a recorder that takes every event 0xC018 to 0xC05C
// (and changes nothing else). The session keeps the recorder until it goes.
void record_active(std::uint8_t session_id);
void record_pep(std::uint8_t session_id);
struct Event {
    std::uint8_t session = 0;
    bool pep = false;  // the pipe end point's machine, else the active one
    std::uint16_t event = 0;
    std::uint64_t a1 = 0;
    bool operator==(const Event&) const = default;
};
std::vector<Event> events();
void events_clear();

// ---- The peer's pipe end point ----
// Adds (0xDB 0x05) or removes (0x07) a name for the peer object with the
// name service; true on its result 0.
bool peer_name_add(std::uint32_t name);
bool peer_name_remove(std::uint32_t name);
// The handle of the last pipe connect request (0x40) the end point has
// answered, 0xFF before any.
std::uint8_t peer_pipe_handle();
// The end point answers a frame size query (0x60, byte 4 = 1) as the IrDA
// media module does, with this frame size (0, as at the start: it does not
// answer, the test sends the frame size itself).
void peer_frame_size_answer(std::uint16_t size);
// Pipe data (0x20) from the end point on `handle`.
void peer_data(std::uint8_t handle, const Bytes& data);
// A pipe status indication (0x60, sub-block 5): byte 4 `kind` (1 frame
// size: bytes 7-8 the value; 0 flow control: byte 7 1 stop, 2 go).
void peer_frame_size(std::uint8_t handle, std::uint16_t size);
void peer_flow(std::uint8_t handle, std::uint8_t stop_go);
// Any bytes as a message from the peer object to the OBEX server (object
// 0x2A) with that resource: payload from the transaction id on.
void peer_raw(std::uint8_t resource, const Bytes& payload);
// The data of the recorded 0x20 messages, concatenated in order and taken
// out of the record, collected until `bytes` have come (bounded).
Bytes peer_data_taken(std::size_t bytes, std::uint32_t limit_ms = 60000);
// One whole OBEX packet out of the recorded data (its length field read
// first), or what came before the bound.
Bytes peer_packet();

// ---- The local OBEX user ----
// A request of resource 0x36 from the user object (payload from the
// transaction id on) to the server of resource 0x36.
void user_send(const Bytes& payload);
// The same to the OBEX server's object with any resource.
void user_send_raw(std::uint8_t resource, const Bytes& payload);

// ---- The session list (in OBEX_TASK) ----
// The sessions' ids in list order; every session removed.
std::vector<std::uint8_t> session_ids();
void sessions_remove_all();

}  // namespace obh
