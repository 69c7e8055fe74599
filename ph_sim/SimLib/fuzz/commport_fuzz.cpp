// libFuzzer target: any datagram is offered to the command port as the
// receive thread offers it. A datagram is accepted or dropped, never read
// past its end; an accepted one leaves a well-formed packet in the queue
// (a function key's with a key from 0 to 51).
#include <cstdint>
#include <cstdlib>

#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        // No settings file: no log is written, the trace lines are still made.
        SimLogEnable(false);
        return true;
    }();
    (void)ready;
    const std::size_t before = CCommManager_QueueLength();
    const bool accepted = CCommManager_AcceptDatagram(data, size);
    const SimCommandQueueStats stats = CCommManager_QueueStats();
    if (accepted && stats.length <= before) std::abort();
    // A function key's datagram is taken only with a key the phone has.
    if (accepted && size >= 1 && data[0] == PCKT_FUNCTION_KEY && (size < 2 || data[1] >= SIM_FUNCTION_KEYS))
        std::abort();
    if (stats.length > SIM_COMMAND_QUEUE_PACKETS || stats.bytes > SIM_COMMAND_QUEUE_BYTES) std::abort();
    // Back to an empty queue, so that every input meets the same bounds.
    if (stats.length > SIM_COMMAND_QUEUE_PACKETS / 2) CCommManagerResetForTest();
    return 0;
}
