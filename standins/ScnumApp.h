// Stand-in for the message-centre-number application of the SMS
// applications (scnumApplication; the real one comes with them). One lives
// at a time (a second create answers null). Its owner starts it with 0x99B0
// and a two-word request; it answers the owner with 0x99B3 (the number,
// UCS-2, the owner's to copy), 0x99B1 (back) or 0x99B2 (cancel) when the
// test says so, at once or later, and is gone after its answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t SCNUM_START = 0x99B0;
constexpr std::uint16_t SCNUM_BACK = 0x99B1;
constexpr std::uint16_t SCNUM_CANCEL = 0x99B2;
constexpr std::uint16_t SCNUM_NUMBER = 0x99B3;

// The request of 0x99B0.
struct ScnumRequest {
    OocWord first;
    OocWord second;
};

// The application for an owner (registered under `object` when it is not
// 0); null while one exists or when the test makes creation fail.
void* scnumApplication_create(std::uint16_t object, void* owner);

// ---- Test view (the UI task's) ----
struct ScnumSeen {
    unsigned created = 0;
    bool open = false;
    bool started = false;
    ScnumRequest request{};
};
ScnumSeen scnum_standin_seen();
// Answers the open application: SCNUM_NUMBER with the number, or
// SCNUM_BACK / SCNUM_CANCEL; false when none is open.
bool scnum_standin_answer(std::uint16_t event, const std::u16string& number = u"");
// With a number set, a started application answers it at once.
void scnum_standin_script(const std::u16string& number);
// A started application answers at once with `event` (SCNUM_NUMBER with
// the number, SCNUM_BACK or SCNUM_CANCEL); 0 makes it wait again.
void scnum_standin_script_answer(std::uint16_t event, const std::u16string& number = u"");
void scnum_standin_fail_create(bool fail);
void scnum_standin_reset();
