// The start-up mode decision and the start-up state.
#include "os_startup.h"

#include <atomic>
#include <cstring>

#include "mon_init.h"
#include "mon_ppc.h"
#include "mtc.h"
#include "em_adc.h"
#include "em_monitor.h"
#include "em_srv.h"
#include "hw_board.h"
#include "hw_delay.h"
#include "hw_flash.h"
#include "os_cpu.h"
#include "pmm.h"
#include "product_config.h"
#include "st_server.h"
#include "time_server.h"
#include "upl_task.h"
#include "zn.h"

namespace {

// Written by the idle task's start-up and afterwards by the state-control
// task; tests read them from other threads.
std::atomic<std::uint8_t> g_mode{0};
std::atomic<std::uint8_t> g_initial_mode{0};
std::atomic<std::uint8_t> g_restart_count{0};
std::atomic<bool> g_power_off_request{false};
std::atomic<bool> g_fresh{false};
std::atomic<std::uint8_t> g_cell_a{0};
std::atomic<std::uint8_t> g_cell_b{0};

constexpr std::uint8_t kRestartLimit = 4;
constexpr std::uint8_t kDefaultStartFlags = 15;
constexpr std::uint32_t kChargeWaitUs = 60000;

constexpr std::uint8_t kBatteryGood = 1;
constexpr std::uint8_t kBatteryBad = 2;
constexpr std::uint8_t kBatteryLowCharging = 4;

// Flags of the board's start-up word.
constexpr std::uint16_t kFlagNormal = 0x001;
constexpr std::uint16_t kFlagLocal = 0x002;
constexpr std::uint16_t kFlagTest = 0x004;
constexpr std::uint16_t kFlagMode5 = 0x008;
constexpr std::uint16_t kFlagMode4 = 0x020;
constexpr std::uint16_t kFlagCharge = 0x040;
constexpr std::uint16_t kFlagResetReason = 0x080;
constexpr std::uint16_t kFlagRestart = 0x100;
constexpr std::uint16_t kFlagAccessory = 0x200;

// Powers off at once when the restart limit is reached.
void restart_check() {
    if (!startup_restart_allowed()) hw_power_off(0);
}

std::uint8_t decide_by_flags(std::uint16_t flags, std::uint8_t stored) {
    if (flags & kFlagCharge) {
        mon_ppc_decrement(STARTUP_ITEM_STARTS);
        return 13;
    }
    if (flags & kFlagRestart) {
        mon_ppc_increment(STARTUP_ITEM_FLAG_RESTART);
        restart_check();
        return 13;
    }
    if (flags & kFlagResetReason) {
        const std::uint8_t reason = hw_reset_reason_get();
        switch (reason) {
            case 2: return 2;
            case 3: return 1;
            case 21: return 3;
            default:
                if (reason == 9) mon_ppc_increment(STARTUP_ITEM_RESET_REASON_9);
                restart_check();
                return 13;
        }
    }
    if (stored != 0) return stored;
    if (flags & kFlagMode5) return 5;
    if (flags & kFlagMode4) return 4;
    if (flags & kFlagNormal) return 1;
    if (flags & kFlagTest) return 2;
    if (!(flags & kFlagLocal)) {
        mon_ppc_increment(STARTUP_ITEM_NO_MODE);
        g_mode.store(0);
        startup_power_off(1);
    }
    return 3;
}

// What the state control reaches of the start-up, the energy management,
// the product configuration and the monitor.
const MtcSystem kMtcSystem = {
    startup_mode_get,          startup_fresh_get,        startup_fresh_clear,        startup_initial_mode_get,
    startup_cell_a_get,        startup_cell_a_set,       startup_cell_b_get,         startup_cell_b_set,
    startup_power_off_request, startup_restart_count_clear, startup_power_off,       em_battery_startup_check,
    mon_heap_counters_flush,   product_power_off_step,   product_server_hook,        product_display_refresh_off,
    product_activate_4,        product_deactivate_4,     product_activate_5,         product_deactivate_5,
    product_lights_on,         product_mtc_hook,
};

}  // namespace

void startup_mtc_system_register() {
    mtc_system_use(&kMtcSystem);
    pmm_flush_done_hook_set(mtc_flush_done_send);
}

