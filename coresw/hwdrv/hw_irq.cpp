// Interrupt controller driver on the CTSI block.
#include "hw_irq.h"

#include <array>
#include <atomic>

#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "simulation.h"

namespace {

constexpr std::uint16_t CTSI_ARR_BUSY = 0x0200;
constexpr std::uint16_t MODE_LOCK = 16;
constexpr std::uint16_t MODE_RELEASE_ONE = 8;
constexpr std::uint16_t MODE_RELEASE_ALL = 4;

struct GroupRegisters {
    AsicCell* identification;
    AsicCell* mask_set;
    AsicCell* mask_clear;
};
constexpr GroupRegisters kGroups[HW_IRQ_GROUPS] = {
    {CTSIIIDR1, CTSIMCUIMSR1, CTSIMCUIMCR1}, {CTSIIIDR2, CTSIMCUIMSR2, CTSIMCUIMCR2},
    {CTSIIIDR3, CTSIMCUIMSR3, CTSIMCUIMCR3}, {CTSIIIDR4, CTSIMCUIMSR4, CTSIMCUIMCR4},
    {CTSIIIDR5, CTSIMCUIMSR5, CTSIMCUIMCR5}, {CTSIIIDR6, CTSIMCUIMSR6, CTSIMCUIMCR6},
    {CTSIIIDR7, CTSIMCUIMSR7, CTSIMCUIMCR7},
};

constexpr std::array<hw_irq_source, HW_FIQ_ID_AMOUNT> make_fiq_sources() {
    std::array<hw_irq_source, HW_FIQ_ID_AMOUNT> t{};
    for (int id = 0; id < 12; ++id) t[id] = {0x0800u >> id, 0};
    for (int id = 12; id < 24; ++id) t[id] = {0x0800u >> (id - 12), 1};
    return t;
}

constexpr std::array<hw_irq_source, HW_IRQ_AMOUNT - 1024> make_irq_sources() {
    std::array<hw_irq_source, HW_IRQ_AMOUNT - 1024> t{};
    for (int id = 1024; id <= 1039; ++id) t[id - 1024] = {0x8000u >> (id - 1024), 2};
    for (int id = 1040; id <= 1048; ++id) t[id - 1024] = {0x0100u >> (id - 1040), 3};
    for (int id = 1049; id <= 1064; ++id) t[id - 1024] = {0x8000u >> (id - 1049), 4};
    for (int id = 1065; id <= 1076; ++id) t[id - 1024] = {0x2000u >> (id - 1065), 5};
    t[1077 - 1024] = {0x0001u, 5};
    for (int id = 1078; id <= 1091; ++id) t[id - 1024] = {0x2000u >> (id - 1078), 6};
    return t;
}

constexpr auto kFiqSources = make_fiq_sources();
constexpr auto kIrqSources = make_irq_sources();

struct IrqSlot {
    hw_irq_handler func;
    const hw_irq_source* source;
};
struct FiqSlot {
    hw_fiq_handler func;
    const hw_irq_source* source;
};

// Written by phone tasks under hw_int_disable and read by the dispatcher in
// interrupt context, which never runs at the same time.
IrqSlot irq_priorities[MAX_IRQ_HANDLERS];
FiqSlot fiq_priorities[MAX_FIQ_HANDLERS];
// The last pending-and-enabled bits read per group.
std::uint32_t group_cache[HW_IRQ_GROUPS];

void wait_not_busy() {
    while (simulation_reg_read16(CTSIARR) & CTSI_ARR_BUSY) {
    }
}

void mode_command(AsicCell* reg, std::uint16_t command, bool wait) {
    simulation_reg_write16(reg, command);
    if (wait) wait_not_busy();
}

}  // namespace

const hw_irq_source* hw_irq_source_get(int int_id) {
    if (int_id & 0x400) {
        const int index = int_id - 1024;
        if (index < 0 || index >= static_cast<int>(kIrqSources.size())) return nullptr;
        return &kIrqSources[static_cast<std::size_t>(index)];
    }
    if (int_id < 0 || int_id >= HW_FIQ_ID_AMOUNT) return nullptr;
    return &kFiqSources[static_cast<std::size_t>(int_id)];
}

namespace {

// One dispatch over a slot table: the lowest slot whose source is pending and
// enabled runs, then the scan starts again with every group read afresh; a
// scan that runs nothing ends it. A group's registers are read at most once
// per scan. Returns the number of handlers run.
template <typename Slot, std::size_t N, typename Call>
unsigned dispatch_slots(Slot (&slots)[N], Call call) {
    unsigned runs = 0;
    for (;;) {
        bool read[HW_IRQ_GROUPS] = {};
        bool fired = false;
        for (std::size_t i = 0; i < N && !fired; ++i) {
            const Slot& slot = slots[i];
            if (!slot.source) continue;
            const std::uint8_t g = slot.source->group;
            if (!read[g]) {
                group_cache[g] = simulation_reg_read16(kGroups[g].identification) &
                                 simulation_reg_read16(kGroups[g].mask_clear);
                read[g] = true;
            }
            if (group_cache[g] & slot.source->mask) {
                HOST_ASSERT((int)(slot.func != nullptr));
                call(slot, static_cast<int>(i));
                ++runs;
                fired = true;
            }
        }
        if (!fired) return runs;
    }
}

std::atomic<std::uint32_t> fiq_dispatch_runs{0};

}  // namespace

