// Kernel timers: two delta lists on the MCU timer (the normal one and, in
// sleep mode, the low-power one), delivery through the owner's expired-timer
// list, and the two dynamic timer slots.
#include <atomic>
#include <cstring>

#include "host/fatal.h"
#include "os.h"
#include "os_internal.h"

os_timer_record os_timer_records[OS_TIMER_AMOUNT];

namespace {

os_timer_record* normal_head = os_timer_list_end();
os_timer_record* low_power_head = os_timer_list_end();
std::atomic<std::uint8_t> sleep_mode{0};

struct DynamicTimer {
    const char* name;  // null: free
    os_task_id creator;
    SimWord word;
};
DynamicTimer dynamic_timers[OS_DYNAMIC_TASK_AMOUNT];

// Owners' expired-timer lists, oldest first.
os_timer_record* expired_heads[OS_TASK_AMOUNT];

// The normal list counts whole ticks from the timer layer's last count, which
// moves on by whole ticks only (os_hw_timer_program): a timer started within
// a tick cannot count from its own start there. Behind the head it holds one
// tick more, so that it never expires early, and the milliseconds into the
// tick it was started in are kept (`part_ms`; its read and stop do not count
// that tick). At the head it holds its own ticks and the part comes on top
// (`head_part_ms`): the hardware is armed to count the whole span, and the
// interrupt does not take the head off before that span has passed.
std::uint8_t head_part_ms = 0;
std::uint8_t part_ms[OS_TIMER_AMOUNT];

os_timer_record* const kEnd = os_timer_list_end();

const os_timer_table_entry& table_row(os_timer_id id) { return os_kernel_tables_get().timers[id - OS_FIRST_STATIC_TIMER]; }

bool in_low_power_list(const os_timer_record& t) {
    return (t.flags & OS_TIMER_FLAG_LOW_POWER) && (sleep_mode.load() & OS_SLEEP_MODE);
}

os_timer_record** list_of(const os_timer_record& t) { return in_low_power_list(t) ? &low_power_head : &normal_head; }

void delta_insert(os_timer_record** head, os_timer_record* t, std::uint16_t ticks) {
    if (*head == kEnd) {
        t->delta = ticks;
        t->next = kEnd;
        *head = t;
        return;
    }
    if (ticks < (*head)->delta) {
        t->delta = ticks;
        t->next = *head;
        (*head)->delta = static_cast<std::uint16_t>((*head)->delta - ticks);
        *head = t;
        return;
    }
    os_timer_record* prev = *head;
    std::uint32_t sum = prev->delta;
    while (prev->next != kEnd && sum + prev->next->delta <= ticks) {
        prev = prev->next;
        sum += prev->delta;
    }
    t->delta = static_cast<std::uint16_t>(ticks - sum);
    t->next = prev->next;
    if (t->next != kEnd) t->next->delta = static_cast<std::uint16_t>(t->next->delta - t->delta);
    prev->next = t;
}

// Unlinks a running timer; its successor takes over its delta. Returns the
// timer's remaining ticks (the sum through it).
std::uint32_t delta_unlink(os_timer_record** head, os_timer_record* t) {
    std::uint32_t sum = 0;
    os_timer_record** p = head;
    while (*p != kEnd && *p != t) {
        sum += (*p)->delta;
        p = &(*p)->next;
    }
    if (*p != t) return 0;
    sum += t->delta;
    *p = t->next;
    if (t->next != kEnd) t->next->delta = static_cast<std::uint16_t>(t->next->delta + t->delta);
    t->next = kEnd;
    return sum;
}

std::uint32_t sum_through(os_timer_record* head, const os_timer_record* t) {
    std::uint32_t sum = 0;
    for (os_timer_record* p = head; p != kEnd; p = p->next) {
        sum += p->delta;
        if (p == t) return sum;
    }
    return 0;
}

// The ticks to program for the normal list's head, brought up to date: its
// own, and one more while the part of a tick now is short of the head's part.
std::uint16_t normal_head_ticks() {
    std::uint16_t ticks = normal_head->delta;
    if (head_part_ms > os_hw_timer_elapsed_ms() % OS_TICK_MS && ticks < 0xFFFF) ++ticks;
    return ticks;
}

void normal_head_program() { os_hw_timer_program(normal_head_ticks()); }

// Takes the whole ticks since the timer layer's last count off the normal
// list: off the head, and what goes beyond it off the timers behind it, so
// that a late interrupt or update (the phone's interrupts come in only while
// its tasks wait) does not hold those back by the head's lateness.
void normal_list_elapse() {
    std::uint32_t ticks = os_hw_timer_elapsed_ms() / OS_TICK_MS;
    // More whole ticks than the head had: its part has passed as well.
    if (normal_head != kEnd && ticks > normal_head->delta) head_part_ms = 0;
    for (os_timer_record* p = normal_head; p != kEnd && ticks != 0; p = p->next) {
        const std::uint32_t taken = ticks < p->delta ? ticks : p->delta;
        p->delta = static_cast<std::uint16_t>(p->delta - taken);
        ticks -= taken;
    }
}

// Brings the normal list up to date and programs the hardware for its head,
// keeping a programmed span that ends as soon.
void normal_head_update() {
    if (sleep_mode.load() != 0 && normal_head != kEnd) {
        normal_list_elapse();
        os_hw_timer_program_within(normal_head_ticks());
    }
}

// The normal list's head has changed (its predecessor expired or was
// stopped): one that holds a tick for its part gives it back and takes the
// part as the head's.
void normal_head_taken() {
    head_part_ms = 0;
    os_timer_record* h = normal_head;
    if (h == kEnd) return;
    const std::uint8_t part = part_ms[h->id];
    if (part == 0 || h->delta == 0 || (h->next != kEnd && h->next->delta == 0xFFFF)) return;
    --h->delta;
    if (h->next != kEnd) ++h->next->delta;
    part_ms[h->id] = 0;
    head_part_ms = part;
}

// Unlinks a running timer from its list.
std::uint32_t timer_unlink(os_timer_record* t) {
    os_timer_record** head = list_of(*t);
    const bool was_head = head == &normal_head && normal_head == t;
    const std::uint32_t left = delta_unlink(head, t);
    if (was_head) normal_head_taken();
    return left;
}

// Puts a timer into the normal list, started `part` ms into a tick of the
// list's count. A new head displaces one with a part of its own: that one
// goes behind on whole ticks, one more, keeping its part. A timer of as many
// whole ticks as the head goes behind it, whatever the parts say: timers due
// on one tick expire in the order they were started, and the head's part may
// have been read against a count a tick older (the host thread can be held
// between the counter's reads of one start, while the count moves on).
// `late` whole ticks have passed since the list's last count besides the
// part (the clock moved on across a tick after the list was brought up to
// date): a timer behind the head counts from that count, so they are added
// to its own; a new head counts from its programming, which moves the count
// on by them.
void normal_insert(os_timer_record* t, std::uint16_t ticks, std::uint8_t part, std::uint16_t late = 0) {
    const bool head = normal_head == kEnd || ticks < normal_head->delta;
    part_ms[t->id] = 0;
    if (!head) {
        const std::uint32_t whole = static_cast<std::uint32_t>(ticks) + late;
        ticks = static_cast<std::uint16_t>(whole > 0xFFFF ? 0xFFFF : whole);
    }
    if (!head && part != 0 && ticks < 0xFFFF) {
        ++ticks;
        part_ms[t->id] = part;
    }
    if (head && normal_head != kEnd && head_part_ms != 0 && normal_head->delta < 0xFFFF) {
        os_timer_record* old = normal_head;
        const auto left = static_cast<std::uint16_t>(delta_unlink(&normal_head, old));
        delta_insert(&normal_head, old, static_cast<std::uint16_t>(left + 1));
        part_ms[old->id] = head_part_ms;
    }
    delta_insert(&normal_head, t, ticks);
    if (head) {
        head_part_ms = part;
        if (sleep_mode.load() & OS_SLEEP_HW_TIMER) normal_head_program();
    }
}

// Takes a pending expiry out of the owner's list. A periodic timer stays in
// its running list with its delta (its successors count from it), so it
// goes back to running; any other timer becomes idle with delta 0.
void pending_remove(os_timer_record* t) {
    if (t->owner < OS_TASK_AMOUNT) os_expired_timer_unlink(t->owner, t);
    t->next_expired = kEnd;
    if (t->flags & OS_TIMER_FLAG_PERIODIC) {
        t->state = OS_TIMER_RUNNING;
    } else {
        t->state = OS_TIMER_IDLE;
        t->delta = 0;
    }
}

// The checks shared by start, stop and read; false when the call ends.
bool timer_id_usable(os_timer_id id, bool unknown_first) {
    const bool unknown = id < OS_DYNAMIC_TASK_AMOUNT && dynamic_timers[id].name == nullptr;
    const bool class_refused = os_caller_class() == 1 && id >= OS_DYNAMIC_TASK_AMOUNT;
    if (!HOST_CHECK(id < OS_TIMER_AMOUNT)) return false;
    if (unknown_first && unknown) {
        os_error_notice(OS_ERR_UNKNOWN_ID);
        return false;
    }
    if (class_refused) {
        os_error(OS_ERR_CLASS);
        return false;
    }
    if (unknown) {
        os_error_notice(OS_ERR_UNKNOWN_ID);
        return false;
    }
    return true;
}

void record_reset(os_timer_record& t, os_timer_id id, std::uint8_t owner, std::uint8_t flags) {
    t.next = kEnd;
    t.next_expired = kEnd;
    t.delta = 0;
    t.reload = 0;
    t.owner = owner;
    t.flags = flags;
    t.state = OS_TIMER_IDLE;
    t.id = id;
}

}  // namespace

