// Stand-in for the USSD dialog of the call applications
// (ussd_delegApplication; the real one comes with them). One lives at a
// time (a second create answers null). Its owner starts it with 0x9342 and
// a parameter record; it answers the owner with one of 0x9343 (four result
// bytes), 0x9344, 0x9347, 0x9349 or 0x934A (a text and its data coding
// scheme) as the test sets, and is gone after its answer. Its owner talks
// to it by events alone: it takes no object number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t USSD_DELEG_START = 0x9342;    // (parameters)
constexpr std::uint16_t USSD_DELEG_RESULT = 0x9343;   // (four result bytes)
constexpr std::uint16_t USSD_DELEG_ENDED_1 = 0x9344;
constexpr std::uint16_t USSD_DELEG_ENDED_2 = 0x9347;
constexpr std::uint16_t USSD_DELEG_ENDED_3 = 0x9349;
constexpr std::uint16_t USSD_DELEG_TEXT = 0x934A;     // (UCS-2 text, host order, terminated; data coding scheme)

constexpr std::uint32_t USSD_DELEG_TEXT_ROOM = 362;

// The start record of 0x9342 (376 bytes), the caller's.
struct UssdDelegParams {
    char text[USSD_DELEG_TEXT_ROOM];  // 8-bit, terminated
    std::uint8_t dcs;
    std::uint8_t reserved1;
    std::uint32_t value;              // 1
    std::uint16_t length;             // characters of the text
    std::uint8_t zero;
    std::uint8_t no_confirmation;     // 1 when the user was not asked before
    std::uint8_t reserved2[4];
};
static_assert(sizeof(UssdDelegParams) == 376, "the USSD dialog's start record is 376 bytes");

// The dialog for an owner (the stand-in keeps its one instance of its own;
// `memory` is not used); null while one is open or when the test makes
// creation fail.
void* ussd_delegApplication_create(void* memory, void* owner);

// ---- Test view (the owner's task) ----
struct UssdDelegSeen {
    unsigned created = 0;
    bool open = false;
    bool started = false;
    UssdDelegParams params{};  // the copy of the last start record
};
UssdDelegSeen ussd_deleg_standin_seen();
// The answer a started dialog gives at once: its event, the four result
// bytes of 0x9343, the text and coding scheme of 0x934A. Event 0 (the
// default): a started dialog waits for ussd_deleg_standin_answer.
struct UssdDelegAnswer {
    std::uint16_t event = 0;
    std::uint8_t result[4] = {0, 0, 0, 0};
    std::u16string text;
    std::uint8_t dcs = 0;
};
void ussd_deleg_standin_script(const UssdDelegAnswer& answer);
// Answers the open dialog; false when none is open.
bool ussd_deleg_standin_answer(const UssdDelegAnswer& answer);
void ussd_deleg_standin_fail_create(bool fail);
void ussd_deleg_standin_reset();
