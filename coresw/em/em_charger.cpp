// Charger detection and the identification state machine: battery check,
// battery temperature, the charger's voltage shape and its current.
#include "em_charger.h"

#include <algorithm>

#include "em_adc.h"
#include "em_battery.h"
#include "em_charging.h"
#include "em_event.h"
#include "em_timer.h"
#include "em_trace.h"
#include "hw_delay.h"
#include "hw_kxp.h"
#include "hw_light.h"

namespace {

constexpr std::uint8_t kChargerSlot = 10;
constexpr std::uint32_t kSampleGapUs = 312;
constexpr std::uint16_t kVoltageLow = 5250, kVoltageHigh = 9550;
constexpr std::uint16_t kCurrentLow = 170, kCurrentHigh = 930;

struct Charger {
    std::uint8_t state = EM_CHR_NOCH;
    std::uint8_t result = 0, previous = 0, status = 0, retries = 1;
    bool finished = false, drop = false;
    em_charger_capture_result capture{};
    std::uint16_t current = 0;
    double ratio = 1.0;
    std::uint8_t character = 32;
};
Charger g;
std::uint16_t (*sample_hook)(unsigned n) = nullptr;

void trace(std::uint16_t step, std::int32_t value) { em_trace_value(EM_TRACE_CHARGER_ID | step, value); }

void state_ind() {
    const em_charge_link* l = em_charge_link_get();
    if (l && l->state_ind_send) l->state_ind_send(1);
}
void mon_fixed(std::uint16_t code) {
    const em_charge_link* l = em_charge_link_get();
    if (l && l->mon_event_send_fixed) l->mon_event_send_fixed(code);
}
void mon_event(std::uint16_t code) {
    const em_charge_link* l = em_charge_link_get();
    if (l && l->mon_event_send) l->mon_event_send(code);
}
void mon_value(std::uint16_t code, std::uint16_t value) {
    const em_charge_link* l = em_charge_link_get();
    if (l && l->mon_event_send_value) l->mon_event_send_value(code, value);
}
void monitor_active(bool active) {
    const em_charge_link* l = em_charge_link_get();
    if (l && l->monitor_charger_active) l->monitor_charger_active(active);
}

void timer(std::uint16_t ticks) {
    em_timer_stop(EM_CHR_INFO_CHARGER_REG_TIMER);
    em_timer_start(EM_CHR_INFO_CHARGER_REG_TIMER, ticks);
}

std::uint16_t charger_voltage() {
    em_vbat_tx_hold(1);
    const std::uint16_t v = em_adc_median5(2);
    em_vbat_tx_hold(0);
    return v;
}

// The 64-sample voltage capture; sets the drop flag or the result 2.
void voltage_capture() {
    std::uint16_t samples[64];
    for (unsigned n = 0; n < 64; ++n) {
        if (n) hw_delay_us(kSampleGapUs);
        samples[n] = sample_hook ? sample_hook(n) : charger_voltage();
    }
    g.capture = em_charger_capture_analyse(samples);
    trace(20, g.capture.highest);
    trace(21, g.capture.lowest);
    trace(22, g.capture.after_drop);
    trace(23, g.capture.mean);
    g.drop = g.capture.drop;
    if (g.capture.pulsed) g.result = 2;
}

// The 64-step current capture of a pulsed charger.
void current_capture() {
    std::uint16_t highest_i = 0, highest_v = 0, lowest_v = 0xFFFF;
    std::uint32_t sum_v = 0;
    for (unsigned n = 0; n < 64; ++n) {
        if (n) hw_delay_us(kSampleGapUs);
        const std::uint16_t i = em_adc_median5(3);
        const std::uint16_t v = em_vbat_read();
        highest_i = std::max(highest_i, i);
        highest_v = std::max(highest_v, v);
        lowest_v = std::min(lowest_v, v);
        sum_v += v;
    }
    em_charging_switch(false);
    const double mean_v = static_cast<double>(sum_v >> 6);
    g.ratio = (lowest_v < highest_v && lowest_v != 0) ? (mean_v - lowest_v) / (highest_v - lowest_v) : 1.0;
    g.current = static_cast<std::uint16_t>(2.0 * highest_i * 0.817 / 3.14);
}

bool current_bad() { return g.current > kCurrentHigh || g.current < kCurrentLow; }

void fail(std::uint8_t result) {
    g.result = result;
    g.state = EM_CHR_MXCK;
    em_event_post(EM_EVENT_CHARGER_STEP);
}

void step() {
    switch (g.state) {
        case EM_CHR_NOCH:
            em_charging_switch(false);
            g.previous = g.result;
            g.result = 0;
            g.retries = 1;
            g.finished = false;
            break;
        case EM_CHR_BYCK: {
            const std::uint16_t type = em_battery_get().type;
            if (type == EM_BATTERY_SERVICE) {
                g.character = 34;
                em_event_post(EM_EVENT_CHARGING_TICK);
            } else if (type != 0 && type != 2 && type != EM_BATTERY_UNKNOWN) {
                g.state = EM_CHR_BECK;
                em_event_post(EM_EVENT_CHARGER_STEP);
            } else {
                g.character = 35;
                em_event_post(EM_EVENT_CHARGING_TICK);
                g.status = 2;
                state_ind();
            }
            break;
        }
        case EM_CHR_BECK: {
            const std::uint16_t t = em_adc_median5(5);
            if (t > 353 || t < 233) {
                trace(10, t);
                timer(1000);
                g.character = 36;
                em_event_post(EM_EVENT_CHARGING_TICK);
            } else {
                monitor_active(true);
                em_charging_ovv_set(2, false);
                g.state = EM_CHR_CKV7;
                timer(40);
            }
            break;
        }
        case EM_CHR_CKV7:
            voltage_capture();
            if (g.result == 2) {
                g.result = 0;
                voltage_capture();
            }
            if (g.result == 2) {
                g.state = EM_CHR_CKI_PULSED;
            } else if (g.capture.mean > kVoltageHigh || g.capture.mean < kVoltageLow || g.drop) {
                fail(5);
                break;
            } else {
                g.state = EM_CHR_CKI8;
            }
            em_charging_switch(true);
            timer(30);
            break;
        case EM_CHR_CKI_PULSED:
            current_capture();
            trace(30, g.current);
            if (current_bad()) {
                fail(6);
            } else {
                g.state = EM_CHR_CHOK;
                timer(10);
            }
            break;
        case EM_CHR_CKI8:
            g.current = em_adc_median5(3);
            g.ratio = 1.0;
            em_charging_switch(false);
            trace(31, g.current);
            if (current_bad()) {
                fail(6);
            } else {
                g.result = 3;
                g.state = EM_CHR_CHOK;
                timer(10);
            }
            break;
        case EM_CHR_MXCK:
            trace(40, g.retries);
            if (g.retries < 3) {
                ++g.retries;
                g.state = EM_CHR_CKV7;
                timer(200);
            } else {
                g.state = EM_CHR_CHNO;
                g.status = 2;
                timer(10);
            }
            break;
        case EM_CHR_CHPA:
        case EM_CHR_CHDI: break;
        case EM_CHR_CHOK:
            g.finished = true;
            trace(50, g.result);
            g.character = 37;
            em_event_post(EM_EVENT_CHARGING_TICK);
            break;
        case EM_CHR_CHNO:
            g.finished = true;
            trace(51, g.result);
            mon_event(42);
            mon_value(43, em_charger_bcd(std::max(g.capture.highest, g.capture.after_drop) / 10u));
            state_ind();
            g.character = 38;
            em_event_post(EM_EVENT_CHARGING_TICK);
            break;
        case EM_CHR_DISC:
            if (g.status != 0) {
                em_charger_start();
                state_ind();
            } else {
                g.state = EM_CHR_NOCH;
                em_event_post(EM_EVENT_CHARGER_STEP);
            }
            break;
        default:
            em_charging_switch(false);
            trace(99, g.state);
            monitor_active(false);
            em_charging_ovv_set(0, false);
            hw_cha_pwm_bit_off();
            g.state = EM_CHR_NOCH;
            em_event_post(EM_EVENT_CHARGER_STEP);
            break;
    }
}

void connected() {
    if (g.status != 0) return;
    trace(1, 1);
    g.status = 1;
    g.result = 0;
    g.previous = 0;
    if (g.state == EM_CHR_DISC) g.character = 33;
    else em_charger_start();
    em_charging_charger_connected();
    if (g.state != EM_CHR_DISC) state_ind();
    mon_fixed(47);
}

void removed() {
    if (g.status == 0) return;
    g.status = 0;
    g.finished = false;
    g.character = 32;
    trace(2, g.state);
    em_charging_charger_removed();
    if (g.state != EM_CHR_CHDI) monitor_active(false);
    if (g.state != EM_CHR_DISC) state_ind();
    if (g.state != EM_CHR_CHDI && g.state != EM_CHR_CHPA) {
        g.state = EM_CHR_DISC;
        timer(400);
    }
    mon_fixed(48);
}

void charger_interrupt() {
    em_event_post_static(hw_cha_status_get() ? EM_EVENT_CHARGER_IN : EM_EVENT_CHARGER_OUT);
    hw_kxp_bits_write(hw_kxp_field(21, 0x0010), 1);
}

}  // namespace

