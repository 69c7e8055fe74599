// Keyboard matrix and power key.
#include "hw_kbd.h"

#include "ctsi.h"
#include "hw_board.h"
#include "hw_call_timer.h"
#include "hw_delay.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "hw_light.h"
#include "simulation.h"
#include "uif.h"

namespace {

constexpr std::uint16_t kLines = 0x001F;
constexpr std::uint16_t kHighByte = 0x1F00;
constexpr std::uint16_t kKeyboardSource = 0x0004;  // source 1037
constexpr std::uint16_t kSecondSource = 0x0008;    // source 1036
constexpr std::uint32_t kLineSettleUs = 10;
constexpr std::uint32_t kScanEndUs = 100;
constexpr std::uint16_t kPollStep = 10;
constexpr std::uint16_t kPollEnd = 10;

// Changed by the idle task's start and the poll tick (interrupt context);
// the stop brackets its change with hw_int_disable.
bool poll_running = false;
std::uint16_t poll_ticks = 0;
std::uint8_t poll_timer = HW_CALL_TIMER_NONE;
std::uint8_t key_state = HW_POWER_KEY_UNKNOWN;

void poll_tick(std::uint32_t) {
    poll_ticks = static_cast<std::uint16_t>(poll_ticks + kPollStep);
    if (poll_ticks <= kPollEnd) return;
    hw_call_timer_stop(&poll_timer);
    poll_running = false;
    key_state = hw_power_key_pressed();
    if (key_state == 0 && hw_startup_flags_get() == 1) hw_light_all_on();
}

void write(AsicCell* reg, std::uint16_t value) { simulation_reg_write16(reg, value); }

}  // namespace

std::uint8_t hw_kbd_init() {
    write(UIFP1DDR, kHighByte);
    write(UIFP1DR, 0);
    write(UIFP1PUCR, kLines);
    write(UIFP1IER, kHighByte);
    write(UIFP1IMR, kLines);
    write(UIFP0DDR, kLines);
    write(UIFP0DR, 0);
    write(UIFP0PUCR, kHighByte);
    write(UIFP0IER, kHighByte);
    write(UIFP0IMR, kHighByte);
    return 1;
}

std::uint8_t hw_kbd_scan(std::uint8_t* buffer, std::uint8_t size) {
    write(CTSIMCUIMSR3, kKeyboardSource);
    write(UIFP0IMR, kHighByte);
    write(UIFP1IMR, kHighByte);
    write(UIFP0PUCR, kLines);
    std::uint8_t n = 0;
    bool full = false;
    for (unsigned j = 0; j < 5 && !full; ++j) {
        const auto column = static_cast<std::uint16_t>(1u << j);
        write(UIFP0DDR, kHighByte);
        write(UIFP0DDR, column);
        write(UIFP0DR, static_cast<std::uint16_t>(~column));
        hw_delay_us(kLineSettleUs);
        const std::uint16_t b = simulation_reg_read16(UIFP1DR);
        if ((b & kLines) == kLines) {
            simulation_reg_or16(UIFP0DR, column);
            continue;
        }
        for (unsigned k = 0; k < 5 && !full; ++k) {
            const auto row = static_cast<std::uint16_t>(1u << k);
            simulation_reg_or16(UIFP0DR, column);
            write(UIFP0DDR, kHighByte);
            write(UIFP1DDR, row);
            write(UIFP1DR, static_cast<std::uint16_t>(~row));
            hw_delay_us(kLineSettleUs);
            const std::uint16_t e = simulation_reg_read16(UIFP0DR);
            write(UIFP1DDR, static_cast<std::uint16_t>(~row));
            simulation_reg_or16(UIFP1DR, row);
            if (!(b & row) && !(e & column)) {
                if (n >= size) {
                    if (buffer && size > 0) buffer[0] = HW_KBD_OVERFLOW;
                    n = 1;
                    full = true;
                } else {
                    buffer[n++] = static_cast<std::uint8_t>(1 + 5 * j + k);
                }
            }
            if (!full) {
                write(UIFP0DDR, column);
                write(UIFP0DR, static_cast<std::uint16_t>(~column));
            }
        }
    }
    write(UIFP0DDR, kLines);
    simulation_reg_and16(UIFP0DR, 0xE0);
    write(UIFP0PUCR, kHighByte);
    write(CTSIIIDR3, kKeyboardSource);
    hw_delay_us(kScanEndUs);
    write(CTSIMCUIMCR3, kKeyboardSource);
    write(UIFP1IMR, kLines);
    write(UIFP0IMR, kHighByte);
    return n;
}

void hw_kbd_int_mask(std::uint8_t mask, std::uint8_t which) {
    write(mask == 1 ? CTSIMCUIMSR3 : CTSIMCUIMCR3, which == 1 ? kKeyboardSource : kSecondSource);
}

void hw_kbd_line_int_set(std::uint8_t port, std::uint8_t mode, std::uint8_t kind) {
    static constexpr std::uint16_t kLow[] = {0x1F, 0x0F, 0x00, 0x10};
    static constexpr std::uint16_t kHigh[] = {0x1F00, 0x0F00, 0x1000, 0x1F00};
    if (kind < 1 || kind > 4) return;
    write(port == 1 ? UIFP1IMR : UIFP0IMR, mode == 0 ? kLow[kind - 1] : kHigh[kind - 1]);
}

std::uint8_t hw_power_key_pressed() {
    return hw_kxp_bits_read(hw_kxp_field(31, 0x0002)) == 1 ? 1 : 0;
}

std::uint8_t hw_power_key_state_get() {
    if (key_state == HW_POWER_KEY_UNKNOWN) return hw_power_key_pressed();
    return key_state;
}

void hw_power_key_state_set(std::uint8_t state) { key_state = state; }

void hw_power_key_poll_start() {
    if (poll_running) return;
    poll_running = true;
    poll_timer = hw_call_timer_start(HW_CALL_TIMER_UNIT_10, poll_tick, HW_CALL_TIMER_NONE);
}

std::uint8_t hw_power_key_poll_stop() {
    hw_int_disable();
    if (poll_running) {
        hw_call_timer_stop(&poll_timer);
        poll_running = false;
    }
    hw_int_enable();
    return poll_ticks < 11 ? static_cast<std::uint8_t>(10 - poll_ticks) : 0;
}

bool hw_power_key_poll_running() { return poll_running; }

void hw_kbd_reset_for_test() {
    poll_running = false;
    poll_ticks = 0;
    poll_timer = HW_CALL_TIMER_NONE;
    key_state = HW_POWER_KEY_UNKNOWN;
}
