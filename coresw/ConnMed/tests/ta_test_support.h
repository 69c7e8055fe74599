// What the terminal adapter's and CommPep's tests share: a recording peer
// object, a recording port, a link medium that keeps what CommPep sends,
// and a started phone OS with TERMINAL_ADAPTER_TASK and its guard timers
// in which a scenario runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "terminal_adapter.h"

namespace ta_test {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kTaTask = 11;
constexpr os_task_id kTestTask = 13;
constexpr os_timer_id kTaTimer0 = 36;
constexpr SimWord kGuardMsg0 = OS_TIMER_MSG_BASE + kTaTimer0;  // 228

// ---- The peer: every event it gets, data blocks copied and freed ----

struct PeerEvent {
    std::uint16_t id;
    OocWord a1, a2, a3;
    Bytes data;  // 0xC010
};

struct TestPeer {
    OocObject object;
};

std::vector<PeerEvent>& peer_events();
extern const OocClass TestPeer_Class;
TestPeer* test_peer();
// Events with the id.
std::vector<PeerEvent> peer_events(std::uint16_t id);
// The data of every 0xC010 in order.
std::string peer_data();

// ---- The port: its callbacks recorded as text ----

std::vector<std::string>& port_calls();
const ta_port_callbacks* port_callbacks();
constexpr SimWord kUser = 0x5A5A;
std::size_t port_count(const std::string& call);

// ---- Data blocks as the port hands them over ----

std::uint8_t* data_block(const std::string& bytes);
inline std::uint8_t* data_block(const Bytes& bytes) { return data_block(std::string(bytes.begin(), bytes.end())); }

// ---- The link: what CommPep sends to the PC (device 0x0C over the RS232 medium) ----

std::vector<Bytes>& link_sent();
// Messages of the pipe with this message id.
std::vector<Bytes> link_sent(std::uint8_t id);
void link_install();

// ---- The phone ----

// Runs `scenario` as a phone task beside TERMINAL_ADAPTER_TASK; the
// guard timers belong to the adapter's task. The scenario holds the
// phone's clock so that no guard time runs out by itself.
void run(void (*scenario)());

}  // namespace ta_test
