// The battery discharge model: V(Q) = V0 - k x b^(Q / 360000), Q counted in
// 120000 units per mAh from the current consumption and adapted to the
// measured voltage; answers with the remaining charge in units of 6000 Q
// (0.05 mAh).
#pragma once

#include <cstdint>

constexpr std::uint16_t EM_MODEL_ERR_TYPE = 0x10;
constexpr std::uint16_t EM_MODEL_ERR_CAPACITY = 0x20;
constexpr std::uint16_t EM_MODEL_ERR_CREF = 0x40;
constexpr std::uint16_t EM_MODEL_ERR_V0 = 0x80;
constexpr std::uint16_t EM_MODEL_ERR_RESET = 0x100;
constexpr std::uint16_t EM_MODEL_ERR_ANSWER = 0x800;
constexpr std::uint16_t EM_MODEL_ERR_CLASS = 0x1000;

std::uint8_t em_model_init(std::uint8_t type, std::uint16_t capacity);
std::uint32_t em_model_reset(std::uint8_t radio);
std::uint32_t em_model_estimate(std::uint16_t v, std::uint8_t radio, std::uint8_t load_class, std::uint32_t current);
std::uint32_t em_model_add_charge(std::int32_t mah);
std::uint16_t em_model_voltage();
std::uint32_t em_model_remaining(double q, double v);
void em_model_invalidate();
// Q + corr(v) for type 4 (integer mV).
std::int32_t em_model_corr(std::uint16_t v);

std::uint16_t em_model_error();
std::uint16_t em_model_vhigh();
std::uint16_t em_model_vlow();
std::uint16_t em_model_rint();
std::int32_t em_model_q_units();  // Q / 6000
std::int32_t em_model_q();
double em_model_v0();
double em_model_b();
double em_model_k();
double em_model_b0();
std::int32_t em_model_last_difference();
std::uint32_t em_model_average();
std::uint16_t em_model_adaptations();
std::uint32_t em_model_rlow();
bool em_model_exhausted();
// Bits 0 A1, 1 A2, 2 capped, 3 exhausted; second byte: the countdown.
std::uint8_t em_model_status1();
std::uint8_t em_model_status2();
// Test hooks: the adapted flags and V0.
void em_model_adapted_set_for_test(bool a1, bool a2);
