/*
 * Binds the phone's function keys to simulation actions through a table indexed by key number.
 * Some keys step a group and an item, and the send key then passes the value derived from the item
 * to the group's status function. Others load and run SIM test scripts, of which one at a time is
 * held, or post a test message to a task. The start-up function sets up the clock display port,
 * tool link, key simulation and trace ports.
 */
#include "kavo_common_sim.h"

#include <atomic>
#include <cstring>
#include <string>

#include "SimDevice.h"
#include "SimOS.h"
#include "atk_test_scripts.h"
#include "host/fatal.h"
#include "kavo_cs_call.h"
#include "kavo_cs_messages.h"
#include "kavo_cs_ss.h"
#include "kavo_kxp.h"
#include "kavo_rtc.h"
#include "kavo_tool_link.h"
#include "os.h"
#include "os_mem.h"
#include "sim_atktest.h"
#include "sim_msg.h"
#include "sim_simulator_if.h"

SimHandle MenuTracesHandle;
SimHandle PanelTracesHandle;

namespace {

using SimIndication = void (*)(std::uint8_t);
// The position is the group number. Nothing checks it at the call, which relies on
// kavo_sim_status_select keeping the number in range.
const SimIndication kSimGroups[KAVO_SIM_STATUS_GROUPS] = {
    ui_sim_init_status,      ui_sim_pin_verify_status,   ui_sim_pin_change_status, ui_sim_pin_disable_status,
    ui_sim_pin_enable_status, ui_sim_unblock_status,     ui_sim_pin2_verify_status, ui_sim_pin2_change_status,
    ui_sim_pin2_unblock_status, ui_sim_error,            ui_sim_info_init_status,
};

// The selector is stepped only by the keys, which run one at a time inside
// the phone OS; atomics keep readers on other threads exact.
std::atomic<int> group{0};
std::atomic<int> item{0};

// The loaded script, touched only by the keys inside the phone OS.
SimAtkTest* loaded = nullptr;

void key_group_next() { kavo_sim_status_select(1, 0); }
void key_group_previous() { kavo_sim_status_select(-1, 0); }
void key_item_next() { kavo_sim_status_select(0, 1); }
void key_item_previous() { kavo_sim_status_select(0, -1); }
void key_sim_status_send() { kSimGroups[group.load()](kavo_sim_status_value(item.load())); }
void key_script_folder_next() { kavo_sim_script_load(atk_test_folder_next()); }
void key_script_next() { kavo_sim_script_load(atk_test_script_next()); }
void key_script_run() {
    if (loaded) sim_atktest_run(loaded);
}
void key_sim_save_data() { sim_simulator_if_save_data(); }
void key_sim_toggle_card() { sim_simulator_if_toggle_card(); }

// A relative script path is under the run folder.
std::string ScriptPath(const char* name) {
    if (name[0] == '/') return name;
    char rundir[1024] = "";
    if (SimPropertyGetString("rundir", rundir, sizeof rundir) < 0) rundir[0] = '\0';
    return std::string(rundir) + name;
}

void key_sim_upl_message() {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(KAVO_SIM_UPL_TEST_SIZE));
    if (!block) return;
    // Clears the whole block, so everything after the two code bytes is 0.
    std::memset(block, 0, KAVO_SIM_UPL_TEST_SIZE);
    const std::uint16_t code = KAVO_SIM_UPL_TEST_CODE;
    std::memcpy(block, &code, sizeof code);
    // A full queue keeps the block with its sender.
    if (!os_msg_send_no_wait(KAVO_SIM_UPL_TASK, reinterpret_cast<SimWord>(block))) os_block_dealloc(block);
}

void nothing() {}

}  // namespace

