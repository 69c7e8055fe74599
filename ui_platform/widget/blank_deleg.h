// The blank delegate's action and conditions, called by its generated
// dispatcher: an action returns 0, a condition 4 (yes) or 5 (no).
#pragma once

#include <cstdint>

struct blank_delegApplication;

constexpr std::uint16_t BLANK_DELEG_YES = 4;
constexpr std::uint16_t BLANK_DELEG_NO = 5;

// Takes the first and second values and the keep-on-end-key flag of the
// start record, when there is one.
int blank_deleg_TakeStartRecord(blank_delegApplication* delegate);
// Whether a digit key ends the dialog: a start record with its digit-key
// flag 1.
std::uint16_t blank_deleg_DigitKeyEnds(const blank_delegApplication* delegate);
// Whether the end key ends the dialog: unless the keep flag is 1.
std::uint16_t blank_deleg_EndKeyEnds(const blank_delegApplication* delegate);
