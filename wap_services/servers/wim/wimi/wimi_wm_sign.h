// The signing operation of the WIM application (operation 34): the
// security environment chosen for the context is restored on the card
// (MANAGE SECURITY ENVIRONMENT RESTORE, phase 140) unless it is the one
// restored last, the key is set in the digital signature template (MSE SET,
// phase 146), and the card signs the data (PERFORM SECURITY OPERATION:
// COMPUTE DIGITAL SIGNATURE, phase 147).
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

// The most data one command carries.
constexpr std::uint16_t WIMI_SL_SIGN_DATA_MAX = 255;

constexpr std::uint16_t WIMI_SW_SE_FAILED = 0x6600;
constexpr std::uint16_t WIMI_SW_BAD_DATA = 0x6A80;
constexpr std::uint16_t WIMI_SW_REF_NOT_FOUND = 0x6A88;

// 0 when started or waiting its turn; 161 no context; 163 another
// operation runs; 165 no open application or no channel open on it; 166 no security environment
// chosen; 164 a key index not below the key count, data or output (or
// their bytes) missing, no data or more than 255 bytes, an output shorter
// than the key's modulus. Nothing is sent on a refusal. On success the
// output's size becomes the signature's length.
std::uint8_t wimi_sl_sign(WimiSlContext* context, std::uint8_t keyIndex, const WimiSlBuffer* data,
                          WimiSlBuffer* output);
// MANAGE SECURITY ENVIRONMENT RESTORE of the context's security environment
// (phase 140); 0 when sent.
std::uint8_t wimi_sl_se_restore(WimiSlContext* context);
// MSE SET of the key in the digital signature template (phase 146); 0 when
// sent.
std::uint8_t wimi_sl_sign_set_key(WimiSlContext* context);
// The answers to the set-key (phase 146) and sign (phase 147) commands: 1
// while the next answer is awaited, 34 with the signature in the output,
// 82 with the result (37 for 6600, 35 for 6982, 18 for 6985, 6A80, 6A82,
// 6A88, 15 for a signature that is empty or longer than the output, else
// the general mapping).
std::uint8_t wimi_sl_sign_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                 std::uint16_t sw);
