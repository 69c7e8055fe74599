// The audio server "AudioSrv" (object 0x33 of AUDIO_TASK, resource 0x0B):
// client layers holding attribute values by priority, the audio mode that
// follows the accessory server, the control pass that writes the effective
// values to the audio hardware, and the test loops of the phone's test
// state. The core reaches everything outside through ports; the framework
// object (AudioSrv_new) puts the phone's own in place.
#pragma once

#include <cstdint>

#include "aud_msg.h"

// Framework timers by user byte.
constexpr std::uint8_t AUD_TIMER_RESTART = 1, AUD_TIMER_TEST_TONE = 3, AUD_TIMER_CLOCK = 5,
                       AUD_TIMER_SWITCH_OFF = 6, AUD_TIMER_RAMP = 8, AUD_TIMER_BIAS_OFF = 9,
                       AUD_TIMER_HW_READY = 12, AUD_TIMER_HW_CHECK = 13, AUD_TIMER_LOOP_HF = 14,
                       AUD_TIMER_LOOP_ACC = 15, AUD_TIMER_LOOP_PLAIN = 16, AUD_TIMER_REPORT = 17;
constexpr std::uint8_t AUD_TIMER_USERS[] = {1, 8, 3, 14, 15, 16, 5, 6, 9, 12, 13, 17};

struct AudServerPorts {
    // Answers to `to`; false when the send failed.
    bool (*reply)(void* to, const std::uint8_t* bytes, std::uint32_t length);
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*to_accessory)(const std::uint8_t* bytes, std::uint32_t length);
    void (*to_energy)(const std::uint8_t* bytes, std::uint32_t length);
    void (*timer_start)(std::uint8_t user, std::uint32_t ticks);
    void (*timer_stop)(std::uint8_t user);
    void* (*keep)(void* sender);  // a reference that outlives the request
    void (*release)(void* kept);
    // The audio hardware.
    void (*path_power)(std::uint8_t p);
    void (*mic_mode)(std::uint8_t m);
    void (*ear_mode)(std::uint8_t e);
    void (*volume)(std::uint8_t v);
    void (*mic_gain)(std::uint8_t g);
    void (*bias)(std::uint8_t which, bool on);  // HW_AUDIO_BIAS1 or HW_AUDIO_BIASHF
    void (*acc_bias)(bool on);                  // the accessory driver's bias control (kind 14)
    void (*micref)(std::uint8_t on);
    void (*output_mode)(std::uint8_t mode);
    void (*loopback)(std::uint8_t kind, bool on);
    void (*clock)(bool on);
    void (*amp_mode)(std::uint8_t mode);
    void (*amp_volume)(std::uint8_t volume);
    void (*hw_init)();
    void (*activity)(bool take);  // the drivers' shared activity counter
};
void aud_server_ports_set(const AudServerPorts* ports);

void aud_server_construct();
void aud_server_activation_complete();
void aud_server_deactivate();
void aud_server_finalise();
// One message with its key (resource << 8 | id); answers go to `sender`.
void aud_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void aud_server_timer(std::uint8_t user);

// A read-only view for tests and traces.
struct AudServerView {
    std::uint16_t value[AUD_ATTRIBUTES];
    std::uint8_t accessory_mode, phone_state, tone_state, loops, layers;
    std::uint16_t downlink_word, uplink_word;
    bool hw_busy, clock_on, ramp_zero, report_pending, report_in_progress, monitoring;
    std::uint8_t features_available, features_in_use, flags_supported, flags_active;
    std::uint8_t deferred, activity;
};
AudServerView aud_server_view();
// The record of `attribute` for a defined mode (per-mode attributes), or the
// single record; its current value.
std::uint16_t aud_server_record_value(std::uint8_t attribute, std::uint8_t mode);

// ---- The framework object ----
void AudioSrv_create(std::uint16_t object);
// Creates and registers it in the running task; null when it could not.
void* AudioSrv_new(std::uint16_t object = AUD_SERVER_OBJECT);
void AudioSrv_delete();
// Tests: every message the object takes is shown to `tap` first.
using AudioSrvTap = void (*)(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void AudioSrv_tap_set(AudioSrvTap tap);
// The framework handle of a timer by user byte (tests).
std::uint32_t AudioSrv_timer(std::uint8_t user);
