// The product configuration under the kernel: the power-off step's interrupt
// and register steps, the messages it and the activation steps send, the
// display and light steps, and the service checks.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi.h"
#include "BoardCallLog.h"
#include "sim_simulator.h"
#include "hw_kxp.h"
#include "hw_light.h"
#include "kavo_kxp.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "hw_irq.h"
#include "hw_lcd.h"
#include "kavo_lcd_color.h"
#include "kavo_ports.h"
#include "kernel_harness.h"
#include "product_config.h"
#include "simulation.h"
#include "uif.h"
#include "zn.h"

namespace {

constexpr os_task_id kClient = 2;
constexpr std::uint8_t kPeerDevice = 0x7C;
constexpr std::uint8_t kYbusMedia = 0x1E;

std::mutex g_sent_guard;
std::vector<std::vector<std::uint8_t>> g_sent;

void trace_hook(std::uint8_t* m) {
    std::uint16_t length;
    std::memcpy(&length, m + 4, 2);
    std::lock_guard<std::mutex> lock(g_sent_guard);
    g_sent.emplace_back(m, m + length + 6);
}

std::vector<std::vector<std::uint8_t>> take_sent() {
    std::lock_guard<std::mutex> lock(g_sent_guard);
    auto out = g_sent;
    g_sent.clear();
    return out;
}

// The message as it leaves for the peer: the router puts the medium into
// byte 0, everything else is the constant's.
std::vector<std::uint8_t> as_sent(const std::uint8_t* constant) {
    std::vector<std::uint8_t> bytes(constant, constant + PRODUCT_MSG_SIZE);
    bytes[0] = kYbusMedia;
    return bytes;
}

void messages_client() {
    zn_init();
    zn_set_trace_hook(trace_hook);
    zn_device_learn(kPeerDevice, kYbusMedia);

    struct Step {
        void (*operation)();
        const std::uint8_t* message;
    };
    const Step steps[] = {
        {product_activate_4, product_msg_18_off},
        {product_activate_5, product_msg_18_off},
        {product_deactivate_4, product_msg_18_on},
        {product_deactivate_5, product_msg_18_on},
    };
    for (const Step& step : steps) {
        step.operation();
        const auto sent = take_sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], as_sent(step.message));
    }

    // The power-off step: pending and enabled sources end cleared and masked.
    for (int source : {1034, 1024, 1031}) hw_irq_enable(source);
    CTSIIIDR3->fetch_or(0x8000 | 0x0004);  // 1024 and the keyboard source's neighbours
    product_power_off_step();
    for (int source : {1034, 1024, 1031}) {
        EXPECT_EQ(hw_irq_pending(source), 0) << source;
        const hw_irq_source* s = hw_irq_source_get(source);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(simulation_reg_read16(CTSIMCUIMSR3) & s->mask, 0u) << source << " still enabled";
    }
    EXPECT_EQ(simulation_reg_read16(UIFP0DDR), 0x0FF7);
    EXPECT_EQ(simulation_reg_read16(UIFP0IMR), 0xFFFF);
    EXPECT_EQ(simulation_reg_read16(UIFP0IER), 0x817F);
    EXPECT_EQ(simulation_reg_read16(UIFP1DDR), 0x0FF7);
    EXPECT_EQ(simulation_reg_read16(UIFP1IMR), 0xFFFF);
    EXPECT_EQ(simulation_reg_read16(UIFP1IER), 0x817F);
    const auto sent = take_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], as_sent(product_msg_power_off));

    // Without the peer a send fails: reported, and the sequence goes on.
    zn_device_lost(kPeerDevice, kYbusMedia);
    const unsigned long reports = host::assert_report_count();
    product_activate_4();
    product_power_off_step();
    EXPECT_EQ(host::assert_report_count(), reports + 2);
    kt::finish();
}

TEST(ProductConfig, ConstantMessagesCarryTheirWireBytes) {
    const std::uint8_t header[8] = {0x00, 0x7C, 0x00, 0xF1, 0x06, 0x00, 0x00, 0x28};
    struct Row {
        const std::uint8_t* message;
        std::uint8_t payload[4];
    };
    const Row rows[] = {
        {product_msg_power_off, {0x00, 0x0C, 0x00, 0x00}},
        {product_msg_18_on, {0x00, 0x18, 0x01, 0x00}},
        {product_msg_18_off, {0x00, 0x18, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(std::memcmp(row.message, header, 8), 0);
        EXPECT_EQ(std::memcmp(row.message + 8, row.payload, 4), 0);
    }
}

TEST(ProductConfig, PowerOffAndActivationStepsSendToThePeer) {
    kt::Tables t;
    t.task(kClient, "PRODUCT_CLIENT", messages_client, 100);
    kt::resume_order({kClient});
    EXPECT_EQ(kt::run_phone(t), 0);
}

TEST(ProductConfig, DisplayLightAndServiceSteps) {
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    simulation_access(ASIC_RESET, nullptr, 0);
    board_call_log_clear();
    hw_kxp_reset_for_test();
    hw_light_reset_for_test();
    kavo_lcd_reset_for_test();
    hw_lcd_reset_for_test();
    ASSERT_EQ(kavo_lcd_detect(), 1);
    const unsigned long asserts = host::assert_report_count();
    product_lights_on();
    product_display_refresh_off();
    // The graphics start-up clears the screen buffer.
    gdi_lcd_disp.pixels[0] = 0xFF;
    product_start_steps();
    // The start steps keep the SIM card's address and log no board call.
    EXPECT_EQ(board_call_log_get(), std::vector<std::string>{});
    EXPECT_EQ(sim_simulator_data(), &sim_card());
    EXPECT_EQ(gdi_lcd_disp.pixels[0], 0);
    // Half the display light: level 7, written as 15 - 7; the display light
    // and the supply on.
    EXPECT_EQ(kavo_kxp_register(15) & 0x0F, 8);
    EXPECT_EQ(kavo_kxp_register(16) & 0x05, 0x05);
    // The light-on step leaves the last of its two test patterns on show.
    EXPECT_EQ(kavo_lcd_info()->display_pattern, 8);
    EXPECT_EQ(host::assert_report_count(), asserts);
    // The product's service table starts; its checks never ask for a restart.
    EXPECT_EQ(product_service_start(), 1);
    EXPECT_EQ(product_service_check(), 0);
    EXPECT_EQ(product_service_restart(), 0);
}

}  // namespace
