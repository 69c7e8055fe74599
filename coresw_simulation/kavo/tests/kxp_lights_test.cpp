// The simulated energy-management ASIC behind the control bus (its
// registers, conversions and events) and the light ports, through the UIF
// registers and the runtime's ports as the phone and outside tools reach
// them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "kavo_kxp.h"
#include "kavo_lights.h"
#include "kavo_ports.h"
#include "simulation.h"
#include "uif.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_texts;  // written to the three A/D display ports
std::vector<std::string> g_lights;  // the light driver's calls

void OnText(SimHandle port, std::uint32_t length, const void* data) {
    const char* name = port == KavoBatTempOutHandle ? "temp" : port == KavoBatSizeOutHandle ? "size" : "volt";
    std::lock_guard<std::mutex> lock(g_lock);
    g_texts.push_back(std::string(name) + ":" + std::string(static_cast<const char*>(data), length));
}

void DisplayLight(std::uint8_t v) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_lights.push_back("display " + std::to_string(v));
}
void KeyboardLight(std::uint8_t v) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_lights.push_back("keyboard " + std::to_string(v));
}

class KxpSimulation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
        for (const char* port : {"DISP_COM_EM_BAT_TEMP_OUT", "DISP_COM_EM_BAT_SIZE_OUT", "DISP_COM_EM_BAT_VOL_SCALED_OUT"})
            HWOutputHandlerSet(port, OnText);
        kavo_kxp_init();
        kavo_lights_driver_set({DisplayLight, KeyboardLight});
        kavo_lights_init();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        std::lock_guard<std::mutex> lock(g_lock);
        g_texts.clear();
        g_lights.clear();
    }
    static std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_texts;
    }
    static std::vector<std::string> Lights() {
        std::lock_guard<std::mutex> lock(g_lock);
        return g_lights;
    }
    // A control-bus transaction as the driver starts it.
    static std::uint16_t BusRead(std::uint8_t address) {
        simulation_reg_write16(UIFCBAR, static_cast<std::uint16_t>(0x120 | address));
        return simulation_reg_read16(UIFCBLDR);
    }
    static void BusWrite(std::uint8_t address, std::uint16_t data) {
        simulation_reg_write16(UIFCBAR, static_cast<std::uint16_t>(0x220 | address));
        simulation_reg_write16(UIFCBLDR, data);
    }
    static void VoltagePort(std::uint16_t level) { HWOutput(KavoBatVoltInHandle, sizeof level, &level); }
    static unsigned long Irqs() { return kavo_interrupt_raise_count(IRQInterruptHandle); }
};

TEST_F(KxpSimulation, BusReadsWritesAndConversions) {
    EXPECT_EQ(BusRead(7), 0x004F);
    EXPECT_EQ(BusRead(17), 0x0080);  // register 32
    EXPECT_EQ(BusRead(27), 0x0021);  // register 36
    EXPECT_EQ(simulation_reg_read16(UIFCBAR), 0x053B);  // done again

    // Channel 12 into register 35 (read at address 26), its text out; the
    // control word stays in register 25.
    BusWrite(25, 0xC800);
    EXPECT_EQ(kavo_kxp_register(35), 416);
    EXPECT_EQ(kavo_kxp_register(25), 0xC800);
    EXPECT_EQ(BusRead(26), 416);
    EXPECT_EQ(Texts(), std::vector<std::string>{"volt:Bat Volt:0416"});

    // Channels 0 and 14 convert nothing; 1 and 6 have their texts.
    BusWrite(25, 0x0800);
    BusWrite(25, 0xE800);
    EXPECT_EQ(kavo_kxp_register(35), 416);
    BusWrite(25, 0x1800);
    EXPECT_EQ(kavo_kxp_register(35), 500);
    BusWrite(25, 0x6800);
    EXPECT_EQ(kavo_kxp_register(35), 359);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"volt:Bat Volt:0416", "temp:Bat TEMP:0500", "size:Bat Size:0359"}));

    // An 8-bit register keeps the low byte; a 16-bit one the word.
    BusWrite(9, 0x1234);
    EXPECT_EQ(BusRead(9), 0x0034);
    BusWrite(20, 0x1234);
    EXPECT_EQ(BusRead(20), 0x1234);
}

TEST_F(KxpSimulation, InterruptStatusWritesClearTheirBits) {
    kavo_charger_toggle();
    EXPECT_EQ(kavo_kxp_register(21), 0x0010);
    EXPECT_NE(asic_cell_get(CTSIIIDR3) & 0x8000, 0);
    // Register 5 still holds a bit: the interrupt stays pending.
    kavo_kxp_register_set(5, 0x01);
    BusWrite(21, 0x0010);
    EXPECT_EQ(kavo_kxp_register(21), 0);
    EXPECT_NE(asic_cell_get(CTSIIIDR3) & 0x8000, 0);
    BusWrite(5, 0x01);
    EXPECT_EQ(kavo_kxp_register(5), 0);
    EXPECT_EQ(asic_cell_get(CTSIIIDR3) & 0x8000, 0);
    kavo_charger_toggle();  // unplugged again
}

