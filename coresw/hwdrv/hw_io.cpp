// I/O pin driver.
#include "hw_io.h"

#include <array>

#include "host/fatal.h"
#include "hw_irq.h"
#include "pup.h"
#include "simulation.h"
#include "uif.h"

namespace {

constexpr std::uint16_t ACCESS_MASK = 0x000F;
constexpr std::uint16_t KIND_MASK = 0x00F0;
constexpr std::uint16_t PULL_MASK = 0x0F00;
constexpr std::uint16_t KIND_SET_CLEAR = 0x10;  // separate set and clear registers
constexpr std::uint16_t KIND_BITWISE = 0x20;    // one register written bit by bit

// A group's registers: set, clear, then the readable ones (state, direction,
// pull, interrupt mask); null where the group has none.
struct PinGroup {
    AsicCell* set;
    AsicCell* clear;
    AsicCell* readable[4];
};
enum : std::uint8_t { kPup1, kPup2, kUif0, kUif1, kEmpty };
constexpr PinGroup kGroups[] = {
    {pup::PUPGENIOPSR1, pup::PUPGENIOPCR1, {pup::PUPGENIOPSTR1, pup::PUPGENIODCR1, pup::PUPGENIOPUPDR1, nullptr}},
    {pup::PUPGENIOPSR2, pup::PUPGENIOPCR2, {pup::PUPGENIOPSTR2, pup::PUPGENIODCR2, pup::PUPGENIOPUPDR2, nullptr}},
    {UIFP0DR, UIFP0DR, {UIFP0DR, UIFP0DDR, UIFP0PUCR, UIFP0IMR}},
    {UIFP1DR, UIFP1DR, {UIFP1DR, UIFP1DDR, UIFP1PUCR, UIFP1IMR}},
    {nullptr, nullptr, {nullptr, nullptr, nullptr, nullptr}},
};
constexpr int kDirection = 1;
constexpr int kPull = 2;

struct Pin {
    std::uint8_t group;
    std::uint8_t a;
    std::uint8_t b;
    std::uint16_t type;
};

constexpr std::array<Pin, NUMBER_OF_PINS> make_pins() {
    std::array<Pin, NUMBER_OF_PINS> t{};
    for (std::uint8_t p = 0; p <= 15; ++p) {
        const bool up = p <= 6 || p == 11 || p == 13;
        t[p] = {kPup1, p, p, static_cast<std::uint16_t>(up ? 0x212 : 0x112)};
    }
    for (std::uint8_t p = 16; p <= 31; ++p) {
        const bool down = (p >= 16 && p <= 19) || p == 22 || p == 26;
        t[p] = {kPup2, static_cast<std::uint8_t>(p - 16), static_cast<std::uint8_t>(p - 16),
                static_cast<std::uint16_t>(down ? 0x112 : 0x212)};
    }
    t[32] = {kEmpty, 0, 0, 0x012};
    t[33] = {kEmpty, 1, 1, 0x012};
    for (std::uint8_t p = 34; p <= 39; ++p)
        t[p] = {kUif0, static_cast<std::uint8_t>(p - 34), static_cast<std::uint8_t>(p - 26), 0x222};
    for (std::uint8_t p = 40; p <= 45; ++p)
        t[p] = {kUif1, static_cast<std::uint8_t>(p - 40), static_cast<std::uint8_t>(p - 32), 0x222};
    t[46] = {kEmpty, 255, 255, 0xFFFF};
    return t;
}
constexpr auto pintable = make_pins();

std::uint16_t bit(std::uint8_t n) { return static_cast<std::uint16_t>(1u << (n & 15)); }
std::uint16_t kind_of(const Pin& p) { return p.type & KIND_MASK; }
std::uint16_t access_of(const Pin& p) { return p.type & ACCESS_MASK; }
std::uint8_t pull_bits(const Pin& p) { return static_cast<std::uint8_t>((p.type & PULL_MASK) >> 5); }

// The pin's row when it lies on a group with registers and has a known
// access mode; reports and gives null otherwise.
const Pin* usable_pin(std::uint8_t pin) {
    if (!HOST_CHECK(pin < NUMBER_OF_PINS)) return nullptr;
    const Pin& p = pintable[pin];
    if (p.group == kEmpty || !kGroups[p.group].set) {
        HOST_CHECK(!"pin group without registers");
        return nullptr;
    }
    if (access_of(p) != 2 && access_of(p) != 4) {
        HOST_CHECK(!"Unknown access mode");
        return nullptr;
    }
    return &p;
}

void and16(AsicCell* reg, std::uint16_t keep) { simulation_reg_write16(reg, simulation_reg_read16(reg) & keep); }
void or16(AsicCell* reg, std::uint16_t bits) { simulation_reg_write16(reg, simulation_reg_read16(reg) | bits); }

void register_bit_write(const Pin& p, int index, std::uint8_t value) {
    if (index < 0 || index > 3 || !kGroups[p.group].readable[index]) {
        HOST_CHECK(!"Register not known by driver");
        return;
    }
    AsicCell* reg = kGroups[p.group].readable[index];
    if (kind_of(p) == KIND_BITWISE) {
        simulation_reg_write16(reg, value ? bit(p.a) : bit(p.b));
    } else if (value) {
        or16(reg, bit(p.a));
    } else {
        and16(reg, static_cast<std::uint16_t>(~bit(access_of(p) == 2 ? p.a : p.b)));
    }
}

std::uint8_t register_bit_read(const Pin& p, int index) {
    AsicCell* reg = kGroups[p.group].readable[index];
    if (!reg) {
        HOST_CHECK(!"Register not known by driver");
        return 0;
    }
    const std::uint16_t v = simulation_reg_read16(reg);
    if (v & bit(p.a)) return 1;
    if (kind_of(p) == KIND_BITWISE && !(v & bit(p.b))) HOST_CHECK(!"You should not get here?");
    return 0;
}

}  // namespace

