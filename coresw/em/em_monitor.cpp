// The battery monitor and the start-up battery steps.
#include "em_monitor.h"

#include <algorithm>

#include "em_adc.h"
#include "em_battery.h"
#include "em_model.h"
#include "em_psm.h"
#include "em_timer.h"
#include "em_trace.h"
#include "hw_board.h"
#include "hw_delay.h"
#include "hw_kxp.h"
#include "hw_light.h"
#include "pmm.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kRefTicks = 12000;
constexpr std::uint16_t kSlowTicks = 1000;
constexpr std::uint16_t kFastTicks = 219;
constexpr std::uint16_t kWarnTicks = 12000;
constexpr std::uint16_t kPowerOffTicks = 200;
constexpr std::uint16_t kEmptyLevel = 3150;

const em_monitor_link* g_link = nullptr;

template <unsigned N>
struct Ring {
    std::uint16_t v[N] = {};
    unsigned pos = 0;  // the next write
    void fill(std::uint16_t x) { std::fill(std::begin(v), std::end(v), x); }
    void push(std::uint16_t x) {
        v[pos] = x;
        pos = (pos + 1) % N;
    }
    // 0 the newest.
    std::uint16_t newest(unsigned i) const { return v[(pos + N - 1 - i) % N]; }
};

struct Monitor {
    em_monitor_view view;
    Ring<7> a;
    Ring<12> b;
    Ring<4> c;
    Ring<2> d;
    em_bar_state bars;
    std::uint8_t previous_class;
    std::uint16_t recovery;  // consecutive warning periods with Vf above Vfull
    std::uint16_t extra;     // extra filter samples
    std::uint16_t settle;
    std::uint16_t vp;        // the model's predicted voltage
    std::uint32_t acc1, acc2;
    std::uint16_t average;   // average consumption
    std::int16_t net_at_charge;
    std::uint8_t monitor_error;
};
Monitor m;

void state_ind(std::uint16_t mask) {
    if (g_link && g_link->state_ind_send) g_link->state_ind_send(mask);
}
std::uint8_t target_state() { return g_link && g_link->mtc_target_state ? g_link->mtc_target_state() : 1; }
std::uint16_t type() { return em_battery_get().type; }
std::uint8_t radio() {
    const std::uint8_t r = em_psm_radio();
    return r == 0 ? 1 : r;
}

void slow_sampling() {
    em_timer_stop(EM_MONITOR_FAST_SAMPLE_TIMER);
    em_timer_start(EM_MONITOR_SLOW_SAMPLE_TIMER, kSlowTicks);
    m.view.fast = false;
}
void fast_sampling() {
    em_timer_stop(EM_MONITOR_SLOW_SAMPLE_TIMER);
    em_timer_start(EM_MONITOR_FAST_SAMPLE_TIMER, kFastTicks);
    m.view.fast = true;
}

void bars_update() {
    if (em_monitor_bars_update(&m.bars, m.view.r, m.view.tbar)) state_ind(8);
    m.view.bars = m.bars.bars;
    m.view.previous_bars = m.bars.previous;
    m.view.history = m.bars.history;
}

void warning_timer_start() {
    m.view.repetition = 0;
    m.recovery = 0;
    em_timer_start(EM_MONITOR_WARNING_TIMER, kWarnTicks);
}

void warnings_end() {
    em_timer_stop(EM_MONITOR_WARNING_TIMER);
    m.view.warnings = 0;
    m.view.repetition = 0;
}

void warning() {
    if (m.view.charger_active && m.view.vref > 3250) {
        warnings_end();
        if (m.view.fast) slow_sampling();
        return;
    }
    ++m.view.warnings;
    state_ind(8);
    em_trace_value(EM_TRACE_MONITOR | 0x20, m.view.warnings);
}

void filters_refill(std::uint16_t v) { em_adc_filter_fill(v); }

std::uint32_t estimate(std::uint16_t v, std::uint16_t current) {
    return em_model_estimate(v, radio(), em_psm_class(), current);
}

