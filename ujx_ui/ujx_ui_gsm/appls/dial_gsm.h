// The dialling applications of the UI task: "Dial GSM App", the idle
// screen's dial panel, and "Dial GSM Common", the one entry for outgoing
// calls. Every application that dials sends Dial GSM Common a dial request
// and waits for DialCommonDone.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "ooc.h"
#include "ucs2.h"
#include "kmf_msg.h"
#include "zn.h"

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

// The dial panel (Dial GSM App's; speed dialling opens it for a single
// digit 2 to 9): its call action notifies DIAL_APP_CALL_ACTION.
struct PANEL_DEFINITION;
const PANEL_DEFINITION* dial_call_panel();

// The start table's create functions (one static instance each).
void dial_gsm_app_create(std::uint16_t object);
void dial_gsm_common_create(std::uint16_t object);
// The registered objects, null before creation.
void* dial_gsm_app_object();
void* dial_gsm_common_object();

// The object that holds number 0xB7 in the running task (Dial GSM Common, or
// whatever a test registers there), null without one. Requesters reach the
// dialler through it and need not link the dialling applications.
inline void* dial_gsm_common_find() {
    void* o = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, DIAL_GSM_COMMON_OBJECT));
    if (o && CL_IsProxy(o)) {
        ooc_send0(o, CL_RELEASE);
        return nullptr;
    }
    return o;
}

// Dial GSM Common's states and redial modes.
constexpr std::uint8_t DIAL_COMMON_IDLE = 0;
constexpr std::uint8_t DIAL_COMMON_NAME_LOOKUP = 1;
constexpr std::uint8_t DIAL_COMMON_CALL_REQUESTED = 2;
constexpr std::uint8_t DIAL_COMMON_SS_SENT = 3;
constexpr std::uint8_t DIAL_COMMON_REDIAL_DECIDES = 4;
// Dial GSM App's states.
constexpr std::uint8_t DIAL_APP_NO_PANEL = 0;
constexpr std::uint8_t DIAL_APP_PANEL_SHOWN = 1;
constexpr std::uint8_t DIAL_APP_REQUEST_SENT = 2;
constexpr std::uint8_t DIAL_APP_CALL_EXISTS = 3;

// The dial panel's notification for the call action.
constexpr OocWord DIAL_APP_CALL_ACTION = 144;

// Kinds of the redial control (0x6081).
constexpr OocWord DIAL_REDIAL_REGISTER = 7;
constexpr OocWord DIAL_REDIAL_ATTEMPT = 8;
constexpr OocWord DIAL_REDIAL_ENDED = 9;

// ---- Test view (the UI task's) ----
struct DialCommonView {
    std::uint8_t state, redial_mode, call_id, cause_kind, cause_value;
    std::uint8_t security_ready, network_failure, setup_in_progress, line_setting, clir_default;
    std::uint16_t creation_word;
    bool has_request;
    std::u16string number, name, saved, prefix;
    std::uint8_t call_kind;
    void* requester;
};
DialCommonView dial_gsm_common_view();
std::uint8_t dial_gsm_app_state();
// The dial requests Dial GSM Common took (0x6080, 0x608F), in order, as
// they came.
struct DialRequestSeen {
    std::uint16_t event;
    std::u16string number, name;
    bool named;
    std::uint8_t call_kind, name_type;
    void* requester;
    OocWord name_lookup;
};
std::vector<DialRequestSeen> dial_gsm_common_requests();
void dial_gsm_common_requests_clear();
