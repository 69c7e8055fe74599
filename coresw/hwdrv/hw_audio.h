// The phone's analogue audio: the audio bits of the energy-management ASIC
// KXP (registers 10 and 23), a few I/O pins and the external LM4851 audio
// amplifier, programmed over three pins with a bit-serial 8-bit word.
// Every operation checks its arguments; a refused call (a failed assertion)
// changes nothing and returns 0.
#pragma once

#include <cstdint>

constexpr std::uint8_t HW_AUDIO_UPLINK_POWER = 1;
constexpr std::uint8_t HW_AUDIO_DOWNLINK_POWER = 2;
constexpr std::uint8_t HW_AUDIO_EAR_LOOPBACK = 3;
constexpr std::uint8_t HW_AUDIO_SINGLE_ENDED = 1;
constexpr std::uint8_t HW_AUDIO_DIFFERENTIAL = 2;
constexpr std::uint8_t HW_AUDIO_VOLUME_MAX = 15;
constexpr std::uint8_t HW_AUDIO_MIC_FM_ST = 7;
constexpr std::uint8_t HW_AUDIO_MIC_GAIN_MAX = 15;
constexpr std::uint8_t HW_AUDIO_BIAS1 = 1;
constexpr std::uint8_t HW_AUDIO_BIAS2 = 2;
constexpr std::uint8_t HW_AUDIO_BIASHF = 4;
constexpr std::uint8_t HW_AUDIO_BIAS_DISABLED = 0;
constexpr std::uint8_t HW_AUDIO_BIAS1_ENABLED = 1;
constexpr std::uint8_t HW_AUDIO_BIAS2_ENABLED = 2;
constexpr std::uint8_t HW_AUDIO_BIASHF_ENABLED = 4;
constexpr std::uint8_t HW_AUDIO_LOOPBACK = 1;
constexpr std::uint8_t HW_AUDIO_LOOPBACKANA = 2;
constexpr std::uint8_t HW_AUDIO_AEM_VOLUME_MAX = 23;
constexpr std::uint8_t HW_AUDIO_DL_DOUBLE_MONO = 1;
constexpr std::uint8_t HW_AUDIO_MODE_NB = 0;
constexpr std::uint8_t HW_AUDIO_MODE_WB = 1;
constexpr std::uint8_t HW_AUDIO_MODE_HQ = 2;
constexpr std::uint8_t HW_AUDIO_PA_VOLUME_MAX = 23;
constexpr std::uint8_t HW_LM4851_MAX_MODE = 7;
constexpr std::uint8_t HW_LM4851_MAX_VOLUME = 31;
// The amplifier's pins.
constexpr std::uint8_t HW_LM4851_LATCH_PIN = 14;
constexpr std::uint8_t HW_LM4851_CLOCK_PIN = 15;
constexpr std::uint8_t HW_LM4851_DATA_PIN = 16;

std::uint8_t hw_audio_path_power_set(std::uint8_t pathpower);
std::uint8_t hw_audio_ear_mode_set(std::uint8_t earmode);
std::uint8_t hw_audio_ear_hf_mode_set(std::uint8_t ear_hf_mode);
std::uint8_t hw_audio_volume_set(std::uint8_t volume);
std::uint8_t hw_audio_mic_mode_set(std::uint8_t micmode);
std::uint8_t hw_audio_mic_gain_set(std::uint8_t gain);
std::uint8_t hw_audio_mic_bias_set(std::uint8_t mic_bias, std::uint8_t bias_set);
std::uint8_t hw_audio_micref_set(std::uint8_t micref);
std::uint8_t hw_audio_loopback_set(std::uint8_t lmode, std::uint8_t value);
std::uint8_t hw_audio_switch_set(std::uint8_t mode);
std::uint8_t hw_audio_reset();
std::uint8_t hw_audio_pa_pin_set(std::uint8_t mode);
std::uint8_t hw_audio_pins_init(std::uint8_t device);
void hw_audio_clock_on();
void hw_audio_clock_off();

// Checks without effect: they return 1, or the argument where noted.
std::uint8_t hw_audio_onoff_check(std::uint8_t mode);
std::uint8_t hw_audio_aem_volume_check(std::uint8_t volume);
std::uint8_t hw_audio_dl_mode_check(std::uint8_t mode);
std::uint8_t hw_audio_mode_check(std::uint8_t mode);
std::uint8_t hw_audio_volume_check(std::uint8_t volume);  // returns the volume
std::uint8_t hw_audio_pa_volume_check(std::uint8_t volume);
std::uint8_t hw_audio_onoff_check_b(std::uint8_t mode);
std::uint8_t hw_audio_ready();

// The amplifier: control word 0, its pins as outputs, the word sent.
void hw_lm4851_init();
std::uint8_t hw_lm4851_mode_set(std::uint8_t mode);
std::uint8_t hw_lm4851_volume_set(std::uint8_t volume);
std::uint8_t hw_lm4851_word_get();
