#include "kavo_rpc.h"

#include <atomic>
#include <mutex>

#include "SimOS.h"
#include "SimTrace.h"
#include "cm_taskloop.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"
#include "simulation_ext_if.h"

namespace {

constexpr std::uint32_t kRpcWaitMs = 10000;

SimHandle reserve_semaphore;
SimHandle done_semaphore;
SimHandle gateway_mailbox;
SimHandle gateway_task;

CM_ComMgrDyn rpc_dyn;
CM_ComMgrRecord rpc_records[1];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
std::uint16_t rpc_numbers[] = {308, 0};
const CM_ComMgrInstance CM_KAVORPC = {&rpc_dyn, rpc_records, kNoStart, rpc_numbers, "CM_KAVORPC", 1, 0, 23};
// The task has no framework timers: a timer word is dropped.
const CM_TaskLoopConfig kRpcLoop = {&CM_KAVORPC, nullptr, 0, [](std::uint16_t) { return 1; }, nullptr, nullptr};

// Words below this are numbers (the start message, timer words), never blocks.
constexpr SimWord kFirstAddress = 0x1000;

// A call of a host thread: its message lives on the caller's stack or the host
// heap, never in phone memory, and starts with the call kind.
bool rpc_call(SimWord word) {
    return word >= kFirstAddress && !os_block_known(reinterpret_cast<void*>(word)) &&
           reinterpret_cast<const std::uint8_t*>(word)[0] == KAVO_RPC_KIND_CALL;
}

}  // namespace

std::uint16_t KavoNOS_RPC(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2, SimWord argument3) {
    if (!reserve_semaphore) {
        SimTrace("KavoNOS_RPC: the gateway does not exist, call dropped");
        return KAVO_RPC_FAILED;
    }
    if (OSSemReserve(reserve_semaphore, kRpcWaitMs) != SIM_OK) {
        SimTrace("KavoNOS_RPC: the gateway stayed busy for 10 seconds, call dropped");
        return KAVO_RPC_FAILED;
    }
    KavoNOS_RPCMsg message{KAVO_RPC_KIND_CALL, function, argument1, argument2, argument3, 0};
    if (simulation_os_if_call(KAVORPC_TASK, &message) != 1) {
        // Not delivered (full queue): nobody will signal the done semaphore.
        SimTrace("KavoNOS_RPC: KAVORPC_TASK refused the call");
        HOST_ASSERT(SIM_OK == OSSemRelease(reserve_semaphore));
        return KAVO_RPC_FAILED;
    }
    if (OSSemWaitExclSync(done_semaphore, kRpcWaitMs) == SIM_TIMEOUT) {
        SimDebugPrintf("[KavoNOS_RPC]: Warning: NOS didn't respond in 10 seconds. Now waiting forever..\n");
        HOST_ASSERT(SIM_OK == OSSemWaitExclSync(done_semaphore, KAVO_FOREVER));
        SimDebugPrintf("[KavoNOS_RPC]:      OK: Got the answer. Breath normally.\n");
    }
    HOST_ASSERT(SIM_OK == OSSemRelease(reserve_semaphore));
    return message.result;
}

void KavoNOS_RPC_post(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2, SimWord argument3) {
    auto* message = new KavoNOS_RPCMsg{KAVO_RPC_KIND_CALL, function, argument1, argument2, argument3, 0};
    if (!gateway_mailbox || OSMboxWrite(gateway_mailbox, reinterpret_cast<SimWord>(message), 0, 0) != SIM_OK) {
        SimTrace("KavoNOS_RPC_post: the gateway does not take calls, call dropped");
        delete message;
    }
}

void kavo_rpc_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == OSSemCreate("KavoNOS_RPC_ReserveSemaphore", SEM_TYPE_RESERVE, &reserve_semaphore));
        HOST_ASSERT(SIM_OK == OSSemCreate("KavoNOS_RPC_DoneSemaphore", SEM_TYPE_EXCL, &done_semaphore));
        // A new exclusive semaphore is free; the done signal must start unsignalled.
        OSSemWaitExclSync(done_semaphore, 0);
        HOST_ASSERT(SIM_OK == OSMboxCreate("KavoNOS_RPCGatewayMailbox", MBOX_TYPE_FIFO, &gateway_mailbox));
        HOST_ASSERT(SIM_OK == OSTaskCreate("KavoNOS_RPCGatewayTask", kavo_rpc_gateway_task, 1, 16384,
                                           TASK_STATUS_READY, &gateway_task));
    });
}

void kavo_rpc_gateway_task(SimWord) {
    for (;;) {
        SimWord location = 0;
        const SimResult status =
            OSMboxRead(gateway_mailbox, KAVO_FOREVER, &location, nullptr, nullptr, nullptr, nullptr, nullptr);
        HOST_ASSERT(status == SIM_OK);
        HOST_ASSERT(location != 0);
        if (status != SIM_OK || location == 0) continue;
        auto* message = reinterpret_cast<KavoNOS_RPCMsg*>(location);
        KavoNOS_RPC(message->function, message->argument1, message->argument2, message->argument3);
        delete message;
    }
}

void kavo_rpc_task_entry() {
    CM_TaskLoop_Init(kRpcLoop);
    for (;;) {
        SimWord word = os_msg_receive();
        HOST_ASSERT(word != 0);
        if (rpc_call(word)) {
            auto* message = reinterpret_cast<KavoNOS_RPCMsg*>(word);
            HOST_ASSERT(message->function != nullptr);
            if (message->function) message->result = message->function(message);
            HOST_ASSERT(SIM_OK == OSSemSignalExclSync(done_semaphore, 1));
            word = 0;  // the loop only drains the local queue and updates the subscriptions
        }
        // Simple event blocks are freed there, framework messages dispatched.
        CM_TaskLoop_Handle(kRpcLoop, word);
    }
}
