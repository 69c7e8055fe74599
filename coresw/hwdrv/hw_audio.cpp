// Audio hardware and amplifier.
#include "hw_audio.h"

#include "ctsi.h"
#include "host/fatal.h"
#include "hw_delay.h"
#include "hw_io.h"
#include "hw_irq.h"
#include "hw_kxp.h"
#include "simulation.h"

namespace {

constexpr std::uint8_t kAudio = 10;
constexpr std::uint8_t kAudioPaths = 23;
constexpr std::uint8_t ON = 1;
constexpr std::uint8_t OFF = 0;
constexpr std::uint8_t kPinOutputPullOff = HW_IO_OUTPUT | HW_IO_PULL_OFF;  // 0x22

// The amplifier's control word: mode in bits 0..2, volume in bits 3..7.
// Written by phone tasks (the mode under hw_int_disable).
std::uint8_t lm4851_word = 0;

void field(std::uint8_t reg, std::uint16_t mask, std::uint16_t value) {
    hw_kxp_bits_write(hw_kxp_field(reg, mask), value);
}

void pin(std::uint8_t number, std::uint8_t state) {
    hw_io_pin_set(number, state);
    hw_delay_us(1);
}

// Bit-serial, least significant bit first, one clock pulse a bit.
void lm4851_send() {
    hw_io_pin_set(HW_LM4851_LATCH_PIN, 0);
    pin(HW_LM4851_CLOCK_PIN, 0);
    pin(HW_LM4851_LATCH_PIN, 1);
    for (unsigned bit = 0; bit < 8; ++bit) {
        pin(HW_LM4851_DATA_PIN, (lm4851_word >> bit) & 1);
        pin(HW_LM4851_CLOCK_PIN, 1);
        pin(HW_LM4851_CLOCK_PIN, 0);
    }
    pin(HW_LM4851_LATCH_PIN, 0);
}

}  // namespace

std::uint8_t hw_audio_path_power_set(std::uint8_t pathpower) {
    if (!HOST_CHECK(pathpower <= ( HW_AUDIO_UPLINK_POWER | HW_AUDIO_DOWNLINK_POWER ))) return 0;
    field(kAudio, 0x0004, 1);
    field(kAudioPaths, 0x3000, static_cast<std::uint16_t>(((pathpower << 1) & 3) | ((pathpower >> 1) & 1)));
    return 1;
}

std::uint8_t hw_audio_ear_mode_set(std::uint8_t earmode) {
    if (!HOST_CHECK(earmode <= HW_AUDIO_EAR_LOOPBACK)) return 0;
    field(kAudioPaths, 0x0300, earmode);
    return 1;
}

std::uint8_t hw_audio_ear_hf_mode_set(std::uint8_t ear_hf_mode) {
    if (!HOST_CHECK(ear_hf_mode == HW_AUDIO_SINGLE_ENDED || ear_hf_mode == HW_AUDIO_DIFFERENTIAL)) return 0;
    field(kAudio, 0x0010, ear_hf_mode == HW_AUDIO_DIFFERENTIAL ? 1 : 0);
    return 1;
}

std::uint8_t hw_audio_volume_set(std::uint8_t volume) {
    if (!HOST_CHECK(volume <= HW_AUDIO_VOLUME_MAX)) return 0;
    field(kAudioPaths, 0x000F, static_cast<std::uint16_t>(15 - volume));
    return 1;
}

std::uint8_t hw_audio_mic_mode_set(std::uint8_t micmode) {
    if (!HOST_CHECK(micmode <= HW_AUDIO_MIC_FM_ST)) return 0;
    if (micmode == 4) {
        field(kAudioPaths, 0x0C00, 0);
        field(kAudioPaths, 0x4000, 1);
    } else {
        field(kAudioPaths, 0x4000, 0);
        field(kAudioPaths, 0x0C00, micmode);
    }
    return 1;
}

std::uint8_t hw_audio_mic_gain_set(std::uint8_t gain) {
    if (!HOST_CHECK(gain <= HW_AUDIO_MIC_GAIN_MAX)) return 0;
    field(kAudioPaths, 0x00F0, gain);
    return 1;
}

std::uint8_t hw_audio_mic_bias_set(std::uint8_t mic_bias, std::uint8_t bias_set) {
    if (!HOST_CHECK(mic_bias <= ( HW_AUDIO_BIAS1 | HW_AUDIO_BIAS2 | HW_AUDIO_BIASHF ))) return 0;
    if (!HOST_CHECK(bias_set <= ( HW_AUDIO_BIAS_DISABLED | HW_AUDIO_BIAS1_ENABLED | HW_AUDIO_BIAS2_ENABLED | HW_AUDIO_BIASHF_ENABLED )))
        return 0;
    if (mic_bias & HW_AUDIO_BIAS1) field(kAudio, 0x0001, bias_set & HW_AUDIO_BIAS1_ENABLED ? 1 : 0);
    if (mic_bias & HW_AUDIO_BIAS2) field(kAudio, 0x0002, bias_set & HW_AUDIO_BIAS2_ENABLED ? 1 : 0);
    if (mic_bias & HW_AUDIO_BIASHF) field(kAudioPaths, 0x8000, bias_set & HW_AUDIO_BIASHF_ENABLED ? 1 : 0);
    return 1;
}

