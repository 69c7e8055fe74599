// The infrared HAL: the choice of driver by speed, transmission of IrLAP
// frames, the receive gate and the hand-over of received frames to
// IRDA_TASK, the physical-layer memory and the transceiver's power.
#include "irda_hal.h"

#include <atomic>
#include <cstring>

#include "host/fatal.h"
#include "hw_accif.h"
#include "hw_io.h"
#include "hw_irq.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "kavo_irda_line.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "simulation.h"
#include "zn.h"

namespace {

namespace reg = kavo_irda_uart;

constexpr std::uint8_t kShutdownPin = 10;

std::uint8_t hal_state = IRDA_HAL_CLOSED;
std::uint16_t hal_speed = 0;
// Touched by the drivers' completions in interrupt context too.
std::atomic<std::uint8_t> rx_allowed{1};
std::atomic<std::uint8_t> tx_gate{1};
std::atomic<std::uint8_t> tx_notify{0};
std::atomic<std::uint8_t*> rx_frame{nullptr};
std::atomic<std::uint16_t> rx_frame_length{0};
std::uint8_t decode_buffer[IRDA_DECODE_CAPACITY];

std::uint8_t* phy_tx_buffer = nullptr;
std::uint8_t* phy_rx_buffers[IRDA_PHY_RX_BUFFERS] = {};
std::uint8_t phy_rx_index = 0;
std::uint8_t phy_power_mode = 0;
std::uint8_t phy_high_speed = 0;
std::uint8_t power_report_last[12] = {};
unsigned power_reports = 0;

// Outside the interrupt: tells IRDA_TASK of the frame and starts the
// turnaround.
void rx_deliver(std::uintptr_t turnaround, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    os_fastmsg_send_no_wait(IRDA_TASK, IRDA_MSG_RX_DONE);
    if (turnaround != 0) os_timer_start(IRDA_MIN_TURN_TIMER, static_cast<std::uint16_t>(turnaround));
}

void report(const char* text) { host::assert_report(text, __FILE__, __LINE__); }

}  // namespace

std::uint8_t irda_hal_tx(irda_frame* frame) {
    if (frame == nullptr) return 0;
    if (frame->bofs == 0 || frame->length > IRLAP_FRAME_MAX ||
        static_cast<unsigned>(frame->start) + frame->length > IRLAP_FRAME_MAX) {
        report("IRDA_HAL: invalid number of BOFS or LAP frame size");
        return 0;
    }
    if (hal_state != IRDA_HAL_SIR && hal_state != IRDA_HAL_MIR) {
        report("IRDA_HAL: invalid state to TX data");
        return 0;
    }
    const std::uint8_t* data = frame->data + frame->start;
    if (hal_state == IRDA_HAL_MIR) return irda_mir_tx(data, frame->length);
    std::uint8_t* buffer = irda_phy_mem_buffer_get(1);
    if (buffer == nullptr) return 0;
    // The encoded frame must fit behind the drivers' offset.
    const unsigned worst = (frame->bofs - 1u) + 1u + 2u * (frame->length + 2u) + 1u;
    if (worst > IRDA_PHY_BUFFER_SIZE - IRDA_PHY_DATA_OFFSET) {
        report("IRDA_HAL: invalid number of BOFS or LAP frame size");
        return 0;
    }
    std::uint8_t* dst = buffer + IRDA_PHY_DATA_OFFSET;
    const std::uint16_t n = sir_frame_encode(static_cast<std::uint8_t>(frame->bofs - 1), data, dst, frame->length);
    return sir_tx_start(dst, n);
}

void irda_hal_tx_done() {
    rx_allowed = 1;
    if (tx_notify) fiq_msg_queue_put(IRDA_TASK, IRDA_TIMER_MSG_BASE + IRDA_DELAY_AFTER_TX_TIMER);
}

void irda_hal_rx_frame(std::uint8_t* buffer, std::uint16_t length) {
    if (!rx_allowed || !tx_gate) return;
    rx_allowed = 0;
    const std::uint16_t turnaround = irlap_vars.min_turnaround;
    if (turnaround != 0) tx_gate = 0;
    rx_frame_length = length;
    rx_frame = buffer;
    fiq_func_queue_put(rx_deliver, turnaround, 0, 0, 0);
}

