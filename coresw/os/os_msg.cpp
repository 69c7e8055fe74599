// Task mailboxes: a normal and a fast ring of message words per task, and
// the list of the task's expired timers.
#include <memory>

#include "host/fatal.h"
#include "os.h"
#include "os_internal.h"

namespace {

struct Ring {
    SimWord* words = nullptr;
    std::uint8_t length = 0;
    std::uint8_t write = 0;  // slot written last
    std::uint8_t read = 0;   // slot read last
    std::uint8_t count = 0;
    std::uint8_t peak = 0;
    os_task_list senders = os_task_list_end();
};

struct MsgQueue {
    Ring normal;
    Ring fast;
};

MsgQueue queues[OS_TASK_AMOUNT];
// The rings of the static tasks, carved from one array at start.
std::unique_ptr<SimWord[]> ring_area;

void ring_set(Ring& ring, SimWord* words, std::uint8_t length) {
    ring = Ring{};
    if (length >= 2) {
        ring.words = words;
        ring.length = length;
    }
}

std::uint8_t advance(const Ring& ring, std::uint8_t index) {
    const auto next = static_cast<std::uint8_t>(index + 1);
    return next == ring.length ? 0 : next;
}

bool ring_full(const Ring& ring) { return !ring.words || advance(ring, ring.write) == ring.read; }
bool ring_empty(const Ring& ring) { return !ring.words || ring.write == ring.read; }

void ring_put(Ring& ring, SimWord msg) {
    ring.write = advance(ring, ring.write);
    ring.words[ring.write] = msg;
    ++ring.count;
    if (ring.count > ring.peak) ring.peak = ring.count;
}

// Takes the oldest word; a count found at 0 is fatal.
SimWord ring_take(Ring& ring) {
    if (ring.count == 0) {
        os_error(OS_ERR_COUNT_BELOW_ZERO);
    } else {
        --ring.count;
    }
    ring.read = advance(ring, ring.read);
    return ring.words[ring.read];
}

std::uint8_t ring_used(const Ring& ring) {
    if (!ring.words) return 0;
    return static_cast<std::uint8_t>((ring.write + ring.length - ring.read) % ring.length);
}

bool sender_allowed(os_task_id id) {
    if (os_caller_class() == 1 && os_task_class_get(id) == 2) {
        os_error(OS_ERR_CLASS);
        return false;
    }
    return true;
}

// Wakes a receiver waiting for a message; true when the caller must
// reschedule after releasing its lock.
bool wake_receiver(os_task_id id) {
    os_task_record& rec = os_task_records[id];
    if (rec.state != OS_TASK_WAIT_MSG) return false;
    rec.state = OS_TASK_READY;
    os_task_list_insert(&os_ready_list, &rec);
    if (os_interrupt_context()) {
        os_reschedule_pending_set();
        return false;
    }
    return true;
}

bool send_no_wait(os_task_id id, SimWord msg, bool fast) {
    os_fiq_mode_check();
    if (!sender_allowed(id)) return false;
    if (!HOST_CHECK(os_task_id_valid(id))) return false;
    os_irq_disable();
    Ring& ring = fast ? queues[id].fast : queues[id].normal;
    if (ring_full(ring)) {
        os_error_notice(fast ? OS_ERR_FAST_QUEUE_FULL : OS_ERR_QUEUE_FULL);
        os_irq_enable();
        return false;
    }
    ring_put(ring, msg);
    const bool reschedule = wake_receiver(id);
    os_irq_enable();
    if (reschedule) os_schedule();
    return true;
}

void send_wait(os_task_id id, SimWord msg, bool fast) {
    os_fiq_mode_check();
    if (!sender_allowed(id)) return;
    if (!HOST_CHECK(os_task_id_valid(id))) return;
    for (;;) {
        os_int_lock();
        Ring& ring = fast ? queues[id].fast : queues[id].normal;
        if (ring_full(ring)) {
            os_error_notice(fast ? OS_ERR_FAST_QUEUE_FULL : OS_ERR_SENDER_BLOCKED);
            os_task_record& self = os_task_records[os_running_task_get()];
            self.state = OS_TASK_BLOCKED;
            os_task_list_insert(&ring.senders, &self);
            os_int_unlock();
            os_schedule();
            continue;
        }
        ring_put(ring, msg);
        const bool reschedule = wake_receiver(id);
        os_int_unlock();
        if (reschedule) os_schedule();
        return;
    }
}

// Takes one word of a ring and releases its first blocked sender.
SimWord receive_from(Ring& ring) {
    const SimWord word = ring_take(ring);
    const bool woke = os_task_list_wake_first(&ring.senders);
    os_int_unlock();
    if (woke) os_schedule();
    return word;
}

}  // namespace

