// The accessory server "ACCServer" (object 0x1F, resource 0x1C) of
// ACCESSORY_TASK: detection and identification of what is plugged into the
// system connector (plain headsets and TTYs by the detection voltage, ACI
// accessories by their identification word), their signal lines, the
// headset button, the microphone bias, forced modes and the vibra; the
// accessory mode and status indications of resource 0x1C.
#pragma once

#include <cstdint>
#include <vector>

#include "hw_aci.h"

constexpr std::uint16_t ZN_OBJ_ACCESSORY_SERV = 0x1F;
constexpr std::uint8_t ACC_RESOURCE = 0x1C;
constexpr std::uint8_t ACC_ENERGY_RESOURCE = 0x17;
constexpr std::uint8_t ACC_MEDIA_RESOURCE = 0xD7;
constexpr std::uint8_t ACC_TASK = 16;  // ACCESSORY_TASK

// Messages of resource 0x1C.
constexpr std::uint8_t ACC_VIBRA_CTRL_REQ = 0x0C, ACC_VIBRA_CTRL_RESP = 0x0D;
constexpr std::uint8_t ACC_VIBRA_INTENSITY_SET_REQ = 0x0E, ACC_VIBRA_INTENSITY_SET_RESP = 0x0F;
constexpr std::uint8_t ACC_MODE_READ_REQ = 0x10, ACC_MODE_READ_RESP = 0x11, ACC_MODE_IND = 0x12;
constexpr std::uint8_t ACC_FORCE_MODE_REQ = 0x13, ACC_FORCE_MODE_RESP = 0x14;
constexpr std::uint8_t ACC_BUTTON_IND = 0x15;
constexpr std::uint8_t ACC_CARKIT_OUTPUT_SET_REQ = 0x16, ACC_CARKIT_OUTPUT_SET_RESP = 0x17;
constexpr std::uint8_t ACC_CARKIT_INPUT_READ_REQ = 0x18, ACC_CARKIT_INPUT_READ_RESP = 0x19;
constexpr std::uint8_t ACC_CARKIT_QUERY_REQ = 0x1A, ACC_CARKIT_QUERY_RESP = 0x1B;
constexpr std::uint8_t ACC_CARKIT_AUDIO_SET_REQ = 0x20, ACC_CARKIT_AUDIO_SET_RESP = 0x21;
constexpr std::uint8_t ACC_CARKIT_NAME_READ_REQ = 0x24, ACC_CARKIT_NAME_READ_RESP = 0x25;
constexpr std::uint8_t ACC_CARKIT_STATUS_IND = 0x26;
constexpr std::uint8_t ACC_CARKIT_INFO_REQ = 0x27, ACC_CARKIT_INFO_RESP = 0x28;
constexpr std::uint8_t ACC_USER_MODE_READ_REQ = 0x29, ACC_USER_MODE_READ_RESP = 0x2A;
constexpr std::uint8_t ACC_DETECTION_CTRL_REQ = 0x2B, ACC_DETECTION_CTRL_RESP = 0x2C;
constexpr std::uint8_t ACC_STATUS_READ_REQ = 0x2D, ACC_STATUS_READ_RESP = 0x2E, ACC_STATUS_IND = 0x2F;
constexpr std::uint8_t ACC_SIGNAL_READ_REQ = 0x30, ACC_SIGNAL_READ_RESP = 0x31, ACC_SIGNAL_IND = 0x32;
constexpr std::uint8_t ACC_SIGNAL_WRITE_REQ = 0x33, ACC_SIGNAL_WRITE_RESP = 0x34;
constexpr std::uint8_t ACC_HEADSET_INT_IND = 0xE1, ACC_DETECT_INT_IND = 0xE2;

// Mode flags.
constexpr std::uint8_t ACC_MODE_NONE = 0x00, ACC_MODE_UNIDENTIFIED = 0x01, ACC_MODE_STARTUP = 0x02,
                       ACC_MODE_TTY = 0x04, ACC_MODE_DATA_CABLE = 0x08, ACC_MODE_HEADSET = 0x10,
                       ACC_MODE_ACI_HEADSET = 0x11, ACC_MODE_LOOPSET = 0x21, ACC_MODE_HANDSFREE = 0x41,
                       ACC_MODE_CARKIT = 0x80;
