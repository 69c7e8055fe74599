// Battery identification, the start-up battery figures and the monitor's
// pure rules: bar period and bars, warning causes, empty reasons and the
// server's battery parameters.
#pragma once

#include <cstdint>

constexpr std::uint16_t EM_BATTERY_SERVICE = 1;
constexpr std::uint16_t EM_BATTERY_NORMAL = 4;
constexpr std::uint16_t EM_BATTERY_UNKNOWN = 0xFFFF;
constexpr unsigned EM_BARS = 7;

struct em_battery_id {
    std::uint16_t type;
    std::uint16_t capacity;  // mAh
    std::uint16_t bsi;       // the converted reading of channel 4
};
// The identification of a BSI reading under the board's start-up flags.
em_battery_id em_battery_classify(std::uint16_t flags, std::uint16_t bsi);
bool em_battery_valid(const em_battery_id& id);
// Identifies the battery from the board and keeps the result.
void em_battery_identify();
const em_battery_id& em_battery_get();
// Display text of a battery type ("SB ", "Ni ", "4L1", "4L2", "Err").
const char* em_battery_text(std::uint16_t type);

// The start-up minimum: with 1 a median battery reading lowers the kept
// minimum; with 0 the lower of the kept minimum and the stored reference
// (0xFFFF when neither), and the minimum starts again.
std::uint16_t em_battery_startup_minimum(std::uint8_t take);
// The start-up verdict: 1 good, 2 too low (or an invalid battery), 4 too
// low but charging.
std::uint8_t em_battery_verdict(bool valid, bool charger, std::uint16_t v);

// Bar period in minutes of a capacity.
std::uint16_t em_monitor_bar_period(std::uint16_t capacity);

// The bars: the smoothed R follows R down at once and up only by more than
// 5 % of a bar; bars = min(7, smoothed / period + 1).
struct em_bar_state {
    std::uint32_t smoothed;
    std::uint8_t bars;
    std::uint8_t previous;
    std::uint8_t history;  // bit n-1: n bars were shown
};
// True when the bar count changed.
bool em_monitor_bars_update(em_bar_state* state, std::uint32_t r, std::uint16_t period);

// Warning causes (0 none).
struct em_warning_inputs {
    bool charger;
    std::uint16_t vchg, vmax7, vavg;
    std::uint32_t r;
    bool invalid;
};
std::uint8_t em_monitor_warning_cause(const em_warning_inputs& in);
// Empty reasons: 1 Vtx, 2 V2, 3 Vmax7 (0 none).
std::uint8_t em_monitor_empty_reason(std::uint16_t vtx, std::uint16_t v2, std::uint16_t vmax7);

// Server parameters 21, 23 and 24.
std::uint8_t em_monitor_status(bool empty, std::uint16_t warnings, std::uint16_t vbat);
std::uint16_t em_monitor_remaining_mah(std::uint32_t r, std::uint16_t capacity);
std::uint16_t em_monitor_standby_hours(std::uint32_t r);

// The voltage-level request: accepted above 3150 mV and not below the one
// already requested.
struct em_level_request {
    std::uint16_t level = 3150;
    bool pending = false;
};
std::uint8_t em_monitor_level_request(em_level_request* request, std::uint16_t level);

// ---- Permanent records (group 54) ----

constexpr std::uint8_t EM_RECORD_GROUP = 54;
constexpr std::uint16_t EM_RECORD_MARKER = 0;
constexpr std::uint16_t EM_RECORD_REMAINING = 1;
constexpr std::uint16_t EM_RECORD_LOG = 2;
constexpr std::uint8_t EM_LOG_MAX_STARTS = 9;

// Unless record 0 reads {1, ...}: the group is cleared and {1, 0} written.
void em_records_first_start_check();
// A log that exists with a start count below 9 gets its count raised.
void em_records_log_start_count();

// The empty-battery log.
struct em_empty_log {
    std::uint16_t tx[4];      // newest first
    std::uint16_t idle[2];    // newest first
    std::uint16_t drop;
    std::uint16_t temperature;
    std::uint16_t warnings;
    std::uint8_t history;
    std::uint8_t cause;
    std::uint8_t reason;
    std::uint8_t previous_bars;
    std::uint8_t starts;
};
bool em_records_log_write(const em_empty_log& log);
bool em_records_log_read(em_empty_log* log);

// The remaining-time record: written for battery type 2, deleted otherwise.
void em_records_remaining_save(std::uint16_t type, std::uint32_t r, std::uint16_t bsi);
// The stored R when the record is usable for the BSI reading now (the
// relative change of the reading at most 2; a stored reading of 0 is not
// usable).
bool em_records_remaining_usable(std::uint16_t bsi_now, std::uint32_t* r);

void em_battery_reset_for_test();
