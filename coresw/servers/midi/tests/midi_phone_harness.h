// The MIDI server in MIDI_TASK under the kernel, with a client task: the
// state-control task's place starts the MIDI task's group, the client finds
// the server by its name and runs a scenario against it. The audio server,
// the accessory server and energy management are test objects of the client
// task that answer as they do. Every wait is for an event, bounded by the
// kernel harness.
#pragma once

#include <cstdint>
#include <vector>

#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"

namespace midi_phone {

using Bytes = std::vector<std::uint8_t>;

extern const CM_TaskLoopConfig kLoop;

// What reached the client and the partners, keyed by resource (0xE1 for the
// client, 0x0B, 0x1C, 0x17) and message id.
struct Got {
    std::uint16_t key;
    Bytes payload;
};
extern std::vector<Got> g_got;
extern fwt::TestObj g_client_mem;

// The first message of `key` not taken yet, if it has come.
bool Take(std::uint16_t key, Got* out);
// Handles the client task's messages until a message of `key` has come.
Got Until(std::uint16_t key);
// Handles the client task's messages for one tick of its own timer.
void Tick();
// A client request to the server.
void ToServer(void* server, const Bytes& b);

struct RunOptions {
    // Also starts the runtime's external interface task and the command
    // manager's processing, as the emulator's start-up does: a song's end
    // travels back to MIDI_TASK through them.
    bool runtime_queue = false;
};
// Boots the tasks, runs `scenario` on the client task once the server's
// name is known, and answers the kernel harness's result.
int Run(void (*scenario)(), RunOptions options = {});

}  // namespace midi_phone
