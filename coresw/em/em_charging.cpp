// The charging state machine, the charge regulation by the charger PWM and
// the charge accounting.
#include "em_charging.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "mtc.h"
#include "em_adc.h"
#include "em_battery.h"
#include "em_charger.h"
#include "em_event.h"
#include "em_psm.h"
#include "em_timer.h"
#include "em_trace.h"
#include "hw_kxp.h"
#include "hw_light.h"

namespace {

// em_charging_pulse_ticks() divides milliseconds by 5 to get timer ticks, so one tick is 5 ms: 200
// ticks make the one-second charging pass, 2000 ticks make ten seconds.
constexpr std::uint16_t kTickTicks = 200;
constexpr std::uint16_t kMaintenanceTicks = 2000;
constexpr std::uint16_t kMeasureTicks = 2000;
constexpr std::uint8_t kPulseSlot = 13;
constexpr std::uint8_t kEndOfChargeSlot = 11;

// The bits live in c.flags. F1 steers the accounting and the target voltage, F2 lets LiC pass on
// to Mai, and F3 changes the indicator alone. F5 asks state_handler() to call resume() before it
// acts on the state.
enum Flag : std::uint16_t {
    F1 = 1 << 0,  // battery full
    F2 = 1 << 1,  // maintenance allowed
    F3 = 1 << 2,  // full shown by the indicator
    F4 = 1 << 3,  // consumption override
    F5 = 1 << 4,  // resume after re-identification
    F6 = 1 << 5,  // regulation may start in mode 1
    F7 = 1 << 6,  // prefer mode 2
    F8 = 1 << 7,  // 30-minute mark
    F9 = 1 << 8,  // long Pow phase
    F10 = 1 << 9, // battery above 3500 mV
};

// A history of 5 samples, newest first.
struct History {
    std::uint16_t v[5] = {};
    void push(std::uint16_t s) {
        // The ranges overlap towards higher indices, so the copy must run from the back; a forward
        // copy would spread v[0] over the whole array. The oldest sample, v[4], drops out.
        std::copy_backward(v, v + 4, v + 5);
        v[0] = s;
    }
    void fill(std::uint16_t s) { std::fill(v, v + 5, s); }
    std::uint16_t median() const {
        // nth_element reorders its input, so it works on a copy and the history stays in order of
        // time. In a freshly zeroed history the median stays 0 until three samples have been
        // pushed.
        std::uint16_t c[5];
        std::copy(v, v + 5, c);
        std::nth_element(c, c + 2, c + 5);
        return c[2];
    }
    std::uint16_t highest() const { return *std::max_element(v, v + 5); }
};

// State shared by the tick, the timer events and the entry functions. t, v and i are the readings
// of the latest tick; von, voff and vup come from the pulse sampling and may be older than these.
struct Charging {
    std::uint8_t state = EM_CHA_NOT, previous = EM_CHA_NOT, indicator = 1, pause_indicator = 1;
    std::uint8_t pause_counter = 0, disconnect_counter = 0;
    std::uint16_t maintenance_counter = 0, pow_counter = 0;
    std::uint16_t t = 0, v = 0;
    std::int16_t i = 0;
    std::uint32_t s = 0;

    std::uint8_t mode = 0;
    std::uint16_t vt = 0, vo = 0, tol = 0, m = 0;
    std::uint8_t duty = 0, saved_duty = 0;
    std::uint16_t von = 0, voff = 0, voff_previous = 0, rmax = 0, vup = 0;
    bool regulating = false, just_switched = false, latch2 = false, overshoot = false;
    std::uint8_t just_count = 0;
    History on, off, vbat;

    // Fraction of a mAh in mA seconds, 3600 to one mAh. accounting_step() carries it from pass to
    // pass so that small currents are not lost to rounding.
    std::int32_t remainder = 0;
    std::int32_t qc = 0, qd = 0;
    std::uint16_t limit = 0;
    std::uint32_t n = 0, nmax = 0;
    std::uint16_t k = 0, imin = 0;
    std::uint16_t flags = F10;

