// The dialog harness's phone with the message engine: MESSAGING_TASK with
// the engine's servers (group 32 as the phone has it), the engine's UI
// server alone of the UI task's group 29, the permanent memory and the file
// services of the run folder started before the groups. Optionally an
// object in MESSAGING_TASK runs the routines a test hands it, so that
// engine objects are made and used in their own task.
#pragma once

#include <cstdint>
#include <vector>

#include "cm_commgr.h"
#include "cm_group.h"

namespace engine_dialog_phone {

struct Options {
    // The note service in the UI task.
    bool notes = true;
    // More start entries of the UI task, and objects routed to it.
    std::vector<CM_StartEntry> ui_start;
    std::vector<std::uint16_t> ui_objects;
    // Members of the UI task's group 29 after the engine's UI server.
    std::vector<std::uint16_t> ui_group_more;
    // Run in the state-control task after the memory and file services
    // have started, before the groups.
    void (*before_groups)() = nullptr;
    // The routine object in MESSAGING_TASK (InMessaging).
    bool messaging_routines = false;
    // The test answers the send requests (request D) itself: the storage
    // engine keeps them without handing them to the MMS engine.
    bool scripted_sends = false;
};

// Runs `scenario` (in the harness's driving task) on that phone.
void Run(void (*scenario)(), const Options& options);

// Runs `routine` in MESSAGING_TASK and waits until it has run (the run's
// options asked for the routine object).
void InMessaging(void (*routine)());

}  // namespace engine_dialog_phone
