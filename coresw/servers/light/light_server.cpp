/*
 * Keeps the state of the display, keypad and third lights and turns requests and timer expiries
 * into calls of the ports. A control request passes from light_server_message to Control, which
 * lays its sub-blocks over the stored settings and hands the mode to DisplayKeypadPart or
 * ThirdPart; these start timers and switch the lights. The timers come back through
 * light_server_timer, which ends a timeout or begins the next half of a blink. All this works on
 * the single State g without a lock, so messages and timers belong in one task. Ports must be set
 * before light_server_construct, which reads the settings through them.
 */
#include "light_server.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "av_helpers.h"

namespace {

constexpr std::uint8_t kDefaults[LIGHT_SETTINGS_SIZE] = {1, 1, 15, 5, 5, 1, 255, 255, 100, 50, 1, 2, 10, 10, 10};
constexpr std::uint8_t kDisplayTimers[] = {1, 2, 3};
constexpr std::uint8_t kKeypadTimers[] = {6, 7, 8};
constexpr std::uint8_t kThirdTimers[] = {19, 20, 21};

struct State {
    // Bytes 0 to 9 serve display and keypad, 10 to 14 the third light. Bytes 0 and 10 permit the
    // lights when 1. Timeouts are switched by bytes 1 and 11 and last bytes 2 and 12 times 200
    // ticks. Blink phases, on then off, are bytes 3 and 4, and 13 and 14, times 20 ticks. Bytes 8
    // and 9 are the levels; 5, 6 and 7 are only stored and returned.
    std::uint8_t s[LIGHT_SETTINGS_SIZE] = {1, 1, 15, 5, 5, 1, 255, 255, 100, 50, 1, 2, 10, 10, 10};
    // Bit masks of lights: those in use, those locked by mode 7 until mode 6, and those whose
    // timeout has been started.
    std::uint8_t active = 0, locked = 0, timeouts = 0;
    // A state of 1 is on, 2 off, 3 and 4 blinking. Control can also store other mode values here
    // for a while, which LightsOff does not take for lights to switch off.
    std::uint8_t display_state = 2, keypad_state = 2, mode = LIGHT_MODE_NORMAL;
    std::uint8_t third_lights_mode = LIGHT_MODE_NORMAL, third_mode = 2, third_saved = 0;
    std::uint8_t display_level = 0, keypad_level = 0, third_level = 0;
    // The values last reported, against which ReportOne measures a change.
    std::uint8_t last_display = 100, last_keypad = 50, last_third = 100;
};
State g;

void NoTimer(std::uint8_t, std::uint32_t) {}
void NoStop(std::uint8_t) {}
void NoBytes(const std::uint8_t*, std::uint32_t) {}
void NoReport(std::uint8_t, std::uint8_t) {}
std::uint8_t Took(std::uint8_t) { return 1; }
void NoThird(bool) {}
bool Defaults(std::uint8_t* r) {
    std::memcpy(r, kDefaults, LIGHT_SETTINGS_SIZE);
    return true;
}
bool NoWrite(const std::uint8_t*) { return true; }
// Lets the server run before any ports are set: Took answers 1, which LightsOn and LightsOff take
// as success.
const LightServerPorts kNoPorts = {NoTimer, NoStop, NoBytes, NoReport, Took, NoThird, Defaults, NoWrite};
const LightServerPorts* g_ports = &kNoPorts;
const LightServerPorts* g_phone_ports = &kNoPorts;
std::atomic<LightMessageObserver> g_observer{nullptr};

bool Blinking(std::uint8_t state) { return state == 3 || state == 4; }
void Stop(std::initializer_list<std::uint8_t> users) {
    for (std::uint8_t u : users) g_ports->timer_stop(u);
}
void StopDisplay() { Stop({1, 2, 3}); }
void StopKeypad() { Stop({6, 7, 8}); }
void StopThird() { Stop({19, 20, 21}); }

// ---- Level reports ----

void ReportOne(std::uint8_t light, std::uint8_t value, std::uint8_t* last) {
    // A change is reported once it reaches a tenth of the last value. After 100 the band is 10, so
    // 91 is kept quiet and 90 is sent. Below 10 the band is 0 and every change goes out, which is
    // why equality is tested on its own.
    const int band = *last / 10;
    if (value == *last || (value > *last - band && value < *last + band)) return;
    *last = value;
    g_ports->report(light, value);
}

// The share of time a blinking light is lit, so that a blink is reported as its mean level: 5 on
// and 5 off give 0.5, and a level of 100 is reported as 50. The test of the sum keeps out a
// division by zero.
double Factor(std::uint8_t mode, std::uint8_t on, std::uint8_t off) {
    if ((mode == 3 || mode == 4) && on + off > 0) return static_cast<double>(on) / (on + off);
    return 1.0;
}

// A light without its active bit counts as 0 whatever its level, so the bits must be set before a
// report that is to show the light on.
void Report(std::uint8_t mode) {
    const double f = Factor(mode, g.s[3], g.s[4]);
    const auto keypad = static_cast<std::uint8_t>((g.active & LIGHT_KEYPAD) ? g.keypad_level * f : 0);
    const auto display = static_cast<std::uint8_t>((g.active & LIGHT_DISPLAY) ? g.display_level * f : 0);
    ReportOne(LIGHT_REPORT_KEYPAD, keypad, &g.last_keypad);
    ReportOne(LIGHT_REPORT_DISPLAY, display, &g.last_display);
}

void ReportThird(std::uint8_t mode) {
    const double f = Factor(mode, g.s[13], g.s[14]);
    const auto third = static_cast<std::uint8_t>((g.active & LIGHT_THIRD) ? g.third_level * f : 0);
    ReportOne(LIGHT_REPORT_THIRD, third, &g.last_third);
}

// Carries the display and keypad bits only; the third light has no indication of its own.
void StateInd(std::uint8_t mode) {
    const std::uint8_t b[] = {0, LIGHT_STATE_IND, static_cast<std::uint8_t>(g.active & 3), mode};
    g_ports->indicate(b, sizeof b);
}

// ---- Display and keypad ----

bool DisplaySelected() { return ((g.active & LIGHT_DISPLAY) || Blinking(g.display_state)) && !(g.locked & LIGHT_DISPLAY); }
// A blinking light counts as selected even without its active bit, so that its phases go on; a
// lock overrides both.
bool KeypadSelected() { return ((g.active & LIGHT_KEYPAD) || Blinking(g.keypad_state)) && !(g.locked & LIGHT_KEYPAD); }

// Returns 1 when the display refuses its level, and then neither the keypad level nor the reports
// follow. The blink timers are already running at that point, so DisplayKeypadPart stops them on a
// failure. Timer steps pass report as false, so a blink is announced once and not at each phase.
std::uint8_t LightsOn(std::uint8_t mode, bool report) {
    const bool blink = mode == 3 || mode == 4 || Blinking(g.display_state) || Blinking(g.keypad_state);
    const bool display = DisplaySelected(), keypad = KeypadSelected();
    if (blink) {
        if (display) g_ports->timer_start(2, g.s[3] * 20u);
        if (keypad) g_ports->timer_start(7, g.s[3] * 20u);
    }
    if (display) {
        if (g_ports->display_level(g.s[8]) != 1) return 1;
        g.display_level = g.s[8];
    }
    if (keypad) g.keypad_level = g.s[9];
    if (report) {
        StateInd(mode);
        Report(mode);
    }
    return 0;
}

// With mode 3 this is the dark half of a blink, and the timers started here bring the light back.
// With mode 2 it is the end: reports go out and the active bits are cleared.
std::uint8_t LightsOff(std::uint8_t mode) {
    if (Blinking(g.display_state) || Blinking(g.keypad_state)) {
        if (DisplaySelected()) g_ports->timer_start(3, g.s[4] * 20u);
        if (KeypadSelected()) g_ports->timer_start(8, g.s[4] * 20u);
    }
    // A light in state 1 stays lit here, so one light can blink while the other is steady.
    if (g.display_state >= 2 && g.display_state <= 4) {
        if (g_ports->display_level(0) != 1) return 1;
        g.display_level = 0;
    }
    if (g.keypad_state >= 2 && g.keypad_state <= 4) g.keypad_level = 0;
    if (mode == 2) {
        // Sent before the active bits are cleared, because the indication carries them; afterwards
        // it would name no light.
        StateInd(2);
        Report(2);
        g.active &= static_cast<std::uint8_t>(~(LIGHT_DISPLAY | LIGHT_KEYPAD));
    }
    return 0;
}

// With the default of 15 a timeout takes 15 * 200 = 3000 ticks. Locked lights get none.
void StartTimeouts() {
    if (g.s[1] != 1) return;
    if ((g.active & LIGHT_DISPLAY) && !(g.locked & LIGHT_DISPLAY)) {
        g_ports->timer_start(1, g.s[2] * 200u);
        g.timeouts |= LIGHT_DISPLAY;
    }
    if ((g.active & LIGHT_KEYPAD) && !(g.locked & LIGHT_KEYPAD)) {
        g_ports->timer_start(6, g.s[2] * 200u);
        g.timeouts |= LIGHT_KEYPAD;
    }
}

std::uint8_t TimeoutAction(bool stop) {
    if (stop) {
        // When one light's timeout ends, the other keeps its timers as long as its own timeout is
        // still pending and it is not off. Callers that have already stopped everything pass
        // false.
        if (!(g.timeouts & LIGHT_DISPLAY) || g.display_state == 2) StopDisplay();
        if (!(g.timeouts & LIGHT_KEYPAD) || g.keypad_state == 2) StopKeypad();
    }
    // In lights-on mode the end of a timeout or blink leads back to steady light instead of
    // darkness.
    if (g.mode == LIGHT_MODE_NORMAL) return LightsOff(2);
    g.display_state = g.keypad_state = 1;
    return LightsOn(1, true);
}

void BothOn() {
    g.active |= LIGHT_DISPLAY | LIGHT_KEYPAD;
    g.display_state = g.keypad_state = 1;
}

// Modes 1 and 3 are accepted in normal mode only. A refused mode still has an effect: it switches
// both lights off, or in lights-on mode steadily on, and returns 1. With settings byte 0 other
// than 1 nothing is touched at all.
std::uint8_t DisplayKeypadPart(std::uint8_t mask, std::uint8_t x) {
    if (g.s[0] != 1) return 1;
    const bool normal = g.mode == LIGHT_MODE_NORMAL;
    static constexpr std::uint8_t kNormal[] = {1, 2, 3, 4, 6, 7, 0xA1, 0xA2};
    static constexpr std::uint8_t kLightsOn[] = {2, 4, 6, 7, 0xA1, 0xA2};
    const bool valid = normal ? std::find(std::begin(kNormal), std::end(kNormal), x) != std::end(kNormal)
                              : std::find(std::begin(kLightsOn), std::end(kLightsOn), x) != std::end(kLightsOn);
    // Both lights lose their timers even when the request names one of them, so no old phase or
    // timeout can fire into the new mode.
    StopDisplay();
    StopKeypad();
    if (!valid) {
        g.display_state = g.keypad_state = 2;
        // Both bits are set so that the closing indication in LightsOff names both lights; it
        // clears them afterwards.
        g.active |= LIGHT_DISPLAY | LIGHT_KEYPAD;
        if (normal) {
            TimeoutAction(false);
        } else {
            g.display_state = g.keypad_state = 1;
            LightsOn(1, true);
        }
        return 1;
    }
    // The mask replaces the two bits and is not added to them: with both lights in use, a request
    // for bit 1 alone leaves active at 1. The third light's bit stays as it was.
    g.active = static_cast<std::uint8_t>((g.active & ~3) | (mask & 3));
    std::uint8_t status = 0;
    if (normal) {
        switch (x) {
        case 2: status = TimeoutAction(false); break;
        // Control has already changed the lock bits for these two.
        case 6: case 7: break;
        case 0xA1:
            // Control may have stored 0xA1 as the state, which LightsOff would pass over, so it is
            // set to 2 first.
            g.display_state = g.keypad_state = 2;
            status = LightsOff(2);
            break;
        case 0xA2:
            BothOn();
            status = LightsOn(1, true);
            g.mode = LIGHT_MODE_ON;
            break;
        default:
            StartTimeouts();
            status = LightsOn(x, true);
            break;
        }
    } else {
        switch (x) {
        // Blinking within lights-on mode. g.mode is left alone, so the timeout ends in steady
        // light through TimeoutAction.
        case 4:
            StartTimeouts();
            status = LightsOn(4, true);
            break;
        case 6: case 7: break;
        case 0xA1:
            g.active |= LIGHT_DISPLAY | LIGHT_KEYPAD;
            g.display_state = g.keypad_state = 2;
            status = LightsOff(2);
            g.mode = LIGHT_MODE_NORMAL;
            break;
        // Reached by 2 and 0xA2: an off request does not darken the lights in this mode, only 0xA1
        // does.
        default:
            BothOn();
            status = LightsOn(1, true);
            break;
        }
    }
    // A refused display level must not leave timers behind that would switch the lights later.
    if (status != 0) {
        StopDisplay();
        StopKeypad();
        LightsOff(2);
    }
    return status;
}

// ---- Third light ----

void ThirdOn(std::uint8_t mode, bool report) {
    // Timer 20 ends the lit phase and timer 21 the dark one. The light knows only on and off, so
    // its level is 100 or 0.
    if (mode == 3 || mode == 4) g_ports->timer_start(20, g.s[13] * 20u);
    g_ports->third(true);
    g.third_level = 100;
    if (report) ReportThird(mode);
}

void ThirdOff(std::uint8_t mode) {
    if (mode == 3) g_ports->timer_start(21, g.s[14] * 20u);
    g_ports->third(false);
    g.third_level = 0;
    if (mode == 2) {
        ReportThird(2);
        g.active &= static_cast<std::uint8_t>(~LIGHT_THIRD);
    }
}

void ThirdRestore() {
    if (!g.third_saved && (g.active & LIGHT_THIRD)) ThirdOff(2);
    g.active = static_cast<std::uint8_t>((g.active & ~LIGHT_THIRD) | g.third_saved);
}

// Settings byte 11 is 2 by default, so there is no timeout until it is set to 1; byte 12 at 10
// then gives 10 * 200 = 2000 ticks.
void ThirdTimeout() {
    if (g.s[11] == 1) g_ports->timer_start(19, g.s[12] * 200u);
}

void ThirdTransition(std::uint8_t x) {
    if (g.third_lights_mode == LIGHT_MODE_NORMAL) {
        switch (x) {
        case 2: ThirdOff(2); break;
        case 0xA1: ThirdOff(2); break;
        case 0xA2:
            g.third_saved = g.active & LIGHT_THIRD;
            ThirdOn(1, true);
            g.third_lights_mode = LIGHT_MODE_ON;
            break;
        default:
            ThirdTimeout();
            ThirdOn(x, true);
            break;
        }
    } else {
        switch (x) {
        case 4:
            // As with the other lights, the mode stays lights-on, so timer 19 ends the blink with
            // the light switched on steadily.
            ThirdTimeout();
            ThirdOn(4, true);
            break;
        case 0xA1:
            ThirdOff(2);
            g.third_lights_mode = LIGHT_MODE_NORMAL;
            break;
        case 2:
            ThirdRestore();
            ThirdOn(1, true);
            break;
        default:
            g.third_saved = g.active & LIGHT_THIRD;
            ThirdOn(x, true);
            break;
        }
    }
}

// The lock modes 6 and 7 are not among the valid ones here, so they take the refused path: mode 2
// is carried out and the status is 1.
std::uint8_t ThirdPart(std::uint8_t x) {
    if (g.s[10] != 1) return 1;
    const bool normal = g.third_lights_mode == LIGHT_MODE_NORMAL;
    static constexpr std::uint8_t kNormal[] = {1, 2, 3, 4, 0xA1, 0xA2};
    static constexpr std::uint8_t kLightsOn[] = {2, 4, 0xA1, 0xA2};
    const bool valid = normal ? std::find(std::begin(kNormal), std::end(kNormal), x) != std::end(kNormal)
                              : std::find(std::begin(kLightsOn), std::end(kLightsOn), x) != std::end(kLightsOn);
    StopThird();
    if (!valid) {
        g.third_mode = 2;
        ThirdTransition(2);
        return 1;
    }
    g.third_mode = x;
    // Set before the transition, since ReportThird reports 0 for a light without its bit.
    g.active |= LIGHT_THIRD;
    ThirdTransition(x);
    return 0;
}

// ---- Settings sub-blocks ----

// Parses `count` sub-blocks from `at` over `rec`; 0, or the failing status.
std::uint8_t Parse(std::uint8_t* rec, const std::uint8_t* p, std::uint32_t n, std::uint8_t count, std::uint32_t at,
                   bool control) {
    // On a failure the sub-blocks before it are already in rec, so callers must drop rec unless
    // the status is 0.
    for (std::uint8_t i = 0; i < count; ++i) {
        // The four bytes of a sub-block must lie within the payload: at 4 with n of 8 it fits,
        // with n of 7 it is refused. A length byte below 4 is refused too; a longer one is allowed
        // and the extra bytes are skipped.
        if (at + 4 > n || p[at + 1] < 4) return 1;
        const std::uint8_t id = p[at], a = p[at + 2], b = p[at + 3];
        const bool one_or_two = a == 1 || a == 2;
        switch (id) {
        case 1:
            // Ids 1, 2 and 11 can be changed by the settings request only; a control request that
            // carries one gets status 1.
            if (control) return 1;
            if (!one_or_two) return 2;
            rec[0] = a;
            break;
        case 2:
            if (control) return 1;
            if (!one_or_two) return 4;
            rec[5] = a;
            break;
        // Levels that are too high are cut, not refused: 120 becomes 100 here, and the keypad's
        // limit is 50.
        case 3: rec[8] = std::min<std::uint8_t>(a, 100); break;
        case 4: rec[9] = std::min<std::uint8_t>(a, 50); break;
        case 5:
            if (!one_or_two) return 5;
            rec[1] = a;
            // A time of zero keeps the one already in the record, so the switch can be changed
            // alone.
            if (b) rec[2] = b;
            break;
        case 6:
            if (!a || !b) return 6;
            rec[3] = a;
            rec[4] = b;
            break;
        case 7:
            // Either both are 255, or a is at least b with a below 100 and b from 1: 50 and 20
            // pass, 20 and 50 give status 7.
            if (!((a == 255 && b == 255) || (a < 100 && b >= 1 && b <= 100 && a >= b))) return 7;
            rec[6] = a;
            rec[7] = b;
            break;
        case 11:
            if (control) return 1;
            if (!one_or_two) return 11;
            rec[10] = a;
            break;
        case 12:
            if (!one_or_two) return 12;
            rec[11] = a;
            if (b) rec[12] = b;
            break;
        case 13:
            if (!a || !b) return 13;
            rec[13] = a;
            rec[14] = b;
            break;
        default:
            return 1;
        }
        at += p[at + 1];
    }
    return 0;
}

// Answers from the stored record, not from the settings in use. The mask is big-endian in bytes 6
// and 7. With the default record, 0x0006 yields ids 5 and 6: {t, 2, 0, 2, 5, 4, 1, 15, 6, 4, 5,
// 5}, where t is the transaction id and the fourth byte counts the sub-blocks.
std::vector<std::uint8_t> SettingsGet(const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t rec[LIGHT_SETTINGS_SIZE];
    if (n < 8 || !g_ports->read(rec)) return {p[0], 0x02, 1, 0};
    const std::uint16_t mask = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
    std::vector<std::uint8_t> r = {p[0], 0x02, 0, 0};
    const struct {
        std::uint16_t bit;
        std::uint8_t id, a, b;  // settings bytes; 0xFF: 0
    } kOrder[] = {{0x0001, 1, 0, 0xFF},  {0x0002, 5, 1, 2},     {0x0004, 6, 3, 4},   {0x0008, 2, 5, 0xFF},
                  {0x0010, 7, 6, 7},     {0x0020, 3, 8, 0xFF},  {0x0040, 4, 9, 0xFF}, {0x0400, 11, 10, 0xFF},
                  {0x0800, 12, 11, 12},  {0x1000, 13, 13, 14}};
    for (const auto& o : kOrder)
        if (mask & o.bit) {
            r.insert(r.end(), {o.id, 4, rec[o.a], static_cast<std::uint8_t>(o.b == 0xFF ? 0 : rec[o.b])});
            ++r[3];
        }
    return r;
}

std::vector<std::uint8_t> SettingsSet(const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t rec[LIGHT_SETTINGS_SIZE];
    if (n < 4 || !g_ports->read(rec)) return {p[0], 0x04, 1, 0};
    // All or nothing: one bad sub-block and nothing is written. The settings in use, g.s, are not
    // changed here.
    std::uint8_t status = Parse(rec, p, n, p[3], 4, false);
    if (status == 0 && !g_ports->write(rec)) status = 1;
    return {p[0], 0x04, status, 0};
}

std::vector<std::uint8_t> Control(const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t work[LIGHT_SETTINGS_SIZE];
    // Starts from the stored record and not from g.s, so what an earlier control request overrode
    // for the lights addressed is gone unless this one sends it again.
    if (n < 8 || !g_ports->read(work)) return {p[0], 0x06, 1, 0};
    const std::uint8_t mask = p[2];
    std::uint8_t mode = p[3];
    // Locks change first because the steps below test them: after mode 7 the light keeps the state
    // it had.
    if (mode == 7) g.locked |= mask;
    if (mode == 6) g.locked &= static_cast<std::uint8_t>(~mask);
    const std::uint8_t count = p[7];
    if (count) {
        const std::uint8_t status = Parse(work, p, n, count, 8, true);
        if (status) return {p[0], 0x06, status, 0};
    }
    if ((mask & LIGHT_DISPLAY) && !(g.locked & LIGHT_DISPLAY)) {
        g.display_state = mode;
        StopDisplay();
    }
    if ((mask & LIGHT_KEYPAD) && !(g.locked & LIGHT_KEYPAD)) {
        g.keypad_state = mode;
        StopKeypad();
    }
    // A nonzero count that Parse has accepted guarantees that p[8] exists. When the first
    // sub-block is the timeout, the request becomes mode 1, so DisplayKeypadPart starts the
    // timeout and puts the lights on.
    if (count && mode == LIGHT_MODE_NORMAL && p[8] == 5) {
        g.mode = LIGHT_MODE_NORMAL;
        mode = 1;
    }
    if (mask == 0) return {p[0], 0x06, 1, 0};
    // Only the part of the settings that belongs to the lights addressed is taken over: the first
    // ten bytes, the last five, or all.
    if ((mask & 3) && (mask & LIGHT_THIRD)) std::memcpy(g.s, work, LIGHT_SETTINGS_SIZE);
    else if (mask & 3) std::memcpy(g.s, work, 10);
    else if (mask & LIGHT_THIRD) std::memcpy(g.s + 10, work + 10, 5);
    std::uint8_t status = 0;
    if (mask & 3) status = DisplayKeypadPart(mask & 3, mode);
    if (mask & LIGHT_THIRD) status = ThirdPart(mode);
    return {p[0], 0x06, status, 0};
}

// Leaves settings, locks, active bits and the third light alone. With 100 and 50 as the last
// values, a following level of 0 lies outside the band and is reported.
void RuntimeReset() {
    g.mode = LIGHT_MODE_NORMAL;
    g.display_state = g.keypad_state = 2;
    g.display_level = g.keypad_level = 0;
    g.last_display = 100;
    g.last_keypad = 50;
}

}  // namespace

