// The hardware rows: which function drives each slot in each audio mode;
// the handset's plain drivers and the integrated hands-free variants.
#include "audio_local.h"
#include "host/fatal.h"

namespace aud {

namespace {

void Driver(Slot slot, std::uint8_t a) {
    switch (slot) {
        case kSlotPathPower: ports->path_power(a); break;
        case kSlotMicMode: ports->mic_mode(a); break;
        case kSlotEarMode: ports->ear_mode(a); break;
        case kSlotVolume: ports->volume(a); break;
        case kSlotMicGain: ports->mic_gain(a); break;
        case kSlotBias: bias_control(a); break;
        case kSlotMicRef: ports->micref(a); break;
        case kSlotOutputMode: ports->output_mode(a); break;
    }
}

}  // namespace

// Defined with the accessory rows.
void acc_ear_mode(std::uint8_t e);
void acc_path_power(std::uint8_t p);
void acc_volume(std::uint8_t v);
void amp_path_power(std::uint8_t p);
void amp_volume(std::uint8_t v);

std::uint8_t row_of(std::uint16_t mode) {
    if (mode <= 6 || mode == 14 || mode == 16 || mode == 18 || mode == 19) return 0;
    if (mode <= 12) return 1;
    switch (mode) {
        case 13: return 2;
        case 15: return 5;
        case 17: return 4;
        case 20: return 3;
        default: return 4;
    }
}

void row_call(std::uint16_t mode, Slot slot, std::uint8_t a) {
    switch (row_of(mode)) {
        case 0: Driver(slot, a); return;
        case 1: return;
        case 2:
        case 3:
            if (slot == kSlotPathPower) row_of(mode) == 2 ? hf_path_power(a) : looped_path_power(a);
            else if (slot == kSlotVolume) hf_volume(a);
            else Driver(slot, a);
            return;
        case 4:
            if (slot == kSlotPathPower) acc_path_power(a);
            else if (slot == kSlotEarMode) acc_ear_mode(a);
            else if (slot == kSlotVolume) acc_volume(a);
            else Driver(slot, a);
            return;
        default:
            if (slot == kSlotPathPower) amp_path_power(a);
            else if (slot == kSlotVolume) amp_volume(a);
            else if (slot == kSlotBias || slot == kSlotMicRef) Driver(slot, a);
            return;
    }
}

std::uint8_t amplifier_mode() {
    const std::uint16_t mode = V(AUD_MODE);
    const bool acc_headset = g.accessory_mode >= 21 && g.accessory_mode <= 23;
    switch (mode) {
        case 13: {
            const bool moved = g.tone_moved && (g.saved_mode == 15 || g.saved_mode == 20);
            return g.tone_state == 2 || ((g.dl_forced || moved) && acc_headset) ? 3 : 1;
        }
        case 14: case 16: case 18: case 19: return 3;
        case 15: return 4;
        case 20: return 1;
        default: return mode == 17 || (mode >= 21 && mode <= 27) ? 2 : 3;
    }
}

void amplifier_off() {
    ports->amp_mode(0);
    ports->path_power(0);
}

void handsfree_request(bool on) {
    const std::uint8_t m[4] = {0, AUD_ENERGY_HANDSFREE_REQ, 10, static_cast<std::uint8_t>(on ? 100 : 0)};
    if (ports->to_energy) ports->to_energy(m, sizeof m);
}

void hf_path_power(std::uint8_t p) {
    const bool acc_headset = g.accessory_mode >= 21 && g.accessory_mode <= 23;
    feature_update_for_path_power(g.tone_state == 2 && acc_headset ? static_cast<std::uint8_t>(p & 2) : 0);
    if (p == g.hf_last_p && g.tone_state == g.hf_last_tone) return;
    const bool dl = p & 2, was = g.hf_last_p & 2;
    if (dl == was) {
        if (g.tone_state != g.hf_last_tone && dl) ports->amp_mode(amplifier_mode());
        ports->path_power(p & 3);
        g.hf_last_p = p;
        g.hf_last_tone = g.tone_state;
    } else if (!dl) {
        handsfree_request(false);
        ports->amp_mode(0);
        ports->path_power(p & 1);
        g.hf_last_p = p;
    } else {
        ports->mic_gain(0);
        hf_volume(0);
        handsfree_request(true);
        ports->amp_mode(amplifier_mode());
        ports->path_power(p & 1 ? 3 : 2);
        g.hf_last_p = p;
    }
}

void looped_path_power(std::uint8_t p) {
    if (p == g.loop_last_p) return;
    const bool dl = p & 2, was = g.loop_last_p & 2;
    if (dl == was) {
        ports->path_power(p & 3);
    } else if (dl) {
        ports->mic_gain(0);
        hf_volume(0);
        ports->loopback(2, true);
        handsfree_request(true);
        ports->amp_mode(amplifier_mode());
        ports->path_power(static_cast<std::uint8_t>((p & 1) | 2));
    } else {
        handsfree_request(false);
        ports->amp_mode(0);
        ports->path_power(p & 1);
        ports->loopback(2, false);
    }
    g.loop_last_p = p;
}

void hf_volume(std::uint8_t v) {
    ports->amp_volume(g.ramp_zero ? 0 : g.accessory_mode == 23 ? 29 : 13);
    ports->volume(v);
}

void hw_rows_reset() {
    g.hf_last_p = g.hf_last_tone = g.loop_last_p = g.last_bias = 0;
}

}  // namespace aud
