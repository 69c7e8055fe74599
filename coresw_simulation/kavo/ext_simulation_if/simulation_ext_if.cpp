#include "simulation_ext_if.h"

#include <atomic>
#include <mutex>

#include "kavo_ports.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "os.h"
#include "os_mem.h"

namespace {

SimHandle OSFuncSemaphore;
// Host users of the allocator, one at a time. Not the request semaphore: a
// request holds that until an interrupt run of the phone serves it, and a
// phone task that waits for a host thread (a socket close joining its
// receive thread) lets no interrupt in; a block wanted meanwhile by that
// host thread would close the circle.
std::mutex g_alloc_lock;
SimHandle OSFuncMailbox;
SimHandle OSSimulationMailbox;
SimHandle SimulationOsTaskHandle;
std::atomic<SIMULATION_EXT_IF_STR*> current_request{nullptr};
std::atomic<bool> interface_ready{false};

// Without the interface (no phone runs in this process) a request could only
// wait for ever: it is refused instead.
bool usable(const char* call) {
    if (interface_ready.load(std::memory_order_acquire)) return true;
    SimTrace("%s: no phone OS to reach, request dropped", call);
    return false;
}

// Hands the request to "simulation_os_task" and waits for its answer.
void ext_request(SIMULATION_EXT_IF_STR* mail) {
    HOST_ASSERT(SIM_OK == OSSemReserve(OSFuncSemaphore, KAVO_FOREVER));
    HOST_ASSERT(SIM_OK == OSMboxWrite(OSSimulationMailbox, reinterpret_cast<SimWord>(mail), 4, 0));
    SimWord returned = 0;
    const SimResult status = OSMboxRead(OSFuncMailbox, KAVO_FOREVER, &returned, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    HOST_ASSERT(status == SIM_OK);
    HOST_ASSERT(SIM_OK == OSSemRelease(OSFuncSemaphore));
    HOST_ASSERT(returned == reinterpret_cast<SimWord>(mail));
}

}  // namespace

void* simulation_os_if_alloc(std::uint32_t length) {
    if (!usable("simulation_os_if_alloc")) return nullptr;
    // The allocator keeps its own lock against the phone side's use; the
    // mutex keeps the host users of this interface one at a time.
    std::lock_guard<std::mutex> guard(g_alloc_lock);
    return os_block_alloc_no_wait(length);
}

void simulation_os_if_free(void* block) {
    if (!usable("simulation_os_if_free")) return;
    std::lock_guard<std::mutex> guard(g_alloc_lock);
    os_block_dealloc(block);
}

std::uint8_t simulation_os_if_call(std::uint8_t task, void* message) {
    if (!usable("simulation_os_if_call")) return 0;
    SIMULATION_EXT_IF_STR mail{SIM_EXT_IF_SEND_MESSAGE, message, nullptr, task, 0};
    ext_request(&mail);
    return mail.result;
}

void simulation_os_if_block_status(std::uint8_t* allocated, std::uint8_t* free) {
    if (!usable("simulation_os_if_block_status")) return;
    SIMULATION_EXT_IF_STR mail{SIM_EXT_IF_BLOCK_STATUS, allocated, free, 0, 0};
    ext_request(&mail);
}

void simulation_ext_if_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == OSSemCreate("OSFunctionSepaphore", SEM_TYPE_RESERVE, &OSFuncSemaphore));
        HOST_ASSERT(SIM_OK == OSMboxCreate("OSFuncMailbox", MBOX_TYPE_FIFO, &OSFuncMailbox));
        HOST_ASSERT(SIM_OK == OSMboxCreate("OSSimulationMailbox", MBOX_TYPE_FIFO, &OSSimulationMailbox));
        HOST_ASSERT(SIM_OK == OSTaskCreate("simulation_os_task", simulation_os_task, 6, 16384, TASK_STATUS_READY,
                                           &SimulationOsTaskHandle));
        current_request.store(nullptr);
        interface_ready.store(true, std::memory_order_release);
    });
}

bool simulation_ext_if_ready() { return interface_ready.load(std::memory_order_acquire); }

bool simulation_ext_if_pending() { return current_request.load() != nullptr; }

void simulation_os_task(SimWord) {
    for (;;) {
        SimWord location = 0;
        const SimResult status = OSMboxRead(OSSimulationMailbox, KAVO_FOREVER, &location, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        HOST_ASSERT(status == SIM_OK);
        if (status != SIM_OK) continue;
        current_request.store(reinterpret_cast<SIMULATION_EXT_IF_STR*>(location));
        kavo_interrupt_raise(IRQInterruptHandle, 1);
    }
}

void simulation_ext_if_serve() {
    SIMULATION_EXT_IF_STR* mail = current_request.load();
    if (!mail) return;
    switch (mail->request) {
    case SIM_EXT_IF_SEND_MESSAGE:
        mail->result = os_msg_send_no_wait(mail->task, reinterpret_cast<SimWord>(mail->first)) ? 1 : 0;
        break;
    case SIM_EXT_IF_BLOCK_STATUS:
        block_alloc_status_get(static_cast<std::uint8_t*>(mail->first), static_cast<std::uint8_t*>(mail->second));
        break;
    default:
        HOST_ASSERT(0);
        break;
    }
    current_request.store(nullptr);
    HOST_ASSERT(SIM_OK == OSMboxWrite(OSFuncMailbox, reinterpret_cast<SimWord>(mail), 0, 0));
}