void sample() {
    em_monitor_view& s = m.view;
    s.v1 = em_vbat_read();
    m.a.push(s.v1);
    s.v2 = static_cast<std::uint16_t>((m.a.newest(0) + m.a.newest(1)) / 2);
    s.vmax7 = *std::max_element(std::begin(m.a.v), std::end(m.a.v));
    if (g_link && g_link->vbat_update) g_link->vbat_update(s.vmax7);

    if (em_vbat_tx_armed()) {
        const std::uint16_t c = em_vbat_tx_value();
        if (c == EM_VBAT_TX_NONE) {
            const std::uint8_t k = em_psm_class();
            if (k == 2 || k == 4 || k == 5) em_trace(EM_TRACE_MONITOR | 0x30);
        } else {
            s.vtx_prev = s.vtx;
            s.vtx = c;
            s.vavg = static_cast<std::uint16_t>((c + s.vtx_prev) / 2);
            m.c.push(s.vtx);
        }
    } else {
        s.vtx_prev = s.vtx = s.vavg = s.vmax7;
        m.c.push(s.vtx);
    }
    m.d.push(s.vmax7);
    s.lowest_vtx = std::min(s.lowest_vtx, s.vtx);
    s.lowest_vmax7 = std::min(s.lowest_vmax7, s.vmax7);
    s.drop = std::max<std::int16_t>(s.drop, static_cast<std::int16_t>(s.vmax7 - s.vtx));

    const std::uint8_t before = m.previous_class;
    const std::uint8_t now = em_psm_class();
    m.previous_class = now;
    const auto tx = [](std::uint8_t k) { return k == 2 || k == 4 || k == 5; };
    const auto talk = [](std::uint8_t k) { return k == 2 || k == 4; };
    if (tx(now)) {
        if (!s.fast) {
            fast_sampling();
            filters_refill(s.vmax7);
        } else if ((!talk(before) && talk(now)) || (talk(before) && now == 5)) {
            s.rewarn = true;
        }
        s.vref = s.vavg;
        s.vchg = std::max(s.vtx, s.vtx_prev);
        m.acc1 += 1097;
        m.acc2 += 1097;
    } else {
        if (s.fast && s.warnings == 0) {
            slow_sampling();
            filters_refill(s.vmax7);
            m.extra = 3;
        } else if (s.fast && s.warnings > 0 && talk(before)) {
            s.rewarn = true;
        }
        s.vref = s.vchg = s.v2;
        m.acc1 += 5000;
        m.acc2 += 5000;
    }
    em_vbat_tx_arm(radio() == 1 ? 500 : 0);
    s.vf = em_adc_filter(s.vmax7);
    if (m.acc1 > 4999) {
        m.b.push(static_cast<std::uint16_t>(em_psm_total() * 10));
        m.acc1 -= 5000;
    }
    if (m.acc2 > 59999) {
        m.acc2 -= 60000;
        em_trace_value(EM_TRACE_MONITOR | 0x31, em_adc_median5(5));
    }
    em_trace_value(EM_TRACE_MONITOR | 0x32, s.v1);
    em_trace_value(EM_TRACE_MONITOR | 0x33, s.vf);
    em_trace_value(EM_TRACE_MONITOR | 0x34, s.vref);
    em_trace_value(EM_TRACE_MONITOR | 0x35, s.vtx);
    em_trace_value(EM_TRACE_MONITOR | 0x36, s.vmax7);
    em_trace_value(EM_TRACE_MONITOR | 0x37, s.vchg);
}

void log_write(std::uint8_t reason) {
    em_empty_log log{};
    for (unsigned i = 0; i < 4; ++i) log.tx[i] = m.c.newest(i);
    for (unsigned i = 0; i < 2; ++i) log.idle[i] = m.d.newest(i);
    log.drop = static_cast<std::uint16_t>(m.view.drop);
    log.temperature = em_adc_median5(5);
    log.warnings = m.view.warnings;
    log.history = m.view.history;
    log.cause = m.view.cause;
    log.reason = reason;
    log.previous_bars = m.view.previous_bars;
    log.starts = 0;
    em_records_log_write(log);
}

