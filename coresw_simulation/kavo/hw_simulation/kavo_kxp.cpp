// Energy-management ASIC simulation.
#include "kavo_kxp.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "SimOS.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "uif.h"

SimHandle KavoPowerKeyHandle;
SimHandle KavoHookHandle;
SimHandle KavoBatTempInHandle;
SimHandle KavoBatSizeInHandle;
SimHandle KavoBatVoltInHandle;
SimHandle KavoBatTempOutHandle;
SimHandle KavoBatSizeOutHandle;
SimHandle KavoBatVoltOutHandle;

namespace {

std::atomic<std::uint16_t> registers[KAVO_KXP_REGISTERS];
std::atomic<std::uint16_t> channels[KAVO_AD_CHANNELS + 1];  // index 0 unused
std::atomic<bool> accessory{false};
std::atomic<KavoNetChargeSet> net_charge_set{nullptr};
std::atomic<KavoCbusObserver> cbus_observer{nullptr};
// A press of the power key not yet read by the phone: a press of a host's
// button or a test's port can end at once, before the phone's debounced
// look, whereas a finger's press always outlasts it. The first control-bus
// read of the status register after a press shows the key down even when it
// is up again, and clears this.
std::atomic<bool> power_press_unread{false};

constexpr unsigned kChannelTemperature = 1;
constexpr unsigned kChannelAccessory = 5;
constexpr unsigned kChannelSize = 6;
constexpr unsigned kChannelCharger1 = 9;
constexpr unsigned kChannelCharger2 = 10;
constexpr unsigned kChannelVoltage = 12;
constexpr unsigned kChannelHook = 13;
constexpr std::uint16_t kChargerChannel1 = 314;
constexpr std::uint16_t kChargerChannel2 = 511;

// The channel 12 value of each level of the voltage port.
constexpr std::uint16_t kVoltageLevels[] = {10, 66, 335, 340, 358, 416};
// The net charge (mAh) that unplugging the charger sets at voltage levels 3, 4 and 5.
constexpr std::uint16_t kNetCharge[] = {49, 97, 145};

// The text the conversions and the A/D ports write: 13 bytes of it are sent.
constexpr std::uint32_t kTextLength = 13;

struct ResetValue {
    unsigned number;
    std::uint16_t value;
};
constexpr ResetValue kResetValues[] = {
    {7, 0x4F}, {8, 0x02}, {18, 0x60}, {20, 0x5DC0}, {32, 0x80}, {33, 0x80}, {34, 0x80}, {36, 0x0021},
};

bool eight_bits(unsigned number) { return (number >= 1 && number <= 19) || (number >= 32 && number <= 34); }
std::uint16_t width_of(unsigned number, std::uint16_t value) {
    return eight_bits(number) ? static_cast<std::uint16_t>(value & 0xFF) : value;
}

// The register a bus address reads.
unsigned read_register_of(unsigned address) {
    switch (address) {
        case 17: return 32;
        case 18: return 33;
        case 19: return 34;
        case 26: return 35;
        case 27: return 36;
        default: return address;
    }
}

void interrupt_signal() {
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_POWER);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
}

// An event: its status bit set, its mask bit cleared, then the interrupt.
void event_signal(std::uint16_t bit) {
    registers[KXP_REG_INT_STATUS].fetch_or(bit);
    registers[KXP_REG_INT_MASK].fetch_and(static_cast<std::uint16_t>(~bit));
    interrupt_signal();
}

std::uint16_t ad_port_read(SimHandle port) {
    std::uint32_t length = 2;
    std::uint16_t value = 0;
    if (HWInput(port, &length, &value) != SIM_OK) return 0;
    return length >= 2 ? value : static_cast<std::uint16_t>(value & 0xFF);
}

void text_write(SimHandle port, const char* format, std::uint16_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    HWOutput(port, kTextLength, text);
}

// The channel's text to its display port (channels 1, 6 and 12 have one).
void channel_report(unsigned channel) {
    const std::uint16_t value = channels[channel].load();
    switch (channel) {
        case kChannelTemperature: text_write(KavoBatTempOutHandle, "Bat TEMP:%.4d\n", value); break;
        case kChannelSize: text_write(KavoBatSizeOutHandle, "Bat Size:%.4d\n", value); break;
        case kChannelVoltage: text_write(KavoBatVoltOutHandle, "Bat Volt:%.4d\n", value); break;
        default: break;
    }
}

void port_create(const char* name, const char* group, std::uint32_t direction, std::uint32_t width,
                 std::uint32_t length, SimHandle* handle) {
    HOST_ASSERT(SIM_OK == HWCreate(name, group, direction, width, length, KAVO_HW_NOT_BUFFERED, 0, nullptr, handle));
}

