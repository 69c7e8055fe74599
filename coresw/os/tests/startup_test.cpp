// The start-up mode decision, the flash identification check and the idle
// task's start-up, each run under the kernel with the board steered by the
// case (start-up flags, reset reason, the simulated ASIC's registers, a
// flash write operation of the test's) and the neighbours' stand-ins.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BoardCallLog.h"
#include "sim_simulator.h"
#include "mtc.h"
#include "asic.h"
#include "boot_test_support.h"
#include "host/thread.h"
#include "ctsi.h"
#include "em_adc.h"
#include "em_battery.h"
#include "hw_board.h"
#include "hw_flash.h"
#include "kavo_kxp.h"
#include <atomic>
#include "kernel_harness.h"
#include "os_startup.h"
#include "pmm.h"
#include "mon_ppc.h"
#include "pmm_test_folder.h"
#include "product_config.h"
#include "reset_exit.h"

namespace {

constexpr os_task_id kClient = 2;
constexpr int kNone = -1;

struct Item {
    std::uint16_t id;
    unsigned value;
};

struct DecideCase {
    const char* name;
    std::uint16_t flags;
    std::uint8_t acc = 0;
    int stored_mode = kNone;   // group 43 record 0
    int start_flags = kNone;   // group 43 record 1
    std::uint8_t reset_reason = 0;
    // The battery voltage's A/D reading (channel 12): 416 is 3706 mV, 300
    // 3371 mV, 276 3302 mV, 10 2533 mV; a charger is plugged while `charger`
    // and unplugged at the first power-off hardware step after the pre-charge.
    std::uint16_t battery_raw = 416;
    bool charger = false;
    std::uint8_t selftest = 0;
    int prior_restarts = 0;
    bool power_off_request = false;
    std::uint8_t cell_a = 0;
    std::uint8_t cell_b = 0;
    // Expected:
    int result = kNone;        // kNone: the decision powers off
    std::uint8_t mode = 0;
    int power_off = kNone;     // the mode given to the board's power-off
    int initial = kNone;       // the mode stored as this start's, kNone: as mode
    std::vector<Item> items = {};
    unsigned battery_waits = 0;  // power-off hardware steps between two checks
    std::uint8_t mtc_flags = 15;
};

DecideCase g_case;
std::atomic<bool> g_decision_running{false};
std::atomic<unsigned> g_waits{0};

// The power-off hardware step sets field 0x3F of KXP register 18 to 32; the battery check loop
// runs it between two checks. The first one there unplugs the charger.
void on_cbus(std::uint8_t address, std::uint16_t data, bool read) {
    if (read || address != 18 || (data & 0x3F) != 32 || !g_decision_running.load()) return;
    g_waits.fetch_add(1);
    kavo_kxp_register_set(KXP_REG_STATUS, kavo_kxp_register(KXP_REG_STATUS) & ~KXP_STATUS_CHARGER);
}

void write_byte(std::uint8_t group, std::uint16_t record, int value) {
    if (value == kNone) return;
    std::uint8_t byte = static_cast<std::uint8_t>(value);
    ASSERT_EQ(pmm_record_write(group, record, &byte, 1), PMM_OK);
}

// A counter of the product parameter store, in host order.
unsigned item_value(std::uint16_t id) {
    std::vector<std::uint8_t> bytes;
    if (!mon_ppc_item_bytes(id, bytes)) return 0xFFFFFFFFu;
    unsigned v = 0;
    std::memcpy(&v, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof v));
    return v;
}

void check_after_decision() {
    const DecideCase& c = g_case;
    EXPECT_EQ(startup_mode_get(), c.mode);
    for (const Item& item : c.items) EXPECT_EQ(item_value(item.id), item.value) << "item " << +item.id;
    EXPECT_EQ(g_waits.load(), c.battery_waits);
}

void on_power_off(std::uint8_t mode) {
    EXPECT_EQ(g_case.result, kNone) << "unexpected power-off";
    EXPECT_EQ(mode, g_case.power_off);
    g_decision_running.store(false);
    check_after_decision();
    kt::finish();
    // Mode 1 would go on to reset once the key is up: the scenario ends here.
    for (;;) host::sleep_ms(1000);
}

