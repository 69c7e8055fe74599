// A running-phone scenario for one server task: task X hosts the servers of
// a start table (created on demand by the first message) with three
// framework timer lists; task Y runs the test's script, which sends requests
// from a client object and waits for what reaches the client and the peer
// objects that stand for the servers' neighbours: the network server
// (object 0x4F, resource 0x0A), the monitor (0x1A, 0x38) and terminal
// control (0x28, 0x15). The script's checks run in the phone's child
// process; run() answers 0 when all of them passed.
#pragma once

#include <cstdint>
#include <vector>

#include "cm_commgr.h"
#include "fw_test_support.h"

namespace srvt {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kClient = 0x31;
constexpr std::uint16_t kNetwork = 0x4F;
constexpr std::uint8_t kNetworkResource = 0x0A;
constexpr std::uint16_t kMonitor = 0x1A;
constexpr std::uint8_t kMonitorResource = 0x38;
constexpr std::uint16_t kMtc = 0x28;
constexpr std::uint8_t kMtcResource = 0x15;

// What reached an object of the client task.
struct Got {
    std::uint16_t to;          // the receiving object
    std::uint16_t key;         // resource << 8 | message id
    std::uint16_t from;        // the sender's object number
    Bytes bytes;               // the payload
    std::uint32_t at_ms;       // the phone's clock when it arrived
};

// Runs the scenario; `prepare` (may be null) runs in the server task
// before its loop.
int run(const CM_StartEntry* start, void (*script)(), void (*prepare)() = nullptr);

// ---- For the script (client task) ----

// Sends `payload` from `from` (kClient, kNetwork, ...) to the server
// registered under `resource`, with `key_resource` as the header's resource
// (0: `resource`).
void send(std::uint8_t resource, const Bytes& payload, std::uint16_t from = kClient, std::uint8_t key_resource = 0);
// Waits for the next message to any of the client task's objects.
Got next();
// The next message that reaches `to`; messages to other objects on the way
// are kept for later.
Got next_to(std::uint16_t to);
// Everything that arrived and was not taken yet, in order.
std::vector<Got> pending();
// Lets `ticks` pass on the phone's clock (an OS timer of the client task);
// what arrives meanwhile is kept.
void wait_ticks(std::uint16_t ticks);
// The phone's clock in ms.
std::uint32_t now_ms();
// Phone memory blocks in use.
std::uint32_t live_blocks();

}  // namespace srvt
