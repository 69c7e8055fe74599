// Current consumption budget.
#include "em_psm.h"

#include "mtc.h"
#include "em_timer.h"
#include "em_trace.h"
#include "os_cpu.h"

namespace {

constexpr std::uint16_t kFullScale[16] = {60, 30, 50, 100, 30, 30, 16, 40, 100, 100, 30, 50, 200, 80, 66, 100};
constexpr std::uint16_t kActiveLoad = 30;
constexpr std::uint16_t kRecalcTicks = 2000;

struct Mode {
    const char* text;
    std::uint8_t load_class;
    std::uint16_t base;  // 0xFFFF: the radio's idle current, 0xFFFE: its call current
};
constexpr std::uint16_t kIdle = 0xFFFF;
constexpr std::uint16_t kCall = 0xFFFE;
constexpr Mode kModes[11] = {{nullptr, 0, 0},      {"Idle", 0, kIdle}, {"NSPS", 0, 5},   {"SCAN", 0, 25},
                             {"SIGN", 1, 200},     {"Call", 2, kCall}, {"CSD ", 4, 300}, {"HSCS", 4, 400},
                             {"GPRS", 5, 200},     {"EDGE", 4, 400},   {"Data", 4, 300}};
constexpr const char* kClasses[6] = {"IDLE ", "TRANS", "TALK ", "FEAT ", "DATA ", "PACKD"};
constexpr const char* kRadios[8] = {"GSM  ", "TDMA ", "CDMA ", "AMPS ", "PDC  ", "WCDMA", "NMT  ", "TETRA"};

struct Budget {
    std::uint32_t mask = 0;
    std::uint16_t percent_current[16] = {};
    std::uint16_t direct_current[4] = {};
    std::uint16_t sum = 0;
    std::uint16_t base = 0;
    std::uint16_t loads = 0;
    std::uint8_t mode = 0, load_class = 0, radio = 0;
    std::uint16_t idle_current = 0, call_current = 0;
    std::uint8_t stored = 0;
    bool sleep_allowed = true;
    bool running = false, expired = false;
    std::uint32_t total = 0;
};
Budget b;
const em_psm_charging_link* charging = nullptr;

std::uint16_t topup_limit() { return charging && charging->topup_limit ? charging->topup_limit() : 0; }

void report_limit() {
    if (charging && charging->limit_reached) charging->limit_reached(topup_limit());
}

void update_class() {
    if (b.mode >= 1 && b.mode <= 3) b.load_class = (b.mask != 0 || b.loads != 0) ? 3 : 0;
}

void trace(std::uint16_t step, std::int32_t value) { em_trace_value(EM_TRACE_BUDGET | step, value); }

void accumulate() {
    if (b.total / 3600 >= topup_limit()) {
        em_timer_stop(EM_PSM_RECALC_TIMER);
        report_limit();
    } else if (b.expired) {
        b.expired = false;
        b.total += em_psm_total() * 10u;
    } else {
        const std::uint16_t left = em_timer_stop(EM_PSM_RECALC_TIMER);
        em_timer_start(EM_PSM_RECALC_TIMER, kRecalcTicks);
        b.total += static_cast<std::uint32_t>((10000 - 5 * left) / 1000) * em_psm_total();
    }
    trace(10, static_cast<std::int32_t>(b.total));
}

void accumulate_if_running() {
    if (b.running) accumulate();
}

std::uint8_t apply_mode(std::uint8_t mode) {
    if (mode < 1 || mode > 10) {
        trace(1, mode);
        return 0;
    }
    accumulate_if_running();
    b.mode = mode;
    b.load_class = kModes[mode].load_class;
    const std::uint16_t base = kModes[mode].base;
    b.base = base == kIdle ? b.idle_current : base == kCall ? b.call_current : base;
    update_class();
    trace(2, mode << 8 | b.load_class);
    return 1;
}

// A consumer's new current: its mask bit, the sum, the class.
void consumer_update(std::uint32_t bit, std::uint16_t current, std::uint16_t* stored, std::uint16_t step) {
    if (current) b.mask |= bit;
    else b.mask &= ~bit;
    b.sum = static_cast<std::uint16_t>(b.sum + current - *stored);
    *stored = current;
    update_class();
    trace(step, static_cast<std::int32_t>(b.mask));
    trace(4, b.sum);
}

}  // namespace

void em_psm_charging_link_set(const em_psm_charging_link* link) { charging = link; }

void em_psm_init() {
    b = Budget{};
    const std::uint8_t target = mtc_target_state_get();
    const bool inactive = target == 2 || target == 3 || target == 5 || target == 10 || target == 12;
    b.radio = inactive ? 255 : 0;
    b.base = inactive ? 1 : 3;
}

