// Board start-up, reset and sleep.
#include "hw_board.h"

#include <atomic>
#include <cstdio>

#include "mon_prod.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "host/sync.h"
#include "host/thread.h"
#include "hw_audio.h"
#include "hw_delay.h"
#include "hw_irq.h"
#include "hw_kbd.h"
#include "hw_kxp.h"
#include "kavo_cpu.h"
#include "kavo_lcd_color.h"
#include "kavo_ports.h"
#include "pll.h"
#include "simulation.h"
#include "sti.h"

namespace {

constexpr std::uint16_t kConfirm = 2;
constexpr std::uint16_t kResetCommandSoftware = 8;
constexpr std::uint16_t kResetCommand = 4;
constexpr std::uint16_t kArrStoredReason = 0x000C;
constexpr std::uint16_t kArrWatchdog = 0x0002;
constexpr std::uint16_t kArrBusy = 0x0200;
constexpr std::uint16_t kStiReady = 0x0100;
constexpr unsigned kStiPolls = 1024;
constexpr unsigned kResetDelaySteps = 1024;
constexpr std::uint16_t kNestingCommand2 = 2;
constexpr std::uint16_t kNestingReleaseAll = 4;
constexpr std::uint32_t kPowerKeyPollMs = 10;
constexpr std::uint32_t kPowerOffWaitUs = 200;
constexpr std::uint32_t kCalibrationStart = 32;
constexpr std::uint32_t kCalibrationStepUs = 32;
constexpr std::uint8_t kLcdRefreshOn = 111;
constexpr std::uint8_t kPowerHoldReg = 25;
constexpr std::uint16_t kPowerHoldBit = 0x0400;
constexpr std::uint16_t kResetStatusTraceId = 0x90;

// The clock of each clock setting 1 to 6.
constexpr std::uint32_t kClockHz[] = {13000000, 9720000, 16800000, 9600000, 19200000, 16200000};

std::atomic<std::uint8_t> stored_reason{0};
std::atomic<std::uint32_t> forbid_bits{0};
std::atomic<std::uint32_t> calibration{kCalibrationStart};
std::atomic<bool> service_started{false};
std::atomic<std::uint16_t> startup_flags{1};
std::atomic<std::uint8_t> acc_start_byte{0};
std::atomic<std::uint8_t> acc_counter{0};
std::atomic<hw_board_observer> reset_observer{nullptr};
std::atomic<hw_board_observer> power_off_observer{nullptr};

void field(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}

std::uint16_t system_bits(std::uint8_t system) {
    switch (system) {
        case HW_GSM:
        case HW_WCDMA: return 0x40;
        case HW_DAMPS: return 0x20;
        case HW_PDC:
        case HW_TETRA: return 0x10;
        default: return 0x08;
    }
}

void sti_ready_wait() {
    for (unsigned i = 0; i < kStiPolls; ++i) {
        if (simulation_reg_read16(sti::STICR0) & kStiReady) return;
    }
}

void steps_count(unsigned steps) {
    [[maybe_unused]] volatile unsigned sink = 0;
    for (unsigned i = 0; i < steps; ++i) sink = i;
}

// The phone has ended: the calling thread waits for good without using the
// processor.
[[noreturn]] void park() {
    host::Event never(true);
    for (;;) never.wait();
}

void sleep_hook(bool deep) {
    if (deep) simulation_reg_write16(CTSIMCUCCSR1, 0x20);
    simulation_reg_write16(CTSIMCUCCCR1, 0x10);
    steps_count(64);
    while (!(simulation_reg_read16(mcupll::PLLCR) & 0x0001)) {
    }
}

}  // namespace

// ---- Start-up ----

void hw_init(std::uint8_t phase) {
    switch (phase) {
        case 0:
            kavo_lcd_detect();
            mon_ppc_start();
            hw_lm4851_init();
            break;
        case 1:
            hw_kbd_init();
            kavo_lcd_control(kLcdRefreshOn);
            hw_kxp_board_check_a();
            hw_kxp_board_check_b();
            hw_lm4851_init();
            break;
        case 2: break;
        default: HOST_CHECK(0); break;
    }
}

void hw_startup_confirm() {
    simulation_reg_write16(CTSISSSR, kConfirm);
    field(kPowerHoldReg, kPowerHoldBit, 1);
}

std::uint16_t hw_startup_flags_get() { return startup_flags.load(); }

std::uint8_t hw_acc_start_byte_get() {
    acc_counter.store(0);
    return acc_start_byte.load();
}

void hw_irq_service_start() { service_started.store(true); }
bool hw_irq_service_started() { return service_started.load(); }

// ---- Reset and power-off ----

void hw_reset_generate(std::uint8_t reason) {
    cpu_interrupts_off();
    stored_reason.store(reason);
    hw_vexo_puts("hw_reset_generate", HW_VEXO_CHANNEL_NO_OS);
    hw_vexo_write(0, sizeof reason, &reason, HW_VEXO_CHANNEL_NO_OS);
    steps_count(kResetDelaySteps);
    sti_ready_wait();
    simulation_reg_write16(CTSIARR, reason == HW_RESET_SOFTWARE ? kResetCommandSoftware : kResetCommand);
    char text[64];
    std::snprintf(text, sizeof text, "The phone reset itself (reason %u).", static_cast<unsigned>(reason));
    // The phone ends here: its stores are written back first.
    SimPhone().storageCheckpoint();
    Device_Warning(text);
    if (hw_board_observer observer = reset_observer.load()) observer(reason);
    park();
}

std::uint8_t hw_reset_reason_get() {
    const std::uint16_t arr = simulation_reg_read16(CTSIARR);
    if (arr & kArrStoredReason) return stored_reason.load();
    return (arr & kArrWatchdog) ? HW_RESET_WATCHDOG : 0;
}

