// KXP control-bus register driver and interrupt dispatcher.
#include "hw_kxp.h"

#include "kavo_vexo_trace.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_ad.h"
#include "hw_delay.h"
#include "hw_irq.h"
#include "simulation.h"
#include "uif.h"

namespace {

// Packs one table entry in the layout that the accessors in the header take apart. The slot counts
// only for shadowed registers; the other entries pass 0, and no shadowed register uses slot 0.
constexpr std::uint32_t descriptor(std::uint8_t bus, std::uint8_t width, std::uint8_t access, std::uint8_t slot) {
    return static_cast<std::uint32_t>(bus) << 13 | static_cast<std::uint32_t>(slot) << 8 |
           static_cast<std::uint32_t>(access) << 5 | width;
}
constexpr std::uint8_t k8 = 7;
constexpr std::uint8_t k16 = 15;

constexpr std::uint8_t kInterruptLow = 5;
constexpr std::uint8_t kInterruptStatus = 21;
constexpr std::uint8_t kInterruptMask = 22;
constexpr std::uint8_t kAdControl = 25;
constexpr std::uint8_t kAdControlSlot = 14;
// Dropped from the shadow before a write is merged, so a write to another field of register 25
// sends this bit as 0. It goes out as 1 only when the call's own mask covers it.
constexpr std::uint16_t kAdControlNotCarried = 0x0040;
// Sent to the chip but removed from the stored shadow, so a 1 written here is not repeated by the
// next write to register 25.
constexpr std::uint16_t kAdControlNotKept = 0x0800;
constexpr std::uint16_t kKxpSource = 0x8000;  // source 1024 in CTSIIIDR3 and its mask registers
constexpr std::uint32_t kBusWaitUs = 4;
constexpr std::uint32_t kHookUpWaitUs = 800;
constexpr std::uint16_t kAccessoryHigh = 600;

struct Slot {
    hw_kxp_handler func;
    std::uint32_t mask;  // of the word register 5 << 16 | register 21
};

// Changed by phone tasks between hw_int_disable and hw_int_enable and read
// by the dispatcher in interrupt context; the two never run at once.
std::uint16_t shadows[HW_KXP_SHADOWS];
// The index is the priority: the dispatcher serves the lowest matching index first. A null func
// marks a free slot.
Slot kxp_priorities[HW_KXP_HANDLERS];
bool hooked_up = false;

// The lowest set bit's position of a non-zero mask.
unsigned shift_of(std::uint16_t mask) {
    // The mask must not be 0, or the loop finds no bit to stop at; both callers refuse 0 first.
    // For example, 0x0020 gives 5.
    unsigned shift = 0;
    while (!(mask & (1u << shift))) ++shift;
    return shift;
}

std::uint32_t interrupt_word() {
    // Both registers are marked write-only in the table, so these reads go to the bus and not to a
    // shadow. Register 5 giving 0x01 and register 21 giving 0x2000 make the word 0x00012000.
    const std::uint32_t low = hw_kxp_bits_read(hw_kxp_field(kInterruptLow, 0x00FF));
    const std::uint32_t status = hw_kxp_bits_read(hw_kxp_field(kInterruptStatus, 0xFFFF));
    return low << 16 | status;
}

int matching_slot(std::uint32_t word) {
    for (int i = 0; i < HW_KXP_HANDLERS; ++i) {
        if (kxp_priorities[i].func && (kxp_priorities[i].mask & word)) return i;
    }
    return -1;
}

// A transaction's device, register and width code; each out of range is a
// failed assertion.
bool bus_arguments_valid(std::uint8_t device, std::uint8_t reg, std::uint8_t nbits) {
    return HOST_CHECK(device < MAX_CBUS_DEVICES) && HOST_CHECK(reg < MAX_CBUS_REGS) && HOST_CHECK(nbits < MAX_CBUS_BITS);
}

void bit_set(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    // The value is right-aligned: 1 with mask 0x2000 sends 0x2000. The result of the write is
    // dropped.
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}

}  // namespace

