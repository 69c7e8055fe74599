// Stand-in for the security code query (object 0xC6 of the UI task) until
// the call applications' security subsystem builds it: the mandatory PIN
// entry. It follows the SIM server's indications (key 0x09EF); on the state
// change to "PIN required", {0, 0xEF, 5, 0x27, 3, ...}, it opens a code
// panel of its own: the prompt (text 2385), one '*' for each digit typed (at
// most 8) and the left soft key. The left soft key sends the SIM server
// (resource 9) the PIN verification {transaction, 0x01, 0x01, 0, the digits
// zero-terminated in 9 bytes}; with fewer than 4 digits it sends nothing (a
// PIN has 4 to 8 digits and the card counts every refused one). The answer
// 0x02 with status 0x01 closes the panel, any other status empties the
// entry. The digits are wiped whenever the entry is emptied or closed.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t SECURITY_CODE_QUERY_OBJECT = 0xC6;
constexpr std::uint16_t SECURITY_CODE_QUERY_PROMPT_TEXT = 2385;
constexpr unsigned SECURITY_CODE_QUERY_MIN_DIGITS = 4;
constexpr unsigned SECURITY_CODE_QUERY_MAX_DIGITS = 8;

// The code panel's widgets: the prompt, the masked code and the two soft
// keys (the right one without a text).
constexpr std::uint16_t SECURITY_CODE_QUERY_PROMPT = 1;
constexpr std::uint16_t SECURITY_CODE_QUERY_CODE = 2;
constexpr std::uint16_t SECURITY_CODE_QUERY_SOFT_KEY = 3;
constexpr std::uint16_t SECURITY_CODE_QUERY_RIGHT_SOFT_KEY = 4;

// The SIM server's messages it reads and sends.
constexpr std::uint8_t SECURITY_CODE_QUERY_SIM_RESOURCE = 9;
constexpr std::uint8_t SECURITY_CODE_QUERY_VERIFY = 0x01;       // request, service type 0x01 (PIN)
constexpr std::uint8_t SECURITY_CODE_QUERY_VERIFY_RESP = 0x02;  // its answer; byte 3 the status
constexpr std::uint8_t SECURITY_CODE_QUERY_VERIFIED = 0x01;
constexpr std::uint16_t SECURITY_CODE_QUERY_REQUEST_SIZE = 13;

enum : std::uint8_t {
    SECURITY_CODE_QUERY_CLOSED = 0,
    SECURITY_CODE_QUERY_OPENING = 1,
    SECURITY_CODE_QUERY_OPEN = 2,
    SECURITY_CODE_QUERY_CLOSING = 3,
};

struct SecurityCodeQuery {
    PanelApp base;
    std::uint8_t state;        // SECURITY_CODE_QUERY_*
    std::uint8_t reopen;       // open again once the closing panel has closed
    std::uint8_t close_opened; // close the opening panel as soon as it has opened
    std::uint8_t waiting;      // a verification is out
    std::uint8_t transaction;  // of the last verification sent
    std::uint8_t count;        // digits typed
    char digits[SECURITY_CODE_QUERY_MAX_DIGITS + 1];
};

extern const OocClass SecurityCodeQuery_Class;
extern const PANEL_DEFINITION security_code_query_panel;

// The start-table entry's create function: the instance lives in static
// memory; a second call while it is registered does nothing.
void security_code_query_create(std::uint16_t object);
// The instance once created, else null (tests).
SecurityCodeQuery* security_code_query_instance();
