// The dialling applications of the UI task: "Dial GSM App", the idle
// screen's dial panel, and "Dial GSM Common", the one entry for outgoing
// calls. Every application that dials sends Dial GSM Common a dial request
// and waits for DialCommonDone.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t DIAL_GSM_APP_OBJECT = 0xB6;
constexpr std::uint16_t DIAL_GSM_COMMON_OBJECT = 0xB7;

// The record of every dial request. It stays the requester's: the dialler
// copies the number and the name it keeps and never frees the record.
struct dial_request {
    const ucs2_char* name;    // null: none
    const ucs2_char* number;  // at most 48 characters as requesters send it
    std::uint8_t call_kind;   // 5 voice, 6 voice on line 2, 11 emergency; 0x80 and values outside 1..11 become 5
    std::uint8_t name_type;   // passed to the call server with the name
    void* requester;          // receives DialCommonDone; null allowed
};

// Call kinds.
constexpr std::uint8_t DIAL_CALL_KIND_VOICE = 5;
constexpr std::uint8_t DIAL_CALL_KIND_VOICE_LINE2 = 6;
constexpr std::uint8_t DIAL_CALL_KIND_EMERGENCY = 11;
constexpr std::uint8_t DIAL_CALL_KIND_ANY_VOICE = 0x80;

// Events taken by Dial GSM Common.
constexpr std::uint16_t DIAL_COMMON_DIAL = 0x6080;          // (dial_request*, name lookup flag: 1 look the name up)
constexpr std::uint16_t DIAL_COMMON_REDIAL_CONTROL = 0x6081;  // (kind, value, object) from the automatic redial
constexpr std::uint16_t DIAL_COMMON_CLIR_PREFIX = 0x6085;   // returns the current call's '*31#' / '#31#' prefix or null
constexpr std::uint16_t DIAL_COMMON_DIAL_INCALL = 0x608F;   // as DIAL_COMMON_DIAL, telling the in-call application first

// DialCommonDone (event 0x6082, one argument) to the requester.
constexpr std::uint16_t DialCommonDone = 0x6082;
constexpr OocWord DIAL_DONE_SET_UP = 1;   // call progress or connected
constexpr OocWord DIAL_DONE_FAILED = 2;   // nothing dialled or the attempt failed
constexpr OocWord DIAL_DONE_FINISHED = 3; // SS/USSD answered, call released, or a call exists
constexpr OocWord DIAL_DONE_BUSY = 5;     // another dial request is being handled

// Events taken by Dial GSM App.
constexpr std::uint16_t DIAL_GSM_APP_CHECK_ENTRY = 0x6090;  // 0 empty, 2 a single '1'..'9', 1 other text

// The start table's create functions (one static instance each).
void dial_gsm_app_create(std::uint16_t object);
void dial_gsm_common_create(std::uint16_t object);
// The registered objects, null before creation.
void* dial_gsm_app_object();
void* dial_gsm_common_object();
