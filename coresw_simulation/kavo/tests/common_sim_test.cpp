// The common start and the function keys: the key table run directly (the
// supplementary-service keys answering the SS server stand-in, the SIM
// status values and the loading of the list's scripts from the run folder),
// and on a running kernel the SIM status selector, whose key 4 posts the
// SIM layer's indications to the SIM server task, and the keys pressed
// through their ports: key 9's block reaching task 44, key 20 the charger of
// the energy-management simulation, and the start's ports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimOS.h"
#include "ss_sim_answers.h"
#include "atk_test_scripts.h"
#include "cm_taskloop.h"
#include "host/fatal.h"
#include "kavo_common_sim.h"
#include "kavo_cs_call.h"
#include "kavo_cs_ss.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_rtc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "os_mem_ready.h"
#include "sim_msg.h"
#include "simulation_ext_if.h"
#include "tool_link_ports.h"

namespace common_sim_test {

namespace {

void RunKey(unsigned key) {
    KavoNOS_RPCMsg m = {KAVO_RPC_KIND_CALL, kavo_functionkey_run, 0, key, 0, 0};
    EXPECT_EQ(kavo_functionkey_run(&m), 1);
}

// What the network keys change: the call network's state, the SS server's
// answers and the USSD switch.
std::vector<unsigned> NetworkView() {
    const CsNetworkState c = cs_sim_state();
    std::vector<unsigned> v = {c.current_call, c.reject, c.line, c.network, c.call_type_selector,
                               c.notify_selector, c.answer_counter, c.caller_cursor, c.reject_call_id};
    v.insert(v.end(), c.slot_busy, c.slot_busy + CS_SIM_CALL_IDS);
    v.push_back(static_cast<unsigned>(ss_sim_answers().size()));
    v.push_back(ss_sim_state().ussd_support);
    return v;
}

// ---- The table, run directly ----

// The call network's switches and selectors (its keys that post events run
// on a booted phone in the call network's own tests).
TEST(FunctionKeys, CallNetworkSwitchesAndSelectorsOfTheirKeys) {
    const struct {
        unsigned key;
        std::uint8_t CsNetworkState::*field;
    } toggles[] = {{22, &CsNetworkState::reject}, {29, &CsNetworkState::line}};
    for (const auto& t : toggles) {
        EXPECT_EQ(cs_sim_state().*t.field, 0) << "key " << t.key;
        RunKey(t.key);
        EXPECT_EQ(cs_sim_state().*t.field, 1) << "key " << t.key;
        RunKey(t.key);
        EXPECT_EQ(cs_sim_state().*t.field, 0) << "key " << t.key;
    }
    // Keys 17 and 18 leave their selectors at 0.
    RunKey(17);
    RunKey(18);
    EXPECT_EQ(cs_sim_state().call_type_selector, 0);
    EXPECT_EQ(cs_sim_state().notify_selector, 0);
}

// Keys 33 to 35: the network's SS notification and USSD notification reach
// the SS server; key 35 switches the network's USSD support off and on.
TEST(FunctionKeys, SupplementaryServiceKeysAnswerTheSsServer) {
    os_mem_ready_once();  // the records are phone memory blocks
    ss_sim_answers_clear();
    RunKey(33);
    RunKey(34);
    std::vector<SsNetAnswer> log = ss_sim_answers();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].call, SsNetCall::Notify);
    EXPECT_EQ(log[0].notify.present, 3u);
    EXPECT_EQ(log[0].notify.ss_code, 21);
    EXPECT_EQ(log[0].notify.ss_status, 7);
    EXPECT_EQ(log[1].call, SsNetCall::Ussd);
    EXPECT_EQ(log[1].ussd.dcs, 0x0F);
    EXPECT_EQ(log[1].ussd.type, 1);
    EXPECT_EQ(log[1].data.size(), 23u);  // 26 septets
    ASSERT_EQ(ss_sim_state().ussd_support, 1);
    RunKey(35);
    EXPECT_EQ(ss_sim_state().ussd_support, 0);
    RunKey(35);
    EXPECT_EQ(ss_sim_state().ussd_support, 1);
    ss_sim_answers_clear();
}