    std::uint8_t control[8] = {0, 0, 0, 0, 1, 0, 1, 0};
    std::uint8_t forced_switch_mode = 0, switch_mode = 1;
    std::uint8_t pwm_mode_byte = 1, value_byte = 0, ovv = 0;
};
Charging c;
// Touched by the interrupt callbacks and the power simulation too.
std::atomic<bool> pulses{false}, skip_pulse{false};
std::atomic<std::uint16_t> pulse_ticks{0};
std::atomic<std::int16_t> qn{0};

// May be null, and so may its members. The helpers below test both before a call; target_state()
// then falls back to mtc_target_state_get().
const em_charge_link* charge_link = nullptr;

bool has(std::uint16_t f) { return (c.flags & f) != 0; }
void set(std::uint16_t f) { c.flags = static_cast<std::uint16_t>(c.flags | f); }
void clear(std::uint16_t f) { c.flags = static_cast<std::uint16_t>(c.flags & ~f); }

void trace(std::uint16_t step, std::int32_t value) { em_trace_value(EM_TRACE_CHARGING | step, value); }

void state_ind(std::uint16_t mask) {
    if (charge_link && charge_link->state_ind_send) charge_link->state_ind_send(mask);
}
void monitor_active(bool active) {
    if (charge_link && charge_link->monitor_charger_active) charge_link->monitor_charger_active(active);
}
void monitor_full() {
    if (charge_link && charge_link->monitor_battery_full) charge_link->monitor_battery_full();
}
std::uint8_t target_state() {
    return charge_link && charge_link->mtc_target_state ? charge_link->mtc_target_state() : mtc_target_state_get();
}

bool charger() { return em_charger_status() != 0; }
std::uint16_t capacity() { return em_battery_get().capacity; }
std::uint16_t battery_type() { return em_battery_get().type; }

void forbid_sleep() { em_psm_sleep_allow(0); }
void allow_sleep() { em_psm_sleep_allow(1); }

// States 8 to 10, 12 and 13 show 4 instead of 2 while F3 is set, so changing F3 takes effect at
// the next em_charging_state_set(), even one that names the current state. State 14 keeps the
// value shown when the pause began.
std::uint8_t indicator_of(std::uint8_t state) {
    switch (state) {
        case 3: case 4: case 5: return 5;
        case 8: case 9: case 10: case 12: case 13: return has(F3) ? 4 : 2;
        case 11: return 4;
        case 14: return c.pause_indicator;
        default: return 1;
    }
}

// Relies on the timer ids from EM_CHA_CSV_TIMER to EM_CHA_LI_COLD_CHA_FAST_TIMER being
// consecutive; an id placed between them would be stopped as well.
void stop_timers_91_94() {
    for (std::uint16_t id = EM_CHA_CSV_TIMER; id <= EM_CHA_LI_COLD_CHA_FAST_TIMER; ++id) em_timer_stop(id);
}

// Consumption in mAh after which a full battery is looked at again: for a capacity of 1000, type 2
// gives 100 and types 3 and 4 give 10. Other types give 0.
std::uint16_t compute_limit() {
    switch (battery_type()) {
        case 2: return static_cast<std::uint16_t>(capacity() * 0.1);
        case 3: case 4: return static_cast<std::uint16_t>(capacity() * 0.01);
        default: return 0;
    }
}

// The measured current scaled by the share of time the switch is on: 500 mA at duty 128 counts as
// 250 mA. With the switch fully on the duty is 254, so nearly the whole current counts.
std::int32_t charge_current() { return static_cast<std::int32_t>(c.i) * c.duty / 255; }

bool high_consumption() { return em_psm_mode() > 3 || has(F4) || em_psm_sum() > 150; }

// ---- Regulation ----

void stop_regulation() {
    // Must come before the timers are stopped, because pulse_interrupt() restarts timers while
    // pulses is true. The call also sets c.duty to 0 and clears F7, so callers save the duty
    // beforehand and set F7 afterwards.
    pulses = false;
    c.mode = 0;
    clear(F7);
    c.regulating = false;
    em_charging_switch(false);
    stop_timers_91_94();
}

// Sets the target vt, the margin vo above it, the tolerance tol and the distance m below vt at
// which mode 3 changes its goal. Histories and the largest rise start afresh, so values from an
// earlier phase do not count.
void start_regulation(std::uint16_t vt, std::uint16_t vo, std::uint16_t tol, std::uint16_t m) {
    c.vt = vt;
    c.vo = vo;
    c.tol = tol;
    c.m = m;
    c.overshoot = false;
    pulses = false;
    c.on = History{};
    c.off = History{};
    c.rmax = 0;
    c.just_count = 1;
    c.regulating = true;
    // A battery far below the target is charged with the switch constantly on: with vt 4195 a
    // reading of 3800 (395 below) qualifies, 3895 (exactly 300) does not. c.state is still the old
    // state when enter_lic() calls, so charging that leaves Col begins with pulses.
    if (static_cast<int>(vt) - c.v > 300 && c.state != EM_CHA_COL && has(F6)) {
        c.mode = 1;
        em_charging_switch(true);
        em_timer_start(EM_CHA_CSV_TIMER, 4);
        em_timer_start(EM_CHA_OSV_TIMER, 140);
    } else {
        c.mode = has(F7) ? 2 : 3;
        em_charging_duty_set(10);
    }
    // Forces a measurement when ten seconds pass without an off-voltage sample; off_step()
    // restarts the time with each sample.
    em_timer_start(EM_CHA_CVC_FORCE_OSV_TIMER, kMeasureTicks);
    trace(20, c.mode << 16 | vt);
}

// Timer 92's step: the off-voltage, the largest rise and the upper voltage.
void off_step() {
    c.voff_previous = c.voff;
    c.voff = c.off.median();
    // Rises seen just after a switching are ignored. just_count starts at 1, so after
    // start_regulation() the fourth sample ends the first waiting period; later ones end with the
    // next sample.
    if (c.just_switched) {
        if (++c.just_count >= 5) c.just_switched = false;
    } else if (c.voff < c.von && (c.state != EM_CHA_POW || c.voff_previous < c.voff) && c.von - c.voff > c.rmax) {
        c.rmax = static_cast<std::uint16_t>(c.von - c.voff);
    }
    // Estimated voltage with the switch fully on. While rmax is 0 it equals voff, a case
    // em_charging_duty_towards() answers with a fixed step up.
    c.vup = static_cast<std::uint16_t>(c.voff + static_cast<int>(em_charger_ratio() * c.rmax));
    em_timer_start(EM_CHA_CVC_FORCE_OSV_TIMER, kMeasureTicks);
}

// Takes von and voff at once, without waiting for pulses. Five samples on each side replace the
// histories completely, so both medians rest on fresh values. In CDi it returns without restarting
// its timer, which ends the cycle.
void measure() {
    if (c.state == EM_CHA_CDI) return;
    // em_charging_switch() overwrites c.duty, so the running duty is kept here and put back at the
    // end. A duty of 0 leaves the switch off.
    const std::uint8_t before = c.duty;
    em_charging_switch(true);
    for (int n = 0; n < 5; ++n) c.on.push(em_vbat_read());
    c.von = c.on.median();
    em_charging_switch(false);
    for (int n = 0; n < 4; ++n) c.off.push(em_vbat_read());
    // em_charging_switch(true) has set this mark; left set, off_step() would treat the new pair as
    // unsettled and not use it for rmax.
    c.just_switched = false;
    c.off.push(em_vbat_read());
    off_step();
    if (before) em_charging_duty_set(before);
    c.just_switched = false;
}

void regulation_step() {
    std::uint8_t duty = c.duty;
    // Estimated battery voltage at the present duty, on a straight line from voff to vup: with
    // 4000, 4200 and duty 127 it is 4099. The modes below compare it with the target vt and the
    // ceiling u.
    const int a = c.voff + (static_cast<int>(c.vup) - c.voff) * c.duty / 255;
    const int u = c.vt + c.vo;
    const int tol = c.tol;
    switch (c.mode) {
        case 0:
            pulses = false;
            em_charging_switch(false);
            return;
        case 1:
            // pulses is off in mode 1, so pulse_interrupt() does not start the sampling timers and
            // each pass starts them itself. Once the settled on-voltage exceeds the target, pulsed
            // regulation takes over at duty 240.
            em_timer_start(EM_CHA_CSV_TIMER, 4);
            em_timer_start(EM_CHA_OSV_TIMER, 140);
            if (!c.just_switched && c.von > c.vt) {
                c.mode = has(F7) ? 2 : 3;
                em_timer_start(EM_CHA_CVC_FORCE_OSV_TIMER, kMeasureTicks);
                pulses = true;
                em_charging_duty_set(240);
            }
            return;
        case 3:
            // Far from the target the estimate is steered to the ceiling u, close to it to vt
            // itself. In Pow (vt 4000, vo 50, m 50) the ceiling is 4050, and the goal changes to
            // 4000 once voff exceeds 3950.
            if (c.voff > c.vt - c.m && a <= u + tol) {
                if (a - tol > c.vt || a + tol < c.vt)
                    duty = em_charging_duty_towards(c.vt, c.duty, c.voff, c.vup, c.t);
            } else if (a - tol > u || a + tol < u) {
                duty = em_charging_duty_towards(static_cast<std::uint16_t>(u), c.duty, c.voff, c.vup, c.t);
            }
            break;
        default:  // 2
            // When voff first passes the target, latch2 keeps the fine steps in use even if voff
            // sinks again. An estimate above u plus tol releases it and returns to steering
            // towards the ceiling.
            if ((c.voff > c.vt || c.latch2) && a <= u + tol) {
                c.latch2 = true;
                duty = em_charging_step_adjust(c.voff - c.vt, c.duty, &c.overshoot);
            } else if (a - tol > u || a + tol < u) {
                c.latch2 = false;
                duty = em_charging_duty_towards(static_cast<std::uint16_t>(u), c.duty, c.voff, c.vup, c.t);
            }
            break;
    }
    // An unchanged duty is not written, because em_charging_duty_set() stops the sampling timers
    // and skips a pulse; doing that on each pass would disturb the measurement.
    if (duty != c.duty) em_charging_duty_set(duty);
}

// ---- Accounting ----

void accounting_step() {
    // In Pow with the on-voltage within 75 mV of the target, 3926 to 4074 for a target of 4000,
    // charge and consumption are not booked.
    if (c.state == EM_CHA_POW && std::abs(static_cast<int>(c.vt) - c.von) < 75) return;
    const std::int32_t a = charge_current();
    const std::int32_t b = em_psm_total();
    const std::int16_t before = qn.load();
    std::int32_t q = before;
    if (a < b) {
        // A deficit is taken from the remainder, borrowing one mAh when it does not suffice. With
        // remainder 30 and a deficit of 100, q falls by 1 and the remainder becomes 30 + 3600 -
        // 100 = 3530.
        if (b - a >= c.remainder) {
            q -= 1;
            c.remainder += 3600;
        }
        c.remainder -= b - a;
    } else {
        // A surplus adds its mA as mA seconds, and whole multiples of 3600 move into q: remainder
        // 3500 plus 200 gives one mAh and leaves 100.
        c.remainder += a - b;
        q += c.remainder / 3600;
        c.remainder %= 3600;
    }
    qn.store(static_cast<std::int16_t>(q));
    c.qc += static_cast<std::int16_t>(q) - before;
    // On the way into charging, a battery that is not full, or has lost over 1% of its capacity
    // (more than 10 mAh of 1000), gives up the full display.
    if (c.state == EM_CHA_INI && (capacity() * 0.01 < c.qd - c.qc || !has(F1)) && has(F3)) {
        clear(F3);
        em_charging_state_set(EM_CHA_INI);
    }
    if (c.qd - c.qc > c.limit && has(F1) && battery_type() == 2) {
        clear(F1 | F2);
        c.qd = c.qc = 0;
        qn.store(0);
    }
}

// For a full battery the net charge is rebuilt from the capacity and the sums since it was full:
// 1000 with 5 charged and 25 discharged gives 980. Otherwise the running value is simply
// continued.
void settle_and_account() {
    if (has(F1)) {
        c.qd += em_psm_accumulate_stop();
        qn.store(static_cast<std::int16_t>(capacity() + c.qc - c.qd));
    }
    accounting_step();
}

void close_accounting() {
    if (!has(F1)) return;
    c.qd += em_psm_accumulate_stop();
    c.qd = std::max<std::int32_t>(0, c.qd - c.qc);
    em_psm_accumulate_start();
}

// Runs once per LiC pass and counts passes with a low net current. For 1000 mAh imin is 100: a net
// 250 mA changes nothing, 150 raises n and resets k, 80 raises both. Charging ends when k reaches
// 60 or n reaches nmax.
void end_of_charge_test() {
    const std::int32_t net = charge_current() - em_psm_total();
    if (net >= 2 * c.imin || c.duty >= 240) return;
    ++c.n;
    c.k = (net < c.imin || c.duty <= 10) ? static_cast<std::uint16_t>(c.k + 1) : 0;
    if (c.n >= c.nmax || c.k >= 60) {
        set(F1 | F2 | F3);
        c.qd = c.qc = 0;
        monitor_full();
        trace(30, static_cast<std::int32_t>(c.n));
        // The state is already LiC; the call refreshes the indicator now that F3 is set. The next
        // pass finds F1 and F2 set and moves on to Mai.
        em_charging_state_set(EM_CHA_LIC);
    }
}

// ---- Entering states ----

void enter_hot() {
    em_charging_state_set(EM_CHA_HOT);
    em_charging_switch(false);
    em_charging_ovv_set(0, false);
}

void enter_cold() {
    // Also stops the fast timer, so it must precede the start of that timer below. In Col the
    // regulation is replaced by cold_check().
    stop_regulation();
    em_charging_state_set(EM_CHA_COL);
    em_charging_ovv_set(1, false);
    em_timer_stop(EM_CHA_CSV_TIMER);
    em_timer_stop(EM_CHA_OSV_TIMER);
    em_timer_stop(EM_CHA_CVC_FORCE_OSV_TIMER);
    em_timer_start(EM_CHA_LI_COLD_CHA_FAST_TIMER, 2);
}

void enter_pow() {
    // Saved before stop_regulation() sets the duty to 0; enter_lic() takes it up again after a
    // short Pow phase.
    c.saved_duty = c.duty;
    stop_regulation();
    c.pow_counter = 0;
    clear(F9);
    em_charging_state_set(EM_CHA_POW);
    em_charging_ovv_set(1, true);
    start_regulation(4000, 50, 20, 50);
}

void enter_lic() {
    const std::uint16_t current = em_charger_current();
    // The time limit in counted passes shrinks as the charger current grows: 1000 mAh at 500 mA
    // gives 2520. A current of 0 would divide by zero, so it gets the largest value, in effect no
    // limit.
    c.nmax = current ? static_cast<std::uint32_t>(capacity()) * 1260 / current : std::numeric_limits<std::uint32_t>::max();
    // Has to come before F7 is set, since it clears that flag; F7 makes start_regulation() choose
    // mode 2 over mode 3. F2 is cleared so that topping up a full battery does not return to Mai
    // on the next pass.
    stop_regulation();
    c.k = 0;
    clear(F2);
    c.latch2 = false;
    set(F7);
    if (has(F1)) settle_and_account();
    // A first charge aims at 4195 mV. Topping up a battery already full stops lower, at 4150, or
    // at 4100 from a temperature of 314 on.
    c.vt = !has(F1) ? 4195 : c.t < 314 ? 4150 : 4100;
    c.imin = static_cast<std::uint16_t>(capacity() / 10);
    em_charging_ovv_set(1, true);
    start_regulation(c.vt, 725, 5, 20);
    // Returning from a Pow phase of fewer than 30 passes, LiC continues with its earlier duty
    // instead of climbing from 10 again. The test needs c.state to be still Pow, so the new state
    // is set last.
    if (c.state == EM_CHA_POW && c.previous == EM_CHA_LIC && !has(F9) && c.mode != 1 && c.saved_duty) {
        std::uint8_t d = c.saved_duty;
        if (c.mode == 2 || c.mode == 3) d = std::min<std::uint8_t>(d, 240);
        em_charging_duty_set(d);
    }
    em_charging_state_set(EM_CHA_LIC);
}

// Return to Mai after a short Pow phase. Unlike the entry from LiC it keeps maintenance_counter
// and the charge sums, so the maintenance period carries on.
void maintenance_enter() {
    stop_regulation();
    em_charging_state_set(EM_CHA_MAI);
    allow_sleep();
    em_charging_ovv_set(0, false);
}

// ---- Stop, pause, disable ----

void stop_charging(bool power_off_check) {
    stop_regulation();
    em_charging_ovv_set(0, false);
    em_charging_switch_mode_apply();
    em_timer_stop(EM_CHA_CHARGING_TIMER);
    allow_sleep();
    monitor_active(false);
    if (power_off_check && target_state() == 2 && charge_link && charge_link->power_off_req_send) charge_link->power_off_req_send();
}

// Keeps c.mode, the targets and the duty, unlike stop_regulation(), so that resume() can carry on.
// The state is set first, which records the previous state and the indicator. With a charger
// present the ticks go on and limit the pause.
void pause_enter() {
    if (c.state == EM_CHA_CPA || c.state == EM_CHA_CDI) return;
    em_charging_state_set(EM_CHA_CPA);
    c.saved_duty = c.duty;
    pulses = false;
    em_charging_switch(false);
    em_charging_ovv_set(0, false);
    c.pause_counter = 0;
    stop_timers_91_94();
    if (charger()) em_timer_start(EM_CHA_CHARGING_TIMER, kTickTicks);
}

void pause_leave() {
    if (charger()) {
        // States 1, 6 and 7 describe a missing charger or no charging, so with a charger present
        // they become Ini. States 8 to 13 get F5 and pick up their regulation in the next pass.
        std::uint8_t p = c.previous;
        if (p == 1 || p == 6 || p == 7) p = EM_CHA_INI;
        if (p >= 8 && p <= 13) set(F5);
        em_charging_state_set(p);
        em_charging_switch_mode_apply();
    } else {
        em_charging_state_set(c.state == EM_CHA_DCO ? EM_CHA_DCO : EM_CHA_NOT);
    }
    // The pending timer is replaced by an immediate tick, so the restored state is handled without
    // waiting up to a second.
    em_timer_stop(EM_CHA_CHARGING_TIMER);
    em_event_post(EM_EVENT_CHARGING_TICK);
}

// Saves nothing for a resume: F5 is cleared and the regulation dropped. Charging comes back
// through reinitialise(), a full start.
void disable_enter() {
    if (c.state == EM_CHA_CDI) return;
    em_charging_state_set(EM_CHA_CDI);
    stop_regulation();
    clear(F5);
    monitor_active(true);
}

void reinitialise() {
    em_charging_init(true);
    em_charger_init(true);
}

void resume() {
    clear(F5);
    // Modes 1 to 3 survive a pause, so measuring starts again. Pulses belong to modes 2 and 3;
    // mode 1 gets its constant switch-on further down.
    if (c.mode != 0) {
        em_timer_start(EM_CHA_CVC_FORCE_OSV_TIMER, kMeasureTicks);
        if (c.mode == 2 || c.mode == 3) pulses = true;
    }
    // While the charger is being identified again tick() shows TCh; the charging state it
    // interrupted is in c.previous and must be back before the voltage limit is chosen.
    if (c.state == EM_CHA_TCH) em_charging_state_set(c.previous);
    switch (c.state) {
        case 8: case 12: em_charging_ovv_set(1, true); break;
        case 9: em_charging_ovv_set(1, false); break;
        case 13: em_charging_ovv_set(2, true); break;
        default:
            if (c.state == 2 || c.state >= 14) hw_kxp_bits_write(hw_kxp_field(6, 0x0001), 1);
            else em_charging_ovv_set(0, false);
            break;
    }
    // Done after the voltage limit is set. A saved duty of 0 has to go through the switch, since
    // em_charging_duty_set() would raise it to 1.
    if (c.mode == 1) em_charging_switch(true);
    else if (c.saved_duty) em_charging_duty_set(c.saved_duty);
    else em_charging_switch(false);
}

// ---- The state handler of the chargeable battery types ----

// The regulating states leave for Hot or Col; true when they did.
bool leave_by_temperature() {
    // Regulation runs from 273 to 333. The ways back lie further inside, at 326 or less from Hot
    // and above 275 from Col, so a reading at the edge does not make the states alternate.
    if (c.t > 333) {
        stop_regulation();
        enter_hot();
        return true;
    }
    if (c.t <= 272) {
        enter_cold();
        return true;
    }
    return false;
}

void state_handler() {
    const std::uint8_t st = c.state;
    // Outside 229 to 357 charging stops from the active states. The switch below reads c.state
    // again rather than st, so Dis is handled in this same pass.
    if ((c.t > 357 || c.t <= 228) && st != 1 && st != 5 && st != 7 && st != 14 && st != 15)
        em_charging_state_set(EM_CHA_DIS);
    if (has(F5)) resume();
    switch (c.state) {
        case EM_CHA_NOT: stop_charging(true); break;
        case EM_CHA_INI:
        case EM_CHA_TCH:
            settle_and_account();
            if (c.t > 333) enter_hot();
            else if (c.t <= 272) enter_cold();
            else if (high_consumption()) enter_pow();
            else enter_lic();
            break;
        case EM_CHA_DIS: stop_charging(false); break;
        case EM_CHA_DCO:
            // A charger that returns within the first passes resumes the interrupted state. The
            // counter starts at 0 and rises once per pass, so the sixth pass without a charger
            // closes the books and goes to Not.
            if (c.disconnect_counter > 4 && !charger()) {
                close_accounting();
                em_charging_state_set(EM_CHA_NOT);
            } else if (charger()) {
                if (c.previous >= 8 && c.previous <= 13) {
                    set(F5);
                    em_charging_state_set(c.previous);
                } else {
                    em_charging_state_set(EM_CHA_INI);
                }
            } else {
                ++c.disconnect_counter;
            }
            break;
        case EM_CHA_POW:
            if (leave_by_temperature()) {
            } else if (high_consumption()) {
                ++c.pow_counter;
                // After 30 passes the phase counts as long: it then leads to LiC with a new count
                // n, not straight back to Mai or to the saved duty.
                if (c.pow_counter == 30) set(F9);
                // After 60 passes of high consumption a battery is no longer held to be full. The
                // state stays Pow; setting it again refreshes the indicator, which depended on F3.
                if (has(F1) && c.pow_counter >= 60) {
                    clear(F1 | F3);
                    em_psm_accumulate_stop();
                    em_charging_state_set(EM_CHA_POW);
                    set(F9);
                }
                accounting_step();
                regulation_step();
            } else if (c.previous == EM_CHA_MAI && !has(F9)) {
                maintenance_enter();
            } else {
                if (has(F9)) c.n = 0;
                enter_lic();
            }
            break;
        case EM_CHA_COL:
            if (c.t > 275) {
                em_timer_stop(EM_CHA_LI_COLD_CHA_FAST_TIMER);
                enter_lic();
            } else {
                accounting_step();
                // From 244 to 275 the fast timer lets cold_check() run about 10 ms after each
                // pass. At 243 or below the switch stays off.
                if (c.t > 243) {
                    if (!em_timer_running(EM_CHA_LI_COLD_CHA_FAST_TIMER)) em_timer_start(EM_CHA_LI_COLD_CHA_FAST_TIMER, 2);
                } else {
                    em_timer_stop(EM_CHA_LI_COLD_CHA_FAST_TIMER);
                    em_charging_switch(false);
                }
            }
            break;
        case EM_CHA_HOT:
            if (c.t < 327 && high_consumption()) enter_pow();
            else if (c.t > 326) accounting_step();
            else enter_lic();
            break;
        case EM_CHA_MAI:
            if (high_consumption()) {
                settle_and_account();
                enter_pow();
                forbid_sleep();
            } else {
                // All of the last five readings must lie below the threshold before charging
                // restarts, so a single dip has no effect. Above 313 the threshold is 50 mV lower.
                const std::uint16_t vmax = c.vbat.highest();
                if ((c.t <= 313 && vmax < 4100) || (c.t > 313 && vmax < 4050)) {
                    c.n = 0;
                    enter_lic();
                    forbid_sleep();
                } else {
                    ++c.maintenance_counter;
                    // On reaching a multiple of ten plus one, the pass interval grows to ten
                    // seconds, and adding 9 keeps c.s a count of seconds: at 21 it becomes 30 and
                    // the next tick makes it 31.
                    if ((c.s - 1) % 10 == 0) {
                        em_timer_stop(EM_CHA_CHARGING_TIMER);
                        em_timer_start(EM_CHA_CHARGING_TIMER, kMaintenanceTicks);
                        c.s += 9;
                    }
                }
            }
            break;
        case EM_CHA_LIC:
            if (leave_by_temperature()) {
            } else if (high_consumption()) {
                enter_pow();
            } else if (has(F1) && has(F2)) {
                stop_regulation();
                em_charging_state_set(EM_CHA_MAI);
                em_charging_ovv_set(0, false);
                c.maintenance_counter = 0;
                c.qd = c.qc = 0;
                allow_sleep();
            } else {
                // The order matters: the charge is booked with the duty that was in force, then
                // the duty is adjusted, and the end test judges the new one.
                accounting_step();
                regulation_step();
                end_of_charge_test();
            }
            break;
        case EM_CHA_CPA:
            // The counter rises once per pass, so the sixth pass of a pause with ticks running
            // ends it in Dis and has the charger evaluated again.
            if (c.pause_counter > 4) {
                em_charging_state_set(EM_CHA_DIS);
                em_charger_reevaluate();
            } else {
                ++c.pause_counter;
            }
            break;
        case EM_CHA_CDI: break;
        default:  // 4, 6, 13
            em_charging_state_set(EM_CHA_DIS);
            stop_charging(false);
            break;
    }
}

void tick() {
    const bool finished = em_charger_finished();
    // While identification runs, no values are read and the timer is not restarted; the state
    // merely follows the identification's character. A paused charge goes on ticking.
    if (!(finished || !charger() || c.state == EM_CHA_CPA)) {
        const std::uint8_t ch = em_charger_character();
        if (ch == 36 && c.state != EM_CHA_TCH) em_charging_state_set(EM_CHA_TCH);
        else if (ch == 35) em_charging_state_set(EM_CHA_BER);
        return;
    }
    // A tick may also come from a posted event while the timer is still running; restarting it
    // keeps one chain of passes, a full second apart.
    em_timer_stop(EM_CHA_CHARGING_TIMER);
    em_timer_start(EM_CHA_CHARGING_TIMER, kTickTicks);
    c.t = em_adc_median5(5);
    c.v = em_vbat_read();
    c.i = static_cast<std::int16_t>(em_adc_median5(3));
    c.vbat.push(c.v);
    ++c.s;
    trace(1, c.t);
    trace(2, c.v);
    trace(3, c.i);
    const std::uint8_t result = em_charger_result();
    if (result == 1 || result >= 5) {
        em_charging_state_set(EM_CHA_DIS);
        stop_charging(false);
    } else {
        switch (battery_type()) {
            case 0: case 2: case EM_BATTERY_UNKNOWN:
                if (charger()) {
                    em_charging_state_set(EM_CHA_DIS);
                    stop_charging(false);
                } else {
                    stop_charging(true);
                }
                break;
            case 3: case 4: state_handler(); break;
            default: em_timer_stop(EM_CHA_CHARGING_TIMER); break;
        }
    }
    // c.s is raised before this test, so the mark first comes at 1800 seconds. The flag stays set
    // through states that do not allow the check below, such as Mai, and acts when another state
    // is reached.
    if (c.s % 1800 == 0) set(F8);
    const std::uint8_t st = c.state;
    if (has(F8) && st != 1 && st != 7 && st != 11 && st != 14) {
        // Every half hour the charger is identified anew. Duty and mode are kept and F5 is set, so
        // that the charge continues through resume() afterwards. Pulses end first, so the
        // interrupt does not restart timers that are being stopped.
        c.saved_duty = c.duty;
        pulses = false;
        set(F5);
        clear(F8);
        for (std::uint16_t id = EM_CHA_CHARGING_TIMER; id <= EM_CHA_LI_COLD_CHA_FAST_TIMER; ++id) em_timer_stop(id);
        forbid_sleep();
        em_charger_start();
    }
}

void end_of_charge() {
    // In Col reaching the limit just opens the switch; cold_check() closes it again once the
    // voltage has dropped.
    if (c.state == EM_CHA_COL) {
        em_charging_switch(false);
        return;
    }
    stop_regulation();
    if (!charger()) return;
    set(F1 | F2 | F3);
    em_charging_ovv_set(0, false);
    // Without F6 later top-ups start with pulses instead of constant charging, until a new charger
    // sets the flag again.
    clear(F6);
    c.maintenance_counter = 0;
    c.qd = c.qc = 0;
    if (battery_type() == 2) em_psm_accumulate_start();
    monitor_full();
    em_charging_state_set(EM_CHA_MAI);
    em_timer_stop(EM_CHA_CHARGING_TIMER);
    em_event_post(EM_EVENT_CHARGING_TICK);
}

// Two-point control: the switch closes below 4000 mV, opens from 4201 mV and keeps its position in
// between. The readings at these points serve as voff and vup.
void cold_check() {
    const std::uint16_t v = em_vbat_read();
    if (v < 4000) {
        em_charging_switch(true);
        c.voff = v;
    } else if (v >= 4201) {
        em_charging_switch(false);
        c.vup = v;
    }
}

// ---- Interrupt callbacks ----

void pulse_interrupt() {
    if (pulses.load()) {
        // The first interrupt after a change of duty is passed over, so sampling begins with a
        // complete pulse. After that the on-voltage is taken 20 ms after the interrupt and the
        // off-voltage after pulse_ticks.
        if (skip_pulse.exchange(false)) {
        } else {
            em_timer_start(EM_CHA_CSV_TIMER, 4);
            em_timer_start(EM_CHA_OSV_TIMER, pulse_ticks.load());
        }
    }
    hw_kxp_bits_write(hw_kxp_field(21, 0x0020), 1);
}

void end_of_charge_interrupt() {
    // The state change is left to the event handler in end_of_charge(); the interrupt itself just
    // writes the two register fields at once.
    em_event_post_static(EM_EVENT_END_OF_CHARGE);
    hw_kxp_bits_write(hw_kxp_field(5, 0x0001), 1);
    hw_kxp_bits_write(hw_kxp_field(6, 0x0001), 1);
}

std::uint16_t link_limit() { return c.limit; }
std::uint16_t link_capacity() { return capacity(); }
std::int16_t link_current() { return static_cast<std::int16_t>(charge_current()); }
// Lets the power accounting read limit, capacity and charge current, and report through
// em_charging_consumed_limit(). em_charging_init() registers it.
const em_psm_charging_link kPsmLink = {link_limit, link_capacity, link_current, em_charging_consumed_limit};

}  // namespace

