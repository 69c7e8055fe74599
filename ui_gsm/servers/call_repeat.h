// The GSM call server's dialling restrictions: the repeat-call list, which
// limits the automatic repetition of calls to numbers that failed (a wait of
// 5 seconds after the first failure, 1 minute after the second to fourth,
// 3 minutes after later ones; barred after ten counted failures or after a
// failure whose cause says the number cannot be reached), and the emergency
// number check (fixed numbers, the SIM's emergency call codes and the
// stored list of emergency numbers per network, permanent memory group 0x58
// record 0).
//
// Everything here runs in the call server's task. The repeat list's timers
// are framework timers (expiry 0x1A1A to the server), reached through a
// table of operations that tests replace to step them by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ucs2.h"

// ---- Repeat-call list ----

enum : std::uint8_t {
    CALL_REPEAT_STATE_EMPTY = 1,
    CALL_REPEAT_STATE_ENTRIES = 2,
    CALL_REPEAT_STATE_FULL = 3,  // a failing number that is not in the list is barred
};
constexpr std::size_t CALL_REPEAT_ENTRIES = 8;
constexpr std::size_t CALL_REPEAT_NUMBER_MAX = 48;  // characters kept of a number
constexpr std::uint8_t CALL_REPEAT_ATTEMPTS_MAX = 10;
// Waits, in steps of 5 seconds.
constexpr std::uint8_t CALL_REPEAT_WAIT_5S = 1;
constexpr std::uint8_t CALL_REPEAT_WAIT_1MIN = 12;
constexpr std::uint8_t CALL_REPEAT_WAIT_3MIN = 36;
// The two one-shot timers: user byte and ticks.
constexpr std::uint8_t CALL_REPEAT_TIMER_5S_USER = 5;
constexpr std::uint16_t CALL_REPEAT_TIMER_5S_TICKS = 1000;
constexpr std::uint8_t CALL_REPEAT_TIMER_60S_USER = 0x3C;
constexpr std::uint16_t CALL_REPEAT_TIMER_60S_TICKS = 12000;
// Restriction bits the check at set-up sets (the call server's flags word).
constexpr std::uint16_t CALL_RESTRICT_REPEAT_BARRED = 0x0002;
constexpr std::uint16_t CALL_RESTRICT_REPEAT_WAIT = 0x0400;

// An entry: a memory block of the phone.
struct CallRepeatEntry {
    ucs2_char number[CALL_REPEAT_NUMBER_MAX + 1];  // zero-terminated
    std::uint8_t wait;      // steps of 5 s still to wait: 0 ready, 1, 12, 36
    std::uint8_t attempts;  // 0 to 10
    std::uint8_t barred;    // 1: barred until the list is cleared
};

// The timer operations (framework timers by default).
struct CallRepeatTimerOps {
    std::uint32_t (*create)(std::uint8_t user, void* client);  // a one-shot timer; 0 when none could be made
    int (*start)(std::uint32_t handle, std::uint16_t ticks);
    int (*remove)(std::uint32_t handle);
};
const CallRepeatTimerOps* call_repeat_framework_timers();

// The list's fields of the call server object, in their order.
struct CallRepeatList {
    std::uint8_t state = CALL_REPEAT_STATE_EMPTY;
    std::uint32_t timer_5s = 0;  // 0: not created
    CallRepeatEntry* entries[CALL_REPEAT_ENTRIES] = {};
    std::uint32_t timer_60s = 0;
    // Whether each timer was started and has not expired since.
    bool running_5s = false;
    bool running_60s = false;
    void* client = nullptr;  // the timers' client: the call server object
    const CallRepeatTimerOps* timers = nullptr;
};