struct EventCase {
    const char* name;
    void (*event)();
    std::uint16_t status21;  // the bit it sets in register 21 (and clears in 22)
};

TEST_F(KxpSimulation, EventsSetTheirBitsAndRaiseOneInterrupt) {
    VoltagePort(5);
    const EventCase cases[] = {
        {"power key down", [] { kavo_input_port_set(KavoPowerKeyHandle, 1); }, 0x0200},
        {"power key up", [] { kavo_input_port_set(KavoPowerKeyHandle, 0); }, 0x0200},
        {"accessory plugged", kavo_accessory_toggle, 0x2000},
        {"hook key with the accessory", [] { kavo_input_port_set(KavoHookHandle, 1); }, 0x4000},
        {"accessory unplugged", kavo_accessory_toggle, 0x2000},
        {"charger plugged", kavo_charger_toggle, 0x0010},
        {"fourth event", kavo_kxp_event4_toggle, 0x8000},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        kavo_kxp_register_set(21, 0);
        kavo_kxp_register_set(22, 0xFFFF);
        asic_cell_put(CTSIIIDR3, 0);
        const unsigned long irqs = Irqs();
        c.event();
        EXPECT_EQ(kavo_kxp_register(21), c.status21);
        EXPECT_EQ(kavo_kxp_register(22), static_cast<std::uint16_t>(0xFFFF & ~c.status21));
        EXPECT_EQ(asic_cell_get(CTSIIIDR3), 0x8000);
        EXPECT_EQ(Irqs(), irqs + 1);
    }
    EXPECT_EQ(kavo_kxp_register(31), 0x0008 | 0x0040);  // charger connected, fourth event on, key up
    EXPECT_FALSE(kavo_accessory_connected());
    EXPECT_EQ(kavo_ad_channel(5), 0);
    EXPECT_EQ(kavo_ad_channel(13), 0);
    EXPECT_EQ(kavo_ad_channel(9), 314);
    EXPECT_EQ(kavo_ad_channel(10), 511);
    kavo_charger_toggle();
    kavo_kxp_event4_toggle();
    EXPECT_EQ(kavo_kxp_register(31), 0);
    EXPECT_EQ(kavo_ad_channel(9), 0);
}

TEST_F(KxpSimulation, PowerKeyDownSetsItsStatusBit) {
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    EXPECT_EQ(kavo_kxp_register(31) & 0x0002, 0x0002);
    kavo_input_port_set(KavoPowerKeyHandle, 0);
    EXPECT_EQ(kavo_kxp_register(31) & 0x0002, 0);
}