void em_charge_link_set(const em_charge_link* l) { charge_link = l; }
const em_charge_link* em_charge_link_get() { return charge_link; }

// ---- Pure rules ----

std::uint8_t em_charging_duty_towards(std::uint16_t v, std::uint8_t d, std::uint16_t voff, std::uint16_t vup,
                                      std::uint16_t t) {
    // Already above the goal with the switch off, so the smallest duty is returned, below the
    // usual floor of 10. Passing this test with vup above v also guarantees a positive divisor.
    if (voff > v) return 1;
    int r;
    if (vup > v) {
        const int target = (static_cast<int>(v) - voff) * 255 / (static_cast<int>(vup) - voff);
        const double share = (t < 283 && target > d) ? 0.1 : 0.5;
        r = d + static_cast<int>((target - d) * share);
    } else {
        r = d + 20;
    }
    return static_cast<std::uint8_t>(std::clamp(r, 10, 240));
}

// e is the off-voltage minus the target in mV. From 20 on the duty drops to 10 and overshoot is
// noted, which makes later increases smaller: at e = -150 and d = 100 the result is 150 before an
// overshoot and 110 after it.
std::uint8_t em_charging_step_adjust(int e, std::uint8_t d, bool* overshoot) {
    int r;
    if (e >= 20) {
        *overshoot = true;
        r = 10;
    } else if (e >= 10) r = d - 30;
    else if (e >= 5) r = d - 10;
    else if (e > 0) r = d;
    else if (e > -20) r = d + 1;
    else if (e > -30) r = d + 10;
    else if (e > -100) r = *overshoot ? d + 10 : d + 20;
    else r = *overshoot ? d + 10 : d + 50;
    // Keeps the result within the byte and above zero: d = 20 with e = 12 gives -10, which becomes
    // 1.
    return static_cast<std::uint8_t>(std::clamp(r, 1, 240));
}

