// A one-task phone for the card path: task X hosts the real card reader
// server (object 0x51, resource 0x4C) and runs the test's script, whose
// objects register there with free object numbers; the permanent memory
// manager runs beside it on a fresh folder. Messages between the task's own
// objects travel through its local queue, which settle() drains. The
// script's checks run in the phone's child process; run() answers 0 when
// all passed.
#pragma once

#include <cstdint>

namespace wcp {

int run(void (*script)());
// Delivers everything waiting in the task's local queue (answers of the
// card reader included) until it is empty.
void settle();
// Phone memory blocks in use.
std::uint32_t live_blocks();

}  // namespace wcp