// Binds the list to its timers' client; null `timers` takes the framework's.
void call_repeat_list_init(CallRepeatList* list, void* client, const CallRepeatTimerOps* timers = nullptr);
// Event 0x42A4 and CALL_REPEAT_LIST_CLEAR_REQ: frees every entry; the list is
// empty (timers stay as they are and run down nothing).
void call_repeat_list_clear(CallRepeatList* list);
// Deactivation: deletes both timers and frees the entries.
void call_repeat_list_delete(CallRepeatList* list);
// Event 0x42A5: a call of the phone to `number` failed with the network's
// `cause`.
void call_repeat_failure(CallRepeatList* list, const ucs2_char* number, std::uint8_t cause);
// Event 0x42A3: a call to `number` was connected; its entry leaves the list.
void call_repeat_connected(CallRepeatList* list, const ucs2_char* number);
// The check at set-up: the restriction bits (0, 0x0002 or 0x0400) the number
// sets.
std::uint16_t call_repeat_check(const CallRepeatList* list, const ucs2_char* number);
// Timer expiry (0x1A1A): true when `handle` is one of the list's timers (its
// waits then ran down).
bool call_repeat_timer_expiry(CallRepeatList* list, std::uint32_t handle);
// The entry of `number`, null when it is not in the list (tests, status).
const CallRepeatEntry* call_repeat_find(const CallRepeatList* list, const ucs2_char* number);

// ---- Emergency numbers ----

constexpr std::size_t CALL_SIM_ECC_COUNT = 5;
constexpr std::size_t CALL_SIM_ECC_SIZE = 8;  // zero-terminated 8-bit digit text
using CallSimEmergencyCodes = char[CALL_SIM_ECC_COUNT][CALL_SIM_ECC_SIZE];
constexpr std::uint8_t CALL_MODE_SIM_TOOLKIT = 12;
constexpr std::uint8_t CALL_MODE_VOICE = 5;

// Stored emergency numbers.
constexpr std::uint8_t CALL_EMERGENCY_PMM_GROUP = 0x58;
constexpr std::uint16_t CALL_EMERGENCY_PMM_RECORD = 0;
constexpr std::size_t CALL_EMERGENCY_NUMBER_MAX = 6;   // characters
constexpr std::size_t CALL_EMERGENCY_LIST_MAX = 10;    // entries a set request may carry

// One entry of the stored list: a number valid in the networks of a code.
struct CallEmergencyNumber {
    std::uint8_t network[3];  // GSM 04.08 PLMN coding; 0xFF third byte: the whole country, 0xFF first too: any
    std::uint8_t length;      // characters, at most 6
    ucs2_char number[CALL_EMERGENCY_NUMBER_MAX + 1];
};

// Whether the network code `entry` covers the registered `network`.
bool call_network_code_match(const std::uint8_t entry[3], const std::uint8_t network[3]);

// Builds the stored record of `entries` (distinct numbers and network codes in
// the order of first appearance, one pair of indices per entry).
std::vector<std::uint8_t> call_emergency_record_build(const CallEmergencyNumber* entries, std::size_t count);
// Reads a stored record within its `length` bytes into its entries; false
// (and no entries) when the record does not hold what its counts announce, a
// number is over 6 characters or without terminator, or an index points
// past its table.
bool call_emergency_record_parse(const std::uint8_t* record, std::size_t length,
                                 std::vector<CallEmergencyNumber>& entries);

// CALL_EMERGENCY_LIST_SET_REQ: stores the list (count 0 deletes the record).
// 1 when stored (or nothing had to be written), 0 on failure, on more than 10
// entries or on a number over 6 characters.
std::uint8_t call_emergency_list_store(const CallEmergencyNumber* entries, std::size_t count);
// CALL_EMERGENCY_LIST_GET_REQ: the stored list; false (no entries) when the
// record is missing or unreadable.
bool call_emergency_list_load(std::vector<CallEmergencyNumber>& entries);

// The emergency check: whether the `length` characters of `number` are an
// emergency number for `call_mode` while registered in `network` (0xFF 0xFF
// 0xFF when not known). Call mode 12 checks only the fixed numbers.
bool call_emergency_check(const ucs2_char* number, std::size_t length, std::uint8_t call_mode,
                          const std::uint8_t network[3], const CallSimEmergencyCodes& sim_codes);

// CALL_EMERGENCY_CHECK_REQ's search: search mode 0 checks the whole string,
// any other mode the string's ends from max(n - 6, 0) to max(n - 2, 0),
// longest first. The length of the emergency number found (0 for none) and
// its start in `start`.
std::size_t call_emergency_search(const ucs2_char* number, std::size_t length, std::uint8_t search_mode,
                                  const std::uint8_t network[3], const CallSimEmergencyCodes& sim_codes,
                                  std::size_t* start);