// Places the off-voltage sample 20 ms after the switch-on part of a one-second pulse: duty 127
// gives 500 + 20 = 520 ms, or 104 ticks. For a full battery it is fixed at 980 ms, 196 ticks.
std::uint16_t em_charging_pulse_ticks(std::uint8_t duty, bool full) {
    const unsigned ms = full ? 980u : ((duty * 1000u + 1000u) >> 8) + 20u;
    return static_cast<std::uint16_t>(ms / 5);
}

// ---- Entries ----

void em_charging_init(bool full) {
    // A warm start keeps the regulation, which the resume after the pause
    // restarts; cleared, a charge would run on in mode 0 with the switch
    // off until the end-of-charge test took the battery for full.
    if (full) {
        c.mode = 0;
        c.vt = c.vo = c.tol = c.m = 0;
        c.von = c.voff = c.voff_previous = c.rmax = c.vup = 0;
        c.regulating = c.just_switched = c.latch2 = c.overshoot = false;
    }
    pulses = false;
    skip_pulse = false;
    set(F10);
    if (full) {
        c.remainder = 0;
        c.qc = c.qd = 0;
        c.n = c.k = 0;
        c.pause_counter = c.disconnect_counter = 0;
        c.maintenance_counter = c.pow_counter = 0;
        c.s = 0;
        c.state = c.previous = EM_CHA_NOT;
        c.indicator = 1;
        c.value_byte = 0;
        c.pwm_mode_byte = 1;
        clear(F1 | F2 | F3 | F4 | F5 | F7 | F8 | F9);
        set(F6);
        c.limit = compute_limit();
        em_charging_switch(false);
        em_charging_ovv_set(0, false);
        em_event_post(EM_EVENT_CHARGING_TICK);
    } else {
        // A warm start passes through the pause so that pause_leave() can map the old state and
        // request the resume. If already paused, the saved duty must stay, because the current one
        // is 0.
        if (c.state != EM_CHA_CPA) {
            em_charging_state_set(EM_CHA_CPA);
            c.saved_duty = c.duty;
        }
        pause_leave();
        const std::uint8_t st = c.state;
        if (st == 2 || st == 3 || st == 7) forbid_sleep();
        if ((st >= 8 && st <= 13) || st == 15) {
            monitor_active(true);
            forbid_sleep();
        }
        if (!charger()) clear(F1 | F2 | F3);
    }
    const std::uint8_t target = target_state();
    if (target == 4 || target == 5 || target == 8) disable_enter();
    em_charging_switch_mode_apply();
    em_psm_charging_link_set(&kPsmLink);
    hw_kxp_handler_register(kPulseSlot, pulse_interrupt, hw_kxp_field(21, 0x0020));
    hw_kxp_handler_register(kEndOfChargeSlot, end_of_charge_interrupt, hw_kxp_field(5, 0x0001));
}

