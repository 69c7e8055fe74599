// The phonebook server in a task of its own beside the dialogs' harness
// phone, on a fresh permanent memory, and a client that writes contacts
// through the server's write request: for the contacts applications' tests
// that meet the real server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kernel_harness.h"
#include "pb_server.h"

namespace pb_test_phone {

constexpr os_task_id kPndTask = 27;

// The harness's extras for the server: its objects routed to its task, its
// group, the task resumed, the permanent memory made anew and the
// collation of the language pack before the groups start.
void AddTo(dialog_test::PhoneExtras& x);
// The server's task for dialog_test::Run.
void PndTask(kt::Tables& t);

// The server made in the UI task itself, for a harness phone without the
// server's task (UI task): the collation, its memory tables anew, the
// server created, ready and started.
void ServerInUiTask();

// Once the phone runs (test thread): the writer registered in the UI task,
// the server waited for, the phone memory switched on as the security
// server's report would (no security server runs here).
void Up();
// The phone of the tests that run the phonebook's applications: the
// server's task and the settings' stand-in at `settings` routed to the UI
// task; `body` runs once `up` (the test's own preparation, which calls
// UiUp and Up) holds without a fatal failure, then `down` (may be null).
void OnPhone(void (*up)(), void (*body)(), void (*down)() = nullptr, std::uint16_t settings = 0x41);
// In the UI task: the settings' stand-in made at `settings`, the idle
// screen's editor started once, the settings store reset.
void UiUp(std::uint16_t settings = 0x41);
// The writer's connection (UI task), for other requests of a test.
ConnLayer* Writer();

struct Entry {
    std::u16string name, number;  // no number: none written
};
// Each entry written until the server takes it (status 46 while the
// memories start), one at a time; a refusal otherwise fails the test.
void Write(const std::vector<Entry>& entries, std::uint8_t memory = PB_MEM_PHONE);

}  // namespace pb_test_phone
