// The accessory rows: the accessory variants with the external amplifier,
// the amplifier-only row, the galvanic accessory's bias control and the
// accessory audio features that follow the path power.
#include "audio_local.h"
#include "host/fatal.h"

namespace aud {

namespace {

void Feature(std::uint8_t f, bool in_use) {
    if (!(g.features_available & f)) return;
    if (((g.features_in_use & f) != 0) == in_use) return;
    g.features_in_use = static_cast<std::uint8_t>(in_use ? g.features_in_use | f : g.features_in_use & ~f);
    g.report_pending = true;
}

}  // namespace

void feature_update_for_path_power(std::uint8_t p) {
    const std::uint16_t mode = V(AUD_MODE);
    if (p & 3) {
        g.paths_off = false;
        if (mode == 25) Feature(0x40, false);
        if (mode == 26) Feature(0x40, true);
        if (p & 2) {
            Feature(0x10, true);
            Feature(0x01, false);
        }
    } else {
        g.paths_off = true;
        Feature(0x01, true);
        Feature(0x10, false);
    }
}

void acc_path_power(std::uint8_t p) {
    if (p & 3) {
        ports->path_power(p);
        if (p & 2) ports->amp_mode(amplifier_mode());
    } else if (!(g.features_available & (0x10 | 0x01))) {
        amplifier_off();
    }
    feature_update_for_path_power(p);
}

void acc_ear_mode(std::uint8_t e) {
    ports->ear_mode(e);
    const bool avail = g.features_available & 0x01, used = g.features_in_use & 0x01;
    if (e != 0 && avail && used && V(PATH_DL) == 1) {
        g.features_in_use &= static_cast<std::uint8_t>(~0x01);
        g.report_pending = true;
    } else if (e == 0 && avail && !used) {
        g.features_in_use |= 0x01;
        g.report_pending = true;
    }
}

void acc_volume(std::uint8_t v) {
    std::uint8_t amp = 22;
    switch (V(AUD_MODE)) {
        case 17: amp = 27; break;
        case 23: case 25: amp = 24; break;
        case 24: amp = 30; break;
        case 26: amp = 29; break;
        case 27: amp = 28; break;
        default: break;
    }
    ports->amp_volume(g.ramp_zero ? 0 : amp);
    ports->volume(v);
}

void amp_path_power(std::uint8_t p) {
    if (p & 3) {
        ports->amp_mode(amplifier_mode());
        ports->path_power(0);
    } else {
        ports->amp_mode(0);
    }
    feature_update_for_path_power(p);
}

void amp_volume(std::uint8_t v) {
    std::uint8_t amp = 0;
    if (!g.ramp_zero) {
        amp = static_cast<std::uint8_t>(g.accessory_mode == 27 ? 2 * v + 2 : 2 * v);
        if (g.accessory_mode == 27 && v > 14) amp = 31;
        if (amp > 31) amp = 31;
    }
    ports->amp_volume(amp);
}

void bias_control(std::uint8_t b) {
    if (b > 7) {
        host::assert_report("param <= (HW_AUDIO_BIAS1 | HW_AUDIO_BIAS2 | HW_AUDIO_BIASHF)", __FILE__, __LINE__);
        return;
    }
    const std::uint8_t change = b ^ g.last_bias;
    if (change & 2) ports->acc_bias(b & 2);
    if (change & 1) ports->bias(1, b & 1);
    if (change & 4) ports->bias(4, b & 4);
    g.last_bias = b;
}

}  // namespace aud