void port_bind(SimHandle port, std::uint32_t vector) {
    HOST_ASSERT(SIM_OK == HWSetInterruptVector(port, vector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                                               KAVO_INT_TYPE_EDGE));
}

void channel_defaults() {
    for (auto& c : channels) c.store(0);
    channels[kChannelTemperature].store(500);
    channels[kChannelAccessory].store(737);
    channels[kChannelSize].store(359);
    channels[kChannelVoltage].store(416);
}

}  // namespace

void kavo_kxp_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == IntVectorCreate(PWR_INTERRUPT_NUMBER));
        IntVectorAttach(PWR_INTERRUPT_NUMBER, kavo_pwr_interrupt);
        HOST_ASSERT(SIM_OK == IntVectorEnable(PWR_INTERRUPT_NUMBER));
        HOST_ASSERT(SIM_OK == IntVectorCreate(HOOK_INTERRUPT_NUMBER));
        IntVectorAttach(HOOK_INTERRUPT_NUMBER, kavo_hook_toggle);
        HOST_ASSERT(SIM_OK == IntVectorEnable(HOOK_INTERRUPT_NUMBER));
        port_create("pwr", "Power_button", KAVO_HW_DIRECTION_INPUT, 1, 1, &KavoPowerKeyHandle);
        port_bind(KavoPowerKeyHandle, PWR_INTERRUPT_NUMBER);
        port_create("PORT_COM_HOOK_STATUS", "Hook_toggle", KAVO_HW_DIRECTION_INPUT, 1, 1, &KavoHookHandle);
        port_bind(KavoHookHandle, HOOK_INTERRUPT_NUMBER);
        channel_defaults();
        kavo_ad_init();
        accessory.store(false);
    });
}

void kavo_ad_init() {
    HOST_ASSERT(SIM_OK == IntVectorCreate(AD_SETTING_INTERRUPT_NUMBER));
    IntVectorAttach(AD_SETTING_INTERRUPT_NUMBER, kavo_ad_interrupt);
    HOST_ASSERT(SIM_OK == IntVectorEnable(AD_SETTING_INTERRUPT_NUMBER));
    struct Port {
        const char* name;
        std::uint32_t direction;
        SimHandle* handle;
    };
    const Port ports[] = {
        {"PORT_COM_EM_SET_BAT_TEMP_IND", KAVO_HW_DIRECTION_INPUT, &KavoBatTempInHandle},
        {"PORT_COM_EM_SET_BAT_SIZE_IND", KAVO_HW_DIRECTION_INPUT, &KavoBatSizeInHandle},
        {"PORT_COM_EM_SET_BAT_VOL_SCALED_IND", KAVO_HW_DIRECTION_INPUT, &KavoBatVoltInHandle},
        {"DISP_COM_EM_BAT_TEMP_OUT", KAVO_HW_DIRECTION_OUTPUT, &KavoBatTempOutHandle},
        {"DISP_COM_EM_BAT_SIZE_OUT", KAVO_HW_DIRECTION_OUTPUT, &KavoBatSizeOutHandle},
        {"DISP_COM_EM_BAT_VOL_SCALED_OUT", KAVO_HW_DIRECTION_OUTPUT, &KavoBatVoltOutHandle},
    };
    for (const Port& p : ports) {
        const bool input = p.direction == KAVO_HW_DIRECTION_INPUT;
        port_create(p.name, "ad_table", p.direction, 11, input ? 1 : KAVO_HW_LENGTH_UNKNOWN, p.handle);
        if (input) port_bind(*p.handle, AD_SETTING_INTERRUPT_NUMBER);
    }
}

void kavo_kxp_reset() {
    for (unsigned n = 1; n < KAVO_KXP_REGISTERS; ++n) registers[n].store(0);
    for (const ResetValue& r : kResetValues) registers[r.number].store(r.value);
    power_press_unread.store(false);
}

