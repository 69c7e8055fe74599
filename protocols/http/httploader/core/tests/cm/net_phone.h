// The phone on running tasks for tests against servers on this PC: the
// socket server in the UI task, the HTTP server and the SSL server stand-in
// in APPL_PROT_TASK, and a client task in which a
// scenario runs once the task groups have started. Every wait is bounded by
// a minute of phone time.
#pragma once

#include <cstdint>
#include <functional>

#include "os_hw.h"

namespace netphone {

constexpr os_task_id kClientTask = 29;  // its objects' numbers lie in 0x128..0x131

// Starts the phone, runs `scenario` in the client task and stops the phone;
// 0 when the phone ran through.
int run(void (*scenario)());
// The same with another bound on the whole run (benchmarks run long).
int run(void (*scenario)(), std::uint32_t timeoutMs);

// As run, with the permanent memory started in the client task before any
// other task runs (the idle task's order on the phone), so that the
// loader's stores see it from their start; it is not stopped at the end, as
// when the emulator is killed.
int run_with_storage(void (*scenario)());

// Handles the client task's messages (its own queue first) until `done`
// holds, looking again every 10 ticks; false after a minute of phone time.
bool poll(const std::function<bool()>& done);

// Runs `f` on APPL_PROT_TASK (through the HTTP server's message hook) and
// waits for it.
bool on_server(std::function<void()> f);

// A TCP listener on 127.0.0.1 at a port the system picks (`port`).
int listen_on_loopback(std::uint16_t* port);

}  // namespace netphone
