// A scripted time server on resource 0x19 for the test programs of the
// date and time delegate's callers: it answers the date-and-time read 0x0A
// with a date and a time, each set or not (or holds the reads until the test
// answers them), takes the set 0x01 in and answers it with success, answers
// the clock-setting write 0x1D and the settings read 0x1F (the editors'
// 24-hour clock), and keeps what each delegate that read the clock was
// asked to do.
//
// Create, Stop, AnswerHeld and EndNote run in the UI task (the server's and
// the delegates'); the others may run anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "rtc_deleg.h"

namespace rtc_test_clock {

using Bytes = std::vector<std::uint8_t>;

// Back to 2004-06-07 08:15:30 with date and time set, reads answered at
// once, nothing recorded.
void Reset();
// Makes the server under the object number (the phone routes the object to
// the UI task): the time server's fixed number 0x1D by default.
void Create(std::uint16_t object = 0x1D);
// The same on a phone whose routes do not bring the object to the UI task:
// the routes of the moment with the object routed to the running task.
void CreateRouted(std::uint16_t object = 0x1D);
void Stop();

// The clock the reads report: a part not set is reported unknown (with
// neither set, the status sub-block says the clock is not set).
void Set(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
         std::uint8_t second);
void SetParts(bool date_set, bool time_set);
// Holds the 0x0A reads until AnswerHeld (true), or answers at once.
void Hold(bool hold);
// Answers the held reads with the clock of the moment; how many there were.
unsigned AnswerHeld();
unsigned Held();

// The requests of this id received (0x0A, 0x01, 0x1D, 0x1F), whole.
std::vector<Bytes> Received(std::uint8_t id);
// The start records of the delegates that read the clock, in order.
std::vector<RtcDelegStart> Starts();
// The delegate that read the clock last while it lives, else null.
rtc_delegApplication* Delegate();
// The start record's seven words.
std::vector<std::uint32_t> Words(const RtcDelegStart& s);
// The end of the note the delegate shows, as the note service reports it:
// `yes` a note that ran its course (the positive answer), else one the end
// key closed. False without a delegate showing a note.
bool EndNote(bool yes);

}  // namespace rtc_test_clock