// Returns true when the code belongs to charging, including 169 and 172, which are claimed without
// action. The two sampling timers each add one voltage to their history and update its median.
bool em_charging_event(std::uint16_t code) {
    switch (code) {
        case EM_CHA_CHARGING_TIMER:
        case EM_EVENT_CHARGING_TICK: tick(); return true;
        case EM_CHA_CSV_TIMER:
            c.on.push(em_vbat_read());
            c.von = c.on.median();
            return true;
        case EM_CHA_OSV_TIMER:
            c.off.push(em_vbat_read());
            off_step();
            return true;
        case EM_CHA_CVC_FORCE_OSV_TIMER: measure(); return true;
        case EM_CHA_LI_COLD_CHA_FAST_TIMER: cold_check(); return true;
        case EM_EVENT_END_OF_CHARGE: end_of_charge(); return true;
        case 169:
        case 172: return true;
        default: return false;
    }
}

void em_charging_charger_connected() {
    // In Dco the charger has only been away briefly; the regulation values are left alone so that
    // the state handler can resume the charge.
    if (c.state != EM_CHA_DCO) {
        trace(40, capacity());
        trace(41, battery_type());
        c.s = 0;
        c.remainder = 0;
        c.mode = 0;
        c.vt = c.vo = c.tol = c.m = 0;
        c.voff = c.voff_previous = c.rmax = c.vup = 0;
        c.maintenance_counter = c.pow_counter = 0;
        // Fills the whole history with the last battery voltage, so the median is usable at once
        // and not pulled to 0 by empty entries.
        c.on.fill(c.v);
        c.von = c.v;
        if (c.state != EM_CHA_CPA && c.state != EM_CHA_CDI) {
            c.pause_counter = 0;
            c.duty = c.saved_duty = 0;
            clear(F5 | F2 | F7);
            c.regulating = false;
            pulses = false;
            skip_pulse = false;
            c.overshoot = false;
            c.just_switched = false;
            set(F6);
            em_charging_state_set(EM_CHA_INI);
            c.n = c.k = 0;
        } else if (c.state == EM_CHA_CPA) {
            em_timer_start(EM_CHA_CHARGING_TIMER, kTickTicks);
        }
    }
    forbid_sleep();
    em_charging_switch_mode_apply();
}

