// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, then works the board's inputs in the
// running phone: two keys of the matrix reach a keyboard handler that scans
// them; the power key reaches a handler of the energy-management ASIC's
// interrupt; two pending ASIC interrupt bits are served in slot order; the
// charger function key plugs and unplugs the charger.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "em_charging.h"
#include "SimOS.h"
#include "asic.h"
#include "ctsi.h"
#include "hw_irq.h"
#include "hw_kbd.h"
#include "hw_kxp.h"
#include "jvm_driver.h"
#include "kavo_interrupt.h"
#include "kavo_kbd.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr int kKeyboardSlot = 16;
constexpr std::uint8_t kPowerKeySlot = 3;
constexpr std::uint8_t kChargerSlot = 10;
constexpr std::uint8_t kClockSlot = 16;
constexpr std::uint16_t kClockBit = 0x0008;

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// ---- Handlers, in interrupt context ----

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_scans;  // every keyboard interrupt's codes
std::vector<int> g_kxp_runs;                     // the slots of the ASIC's handlers, in call order
std::vector<std::uint8_t> g_power_key_seen;      // hw_power_key_pressed in the power-key handler

void KeyboardHandler() {
    std::array<std::uint8_t, 4> codes{};
    const std::uint8_t n = hw_kbd_scan(codes.data(), static_cast<std::uint8_t>(codes.size()));
    std::lock_guard<std::mutex> lock(g_lock);
    g_scans.emplace_back(codes.begin(), codes.begin() + n);
}