void evaluate() {
    em_monitor_view& s = m.view;
    if (type() != EM_BATTERY_SERVICE && s.warnings == 0) {
        const std::uint8_t cause =
            em_monitor_warning_cause({s.charger_active, s.vchg, s.vmax7, s.vavg, s.r, s.invalid});
        if (cause) {
            s.cause = cause;
            em_timer_stop(EM_MONITOR_REFERENCE_TIMER);
            em_model_invalidate();
            s.invalid = true;
            s.r = 1;
            if (!s.fast) fast_sampling();
            s.full = false;
            bars_update();
            warning_timer_start();
            warning();
            s.warn_vf = s.vf;
        } else if (s.rewarn && s.warnings > 0) {
            s.rewarn = false;
            warning_timer_start();
            warning();
        }
    }
    const std::uint8_t reason = em_monitor_empty_reason(s.vtx, s.v2, s.vmax7);
    if (!reason) return;
    s.empty = true;
    state_ind(8);
    for (std::uint16_t t = EM_MONITOR_REFERENCE_TIMER; t <= EM_MONITOR_WARNING_TIMER; ++t) em_timer_stop(t);
    const std::uint8_t target = target_state();
    if (target == 4 || target == 5 || target == 12) return;
    log_write(reason);
    state_ind(16);
    if (g_link && g_link->mon_event_empty) g_link->mon_event_empty();
    em_trace_value(EM_TRACE_MONITOR | 0x40, reason);
    em_timer_start(EM_MONITOR_WARNING_TIMER, kPowerOffTicks);
}

void level_check() {
    em_monitor_view& s = m.view;
    if (!s.level_pending || s.vref > s.level) return;
    if (g_link && g_link->voltage_ind_send) g_link->voltage_ind_send(s.level);
    s.level_pending = false;
    s.level = kEmptyLevel;
}

void on_sample() {
    sample();
    level_check();
    evaluate();
}

void on_warning_timer() {
    em_monitor_view& s = m.view;
    if (s.empty) {
        em_timer_stop(EM_MONITOR_WARNING_TIMER);
        if (g_link && g_link->power_off_req_send) g_link->power_off_req_send();
        return;
    }
    if (!s.charger_active && s.vf > s.vfull && ++m.recovery >= 26) {
        em_model_reset(radio());
        s.r = estimate(s.vf, static_cast<std::uint16_t>(m.average * 100));
        if (s.r >= 2) {
            s.invalid = false;
            warnings_end();
            slow_sampling();
            em_timer_start(EM_MONITOR_REFERENCE_TIMER, kRefTicks);
            bars_update();
        } else {
            s.r = 1;
            m.monitor_error = 2;
        }
        return;
    }
    if (s.vf <= s.vfull) m.recovery = 0;
    ++s.repetition;
    const std::uint8_t k = em_psm_class();
    const bool tx = k == 2 || k == 4 || k == 5;
    if ((tx && s.repetition > 1) || (!tx && s.repetition >= 30)) {
        s.repetition = 0;
        warning();
    }
}

std::uint16_t average_consumption() {
    std::uint16_t sorted[12];
    std::copy(std::begin(m.b.v), std::end(m.b.v), sorted);
    std::sort(std::begin(sorted), std::end(sorted));
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < 10; ++i) sum += sorted[i];
    return static_cast<std::uint16_t>(sum / 10);
}

void on_reference() {
    em_monitor_view& s = m.view;
    if (s.mode == EM_MON_RESTARTED) {
        filters_refill(s.v1);
        s.vf = em_adc_filter_output();
        m.vp = em_model_voltage();
        if (em_model_vlow() < m.vp) {
            s.mode = EM_MON_MONITOR;
        } else {
            s.mode = EM_MON_SETTLING;
            m.settle = type() == 2 ? 600 : 15;
            m.extra = 2;
        }
        em_trace_value(EM_TRACE_MONITOR | 0x50, s.mode);
    } else if (m.extra > 0) {
        filters_refill(s.v1);
        s.vf = em_adc_filter_output();
        --m.extra;
    }
    if (s.mode == EM_MON_MONITOR) {
        m.average = average_consumption();
        s.r = estimate(s.vf, static_cast<std::uint16_t>(m.average * 100));
        if (s.r < 2) {
            m.monitor_error = 2;
            em_model_invalidate();
            s.invalid = true;
            s.r = 1;
        }
        bars_update();
        em_trace_value(EM_TRACE_MONITOR | 0x51, static_cast<std::int32_t>(s.r));
    } else if (s.mode == EM_MON_SETTLING) {
        em_trace_value(EM_TRACE_MONITOR | 0x52, m.settle);
        if (s.vf < m.vp || m.settle == 0) s.mode = EM_MON_MONITOR;
        else --m.settle;
    }
}

void minima_reset() {
    m.view.lowest_vtx = m.view.lowest_vmax7 = 9999;
    m.view.drop = 0;
}

}  // namespace

void em_monitor_link_set(const em_monitor_link* l) { g_link = l; }