// The phone looks at the key a debounce after the press's interrupt: a
// press already over by then shows down in that first read, once. A key
// held shows down in every read, and a reset forgets an unread press.
TEST_F(KxpSimulation, APowerKeyPressShowsInTheFirstStatusReadEvenWhenOverAlready) {
    struct Case {
        const char* what;
        bool held;     // still down at the reads
        bool reset;    // a reset between the press and the reads
        std::vector<std::uint16_t> reads;  // the key bit of three reads
    };
    const Case cases[] = {
        {"pressed and released at once", false, false, {0x0002, 0, 0}},
        {"held", true, false, {0x0002, 0x0002, 0x0002}},
        {"pressed and released, then a reset", false, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavo_kxp_register_set(21, 0);
        const unsigned long irqs = Irqs();
        kavo_input_port_set(KavoPowerKeyHandle, 1);
        if (!c.held) kavo_input_port_set(KavoPowerKeyHandle, 0);
        EXPECT_EQ(Irqs(), irqs + (c.held ? 1 : 2)) << "each edge interrupts";
        EXPECT_EQ(kavo_kxp_register(31) & 0x0002, c.held ? 0x0002 : 0) << "the register as it is";
        if (c.reset) simulation_access(ASIC_RESET, nullptr, 0);
        std::vector<std::uint16_t> reads;
        for (int k = 0; k < 3; ++k) reads.push_back(static_cast<std::uint16_t>(BusRead(31) & 0x0002));
        EXPECT_EQ(reads, c.reads);
        kavo_input_port_set(KavoPowerKeyHandle, 0);
        BusRead(31);
    }
    // Another register's read leaves the unread press as it is.
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    kavo_input_port_set(KavoPowerKeyHandle, 0);
    BusRead(7);
    EXPECT_EQ(BusRead(31) & 0x0002, 0x0002);
    EXPECT_EQ(BusRead(31) & 0x0002, 0);
}

TEST_F(KxpSimulation, HookKeyWithoutAccessoryChangesNothing) {
    ASSERT_FALSE(kavo_accessory_connected());
    kavo_kxp_register_set(21, 0);
    const unsigned long irqs = Irqs();
    kavo_input_port_set(KavoHookHandle, 1);
    kavo_input_port_set(KavoHookHandle, 0);
    EXPECT_EQ(kavo_kxp_register(21), 0);
    EXPECT_EQ(Irqs(), irqs);
}

TEST_F(KxpSimulation, BatteryPortsSetTheirChannels) {
    const std::uint16_t temperature = 812, size = 1200;
    HWOutput(KavoBatTempInHandle, sizeof temperature, &temperature);
    HWOutput(KavoBatSizeInHandle, sizeof size, &size);
    EXPECT_EQ(kavo_ad_channel(1), 812);
    EXPECT_EQ(kavo_ad_channel(6), 1200);
    const unsigned long irqs = Irqs();
    VoltagePort(2);
    EXPECT_EQ(kavo_ad_channel(12), 335);
    VoltagePort(7);  // no such level: the channel stays, the text still goes out
    EXPECT_EQ(kavo_ad_channel(12), 335);
    VoltagePort(5);
    EXPECT_EQ(kavo_ad_channel(12), 416);
    EXPECT_EQ(Irqs(), irqs);  // seen at the next conversion, not raised
    EXPECT_EQ(Texts(), (std::vector<std::string>{"temp:Bat TEMP:0812", "size:Bat Size:1200", "volt:Bat Volt:0335",
                                                 "volt:Bat Volt:0335", "volt:Bat Volt:0416"}));
    const std::uint16_t back_temperature = 500, back_size = 359;
    HWOutput(KavoBatTempInHandle, sizeof back_temperature, &back_temperature);
    HWOutput(KavoBatSizeInHandle, sizeof back_size, &back_size);
}

TEST_F(KxpSimulation, ChargerTwiceLeavesTheStatusAsItWas) {
    std::uint16_t counter = 0;
    static std::uint16_t* seen = nullptr;
    seen = &counter;
    kavo_kxp_net_charge_set_hook([](std::uint16_t mah) { *seen = mah; });
    struct Case {
        std::uint16_t level;
        std::uint16_t counter;  // set when unplugged
    };
    for (const Case c : {Case{3, 49}, Case{4, 97}, Case{5, 145}, Case{2, 0}}) {
        SCOPED_TRACE(c.level);
        counter = 0;
        VoltagePort(c.level);
        kavo_charger_toggle();
        EXPECT_EQ(kavo_kxp_register(31) & 0x0008, 0x0008);
        kavo_charger_toggle();
        EXPECT_EQ(kavo_kxp_register(31) & 0x0008, 0);
        EXPECT_EQ(kavo_ad_channel(9), 0);
        EXPECT_EQ(kavo_ad_channel(10), 0);
        EXPECT_EQ(counter, c.counter);
    }
    kavo_kxp_net_charge_set_hook(nullptr);
    VoltagePort(5);
}

TEST_F(KxpSimulation, ResetKeepsChannelsAndRegisterZero) {
    kavo_kxp_register_set(0, 0x1234);
    kavo_kxp_register_set(20, 0);
    VoltagePort(1);
    simulation_access(ASIC_RESET, nullptr, 0);
    EXPECT_EQ(kavo_kxp_register(0), 0x1234);
    EXPECT_EQ(kavo_kxp_register(20), 0x5DC0);
    EXPECT_EQ(kavo_kxp_register(18), 0x60);
    EXPECT_EQ(kavo_ad_channel(12), 66);
    kavo_kxp_register_set(0, 0);
    VoltagePort(5);
}

struct LightCase {
    const char* name;
    SimHandle* port;
    std::uint8_t value;
    std::vector<std::string> calls;
};

TEST_F(KxpSimulation, LightPortsCallTheLightDriver) {
    const LightCase cases[] = {
        {"1 is half the display light", &LcdLightHandle, 1, {"display 50"}},
        {"100", &LcdLightHandle, 100, {"display 100"}},
        {"0 switches it off", &LcdLightHandle, 0, {"display 0"}},
        {"255 acts as 100", &LcdLightHandle, 255, {"display 100"}},
        {"keyboard 1", &KbdLightHandle, 1, {"keyboard 50"}},
        {"keyboard 101", &KbdLightHandle, 101, {"keyboard 100"}},
        {"the indicator reaches no driver", &KbdLightIndicatorHandle, 1, {}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_lights.clear();
        }
        ASSERT_TRUE(kavo_input_port_set(*c.port, c.value));
        EXPECT_EQ(Lights(), c.calls);
    }
    // The display simulation's mailbox exists and is empty.
    EXPECT_NE(DisplayMboxHandle, 0u);
}

}  // namespace