void irda_hal_rx_process() {
    std::uint8_t* frame = rx_frame.exchange(nullptr);
    const std::uint16_t length = rx_frame_length.exchange(0);
    if (frame == nullptr) {
        rx_allowed = 1;
        return;
    }
    std::uint16_t n = 0;
    if (hal_state == IRDA_HAL_SIR) {
        n = sir_frame_decode(frame, IRDA_DECODE_CAPACITY, decode_buffer, length);
    } else if (hal_state == IRDA_HAL_MIR) {
        n = irda_mir_fcs_check(frame, IRDA_DECODE_CAPACITY, decode_buffer, length);
    }
    if (n == 0) {
        rx_allowed = 1;
        return;
    }
    irlap_rx.s_type = 0;
    irlap_rx.info = nullptr;
    irlap_rx.info_length = 0;
    const std::uint16_t code = irlap_frame_classify(decode_buffer, n);
    if (code == IRLAP_C_I_CMD || code == IRLAP_C_I_RSP) {
        os_fastmsg_send_no_wait(IRDA_TASK, code);
    } else if (code != IRLAP_C_NONE) {
        os_msg_send_no_wait(IRDA_TASK, code);
    } else {
        rx_allowed = 1;
    }
}

void irda_hal_speed_set(std::uint16_t speed) {
    if (speed == IRDA_HAL_SPEED_MIR) {
        if (hal_state != IRDA_HAL_MIR) {
            irda_mir_stop();
            irda_mir_start();
            hal_state = IRDA_HAL_MIR;
        }
    } else if (speed != IRDA_HAL_SPEED_FIR && speed != hal_speed) {
        irda_mir_stop();
        sir_port_init(static_cast<std::uint8_t>(speed));
        hal_state = IRDA_HAL_SIR;
    }
    hal_speed = speed;
}

void irda_hal_rx_restart() {
    if (hal_speed == IRDA_HAL_SPEED_MIR) {
        irda_mir_clock_apply();
    } else if (hal_speed != IRDA_HAL_SPEED_FIR) {
        sir_speed_apply();
    }
}

void irda_hal_wake() {
    simulation_reg_write16(reg::kControlSet, reg::kBlockOn);
    simulation_reg_write16(reg::kMirControlClear, 0xFFFF);
    hal_state = IRDA_HAL_OPEN;
}

void irda_hal_close() {
    irda_mir_stop();
    irda_phy_close();
    hal_state = IRDA_HAL_CLOSED;
    // No driver runs any more: the next speed set starts one whatever the
    // speed.
    hal_speed = 0;
}

void irda_hal_timer() {
    if (hal_state != IRDA_HAL_MIR) return;
    // The receive watch has nothing to do in this system.
    os_timer_start(IRDA_HAL_TIMER, 80);
}

void irda_watchdog_start() { os_timer_start(IRDA_WATCHDOG_TIMER, 200); }

void irda_hal_rx_enable(std::uint8_t on) { rx_allowed = on ? 1 : 0; }

std::uint8_t irda_hal_state_get() { return hal_state; }
std::uint16_t irda_hal_speed_get() { return hal_speed; }
std::uint8_t irda_hal_tx_allowed() { return tx_gate; }
void irda_hal_tx_gate_set(std::uint8_t open) { tx_gate = open ? 1 : 0; }

// ---- Controls of the HAL used with the SIR driver ----

void irda_hal_tx_notify_set(std::uint8_t on) { tx_notify = on ? 1 : 0; }

std::uint8_t irda_hal_power_up() {
    irda_trace(IRDA_HAL_TRACE_POWER_UP);
    if (hal_state != IRDA_HAL_CLOSED) return 0;
    const std::uint8_t opened = irda_phy_open();
    if (opened) hal_state = IRDA_HAL_OPEN;
    return opened;
}

void irda_hal_speed_reset() {
    irda_trace(IRDA_HAL_TRACE_SPEED_RESET);
    hal_speed = 0;
    irda_hal_speed_set(SIR_SPEED_9600);
    irlap_min_turnaround_set(0);
}

// ---- Physical layer ----