std::uint8_t hw_audio_micref_set(std::uint8_t micref) {
    if (!HOST_CHECK(micref == ON || micref == OFF)) return 0;
    field(kAudio, 0x0080, micref);
    return 1;
}

std::uint8_t hw_audio_loopback_set(std::uint8_t lmode, std::uint8_t value) {
    if (!HOST_CHECK(lmode == HW_AUDIO_LOOPBACK || lmode == HW_AUDIO_LOOPBACKANA)) return 0;
    if (!HOST_CHECK(value == ON || value == OFF)) return 0;
    field(kAudio, lmode == HW_AUDIO_LOOPBACK ? 0x0008 : 0x0020, value);
    return 1;
}

std::uint8_t hw_audio_switch_set(std::uint8_t mode) {
    if (!HOST_CHECK(mode == ON || mode == OFF)) return 0;
    field(kAudio, 0x0040, mode);
    return 1;
}

std::uint8_t hw_audio_reset() {
    field(kAudioPaths, 0xFFFF, 0);
    field(kAudio, 0x00FF, 0);
    return 1;
}

std::uint8_t hw_audio_pa_pin_set(std::uint8_t mode) {
    if (!HOST_CHECK(mode == ON || mode == OFF)) return 0;
    hw_io_pin_set(HW_LM4851_LATCH_PIN, mode);
    return 1;
}

std::uint8_t hw_audio_pins_init(std::uint8_t device) {
    switch (device) {
        case 2:
            hw_io_pin_mode_set(9, HW_IO_OUTPUT);
            hw_io_pin_mode_set(6, HW_IO_OUTPUT);
            break;
        case 5:
        case 8: hw_io_pin_mode_set(HW_LM4851_LATCH_PIN, HW_IO_OUTPUT); break;
        case 0:
        case 7: break;
        default: HOST_CHECK(0); return 0;
    }
    return 1;
}

void hw_audio_clock_on() { simulation_reg_write16(CTSIMCUCCSR2, 0x10); }
void hw_audio_clock_off() { simulation_reg_write16(CTSIMCUCCCR2, 0x10); }

std::uint8_t hw_audio_onoff_check(std::uint8_t mode) { return HOST_CHECK(mode == ON || mode == OFF) ? 1 : 0; }
std::uint8_t hw_audio_aem_volume_check(std::uint8_t volume) {
    return HOST_CHECK(volume <= HW_AUDIO_AEM_VOLUME_MAX) ? 1 : 0;
}
std::uint8_t hw_audio_dl_mode_check(std::uint8_t mode) { return HOST_CHECK(mode <= HW_AUDIO_DL_DOUBLE_MONO) ? 1 : 0; }
std::uint8_t hw_audio_mode_check(std::uint8_t mode) {
    return HOST_CHECK(mode == HW_AUDIO_MODE_NB || mode == HW_AUDIO_MODE_WB || mode == HW_AUDIO_MODE_HQ) ? 1 : 0;
}
std::uint8_t hw_audio_volume_check(std::uint8_t volume) {
    HOST_CHECK(volume <= HW_AUDIO_VOLUME_MAX);
    return volume;
}
std::uint8_t hw_audio_pa_volume_check(std::uint8_t volume) {
    return HOST_CHECK(volume <= HW_AUDIO_PA_VOLUME_MAX) ? 1 : 0;
}
std::uint8_t hw_audio_onoff_check_b(std::uint8_t mode) { return HOST_CHECK(mode == ON || mode == OFF) ? 1 : 0; }
std::uint8_t hw_audio_ready() { return 1; }

void hw_lm4851_init() {
    lm4851_word = 0;
    for (std::uint8_t p : {HW_LM4851_LATCH_PIN, HW_LM4851_CLOCK_PIN, HW_LM4851_DATA_PIN})
        hw_io_pin_mode_set(p, kPinOutputPullOff);
    lm4851_send();
}

std::uint8_t hw_lm4851_mode_set(std::uint8_t mode) {
    if (!HOST_CHECK(mode<=HW_LM4851_MAX_MODE)) return 0;
    hw_int_disable();
    lm4851_word = static_cast<std::uint8_t>((lm4851_word & 0xF8) | mode);
    hw_int_enable();
    lm4851_send();
    return 1;
}

std::uint8_t hw_lm4851_volume_set(std::uint8_t volume) {
    if (!HOST_CHECK(volume<=HW_LM4851_MAX_VOLUME)) return 0;
    lm4851_word = static_cast<std::uint8_t>((lm4851_word & 7) | volume << 3);
    lm4851_send();
    return 1;
}

std::uint8_t hw_lm4851_word_get() { return lm4851_word; }