std::uint8_t hw_reset_marker_get() { return 0; }

void hw_reset_status_clear() { simulation_reg_write16(CTSIARR, 0); }

void hw_power_off(std::uint8_t wait_for_key) {
    field(8, 0x0008, 0);
    hw_delay_us(kPowerOffWaitUs);
    cpu_interrupts_off();
    simulation_reg_write16(CTSISWDCR, 255);
    field(18, 0x003F, 0);
    if (hw_board_observer observer = power_off_observer.load()) observer(wait_for_key);
    if (wait_for_key == 1) {
        while (hw_power_key_pressed()) host::sleep_ms(kPowerKeyPollMs);
        field(18, 0x003F, 32);
        hw_reset_generate(HW_RESET_POWER_OFF);
    }
    SimPhone().storageCheckpoint();
    Device_Warning("The phone switched itself off.");
    park();
}

// ---- Sleep ----

void hw_sleep_enter(std::uint8_t deep) {
    for (AsicCell* reg : {CTSIMCUIMMR, CTSIMCUFMMR}) {
        simulation_reg_write16(reg, kNestingCommand2);
        simulation_reg_write16(reg, kNestingReleaseAll);
    }
    while (simulation_reg_read16(CTSIARR) & kArrBusy) {
    }
    hw_vexo_puts(deep ? "Deep sleep" : "Light sleep", HW_VEXO_CHANNEL_NO_OS);
    sti_ready_wait();
    sleep_hook(deep != 0);
    cpu_mode_reset();
}

void hw_sleep_forbid_set(std::uint32_t bits) { forbid_bits.fetch_or(bits); }
void hw_sleep_forbid_clear(std::uint32_t bits) { forbid_bits.fetch_and(~bits); }
int hw_sleep_allowed() { return forbid_bits.load() == 0 ? 1 : 0; }
std::uint32_t hw_sleep_forbid_bits_get() { return forbid_bits.load(); }

// ---- System type and clock ----

std::uint8_t hw_system_type_set(std::uint8_t system) {
    if (!HOST_CHECK(system == HW_GSM || system == HW_DAMPS || system == HW_PDC || system == HW_CDMA ||
                    system == HW_WCDMA || system == HW_TETRA)) {
        return 0;
    }
    kavo_system_type_store(system);
    hw_int_disable();
    const std::uint16_t old = simulation_reg_read16(CTSISSSR);
    simulation_reg_write16(CTSISSSR, static_cast<std::uint16_t>((old & 0xFF87) | system_bits(system)));
    hw_int_enable();
    return 1;
}

std::uint32_t hw_system_clock_hz_get() {
    const std::uint8_t setting = hw_misc_clock_mode_get();
    return setting >= 1 && setting <= 6 ? kClockHz[setting - 1] : 0;
}

// ---- Delay calibration and traces ----

void hw_delay_calibrate() {
    hw_int_disable();
    hw_fiq_disable();
    calibration.store(kCalibrationStart);
    const std::uint32_t period = simulation_reg_read16(CTSIMTPLR);
    const std::uint32_t start = simulation_reg_read16(CTSIMTPCR);
    std::uint32_t rounds = 0;
    std::uint32_t elapsed = 0;
    while (elapsed < period / 2) {
        hw_delay_us(kCalibrationStepUs);
        ++rounds;
        const std::uint32_t count = simulation_reg_read16(CTSIMTPCR);
        elapsed = start >= count ? start - count : start + period + 1 - count;
    }
    hw_fiq_enable();
    hw_int_enable();
    // No count passed: the value stays as it was.
    if (elapsed != 0) calibration.store(rounds * 64 / elapsed);
}

std::uint32_t hw_delay_calibration_get() { return calibration.load(); }

void hw_reset_status_trace() {
    hw_vexo_puts("Reset, ctsi.CTSIARR, kxp.KXPStatusR", HW_VEXO_CHANNEL_NO_OS);
    const std::uint16_t record[2] = {simulation_reg_read16(CTSIARR), hw_kxp_bits_read(hw_kxp_field(31, 0xFFFF))};
    hw_vexo_write(kResetStatusTraceId, sizeof record, record, HW_VEXO_CHANNEL_NO_OS);
}

std::uint16_t hw_mcu_timer_control_get() { return simulation_reg_read16(CTSIMTCR); }
std::uint16_t hw_mcu_timer_count_get() { return simulation_reg_read16(CTSIMTPCR); }
void hw_board_delay_us(std::uint32_t microseconds) { hw_delay_us(microseconds); }

std::uint8_t hw_address_internal(const void*) { return 0; }
std::uint8_t hw_address_in_ram(const void*) { return 0; }
std::uint8_t hw_address_in_flash(const void*) { return 0; }

// ---- Observers and test hooks ----

void hw_reset_observer_set(hw_board_observer observer) { reset_observer.store(observer); }
void hw_power_off_observer_set(hw_board_observer observer) { power_off_observer.store(observer); }
void hw_startup_flags_set_for_test(std::uint16_t flags) { startup_flags.store(flags); }
void hw_acc_start_byte_set_for_test(std::uint8_t value) { acc_start_byte.store(value); }
void hw_reset_reason_store_for_test(std::uint8_t reason) { stored_reason.store(reason); }

void hw_board_reset_for_test() {
    stored_reason.store(0);
    forbid_bits.store(0);
    calibration.store(kCalibrationStart);
    service_started.store(false);
    startup_flags.store(1);
    acc_start_byte.store(0);
    acc_counter.store(0);
    reset_observer.store(nullptr);
    power_off_observer.store(nullptr);
}
