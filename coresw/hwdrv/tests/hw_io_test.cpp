// The I/O pin driver through the register trace: which registers a call
// reads and writes, and the calls it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/fatal.h"
#include "hw_io.h"
#include "kavo_kbd.h"
#include "kavo_ports.h"
#include "pup.h"
#include "simulation.h"
#include "trace_capture.h"
#include "uif.h"

namespace {

class IoPins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
        // The UIF ports' data registers scan the keyboard's ports.
        kavo_kbd_init();
    }
    void SetUp() override {
        simulation_access(ASIC_RESET, nullptr, 0);
        trace_capture_start(&lines);
        kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1);
        kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_READS, 1);
    }
    void TearDown() override {
        trace_buttons_release();
        trace_capture_stop();
    }
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const TraceLine& line : lines) out.push_back(line.brief().substr(0, line.brief().rfind(':')));
        return out;
    }
    std::vector<TraceLine> lines;
};

struct PinCase {
    const char* name;
    std::function<std::uint8_t()> call;
    std::uint8_t result;
    std::vector<std::string> trace;
    unsigned long asserts = 0;
};

TEST_F(IoPins, RegistersOfEachCall) {
    const PinCase cases[] = {
        {"pin 45 on: UIF port 1 read-modify-write",
         [] { return hw_io_pin_set(45, 1); }, 1, {"R:UIFP1DR (=0x0)", "W:UIFP1DR (=0x20)"}},
        {"pin 4 off: its clear register", [] { return hw_io_pin_set(4, 0); }, 1, {"W:PUPGENIOPCR1 (=0x10)"}},
        {"pin 4 on: its set register", [] { return hw_io_pin_set(4, 1); }, 1, {"W:PUPGENIOPSR1 (=0x10)"}},
        {"pin 40 off: bit A cleared",
         [] { return hw_io_pin_set(40, 0); }, 1, {"R:UIFP1DR (=0x0)", "W:UIFP1DR (=0x0)"}},
        {"pin 20 on: group 2, bit 4", [] { return hw_io_pin_set(20, 1); }, 1, {"W:PUPGENIOPSR2 (=0x10)"}},
        {"pin 14 output with pull off",
         [] { return hw_io_pin_mode_set(14, 0x22); }, 0,
         {"R:PUPGENIODCR1 (=0x70)", "W:PUPGENIODCR1 (=0x4070)", "R:PUPGENIOPUPDR1 (=0x70)",
          "W:PUPGENIOPUPDR1 (=0x4070)"}},
        {"pin 40 output: a plain write", [] { return hw_io_pin_mode_set(40, 2); }, 0, {"W:UIFP1DDR (=0x1)"}},
        {"pin 40 input, pull up",
         [] { return hw_io_pin_mode_set(40, 0x11); }, 0, {"W:UIFP1DDR (=0x100)", "W:UIFP1PUCR (=0x1)"}},
        {"pin 7 pull down: its supported pull",
         [] { return hw_io_pin_mode_set(7, 0x08); }, 0, {"R:PUPGENIOPUPDR1 (=0x70)", "W:PUPGENIOPUPDR1 (=0x70)"}},
        {"pin 35 query: input, pull up",
         [] { return hw_io_pin_mode_set(35, 0x04); }, 0x11,
         {"W:CTSIMCUIMMR (=0x10)", "R:CTSIARR (=0x1)", "R:UIFP0DDR (=0xff00)", "R:UIFP0PUCR (=0xff)",
          "W:CTSIMCUIMMR (=0x8)"}},
        {"pin 5 query: output, pull off", [] { return hw_io_pin_mode_set(5, 0x04); }, 0x22,
         {"W:CTSIMCUIMMR (=0x10)", "R:CTSIARR (=0x1)", "R:PUPGENIODCR1 (=0x70)", "R:PUPGENIOPUPDR1 (=0x70)",
          "W:CTSIMCUIMMR (=0x8)"}},
        {"pin 47", [] { return hw_io_pin_set(47, 1); }, 1, {}, 1},
        {"state 2", [] { return hw_io_pin_set(4, 2); }, 1, {}, 1},
        {"pin 32: a group without registers", [] { return hw_io_pin_set(32, 1); }, 1, {}, 1},
        {"pin 46", [] { return hw_io_pin_get(46); }, 0, {}, 1},
        {"two pull options", [] { return hw_io_pin_mode_set(14, 0x18); }, 0, {}, 1},
        {"direction 3", [] { return hw_io_pin_mode_set(14, 0x03); }, 0, {}, 1},
        {"options 63", [] { return hw_io_pin_mode_set(14, 63); }, 0, {}, 1},
        {"pin 14 pull up it does not have",
         [] { return hw_io_pin_mode_set(14, 0x10); }, 0, {"R:PUPGENIOPUPDR1 (=0x70)", "W:PUPGENIOPUPDR1 (=0x70)"}, 1},
    };
    for (const PinCase& c : cases) {
        simulation_access(ASIC_RESET, nullptr, 0);
        lines.clear();
        const unsigned long asserts = host::assert_report_count();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(Trace(), c.trace) << c.name;
        EXPECT_EQ(host::assert_report_count() - asserts, c.asserts) << c.name;
    }
}

TEST_F(IoPins, StateFollowsTheDrive) {
    kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 0);
    kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_READS, 0);
    hw_io_pin_set(41, 1);
    EXPECT_EQ(hw_io_pin_get(41), 1);
    hw_io_pin_set(41, 0);
    EXPECT_EQ(hw_io_pin_get(41), 0);
    // The PUP state registers do not follow their set registers here.
    EXPECT_EQ(hw_io_pin_get(0), asic_cell_get(pup::PUPGENIOPSTR1) & 1);
}

}  // namespace
