// The phonebook server in a phone task of its own, as the phonebook task
// runs it: task X hosts the server (object 0x45 on resource 0x03, created
// through its start-table entry Phonebook_create and started with 0xC012),
// the reservation timer 111 whose expiry becomes PB_RESERVE_TIMER_REQ as the
// phonebook task's loop builds it, and a control object through which the
// script runs code in the server's task. Task Y runs the script and the
// server's peers:
//   - clients A and B and another object, which send requests and get the
//     answers;
//   - a subscriber of the phonebook's indications;
//   - a security server on resource 8 that answers the status query 0x11
//     with 0x12 (byte 4 the setting the test gives) and sends 0x10
//     indications;
//   - a SIM server object on resource 9 that sends 0x09EF / 0x09ED;
//   - a store on resource 0x65 that holds the requests the tests' memories
//     send while they answer PB_MEM_PENDING, until the script releases them.
// The memory tables are the test's (pb_wiring_tables_set in `prepare`).
// Every wait is bounded on the phone's clock; the checks run in the phone's
// child process and run() answers 0 when all of them passed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kmf_params.h"

namespace pbt {

using Bytes = std::vector<std::uint8_t>;

// Objects of the script's task.
constexpr std::uint16_t kClientA = 0x31;
constexpr std::uint16_t kClientB = 0x32;
constexpr std::uint16_t kSubscriber = 0x33;
constexpr std::uint16_t kSecurity = 0x47;  // resource 8 (the name service fixes 8 to 0x47)
constexpr std::uint16_t kSim = 0x35;       // resource 9
constexpr std::uint16_t kOther = 0x36;     // resource 0x64: a stranger
constexpr std::uint16_t kStore = 0x37;     // resource 0x65
constexpr std::uint8_t kOtherResource = 0x64;
constexpr std::uint8_t kStoreResource = 0x65;

// What reached an object of the script's task.
struct Got {
    std::uint16_t to = 0;
    std::uint16_t key = 0;   // resource << 8 | message id; 0 when nothing came
    std::uint16_t from = 0;  // the sender's object number
    Bytes bytes;
    std::uint32_t at_ms = 0;  // the phone's clock
    // The status of a phonebook answer: its PB_SB_STATUS value, 1 without
    // one, 0 when it does not parse.
    std::uint8_t status() const;
};

struct Options {
    // Runs in the server's task before the server is created: register the
    // tables here (pb_wiring_tables_set) and reset the doubles.
    void (*prepare)() = nullptr;
    // Create and start the server before the script (false: the script
    // does it with create_server / start_server).
    bool start = true;
    // The security server's answer byte 4 to the status query.
    std::uint8_t security_setting = 1;
    std::uint32_t timeout_ms = 120000;
    // The script's task puts its own SIM server object (kSim) on resource 9;
    // false leaves the resource to the test's peers.
    bool sim_object = true;
    // Runs in the script's task once its objects are made, before the
    // script: peers of the test's own (a SIM server on resource 9 among
    // them when sim_object is false).
    void (*peers)() = nullptr;
};

int run(void (*script)(), const Options& options = {});
// The same phone started in this process, which goes on running it on its
// own threads (a fuzz target's harness; once per process; the script's
// checks report as the process's own).
void boot(void (*script)(), const Options& options = {});

// ---- For the script ----

// Sends a payload from an object of the script's task to resource 0x03,
// with `key_resource` as the header's resource (0: 0x03).
void send(std::uint16_t from, const Bytes& payload, std::uint8_t key_resource = 0);
// Builds the node (and frees it) and sends it as above.
void send(std::uint16_t from, kmf_msg_node* node);
// Sends a payload to resource 0x03 from the server itself (its internal
// requests: PB_INIT_REQ, PB_RECOVER_MEMORY_REQ, PB_RESERVE_TIMER_REQ).
void self_request(const Bytes& payload);
// Sends an indication from `from` (its own resource, or `resource`).
void indicate(std::uint16_t from, const Bytes& payload, std::uint8_t resource = 0);

// The next message to `to`, waiting at most `ticks` on the phone's clock
// (a failure when none came: key 0). Messages to other objects are kept.
Got next_to(std::uint16_t to, std::uint32_t ticks = 2000);
// The next message to `to` with that key (others to it are dropped).
Got next_key(std::uint16_t to, std::uint16_t key, std::uint32_t ticks = 2000);
// Lets `ticks` pass; what arrives meanwhile is kept.
void wait_ticks(std::uint32_t ticks);
// Everything kept for `to` and not taken yet (taken now).
std::vector<Got> drain(std::uint16_t to);
// Messages kept for `to` with `key`, counted (not taken).
unsigned count(std::uint16_t to, std::uint16_t key);

// Runs `fn` in the server's task and waits until it has run.
void in_server(const std::function<void()>& fn);

// From the server's task (inside in_server): `fn` runs in that task once
// the messages queued for it so far are handled, without an answer; it
// must outlive that.
void in_server_queued(const std::function<void()>* fn);

// Creation and start as the phonebook task's start table and group do.
void create_server();
void start_server();

// The store: requests the memories sent while pending (waiting in the
// store), and the release of the oldest (answered to the server).
unsigned store_held();
bool store_release();
// Waits until the store holds `n` requests.
bool store_wait(unsigned n, std::uint32_t ticks = 2000);

// The security server's answer setting and the queries it had.
void security_setting(std::uint8_t value);
unsigned security_queries();

// The phone's clock in ms and the phone memory blocks in use.
std::uint32_t now_ms();
std::uint32_t live_blocks();

// The request builders of the tests.
Bytes reserve(std::uint8_t tid, std::uint8_t memory);
Bytes reserve_keyed(std::uint8_t tid, std::uint8_t memory, std::uint16_t key, std::uint8_t quiet);
Bytes release(std::uint8_t tid, std::uint8_t memory);
Bytes release_keyed(std::uint8_t tid, std::uint8_t memory, std::uint16_t key);
// PB_RECOVERY_STATE_SET_REQ with the operation and the references
// {memory, location}.
Bytes recovery_set(std::uint8_t tid, std::uint8_t operation,
                   const std::vector<std::pair<std::uint8_t, std::uint16_t>>& refs);
Bytes recover_memory(std::uint8_t memory);

constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(0x03 << 8 | id); }

}  // namespace pbt