// The reset reason the board reports: a stored one (CTSIARR 0x0004), or
// the watchdog's 25 (CTSIARR 0x0002).
void reset_reason_prepare(std::uint8_t reason) {
    if (reason == HW_RESET_WATCHDOG) {
        asic_cell_put(CTSIARR, 0x0002);
    } else if (reason != 0) {
        asic_cell_put(CTSIARR, 0x0004);
        hw_reset_reason_store_for_test(reason);
    }
}

void decide_client() {
    reset_reason_prepare(g_case.reset_reason);
    pmm_init();
    write_byte(STARTUP_PMM_GROUP, 0, g_case.stored_mode);
    write_byte(STARTUP_PMM_GROUP, 1, g_case.start_flags);
    for (int i = 0; i < g_case.prior_restarts; ++i) EXPECT_TRUE(startup_restart_allowed());
    if (g_case.power_off_request) startup_power_off_request();
    startup_cell_a_set(g_case.cell_a);
    startup_cell_b_set(g_case.cell_b);
    hw_power_off_observer_set(on_power_off);
    kavo_ad_channel_set_for_test(12, g_case.battery_raw);
    kavo_kxp_register_set(KXP_REG_STATUS, g_case.charger ? KXP_STATUS_CHARGER : 0);
    g_waits.store(0);
    kavo_cbus_observer_set(on_cbus);
    g_decision_running.store(true);

    const std::uint8_t result = startup_mode_decide();
    g_decision_running.store(false);
    EXPECT_EQ(int{result}, g_case.result);
    check_after_decision();
    const bool decided_here = g_case.mode != 13;
    EXPECT_EQ(startup_fresh_get(), decided_here);
    const int initial = g_case.initial == kNone ? g_case.mode : g_case.initial;
    EXPECT_EQ(startup_initial_mode_get(), decided_here ? initial : 0);
    if (decided_here) EXPECT_EQ(startup_restart_count_get(), 0);
    EXPECT_EQ(mtc_watchdog_flags_get(), g_case.mtc_flags);
    kt::finish();
}

void prepare_standins() { boot_test::standins_reset(); }

int run_client(void (*client)()) {
    kt::Tables t;
    t.task(kClient, "STARTUP_CLIENT", client, 100);
    kt::resume_order({kClient});
    return kt::run_phone(t);
}

TEST(StartupModeDecide, DecisionTable) {
    const std::vector<DecideCase> cases = {
        {.name = "normal start", .flags = 1, .result = 0, .mode = 1, .items = {{64, 1}}},
        {.name = "stored mode overrides the flags", .flags = 1 | 0x08, .stored_mode = 2, .result = 0, .mode = 2},
        {.name = "stored mode 5 skips the battery", .flags = 1, .stored_mode = 5, .battery_raw = 10, .result = 5,
         .mode = 5},
        {.name = "charging start", .flags = 0x40, .result = 13, .mode = 13, .items = {{64, 0}}},
        {.name = "restart flag", .flags = 0x100, .result = 13, .mode = 13, .items = {{64, 1}, {33, 1}}},
        {.name = "reset reason 2", .flags = 0x80, .reset_reason = 2, .result = 0, .mode = 2},
        {.name = "reset reason 3", .flags = 0x80, .reset_reason = 3, .result = 0, .mode = 1},
        {.name = "reset reason 21", .flags = 0x80, .reset_reason = 21, .result = 0, .mode = 3},
        {.name = "reset reason 9", .flags = 0x80, .reset_reason = 9, .result = 13, .mode = 13, .items = {{31, 1}}},
        {.name = "watchdog reset", .flags = 0x80, .reset_reason = 25, .result = 13, .mode = 13, .items = {{31, 0}}},
        {.name = "accessory byte 1", .flags = 0x201, .acc = 1, .battery_raw = 10, .result = 5, .mode = 5},
        {.name = "accessory byte 2", .flags = 0x201, .acc = 2, .battery_raw = 10, .result = 4, .mode = 4},
        {.name = "accessory byte without its flag", .flags = 1, .acc = 1, .result = 0, .mode = 1},
        {.name = "flag 5 gives mode 4", .flags = 0x20, .battery_raw = 10, .result = 4, .mode = 4},
        {.name = "flag 2 gives mode 2", .flags = 0x04, .result = 0, .mode = 2},
        {.name = "flag 1 gives mode 3", .flags = 0x02, .result = 0, .mode = 3},
        {.name = "low battery on the charger waits", .flags = 1, .battery_raw = 300, .charger = true, .result = 0,
         .mode = 1, .battery_waits = 1},
        {.name = "start flags from permanent memory", .flags = 1, .start_flags = 0x30, .result = 0, .mode = 1,
         .mtc_flags = 0x30},
        {.name = "self test 1 selects mode 8", .flags = 1, .selftest = 1, .result = 1, .mode = 8, .initial = 1},
        {.name = "self test 12 selects mode 8", .flags = 1, .selftest = 12, .result = 12, .mode = 8, .initial = 1},
        {.name = "self test 10 is returned", .flags = 1, .selftest = 10, .result = 10, .mode = 1},
        {.name = "mode 13 ignores the self test", .flags = 0x40, .selftest = 7, .result = 13, .mode = 13},
        {.name = "cells without the test flag clear", .flags = 0x44, .cell_a = 1, .cell_b = 2, .result = 13,
         .mode = 13},
        // Power-offs.
        {.name = "bad battery", .flags = 1, .battery_raw = 10, .mode = 0, .power_off = 0},
        {.name = "bad battery after waiting", .flags = 1, .battery_raw = 276, .charger = true, .mode = 0,
         .power_off = 0, .battery_waits = 1},
        {.name = "restart limit", .flags = 0x100, .prior_restarts = 3, .mode = 0, .power_off = 0,
         .items = {{33, 1}, {34, 1}}},
        {.name = "no mode flag", .flags = 0, .mode = 0, .power_off = 1, .items = {{32, 1}, {64, 0}}},
        {.name = "power-off request in mode 13", .flags = 0x40, .power_off_request = true, .mode = 13,
         .power_off = 0},
        {.name = "cells A 1 and B 2 in mode 13", .flags = 0x40, .cell_a = 1, .cell_b = 2, .mode = 13,
         .power_off = 0},
        {.name = "failing self test", .flags = 1, .selftest = 5, .mode = 1, .power_off = 0},
    };
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder folder;
        prepare_standins();
        g_case = c;
        hw_startup_flags_set_for_test(c.flags);
        hw_acc_start_byte_set_for_test(c.acc);
        boot_test::startup_selftest_status_use(c.selftest);
        EXPECT_EQ(run_client(decide_client), 0);
    }
}