std::uint8_t startup_flash_id_check() {
    mtc_id_backup_arm(0);
    std::uint8_t block[HW_PMM_ID_BLOCK_SIZE] = {};
    std::uint8_t stored[HW_PMM_ID_BLOCK_SIZE] = {};
    const std::uint8_t result = hw_pmm_id_block_read(block);
    if (result == 1) {
        if (pmm_record_read(STARTUP_ID_BACKUP_GROUP, 0, 0, sizeof stored, stored) == PMM_OK) {
            if (hw_pmm_id_block_write(stored) == 2) hw_reset_generate(19);
            hw_power_off(0);
        }
        return result;
    }
    if (result == 0) {
        if (pmm_record_read(STARTUP_ID_BACKUP_GROUP, 0, 0, sizeof stored, stored) == PMM_OK &&
            std::memcmp(stored, block, sizeof block) == 0) {
            return 0;
        }
        mtc_id_backup_arm(1);
    }
    return result;
}

std::uint8_t startup_mode_decide() {
    startup_mtc_system_register();
    mon_config_load();
    em_srv_startup_mode_source_set(startup_mode_get);
    time_server_startup_mode_use(startup_mode_get);
    upl_startup_mode_source_set(startup_mode_get);
    em_adc_init();
    em_battery_startup_precharge();
    startup_flash_id_check();
    mon_ppc_increment(STARTUP_ITEM_STARTS);

    std::uint16_t flags = hw_startup_flags_get();
    std::uint8_t stored = 0;
    if (pmm_record_read(STARTUP_PMM_GROUP, 0, 0, 1, &stored) != PMM_OK) stored = 0;
    const std::uint8_t acc = hw_acc_start_byte_get();
    if (flags & kFlagAccessory) {
        if (acc == 1) flags = 8;
        else if (acc == 2) flags = 32;
    }

    std::uint8_t mode = decide_by_flags(flags, stored);
    g_mode.store(mode);

    if (mode == 13) {
        if (g_power_off_request.load()) startup_power_off(0);
        if (g_cell_a.load() == 1 && g_cell_b.load() == 2 && !(flags & kFlagTest)) hw_power_off(0);
    } else {
        g_restart_count.store(0);
        g_power_off_request.store(false);
        g_cell_a.store(0);
        g_fresh.store(true);
        g_initial_mode.store(mode);
        g_cell_b.store(0);
    }

    std::uint8_t start_flags = kDefaultStartFlags;
    if (pmm_record_read(STARTUP_PMM_GROUP, 1, 0, 1, &start_flags) != PMM_OK) start_flags = kDefaultStartFlags;
    mtc_watchdog_flags_init(start_flags);

    if (mode != 4 && mode != 5) {
        std::uint8_t battery = em_battery_startup_check();
        while (battery == kBatteryLowCharging) {
            hw_delay_us(kChargeWaitUs);
            mtc_hw_shutdown_set(2);
            battery = em_battery_startup_check();
        }
        if (battery == kBatteryBad) {
            g_mode.store(0);
            hw_power_off(0);
        }
    }

    const std::uint8_t check = st_startup_check();
    if (mode == 13 || mode == 4 || mode == 5) return mode;
    switch (check) {
        case 1:
        case 12:
            g_mode.store(8);
            product_selftest_hook();
            return check;
        case 0:
        case 10:
        case 11: return check;
        default: hw_power_off(0);
    }
}

bool startup_restart_allowed() {
    const std::uint8_t count = static_cast<std::uint8_t>(g_restart_count.load() + 1);
    if (count < kRestartLimit) {
        g_restart_count.store(count);
        return true;
    }
    mon_ppc_increment(STARTUP_ITEM_RESTART_LIMIT);
    g_restart_count.store(0);
    return false;
}

void startup_power_off(std::uint8_t mode) {
    g_power_off_request.store(false);
    mon_ppc_decrement(STARTUP_ITEM_STARTS);
    const std::uint16_t flags = hw_startup_flags_get();
    if (flags & kFlagLocal) hw_reset_generate(21);
    if (flags & kFlagTest) hw_reset_generate(2);
    if (mode == 0) product_power_off_hook();
    hw_power_off(mode);
}

std::uint8_t startup_mode_get() { return g_mode.load(); }
std::uint8_t startup_initial_mode_get() { return g_initial_mode.load(); }
void startup_power_off_request() { g_power_off_request.store(true); }
bool startup_power_off_requested() { return g_power_off_request.load(); }
void startup_fresh_clear() { g_fresh.store(false); }
bool startup_fresh_get() { return g_fresh.load(); }
void startup_cell_a_set(std::uint8_t value) {
    g_cell_a.store(value);
    if (value == 0) g_cell_b.store(0);
}
std::uint8_t startup_cell_a_get() { return g_cell_a.load(); }
void startup_cell_b_set(std::uint8_t value) { g_cell_b.store(value); }
std::uint8_t startup_cell_b_get() { return g_cell_b.load(); }
void startup_restart_count_clear() { g_restart_count.store(0); }
std::uint8_t startup_restart_count_get() { return g_restart_count.load(); }
