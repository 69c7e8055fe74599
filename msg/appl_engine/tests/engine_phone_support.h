// The message engine on a kernel of its own: MESSAGING_TASK and the UI task
// on their own entries, start tables and timers, a driver in the
// state-control task's place that creates and activates the groups holding
// the four servers (group 32 as the phone has it, and of group 29 only
// 0xD8), as the phone's start does, and deactivates and deletes them as
// power-off does.
//
// A test object in each of the two tasks runs the routines the driver sends
// it, so that every engine object is made, used and deleted in its own
// task; each routine answers the driver when done, and the driver waits
// for the answers (the harness bounds the whole run).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cm_group.h"
#include "os.h"

namespace engine_phone {

constexpr os_task_id kMessagingTask = 42;
constexpr os_task_id kUiTask = 28;
constexpr os_task_id kDriverTask = CM_MTC_TASK;
// Object numbers the phone leaves unused, routed to the two tasks here.
constexpr std::uint16_t kMessagingRoutines = 0x3F0;
constexpr std::uint16_t kUiRoutines = 0x3F1;
// A number of the UI task for a scenario's own framework object (a peer
// of the engine's resources).
constexpr std::uint16_t kUiPeer = 0x3F2;
// The driver's words: a routine done; 1001 and up are the scenario's own.
constexpr SimWord kRoutineDone = 1000;

// What the engine traced, with the task that traced it; the lock also
// serves the scenario's own records of what ran where.
struct Line {
    os_task_id task;
    std::string text;
};
std::mutex& Lock();
std::vector<Line> Lines(const char* containing);
// The lines of the engine servers with `what` traced in `task`.
std::vector<std::string> ServerLines(const char* what, os_task_id task);

// The driver's side: waits for its word (any other fails the case), runs a
// routine in a task and waits until it is done.
void WaitFor(SimWord word);
void RunIn(std::uint16_t routines, void (*routine)());
void NoRoutine();

// The two groups created and activated, their completion reached in both
// tasks; deactivated and deleted.
struct Groups {
    CM_Group* messaging;
    CM_Group* ui;
};
Groups StartGroups();

// Runs `driver` in the state-control task's place beside the two tasks;
// the driver ends the run (kt::finish). Returns the run's result.
int RunPhone(void (*driver)());

}  // namespace engine_phone
