// Stand-in for the WIM interface core, until the WIM card access is built:
// the operations the WIM server starts and its access layer gates, over the
// availability byte. The start asks for the card channel through the
// callback it is given (the server's card delegate) and stays at 255 until
// the server's card operations open the WIM application (0) or fail to (6)
// over the card path (wimi_wm_card.h). The gated operations answer as a test
// sets: at
// once, through the callback table inside the call, or held pending until
// the test completes them through the table. Sign text refuses the option
// bytes the core refuses. A test may give the card WIMs, a signing PIN's
// label and reference and a signature for the answers to carry. The lists
// of waiting operations are real lists.
//
// Everything runs in the WIM server's task; the test view reads and sets
// from the test's thread while that task is held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wimi_wm_card.h"

struct WimWimListNode;
struct WimDetailsRecord;
struct WimPinListRecord;
struct WimiSignContent;

// ---- The core's state ----
// 14 at power-on (not started), 255 while the core starts, 0 ready, other
// values after a failed card application (6 after a refused card open).
extern std::uint8_t wimi_wm_availability;

using WimiCardOpenCallback = void (*)(std::uint8_t handle, std::uint8_t status);
using WimiPlainCallback = void (*)(std::uint8_t handle);
using WimiResultCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint16_t length,
                                    std::uint8_t* data);

// 16 while the byte is 0 or 255; otherwise 255, then the card open through
// `cardOpen` (handle, 0); 0.
std::uint8_t wimi_wm_start(WimiCardOpenCallback cardOpen, std::uint8_t handle);
// Ends the held operation without an answer, sets 14, then `stopDone`.
void wimi_wm_stop(WimiPlainCallback stopDone, std::uint8_t handle);

// ---- The list of waiting sign operations ----
// Its entries are the card path's list entries (wimi_wm_card.h). Made by
// init, emptied by release.
void wimi_wm_operations_init();
void wimi_wm_operations_release();
WimiOpEntry* wimi_wm_operations();

// ---- Gated operations (Part of the core the access layer calls) ----
// References, counted PINs and codes, and signing records handed in are the
// core's: freed here (PINs and codes wiped first).
std::uint8_t wimi_wm_wim_close(std::uint8_t* reference);
std::uint8_t wimi_wm_wim_list_get(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count);
std::uint8_t wimi_wm_wim_details_get(std::uint8_t* reference, WimDetailsRecord** details);
std::uint8_t wimi_wm_pin_list_get(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list);
std::uint8_t wimi_wm_pin_status_get(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                    std::uint8_t operationId);
std::uint8_t wimi_wm_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                std::uint8_t pinId);
std::uint8_t wimi_wm_pin_change(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                std::uint8_t handle);
std::uint8_t wimi_wm_pin_unblock(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                 std::uint8_t handle);
std::uint8_t wimi_wm_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wimi_wm_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wimi_wm_data_sign(WimiSignContent* record, WimiResultCallback callback, std::uint8_t handle);
// 11 for a first option byte other than 1 or 2 or options above 7 (the
// record freed, no challenge drawn); otherwise the 8-byte challenge through
// entry 15 of the server's table, then as a test sets.
std::uint8_t wimi_wm_sign_text(std::uint8_t handle, WimiSignContent* record, WimiResultCallback callback,
                               std::uint8_t firstOption, std::uint8_t secondOption, std::uint16_t options);

// ---- Test view ----
// How the gated operations answer: with `status` at once, or (`status` 1)
// held pending, or with `inside` true through the callback table inside the
// call (then the call returns 0). `value` is what a callback reports. The
// signing operations (data sign, sign text) never answer inside: their
// requests answer the returned status themselves.
void wimi_core_standin_answer(std::uint8_t status, bool inside = false, std::uint8_t value = 0);
// Answers the held operation through the server's callback table with
// `status` (and the operation's value); false when none is held.
bool wimi_core_standin_complete(std::uint8_t status, std::uint8_t value = 0);
// The core's calls in order: "start", "stop", "pin_verify", ... with the
// lengths of what they carried ("pin_verify 4" for a 4-digit PIN).
std::vector<std::string> wimi_core_standin_calls();
// Adds a call to that record (the card path's doubles of the tests note
// their calls there).
void wimi_core_standin_record(const std::string& call);
// Power-on state: availability 14, nothing held, nothing recorded, answers
// 0 at once, no WIM, PIN record or signature.
void wimi_core_standin_reset();

// The answer set by wimi_core_standin_answer (to put it back later).
struct WimiCoreAnswer {
    std::uint8_t status;
    bool inside;
    std::uint8_t value;
};
WimiCoreAnswer wimi_core_standin_answer_get();
// The WIMs the WIM list answers when its status is 0 (one node each: the
// label and a card reference of its position); none at power-on.
void wimi_core_standin_wims(const std::vector<std::string>& labels);
// PIN status answers through the table carry a record with this label and
// PIN reference (22 bytes; shorter is padded with zeros), states 0; with
// `present` false (power-on) they carry none.
void wimi_core_standin_pin_record(bool present, const std::string& label = {},
                                  const std::vector<std::uint8_t>& reference = {});
// Sign-text and data-sign answers of status 0 through the table carry a
// copy of these bytes; empty (power-on): no data.
void wimi_core_standin_signature(const std::vector<std::uint8_t>& bytes);
