// WTAI_Public_Library: the public WTAI library (id 512) of pages and
// scripts: makeCall, sendDTMF and addPBEntry, each a machine on the WTA
// state-machine runtime. It runs one request at a time: it asks the UI client
// (through the UI controller) for confirmations, notes and screens, asks the
// telephony controller to look up, dial, send tones or save, and answers the
// requester with one signed 16-bit result.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"
#include "wta_sm.h"

struct WTA_Message_Dispatcher;

// Modes.
enum : std::uint8_t { WTAI_MODE_IDLE = 0, WTAI_MODE_URL = 1, WTAI_MODE_SCRIPT = 2 };

// Results.
constexpr std::int16_t WTAI_RESULT_OK = 0;
constexpr std::int16_t WTAI_RESULT_FAILED = -1;
constexpr std::int16_t WTAI_RESULT_INVALID_SCRIPT = -2;
constexpr std::int16_t WTAI_RESULT_INVALID_URL = -200;
constexpr std::int16_t WTAI_RESULT_PB_FULL = -100;          // save result 17
constexpr std::int16_t WTAI_RESULT_PB_NAME_LENGTH = -102;   // save result 20
constexpr std::int16_t WTAI_RESULT_PB_FAILED = -103;        // save result 18
constexpr std::int16_t WTAI_RESULT_PB_NUMBER = -104;        // save result 19
constexpr std::int16_t WTAI_RESULT_CALL_BUSY = -105;
constexpr std::int16_t WTAI_RESULT_CALL_NO_NETWORK = -106;
constexpr std::int16_t WTAI_RESULT_CALL_NO_ANSWER = -107;
constexpr std::int16_t WTAI_RESULT_NO_VOICE_CALL = -108;

// Language texts.
enum : std::uint16_t {
    WTAI_TEXT_CALL_NAME = 1445,
    WTAI_TEXT_CALL_NUMBER = 1446,
    WTAI_TEXT_CALL_SECOND = 3101,
    WTAI_TEXT_ADD_NAME = 1447,
    WTAI_TEXT_STORE_WITH_NAME = 1449,
    WTAI_TEXT_STORE_NO_NAME = 1448,
    WTAI_TEXT_TONES = 1450,
    WTAI_TEXT_TONE_PANEL = 1866,
    WTAI_TEXT_NO_VOICE_CALL = 1442,
    WTAI_TEXT_TONE_FAILED = 2282,
    WTAI_TEXT_CALL_FAILED = 2157,
    WTAI_TEXT_INVALID = 3095,
    WTAI_TEXT_KEY_FIRST_YES = 2765,
    WTAI_TEXT_KEY_FIRST_NO = 2731,
    WTAI_TEXT_KEY_SECOND_YES = 2795,
    WTAI_TEXT_KEY_SECOND_NO = 2763,
    WTAI_TEXT_KEY_PANEL = 2770,
};

constexpr std::uint32_t WTAI_NUMBER_MAX = 48;

struct WTAI_Public_Library {
    const OocClass* cls;
    WTA_Message_Dispatcher* dispatcher;
    std::uint8_t mode;
    WtaStateMachine* machine;  // the running machine, null when idle
    void* requester;           // a reference taken by the dispatcher
    ucs2_char** args;          // null-ended, owned; URL mode: the whole component list
    ucs2_char* name;           // URL mode: the result variable, owned, may be null
    std::int16_t result;
    std::uint8_t transaction;
};

// Made by the dispatcher with ooc_new(&WTAI_Public_Library_Class, null,
// dispatcher, 0). Its events WTA_EV_TEL_PROGRESS, WTA_EV_TEL_DONE and
// WTA_EV_UI_DONE (a = request type, b = value or result) go to the running
// machine and are ignored while none runs.
extern const OocClass WTAI_Public_Library_Class;

// A URL request: the component list (library, function, arguments...) and
// the name pass to the library, which also releases the requester after its
// answer.
void wta_lib_start_url(WTAI_Public_Library* library, void* requester, ucs2_char** components, ucs2_char* name,
                       std::uint8_t transaction);
// A script request: the argument list passes to the library.
void wta_lib_start_script(WTAI_Public_Library* library, void* requester, std::uint16_t function,
                          ucs2_char** args, std::uint8_t transaction);

// Argument checks.
bool wta_arg_count_is(ucs2_char* const* list, std::uint32_t n);
bool wta_is_phone_number(const ucs2_char* s);
bool wta_number_length_ok(const ucs2_char* s);
bool wta_is_dtmf_string(const ucs2_char* s);

// ---- Test view (UI task) ----
// The state of the running machine's record (0 when idle) per function id
// 0, 1, 2 and 3 (unknown function).
std::uint32_t wtai_library_machine_state(std::uint32_t function);