void em_charging_charger_removed() {
    if (c.state == EM_CHA_CPA) {
        std::uint8_t p = c.previous;
        if (p == 3 || p == 4 || p == 5) p = EM_CHA_INI;
        // Going through Not resets the indicator, which the return to CPa then records as the one
        // to show while paused. This overwrites c.previous, so the saved state is put back
        // afterwards.
        em_charging_state_set(EM_CHA_NOT);
        em_charging_state_set(EM_CHA_CPA);
        c.previous = p;
        return;
    }
    if (c.state == EM_CHA_CDI) return;
    c.saved_duty = c.duty;
    pulses = false;
    em_charging_switch(false);
    stop_timers_91_94();
    em_charging_ovv_set(0, false);
    c.disconnect_counter = 0;
    // States above Dco, such as LiC, wait there for the charger to come back; Ini and the other
    // lower ones go to Not. The posted tick handles the new state at once.
    em_charging_state_set(c.state > EM_CHA_DCO ? EM_CHA_DCO : EM_CHA_NOT);
    em_timer_stop(EM_CHA_CHARGING_TIMER);
    em_event_post(EM_EVENT_CHARGING_TICK);
}

// Setting the current state again keeps c.previous and merely refreshes the indicator, which
// callers use after changing F3. Notifications go out when the indicator changes, not with each
// state change.
void em_charging_state_set(std::uint8_t state) {
    if (state != c.state) {
        if (state == EM_CHA_CPA) c.pause_indicator = c.indicator;
        c.previous = c.state;
        c.state = state;
        trace(10, c.previous << 8 | state);
    }
    const std::uint8_t indicator = indicator_of(state);
    if (indicator == c.indicator) return;
    c.indicator = indicator;
    state_ind(4);
    if (indicator == 4 && charge_link && charge_link->mon_event_send_fixed) charge_link->mon_event_send_fixed(39);
}

