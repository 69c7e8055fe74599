// The phone the MMS delete and details dialogs run on in their tests: the
// UI task with the panel server, the note service and the common dialogs
// (the dialogs' harness) and the message engine's UI server, beside
// MESSAGING_TASK with the engine's store, over the file services of a
// fresh data folder. In the UI task beside the dialogs: the tests'
// phonebook, the time server's stand-in for its settings request and the
// real calendar server, its store on the run's permanent memory, its
// date-and-time reads answered by a fake time server, with a client that
// sends it requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "fs.h"
#include "ooc.h"
#include "ucs2.h"

class MessageReference;
class MmsMessage;

namespace deldet {

// Runs `scenario` on that phone.
void RunWithEngine(void (*scenario)());

// The servers made in the UI task (at the start of each scenario): the
// time settings record written (the 24-hour clock, day-month-year with
// "."), the calendar server started on it. RunWithEngine finalises the
// calendar server when the scenario ends.
void ServersUp();
// The date format set on the calendar server through its request 0x23
// (its byte: the order code | the separator code); the status of its
// answer 0x24 (0 done, 1 refused or not stored).
std::uint8_t DateFormatSet(std::uint8_t format);
// The time settings record forgotten (a phone whose clock settings were
// never stored: the calendar server can read no date format) and written
// again as ServersUp writes it.
void TimeSettingsForget();
void TimeSettingsRestore();
// The date-format answers 0x26 the calendar server sent since ServersUp,
// whole.
std::vector<std::vector<std::uint8_t>> DateFormatAnswers();
// The time server's answer to 0x1F: status 1 with one entry of kind 1
// holding `clock_format`; with `ok` false, status 0 and no entries.
void TimeAnswerSet(bool ok, std::uint16_t clock_format);
unsigned TimeRequests();

// Message files put straight into a folder of the store: `count` of them,
// of the store's type for the folder and the state code `state` (the
// reference's status: 3 gives 4 unread, 4 gives 1, 5 gives 5).
void PutMessages(fs_id folder, std::uint32_t count, std::uint32_t state, std::uint32_t first_number = 0x100);
// One message file of the state code at `time` (seconds since 2002).
void PutMessageAt(fs_id folder, std::uint32_t number, std::uint32_t time, std::uint32_t state);
// The seconds since 2002 of a date and time.
std::uint32_t Seconds(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hours,
                      std::uint8_t minutes, std::uint8_t seconds);
// Files in a folder.
std::uint32_t Files(fs_id folder);

// The references of a folder (2 inbox, 3 outbox, 4 sent, 5 drafts) as a
// view of the test lists them, the view kept until the next call (or
// ViewsDrop); in the UI task's order.
std::vector<MessageReference*> References(int folder);
void ViewsDrop();

const ucs2_char* W(const char16_t* s);
std::u16string U(const ucs2_char* p);
// A text id as the phone shows it.
std::u16string Text(std::uint16_t id);

// Events of the results.
std::vector<dialog_test::Result> Of(std::uint16_t event);

// Sends the timer expiry of `timer` to `app` in the UI task (the timer's
// start waited for by the caller).
void FireTimer(void* app, std::uint32_t timer);

}  // namespace deldet