// Indexed by the register number of the reg_mask argument, so the order of the rows matters. Rows
// 32 to 36 are second views of bus registers 17, 18, 19, 26 and 27. Rows 32 to 35 read from the
// chip what rows 17 to 19 and 26 only know as a shadow; row 36 is the shadowed, writable view of
// the read-only row 27.
const std::uint32_t hw_kxp_descriptors[HW_KXP_REGISTERS] = {
    descriptor(0, 0, HW_KXP_NONE, 0),
    descriptor(1, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(2, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(3, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(4, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(5, k8, HW_KXP_WRITE_ONLY, 0),
    descriptor(6, k8, HW_KXP_SHADOWED, 17),
    descriptor(7, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(8, k8, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(9, k8, HW_KXP_SHADOWED, 1),
    descriptor(10, k8, HW_KXP_SHADOWED, 2),
    descriptor(11, k8, HW_KXP_SHADOWED, 3),
    descriptor(12, k8, HW_KXP_SHADOWED, 4),
    descriptor(13, k8, HW_KXP_SHADOWED, 5),
    descriptor(14, k8, HW_KXP_SHADOWED, 6),
    descriptor(15, k8, HW_KXP_SHADOWED, 7),
    descriptor(16, k8, HW_KXP_SHADOWED, 8),
    descriptor(17, k8, HW_KXP_SHADOWED, 9),
    descriptor(18, k8, HW_KXP_SHADOWED, 10),
    descriptor(19, k8, HW_KXP_SHADOWED, 11),
    descriptor(20, k16, HW_KXP_READ_MODIFY_WRITE, 0),
    descriptor(21, k16, HW_KXP_WRITE_ONLY, 0),
    descriptor(22, k16, HW_KXP_SHADOWED, 18),
    descriptor(23, k16, HW_KXP_SHADOWED, 12),
    descriptor(24, k16, HW_KXP_SHADOWED, 13),
    descriptor(25, k16, HW_KXP_SHADOWED, 14),
    descriptor(26, k16, HW_KXP_SHADOWED, 15),
    descriptor(27, k16, HW_KXP_READ_ONLY, 0),
    descriptor(28, k16, HW_KXP_READ_ONLY, 0),
    descriptor(29, k16, HW_KXP_READ_ONLY, 0),
    descriptor(30, k16, HW_KXP_READ_ONLY, 0),
    descriptor(31, k16, HW_KXP_READ_ONLY, 0),
    descriptor(17, k8, HW_KXP_READ_ONLY, 0),
    descriptor(18, k8, HW_KXP_READ_ONLY, 0),
    descriptor(19, k8, HW_KXP_READ_ONLY, 0),
    descriptor(26, k16, HW_KXP_READ_ONLY, 0),
    descriptor(27, k16, HW_KXP_SHADOWED, 16),
};
// Pins the bit layout: 6 << 13 is 0xC000, slot 17 adds 0x1100, access 2 adds 0x40 and the width
// code adds 7.
static_assert(descriptor(6, k8, HW_KXP_SHADOWED, 17) == 0xD147);
static_assert(descriptor(27, k16, HW_KXP_SHADOWED, 16) == 0x3704F);

// Merges the field into a base value that depends on the access kind, and sends the whole
// register. With shadow 0x03 for register 12, mask 0x0020 and value 1, it writes 0x23 and stores
// that as the new shadow.
std::uint8_t hw_kxp_bits_write(std::uint32_t reg_mask, std::uint16_t value) {
    const auto mask = static_cast<std::uint16_t>(reg_mask & 0xFFFF);
    const unsigned reg = (reg_mask >> 16) & 0x3F;
    if (!HOST_CHECK(mask != 0)) return 0;
    if (!HOST_CHECK(reg < (sizeof(hw_kxp_descriptors) / sizeof(hw_kxp_descriptors[0])))) return 0;
    const std::uint32_t d = hw_kxp_descriptors[reg];
    const auto shifted = static_cast<std::uint16_t>(value << shift_of(mask));
    if (!HOST_CHECK(hw_kxp_access(d) != HW_KXP_READ_ONLY)) return 0;
    // Interrupts stay off from fetching the base to storing the shadow. The dispatcher's handlers
    // could otherwise change the same register in between, and their bits would be lost.
    hw_int_disable();
    // Stays 0 for a write-only register, so bits outside the mask go out as 0 and not as what the
    // register held.
    std::uint16_t base = 0;
    if (hw_kxp_access(d) == HW_KXP_SHADOWED) {
        base = shadows[hw_kxp_shadow_slot(d)];
        if (reg == kAdControl) base = static_cast<std::uint16_t>(base & ~kAdControlNotCarried);
    } else if (hw_kxp_access(d) != HW_KXP_WRITE_ONLY) {
        base = static_cast<std::uint16_t>(hw_cbus_read(HW_CBUS_KXP, hw_kxp_bus_register(d), hw_kxp_width_code(d)));
    }
    const auto written = static_cast<std::uint16_t>((base & ~mask) | (shifted & mask));
    hw_cbus_write(HW_CBUS_KXP, hw_kxp_bus_register(d), hw_kxp_width_code(d), written);
    // hw_cbus_wait returns at once, so this fixed delay is what gives the transaction its time.
    hw_delay_us(kBusWaitUs);
    hw_cbus_wait();
    if (hw_kxp_access(d) == HW_KXP_SHADOWED) {
        const std::uint8_t slot = hw_kxp_shadow_slot(d);
        shadows[slot] = slot == kAdControlSlot ? static_cast<std::uint16_t>(written & ~kAdControlNotKept) : written;
    }
    hw_int_enable();
    return 1;
}

std::uint16_t hw_kxp_bits_read(std::uint32_t reg_mask) {
    const auto mask = static_cast<std::uint16_t>(reg_mask & 0xFFFF);
    const unsigned reg = (reg_mask >> 16) & 0x3F;
    if (!HOST_CHECK(mask!=0)) return 0;
    if (!HOST_CHECK(reg < (sizeof(hw_kxp_descriptors) / sizeof(hw_kxp_descriptors[0])))) return 0;
    const std::uint32_t d = hw_kxp_descriptors[reg];
    // A shadowed register yields the last value written through this driver, or 0 before the first
    // write, without a bus access.
    const std::uint32_t value = hw_kxp_access(d) == HW_KXP_SHADOWED
                                    ? shadows[hw_kxp_shadow_slot(d)]
                                    : hw_cbus_read(HW_CBUS_KXP, hw_kxp_bus_register(d), hw_kxp_width_code(d));
    return static_cast<std::uint16_t>((value & mask) >> shift_of(mask));
}

// Passing a null handler frees the slot, because matching_slot skips it.
hw_kxp_handler hw_kxp_handler_register(std::uint8_t slot, hw_kxp_handler handler, std::uint32_t reg_mask) {
    if (!HOST_CHECK(slot < HW_KXP_HANDLERS)) return nullptr;
    // The register writes below disable and enable interrupts themselves, so this outer section
    // relies on that pair nesting. The slot is filled before the section ends, so the dispatcher
    // cannot see a half-written entry.
    hw_int_disable();
    if (!hooked_up) {
        hooked_up = true;
        hw_irq_handler_register(HW_KXP_IRQ_SLOT, hw_kxp_interrupt, HW_KXP_IRQ_SOURCE);
        // Both registers are shadowed, so these full-width writes also give their shadows a known
        // start, 0xFFFF and 0xFF, on which later single-bit changes build.
        bit_set(kInterruptMask, 0xFFFF, 0xFFFF);
        bit_set(6, 0x00FF, 0xFF);
        hw_delay_us(kHookUpWaitUs);
        // The source is unmasked last, after the chip's registers are set and the wait is over.
        simulation_reg_write16(CTSIMCUIMCR3, kKxpSource);
    }
    std::uint32_t mask = reg_mask & 0xFFFF;
    // Moves the mask to where interrupt_word puts register 5. Only its low 8 bits can match there;
    // a mask for any other register is compared with register 21.
    if (((reg_mask >> 16) & 0x3F) == kInterruptLow) mask <<= 16;
    Slot& s = kxp_priorities[slot];
    const hw_kxp_handler previous = s.func;
    s.func = handler;
    s.mask = mask;
    hw_int_enable();
    return previous;
}

void hw_kxp_interrupt() {
    // Masks the source while the loop runs; it is unmasked again just before the return.
    simulation_reg_write16(CTSIMCUIMSR3, kKxpSource);
    bool acknowledged = false;
    for (;;) {
        // The word is read afresh after each handler, so an event of a lower slot raised meanwhile
        // goes ahead of those still waiting. A handler that leaves its bit set is called again.
        const std::uint32_t word = interrupt_word();
        hw_vexo_write(4, sizeof word, &word, HW_VEXO_CHANNEL_NO_OS);
        const int slot = matching_slot(word);
        if (slot < 0) {
            // Bits that no handler serves would keep the interrupt pending
            // for good: acknowledge it once and look again, so that an event
            // raised meanwhile is served.
            if (word != 0 && !acknowledged) {
                acknowledged = true;
                simulation_reg_write16(CTSIIIDR3, kKxpSource);
                continue;
            }
            simulation_reg_write16(CTSIMCUIMCR3, kKxpSource);
            return;
        }
        // A served event permits one more acknowledgement. If a bit without a handler stays set,
        // the first pass acknowledges it, and the second, finding it still there, unmasks the
        // source and leaves.
        acknowledged = false;
        kxp_priorities[slot].func();
    }
}

std::uint8_t hw_kxp_mode_set(std::uint8_t mode) {
    // The mode doubles as the field value, so only 0 and 1 may reach the write.
    if (!HOST_CHECK((mode == HW_KXP_ON) || (mode == HW_KXP_OFF))) return 0;
    bit_set(12, 0x0020, mode);
    return 1;
}

// Returns without waiting for the transaction to end; a caller that needs it finished waits
// itself, as hw_kxp_bits_write does.
std::uint8_t hw_cbus_write(std::uint8_t device, std::uint8_t reg, std::uint8_t width_code, std::uint32_t value) {
    if (!bus_arguments_valid(device, reg, width_code)) return 0;
    hw_int_disable();
    hw_cbus_wait();
    simulation_reg_write16(UIFCBDLR, static_cast<std::uint16_t>(width_code | 0xE0));
    // Bit 9 marks a write and bit 8 a read; device 5 is written without either. Device 1, register
    // 12 gives 0x22C here, and a read of register 21 gives 0x135.
    const std::uint16_t address =
        device == 5 ? static_cast<std::uint16_t>(reg | device << 5)
                    : static_cast<std::uint16_t>(((device >> 3) | 2) << 8 | ((device << 5) & 0xFF) | reg);
    simulation_reg_write16(UIFCBAR, address);
    // The high half is sent only for widths above 16 bits.
    if (width_code > 15) simulation_reg_write16(UIFCBHDR, static_cast<std::uint16_t>(value >> 16));
    simulation_reg_write16(UIFCBLDR, static_cast<std::uint16_t>(value & 0xFFFF));
    hw_int_enable();
    return 1;
}

std::uint32_t hw_cbus_read(std::uint8_t device, std::uint8_t reg, std::uint8_t width_code) {
    // A refused read returns 0, which the caller cannot tell from a register that holds 0.
    if (!bus_arguments_valid(device, reg, width_code)) return 0;
    hw_int_disable();
    hw_cbus_wait();
    simulation_reg_write16(UIFCBDLR, width_code);
    simulation_reg_write16(UIFCBAR,
                           static_cast<std::uint16_t>(((device >> 3) | 1) << 8 | ((device << 5) & 0xFF) | reg));
    hw_delay_us(kBusWaitUs);
    hw_cbus_wait();
    const std::uint32_t value =
        static_cast<std::uint32_t>(simulation_reg_read16(UIFCBHDR)) << 16 | simulation_reg_read16(UIFCBLDR);
    hw_int_enable();
    return value;
}

void hw_cbus_wait() {}

// The 16 in the name is hexadecimal, register 22, and 15 below is register 21. Register 22 is
// shadowed, so its other bits keep their values.
void hw_kxp_reg16_bit13_clear() { bit_set(kInterruptMask, 0x2000, 0); }
void hw_kxp_reg162000_set() { bit_set(kInterruptMask, 0x2000, 1); }
// Register 21 is write-only, so bit 13 alone goes out as 1.
void hw_kxp_reg15_bit13_set() { bit_set(kInterruptStatus, 0x2000, 1); }
void hw_kxp_reg16_bit14_clear() { bit_set(kInterruptMask, 0x4000, 0); }
void hw_kxp_reg16_bit14_set() { bit_set(kInterruptMask, 0x4000, 1); }
void hw_kxp_reg15_bit14_set() { bit_set(kInterruptStatus, 0x4000, 1); }

// A reading of exactly 600 gives 0.
std::uint8_t hw_kxp_acc_channel5_high() { return hw_ad_read(5) > kAccessoryHigh ? 1 : 0; }
std::uint8_t hw_kxp_acc_channel13_high() { return hw_ad_read(13) > kAccessoryHigh ? 1 : 0; }
std::uint8_t hw_kxp_board_check_a() { return 1; }
std::uint8_t hw_kxp_board_check_b() { return 1; }
void hw_kxp_empty_hook() {}

void hw_kxp_reset_for_test() {
    hw_int_disable();
    for (std::uint16_t& s : shadows) s = 0;
    for (Slot& s : kxp_priorities) s = {};
    // The next registration runs the whole hook-up again.
    hooked_up = false;
    hw_int_enable();
}