// r[0] selects which of the following bytes apply. All selected values are checked before anything
// is stored, so a refused request changes nothing.
bool em_charging_control(const std::uint8_t r[8]) {
    const std::uint8_t mask = r[0];
    if (((mask & 0x01) && r[1] > 1) || ((mask & 0x02) && r[2] > 1) || ((mask & 0x04) && r[3] > 2) ||
        ((mask & 0x08) && r[4] > 1) || ((mask & 0x10) && r[5] > 2) || ((mask & 0x20) && r[6] > 3))
        return false;
    // Direct settings of voltage limit and PWM are accepted only with charging disabled, already
    // or by the same request: mask 0x21 with r[1] = 1 passes, while mask 0x20 alone fails if
    // charging is enabled.
    const std::uint8_t disable = (mask & 0x01) ? r[1] : c.control[1];
    if ((mask & (0x04 | 0x20)) && disable == 0) return false;
    c.control[0] = mask;
    for (int bit = 0; bit < 5; ++bit)
        if (mask & (1 << bit)) c.control[bit + 1] = r[bit + 1];
    if (mask & 0x20) {
        c.control[6] = r[6];
        c.control[7] = r[7];
    }
    if (mask & 0x10) c.forced_switch_mode = r[5];
    if (mask & 0x08) {
        if (r[4] != 1) set(F4);
        else clear(F4);
        const std::uint8_t st = c.state;
        if (st == 9 || st == 10 || st == 12 || st == 13) {
            em_timer_stop(EM_CHA_CHARGING_TIMER);
            em_event_post(EM_EVENT_CHARGING_TICK);
        }
    }
    if (mask & 0x10) em_charging_switch_mode_apply();
    if (mask & 0x02) {
        if (r[2] == 1) pause_enter();
        else if (c.state == EM_CHA_CPA) pause_leave();
    }
    // Comes before the voltage limit and PWM settings, since disabling stops the regulation and
    // switches the PWM off, which would overwrite them.
    if (mask & 0x01) {
        if (r[1] == 1) disable_enter();
        else if (c.state == EM_CHA_CDI) reinitialise();
    }
    if (mask & 0x04) em_charging_ovv_set(r[3], false);
    if (mask & 0x20) {
        const std::uint8_t pwm = r[6];
        hw_kxp_bits_write(hw_kxp_field(22, 0x0020), 1);
        c.value_byte = r[7];
        // The reported byte and the hardware mode differ: a request of 2 is reported as 2 and sets
        // mode 3, a request of 0 is reported as 0 and sets mode 2. Bit 0 takes precedence over bit
        // 1.
        c.pwm_mode_byte = (pwm & 1) ? 1 : (pwm & 2);
        hw_cha_pwm_set((pwm & 1) ? 1 : (pwm & 2) ? 3 : 2, r[7]);
    }
    em_charger_reevaluate();
    return true;
}

void em_charging_mtc_state(std::uint8_t state) {
    if (state == 4 || state == 5 || state == 8) {
        // Uses the same path as a control request, so the disabled setting is recorded in
        // c.control as well.
        const std::uint8_t request[8] = {1, 1, 0, 0, 0, 0, 0, 0};
        em_charging_control(request);
    } else if (c.state == EM_CHA_CDI) {
        reinitialise();
    }
}