em_charger_capture_result em_charger_capture_analyse(const std::uint16_t samples[64]) {
    em_charger_capture_result r{};
    r.first = r.highest = r.lowest = r.after_drop = samples[0];
    bool dropped = false, rose = false;
    std::uint32_t sum = samples[0];
    for (unsigned n = 1; n < 64; ++n) {
        const std::uint16_t v = samples[n];
        sum += v;
        if (!dropped) {
            if (v > r.highest) {
                r.highest = v;
            } else if (r.highest - v > 1500) {
                dropped = true;
                r.lowest = v;
                r.after_drop = v;
            }
        } else if (v < r.lowest && !rose) {
            r.lowest = v;
        } else if (v > r.after_drop) {
            r.after_drop = v;
            rose = true;
        }
    }
    r.mean = static_cast<std::uint16_t>(sum >> 6);
    if (r.highest - r.lowest >= 1500) {
        if (r.after_drop - r.lowest < 1500) r.drop = true;
        else r.pulsed = true;
    }
    return r;
}

std::uint16_t em_charger_bcd(unsigned v) {
    v = std::min(v, 9999u);
    return static_cast<std::uint16_t>((v / 1000) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 | v % 10);
}

void em_charger_init(bool full) {
    if (full) {
        hw_cha_pwm_set(1, 0);
        g.result = g.previous = g.status = 0;
        g.retries = 1;
        g.finished = g.drop = false;
        g.state = EM_CHR_NOCH;
    } else if (g.state == EM_CHR_DISC) {
        em_event_post(EM_EVENT_CHARGER_STEP);
    }
    hw_kxp_handler_register(kChargerSlot, charger_interrupt, hw_kxp_field(21, 0x0010));
    hw_kxp_bits_write(hw_kxp_field(21, 0x0010), 1);
    hw_kxp_bits_write(hw_kxp_field(22, 0x0010), 0);
    if (hw_cha_status_get()) connected();
    else if (!full) em_event_post(EM_EVENT_CHARGER_OUT);
}

