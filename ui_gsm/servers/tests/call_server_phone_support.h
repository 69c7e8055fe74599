// What the call servers' phone scenarios share: a host thread (the PC side)
// has jobs run in UI_TASK's place through the runtime's remote-call task and
// waits for them, bounded, and presses the network's function keys through
// their ports; a test client's replies and indications are kept in order
// with the phone's tick they came in, and the PC side sends CALL requests
// through the client and waits for what comes back. The off-task fixtures of
// the call servers and the toolkit modules share a requester object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "os.h"
#include <string>
#include <vector>

namespace csp {

using Bytes = std::vector<std::uint8_t>;

// The simple event that carries a job into UI_TASK's place.
constexpr std::uint16_t kJobEvent = 0x1F00;
// The bound of every wait of the PC side.
// A minute: each step on the phone is a round of hand-overs between the
// simulation's threads, and each waits for the host's scheduler when the
// host has more work than cores (a toolkit call-control case, under 4 s
// alone, ran past 30 s with eight tests at a time on two cores).
constexpr std::uint32_t kWaitMs = 60000;

// In UI_TASK's simple-event handler: runs the job that InUi posted when `id`
// is the job event. True if it was.
bool RunJob(std::uint16_t id);
// UI_TASK's simple-event handler of the scenarios: frees the event, runs
// the job it carries (RunJob), else delivers it to the task's subscribers.
int UiSimpleEvent(CM_SimpleEvent* e);

// At the start of UI_TASK's place: the permanent memory started in
// `folder`, the simulation's interfaces, its remote calls and function keys,
// and the objects `objects` routed to task `ui`.
void UiPlaceStart(const std::string& folder, os_task_id ui, std::initializer_list<std::uint16_t> objects);

// Runs a scenario on the kernel: the remote-call task and UI_TASK's place
// `ui_entry` (task `ui` with its short and medium timers), the permanent
// memory in a fresh folder whose path is written to `*folder` first. 0 when
// the scenario passed.
int RunUiPhone(os_task_id ui, void (*ui_entry)(), os_timer_id short_timer, os_timer_id medium_timer,
               std::string* folder);
// At a scenario's end on the PC side: waits (bounded) until no more memory
// blocks are live than `live`, the count at its start, then ends the run.
void FinishWithBlocksBack(std::uint32_t live);

// On the PC side: runs `job` in UI_TASK's place and waits for it.
void InUi(std::function<void()> job);

// On the PC side: presses and releases the function key `key`.
void Press(unsigned key);
// Key 22, once the network has taken it: its reject switch is `to` (0 or 1).
void RejectSwitch(std::uint8_t to);

// ---- The off-task fixtures' requester ----

// A requester object: counts the references released on it.
struct Requester {
    ConnLayer cl;
    int* releases;
};
// A requester (object 0x99, device 0x20, not registered) that counts into
// `*releases`.
Requester CountingRequester(int* releases);

// ---- The test client ----

// A message that reached the client: its resource and id (resource << 8 |
// id), its payload and the phone's tick it came in at.
struct Got {
    std::uint16_t key;
    Bytes bytes;
    std::uint32_t tick = 0;
};

// In the client's handler: keeps what came.
void Keep(std::uint16_t key, Bytes bytes);
// The client's message-in event: keeps the message (Keep, its key the
// resource it came from << 8 | its id) and frees it.
OocWord ClientIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
// Everything kept so far, in order.
std::vector<Got> Kept();

// A KMF message holding `b`.
std::uint8_t* Msg(const Bytes& b);
// Sends the CALL request `b` from `client`, in UI_TASK's place.
void Send(void* client, const Bytes& b);
// CALL_CREATE_REQ of an 8-bit number with a call mode and, when given, an
// identity presentation (CALL_SB_CREATE_INFO, its last byte `last`).
Bytes Create(std::uint8_t tid, const std::string& number, std::uint8_t mode, int presentation = -1,
             std::uint8_t last = 0);

// The messages kept since `from`, once one of key `key` (and of transaction
// `tid` when given) is among them (a failure when none came in the bound).
std::vector<Got> Until(std::size_t from, std::uint16_t key, int tid = -1);
std::vector<std::uint16_t> Keys(const std::vector<Got>& got);
const Got* Find(const std::vector<Got>& got, std::uint16_t key, int tid = -1);
// The number at `at`: its count byte, then big-endian UCS-2.
std::string NumberOf(const Bytes& b, std::size_t at);
// The reply of `key` to `client`'s request (empty, with a failure, when none
// came in the bound).
Bytes Ask(void* client, const Bytes& request, std::uint16_t key);

}  // namespace csp