bool em_psm_event(std::uint16_t code) {
    if (code == EM_PSM_RECALC_TIMER) {
        if (b.running) {
            b.expired = true;
            accumulate();
        }
        return true;
    }
    return code == 175 || code == 176;
}

std::uint8_t em_psm_mode_set(std::uint8_t mode) { return apply_mode(mode); }

std::uint8_t em_psm_radio_set(std::uint8_t system) {
    if (system == 1) {
        b.idle_current = 3;
        b.call_current = 210;
    } else if (system == 255) {
        b.idle_current = b.call_current = 0;
        b.mode = 0;
        b.stored = 0;
        b.base = 1;
    } else {
        return 0;
    }
    b.radio = system;
    apply_mode(b.mode);
    return 1;
}

std::uint8_t em_psm_byte_set(std::uint8_t value) {
    b.stored = value;
    return 1;
}

std::uint8_t em_psm_consumer_percent(std::uint8_t index, std::uint8_t percent) {
    if (percent > 100) return 0;
    accumulate_if_running();
    if (index > 15) return 0;
    const auto current = static_cast<std::uint16_t>((percent * kFullScale[index] + 50) / 100);
    consumer_update(1u << index, current, &b.percent_current[index], 3);
    return 1;
}

std::uint8_t em_psm_consumer_current(std::uint8_t index, std::uint16_t current) {
    if (index > 3) return 0;
    accumulate_if_running();
    consumer_update(1u << (31 - index), current, &b.direct_current[index], 5);
    return 1;
}

std::uint8_t em_psm_active_load(std::uint8_t on) {
    if (on == 1) {
        if (b.loads++ == 0) {
            accumulate_if_running();
            b.sum = static_cast<std::uint16_t>(b.sum + kActiveLoad);
        }
    } else if (on == 0) {
        if (b.loads > 0 && --b.loads == 0) {
            accumulate_if_running();
            b.sum = static_cast<std::uint16_t>(b.sum - kActiveLoad);
        }
    } else {
        return 0;
    }
    update_class();
    trace(6, b.loads);
    return 1;
}

void em_psm_sleep_allow(std::uint8_t allowed) {
    if ((allowed != 0) == b.sleep_allowed) return;
    b.sleep_allowed = allowed != 0;
    if (allowed) {
        sleep_allow();
        em_psm_active_load(0);
    } else {
        sleep_forbid();
        em_psm_active_load(1);
    }
}

void em_psm_accumulate_start() {
    b.running = true;
    b.expired = false;
    b.total = 0;
    em_timer_start(EM_PSM_RECALC_TIMER, kRecalcTicks);
    trace(11, 0);
}

std::uint16_t em_psm_accumulate_stop() {
    if (!b.running) return 0;
    accumulate();
    b.running = false;
    em_timer_stop(EM_PSM_RECALC_TIMER);
    if (b.total / 3600 < topup_limit()) return static_cast<std::uint16_t>(b.total / 3600);
    report_limit();
    return charging && charging->capacity ? charging->capacity() : 0;
}

std::uint16_t em_psm_total() { return static_cast<std::uint16_t>(b.sum + b.base); }
std::uint16_t em_psm_sum() { return b.sum; }
std::uint16_t em_psm_base() { return b.base; }
std::uint32_t em_psm_mask() { return b.mask; }
std::uint8_t em_psm_mode() { return b.mode; }
std::uint8_t em_psm_class() { return b.load_class; }
std::uint8_t em_psm_radio() { return b.radio; }
std::uint16_t em_psm_active_loads() { return b.loads; }
std::uint8_t em_psm_byte() { return b.stored; }
std::uint16_t em_psm_consumed_mah() { return static_cast<std::uint16_t>(b.total / 3600); }
std::uint16_t em_psm_consumed_remainder() { return static_cast<std::uint16_t>(b.total % 3600); }
std::uint32_t em_psm_consumed_total() { return b.total; }
bool em_psm_accumulating() { return b.running; }
bool em_psm_sleep_allowed() { return b.sleep_allowed; }
std::int16_t em_psm_net_current() {
    const std::int16_t charge = charging && charging->charge_current ? charging->charge_current() : 0;
    return static_cast<std::int16_t>(em_psm_total() - charge);
}
bool em_psm_high_mode() { return b.mode > 3; }

const char* em_psm_mode_text(std::uint8_t mode) { return mode >= 1 && mode <= 10 ? kModes[mode].text : nullptr; }
const char* em_psm_class_text(std::uint8_t load_class) { return load_class <= 5 ? kClasses[load_class] : nullptr; }
const char* em_psm_radio_text(std::uint8_t system) {
    if (system == 255) return "INACT";
    return system >= 1 && system <= 8 ? kRadios[system - 1] : nullptr;
}
