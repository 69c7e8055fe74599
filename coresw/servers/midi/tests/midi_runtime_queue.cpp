/*
 * Runs the command manager's processing on a detached host thread, which loops until the shared
 * flag is cleared.
 */
#include "midi_runtime_queue.h"

#include <atomic>
#include <thread>

#include "SimCommManager.h"
#include "simulation_ext_if.h"

namespace midi_phone {
namespace {
std::atomic<bool> g_processing{false};
}  // namespace

void RuntimeQueueStart() {
    simulation_ext_if_init();
    // Set before the thread starts, or its loop could end at once.
    g_processing.store(true);
    std::thread processing([] {
        while (g_processing.load()) CCommManager_ProcessPending(20);
    });
    processing.detach();
}

void RuntimeQueueStop() { g_processing.store(false); }

}  // namespace midi_phone
