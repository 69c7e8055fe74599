// Charger detection and identification: notices a charger coming and going
// and, before charging starts, checks the battery, its temperature, the
// charger's voltage and current. Runs in the ENERGY task.
#pragma once

#include <cstdint>

// Identification states.
constexpr std::uint8_t EM_CHR_NOCH = 16;
constexpr std::uint8_t EM_CHR_BYCK = 17;
constexpr std::uint8_t EM_CHR_BECK = 18;
constexpr std::uint8_t EM_CHR_CKV7 = 19;
constexpr std::uint8_t EM_CHR_CKI_PULSED = 20;
constexpr std::uint8_t EM_CHR_CKI8 = 21;
constexpr std::uint8_t EM_CHR_CK3W = 22;
constexpr std::uint8_t EM_CHR_MXCK = 23;
constexpr std::uint8_t EM_CHR_CHPA = 24;
constexpr std::uint8_t EM_CHR_CHDI = 25;
constexpr std::uint8_t EM_CHR_CHOK = 26;
constexpr std::uint8_t EM_CHR_CHNO = 27;
constexpr std::uint8_t EM_CHR_DISC = 28;

// Event codes: 167 steps the identification, 165 a charger was connected,
// 166 it was removed; 164 and 168 are claimed without action.
constexpr std::uint16_t EM_EVENT_CHARGER_STEP = 167;
constexpr std::uint16_t EM_EVENT_CHARGER_IN = 165;
constexpr std::uint16_t EM_EVENT_CHARGER_OUT = 166;

// Start: full = not a warm start (or charging was disabled).
void em_charger_init(bool full);
// Dispatch entry: true when the code is the identification's (89, 164..168).
bool em_charger_event(std::uint16_t code);
void em_charger_start();
void em_charger_reevaluate();

// Server parameters 0, 1 and 3.
std::uint8_t em_charger_status();
std::uint8_t em_charger_result();
std::uint16_t em_charger_current();

std::uint8_t em_charger_state();
std::uint8_t em_charger_previous_result();
std::uint8_t em_charger_retries();
std::uint16_t em_charger_mean_voltage();
std::uint8_t em_charger_character();
bool em_charger_finished();
double em_charger_ratio();
// Display texts of an identification state and result; "" for others.
const char* em_charger_state_text(std::uint8_t state);
const char* em_charger_result_text(std::uint8_t result);

// The voltage capture of 64 charger voltage samples (mV).
struct em_charger_capture_result {
    std::uint16_t first, highest, lowest, after_drop, mean;
    bool drop;    // dropped by more than 1500 mV without recovering
    bool pulsed;  // dropped and rose again by 1500 mV or more
};
em_charger_capture_result em_charger_capture_analyse(const std::uint16_t samples[64]);
const em_charger_capture_result& em_charger_capture();
// Four decimal digits of v (at most 9999) packed into 16 bits.
std::uint16_t em_charger_bcd(unsigned v);

// Test hook: the voltage capture takes its samples from `sample` (null: the
// charger voltage).
void em_charger_test_samples_set(std::uint16_t (*sample)(unsigned n));
void em_charger_reset_for_test();