// ---- Expired-timer lists ----

void os_expired_timer_append(os_task_id task, os_timer_record* timer) {
    os_timer_record** p = &expired_heads[task];
    while (*p != kEnd) p = &(*p)->next_expired;
    timer->next_expired = kEnd;
    *p = timer;
}

bool os_expired_timer_unlink(os_task_id task, os_timer_record* timer) {
    os_timer_record** p = &expired_heads[task];
    while (*p != kEnd && *p != timer) p = &(*p)->next_expired;
    if (*p != timer) return false;
    *p = timer->next_expired;
    timer->next_expired = kEnd;
    return true;
}

void os_expired_timers_clear(os_task_id task) { expired_heads[task] = kEnd; }

os_timer_record* os_expired_timer_take(os_task_id task) {
    os_timer_record* t = expired_heads[task];
    if (t == kEnd) return nullptr;
    expired_heads[task] = t->next_expired;
    t->next_expired = kEnd;
    return t;
}

std::uint8_t os_expired_timer_count(os_task_id task) {
    unsigned n = 0;
    for (os_timer_record* t = expired_heads[task]; t != kEnd; t = t->next_expired) ++n;
    return static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

// ---- Init ----

void os_timer_init(const os_timer_table_entry* table) {
    for (os_timer_id id = 0; id < OS_TIMER_AMOUNT; ++id) {
        if (id < OS_FIRST_STATIC_TIMER) {
            record_reset(os_timer_records[id], id, 255, 255);
        } else {
            const os_timer_table_entry& row = table[id - OS_FIRST_STATIC_TIMER];
            record_reset(os_timer_records[id], id, row.owner, row.flags);
        }
    }
    for (DynamicTimer& d : dynamic_timers) d = {nullptr, 255, ~static_cast<SimWord>(0)};
    normal_head = kEnd;
    low_power_head = kEnd;
    head_part_ms = 0;
    for (std::uint8_t& part : part_ms) part = 0;
    for (os_timer_record*& head : expired_heads) head = kEnd;
    sleep_mode.store(0);
    os_hw_timer_init();
    if (sleep_mode.load() & OS_SLEEP_HW_TIMER) os_hw_timer_reprogram_max();
}

std::uint8_t os_timer_sleep_mode_get() { return sleep_mode.load(); }
void os_timer_sleep_mode_bits_set(std::uint8_t bits) { sleep_mode.fetch_or(bits); }

// ---- Lists ----

void os_timer_list_insert(os_timer_record* timer, std::uint16_t ticks) {
    if (in_low_power_list(*timer)) {
        delta_insert(&low_power_head, timer, ticks);
        return;
    }
    normal_insert(timer, ticks, 0);
}

// ---- Operations ----

void os_timer_start(os_timer_id id, std::uint16_t ticks) {
    os_fiq_mode_check();
    os_irq_disable();
    if (!timer_id_usable(id, false)) {
        os_irq_enable();
        return;
    }
    if (ticks == 0) ticks = 1;
    os_timer_record* t = &os_timer_records[id];
    if (in_low_power_list(*t)) {
        const std::uint32_t extended = static_cast<std::uint32_t>(ticks) + os_hw_lp_elapsed_ticks();
        ticks = static_cast<std::uint16_t>(extended > 0xFFFF ? 0xFFFF : extended);
    }
    for (;;) {
        if (!in_low_power_list(*t)) normal_head_update();
        if (t->state == OS_TIMER_RUNNING) {
            timer_unlink(t);
            t->state = OS_TIMER_IDLE;
            os_irq_enable();
            os_irq_disable();
            continue;
        }
        if (t->state == OS_TIMER_EXPIRED) {
            if (t->flags & OS_TIMER_FLAG_MESSAGE) {
                pending_remove(t);
            } else {
                t->state = OS_TIMER_IDLE;
            }
            os_irq_enable();
            os_irq_disable();
            continue;
        }
        break;
    }
    if (t->flags & OS_TIMER_FLAG_PERIODIC) t->reload = ticks;
    if (in_low_power_list(*t)) {
        part_ms[t->id] = 0;
        delta_insert(&low_power_head, t, ticks);
    } else {
        // The list was brought up to date above: what is left since its last
        // count is the part of a tick (the whole of it when the list was empty
        // and the hardware not programmed since, which programming takes off).
        // The host thread may have been held since then, the clock on
        // across a tick: those whole ticks come with the part.
        const std::uint16_t since = (sleep_mode.load() & OS_SLEEP_HW_TIMER) ? os_hw_timer_elapsed_ms() : 0;
        normal_insert(t, ticks, static_cast<std::uint8_t>(since % OS_TICK_MS),
                      static_cast<std::uint16_t>(since / OS_TICK_MS));
    }
    t->state = OS_TIMER_RUNNING;
    os_irq_enable();
}

std::uint16_t os_timer_stop(os_timer_id id) {
    os_fiq_mode_check();
    os_irq_disable();
    if (!timer_id_usable(id, false)) {
        os_irq_enable();
        return 0;
    }
    normal_head_update();
    os_timer_record* t = &os_timer_records[id];
    std::uint32_t result = 0;
    bool normal_stopped = false;
    if (t->state == OS_TIMER_EXPIRED && (t->flags & OS_TIMER_FLAG_MESSAGE)) pending_remove(t);
    switch (t->state) {
        case OS_TIMER_RUNNING:
            normal_stopped = !in_low_power_list(*t);
            result = timer_unlink(t);
            if (normal_stopped && part_ms[t->id] != 0 && result != 0) --result;
            t->delta = 0;
            break;
        case OS_TIMER_EXPIRED:
        case OS_TIMER_IDLE: result = t->delta; break;
        default: result = 0; break;
    }
    t->state = OS_TIMER_IDLE;
    t->next = kEnd;
    if (normal_stopped && (sleep_mode.load() & OS_SLEEP_HW_TIMER) && normal_head == kEnd) {
        os_hw_timer_reprogram_max();
    }
    os_irq_enable();
    return static_cast<std::uint16_t>(result > 0xFFFF ? 0xFFFF : result);
}

std::uint16_t os_timer_read(os_timer_id id) {
    os_fiq_mode_check();
    os_irq_disable();
    if (!timer_id_usable(id, true)) {
        os_irq_enable();
        return 0;
    }
    const os_timer_record* t = &os_timer_records[id];
    std::uint16_t result = t->delta;
    if (t->state == OS_TIMER_RUNNING) {
        const bool low_power = in_low_power_list(*t);
        const std::uint32_t sum = sum_through(low_power ? low_power_head : normal_head, t);
        std::uint16_t left = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
        if (low_power) {
            const std::uint16_t elapsed = os_hw_lp_elapsed_ticks();
            left = elapsed >= left ? 0 : static_cast<std::uint16_t>(left - elapsed);
        } else if (sleep_mode.load() != 0) {
            os_hw_timer_elapsed(&left);
            if (part_ms[t->id] != 0 && left != 0) --left;
        }
        result = left;
    }
    os_irq_enable();
    return result;
}

void os_timermsg_remove(os_timer_id id) {
    if (!HOST_CHECK(id < OS_TIMER_AMOUNT)) return;
    os_timer_record* t = &os_timer_records[id];
    if (t->state == OS_TIMER_EXPIRED && (t->flags & OS_TIMER_FLAG_MESSAGE)) pending_remove(t);
}

void os_timer_expired(os_timer_record* timer) {
    if (timer->flags & OS_TIMER_FLAG_MESSAGE) {
        timer->next = kEnd;
        const bool periodic = timer->flags & OS_TIMER_FLAG_PERIODIC;
        const bool pending = timer->state == OS_TIMER_EXPIRED;
        if (timer->owner < OS_TASK_AMOUNT && !(periodic && pending)) os_expired_timer_append(timer->owner, timer);
        if (periodic) os_timer_list_insert(timer, timer->reload);
        if (timer->owner < OS_TASK_AMOUNT) {
            os_task_record& owner = os_task_records[timer->owner];
            if (owner.state == OS_TASK_WAIT_MSG) {
                owner.state = OS_TASK_READY;
                os_task_list_insert(&os_ready_list, &owner);
                os_reschedule_pending_set();
            }
        }
    }
    timer->state = OS_TIMER_EXPIRED;
}

void os_timer_tick() {
    if (normal_head != kEnd) {
        // A head with a part tick of its own is due that part after its
        // whole ticks: an interrupt before then (of an older programming)
        // leaves it in the list.
        const std::uint16_t elapsed = os_hw_timer_elapsed_ms();
        bool due = elapsed >= normal_head->delta * OS_TICK_MS + head_part_ms;
        normal_list_elapse();
        while (due && normal_head != kEnd && normal_head->delta == 0) {
            os_timer_record* t = normal_head;
            normal_head = t->next;
            t->next = kEnd;
            normal_head_taken();
            // A head that took a part is due that part into the tick now.
            due = head_part_ms <= elapsed % OS_TICK_MS;
            os_timer_expired(t);
        }
    }
    if (sleep_mode.load() != 0 && normal_head != kEnd) normal_head_program();
}

void os_timer_tick_sleep() {
    if (low_power_head != kEnd) {
        const std::uint32_t elapsed = os_hw_lp_elapsed_ticks();
        std::uint32_t sum = 0;
        while (low_power_head != kEnd) {
            os_timer_record* t = low_power_head;
            sum += t->delta;
            if (sum > elapsed + 125) {
                t->delta = static_cast<std::uint16_t>(sum - elapsed);
                break;
            }
            low_power_head = t->next;
            t->next = kEnd;
            t->delta = 0;
            os_timer_expired(t);
        }
    }
    os_hw_lp_offset_reset();
}

void os_timer_sleep_mode_set() {
    os_irq_disable();
    sleep_mode.fetch_or(OS_SLEEP_MODE);
    normal_list_elapse();
    // Split in order, keeping every timer's remaining time.
    os_timer_record* old = normal_head;
    const std::uint8_t old_part = head_part_ms;
    normal_head = kEnd;
    low_power_head = kEnd;
    os_timer_record** normal_tail = &normal_head;
    os_timer_record** lp_tail = &low_power_head;
    std::uint32_t sum = 0;
    std::uint32_t normal_sum = 0;
    std::uint32_t lp_sum = 0;
    for (os_timer_record* t = old; t != kEnd;) {
        os_timer_record* next = t->next;
        sum += t->delta;
        t->next = kEnd;
        if (t->flags & OS_TIMER_FLAG_LOW_POWER) {
            t->delta = static_cast<std::uint16_t>(sum - lp_sum);
            lp_sum = sum;
            *lp_tail = t;
            lp_tail = &t->next;
        } else {
            t->delta = static_cast<std::uint16_t>(sum - normal_sum);
            normal_sum = sum;
            *normal_tail = t;
            normal_tail = &t->next;
        }
        t = next;
    }
    // A head that stays the head keeps its part.
    if (normal_head == old) {
        head_part_ms = old_part;
    } else {
        normal_head_taken();
    }
    if (normal_head != kEnd) {
        normal_head_program();
    } else {
        os_hw_timer_reprogram_max();
    }
    os_hw_lp_offset_reset();
    os_hw_sleep_timer_init();
    os_irq_enable();
}

SimWord os_timeoutmsg_ptr(os_timer_id id) {
    if (id < OS_DYNAMIC_TASK_AMOUNT) return dynamic_timers[id].word;
    if (id < OS_TIMER_AMOUNT) return table_row(id).msg;
    return ~static_cast<SimWord>(0);
}

int os_timer_id_get(const char* name) {
    os_fiq_mode_check();
    if (name) {
        const char* const* names = os_kernel_tables_get().timer_names;
        for (os_timer_id id = OS_FIRST_STATIC_TIMER; id < OS_TIMER_AMOUNT; ++id) {
            const char* n = names[id - OS_FIRST_STATIC_TIMER];
            if (n && std::strcmp(n, name) == 0) return id;
        }
        for (os_timer_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
            if (dynamic_timers[id].name && std::strcmp(dynamic_timers[id].name, name) == 0) return id;
        }
    }
    return os_error_notice(OS_ERR_UNKNOWN_ID);
}

const char* os_timer_name_get(os_timer_id id) {
    os_fiq_mode_check();
    if (id < OS_DYNAMIC_TASK_AMOUNT) return dynamic_timers[id].name;
    if (id < OS_TIMER_AMOUNT) return os_kernel_tables_get().timer_names[id - OS_FIRST_STATIC_TIMER];
    os_error_notice(OS_ERR_UNKNOWN_ID);
    return nullptr;
}

int os_dynamic_timer_create(const char* name, std::uint8_t flags, os_task_id owner) {
    os_fiq_mode_check();
    if (!name || !*name) {
        os_error(OS_ERR_NO_NAME);
        return OS_ERR_NO_NAME;
    }
    const os_task_id caller = os_current_task_get();
    for (os_timer_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
        const DynamicTimer& d = dynamic_timers[id];
        if (d.name && std::strcmp(d.name, name) == 0) {
            const os_timer_record& t = os_timer_records[id];
            if (t.flags == flags && t.owner == owner && d.creator == caller) return id;
            os_error(OS_ERR_NAME_IN_USE);
            return OS_ERR_NAME_IN_USE;
        }
    }
    if ((owner > 2 && caller < OS_DYNAMIC_TASK_AMOUNT) ||
        (os_caller_class() == 1 && os_task_class_get(owner) != 1)) {
        os_error(OS_ERR_TIMER_OWNER);
        return OS_ERR_TIMER_OWNER;
    }
    switch (flags) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 7: break;
        default: os_error(OS_ERR_TIMER_TYPE); return OS_ERR_TIMER_TYPE;
    }
    os_irq_disable();
    for (os_timer_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
        DynamicTimer& d = dynamic_timers[id];
        if (d.name) continue;
        d.name = name;
        d.creator = caller;
        d.word = OS_TIMER_MSG_BASE + id;
        record_reset(os_timer_records[id], id, owner, flags);
        os_irq_enable();
        return id;
    }
    os_irq_enable();
    return OS_ERR_NO_DYNAMIC_SLOT;
}