#define NOTHING4 nothing, nothing, nothing, nothing
// The entry's position is the key number, so an action must be replaced in place, never removed.
// Entries filled with nothing can be called without effect, while 50 and 51 are null and must be
// tested before a call.
const KavoFunctionKeyAction kavo_function_key_table[KAVO_FUNCTION_KEYS] = {
    key_group_next, key_group_previous, key_item_next, key_item_previous,                        // 0-3
    key_sim_status_send, key_script_folder_next, key_script_next, key_script_run,               // 4-7
    key_sim_save_data, key_sim_upl_message, kavo_cs_mt_call_start, kavo_cs_call_connect,        // 8-11
    kavo_cs_call_alert, kavo_cs_call_number_update, kavo_cs_call_disconnect,                    // 12-14
    kavo_cs_call_release, kavo_cs_call_clear, kavo_cs_call_type_step,                           // 15-17
    kavo_cs_notify_kind_step, kavo_cs_notify_send, kavo_charger_toggle, nothing,                // 18-21
    kavo_cs_reject_toggle, kavo_accessory_toggle, nothing, nothing,                             // 22-25
    kavo_cs_message_inject_next, kavo_cs_message_select_next, kavo_cs_message_send_selected,    // 26-28
    kavo_cs_alt_line_toggle, kavo_kxp_event4_toggle, kavo_cs_network_toggle,                    // 29-31
    key_sim_toggle_card, kavo_ss_notify_cfu, kavo_ussd_network_notify, kavo_ussd_support_toggle, // 32-35
    NOTHING4, NOTHING4, NOTHING4,                                                               // 36-47
    nothing, nothing, nullptr, nullptr,                                                         // 48-51
};
#undef NOTHING4

void kavo_sim_status_select(int group_step, int item_step) {
    int g = group.load() + group_step;
    int i = item.load() + item_step;
    // Passing either end lands on the opposite end whatever the step size: from the last group, a
    // step of 1 or of 3 gives group 0. Group and item wrap separately, and a step of 0 leaves its
    // part unchanged.
    if (g < 0) g = KAVO_SIM_STATUS_GROUPS - 1;
    if (g >= KAVO_SIM_STATUS_GROUPS) g = 0;
    if (i < 0) i = KAVO_SIM_STATUS_ITEMS - 1;
    if (i >= KAVO_SIM_STATUS_ITEMS) i = 0;
    group.store(g);
    item.store(i);
}

int kavo_sim_status_group() { return group.load(); }
int kavo_sim_status_item() { return item.load(); }

// Maps an item to the status byte sent: 0 and 1 stand for themselves, 2 gives 100, 3 gives 101 and
// so on, except that the last item gives 192.
std::uint8_t kavo_sim_status_value(int n) {
    if (n <= 1) return static_cast<std::uint8_t>(n);
    if (n == KAVO_SIM_STATUS_ITEMS - 1) return 192;
    return static_cast<std::uint8_t>(100 + (n - 2));
}

void kavo_sim_script_load(const char* name) {
    // A null name leaves the script loaded before in place.
    if (!name) return;
    // The old script is freed before the new one is created, so a failed load leaves none, and the
    // run key then does nothing.
    if (loaded) sim_atktest_free(loaded);
    // The path string lives only until the end of this statement.
    loaded = sim_atktest_create(ScriptPath(name).c_str());
    if (loaded) sim_atktest_print_comments(loaded, "*** ");
}

bool kavo_sim_script_loaded() { return loaded != nullptr; }

void kavo_common_trace_ports_init() {
    HOST_ASSERT(SIM_OK == HWCreate("MenuTraces", "CommonTraces", KAVO_HW_DIRECTION_OUTPUT, 8, 0,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &MenuTracesHandle));
    HOST_ASSERT(SIM_OK == HWCreate("PanelTraces", "CommonTraces", KAVO_HW_DIRECTION_OUTPUT, 8, 0,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &PanelTracesHandle));
}

void kavo_common_sim_init() {
    kavo_rtc_display_port_init();
    kavo_tool_link_init();
    kavo_kxp_init();
    kavo_common_trace_ports_init();
}