void light_server_phone_ports_set(const LightServerPorts* ports) {
    g_phone_ports = ports ? ports : &kNoPorts;
    g_ports = g_phone_ports;
}
void light_server_ports_set(const LightServerPorts* ports) { g_ports = ports ? ports : g_phone_ports; }

void light_server_construct() {
    g = State{};
    // Whatever a failed read left in g.s is overwritten by the defaults.
    if (!g_ports->read(g.s)) std::memcpy(g.s, kDefaults, LIGHT_SETTINGS_SIZE);
    RuntimeReset();
    g.third_lights_mode = LIGHT_MODE_NORMAL;
    g.third_mode = 2;
    g.third_saved = 0;
    g.third_level = 0;
    g.last_third = 100;
}

// Right after construction no light is active, so this reports 0 for all three, each being far
// from the last values set there.
void light_server_start() {
    Report(2);
    ReportThird(2);
}

// Stops the timers only; the lights and their state stay as they are.
void light_server_deactivate() {
    StopDisplay();
    StopKeypad();
    StopThird();
}

void light_server_observer_set(LightMessageObserver observer) { g_observer.store(observer); }

// The reply starts with the request's transaction id; an empty one means no reply. The observer
// sees every message that is not null, even one too short to be handled.
std::vector<std::uint8_t> light_server_message(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (!p) return {};
    // Loaded once, so the pointer tested is the one called even if another thread changes it in
    // between.
    if (LightMessageObserver observer = g_observer.load()) observer(key, p, n);
    if (n < 2) return {};
    if (key == 0x4309) {
        if (n >= 3 && p[2] == LIGHT_SETTINGS_GROUP) {
            RuntimeReset();
            // The reset has set the levels to 0, so lights in use are put on again to restore
            // level and reports.
            if (g.active & 3) LightsOn(1, true);
        }
        return {};
    }
    if (key == 0x171A) {
        // The energy server's answer: its first byte after the header.
        srv_mon_trace_va(0xC5001A, n >= 3 ? p[2] : 0);
        return {};
    }
    const std::uint8_t id = p[1];
    // The request ids count only under the server's own resource; under another key the same bytes
    // fall through to the common answers.
    if ((key >> 8) == LIGHT_SERVER_RESOURCE) {
        switch (id) {
        case LIGHT_SETTINGS_GET_REQ: return SettingsGet(p, n);
        case LIGHT_SETTINGS_SET_REQ: return SettingsSet(p, n);
        case LIGHT_CONTROL_REQ: return Control(p, n);
        default: break;
        }
    }
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    // This is the form of the answer to unknown requests below. Replying to it could set two
    // servers answering each other without end.
    if (id == 0xF0 && sub == 1) return {};
    if (id == 0xF0 && sub == 2) {
        static constexpr char kBanner[] = "R740 light server";
        std::vector<std::uint8_t> r = {p[0], 0xF0, 0x03, 0x3A, 0x02, 0x03, 0x01, 0x2B};
        // sizeof takes in the closing zero, so the 17 characters add 18 bytes and the reply is 26
        // long.
        r.insert(r.end(), kBanner, kBanner + sizeof kBanner);
        return r;
    }
    if (id == 0xF0 && sub == 0x12) return {p[0], 0xF0, 0x13, 0x01, 0x00, 0, 0, 0};
    // Names the request that was not understood: {9, 0x42, 1} gives {9, 0xF0, 1, 0x42, 0, 0, 0,
    // 0}. For 0xF0 itself the sub-id goes into the sixth byte.
    return {p[0], 0xF0, 0x01, id, 0, static_cast<std::uint8_t>(id == 0xF0 ? sub : 0), 0, 0};
}

