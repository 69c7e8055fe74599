// Stand-in for the GSM dialler of the call applications ("Dial GSM
// Common"): one object that takes the call request 0x608F, records what it
// would dial and answers the caller 0x6082 with the result a test set (1,
// dialled, by default) at once, unless the test holds the answer. It dials
// nothing. Deleted by the issue that builds the call applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

// (request, no-name flag: 1 when the request carries no name, caller). The
// request stays the caller's; the dialler copies what it keeps.
constexpr std::uint16_t DIAL_GSM_CALL = 0x608F;
// (result) to the caller: 1 dialled, others failed.
constexpr std::uint16_t DIAL_GSM_RESULT = 0x6082;
constexpr OocWord DIAL_GSM_DIALLED = 1;

struct DIAL_GSM_CALL_REQ {
    const ucs2_char* number;
    const ucs2_char* name;  // null: none
    std::uint8_t type;      // 5: a call a page asked for
    std::uint8_t zero;
};
constexpr std::uint8_t DIAL_GSM_TYPE_PAGE = 5;

// The dialler object of the running task.
void* dial_gsm_common_object();

// ---- Test view ----
struct DialGsmSeen {
    std::u16string number, name;
    bool named;
    std::uint8_t type, zero;
    OocWord noName;
};
std::vector<DialGsmSeen> dial_gsm_standin_calls();
// With `hold` the answer waits for dial_gsm_standin_answer; without, the
// given result goes back at once (the default: 1).
void dial_gsm_standin_script(bool hold, OocWord result = DIAL_GSM_DIALLED);
// Answers the last held call; false when none waits. The UI task's.
bool dial_gsm_standin_answer(OocWord result);
void dial_gsm_standin_reset();