TEST(FunctionKeys, SimStatusValuesInOrder) {
    EXPECT_EQ(kavo_sim_status_value(0), 0);
    EXPECT_EQ(kavo_sim_status_value(1), 1);
    EXPECT_EQ(kavo_sim_status_value(2), 100);
    EXPECT_EQ(kavo_sim_status_value(91), 189);
    EXPECT_EQ(kavo_sim_status_value(92), 192);
}

TEST(FunctionKeys, ScriptKeysLoadTheListsScriptsFromTheRunFolder) {
    // A run folder with the first script of the second folder only.
    std::string folder = (std::filesystem::temp_directory_path() / "r740-keys-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string second = atk_test_script_path(16);
    std::filesystem::create_directories(std::filesystem::path(folder) / std::filesystem::path(second).parent_path());
    if (std::FILE* f = std::fopen((folder + "/" + second).c_str(), "w")) {
        std::fputs("[one command] D0 01 02\n", f);
        std::fclose(f);
    }
    SimConfigSetProperty("rundir", (folder + "/").c_str());
    const unsigned long asserts = host::assert_report_count();
    RunKey(7);  // nothing loaded: nothing sent
    EXPECT_EQ(host::assert_report_count(), asserts);
    atk_test_cursor_set(0);
    RunKey(5);  // the next folder's first script
    EXPECT_EQ(atk_test_cursor_get(), 16u);
    EXPECT_TRUE(kavo_sim_script_loaded());
    RunKey(6);  // the next script: not in the run folder, so no script
    EXPECT_EQ(atk_test_cursor_get(), 17u);
    EXPECT_FALSE(kavo_sim_script_loaded());
    atk_test_cursor_set(15);
    RunKey(6);
    EXPECT_TRUE(kavo_sim_script_loaded());
    kavo_sim_script_load(nullptr);  // a missing name changes nothing
    EXPECT_TRUE(kavo_sim_script_loaded());
    std::filesystem::remove_all(folder);
}

TEST(FunctionKeys, KeysWithoutActionChangeNothing) {
    // That they post no SIM indication is checked on the phone, below.
    const auto network = NetworkView();
    const int group = kavo_sim_status_group();
    const int item = kavo_sim_status_item();
    for (unsigned key : {21u, 24u, 25u}) RunKey(key);
    for (unsigned key = 36; key <= 52; ++key) RunKey(key);
    EXPECT_EQ(NetworkView(), network);
    EXPECT_EQ(kavo_sim_status_group(), group);
    EXPECT_EQ(kavo_sim_status_item(), item);
    EXPECT_EQ(kavo_function_key_table[50], nullptr);
    EXPECT_EQ(kavo_function_key_table[51], nullptr);
}

// ---- The SIM status selector on the phone ----

constexpr os_task_id kStarter = 3;

// What reached the SIM server task's place: the event word (id and argument
// count) and the first argument, the status.
struct Posted {
    std::uint16_t word;
    SimWord status;
    bool operator==(const Posted&) const = default;
};
void PrintTo(const Posted& p, std::ostream* os) { *os << "{0x" << std::hex << p.word << std::dec << ", " << p.status << "}"; }
constexpr SimWord kKeysDone = 1000;

void RunKeys(std::initializer_list<unsigned> keys) {
    for (unsigned key : keys) RunKey(key);
}

void SelectorKeys() {
    // Keys without action post nothing.
    RunKeys({21, 24, 25});
    for (unsigned key = 36; key <= 52; ++key) RunKey(key);

    EXPECT_EQ(kavo_sim_status_group(), 0);
    EXPECT_EQ(kavo_sim_status_item(), 0);
    RunKey(1);  // before group 0 comes 10
    EXPECT_EQ(kavo_sim_status_group(), 10);
    RunKey(4);
    RunKey(3);  // before item 0 comes 92
    EXPECT_EQ(kavo_sim_status_item(), 92);
    RunKey(4);
    RunKeys({0, 2});  // after 10 comes 0, after 92 comes 0
    EXPECT_EQ(kavo_sim_status_group(), 0);
    EXPECT_EQ(kavo_sim_status_item(), 0);
    RunKeys({2, 4, 0, 0});
    for (int i = 0; i < 90; ++i) RunKey(2);
    RunKey(4);
    // Behind the events in the server's queue.
    os_msg_send_wait(SIM_SERVER_TASK, kKeysDone);
    for (;;) os_msg_receive();
}

void SimServerPlace() {
    std::vector<Posted> posted;
    for (SimWord w; (w = os_msg_receive()) != kKeysDone;) {
        auto* e = reinterpret_cast<CM_SimpleEvent*>(w);
        EXPECT_EQ(e->kind, CM_SIMPLE_EVENT_KIND);
        posted.push_back({e->word, e->args[0]});
        os_block_dealloc(e);
    }
    // Group 10's sender follows its event with 0x1281 (no argument).
    const std::uint16_t iccid = sim_event_word(SIM_EV_ICCID_KNOWN, 0);
    EXPECT_EQ(posted, (std::vector<Posted>{{sim_event_word(SIM_EV_INFO_INIT, 1), 0},
                                           {iccid, 0},
                                           {sim_event_word(SIM_EV_INFO_INIT, 1), 192},
                                           {iccid, 0},
                                           {sim_event_word(SIM_EV_INIT, 1), 1},
                                           {sim_event_word(SIM_EV_PIN_CHANGE, 1), 189}}));
    kt::finish();
    for (;;) os_msg_receive();
}

// The selector wraps both ways; key 4 sends the selected group's indication
// with the selected status.
TEST(FunctionKeysOnThePhone, KeysWithoutActionPostNothingAndKey4SendsTheSelectedStatus) {
    kt::Tables t;
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", SimServerPlace, 20, 16, 4);
    t.task(kStarter, "STARTER", SelectorKeys, 30);
    kt::resume_order({SIM_SERVER_TASK, kStarter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Keys pressed through their ports on a running kernel ----

std::atomic<int> upl_blocks{0};
std::atomic<std::uint16_t> upl_code{0};
std::atomic<std::uint32_t> upl_size{0};

void SimUplTask() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        std::uint16_t code;
        std::memcpy(&code, m, sizeof code);
        upl_code.store(code);
        upl_size.store(os_block_requested_size(m));
        os_block_dealloc(m);
        upl_blocks.fetch_add(1);
    }
}

void Press(unsigned key) {
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
}

void KeyChecks() {
    // The start's ports exist.
    EXPECT_NE(kavo_rtc_display_port_get(), 0);
    EXPECT_NE(MenuTracesHandle, 0);
    EXPECT_NE(PanelTracesHandle, 0);
    EXPECT_NE(PanelTracesHandle, MenuTracesHandle);

    const std::uint32_t live = kt::live_blocks();
    Press(9);
    EXPECT_TRUE(kt::wait_until([] { return upl_blocks.load() == 1; })) << "key 9's block reaches task 44";
    EXPECT_EQ(upl_code.load(), KAVO_SIM_UPL_TEST_CODE);
    EXPECT_EQ(upl_size.load(), KAVO_SIM_UPL_TEST_SIZE);
    EXPECT_TRUE(kt::wait_until([&] { return kt::live_blocks() == live; }));

    const bool charger = kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_CHARGER;
    Press(20);
    EXPECT_TRUE(kt::wait_until([&] {
        return ((kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_CHARGER) != 0) != charger;
    })) << "key 20 plugs or unplugs the charger";
    const bool event4 = kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_EVENT4;
    Press(30);
    EXPECT_TRUE(kt::wait_until([&] {
        return ((kavo_kxp_register(KXP_REG_STATUS) & KXP_STATUS_EVENT4) != 0) != event4;
    })) << "key 30 switches the fourth event";
    // Key 50 has no action; key 1 after it still runs.
    const int group = kavo_sim_status_group();
    Press(50);
    Press(1);
    EXPECT_TRUE(kt::wait_until([&] { return kavo_sim_status_group() == (group + 10) % 11; }));
    kt::finish();
}

void Starter() {
    tlp::UseFreeBase();
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    kavo_common_sim_init();
    std::thread(KeyChecks).detach();
    for (;;) os_msg_receive();
}

TEST(FunctionKeysOnThePhone, PressedKeysRunInsideThePhoneOs) {
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(KAVO_SIM_UPL_TASK, "SIM_UPL_TASK", SimUplTask, 25);
    t.task(kStarter, "STARTER", Starter, 30);
    kt::resume_order({KAVORPC_TASK, KAVO_SIM_UPL_TASK, kStarter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace common_sim_test