// Constant on or off. Both directions overwrite c.duty, with 254 or 0, so a caller that wants to
// return to the old duty saves it first. Switching on also marks the coming samples as unsettled.
void em_charging_switch(bool on) {
    if (on) {
        hw_kxp_bits_write(hw_kxp_field(22, 0x0020), 1);
        c.just_switched = true;
        c.duty = 254;
        c.pwm_mode_byte = 0;
        c.value_byte = 1;
        hw_cha_pwm_set(2, 1);
    } else {
        c.duty = 0;
        c.pwm_mode_byte = 1;
        c.value_byte = 0;
        hw_cha_pwm_set(1, 0);
    }
}

void em_charging_duty_set(std::uint8_t duty) {
    // Samples still pending belong to the old pulse and must not enter the histories under the new
    // duty.
    em_timer_stop(EM_CHA_CSV_TIMER);
    em_timer_stop(EM_CHA_OSV_TIMER);
    c.duty = std::clamp<std::uint8_t>(duty, 1, 254);
    c.just_switched = true;
    // Set together with pulse_ticks before pulses is enabled, so an interrupt arriving in between
    // finds both ready.
    skip_pulse = true;
    pulse_ticks = em_charging_pulse_ticks(c.duty, has(F1));
    pulses = true;
    hw_kxp_bits_write(hw_kxp_field(21, 0x0020), 1);
    hw_kxp_bits_write(hw_kxp_field(22, 0x0020), 0);
    c.pwm_mode_byte = 1;
    c.value_byte = c.duty;
    hw_cha_pwm_set(1, c.duty);
}

void em_charging_ovv_set(std::uint8_t limit, bool connect) {
    // When connecting, the limit is written before the register 6 bit is cleared; when
    // disconnecting, the bit is set before the limit changes. A limit about to be replaced thus
    // does not act in between.
    if (connect) {
        hw_vbat_ovv_set(limit);
        hw_kxp_bits_write(hw_kxp_field(5, 0x0001), 1);
        hw_kxp_bits_write(hw_kxp_field(6, 0x0001), 0);
    } else {
        hw_kxp_bits_write(hw_kxp_field(6, 0x0001), 1);
        hw_vbat_ovv_set(limit);
    }
    c.ovv = (limit == 1 || limit == 2) ? limit : 0;
}

void em_charging_switch_mode_apply() {
    // A forced mode wins; 0 leaves the choice to the battery voltage, with mode 2 above 3500 mV
    // and mode 1 otherwise.
    const std::uint8_t mode = c.forced_switch_mode ? c.forced_switch_mode : has(F10) ? 2 : 1;
    if (mode == 2) hw_cha_pwm_bit_on();
    else hw_cha_pwm_bit_off();
    c.switch_mode = mode;
}

void em_charging_vbat_update(std::uint16_t mv) {
    const bool above = mv > 3500;
    if (above == has(F10)) return;
    if (above) set(F10);
    else clear(F10);
    em_charging_switch_mode_apply();
}

// Adds c.limit to the discharge sum when the power accounting reports that much used, and in Mai
// starts the next stretch. With indicator 1 or 5 the full flags are dropped instead.
void em_charging_consumed_limit(std::uint16_t) {
    if (c.indicator == 5 || c.indicator == 1) {
        clear(F1 | F2 | F3);
        return;
    }
    c.qd += c.limit;
    if (c.state == EM_CHA_MAI) em_psm_accumulate_start();
}

void em_charging_net_charge_set(std::uint16_t mah) { qn.store(static_cast<std::int16_t>(mah)); }
std::int16_t em_charging_net_charge_get() { return qn.load(); }

std::uint8_t em_charging_disabled() { return c.control[1]; }
std::uint8_t em_charging_paused() { return c.control[2]; }
std::uint8_t em_charging_ovv_limit() { return c.ovv; }
std::uint8_t em_charging_not_pow() { return c.state == EM_CHA_POW ? 0 : 1; }
std::uint8_t em_charging_switch_mode() { return c.switch_mode; }
std::uint8_t em_charging_pwm_mode() { return c.pwm_mode_byte; }
std::uint8_t em_charging_pwm_value() { return c.value_byte; }
std::uint16_t em_charging_upper_voltage() { return c.vup; }
std::uint16_t em_charging_lower_voltage() { return c.voff; }
std::uint8_t em_charging_indicator() { return c.indicator; }
std::uint8_t em_charging_state() { return c.state; }

// Bytes 3, 4, 6 and 7 are replaced by the live values before copying; the others keep what the
// last accepted request stored.
void em_charging_control_record(std::uint8_t out[8]) {
    c.control[3] = c.ovv;
    c.control[4] = em_charging_not_pow();
    c.control[6] = c.pwm_mode_byte;
    c.control[7] = c.value_byte;
    std::copy(c.control, c.control + 8, out);
}

std::uint8_t em_charging_previous_state() { return c.previous; }
std::uint8_t em_charging_duty() { return c.duty; }
std::uint8_t em_charging_mode() { return c.mode; }
std::uint16_t em_charging_target() { return c.vt; }
std::uint16_t em_charging_von() { return c.von; }
std::uint16_t em_charging_voff() { return c.voff; }
std::uint16_t em_charging_temperature() { return c.t; }
std::uint16_t em_charging_vbat() { return c.v; }
std::int16_t em_charging_current() { return c.i; }
std::uint32_t em_charging_seconds() { return c.s; }
// The sum turns negative when consumption exceeds the charge; it is reported as 0 rather than
// wrapping to a large unsigned number.
std::uint16_t em_charging_charged_mah() { return static_cast<std::uint16_t>(std::max<std::int32_t>(0, c.qc)); }
std::uint16_t em_charging_discharged_mah() { return static_cast<std::uint16_t>(std::max<std::int32_t>(0, c.qd)); }
std::uint16_t em_charging_topup_limit() { return c.limit; }
std::uint16_t em_charging_flags() { return c.flags; }
bool em_charging_pulses_running() { return pulses.load(); }
std::uint16_t em_charging_pulse_time() { return pulse_ticks.load(); }

const char* em_charging_state_text(std::uint8_t state) {
    static const char* const kTexts[] = {"Not", "Ini", "TCh", "BEr", "Dis", "Dch", "Dco", "Pow",
                                         "Col", "Hot", "Mai", "LiC", "NiC", "CPa", "CDi"};
    return state >= 1 && state <= 15 ? kTexts[state - 1] : "";
}

void em_charging_test_values_set(std::uint16_t t, std::uint16_t v, std::int16_t i) {
    c.t = t;
    c.v = v;
    c.i = i;
}
void em_charging_test_regulation_set(std::uint16_t von, std::uint16_t voff, std::uint16_t vup) {
    c.von = von;
    c.voff = voff;
    c.vup = vup;
}
void em_charging_test_seconds_set(std::uint32_t s) { c.s = s; }

// Restores the variables of this module, not timers or hardware registers. The link is dropped
// too, so a test has to set it again.
void em_charging_reset_for_test() {
    c = Charging{};
    pulses = false;
    skip_pulse = false;
    pulse_ticks = 0;
    qn = 0;
    charge_link = nullptr;
}
