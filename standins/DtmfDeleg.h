// Stand-in for the DTMF sending delegate of the call applications
// (DTMFDeleg): at most one lives. 0x9330 with a send request records the
// tones; then, unless a test holds them, the reports a test set go to the
// owner at once (by default 0x9334, sent), followed by 0x9333, after which
// the delegate is gone. It sends no tones. Deleted by the issue that builds
// the call applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

// (request): the request stays the owner's until the delegate reports.
constexpr std::uint16_t DTMF_DELEG_SEND = 0x9330;
// (0): the owner's answer to 0x933C.
constexpr std::uint16_t DTMF_DELEG_CONTINUE = 0x9332;
// Reports to the owner, without arguments.
constexpr std::uint16_t DTMF_DELEG_GONE = 0x9333;
constexpr std::uint16_t DTMF_DELEG_SENT = 0x9334;
constexpr std::uint16_t DTMF_DELEG_FAILED_1 = 0x9335;
constexpr std::uint16_t DTMF_DELEG_FAILED_2 = 0x9336;
constexpr std::uint16_t DTMF_DELEG_PROGRESS_1 = 0x9337;
constexpr std::uint16_t DTMF_DELEG_PROGRESS_2 = 0x9338;
constexpr std::uint16_t DTMF_DELEG_FAILED_3 = 0x9339;
constexpr std::uint16_t DTMF_DELEG_FAILED_4 = 0x933A;
constexpr std::uint16_t DTMF_DELEG_PROGRESS_3 = 0x933B;
constexpr std::uint16_t DTMF_DELEG_ASKS = 0x933C;

// The send request: the 8-bit tones and the sending options {1, 1, 1, 1, 0,
// 0, 0, 3}.
struct DTMF_SEND_REQ {
    const char* tones;
    std::uint8_t options[8];
};

// The delegate for `owner`; null while one lives.
void* DTMFDeleg_create(OocWord memory, void* owner);

// ---- Test view ----
struct DtmfSeen {
    std::string tones;
    std::vector<std::uint8_t> options;
};
std::vector<DtmfSeen> dtmf_deleg_standin_requests();
// The 0x9332 answers the delegates got (their argument).
std::vector<OocWord> dtmf_deleg_standin_continues();
// With `hold` a started delegate waits for dtmf_deleg_standin_report;
// without, `reports` go to the owner at once, then 0x9333.
void dtmf_deleg_standin_script(bool hold, const std::vector<std::uint16_t>& reports = {DTMF_DELEG_SENT});
// Sends a report of the living delegate to its owner (0x9333 also ends the
// delegate); false when none lives. The UI task's.
bool dtmf_deleg_standin_report(std::uint16_t event);
int dtmf_deleg_standin_alive();
void dtmf_deleg_standin_reset();