void em_monitor_init() {
    const bool warm = g_link && g_link->warm_start && g_link->warm_start();
    const std::uint32_t kept_r = m.view.r;
    m = Monitor{};
    em_monitor_view& s = m.view;
    s.phase = EM_PHASE_NONE;
    s.mode = EM_MON_MONITOR;
    s.level = kEmptyLevel;
    m.average = 30;

    s.v1 = em_vbat_read();
    m.a.fill(s.v1);
    m.b.fill(30);
    s.vmax7 = s.v2 = s.v1;
    s.vtx = s.vtx_prev = s.vavg = s.vmax7;
    m.c.fill(s.vmax7);
    m.d.fill(s.vmax7);
    minima_reset();

    em_records_log_start_count();

    sample();
    s.vstart = em_battery_startup_minimum(0);
    if (s.vstart == 0xFFFF) s.vstart = em_vbat_read();
    filters_refill(s.vmax7);

    m.bars.bars = s.bars = 7;
    const em_battery_id& id = em_battery_get();
    if (id.type == EM_BATTERY_SERVICE) {
        s.r = 1;
        s.mode = EM_MON_SERVICE;
        s.tbar = 1;
        slow_sampling();
        return;
    }
    std::uint8_t model_type = static_cast<std::uint8_t>(id.type);
    std::uint16_t cap = id.capacity;
    if (id.type == EM_BATTERY_UNKNOWN) {
        if (g_link && g_link->mon_event_send) g_link->mon_event_send(44);
        m.monitor_error = 1;
        model_type = 2;
        cap = 890;
    }
    s.vfull = model_type == 2 ? 3680 : 3730;
    s.tbar = em_monitor_bar_period(cap);
    em_model_init(model_type, cap);
    em_model_reset(radio());
    if (!warm) {
        s.r = em_model_estimate(s.vstart, radio(), 0, 3000);
        std::uint32_t stored = 0;
        if (em_records_remaining_usable(id.bsi, &stored) && stored < s.r) {
            s.r = stored;
            s.stored = true;
        }
    } else {
        s.r = kept_r;
        s.kept = true;
    }
    if (s.kept || s.stored) {
        em_model_invalidate();
        if (s.r > 1) {
            s.r = em_model_add_charge(static_cast<std::int32_t>(s.r * 3 / 60));
            s.mode = EM_MON_RESTARTED;
        }
    }
    if (s.r == 0) {
        s.invalid = true;
        if (em_model_error()) m.monitor_error = 2;
    }
    s.cause = s.invalid ? 1 : (s.vstart < 3400 ? 3 : 0);
    m.bars.smoothed = s.r;
    if (s.cause) {
        s.r = 1;
        fast_sampling();
        bars_update();
        em_model_invalidate();
        warning_timer_start();
        s.mode = EM_MON_MONITOR;
        warning();
    } else {
        bars_update();
        slow_sampling();
        em_timer_start(EM_MONITOR_REFERENCE_TIMER, kRefTicks);
    }
    m.bars.previous = s.previous_bars = 0;
    m.bars.history = s.history = static_cast<std::uint8_t>(1u << (s.bars - 1));
    pmm_record_delete(EM_RECORD_GROUP, EM_RECORD_REMAINING);
    if (em_model_error()) em_trace_value(EM_TRACE_MONITOR | 0x01, em_model_error());
}

bool em_monitor_event(std::uint16_t code) {
    switch (code) {
        case EM_MONITOR_REFERENCE_TIMER: on_reference(); return true;
        case EM_MONITOR_SLOW_SAMPLE_TIMER:
        case EM_MONITOR_FAST_SAMPLE_TIMER: on_sample(); return true;
        case EM_MONITOR_WARNING_TIMER: on_warning_timer(); return true;
        case 173:
        case 174: return true;
        default: return false;
    }
}