void PowerKeyHandler() {
    const std::uint8_t pressed = hw_power_key_pressed();
    hw_kxp_bits_write(hw_kxp_field(KXP_REG_INT_STATUS, KXP_INT_POWER_KEY), 1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_kxp_runs.push_back(kPowerKeySlot);
    g_power_key_seen.push_back(pressed);
}

void ClockHandler() {
    hw_kxp_bits_write(hw_kxp_field(KXP_REG_INT_STATUS, kClockBit), 1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_kxp_runs.push_back(kClockSlot);
}

void ChargerHandler() {
    hw_kxp_bits_write(hw_kxp_field(KXP_REG_INT_STATUS, KXP_INT_CHARGER), 1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_kxp_runs.push_back(kChargerSlot);
}

template <class T>
T Locked(const T& value) {
    std::lock_guard<std::mutex> lock(g_lock);
    return value;
}

std::size_t KxpRuns(int slot) {
    std::size_t n = 0;
    for (int s : Locked(g_kxp_runs)) n += s == slot;
    return n;
}

// ---- In phone context ----

std::uint16_t InstallHandlers(KavoNOS_RPCMsg*) {
    hw_irq_handler_register(kKeyboardSlot, KeyboardHandler, HW_KBD_IRQ_SOURCE);
    hw_kbd_int_mask(0, 1);
    hw_kxp_handler_register(kPowerKeySlot, PowerKeyHandler, hw_kxp_field(KXP_REG_INT_STATUS, KXP_INT_POWER_KEY));
    hw_kxp_handler_register(kClockSlot, ClockHandler, hw_kxp_field(KXP_REG_INT_STATUS, kClockBit));
    hw_kxp_handler_register(kChargerSlot, ChargerHandler, hw_kxp_field(KXP_REG_INT_STATUS, KXP_INT_CHARGER));
    return 1;
}

// The power key pressed while interrupts are held: the bits it sets, before
// any handler runs. 1 when register 21 bit 9 and CTSIIIDR3 bit 15 are set.
std::uint16_t PressPowerKey(KavoNOS_RPCMsg*) {
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    return (kavo_kxp_register(KXP_REG_INT_STATUS) & KXP_INT_POWER_KEY) && (asic_cell_get(CTSIIIDR3) & 0x8000) ? 1 : 0;
}

// The bits of slots 3 and 16 pending at once.
std::uint16_t RaiseTwoBits(KavoNOS_RPCMsg*) {
    kavo_kxp_register_set(KXP_REG_INT_STATUS, kavo_kxp_register(KXP_REG_INT_STATUS) | KXP_INT_POWER_KEY | kClockBit);
    asic_cell_set_bits(CTSIIIDR3, CTSI_IIDR3_POWER);
    kavo_interrupt_raise(IRQInterruptHandle, 1);
    return 1;
}

// ---- The scenarios ----

// The codes of the latest keyboard interrupt (none before the first).
std::vector<std::uint8_t> LastScan() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_scans.empty() ? std::vector<std::uint8_t>{} : g_scans.back();
}

void CheckKeys(std::ostringstream& problems) {
    kavo_input_port_set(SimulatorKeyHandle[0][0], 1);
    if (!WaitFor([] { return !Locked(g_scans).empty(); })) {
        problems << "no keyboard interrupt after Col0Row0\n";
        return;
    }
    kavo_input_port_set(SimulatorKeyHandle[4][4], 1);
    const std::vector<std::uint8_t> both = {1, 25};
    if (!WaitFor([&] { return LastScan() == both; })) {
        problems << "scan of Col0Row0 and Col4Row4:";
        for (std::uint8_t c : LastScan()) problems << " " << int(c);
        problems << "\n";
    }
    kavo_input_port_set(SimulatorKeyHandle[0][0], 0);
    kavo_input_port_set(SimulatorKeyHandle[4][4], 0);
    if (!WaitFor([] { return LastScan().empty(); })) problems << "keys still seen after release\n";
}

void CheckPowerKey(std::ostringstream& problems) {
    if (KavoNOS_RPC(PressPowerKey, 0, 0, 0) != 1) problems << "\"pwr\" 1 left register 21 bit 9 or CTSIIIDR3 bit 15 clear\n";
    if (!WaitFor([] { return KxpRuns(kPowerKeySlot) >= 1; })) problems << "the power-key handler never ran\n";
    // Anything that would call it again has had its chance once the phone
    // answers a call.
    KavoNOS_RPC([](KavoNOS_RPCMsg*) -> std::uint16_t { return 1; }, 0, 0, 0);
    if (KxpRuns(kPowerKeySlot) != 1) problems << "the power-key handler ran " << KxpRuns(kPowerKeySlot) << " times\n";
    const std::vector<std::uint8_t> seen = Locked(g_power_key_seen);
    if (seen.empty() || seen[0] != 1) problems << "hw_power_key_pressed was not 1 in the handler\n";
    if (kavo_kxp_register(KXP_REG_INT_STATUS) & KXP_INT_POWER_KEY) problems << "power-key bit left set\n";
    kavo_input_port_set(KavoPowerKeyHandle, 0);
    WaitFor([] { return KxpRuns(kPowerKeySlot) >= 2; });
}

void CheckSlotOrder(std::ostringstream& problems) {
    const std::size_t before = Locked(g_kxp_runs).size();
    KavoNOS_RPC(RaiseTwoBits, 0, 0, 0);
    if (!WaitFor([&] { return Locked(g_kxp_runs).size() >= before + 2; })) {
        problems << "the two pending ASIC bits were not both served\n";
        return;
    }
    const std::vector<int> runs = Locked(g_kxp_runs);
    if (runs[before] != kPowerKeySlot || runs[before + 1] != kClockSlot)
        problems << "slots served as " << runs[before] << ", " << runs[before + 1] << ", not 3 then 16\n";
}

void PressFunctionKey(unsigned key) {
    kavo_input_port_set(FunctionKeyHandles[key], 1);
    kavo_input_port_set(FunctionKeyHandles[key], 0);
}

void CheckCharger(std::ostringstream& problems) {
    PressFunctionKey(20);
    if (!WaitFor([] { return KxpRuns(kChargerSlot) >= 1; })) problems << "no charger interrupt after key 20\n";
    if (!(kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_CHARGER)) problems << "register 31 bit 3 not set\n";
    if (kavo_ad_channel(9) != 314 || kavo_ad_channel(10) != 511)
        problems << "plugged: channels 9 and 10 at " << kavo_ad_channel(9) << " and " << kavo_ad_channel(10) << "\n";

    const std::uint16_t level = 4;
    HWOutput(KavoBatVoltInHandle, sizeof level, &level);
    PressFunctionKey(20);
    if (!WaitFor([] { return KxpRuns(kChargerSlot) >= 2; })) problems << "no charger interrupt after key 20 again\n";
    if (kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_CHARGER) problems << "register 31 bit 3 still set\n";
    if (kavo_ad_channel(9) != 0 || kavo_ad_channel(10) != 0) problems << "unplugged: channels 9 and 10 not 0\n";
    if (em_charging_net_charge_get() != 97) problems << "net charge " << em_charging_net_charge_get() << ", not 97\n";
    KavoNOS_RPC([](KavoNOS_RPCMsg*) -> std::uint16_t { return 1; }, 0, 0, 0);
    if (KxpRuns(kChargerSlot) != 2) problems << "charger handler ran " << KxpRuns(kChargerSlot) << " times, not 2\n";
}

void CheckHandlersInstalled(std::ostringstream& problems) {
    if (KavoNOS_RPC(InstallHandlers, 0, 0, 0) != 1) problems << "the handlers could not be installed\n";
}

}  // namespace

int main(int argc, char** argv) {
    JvmBootTestRun(argc, argv, "r740-boardtest", "[UI]\nUIUseNative=OFF\n",
                   {CheckHandlersInstalled, CheckKeys, CheckPowerKey, CheckSlotOrder, CheckCharger});
}