std::uint8_t hw_io_pin_set(std::uint8_t pin, std::uint8_t state) {
    if (!HOST_CHECK(pin < NUMBER_OF_PINS)) return 1;
    if (!HOST_CHECK(state <= (HW_IO_ON + HW_IO_OFF))) return 1;
    const Pin* p = usable_pin(pin);
    if (!p) return 1;
    const PinGroup& g = kGroups[p->group];
    if (kind_of(*p) == KIND_SET_CLEAR) {
        if (state == HW_IO_ON) simulation_reg_write16(g.set, bit(p->a));
        else simulation_reg_write16(g.clear, bit(p->b));
    } else if (kind_of(*p) == KIND_BITWISE) {
        if (state == HW_IO_ON) or16(g.set, bit(p->a));
        else if (access_of(*p) == 2) and16(g.set, static_cast<std::uint16_t>(~bit(p->a)));
        else and16(g.clear, static_cast<std::uint16_t>(~bit(p->b)));
    } else {
        HOST_CHECK(!"Unknown I/O pin type or state something gibberish");
    }
    return 1;
}

std::uint8_t hw_io_pin_get(std::uint8_t pin) {
    const Pin* p = usable_pin(pin);
    if (!p) return 0;
    return (simulation_reg_read16(kGroups[p->group].readable[0]) & bit(p->a)) ? 1 : 0;
}

std::uint8_t hw_io_pin_mode_set(std::uint8_t pin, std::uint8_t options) {
    const std::uint8_t state = options;
    if (!HOST_CHECK(state < HW_IO_ALL_OPTIONS)) return 0;
    const Pin* p = usable_pin(pin);
    if (!p) return 0;
    const std::uint8_t direction = state & 0x03;
    const std::uint8_t pull = state & (HW_IO_PULL_DOWN | HW_IO_PULL_UP | HW_IO_PULL_OFF);
    const bool one_pull = pull == 0 || pull == HW_IO_PULL_DOWN || pull == HW_IO_PULL_UP || pull == HW_IO_PULL_OFF;
    if (direction == 3 || !one_pull) {
        HOST_CHECK(!"Eh tried to combine EXCLUSIVE states? BAD CODER! BAAAD CODER!");
        return 0;
    }
    if (pull == HW_IO_PULL_DOWN || pull == HW_IO_PULL_UP) {
        HOST_CHECK((state & ((pintable[pin].type & PULL_MASK) >> 5)) == ((pintable[pin].type & PULL_MASK) >> 5));
    }
    std::uint8_t result = 0;
    if (state & HW_IO_QUERY) {
        hw_int_disable();
        result = register_bit_read(*p, kDirection) ? HW_IO_OUTPUT : HW_IO_INPUT;
        if (kGroups[p->group].readable[kPull]) {
            const std::uint8_t off_value = kind_of(*p) == KIND_SET_CLEAR ? 1 : 0;
            if (register_bit_read(*p, kPull) == off_value) result |= HW_IO_PULL_OFF;
            else result |= pull_bits(*p);
        }
        hw_int_enable();
    }
    if (direction == HW_IO_INPUT) register_bit_write(*p, kDirection, 0);
    if (direction == HW_IO_OUTPUT) register_bit_write(*p, kDirection, 1);
    if (pull != 0) {
        const bool off = pull == HW_IO_PULL_OFF;
        const bool set_clear = kind_of(*p) == KIND_SET_CLEAR;
        register_bit_write(*p, kPull, off == set_clear ? 1 : 0);
    }
    return result;
}