// startup_power_off resets instead of powering off when the board flags ask
// for a local or test start.
TEST(StartupModeDecide, PowerOffOfALocalStartResets) {
    PmmTestFolder folder;
    prepare_standins();
    g_case = {.name = "local", .flags = 0x42, .power_off_request = true, .mode = 13, .power_off = 0};
    hw_startup_flags_set_for_test(0x42);
    EXPECT_EQ(run_client(decide_client), reset_exit_code(21));
}

// ---- Flash identification check ----

// The flash holds no write operation of its own: the test installs one that
// writes the block, or fails.
enum class Writer { kNone, kWrites, kFails };

struct FlashCase {
    const char* name;
    int block_seed;       // the block holds pattern(seed) before the check; -1: blank
    bool readable;        // the energy-management ASIC's registers 27 to 30 read non-zero
    bool backup;          // group 208 record 0 holds pattern(7)
    Writer writer;
    int result;           // kNone: powers off
    std::uint8_t mismatch;
};
FlashCase g_flash;
std::vector<std::uint8_t> g_written;
unsigned g_writes = 0;

std::vector<std::uint8_t> pattern(std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(HW_PMM_ID_BLOCK_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    return bytes;
}

std::uint8_t block_write(hw_flash_device*, std::uint16_t* address, const std::uint16_t* words, std::uint32_t count) {
    ++g_writes;
    if (g_flash.writer == Writer::kFails) return 1;
    std::memcpy(address, words, count * 2);
    g_written.assign(reinterpret_cast<const std::uint8_t*>(words), reinterpret_cast<const std::uint8_t*>(words + count));
    return 0;
}

void on_flash_power_off(std::uint8_t mode) {
    EXPECT_EQ(g_flash.result, kNone) << "unexpected power-off";
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(g_written, pattern(7));
    kt::finish();
}

void flash_client() {
    pmm_init();
    if (g_flash.writer != Writer::kNone) hw_pmm_device[FLASH0].hw_pmm_write = block_write;
    if (g_flash.block_seed >= 0) {
        ASSERT_EQ(hw_pmm_id_block_write(pattern(static_cast<std::uint8_t>(g_flash.block_seed)).data()), 0);
    }
    g_writes = 0;
    g_written.clear();
    // Register 27 reads the ASIC's register 36; 28 to 30 read 0.
    if (!g_flash.readable) kavo_kxp_register_set(36, 0);
    if (g_flash.backup) {
        auto bytes = pattern(7);
        ASSERT_EQ(pmm_record_write(STARTUP_ID_BACKUP_GROUP, 0, bytes.data(), HW_PMM_ID_BLOCK_SIZE), PMM_OK);
    }
    mtc_id_backup_arm(1);  // the check starts by clearing it
    hw_power_off_observer_set(on_flash_power_off);
    EXPECT_EQ(int{startup_flash_id_check()}, g_flash.result);
    EXPECT_EQ(mtc_id_backup_armed(), g_flash.mismatch);
    EXPECT_EQ(g_writes, 0u);
    kt::finish();
}

TEST(StartupFlashId, BlockAgainstItsStoredCopy) {
    const FlashCase cases[] = {
        {"blank block with a copy is written, then power-off", -1, true, true, Writer::kWrites, kNone, 0},
        {"blank block without a copy", -1, true, false, Writer::kNone, 1, 0},
        {"equal block", 7, true, true, Writer::kWrites, 0, 0},
        {"differing block", 50, true, true, Writer::kWrites, 0, 1},
        {"block without a copy", 50, true, false, Writer::kWrites, 0, 1},
        {"unreadable block", -1, false, true, Writer::kNone, 2, 0},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder folder;
        prepare_standins();
        g_flash = c;
        EXPECT_EQ(run_client(flash_client), 0);
    }
}

// A blank block with a copy that cannot be written resets the phone: the
// flash has no write operation (as in this system), or it fails.
TEST(StartupFlashId, FailedWriteOfABlankBlockResets) {
    for (const Writer writer : {Writer::kNone, Writer::kFails}) {
        PmmTestFolder folder;
        prepare_standins();
        g_flash = {"write fails", -1, true, true, writer, kNone, 0};
        EXPECT_EQ(run_client(flash_client), reset_exit_code(19));
    }
}

// ---- The idle task's start-up ----

using boot_test::kBcsTask;
using boot_test::kMtcCtrlTask;
using boot_test::kStartOrder;
constexpr os_timer_id kPause = 3;

std::vector<os_task_id> g_started;
int g_power_offs = 0;

[[noreturn]] void recorder() {
    g_started.push_back(os_current_task_get());
    for (;;) os_msg_receive();
}

// The state-control task's place: checks the start, then lets the idle task
// reach its loop.
std::atomic<unsigned long> g_alive{0};
void count_alive() { g_alive.fetch_add(1); }

void mtc_checker() {
    std::vector<os_task_id> expected(std::begin(kStartOrder), std::end(kStartOrder));
    expected.insert(expected.end(), std::begin(product_task_order), std::end(product_task_order));
    EXPECT_EQ(g_started, expected);
    EXPECT_EQ(std::count(g_started.begin(), g_started.end(), kBcsTask), 0);

    EXPECT_EQ(board_call_log_get(), std::vector<std::string>{});
    EXPECT_EQ(sim_simulator_data(), &sim_card());
    // The energy management's start: the reference taken, the battery identified.
    EXPECT_EQ(em_adc_reference(), 3706);
    EXPECT_EQ(em_battery_get().type, EM_BATTERY_NORMAL);
    EXPECT_EQ(em_battery_get().capacity, 395);
    EXPECT_TRUE(hw_irq_service_started());
    EXPECT_EQ(startup_mode_get(), 1);
    EXPECT_EQ(g_power_offs, 0);

    mtc_idle_alive_observer_set(count_alive);
    const unsigned long alive = g_alive.load();
    for (int i = 0; i < 100 && g_alive.load() == alive; ++i) {
        os_timer_start(kPause, 1);
        os_msg_receive();
    }
    EXPECT_GT(g_alive.load(), alive);
    mtc_idle_alive_observer_set(nullptr);
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(IdleTaskStart, NormalBootResumesTheTasksInOrder) {
    PmmTestFolder folder;
    prepare_standins();
    hw_power_off_observer_set([](std::uint8_t) { ++g_power_offs; });
    kavo_kxp_defaults_for_test();
    kavo_kxp_register_set(KXP_REG_STATUS, 0);
    kt::Tables t;
    boot_test::idle_start_rows(t, recorder);
    t.task(kMtcCtrlTask, "MTC_CTRL_TASK", mtc_checker, 90);
    t.timer(kPause, "PAUSE", kMtcCtrlTask);
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
