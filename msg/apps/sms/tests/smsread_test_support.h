// What the reader's phone tests share: the reader under test, its results
// as the owner (the caller of the dialogs' harness) received them, its
// panel commands, and the waits on its states and timer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "smsread_app.h"
#include "smsread_servers.h"

namespace smsread_test {

struct Outcome {
    std::uint16_t event = 0;
    std::uint8_t answer = 0;
    std::u16string header;
    bool with_message = false;
    std::u16string message_text;
};

struct Command {
    std::uint16_t code;
    OocWord a1, a2, a3;
};

extern smsreadApplication* g_reader;
// Set: the owner ends the reader from inside its result handler.
extern bool g_end_in_handler;
// Set: every result is freed with smsread_result_free, as the callers
// written for the single result record do.
extern bool g_free_as_stored;

// Servers reset, results and commands cleared, the results' handler set.
void Begin();
// Creates the reader (owner: the harness's caller) and sends `event` with
// `record`.
void Start(std::uint16_t event, const void* record);
std::vector<Outcome> Outcomes();
std::vector<std::uint16_t> ItemReports();
std::vector<Command> Commands();
void ClearCommands();
// The reader in `state` (bounded wait).
::testing::AssertionResult InState(std::uint8_t state);
// The message panel open and filled.
::testing::AssertionResult Shown();
// The reader freed (bounded wait).
::testing::AssertionResult Gone();
// Waits for the reader's timer to run for `purpose`, then sends its
// expiry.
::testing::AssertionResult Expire(std::uint8_t purpose);
// The text of the reader's current item, its header.
std::u16string ItemText();
std::u16string Header();
std::u16string U(const void* text);

}  // namespace smsread_test