void em_monitor_charge_phase(std::uint8_t phase) {
    em_monitor_view& s = m.view;
    if (phase == s.phase) return;
    const bool service = type() == EM_BATTERY_SERVICE;
    switch (phase) {
        case EM_PHASE_CHARGER:
            if (!service) {
                em_timer_stop(EM_MONITOR_REFERENCE_TIMER);
                warnings_end();
                s.empty = false;
                m.bars.history = s.history = 0;
                m.bars.previous = s.previous_bars = 0;
                s.cause = 0;
                if (s.fast) slow_sampling();
                s.mode = EM_MON_CHARGING;
            }
            s.charger_active = true;
            m.net_at_charge = g_link && g_link->net_charge ? g_link->net_charge() : 0;
            break;
        case EM_PHASE_NONE:
            if (!s.charger_active) break;
            if (!service) {
                if (s.full) {
                    s.r = em_model_reset(radio());
                } else {
                    std::int32_t added = (g_link && g_link->net_charge ? g_link->net_charge() : 0) - m.net_at_charge;
                    if (added < 0) added /= 2;
                    s.last_added = static_cast<std::uint16_t>(added);
                    s.r = em_model_add_charge(added);
                }
                if (s.r > 1) {
                    s.invalid = false;
                    s.mode = EM_MON_RESTARTED;
                } else {
                    s.r = 1;
                    s.invalid = true;
                    s.mode = EM_MON_MONITOR;
                }
                bars_update();
                if (s.mode == EM_MON_RESTARTED) {
                    if (s.warnings) warnings_end();
                    em_timer_start(EM_MONITOR_REFERENCE_TIMER, kRefTicks);
                    s.vtx = s.vtx_prev = s.vavg = s.vmax7;
                }
            }
            s.charger_active = false;
            em_trace_value(EM_TRACE_MONITOR | 0x60, static_cast<std::int32_t>(s.r));
            minima_reset();
            break;
        case EM_PHASE_FULL:
            if (!service) {
                em_model_reset(radio());
                s.r = em_model_estimate(s.vmax7, radio(), 0, 0);
                s.full = true;
                bars_update();
                filters_refill(s.vmax7);
                s.last_added = 9999;
            }
            break;
        default: return;
    }
    s.phase = phase;
}

std::uint8_t em_monitor_voltage_level_request(std::uint16_t level) {
    em_level_request request{m.view.level, m.view.level_pending};
    const std::uint8_t ok = em_monitor_level_request(&request, level);
    m.view.level = request.level;
    m.view.level_pending = request.pending;
    return ok;
}

void em_monitor_remaining_save() {
    em_records_remaining_save(type(), m.view.r, em_adc_median5(4));
}

// ---- Start-up ----

void em_battery_startup_precharge() {
    em_battery_identify();
    std::uint16_t minimum = em_battery_startup_minimum(1);
    hw_kxp_bits_write(6u << 16 | 0x0001, 1);
    if (em_battery_get().type != EM_BATTERY_NORMAL) {
        hw_cha_pwm_set(1, 0);
        hw_vbat_ovv_set(0);
        return;
    }
    hw_vbat_ovv_set(1);
    hw_cha_pwm_set(1, 255);
    if (!hw_cha_status_get() || (hw_startup_flags_get() & 0x3F8)) return;
    hw_cha_pwm_set(1, 0);
    for (unsigned i = 0; i < 500 && minimum > 3000; ++i) {
        hw_delay_us(1000);
        minimum = em_battery_startup_minimum(1);
    }
    hw_cha_pwm_set(1, 255);
    if (minimum > 3000) return;
    for (unsigned i = 0; i < 10; ++i) {
        mtc_hw_shutdown_set(2);
        hw_delay_us(3000000);
    }
}

std::uint8_t em_battery_startup_check() {
    const std::uint16_t v = em_battery_startup_minimum(1);
    return em_battery_verdict(em_battery_valid(em_battery_get()), hw_cha_status_get() != 0, v);
}

// ---- Views ----

const em_monitor_view& em_monitor_get() { return m.view; }

std::uint8_t em_monitor_battery_status() {
    return em_monitor_status(m.view.empty, m.view.warnings, em_vbat_read());
}

std::uint8_t em_monitor_flags() {
    const em_monitor_view& s = m.view;
    return static_cast<std::uint8_t>(s.fast | s.rewarn << 1 | s.empty << 2 | s.invalid << 3 | s.full << 4 |
                                     s.level_pending << 5 | s.kept << 6 | s.stored << 7);
}

const char* em_monitor_mode_text(std::uint8_t mode) {
    switch (mode) {
        case 0: return "Cha";
        case 1: return "Mon";
        case 2: return "Rst";
        case 3: return "Set";
        case 4: return "Res";
        case 253: return "Ser";
        case 254: return "Sto";
        case 255: return "Dis";
        default: return "???";
    }
}

void em_monitor_reset_for_test() { m = Monitor{}; }