void os_msg_init(const os_task_table_entry* table) {
    std::size_t words = 0;
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i) {
        if (!table[i].entry) continue;
        if (table[i].normal_length >= 2) words += table[i].normal_length;
        if (table[i].fast_length >= 2) words += table[i].fast_length;
    }
    ring_area.reset(new SimWord[words ? words : 1]());
    for (MsgQueue& q : queues) q = MsgQueue{};
    SimWord* next = ring_area.get();
    for (os_task_id id = OS_FIRST_STATIC_TASK; id < OS_TASK_AMOUNT; ++id) {
        const os_task_table_entry& row = table[id - OS_FIRST_STATIC_TASK];
        if (!row.entry) continue;
        MsgQueue& q = queues[id];
        ring_set(q.normal, next, row.normal_length);
        if (q.normal.words) next += row.normal_length;
        ring_set(q.fast, next, row.fast_length);
        if (q.fast.words) next += row.fast_length;
        if (row.start_msg && q.normal.words) ring_put(q.normal, OS_START_MSG);
    }
    for (os_task_id id = 0; id < OS_TASK_AMOUNT; ++id) os_expired_timers_clear(id);
}

void os_msg_dynamic_set(os_task_id id, SimWord* normal_ring, std::uint8_t normal_length, SimWord* fast_ring,
                        std::uint8_t fast_length) {
    queues[id] = MsgQueue{};
    ring_set(queues[id].normal, normal_ring, normal_length);
    ring_set(queues[id].fast, fast_ring, fast_length);
    os_expired_timers_clear(id);
}

void os_msg_dynamic_clear(os_task_id id) {
    queues[id] = MsgQueue{};
    os_expired_timers_clear(id);
}

bool os_msg_send_no_wait(os_task_id id, SimWord msg) { return send_no_wait(id, msg, false); }
bool os_fastmsg_send_no_wait(os_task_id id, SimWord msg) { return send_no_wait(id, msg, true); }
void os_msg_send_wait(os_task_id id, SimWord msg) { send_wait(id, msg, false); }
void os_fastmsg_send_wait(os_task_id id, SimWord msg) { send_wait(id, msg, true); }

SimWord os_msg_receive() {
    os_fiq_mode_check();
    for (;;) {
        os_int_lock();
        const os_task_id id = os_running_task_get();
        os_task_record& self = os_task_records[id];
        MsgQueue& q = queues[id];
        if (os_timer_record* timer = os_expired_timer_take(id)) {
            timer->state = (timer->flags & OS_TIMER_FLAG_PERIODIC) ? OS_TIMER_RUNNING : OS_TIMER_IDLE;
            self.flags &= static_cast<std::uint8_t>(~OS_TASK_FLAG_FAST_ONLY);
            const SimWord word = os_timeoutmsg_ptr(timer->id);
            os_int_unlock();
            return word;
        }
        if (!ring_empty(q.fast)) {
            self.flags &= static_cast<std::uint8_t>(~OS_TASK_FLAG_FAST_ONLY);
            return receive_from(q.fast);
        }
        if (!(self.flags & OS_TASK_FLAG_FAST_ONLY) && !ring_empty(q.normal)) return receive_from(q.normal);
        self.state = OS_TASK_WAIT_MSG;
        os_int_unlock();
        os_schedule();
    }
}

void os_fastmsg_select() {
    os_fiq_mode_check();
    os_task_records[os_running_task_get()].flags |= OS_TASK_FLAG_FAST_ONLY;
}

std::uint8_t os_msg_count_read() {
    os_fiq_mode_check();
    os_int_lock();
    const os_task_id id = os_running_task_get();
    const unsigned n = os_expired_timer_count(id) + ring_used(queues[id].fast) + ring_used(queues[id].normal);
    os_int_unlock();
    return static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

void os_msg_peaks_get(std::uint8_t* normal, std::uint8_t* fast) {
    for (unsigned id = 0; id < OS_TASK_AMOUNT; ++id) {
        if (normal) normal[id] = queues[id].normal.peak;
        if (fast) fast[id] = queues[id].fast.peak;
    }
}