bool hw_irq_source_pending() {
    for (const IrqSlot& slot : irq_priorities) {
        if (!slot.func || !slot.source) continue;
        const GroupRegisters& g = kGroups[slot.source->group];
        if (simulation_reg_read16(g.identification) & simulation_reg_read16(g.mask_clear) & slot.source->mask) return true;
    }
    return false;
}

void hw_irq_dispatch() {
    dispatch_slots(irq_priorities, [](const IrqSlot& slot, int) { slot.func(); });
}

void fiq_dispatch() {
    const unsigned runs = dispatch_slots(fiq_priorities, [](const FiqSlot& slot, int index) { slot.func(index); });
    fiq_dispatch_runs.fetch_add(runs, std::memory_order_relaxed);
}

std::uint32_t fiq_dispatch_count() { return fiq_dispatch_runs.load(std::memory_order_relaxed); }

hw_irq_handler hw_irq_handler_register(int priority, hw_irq_handler handler, int int_id) {
    HOST_ASSERT(priority >= 0 && priority < MAX_IRQ_HANDLERS);
    HOST_ASSERT(int_id > (int)HW_IRQ_ID_OFFSET && int_id < HW_IRQ_AMOUNT);
    hw_int_disable();
    IrqSlot& slot = irq_priorities[priority];
    const hw_irq_handler previous = slot.func;
    if (previous) hw_vexo_puts("Duplicate IRQ handler registration?", HW_VEXO_CHANNEL_INTERRUPT);
    slot.func = handler;
    slot.source = hw_irq_source_get(int_id);
    hw_int_enable();
    return previous;
}

hw_fiq_handler hw_fiq_handler_register(int priority, hw_fiq_handler handler, int int_id) {
    HOST_ASSERT(priority >= 0 && priority < MAX_FIQ_HANDLERS);
    hw_fiq_disable();
    FiqSlot& slot = fiq_priorities[priority];
    const hw_fiq_handler previous = slot.func;
    slot.func = handler;
    slot.source = hw_irq_source_get(int_id);
    hw_fiq_enable();
    return previous;
}

void hw_irq_clear(int int_id) {
    const hw_irq_source* s = hw_irq_source_get(int_id);
    if (!HOST_CHECK(s != nullptr)) return;
    simulation_reg_write16(kGroups[s->group].identification, static_cast<std::uint16_t>(s->mask));
    wait_not_busy();
}

void hw_irq_enable(int int_id) {
    const hw_irq_source* s = hw_irq_source_get(int_id);
    if (!HOST_CHECK(s != nullptr)) return;
    simulation_reg_write16(kGroups[s->group].mask_clear, static_cast<std::uint16_t>(s->mask));
}

void hw_irq_disable(int int_id) {
    const hw_irq_source* s = hw_irq_source_get(int_id);
    if (!HOST_CHECK(s != nullptr)) return;
    simulation_reg_write16(kGroups[s->group].mask_set, static_cast<std::uint16_t>(s->mask));
    wait_not_busy();
}

int hw_irq_pending(int int_id) {
    const hw_irq_source* s = hw_irq_source_get(int_id);
    if (!HOST_CHECK(s != nullptr)) return 0;
    return (simulation_reg_read16(kGroups[s->group].identification) & s->mask) ? 1 : 0;
}

void hw_int_lock() { mode_command(CTSIMCUIMMR, MODE_LOCK, true); }
void hw_int_unlock() { mode_command(CTSIMCUIMMR, MODE_RELEASE_ALL, false); }
void hw_int_disable() { mode_command(CTSIMCUIMMR, MODE_LOCK, true); }
void hw_int_enable() { mode_command(CTSIMCUIMMR, MODE_RELEASE_ONE, false); }
void hw_fiq_lock() { mode_command(CTSIMCUFMMR, MODE_LOCK, true); }
void hw_fiq_unlock() { mode_command(CTSIMCUFMMR, MODE_RELEASE_ALL, false); }
void hw_fiq_disable() { mode_command(CTSIMCUFMMR, MODE_LOCK, true); }
void hw_fiq_enable() { mode_command(CTSIMCUFMMR, MODE_RELEASE_ONE, false); }
void hw_int_mode_2() { mode_command(CTSIMCUIMMR, 2, false); }
void hw_int_mode_1() { mode_command(CTSIMCUIMMR, 1, false); }

void hw_irq_dump() {
    std::uint16_t record[5];
    for (int pass = 0; pass < 3; ++pass) {
        for (int g = 2; g < HW_IRQ_GROUPS; ++g) {
            const GroupRegisters& r = kGroups[g];
            std::uint16_t v = 0;
            switch (pass) {
                case 0: v = simulation_reg_read16(r.mask_set); break;
                case 1: v = simulation_reg_read16(r.identification); break;
                default:
                    v = static_cast<std::uint16_t>(simulation_reg_read16(r.identification) &
                                                   simulation_reg_read16(r.mask_clear));
                    break;
            }
            record[g - 2] = v;
        }
        hw_vexo_write(0, sizeof record, record, HW_VEXO_CHANNEL_INTERRUPT);
    }
    for (const IrqSlot& slot : irq_priorities) {
        hw_vexo_write(0, sizeof slot, &slot, HW_VEXO_CHANNEL_INTERRUPT);
    }
}

void hw_irq_empty_hook() {}

void hw_irq_tables_clear_for_test() {
    for (IrqSlot& s : irq_priorities) s = {};
    for (FiqSlot& s : fiq_priorities) s = {};
}

