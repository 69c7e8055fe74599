// The phone software's start and the start-up state: the start-up mode
// decided once by the idle task, and the cells that the state-control task
// keeps here across its own restarts.
#pragma once

#include <cstdint>

// Drivers, monitor and product start, then the kernel; never returns.
[[noreturn]] void phone_sw_start();

// Decides the start-up mode (one of 0, 1, 2, 3, 4, 5, 8, 13); returns the
// self-test start check's result or the mode. May power the phone off.
std::uint8_t startup_mode_decide();
// Registers the start-up records, hooks and flush report of the state
// control (startup_mode_decide does it first).
void startup_mtc_system_register();
// Counts a restart: true below 4; at 4 counts counter item 34, clears the
// count and returns false.
bool startup_restart_allowed();
// Checks the flash identification block against its copy in permanent
// memory (group 208, record 0): 0 read (equal or mismatch flagged), 1 blank
// without a stored copy, or the block read's other answers.
std::uint8_t startup_flash_id_check();
// Powers off (mode 1: wait for the key and restart); never returns.
[[noreturn]] void startup_power_off(std::uint8_t mode);

std::uint8_t startup_mode_get();
std::uint8_t startup_initial_mode_get();
void startup_power_off_request();
bool startup_power_off_requested();
void startup_fresh_clear();
bool startup_fresh_get();
// Stores cell A; 0 also clears cell B.
void startup_cell_a_set(std::uint8_t value);
std::uint8_t startup_cell_a_get();
void startup_cell_b_set(std::uint8_t value);
std::uint8_t startup_cell_b_get();
void startup_restart_count_clear();
std::uint8_t startup_restart_count_get();

// Permanent memory places of the start-up data.
constexpr std::uint8_t STARTUP_PMM_GROUP = 43;          // record 0 mode, record 1 start flags
constexpr std::uint8_t STARTUP_ID_BACKUP_GROUP = 208;   // record 0: identification block copy
// Monitor counter items.
constexpr std::uint16_t STARTUP_ITEM_STARTS = 64;
constexpr std::uint16_t STARTUP_ITEM_RESET_REASON_9 = 31;
constexpr std::uint16_t STARTUP_ITEM_NO_MODE = 32;
constexpr std::uint16_t STARTUP_ITEM_FLAG_RESTART = 33;
constexpr std::uint16_t STARTUP_ITEM_RESTART_LIMIT = 34;
