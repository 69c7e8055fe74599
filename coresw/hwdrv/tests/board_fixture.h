// The drivers on the simulated board without a phone OS: the register file
// with the keyboard matrix, the energy-management ASIC and the light ports,
// every driver's state back to its start before each test; the register
// trace and the control-bus transactions caught on request.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/fatal.h"
#include "hw_ad.h"
#include "hw_board.h"
#include "hw_flash.h"
#include "hw_kbd.h"
#include "hw_kxp.h"
#include "hw_light.h"
#include "hw_radio.h"
#include "kavo_kbd.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "simulation.h"
#include "trace_capture.h"

struct BusAccess {
    std::uint8_t address;
    std::uint16_t data;
    bool read;
    bool operator==(const BusAccess&) const = default;
};

class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
        kavo_kbd_init();
        kavo_kxp_init();
    }
    void SetUp() override {
        for (auto& column : SimulatorKeyHandle)
            for (SimHandle key : column) kavo_input_port_set(key, 0);
        kavo_input_port_set(KavoPowerKeyHandle, 0);
        simulation_access(ASIC_RESET, nullptr, 0);
        kavo_kxp_defaults_for_test();
        hw_kxp_reset_for_test();
        hw_light_reset_for_test();
        hw_board_reset_for_test();
        hw_kbd_reset_for_test();
        hw_flash_reset_for_test();
        hw_supply_reset_for_test();
        hw_radio_reset_for_test();
        Bus().clear();
        kavo_cbus_observer_set(OnBus);
        asserts_ = host::assert_report_count();
    }
    void TearDown() override {
        kavo_cbus_observer_set(nullptr);
        if (tracing_) {
            trace_buttons_release();
            trace_capture_stop();
        }
    }

    // Assertions reported since the test began.
    unsigned long Asserts() const { return host::assert_report_count() - asserts_; }

    // The control-bus transactions since the test began (or the last clear).
    static std::vector<BusAccess>& Bus() {
        static std::vector<BusAccess> bus;
        return bus;
    }
    static std::vector<BusAccess> BusWrites() {
        std::vector<BusAccess> writes;
        for (const BusAccess& a : Bus())
            if (!a.read) writes.push_back(a);
        return writes;
    }

    // From now on the register writes (and reads with `reads`) are traced.
    void TraceStart(bool reads = false) {
        tracing_ = true;
        lines_.clear();
        trace_capture_start(&lines_);
        kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1);
        if (reads) kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_READS, 1);
    }
    // "W:NAME (=0xV)" lines, without the length.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const TraceLine& line : lines_) out.push_back(line.brief().substr(0, line.brief().rfind(':')));
        return out;
    }

private:
    static void OnBus(std::uint8_t address, std::uint16_t data, bool read) { Bus().push_back({address, data, read}); }
    unsigned long asserts_ = 0;
    bool tracing_ = false;
    std::vector<TraceLine> lines_;
};
