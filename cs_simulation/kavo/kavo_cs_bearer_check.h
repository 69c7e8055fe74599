// The network simulation's bearer check: the bearer class of a call's
// capability configuration parameters.
#pragma once

#include <cstdint>

// Bearer class codes 1 to 9 (2: not supported).
constexpr std::uint8_t KAVO_CS_BEARER_NOT_SUPPORTED = 2;

// Takes the first capability (length and bytes), the second (length and
// bytes; null or length 0 when there is none) and the BC repeat indicator.
// The simulated network supports every bearer: it returns 1 for every input.
std::uint8_t kavo_cs_bearer_check(std::uint8_t ccp1_length, const std::uint8_t* ccp1, std::uint8_t ccp2_length,
                                  const std::uint8_t* ccp2, std::uint8_t repeat);
