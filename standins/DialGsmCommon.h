// Stand-in for the GSM dialler of the call applications ("Dial GSM
// Common"): one object that takes the call request 0x608F, records what it
// would dial and answers the caller 0x6082 with the result a test set (1,
// dialled, by default) at once, unless the test holds the answer. It also
// takes the dial request 0x6080 with its dial record: it records it and, as
// a test set, dials the record's number through the call server as below
// (only a refusal is answered, 0x6082 with 2 to the record's reply object),
// does nothing, or refuses with 0x6082 (reason) to the reply object. A static object, so it is there in every phone; until it is
// registered it dials nothing.
// Registered (dial_gsm_common_create, object 0xB7 of the UI task) it dials a
// call request through the call server (resource 0x01): CALL_CREATE_REQ
// with the number, call mode 5 and, when the request has a name, the
// network defaults (CALL_SB_CREATE_INFO) and the name (CALL_SB_NAME), else
// no sub-block; at the server's
// CALL_CREATE_INITIATED_IND for it the idle editor's text is cleared (0x6054)
// and the caller gets 0x6082 with 1; a refusal (CALL_TERMINATED_RESP for it),
// a request that cannot be sent, or one made while another waits for the
// server, gets 0x6082 with 2. Deleted by the issue that builds the call
// applications.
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
constexpr OocWord DIAL_GSM_REFUSED = 2;
constexpr std::uint16_t DIAL_GSM_COMMON_OBJECT = 0xB7;
constexpr std::uint8_t DIAL_GSM_CALL_MODE = 5;  // the call mode of its CALL_CREATE_REQ

struct DIAL_GSM_CALL_REQ {
    const ucs2_char* number;
    const ucs2_char* name;  // null: none
    std::uint8_t type;      // 5: a call a page asked for
    std::uint8_t zero;
};
constexpr std::uint8_t DIAL_GSM_TYPE_PAGE = 5;

// (dial record): starts a call for the record's number; a refusal goes to
// the record's reply object as 0x6082 (reason).
constexpr std::uint16_t DIAL_GSM_DIAL = 0x6080;
struct DIAL_GSM_DIAL_RECORD {
    const ucs2_char* name;  // null: none
    const ucs2_char* number;
    std::uint8_t callType;  // DIAL_GSM_TYPE_PAGE
    std::uint8_t zero;
    void* reply;
};

// The dialler object of the running task.
void* dial_gsm_common_object();
// The start-table entry's create function: registers the dialler in the
// running task, from then on a client of the call server; a second call
// while it is registered does nothing.
void dial_gsm_common_create(std::uint16_t object);
// Unregisters it: it dials nothing again.
void dial_gsm_common_delete();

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
// What a dial request 0x6080 gets.
enum class DialGsmOutcome {
    Dial,     // a call request to the call server, when registered (default)
    Silent,   // nothing
    Refuse,   // 0x6082 (reason) to the reply object, during the request
};
void dial_gsm_standin_dial_script(DialGsmOutcome outcome, OocWord reason = 0);
struct DialGsmDialSeen {
    std::u16string number, name;
    bool named;
    std::uint8_t callType, zero;
    void* reply;
};
std::vector<DialGsmDialSeen> dial_gsm_standin_dials();
void dial_gsm_standin_reset();  // both kinds of request forgotten, defaults again
