#include "product_config.h"

#include <cstring>

#include "gdi.h"
#include "gsm_lib.h"
#include "st_engine.h"
#include "sim_simulator.h"
#include "host/fatal.h"
#include "hw_board.h"
#include "hw_irq.h"
#include "hw_light.h"
#include "language_pack.h"
#include "kavo_lcd_color.h"
#include "os.h"
#include "services.h"
#include "simulation.h"
#include "SimDevice.h"
#include "text.h"
#include "uif.h"
#include "zn.h"

namespace {

// Length 6 in host byte order (a little-endian host).
#define PRODUCT_MSG_HEADER 0x00, 0x7C, 0x00, 0xF1, 0x06, 0x00, 0x00, 0x28

// Interrupt sources masked at power-off.
constexpr int kIrqPowerKey = 1034;
constexpr int kIrqEnergy = 1024;
constexpr int kIrqAccessory = 1031;

// The three control registers of the two keyboard port groups and the
// values they get at power-off.
struct PortControl {
    AsicCell* reg;
    std::uint16_t value;
};
const PortControl kPowerOffPortControls[] = {
    {UIFP0DDR, 0x0FF7}, {UIFP0IMR, 0xFFFF}, {UIFP0IER, 0x817F},
    {UIFP1DDR, 0x0FF7}, {UIFP1IMR, 0xFFFF}, {UIFP1IER, 0x817F},
};

void send_constant(const std::uint8_t* message) {
    std::uint8_t copy[PRODUCT_MSG_SIZE];
    std::memcpy(copy, message, sizeof copy);
    // A peer that is not there is reported; the power-off and activation
    // sequences go on.
    if (zn_send(copy) != 0) static_cast<void>(HOST_CHECK(0));
}

}  // namespace

const std::uint8_t product_msg_power_off[PRODUCT_MSG_SIZE] = {PRODUCT_MSG_HEADER, 0x00, 0x0C, 0x00, 0x00};
const std::uint8_t product_msg_18_on[PRODUCT_MSG_SIZE] = {PRODUCT_MSG_HEADER, 0x00, 0x18, 0x01, 0x00};
const std::uint8_t product_msg_18_off[PRODUCT_MSG_SIZE] = {PRODUCT_MSG_HEADER, 0x00, 0x18, 0x00, 0x00};

const std::uint8_t product_task_order[PRODUCT_TASK_COUNT] = {
    36 /* MTI32_TASK */,      45 /* SIM_L2_TASK */,   44 /* SIM_UPL_TASK */,
    46 /* SIM_SERVER_TASK */, 37 /* APPL_PROT_TASK */, 28 /* UI_TASK */,
    29 /* TUNECONTROL_TASK */, 27 /* PND_TASK */,     30 /* KAVORPC_TASK */,
    41 /* GPDS_TASK */,       31 /* SIMULATION_SIM_SIMULATOR_TASK */,
    35 /* RTC_TASK */,        32 /* RM_CONTROL_TASK */, 33 /* SMS_TASK */,
    34 /* CS_MAIN_TASK */,    39 /* QN_WAE1_TASK */,  40 /* QN_TIMER1_TASK */,
    47 /* JAVA_TASK */,       42 /* MESSAGING_TASK */,
};

void product_start_hook() {}

std::uint8_t product_service_start() { return service_table_start(); }

void product_start_steps() {
    st_data_hook();
    sim_simulator_data_locate();
    // The display's graphics start-up is the first reader of the language
    // pack: it is loaded and verified here, and the emulator does not go on
    // without a sound one.
    ppm_start_load();
    // The phone's language: the host's (-language, the window's language
    // setting) when the pack holds its texts.
    std::int32_t language = 0;
    text_language_choose(SimPropertyGetInt("language_id", &language) == 0 ? language : 0);
    gsm_alphabet_table_load();
    gdi_wrapper_startup();
}

void product_tasks_start() {
    for (std::uint8_t id : product_task_order) os_task_resume(id);
}

void product_power_off_step() {
    hw_irq_clear(kIrqPowerKey);
    hw_irq_disable(kIrqPowerKey);
    hw_irq_disable(kIrqEnergy);
    hw_irq_disable(kIrqAccessory);
    hw_irq_clear(kIrqEnergy);
    hw_irq_clear(kIrqAccessory);
    for (const PortControl& control : kPowerOffPortControls) simulation_reg_write16(control.reg, control.value);
    send_constant(product_msg_power_off);
}

void product_activate_4() { send_constant(product_msg_18_off); }
void product_activate_5() { send_constant(product_msg_18_off); }
void product_deactivate_4() { send_constant(product_msg_18_on); }
void product_deactivate_5() { send_constant(product_msg_18_on); }

void product_lights_on() {
    kavo_lcd_test_pattern(1);
    kavo_lcd_test_pattern(8);
    hw_light_set(50);
}

void product_display_refresh_off() { kavo_lcd_control(112); }

void product_reset() { hw_reset_generate(24); }

std::uint8_t product_service_check() { return (service_check(0) == 1 || service_check(1) == 1) ? 1 : 0; }

std::uint8_t product_service_restart() { return product_service_check() == 1 ? product_service_start() : 0; }

void product_selftest_hook() {}
void product_power_off_hook() {}
void product_mtc_hook(std::uint8_t) {}
void product_server_hook() {}