bool em_charger_event(std::uint16_t code) {
    switch (code) {
        case EM_CHR_INFO_CHARGER_REG_TIMER:
        case EM_EVENT_CHARGER_STEP: step(); return true;
        case EM_EVENT_CHARGER_IN: connected(); return true;
        case EM_EVENT_CHARGER_OUT: removed(); return true;
        case 164:
        case 168: return true;
        default: return false;
    }
}

void em_charger_start() {
    if (g.status != 1) return;
    g.previous = g.result;
    g.result = 0;
    g.retries = 1;
    g.finished = g.drop = false;
    g.character = 33;
    const std::uint8_t cs = em_charging_state();
    if (cs == EM_CHA_CDI) {
        g.state = EM_CHR_CHDI;
    } else if (cs == EM_CHA_CPA) {
        g.state = EM_CHR_CHPA;
    } else {
        hw_cha_pwm_set(3, 1);
        g.state = EM_CHR_BYCK;
        hw_kxp_bits_write(hw_kxp_field(22, 0x0020), 1);
    }
    if (g.previous != 0) timer(200);
    else em_event_post(EM_EVENT_CHARGER_STEP);
}

void em_charger_reevaluate() {
    const std::uint8_t cs = em_charging_state();
    if (cs == EM_CHA_CDI) {
        g.state = EM_CHR_CHDI;
    } else if (g.state == EM_CHR_CHDI) {
        em_charger_init(true);
    } else if (cs == EM_CHA_CPA) {
        g.state = EM_CHR_CHPA;
    } else if (g.state == EM_CHR_CHPA) {
        if (g.finished) {
            g.state = (g.result >= 2 && g.result <= 4) ? EM_CHR_CHOK : EM_CHR_CHNO;
        } else if (hw_cha_status_get()) {
            if (cs == EM_CHA_DIS) g.state = EM_CHR_CHNO;
            else em_charger_start();
        } else {
            g.state = EM_CHR_NOCH;
            em_event_post(EM_EVENT_CHARGER_STEP);
        }
    }
}

std::uint8_t em_charger_status() { return g.status; }
std::uint8_t em_charger_result() { return g.finished ? g.result : 0; }
std::uint16_t em_charger_current() { return g.current; }
std::uint8_t em_charger_state() { return g.state; }
std::uint8_t em_charger_previous_result() { return g.previous; }
std::uint8_t em_charger_retries() { return g.retries; }
std::uint16_t em_charger_mean_voltage() { return g.capture.mean; }
std::uint8_t em_charger_character() { return g.character; }
bool em_charger_finished() { return g.finished; }
double em_charger_ratio() { return g.ratio; }
const em_charger_capture_result& em_charger_capture() { return g.capture; }

const char* em_charger_state_text(std::uint8_t state) {
    static const char* const kTexts[] = {"NoCh", "ByCk", "BeCk", "CkV7", "",     "CkI8", "Ck3W",
                                         "MxCk", "ChPa", "ChDi", "ChOK", "ChNo", "Disc"};
    return state >= 16 && state <= 28 ? kTexts[state - 16] : "";
}

const char* em_charger_result_text(std::uint8_t result) {
    static const char* const kTexts[] = {"-", "TEr", "AC7", "2Wi", "3Wi", "VEr", "CEr"};
    return result <= 6 ? kTexts[result] : "";
}

void em_charger_test_samples_set(std::uint16_t (*sample)(unsigned n)) { sample_hook = sample; }

void em_charger_reset_for_test() {
    g = Charger{};
    sample_hook = nullptr;
}
