// The phonebook as the SMS applications' tests meet it: the phonebook
// server in a task of its own beside the dialogs' harness phone, on a fresh
// permanent memory holding the test's contacts (written through its write
// request), the settings the browser reads its list view and language
// from, and the real phonebook browser driven as its list panel notifies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "mbr_browser.h"
#include "pb_test_phone.h"

namespace sms_pb {

using pb_test_phone::Entry;

// The settings' stand-in's object (routed to the UI task).
constexpr std::uint16_t kSettingsObject = 0x41;

// The phone's extras for the phonebook: its server's task, group and
// permanent memory, the settings' route.
void AddTo(dialog_test::PhoneExtras& x);
// dialog_test::Run on such a phone.
void Run(void (*scenario)());
// Once the phone runs (test thread): the settings' stand-in made, the
// server waited for, `contacts` written, the phone's contacts made the
// memory in use.
void Up(const std::vector<Entry>& contacts);

// The running browser (not one held by Hold), or null; UI task.
mbrApplication* Browser();
// Test thread:
bool There();
// Its list shown and waiting for the user.
bool Idle();
// The highlighted row's name (and location).
std::u16string Highlighted(std::int16_t* location = nullptr);
// A notification of the list panel (MBR_NTF_*), as the panel gives it.
void Key(std::uint16_t code);
// Once the list is idle, the highlight moved down to the entry named
// `name`, which then gets `code`: true when it was found.
bool Pick(const std::u16string& name, std::uint16_t code = MBR_NTF_SELECT, std::int16_t* location = nullptr);
// The list start record of the running browser (zeroed without one).
MbrListStart StartRecord();
// A browser of the test's own (created, not started) makes the next owner's
// creation fail; released, it is ended and gone.
void Hold(bool busy);

}  // namespace sms_pb
