// FIQ deferral queues.
#include "os_fiqueue.h"

#include <atomic>

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_irq.h"
#include "os.h"
#include "os_cpu.h"
#include "simulation.h"

namespace {

// Moves work out of fast-interrupt context into ordinary interrupt handlers. A put stores an entry
// in one of two rings and then writes that ring's source bit; the handler that fiqueue_init
// registered for the source drains the ring, sending messages or calling functions. The put side
// alone moves the put index and the handler alone the get index, so the rings need no lock.
constexpr int MSG_IRQ_SLOT = 13;
constexpr int FUNC_IRQ_SLOT = 12;
constexpr std::uint16_t MSG_SOURCE_BIT = 0x4000;
constexpr std::uint16_t FUNC_SOURCE_BIT = 0x2000;

struct MsgEntry {
    SimWord msg;
    os_task_id task;
};
struct FuncEntry {
    // The argument words are kept as given until the handler runs, so anything they refer to must
    // last until then.
    fiqueue_function function;
    SimWord args[4];
};

// The put side (FIQ context) writes entries and the put index; the handler
// (IRQ context) advances the get index. The indexes publish the entries.
template <class Entry>
struct Ring {
    // One slot stays unused, so 33 slots hold at most 32 pending entries and equal indexes can
    // only mean an empty ring.
    Entry entries[FIQUEUE_ENTRIES];
    std::atomic<std::uint16_t> put_index{0};
    std::atomic<std::uint16_t> get_index{0};

    static std::uint16_t next(std::uint16_t i) { return i == FIQUEUE_ENTRIES - 1 ? 0 : static_cast<std::uint16_t>(i + 1); }
    bool empty() const { return put_index.load(std::memory_order_acquire) == get_index.load(std::memory_order_acquire); }
};

Ring<MsgEntry> delayed_os_msg_queue;
Ring<FuncEntry> delayed_func_queue;
std::atomic<unsigned long> refused{0};

template <class Entry>
bool ring_put(Ring<Entry>& ring, const Entry& entry) {
    const std::uint16_t put = ring.put_index.load(std::memory_order_relaxed);
    const std::uint16_t next = Ring<Entry>::next(put);
    // A full ring refuses the entry instead of overwriting pending ones.
    if (next == ring.get_index.load(std::memory_order_acquire)) {
        refused.fetch_add(1);
        return false;
    }
    ring.entries[put] = entry;
    // Stored after the entry, with release order, so a handler that sees the new index also sees
    // the complete entry.
    ring.put_index.store(next, std::memory_order_release);
    return true;
}

using MsgPut = bool (*)(os_task_id, SimWord);
using FuncPut = bool (*)(fiqueue_function, SimWord, SimWord, SimWord, SimWord);
struct PutTable {
    MsgPut msg;
    FuncPut func;
};
constexpr PutTable kPutTable = {fiqueue_msg_put, fiqueue_func_put};

}  // namespace

void fiqueue_init() {
    // The drivers' puts (fiq_msg_queue_put, fiq_func_queue_put) reach the rings through these.
    static constexpr hw_fiq_queue_ops kOps = {fiqueue_msg_put, fiqueue_func_put};
    // The table is static, so its address stays valid after this function returns.
    hw_fiq_queue_ops_set(&kOps);
    hw_irq_handler_register(MSG_IRQ_SLOT, fiqueue_msg_handler, FIQUEUE_MSG_IRQ_SOURCE);
    hw_irq_handler_register(FUNC_IRQ_SLOT, fiqueue_func_handler, FIQUEUE_FUNC_IRQ_SOURCE);
}

bool fiqueue_msg_put(os_task_id task, SimWord msg) {
    if (!ring_put(delayed_os_msg_queue, MsgEntry{msg, task})) return false;
    // Written only once the entry is in the ring: the handler asserts that it finds one. A refused
    // put leaves the source alone.
    simulation_reg_write16(CTSIMCUIMCR3, MSG_SOURCE_BIT);
    return true;
}

bool fiqueue_func_put(fiqueue_function function, SimWord a1, SimWord a2, SimWord a3, SimWord a4) {
    if (!ring_put(delayed_func_queue, FuncEntry{function, {a1, a2, a3, a4}})) return false;
    simulation_reg_write16(CTSIMCUIMCR3, FUNC_SOURCE_BIT);
    return true;
}

bool fiqueue_post_msg(os_task_id task, SimWord msg) { return kPutTable.msg(task, msg); }
bool fiqueue_post_func(fiqueue_function function, SimWord a1, SimWord a2, SimWord a3, SimWord a4) {
    return kPutTable.func(function, a1, a2, a3, a4);
}

void fiqueue_msg_handler() {
    HOST_ASSERT(HW_ARM_MODE_IRQ == (hw_arm_cpsr_get() & HW_ARM_MODE_CLEAR_MASK));
    HOST_ASSERT(delayed_os_msg_queue.put_index != delayed_os_msg_queue.get_index);
    for (;;) {
        const std::uint16_t get = delayed_os_msg_queue.get_index.load();
        // Read before any empty test, which is why the assertion above must hold on entry.
        const MsgEntry entry = delayed_os_msg_queue.entries[get];
        os_msg_send_no_wait(entry.task, entry.msg);
        // Advanced after the send, so the put side counts the slot as taken until the message has
        // gone out.
        delayed_os_msg_queue.get_index.store(Ring<MsgEntry>::next(get), std::memory_order_release);
        // Fast interrupts stay off from the empty test until the source is disabled. Otherwise a
        // put landing between the two would have its request switched off while its entry still
        // waited. With get 1 and put 2, the index moves to 2, the ring is empty and the loop ends.
        hw_fiq_disable();
        if (delayed_os_msg_queue.empty()) break;
        hw_fiq_enable();
    }
    hw_irq_disable(FIQUEUE_MSG_IRQ_SOURCE);
    hw_fiq_enable();
}

void fiqueue_func_handler() {
    HOST_ASSERT(HW_ARM_MODE_IRQ == (hw_arm_cpsr_get() & HW_ARM_MODE_CLEAR_MASK));
    HOST_ASSERT(delayed_func_queue.put_index != delayed_func_queue.get_index);
    for (;;) {
        const std::uint16_t get = delayed_func_queue.get_index.load();
        const FuncEntry entry = delayed_func_queue.entries[get];
        // An entry with a null function is skipped but still uses up its slot.
        if (entry.function) entry.function(entry.args[0], entry.args[1], entry.args[2], entry.args[3]);
        delayed_func_queue.get_index.store(Ring<FuncEntry>::next(get), std::memory_order_release);
        // The same closing order as in fiqueue_msg_handler, for the same reason.
        hw_fiq_disable();
        if (delayed_func_queue.empty()) break;
        hw_fiq_enable();
    }
    hw_irq_disable(FIQUEUE_FUNC_IRQ_SOURCE);
    hw_fiq_enable();
}

// One total for both rings; fiqueue_init does not reset it.
unsigned long fiqueue_refused_count() { return refused.load(); }
