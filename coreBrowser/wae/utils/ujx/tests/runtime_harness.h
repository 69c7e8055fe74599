// The browser's runtime on running phone tasks: the UI task (a test entry
// with the browser application stand-in, the view
// widget's framework timers), QN_WAE1_TASK with QnWae1Server made through its
// group by the state-control stand-in, and QN_TIMER1_TASK. A scenario runs
// in the UI task once the browser has started; every wait is bounded by a
// minute of phone time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "kernel_harness.h"

struct WapConnScript;

namespace brt {

constexpr os_task_id kUiTask = 28;
constexpr os_task_id kWaeTask = 39;
constexpr os_task_id kTimerTask = 40;
// Further test tasks a scenario may give entries.
constexpr os_task_id kTestTaskA = 2;
constexpr os_task_id kTestTaskB = 3;
// An OS timer of the UI task a scenario may start itself.
constexpr os_timer_id kUiTestTimer = 5;
// A second one, never handled: a scenario reads what is left of it.
constexpr os_timer_id kUiReferenceTimer = 6;

// Handles the UI task's messages until `done` holds, looking again every 10
// ticks; false when a minute of phone time passes first.
bool pump_until(const std::function<bool()>& done);
// Handles one message of the UI task (its own queue first).
void pump_one();

// Runs `work` on QN_WAE1_TASK (inside its dispatcher) and waits for it.
bool run_on_wae(const std::function<void()>& work);

// Phone memory blocks and heap blocks in use.
std::uint32_t live_blocks();

// What a running shell sets up (for scenarios without one): the message
// dispatcher enabled and `appContext` as context component 28, the client
// of the browser timers' framework timers. shell_stop disables the
// dispatcher again.
void shell_start(void* appContext);
void shell_stop();
// A framework object of the UI task that hands each framework timer expiry
// (event 0x1A1A) back to the browser timer of its user byte, as the
// browser application's panel does through its view widget.
void* timer_client();

struct Options {
    // Entries of the test tasks A and B (null: none).
    void (*taskA)() = nullptr;
    void (*taskB)() = nullptr;
    // The UI task's own OS timer word arrives at this hook (null: ignored).
    void (*uiTestTimer)() = nullptr;
    // The phone's network beside the browser: the socket server and the
    // WAP connection settings server (object 0x3C, answering with
    // `settings`) in the UI task, the HTTP server in APPL_PROT_TASK, so that
    // the browser's loads reach servers on 127.0.0.1.
    bool network = false;
    const WapConnScript* settings = nullptr;
};

// The exit code of the phone (0 when every check passed).
int run(void (*scenario)(), const Options& options = {});

}  // namespace brt