void kavo_cbus_transaction() {
    const std::uint16_t a = asic_cell_get(UIFCBAR);
    const auto address = static_cast<std::uint8_t>(a & 0x1F);
    const bool read = (a & UIF_CBAR_READ) != 0;
    std::uint16_t data = 0;
    if (read) {
        const unsigned number = read_register_of(address);
        data = registers[number].load();
        if (number == KXP_REG_STATUS && power_press_unread.exchange(false)) data |= KXP_STATUS_POWER_KEY;
        asic_cell_put(UIFCBLDR, data);
    } else {
        data = asic_cell_get(UIFCBLDR);
        if (address == KXP_REG_AD_CONTROL && (data & KXP_AD_CONVERT)) {
            const unsigned channel = data >> 12;
            if (channel >= 1 && channel <= KAVO_AD_CHANNELS) {
                registers[KXP_REG_AD_RESULT].store(channels[channel].load());
                channel_report(channel);
            }
        }
        if (address == KXP_REG_INT_LOW || address == KXP_REG_INT_STATUS) {
            registers[address].fetch_and(static_cast<std::uint16_t>(~width_of(address, data)));
            // The clock's task acknowledges its events every second: an event
            // raised and not yet served keeps the interrupt pending.
            if (registers[KXP_REG_INT_LOW].load() == 0 && registers[KXP_REG_INT_STATUS].load() == 0)
                asic_cell_clear_bits(CTSIIIDR3, CTSI_IIDR3_POWER);
        } else {
            registers[address].store(width_of(address, data));
        }
    }
    asic_cell_set_bits(UIFCBAR, UIF_CBAR_DONE);
    if (KavoCbusObserver observer = cbus_observer.load()) observer(address, data, read);
}

void kavo_pwr_interrupt(SimWord) {
    if (kavo_input_port_read(KavoPowerKeyHandle) == 1) {
        registers[KXP_REG_STATUS].fetch_or(KXP_STATUS_POWER_KEY);
        power_press_unread.store(true);
    } else {
        registers[KXP_REG_STATUS].fetch_and(static_cast<std::uint16_t>(~KXP_STATUS_POWER_KEY));
    }
    event_signal(KXP_INT_POWER_KEY);
}

void kavo_hook_toggle(SimWord) {
    if (kavo_input_port_read(KavoHookHandle) != 1 || !accessory.load()) return;
    event_signal(KXP_INT_HOOK);
}

void kavo_accessory_toggle() {
    if (!accessory.load()) {
        accessory.store(true);
    } else {
        channels[kChannelAccessory].store(0);
        channels[kChannelHook].store(0);
        accessory.store(false);
    }
    event_signal(KXP_INT_ACCESSORY);
}

void kavo_charger_toggle() {
    const std::uint16_t level = ad_port_read(KavoBatVoltInHandle);
    if (registers[KXP_REG_STATUS].load() & KXP_STATUS_CHARGER) {
        registers[KXP_REG_STATUS].fetch_and(static_cast<std::uint16_t>(~KXP_STATUS_CHARGER));
        channels[kChannelCharger1].store(0);
        channels[kChannelCharger2].store(0);
        if (level >= 3 && level <= 5) {
            if (KavoNetChargeSet set = net_charge_set.load()) set(kNetCharge[level - 3]);
        }
    } else {
        registers[KXP_REG_STATUS].fetch_or(KXP_STATUS_CHARGER);
        channels[kChannelCharger1].store(kChargerChannel1);
        channels[kChannelCharger2].store(kChargerChannel2);
    }
    event_signal(KXP_INT_CHARGER);
}

void kavo_kxp_event4_toggle() {
    registers[KXP_REG_STATUS].fetch_xor(KXP_STATUS_EVENT4);
    event_signal(KXP_INT_EVENT4);
}

void kavo_ad_interrupt(SimWord port) {
    const std::uint16_t value = ad_port_read(port);
    if (port == KavoBatTempInHandle) {
        channels[kChannelTemperature].store(value);
        channel_report(kChannelTemperature);
    } else if (port == KavoBatSizeInHandle) {
        channels[kChannelSize].store(value);
        channel_report(kChannelSize);
    } else if (port == KavoBatVoltInHandle) {
        if (value < std::size(kVoltageLevels)) channels[kChannelVoltage].store(kVoltageLevels[value]);
        channel_report(kChannelVoltage);
    }
}

void kavo_kxp_net_charge_set_hook(KavoNetChargeSet set) { net_charge_set.store(set); }

std::uint16_t kavo_kxp_register(unsigned number) {
    return number < KAVO_KXP_REGISTERS ? registers[number].load() : 0;
}

void kavo_kxp_register_set(unsigned number, std::uint16_t value) {
    if (number < KAVO_KXP_REGISTERS) registers[number].store(width_of(number, value));
}

std::uint16_t kavo_ad_channel(unsigned channel) {
    return channel >= 1 && channel <= KAVO_AD_CHANNELS ? channels[channel].load() : 0;
}

bool kavo_accessory_connected() { return accessory.load(); }

void kavo_ad_channel_set_for_test(unsigned channel, std::uint16_t value) {
    if (channel >= 1 && channel <= KAVO_AD_CHANNELS) channels[channel].store(value);
}

void kavo_kxp_defaults_for_test() {
    channel_defaults();
    accessory.store(false);
}

void kavo_cbus_observer_set(KavoCbusObserver observer) { cbus_observer.store(observer); }
