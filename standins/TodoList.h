// Stand-in for the to-do list todo_sablyApplication (object 0xA1), until it
// is built: created with its owner (one at a time), it records the start
// event 0x8700 and ends: it sends its owner 0x8701 with a pointer to the
// 32-bit exit code a test set (2 by default, the note list left) and frees
// itself. A test may hold the end until it ends the list itself, and may
// refuse the creation as when an instance already lives.
#pragma once

#include <cstdint>

constexpr std::uint16_t TODO_STANDIN_OBJECT = 0xA1;
constexpr std::uint16_t TODO_STANDIN_START = 0x8700;  // from the owner, no argument
constexpr std::uint16_t TODO_STANDIN_EXIT = 0x8701;   // to the owner: (const std::uint32_t* exit code)

// Creates the to-do list with the object number (0: a free one) and the
// owner; null while one lives (or while a test refuses creations).
void* todo_sablyApplication_create(unsigned long object, void* owner);

// ---- Test view ----
// The exit code of the next ends (default 2).
void todo_standin_exit_code(std::uint32_t code);
// Whether the list waits after 0x8700 until todo_standin_end (default no).
void todo_standin_hold(bool hold);
// Whether creations are refused (default no).
void todo_standin_refuse(bool refuse);
// Ends the living list that holds with the exit code set; in the UI task.
// False without one.
bool todo_standin_end();
// Whether a list lives; the number of start events all lists received.
bool todo_standin_living();
unsigned todo_standin_starts();
// Back to the defaults, with the counts cleared (a living list stays).
void todo_standin_reset();
