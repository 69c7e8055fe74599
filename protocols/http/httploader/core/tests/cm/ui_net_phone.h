// The phone on running tasks for end-to-end tests of a UI application
// against servers on this PC: the HTTP server and its stack in
// APPL_PROT_TASK (its two groups as the phone has them); the socket server,
// the panel server, the UI services (recorded), the test's own objects and
// a caller object in the UI task (their group); and a client task in which
// the test's scenario runs with the keyboard server and the settings
// stand-in, the permanent memory started. Every wait is bounded by a minute
// of phone time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "../../../tests/conn_client_task.h"
#include "os_hw.h"

namespace ui_net_phone {

constexpr os_task_id kUi = 28, kApplProt = 37, kClient = 29;
// The client task's keyboard server, settings stand-in and the object
// number a scenario gives the scripted WAP connection server.
constexpr std::uint16_t kKeyboard = 0x1B, kSettings = 0x41, kWapConn = 0x3C;
// The OS timer of the client task's framework timers.
constexpr os_timer_id kClientTimers = 136;

struct Config {
    // The client task's connection layer (made by the test with its names)
    // and the task's name.
    loader_test::ConnClientTask* client = nullptr;
    const char* clientTask = nullptr;
    // The class name of the caller object in the UI task.
    const char* callerClass = nullptr;
    // Objects the UI task's start table creates (before the caller) and
    // that join the UI task's group after its servers.
    std::vector<CM_StartEntry> uiStart;
    // Further objects of the UI task that are no members of its group (the
    // test creates them).
    std::vector<std::uint16_t> uiObjects;
};

// Starts the phone, runs `scenario` in the client task and stops the phone;
// 0 when the phone ran through.
int Run(const Config& config, void (*scenario)());

// Handles the client task's messages until `done` holds, looking again
// every 10 ticks; false after a minute of phone time.
bool Poll(const std::function<bool()>& done);

// Runs `action` in the UI task and waits until it has run.
void InUi(const std::function<void()>& action);

}  // namespace ui_net_phone
