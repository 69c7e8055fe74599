// ujx2_ui_emerg_delegApplication: lets the user dial an emergency number
// while another application holds the keys and the display. Its requester
// creates and activates it; it then collects the keys typed on a
// key-collecting panel, asks the call server after every digit whether the
// last six keys end in an emergency number, shows a found number on its
// number panel, hands it to Dial GSM Common on the send key and reports the
// call's progress to its requester, collecting keys again when the call is
// over. One instance at a time; object 0xC0 is created on demand.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t EMERG_DELEG_OBJECT = 0xC0;

// Events the requester sends.
constexpr std::uint16_t Deactivate_Emergency_Delegate = 0x9AC0;
constexpr std::uint16_t Activate_Emergency_Delegate = 0x9AC1;
// Event the delegate sends its requester: (call status, 0, 0).
constexpr std::uint16_t EmergDeleg_CallStatus = 0x9AC2;
constexpr std::uint8_t EMERG_STATUS_SET_UP = 0, EMERG_STATUS_RELEASED = 1, EMERG_STATUS_TERMINATED = 2,
                       EMERG_STATUS_HANDED_OVER = 3;

// The delegate's own events.
constexpr std::uint16_t ujx2_ui_emerg_deleg_Kill = 0x8460;
constexpr std::uint16_t Call_Created_Initiated_Ind = 0x8464;
constexpr std::uint16_t Call_Release_Resp = 0x8465;
constexpr std::uint16_t Call_Terminate_Resp = 0x8466;

// Panel notifications.
constexpr std::uint16_t PNL_LIB_MSG_KEY_PRESSED = 0x156;  // key_collect_panel: the key code second
constexpr std::uint16_t PNL_SEND_KEYPRESS = 0x90;         // emerg_number_panel
constexpr std::uint16_t PNL_NUMBER_KEYPRESS = 0x92;       // the key code third
constexpr std::uint16_t PNL_DUMMY_KEYPRESS = 0x93;
// Panel command of emerg_number_panel: the number shown (UCS-2).
constexpr std::uint16_t EMERG_NUMBER_CMD_SET = 0x91;

// The keys the delegate keeps, and the mark of an empty place.
constexpr unsigned EMERG_KEYS = 6;
constexpr std::uint16_t EMERG_NO_KEY = 0xE000;
// The call server's check and its answer.
constexpr std::uint8_t UI_EMERG_DELEG_NBR_CHECK_REQ = 0x61;
constexpr std::uint8_t UI_EMERG_DELEG_NBR_CHECK_RESP = 0x62;
constexpr std::uint32_t EMERG_CHECK_REQ_LEN = 16;

// States.
enum : std::uint8_t {
    EMERG_ENDING = 0,
    EMERG_WAIT_CALL_RESPONSE = 2,   // WaitingForCallResponse
    EMERG_WAIT_PRESSING_CALL = 3,   // WaitingForPressingCall
    EMERG_WAIT_ACTIVATION = 4,      // waiting_for_activation
    EMERG_WAIT_KEYPRESS = 5,        // waiting_for_keypress
    EMERG_WAIT_RELEASE = 6,         // State_Wait_For_Release_Or_Terminate
    EMERG_WAIT_CREATE = 7,          // Wait_for_Create_Call_Resp
    EMERG_WAIT_DIAL_THEN_DIE = 8,   // Wait_for_DialCommon_then_die
};

// The two panels; their layouts and keys are the UI platform's.
extern const PANEL_DEFINITION key_collect_panel;
extern const PANEL_DEFINITION emerg_number_panel;

struct ujx2_ui_emerg_delegApplication {
    PanelApp app;
    SM_StateStackN<2> stack;
    std::uint16_t release_or_terminate;  // 0 release, 1 terminate
    void* pending_descriptor;
    OocWord pending_argument;
    void* requester;
    std::uint8_t* check_request;
    std::uint8_t* check_response;
    std::uint16_t* keys;  // EMERG_KEYS codes, oldest first
    std::uint16_t last_key;
    void* dial_requester;
    ucs2_char* number;    // the number to call, owned
    std::uint8_t check_result;
    std::uint8_t call_status;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
};
extern const OocClass ujx2_ui_emerg_delegApplication_Class;

// The delegate for `requester` under `object` (0 or 0xC0), or null while
// one exists or without memory.
void* ujx2_ui_emerg_deleg_Initialize(std::uint16_t object, void* requester);
void* ujx2_ui_emerg_deleg_start(std::uint16_t object, void* requester);
// The start table's form (object 0xC0 on demand: no requester).
void ujx2_ui_emerg_deleg_start_entry(std::uint16_t object);
// The delegate that exists, or null (tests).
ujx2_ui_emerg_delegApplication* ujx2_ui_emerg_deleg_current();
// The number of a check answer (UI_EMERG_DELEG_NBR_CHECK_RESP) of
// `length` bytes into `out` (terminated; `capacity` characters with the
// terminator): its length, or 0 when the answer finds none or does not
// hold the characters it counts (at most EMERG_KEYS).
std::uint32_t ujx2_ui_emerg_deleg_number_read(const std::uint8_t* answer, std::uint32_t length, ucs2_char* out,
                                              std::uint32_t capacity);
// Whether a key code is a dummy key (soft keys, send, end, the arrows,
// star and hash), which clears the keys typed.
bool ujx2_ui_emerg_deleg_KeyPressType_Act(std::uint16_t key);
