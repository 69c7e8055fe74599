// The energy management's OS timers (ids 89 to 105, owned by the ENERGY
// task; a tick is 5 ms) and the seam through which the core starts, stops and
// reads them. The kernel's timers serve by default; the state-machine suites
// install a recording fake and deliver expiries as event codes.
#pragma once

#include <cstdint>

constexpr std::uint16_t EM_CHR_INFO_CHARGER_REG_TIMER = 89;
constexpr std::uint16_t EM_CHA_CHARGING_TIMER = 90;
constexpr std::uint16_t EM_CHA_CSV_TIMER = 91;
constexpr std::uint16_t EM_CHA_OSV_TIMER = 92;
constexpr std::uint16_t EM_CHA_CVC_FORCE_OSV_TIMER = 93;
constexpr std::uint16_t EM_CHA_LI_COLD_CHA_FAST_TIMER = 94;
constexpr std::uint16_t EM_MONITOR_REFERENCE_TIMER = 95;
constexpr std::uint16_t EM_MONITOR_SLOW_SAMPLE_TIMER = 96;
constexpr std::uint16_t EM_MONITOR_FAST_SAMPLE_TIMER = 97;
constexpr std::uint16_t EM_MONITOR_WARNING_TIMER = 98;
constexpr std::uint16_t EM_PSM_RECALC_TIMER = 99;
constexpr std::uint16_t EM_PSM_IBAT_FAST_READY_TIMER = 100;
constexpr std::uint16_t EM_PSM_IBAT_ERROR_TIMER = 101;
constexpr std::uint16_t EM_PSM_IBAT_AVG_TIMER = 102;
constexpr std::uint16_t EM_ALIGN_TIMEOUT_TIMER = 103;
constexpr std::uint16_t EM_ALIGN_STATE_TRANS_TIMER = 104;
constexpr std::uint16_t EM_TEMPERATURE_TIMER = 105;

struct em_timer_ops {
    void (*start)(std::uint16_t id, std::uint16_t ticks);
    // The ticks that were left (0 when it was not running).
    std::uint16_t (*stop)(std::uint16_t id);
    // The ticks left.
    std::uint16_t (*read)(std::uint16_t id);
    bool (*running)(std::uint16_t id);
};

void em_timer_start(std::uint16_t id, std::uint16_t ticks);
std::uint16_t em_timer_stop(std::uint16_t id);
std::uint16_t em_timer_read(std::uint16_t id);
bool em_timer_running(std::uint16_t id);

// Null puts the kernel's timers back.
void em_timer_ops_set(const em_timer_ops* ops);
