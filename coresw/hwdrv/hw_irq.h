// The interrupt controller driver: source numbering, the IRQ and FIQ
// priority slot tables, the IRQ dispatcher and the lock, mask and clear
// operations on the CTSI interrupt controller.
#pragma once

#include <cstdint>

constexpr int HW_IRQ_ID_OFFSET = 1023;
constexpr int HW_IRQ_AMOUNT = 1092;
constexpr int HW_FIQ_ID_AMOUNT = 24;
constexpr int MAX_IRQ_HANDLERS = 26;
constexpr int MAX_FIQ_HANDLERS = 16;
constexpr int HW_IRQ_GROUPS = 7;

using hw_irq_handler = void (*)(void);
using hw_fiq_handler = void (*)(int slot);

// A source's group and bit.
struct hw_irq_source {
    std::uint32_t mask;
    std::uint8_t group;
};
// The entry of a source id (IRQ ids 1024..1091 or FIQ-capable ids 0..23);
// null for an id outside both tables.
const hw_irq_source* hw_irq_source_get(int int_id);

void hw_irq_dispatch();
// True while a source with a handler has its status set and is unmasked:
// the IRQ line is asserted.
bool hw_irq_source_pending();
// The fast-interrupt dispatcher: runs, lowest slot first, every registered
// FIQ handler whose source is pending and enabled (handing it its slot
// index) until a full scan finds none. The runtime's FIQ task calls it.
void fiq_dispatch();
// Handler calls made by fiq_dispatch so far.
std::uint32_t fiq_dispatch_count();
hw_irq_handler hw_irq_handler_register(int priority, hw_irq_handler handler, int int_id);
hw_fiq_handler hw_fiq_handler_register(int priority, hw_fiq_handler handler, int int_id);

void hw_irq_clear(int int_id);
void hw_irq_enable(int int_id);
void hw_irq_disable(int int_id);
int hw_irq_pending(int int_id);

void hw_int_lock();
void hw_int_unlock();
void hw_int_disable();
void hw_int_enable();
void hw_fiq_lock();
void hw_fiq_unlock();
void hw_fiq_disable();
void hw_fiq_enable();
// The commands 2 and 1 of the IRQ mode register (nothing uses them).
void hw_int_mode_2();
void hw_int_mode_1();

void hw_irq_dump();
// The empty hook that a kernel task entry calls once.
void hw_irq_empty_hook();

// Test hook: empties both slot tables.
void hw_irq_tables_clear_for_test();