std::uint8_t irda_phy_open() {
    if (!irda_phy_mem_open()) return 0;
    simulation_reg_write16(reg::kControlSet, reg::kBlockOn);
    hw_int_disable();
    hw_io_pin_mode_set(kShutdownPin, HW_IO_OUTPUT);
    hw_io_pin_set(kShutdownPin, HW_IO_OFF);
    hw_int_enable();
    rx_allowed = 1;
    tx_gate = 1;
    return 1;
}

void irda_phy_close() {
    irda_phy_power_report(0);
    simulation_reg_write16(reg::kControlClear, 0xFFFF);
    // No transfer may run into the buffers about to be freed, and no frame
    // in them may wait for IRDA_TASK.
    sir_port_release();
    irda_mir_stop();
    rx_frame = nullptr;
    rx_frame_length = 0;
    irda_phy_mem_close();
    hw_int_disable();
    hw_io_pin_mode_set(kShutdownPin, HW_IO_OUTPUT);
    hw_io_pin_set(kShutdownPin, HW_IO_ON);
    hw_int_enable();
}

std::uint8_t irda_phy_mem_open() {
    if (phy_tx_buffer != nullptr) report("\"Invalid irda_driver_tx_buffer\" == NULL");
    bool rx_left = false;
    for (std::uint8_t* b : phy_rx_buffers) rx_left = rx_left || b != nullptr;
    if (rx_left) report("\"Invalid irda_driver_rx_buffer\" == NULL");
    // Buffers still held are kept rather than lost.
    if (phy_tx_buffer == nullptr) phy_tx_buffer = static_cast<std::uint8_t*>(os_block_alloc(IRDA_PHY_BUFFER_SIZE));
    bool ok = phy_tx_buffer != nullptr;
    for (std::uint8_t*& b : phy_rx_buffers) {
        if (b == nullptr) b = static_cast<std::uint8_t*>(os_block_alloc(IRDA_PHY_BUFFER_SIZE));
        ok = ok && b != nullptr;
    }
    if (!ok) {
        irda_phy_mem_close();
        return 0;
    }
    phy_rx_index = 0;
    return 1;
}

void irda_phy_mem_close() {
    if (phy_tx_buffer != nullptr) os_block_dealloc(phy_tx_buffer);
    phy_tx_buffer = nullptr;
    for (std::uint8_t*& b : phy_rx_buffers) {
        if (b != nullptr) os_block_dealloc(b);
        b = nullptr;
    }
    phy_rx_index = 0;
}

std::uint8_t* irda_phy_mem_buffer_get(std::uint8_t transmit) {
    if (transmit) return phy_tx_buffer;
    std::uint8_t* b = phy_rx_buffers[phy_rx_index];
    phy_rx_index = static_cast<std::uint8_t>((phy_rx_index + 1) % IRDA_PHY_RX_BUFFERS);
    return b;
}

void irda_phy_power_report(std::uint8_t mode) {
    std::uint8_t level;
    switch (mode) {
        case 0: level = 0; break;
        case 3: level = 75; break;
        case 4:
        case 5: level = 100; break;
        default:
            mode = 4;
            level = 100;
            break;
    }
    phy_power_mode = mode;
    const std::uint8_t message[12] = {0, 0, 0, 0x17, 6, 0, 0, 0, 0, 0x19, 4, level};
    std::memcpy(power_report_last, message, sizeof message);
    ++power_reports;
    std::uint8_t* m = kmf_block_alloc(12, false);
    if (m == nullptr) return;
    std::memcpy(m, message, sizeof message);
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
}

std::uint8_t irda_phy_power_mode_get() { return phy_power_mode; }
void irda_phy_high_speed_set(std::uint8_t on) { phy_high_speed = on ? 1 : 0; }
std::uint8_t irda_phy_high_speed_get() { return phy_high_speed; }

std::uint16_t irda_hal_rx_pending(const std::uint8_t** buffer) {
    std::uint8_t* const frame = rx_frame.load();
    if (buffer != nullptr) *buffer = frame;
    return frame == nullptr ? 0 : rx_frame_length.load();
}

unsigned irda_phy_power_report_last(std::uint8_t* message) {
    if (message != nullptr) std::memcpy(message, power_report_last, sizeof power_report_last);
    return power_reports;
}