int os_dynamic_timer_delete(os_timer_id id) {
    os_fiq_mode_check();
    if (id >= OS_DYNAMIC_TASK_AMOUNT) {
        os_error(OS_ERR_TIMER_SLOT);
        return OS_ERR_TIMER_SLOT;
    }
    if (!dynamic_timers[id].name) {
        os_error(OS_ERR_UNKNOWN_ID);
        return OS_ERR_UNKNOWN_ID;
    }
    if (os_caller_class() == 1 && os_task_class_get(os_timer_records[id].owner) != 1) {
        os_error(OS_ERR_CLASS);
        return OS_ERR_CLASS;
    }
    os_timer_stop(id);
    os_irq_disable();
    dynamic_timers[id] = {nullptr, 255, ~static_cast<SimWord>(0)};
    record_reset(os_timer_records[id], id, 255, 255);
    os_irq_enable();
    return id;
}

void os_dynamic_timers_of_task_delete(os_task_id task) {
    for (os_timer_id id = 0; id < OS_DYNAMIC_TASK_AMOUNT; ++id) {
        const DynamicTimer& d = dynamic_timers[id];
        if (!d.name || (d.creator != task && os_timer_records[id].owner != task)) continue;
        os_timer_record& t = os_timer_records[id];
        if (t.state == OS_TIMER_RUNNING || (t.flags & OS_TIMER_FLAG_PERIODIC && t.state == OS_TIMER_EXPIRED)) {
            timer_unlink(&t);
        }
        if (t.owner < OS_TASK_AMOUNT) os_expired_timer_unlink(t.owner, &t);
        dynamic_timers[id] = {nullptr, 255, ~static_cast<SimWord>(0)};
        record_reset(t, id, 255, 255);
    }
}
