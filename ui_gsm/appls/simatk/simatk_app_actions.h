// The action commands of the SIM toolkit application: SEND SHORT MESSAGE
// through the SMS server (resource 2), SEND SS through the SS server
// (resource 6), SEND USSD through the USSD dialog and SET UP CALL through
// the call server (resource 0x01). Each flow starts after the command start
// and the network check of the application's machine (simatk_app.h), shows
// its confirmation and alpha on the text display panel, carries out the
// action and answers the card. The dispatch of simatk_app_commands.cpp
// calls these.
#pragma once

#include <cstdint>

#include "ooc.h"

struct ujx2_simatkApplication;

// Junctions of the action commands' dialogs on the text display panel.
enum : std::uint16_t {
    SIMATK_JN_SMS_CONFIRM = 35,
    SIMATK_JN_SMS_ALPHA = 36,
    SIMATK_JN_SS_CONFIRM = 41,
    SIMATK_JN_SS_ALPHA = 42,
    SIMATK_JN_CALL_CONFIRM = 73,
    SIMATK_JN_CALL_ALPHA = 74,
    SIMATK_JN_USSD_CONFIRM = 90,
    SIMATK_JN_USSD_ALPHA = 91,
};

// The end of the invalid-number note of SET UP CALL's number editor
// (code 65 in state 27): the editor again.
constexpr std::uint16_t SIMATK_TR_NUMBER_NOTE_END = 372;

// The user data of SET UP CALL's duration timer.
constexpr std::uint8_t SIMATK_CALL_TIMER_USER = 99;

// Text ids of the action commands.
constexpr std::uint16_t SIMATK_TXT_SMS_SENT = 2518;
constexpr std::uint16_t SIMATK_TXT_SMS_CONFIRM = 2555;
constexpr std::uint16_t SIMATK_TXT_SMS_SENDING = 2556;
constexpr std::uint16_t SIMATK_TXT_SS_CONFIRM = 2557;
constexpr std::uint16_t SIMATK_TXT_SS_SENDING = 2558;
constexpr std::uint16_t SIMATK_TXT_CALL_CONFIRM = 2537;
constexpr std::uint16_t SIMATK_TXT_CALL_CALLING = 1992;
constexpr std::uint16_t SIMATK_TXT_INVALID_NUMBER = 2462;

// The flow of `command` (SIMATK_CMD_SEND_SMS, _SEND_SS, _SEND_USSD,
// _SETUP_CALL) after the command start; `accepted` false when the user
// refused it at the soft notification. False for another command.
bool simatk_act_run(ujx2_simatkApplication* a, std::uint8_t command, bool accepted);
// A transition of the action flows with the event's arguments; false when
// it is none of theirs.
bool simatk_act_transition(ujx2_simatkApplication* a, std::uint16_t id, OocWord x1, OocWord x2, OocWord x3);
// The end of a dialog opened under one of the junctions above (the
// junction on top of the stack); false for another junction.
bool simatk_act_dialog_done(ujx2_simatkApplication* a, std::uint16_t junction);
// Expiry of SET UP CALL's duration timer.
void simatk_act_call_timer(ujx2_simatkApplication* a);

// ---- The request builder and the answer readers (also for tests) ----
// The SMS server's send request (message 0x02 of resource 2) for the
// TPDU `tpdu` of `tpdu_length` bytes and the service-centre address
// `address` (its length byte first, `address_length` bytes); `packing`
// packs the user data into 7-bit octets. Null for a TPDU that is neither
// a long enough SMS-SUBMIT nor SMS-COMMAND, a command with packing, a field
// that runs past the TPDU, or without memory.
std::uint8_t* simatk_act_sms_request(const std::uint8_t* tpdu, std::uint32_t tpdu_length,
                                     const std::uint8_t* address, std::uint32_t address_length, bool packing);
// Whether a SEND USSD data coding scheme is acceptable.
bool simatk_act_ussd_dcs_acceptable(std::uint8_t dcs);
// The result pair {general result, additional information} of the SMS
// server's answer 0x03 of `length` bytes.
void simatk_act_sms_result(const std::uint8_t* answer, std::uint32_t length, std::uint8_t pair[2]);
// The first call of a CALL_STATUS_RESP of `length` bytes whose state is
// not 0, 6, 7 or 9 (its call id), 0 for none; `*any` whether the list has a
// call at all.
std::uint8_t simatk_act_call_busy(const std::uint8_t* answer, std::uint32_t length, bool* any);
// The cause type, the cause and the byte of the CALL_SB_DIAGNOSTIC
// sub-block (0 without one) of a CALL_TERMINATED_RESP of `length` bytes.
void simatk_act_call_terminated(const std::uint8_t* answer, std::uint32_t length, std::uint8_t* type,
                                std::uint8_t* cause, std::uint8_t* diagnostic);