// Identity values of type, variant and revision.
constexpr std::uint8_t ACC_ID_UNIDENTIFIED = 253, ACC_ID_NONE = 255, ACC_ID_UNKNOWN = 254;

// Framework timers by user byte.
constexpr std::uint8_t ACC_TIMER_HOOK = 1, ACC_TIMER_DETECT = 13, ACC_TIMER_INSERT = 14, ACC_TIMER_IDENTIFY = 15,
                       ACC_TIMER_ACI = 16, ACC_TIMER_SETTLE = 17, ACC_TIMER_LONG_PRESS = 18, ACC_TIMER_HOLD_OFF = 20;
constexpr std::uint8_t ACC_TIMER_USERS[] = {0, 1, 6, 13, 15, 14, 16, 17, 20, 19, 18};
// OS timers of the task.
constexpr std::uint8_t ACCESSORY_CM_TIMER_1 = 75, ACC_DELAY_TIMER = 76, ACC_HOOK_POLL_TIMER = 77,
                       ACC_HOOK_POLL_STRICT_TIMER = 78;
// OS semaphore of the microphone bias bits.
constexpr std::uint8_t ACC_HW_KXPBIAS_ACCESS_RESOURCE = 22;

// ADC inputs (logical channels of the energy management).
constexpr std::uint8_t ACC_ADC_DETECT = 6, ACC_ADC_HOOK = 7;

// `acc_settings`: vibra intensity, user mode, reserved.
constexpr std::uint8_t ACC_SETTINGS_GROUP = 3;
constexpr std::uint32_t ACC_SETTINGS_RECORD = 0x30000;
constexpr unsigned ACC_SETTINGS_SIZE = 3;

// One entry of `acc_table` (22 bytes; signal codes little-endian).
struct AccessoryRecord {
    std::uint8_t type;
    std::uint8_t variant;
    std::uint8_t one;
    std::uint8_t direction;  // bit n-1 set: line n is an output of the phone
    std::uint8_t polarity;   // bit n-1 set: line n is active-high
    std::uint8_t zero;
    std::uint16_t signal[8];
};
static_assert(sizeof(AccessoryRecord) == 22);
extern const AccessoryRecord acc_table[8];

// The completion of an ACI transfer as ACCESSORY_TASK receives it.
using AciCompletion = hw_aci_completion;
constexpr std::uint8_t ACI_CLASS_ATTENTION = 2, ACI_CLASS_VARIABLE_READ = 3, ACI_CLASS_WRITE = 4,
                       ACI_CLASS_FIXED_READ = 5;
constexpr std::uint8_t ACI_STATUS_OK = 1, ACI_STATUS_NO_ANSWER = 4;

