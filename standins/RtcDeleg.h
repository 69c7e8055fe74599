// Stand-in for the clock-setting dialog rtc_delegApplication: created with
// its owner, it answers the request of event 0x9A91 (seven words) at once
// with 0x9A92 and a record whose first word is the answer a test set (1,
// confirmed, by default), then frees itself; a test may hold the answer.
// The date picker's form of the request (seven words ending in 0: 1, 8, 0,
// 0, 0, 1, 0) is answered with the kind (1 a date chosen, 2 cancelled) and
// the date a test set, followed by 0x9A93 once the dialog has gone.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t RTC_DELEG_REQUEST = 0x9A91;  // (seven-word request, the sender's)
constexpr std::uint16_t RTC_DELEG_ANSWER = 0x9A92;   // to the owner: (result record)
constexpr std::uint16_t RTC_DELEG_OTHER = 0x9A93;

struct RtcDelegResult {
    OocWord confirmed;  // 1 when the user confirmed (the picker's kind)
    std::uint16_t year;  // the date picker's date
    std::uint8_t month;
    std::uint8_t day;
    OocWord reserved;
};

void* rtc_delegApplication_create(void* owner);

// Test hooks: the answer of the next dialogs (RTC_DELEG_HOLD: none until
// RtcDelegAnswerHeldForTest answers the waiting dialogs); the requests seen
// (their seven words each); back to confirming with nothing recorded (held
// dialogs are freed unanswered).
constexpr OocWord RTC_DELEG_HOLD = 0xFF;
void RtcDelegAnswerForTest(OocWord confirmed);
void RtcDelegAnswerHeldForTest(OocWord confirmed);
std::vector<std::vector<OocWord>> RtcDelegRequestsForTest();
void RtcDelegResetForTest();
// The date the date picker's answers carry (2003-04-05 by default).
void RtcDelegDateForTest(std::uint16_t year, std::uint8_t month, std::uint8_t day);
