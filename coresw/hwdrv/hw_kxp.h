// The energy-management ASIC KXP on the control bus: a register view of its
// 37 registers with bit-field writes and reads, shadow copies of the
// registers that cannot be read back, refusal of writes to read-only
// registers; the dispatch of the KXP interrupt (IRQ source 1024) to up to
// 20 handlers chosen by interrupt bits; the control-bus transactions; small
// operations on the accessory detection bits.
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_KXP_REGISTERS = 37;
constexpr std::uint8_t HW_KXP_HANDLERS = 20;
constexpr std::uint8_t HW_KXP_SHADOWS = 19;
constexpr std::uint8_t HW_CBUS_KXP = 1;
constexpr std::uint8_t MAX_CBUS_DEVICES = 8;
constexpr std::uint8_t MAX_CBUS_REGS = 32;
constexpr std::uint8_t MAX_CBUS_BITS = 32;
constexpr int HW_KXP_IRQ_SLOT = 4;
constexpr int HW_KXP_IRQ_SOURCE = 1024;
constexpr std::uint8_t HW_KXP_ON = 1;
constexpr std::uint8_t HW_KXP_OFF = 0;

// The register-and-mask argument: register << 16 | 16-bit mask.
constexpr std::uint32_t hw_kxp_field(std::uint8_t reg, std::uint16_t mask) {
    return static_cast<std::uint32_t>(reg) << 16 | mask;
}

// The descriptor of a register: bus address (bits 13..18), width code
// (bits 0..4: 7 for 8 bits, 15 for 16), access kind (bits 5..7) and shadow
// slot (bits 8..12).
enum HwKxpAccess : std::uint8_t {
    HW_KXP_NONE = 0,
    HW_KXP_READ_ONLY = 1,
    HW_KXP_SHADOWED = 2,
    HW_KXP_READ_MODIFY_WRITE = 3,
    HW_KXP_WRITE_ONLY = 4,
};
extern const std::uint32_t hw_kxp_descriptors[HW_KXP_REGISTERS];
constexpr std::uint8_t hw_kxp_bus_register(std::uint32_t d) { return static_cast<std::uint8_t>((d >> 13) & 0x3F); }
constexpr std::uint8_t hw_kxp_width_code(std::uint32_t d) { return static_cast<std::uint8_t>(d & 0x1F); }
constexpr std::uint8_t hw_kxp_access(std::uint32_t d) { return static_cast<std::uint8_t>((d >> 5) & 7); }
constexpr std::uint8_t hw_kxp_shadow_slot(std::uint32_t d) { return static_cast<std::uint8_t>((d >> 8) & 0x1F); }

// Writes `value` (right-aligned) into the masked field; 1, or 0 when the
// call is refused (zero mask, register above 36, read-only register: each a
// failed assertion).
std::uint8_t hw_kxp_bits_write(std::uint32_t reg_mask, std::uint16_t value);
// The masked field shifted down; 0 when refused (zero mask, register above 36).
std::uint16_t hw_kxp_bits_read(std::uint32_t reg_mask);

// Installs a handler for the interrupt bits of register 5 or 21 that
// `reg_mask` names; returns the slot's previous handler. The first
// registration hooks the dispatcher to source 1024. A slot of 20 or above
// is refused (a failed assertion; null returned).
using hw_kxp_handler = void (*)();
hw_kxp_handler hw_kxp_handler_register(std::uint8_t slot, hw_kxp_handler handler, std::uint32_t reg_mask);
// The dispatcher (handler of source 1024): each pass reads registers 5 and
// 21 and calls the handler of the first slot whose bits are set, until none
// is. A handler clears its bit.
void hw_kxp_interrupt();

// Register 12 bit 0x0020 := mode (1 or 0); returns 1.
std::uint8_t hw_kxp_mode_set(std::uint8_t mode);

// The control-bus transactions: 1 done, 0 refused (device above 7, register
// above 31, width code above 31).
std::uint8_t hw_cbus_write(std::uint8_t device, std::uint8_t reg, std::uint8_t width_code, std::uint32_t value);
std::uint32_t hw_cbus_read(std::uint8_t device, std::uint8_t reg, std::uint8_t width_code);
// The bus-ready wait: returns at once.
void hw_cbus_wait();

// Accessory detection bits (register 21 interrupt status, 22 mask).
void hw_kxp_reg16_bit13_clear();
void hw_kxp_reg162000_set();
void hw_kxp_reg15_bit13_set();
void hw_kxp_reg16_bit14_clear();
void hw_kxp_reg16_bit14_set();
void hw_kxp_reg15_bit14_set();
// 1 when A/D channel 5 (13) reads above 600.
std::uint8_t hw_kxp_acc_channel5_high();
std::uint8_t hw_kxp_acc_channel13_high();
// The two board checks of the start-up: always 1.
std::uint8_t hw_kxp_board_check_a();
std::uint8_t hw_kxp_board_check_b();
void hw_kxp_empty_hook();

// Test hook: shadows 0, no handler, the dispatcher not hooked.
void hw_kxp_reset_for_test();