// What the server reaches outside itself; the defaults are the phone's own.
struct AccServerPorts {
    void (*timer_start)(std::uint8_t user, std::uint32_t ticks);
    void (*timer_stop)(std::uint8_t user);
    std::uint32_t (*timer_remaining)(std::uint8_t user);
    void (*os_timer_start)(std::uint8_t id, std::uint16_t ticks);
    void (*os_timer_stop)(std::uint8_t id);
    // The blocking delay of the task (other messages are kept for later).
    void (*delay)(std::uint16_t ticks);
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*reply)(void* to, const std::uint8_t* bytes, std::uint32_t length);
    void* (*keep)(void* sender);  // a reference that outlives the request
    void (*release)(void* kept);
    // To the energy server; `start` for the registration; false when the
    // link refused it.
    bool (*energy)(const std::uint8_t* bytes, std::uint32_t length, bool start);
    bool (*media)(const std::uint8_t* bytes, std::uint32_t length);  // to resource 0xD7
    bool (*post)(std::uint8_t id);                                   // 0xE1 or 0xE2 to the server
    std::uint16_t (*adc)(std::uint8_t input);
    std::uint16_t (*adc_average)(std::uint8_t input, std::uint16_t count);
    void (*kxp_write)(std::uint8_t reg, std::uint16_t mask, std::uint16_t value);
    std::uint16_t (*kxp_read)(std::uint8_t reg, std::uint16_t mask);
    void (*pin)(bool on);
    void (*micref)(bool on);
    void (*vibra)(std::uint8_t state, std::uint8_t level);
    void (*hold)(bool take);  // the sleep-forbid and interrupt-nesting counters
    void (*nest)(bool take);  // the interrupt-nesting counter alone
    void (*bias_lock)(bool take);
    void (*aci_attention)(std::uint8_t command);
    void (*aci_variable_read)(std::uint8_t command, std::uint8_t value, std::uint8_t max_length);
    void (*aci_write)(std::uint8_t command, std::uint8_t reg, std::uint8_t value);
    void (*aci_fixed_read)(std::uint8_t command, std::uint8_t reg);
    void (*aci_abort)();
    bool (*aci_idle)();
    bool (*settings_read)(std::uint8_t* record);
    bool (*settings_write)(const std::uint8_t* record);
    // The field-test context's requests (common sub-types 4 and 8).
    void (*field_test)(void* sender, const std::uint8_t* payload, std::uint32_t length);
    // The hook another driver installs on the accessory interrupt.
    bool (*hook_installed)();
    void (*hook_call)();
    void (*hook_remove)();
};
void acc_server_ports_set(const AccServerPorts* ports);

void acc_server_construct();
void acc_server_start();
void acc_server_deactivate();
// One message with its 16-bit key; answers go to `sender`.
void acc_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void acc_server_timer(std::uint8_t user);
// Expiries of OS timers 77 and 78 (the hook poll).
void acc_hook_poll();
// An ACI completion of class 2 to 5 as the task loop takes it (the loop
// frees the buffer and the block afterwards).
void acc_aci_completion(const AciCompletion* completion);
// The interrupt handlers (KXP slots 8 and 9).
void acc_detect_interrupt();
void acc_headset_interrupt();
// The microphone bias request: requester 16 the hook logic, 14 the audio
// client.
constexpr std::uint8_t ACC_BIAS_HOOK = 16, ACC_BIAS_AUDIO = 14;
void acc_mic_bias_request(std::uint8_t on, std::uint8_t requester);
// The vibra level of an intensity.
std::uint8_t acc_vibra_level(std::uint8_t intensity);
// The check byte of an identification frame's first `n` bytes.
std::uint8_t acc_frame_check(const std::uint8_t* bytes, unsigned n);

struct AccServerView {
    std::uint8_t type, variant, revision, mode, lines;
    std::uint16_t high_outputs, high_inputs;
    bool aci_busy, detect_pending, aci_mode, second_look, reread, suspended;
    std::uint8_t retries, restarts, bias_bits, hook_phase, vibra;
    std::uint8_t settings[ACC_SETTINGS_SIZE];
    std::uint8_t call_active, gprs, energy_ok, data_link, mtc;
    std::uint8_t pending_id;
};
AccServerView acc_server_view();

// ---- The framework object (ACCESSORY_TASK's start table) ----
void ACCServer_create(std::uint16_t object);
void* ACCServer_new(std::uint16_t object);
void ACCServer_delete();
// Puts the phone's ports in place (the object does this at construction).
void acc_server_phone_ports_use();

// ---- The ACI library over the driver ----
void acc_aci_init();
void acc_aci_attention(std::uint8_t command);
void acc_aci_variable_read(std::uint8_t command, std::uint8_t value, std::uint8_t max_length);
void acc_aci_write(std::uint8_t command, std::uint8_t reg, std::uint8_t value);
void acc_aci_fixed_read(std::uint8_t command, std::uint8_t reg);
void acc_aci_abort();
bool acc_aci_idle();
// The task took `completion`: a block of the library's own is forgotten
// (it is the task's now); any other ends the library's open transfer.
void acc_aci_taken(const AciCompletion* completion);

// ---- Hardware adaptation ----
void acc_hw_plain_enable(std::uint8_t on);
void acc_hw_micref(std::uint8_t on);
void acc_hw_pin(std::uint8_t on);
void acc_hw_handsfree_switch(std::uint8_t on);
