// What the booted-phone tests of the messaging applications share: calls
// into the UI task, an owner object in the UI task that hears the
// applications it starts and the servers it asks, the SMS memory server
// read as the store handler reads it, keys, the input method's key
// time-out, the SUBMITs read by libosmocore, the note service's timer and
// the menu server's highlight.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "jvm_driver.h"
#include "ucs2.h"

struct TimerWidget;

namespace jvm_sms {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 60000;

std::string Env(const char* name);
std::string Hex(const Bytes& b);

// Runs `call` in the UI task and waits for it.
bool OnUi(std::function<void()> call);

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// The display equal to the golden `name` in the folder that the
// environment variable `dir_env` names.
bool Shows(std::ostringstream& problems, const char* dir_env, const char* name);

// The text of a text reference (a text id or a string) in the phone's
// language.
std::u16string TextOf(const ucs2_char* t);

// ---- The owner in the UI task ----

struct Heard {
    std::uint16_t event;
    Bytes record;      // the first argument's bytes, for events given a size
    std::uint32_t ms;  // the phone's clock
};

// The owner object; registered and ready after StartOnPhone.
void* Owner();
// The first argument of `event` is kept as `bytes` bytes when heard, then
// handed to `release` when one is given (the owner's release operation).
void OwnerKeeps(std::uint16_t event, std::size_t bytes, void (*release)(void*) = nullptr);
std::vector<Heard> OwnerHeard();
// Heard events forgotten.
void OwnerForget();
// The request sent by the owner to `resource` and its reply (the first with
// the reply id `answer` after it); empty when none came.
Bytes Ask(std::uint8_t resource, std::uint8_t* request, std::uint8_t answer);

// ---- The SMS memory server ----

struct Stored {
    std::uint8_t folder = 0;     // the message's folder
    std::uint8_t status = 0;     // its status byte
    std::u16string text = u"?";  // "?" unread
    Bytes picture;               // the picture message's bitmap, if any
    std::uint8_t picture_width = 0, picture_height = 0;
};
// The message the SMS memory server holds in `memory` at `location`, read as
// the store handler reads it (the request naming folder 255: the reply
// names the message's folder).
Stored StoredAt(std::uint8_t memory, std::uint16_t location);
// The locations the SMS memory server lists in `memory`, `folder`.
std::vector<std::uint16_t> StoredIn(std::uint8_t memory, std::uint8_t folder);

// ---- The new-message notifier ----

// Waits until the new-message notifier shows its notification of new
// messages; its text. False when it shows none.
bool NotifierShowsNew(std::u16string* text);
// The location of the message told to the notifier last (0x9964's).
std::uint16_t NotifierToldLocation();
// The notifier's alert, a panel of its own over the screen that takes the
// first key, ended by select (when it alerts) and its panel closed, so
// that the next key reaches the notification. False when it does not end.
bool NotifierAlertEnded(std::ostringstream& problems);

// ---- Keys and the text editor ----

// The digits, '*' and '#' of `digits` pressed in turn (other characters
// skipped).
void Keys(const char* digits);
// The key time-out, which runs for a minute here (StartOnPhone makes it
// so), run out at once from inside the phone; `mode_child` gives the child
// of the running editor's mode panel with the id it is given (UI task).
// True once the input method took it.
bool KeyTimeout(const std::function<void*(std::uint16_t)>& mode_child);

// ---- SUBMITs ----

// What is wrong with the SUBMIT `t` of the GSM text `text` to `number`:
// libosmocore's address of the number as TP-DA (international with a
// leading '+'), TP-PID `pid`, the text
// decoded from TP-UD by libosmocore.
std::string SubmitProblems(const Bytes& t, const char* number, const char* text, std::uint8_t pid = 0);

// ---- Notes and menus ----

// The timer of the note service's panel (child 2), or null (UI task).
TimerWidget* NoteTimer();
// The id of the menu server's highlighted row, 0 without a shown menu.
std::uint16_t MenuRow();
// Moves the menu's highlight to `row` by the down key (at most 20 rows).
bool MenuTo(std::uint16_t row);

// Moves the highlight to `row` and presses the left soft key ("Select").
bool MenuChoose(std::uint16_t row);
// The note that shows held: its time-out stopped, so that the note stays
// until ReleaseNote starts it again; false when no note with a running
// timer came. With `shown`, only once it holds too (called in the UI task).
bool HoldNote(const std::function<bool()>& shown = nullptr);
void ReleaseNote();

// ---- The UI task's sends ----

// Sees each message the UI task's comm manager sends (its header and
// payload), in the UI task, from SendTraceOn to SendTraceOff (both run in
// the UI task); the trace that was set before gets its codes as before.
using SendSeen = void (*)(const std::uint8_t* header, const std::uint8_t* payload);
void SendTraceOn(SendSeen seen);
void SendTraceOff();

// ---- Test files from the network ----

// An SMS-DELIVER of `text` from `number` with TP-DCS `dcs` arrives from the
// network: its test file written and its name put on the short-message
// port.
bool Deliver(std::ostringstream& problems, const char* name, const char* number, const char* text,
             std::uint8_t dcs = 0);
// A TPDU from the network as it is: its binary test file ("...raw")
// written and its name put on the short-message port.
bool DeliverRaw(std::ostringstream& problems, const char* name, const Bytes& tpdu);
// A cell broadcast page of 88 octets from the network: its binary test
// file written and its name put on the cell broadcast port.
bool BroadcastRaw(std::ostringstream& problems, const char* name, const Bytes& page);
// The test files written so far removed (the port reads each when its
// interrupt is served, so this waits for the end of the run).
void RemoveTestFiles();

// ---- Start ----

// The phone showing the registered idle screen (the golden that the
// environment variable `registered_env` names by its path), the host's
// listeners, the owner registered, the key time-out made long, so that only
// the test ends it, and the watch of SMS_TASK started.
void StartOnPhone(std::ostringstream& problems, const char* registered_env);

}  // namespace jvm_sms
