// The note service (NoteApp, object 0x70): pop-up notes shown one at a time
// in arrival order, each in its own panel; the owner is told how its note
// ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ui_services.h"

constexpr std::uint16_t NOTE_COMMAND_FIRST = 66;
constexpr std::uint16_t NOTE_COMMAND_SECOND = 144;
constexpr std::uint16_t NOTE_FINISHED = 0x0041;

extern const OocClass NoteApp_Class;

// Start-table creation (object 0x70).
void NoteApp_create(std::uint16_t object);
void* NoteApp_object();

// ---- Test view ----
// What the service did: "open", "command 66 V", "command 144 V", "close",
// "notice 41 R1 R2", "pass C", "withdrawn", "dropped C".
std::vector<std::string> NoteApp_log();
void NoteApp_log_clear();
void NoteApp_log_hook_set(void (*hook)());
// Notes queued (the shown one included); the state (1 closing, 2 shown).
unsigned NoteApp_queued();
std::uint8_t NoteApp_state();
