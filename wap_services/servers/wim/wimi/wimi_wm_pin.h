// The PIN operations of the WIM application: VERIFY, CHANGE REFERENCE DATA,
// RESET RETRY COUNTER, DISABLE and ENABLE VERIFICATION REQUIREMENT, each on
// a PIN named by its index in the PIN table.
//
// An operation selects the PIN entry's path (step 204 of the context), then
// the dispatcher calls wimi_sl_pin_command_send, which builds and sends the
// command (phase 135); the card's answer goes to wimi_sl_pin_answer and the
// dispatcher applies the table changes with wimi_sl_pin_answered.
//
// PIN values are the caller's bytes: they stay the caller's until the
// command is built, and are overwritten with zeros then (also the local
// copy and the command buffer). No trace carries them.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

// PIN flags of a PIN table entry.
constexpr std::uint8_t WIMI_PIN_VERIFY_ENABLED = 0x80;
constexpr std::uint8_t WIMI_PIN_CHANGE_DISABLED = 0x40;
constexpr std::uint8_t WIMI_PIN_UNBLOCK_DISABLED = 0x20;
constexpr std::uint8_t WIMI_PIN_DISABLE_ALLOWED = 0x10;

// The step of a PIN operation's path selection, and the action of a
// verification that ended well as a step of another operation.
constexpr std::uint8_t WIMI_SL_STEP_PIN = 204;
// The longest PIN value and stored length.
constexpr std::uint8_t WIMI_SL_PIN_MAX = 8;

// Status words of the PIN commands.
constexpr std::uint16_t WIMI_SW_WRONG_PIN = 0x6300;  // also 63C0 to 63CF
constexpr std::uint16_t WIMI_SW_PIN_BLOCKED = 0x6983;

// Each returns 0 when the operation started or waits its turn, else an
// immediate return code: 161 no context; 165 no open application; 163
// another operation runs (not for the verification, which then is a step
// of that operation); 164 an index not below the PIN count, a value
// missing, a value longer than 8 bytes or than the entry's stored length,
// an entry whose stored length or path does not fit; 167 and 172 refused by
// the entry's flags. Nothing is sent on a refusal.
//
// A verification with an empty value (size 0) asks the card for the PIN's
// state.
std::uint8_t wimi_sl_pin_verify(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value);
std::uint8_t wimi_sl_pin_change(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* oldValue,
                                const WimiSlBuffer* newValue);
// The two values go in the order given (the unblocking value, the new PIN).
std::uint8_t wimi_sl_pin_unblock(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* first,
                                 const WimiSlBuffer* second);
std::uint8_t wimi_sl_pin_disable(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value);
std::uint8_t wimi_sl_pin_enable(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value);

// The part all five share: keeps the header (CLA INS P1), the index and
// the values in the context (not when the context is resumed), enters the
// waiting queue and, when the context may run, selects the entry's path
// with step 204. The caller has checked the arguments.
std::uint8_t wimi_sl_pin_select(WimiSlContext* context, const std::uint8_t* header, std::uint8_t index,
                                const WimiSlBuffer* first, const WimiSlBuffer* second);
// After the selection of step 204: builds the command, wipes the values,
// sends it (phase 135). 0 when sent, else a return code (nothing sent, the
// values wiped all the same).
std::uint8_t wimi_sl_pin_command_send(WimiSlContext* context);
// The card's answer: the operation code (20 to 24) on 9000, or 204 when the
// verification is a step of another operation; the operation code + 48
// with the result 32 (6300, 63Cx), 33 (6983), 36 (6985) or the general
// mapping.
std::uint8_t wimi_sl_pin_answer(WimiSlContext* context, std::uint16_t sw);
// The table changes after the answer that gave `action`: during the
// initialisation (operation 16 or 48) the probe of the first PIN (failed:
// the first PIN marked verification-enabled, the general PIN state 0;
// else the state 1); otherwise a verify, unblock or disable of the first
// PIN sets the general PIN state to 1, an enable sets the PIN's flag 0x80,
// a disable clears it.
void wimi_sl_pin_answered(WimiSlContext* context, std::uint8_t action);

// The dispatcher's entries of this layer (wimi_sl_pinsign_set).
struct WimiSlPinSign;
const WimiSlPinSign* wimi_sl_pinsign_entries();
