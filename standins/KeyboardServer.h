// Stand-in for the keyboard server (resource 0x0C): created by a test in one
// of its tasks, it answers the panel server's request 0x0E with 0x0F (status
// 0 unless the test changes it, or held until the test releases it), records
// the requests that reach it, and sends the key (0x0C00), keyboard state
// (0x0C02) and ready (0x0C10) indications the test asks for. Deleted by the
// [Device servers I] issue.
#pragma once

#include <cstdint>
#include <vector>

// Creates and registers the stand-in in the running task; null when it
// could not be registered.
void* keyboard_standin_create(std::uint16_t object);
// The same from a start table: the server is object 0x1B of the core high
// task.
constexpr std::uint16_t KEYBOARD_STANDIN_OBJECT = 0x1B;
void keyboard_standin_start(std::uint16_t object);
void keyboard_standin_delete();

// The status of the answer 0x0F; with `hold` the answer waits for
// keyboard_standin_release (from the stand-in's task).
void keyboard_standin_answer_set(std::uint8_t status, bool hold);
void keyboard_standin_release();

// Indications, sent from the stand-in's task: a key sub-block (event 0
// released, 1 pressed, 2 repeated, 3 released after a long press), a roller
// sub-block, the keyboard state in byte 3, ready.
void keyboard_standin_key(std::uint16_t key, std::uint8_t event);
void keyboard_standin_roller(std::uint8_t direction, std::uint8_t steps);
void keyboard_standin_state(std::uint8_t flags);
void keyboard_standin_ready();

// The message ids of the requests received.
std::vector<std::uint8_t> keyboard_standin_requests();
