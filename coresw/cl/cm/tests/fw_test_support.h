// Shared pieces of the framework scenarios: a test object class that records
// what reaches it, two test tasks with their own instances and routes, and
// the live-block count of the phone memory.
#pragma once

#include <cstdint>
#include <vector>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "os_mem.h"

namespace fwt {

constexpr os_task_id kTaskX = 26;  // the phone leaves task 26 unused
constexpr os_task_id kTaskY = 36;  // MTI32_TASK's slot: a stand-in the scenarios do not need
constexpr std::uint8_t kCmX = 2;  // comm-manager objects of X and Y
constexpr std::uint8_t kCmY = 3;

using kt::live_blocks;

struct Seen {
    std::uint16_t key;
    std::uint16_t sender_object;
    std::uint8_t sender_resource;
    std::uint8_t sender_media;
    std::uint8_t sender_device;
    std::uint8_t data;      // payload byte 2
    const void* payload;
};

// A ConnLayer object whose message-in handler records what it sees and hands
// the message to a hook (which then owns it), or frees it.
struct TestObj {
    ConnLayer cl;
    std::vector<Seen>* seen;
    void (*hook)(TestObj* self, void* sender, std::uint8_t* payload, std::uint16_t key);
    std::vector<std::uint32_t>* events;  // undeliverable notices and timer expiries
};

extern const OocClass TestObj_Class;

// Constructs in `memory` and registers (number, resource).
TestObj* make_obj(TestObj* memory, std::uint16_t number, std::uint8_t resource, std::vector<Seen>* seen);

// A small message: payload {tid, id, data}.
std::uint8_t* msg(std::uint8_t id, std::uint8_t data, std::uint8_t tid = 0);

// Object-to-task table of the scenarios: 2 and 0x20..0x2F in X, 3 and
// 0x30..0x3F in Y, 15 in task 15, everything else no route.
void use_test_routes();

// A task in a medium's task's place for scenarios that only need what goes
// out over that medium: it serves the queue the medium's send function
// fills, answers media control's activation and deactivation with status 0
// as the medium does when idle, and keeps (and frees) every other message.
// It is the most urgent task, so a message is kept by the time its send
// returns. Name the task in the resume order.
void media_queue_add(kt::Tables& t, os_task_id task, const char* name);
std::vector<std::vector<std::uint8_t>> media_queue_log(os_task_id task);
// The same in YBUS_TASK's place (OS_TASK_ID_YBUS).
void ybus_queue_add(kt::Tables& t);
std::vector<std::vector<std::uint8_t>> ybus_queue_log();
// Answers a media-control activation or deactivation on its own block as an
// idle medium does (addresses swapped, status 0); false, block untouched, for
// any other message.
bool media_control_answer(std::uint8_t* m);

// The end of a driver task: creates and activates group 1 (the basic group
// the test put in place), sends `go` to `client`, waits for `done`, then
// finishes the kernel run. Returns only when the group fails (a test
// failure).
void group_drive(os_task_id client, SimWord go, SimWord done);

}  // namespace fwt
