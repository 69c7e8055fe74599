// Trace table of the CTSI block: the standard trace of every register, and
// the effects that follow the trace step (interrupts raised, timer commands,
// counter reads).
#include <atomic>

#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "SimOS.h"
#include "accif.h"
#include "ctsi.h"
#include "host/clock.h"
#include "kavo_trace.h"

namespace {

std::uint32_t real_runtime_ms() {
    std::uint32_t ms = 0;
    OSQueryCurrentTime(&ms);
    return ms;
}
std::uint32_t real_host_ms() { return static_cast<std::uint32_t>(host::monotonic_ms()); }

std::atomic<CtsiClock> runtime_clock{real_runtime_ms};
std::atomic<CtsiClock> host_clock{real_host_ms};

// The last arming of the MCU timer: number in the high 32 bits, ticks in the
// low 16, in one word so that a reader never gets the ticks of one arming
// with the number of another.
std::atomic<std::uint64_t> mcu_arming{0};

void timer_command(std::uint8_t command, std::uint8_t timer, std::uint16_t ticks) {
    // A command that the mailbox refuses is lost; the timer keeps its state.
    OSMboxWrite(MCUTimerMailbox, mcu_timer_command(command, timer), ticks, 0);
}

void raise_irq() { kavo_interrupt_raise(IRQInterruptHandle, 1); }

constexpr AsicRegisterHandler ctsi_trace = asic_standard_trace<CtsiBlock>;

// CTSIMCUIMSR3: masking source 1031 stops the low-power tick.
void ctsi_trace_mcuimsr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type == ASIC_WRITE && (asic_low16(value) & CTSI_IIDR3_SLEEP_TIMER))
        timer_command(MCU_TIMER_CMD_STOP, MCU_TIMER_SLEEP, 0);
}

// CTSIMCUIMCR3: unmasking exactly one software interrupt source raises it;
// unmasking source 1031 starts the low-power tick.
void ctsi_trace_mcuimcr3(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type != ASIC_WRITE) return;
    if (asic_low16(value) & CTSI_IIDR3_SLEEP_TIMER)
        timer_command(MCU_TIMER_CMD_START, MCU_TIMER_SLEEP, MCU_TIMER_SLEEP_TICKS);
    switch (asic_low16(value)) {
        case 0x0800:
        case 0x1000:
        case 0x2000:
        case 0x4000: raise_irq(); break;
        default: break;
    }
}

// CTSIMCUCCSR1: setting the call timer bit alone starts the call timer with
// the period of CTSICTCWCR.
void ctsi_trace_mcuccsr1(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type != ASIC_WRITE || asic_low16(value) != CTSI_CALL_TIMER_BIT) return;
    const double period = static_cast<double>(asic_cell_get(CTSICTCWCR)) / 5.0 / 1000.0;
    timer_command(MCU_TIMER_CMD_START, MCU_TIMER_CALL, static_cast<std::uint16_t>(period));
}

// CTSIMCUCCCR1: clearing the call timer bit alone stops the call timer.
void ctsi_trace_mcucccr1(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type != ASIC_WRITE || asic_low16(value) != CTSI_CALL_TIMER_BIT) return;
    timer_command(MCU_TIMER_CMD_STOP, MCU_TIMER_CALL, 0);
}

// CTSIIIDR5: every write raises the IRQ.
void ctsi_trace_iidr5(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type == ASIC_WRITE) raise_irq();
}

// CTSIIIDR2: acknowledging the YBUS receive bit lets the receiver present
// its next queued value.
void ctsi_trace_iidr2(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type == ASIC_WRITE && (asic_low16(value) & CTSI_IIDR2_YBUS_RX)) accif_ybus_rx_present_next();
}

// CTSIMTPCR: a read takes the host's tick count; the trace shows the value
// from before.
void ctsi_trace_mtpcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type == ASIC_READ) {
        const auto now = static_cast<std::uint16_t>(ctsi_host_ms() % 256u);
        address->store(now);
        *value = now;
    } else if (type == ASIC_WRITE) {
        asic_refuse(type, address, value);
    }
}

// The counter as this thread last read it. The kernel reads the counter and
// writes the compare value from it; the register cell holds the last read of
// any thread (a test's or the host's clock read in between), and a compare
// measured against a later read than the writer's own wrapped to a span of
// some 65 s, which held every timer of the phone back.
struct CounterRead {
    bool made = false;
    std::uint16_t value = 0;
};
thread_local CounterRead own_counter_read;

// CTSIMTCR: a read takes the runtime time in milliseconds.
void ctsi_trace_mtcr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type != ASIC_READ) return;
    const auto now = static_cast<std::uint16_t>(ctsi_runtime_ms() % CTSI_MT_COUNTER_PERIOD_MS);
    address->store(now);
    *value = now;
    own_counter_read = {true, now};
}

// CTSIMTITR: a write arms the MCU timer for compare minus counter ticks,
// the counter as the writing thread read it (the cell's value when it has
// read none).
void ctsi_trace_mtitr(std::uint32_t type, AsicCell* address, std::uint32_t* value) {
    ctsi_trace(type, address, value);
    if (type != ASIC_WRITE) return;
    const std::uint16_t counter =
        own_counter_read.made ? own_counter_read.value : static_cast<std::uint16_t>(asic_cell_get(CTSIMTCR));
    const auto ticks = static_cast<std::uint16_t>(asic_low16(value) - counter);
    std::uint64_t before = mcu_arming.load();
    for (;;) {
        auto number = static_cast<std::uint32_t>(before >> 32) + 1;
        if (number == 0) number = 1;
        if (mcu_arming.compare_exchange_weak(before, (static_cast<std::uint64_t>(number) << 32) | ticks)) break;
    }
    timer_command(MCU_TIMER_CMD_START, MCU_TIMER_MCU, ticks);
}

}  // namespace

constexpr AsicHandlerTable<CTSI_SLOTS> kavo_ctsi_table = [] {
    AsicHandlerTable<CTSI_SLOTS> table = asic_trace_table<CtsiBlock>();
    table[asic_entry(0x010)] = ctsi_trace_mcuimsr3;
    table[asic_entry(0x012)] = ctsi_trace_mcuimcr3;
    table[asic_entry(0x030)] = ctsi_trace_mcuccsr1;
    table[asic_entry(0x032)] = ctsi_trace_mcucccr1;
    table[asic_entry(0x0BA)] = ctsi_trace_iidr2;
    table[asic_entry(0x104)] = ctsi_trace_iidr5;
    table[asic_entry(0x112)] = ctsi_trace_mtpcr;
    table[asic_entry(0x116)] = ctsi_trace_mtcr;
    table[asic_entry(0x118)] = ctsi_trace_mtitr;
    return table;
}();

void ctsi_clocks_set(CtsiClock runtime_ms, CtsiClock host_ms) {
    runtime_clock.store(runtime_ms ? runtime_ms : real_runtime_ms);
    host_clock.store(host_ms ? host_ms : real_host_ms);
}

CtsiMcuArming ctsi_mcu_timer_arming() {
    const std::uint64_t word = mcu_arming.load();
    return {static_cast<std::uint32_t>(word >> 32), static_cast<std::uint16_t>(word & 0xFFFF)};
}

std::uint32_t ctsi_runtime_ms() { return runtime_clock.load()(); }
std::uint32_t ctsi_host_ms() { return host_clock.load()(); }