// Display, keypad and third light have three timers each, in the same order: timeout, end of the
// lit phase, end of the dark phase.
void light_server_timer(std::uint8_t user) {
    switch (user) {
    case 1:
        // The bit and the state must be changed before TimeoutAction, which decides by them whose
        // timers to stop and which light to darken.
        g.timeouts &= static_cast<std::uint8_t>(~LIGHT_DISPLAY);
        g.display_state = 2;
        TimeoutAction(true);
        break;
    case 6:
        g.timeouts &= static_cast<std::uint8_t>(~LIGHT_KEYPAD);
        g.keypad_state = 2;
        TimeoutAction(true);
        break;
    case 2:
    case 7:
        // One call serves both lights: LightsOff and LightsOn pick the blinking ones by their
        // states and start the next phase's timers.
        LightsOff(3);
        break;
    case 3:
    case 8:
        LightsOn(3, false);
        break;
    case 19:
        StopThird();
        if (g.third_lights_mode == LIGHT_MODE_NORMAL) {
            ThirdOff(2);
        } else {
            ThirdRestore();
            ThirdOn(1, true);
        }
        break;
    case 20:
        ThirdOff(3);
        break;
    case 21:
        ThirdOn(3, false);
        break;
    default:
        break;
    }
}

// A copy of the moment, taken without a lock. The last reported values and third_saved are not
// part of it.
LightServerView light_server_view() {
    LightServerView v{};
    v.active = g.active;
    v.locked = g.locked;
    v.timeouts = g.timeouts;
    v.display_state = g.display_state;
    v.keypad_state = g.keypad_state;
    v.mode = g.mode;
    v.third_mode = g.third_mode;
    v.third_lights_mode = g.third_lights_mode;
    v.display_level = g.display_level;
    v.keypad_level = g.keypad_level;
    v.third_level = g.third_level;
    std::memcpy(v.settings, g.s, LIGHT_SETTINGS_SIZE);
    return v;
}
