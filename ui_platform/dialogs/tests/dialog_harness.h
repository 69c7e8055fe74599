// The common dialogs on a running UI task: the panel server with the UI
// services, the keyboard server in the driving task, and a test caller
// object in the UI task that creates dialogs, sends them requests and
// records every event a dialog sends it. The test body runs in the driving
// task; what must happen in the UI task goes there with InUi and has run
// when InUi returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cm_commgr.h"
#include "cm_group.h"
#include "dialog_frame.h"
#include "ooc.h"
#include "os.h"

namespace kt {
struct Tables;
}

namespace dialog_test {

// An event a dialog sent to the caller, with the dialog's frame as it was
// then (when the test named the dialog to watch).
struct Result {
    std::uint16_t event;
    OocWord a1, a2, a3;
    std::uint8_t state;        // dialog state
    std::uint8_t panel_state;  // SM_PANEL_*
};

// The caller object in the UI task: the `caller` argument of the dialogs'
// create functions. A handler of the test's may answer an event in the UI
// task (inside the dialog's send).
void* Caller();
void OnResult(std::function<void(const Result&)> handler);
// The dialog whose frame the results record.
void Watch(const void* dialog);

// Runs `scenario` in the driving task of a phone started with the panel
// server, the UI services and the caller.
void Run(void (*scenario)());
// The same on a phone to whose tables `more` adds a program's tasks and
// timers; the idle task does not resume those tasks (a task of the
// scenario does, once the phone it needs is there).
void Run(void (*scenario)(), void (*more)(kt::Tables&));
// The same with the run's bound (the default 90 s) for a phone with slower
// parts beside the UI task, such as the simulated SIM card.
void Run(void (*scenario)(), void (*more)(kt::Tables&), std::uint32_t timeout_ms);

// What a phone of the next Run has beyond the dialogs' own parts (for a
// program whose dialogs stand on servers of other tasks); empty by default
// and cleared by each Run.
struct PhoneExtras {
    // UI task start entries: an entry for one of the harness's own objects
    // takes its place, the others are added.
    std::vector<CM_StartEntry> ui_start;
    // Object numbers routed to another task than the harness gives them.
    std::vector<std::pair<std::uint16_t, os_task_id>> routes;
    // Groups created and activated in this order after the test group,
    // each with its id; the test group's start completes once all have.
    std::vector<std::pair<std::uint32_t, const CM_GroupInfo*>> groups;
    // Tasks the state-control task resumes before it starts the groups
    // (a program's tasks that the groups need running).
    std::vector<os_task_id> resume;
    // The terminal's target state the groups' members read (0: the UI
    // scenario's own).
    std::uint8_t target_state = 0;
    // Run in the state-control task before the groups start (the services
    // the groups' members stand on).
    void (*before_groups)() = nullptr;
};
void UsePhoneExtras(PhoneExtras extras);

// Runs `action` in the UI task and waits until it has run and the UI task
// is idle again.
void InUi(const std::function<void()>& action);
// As InUi, and `meanwhile` runs in the driving task once the action is on
// its way: what it sends the UI task waits behind the action (and behind
// what the action leaves in the UI task's own queue).
void InUiWith(const std::function<void()>& action, const std::function<void()>& meanwhile);
// The text of a text editor panel's model, read in the UI task: `find`
// (run there) gives the panel; empty without one.
std::u16string EditorPanelText(const std::function<void*()>& find);
// Rounds through the UI task until it is idle.
void Settle();
// A key pressed and released through the keyboard server, then Settle.
void Key(std::uint16_t key);
// Settles until `until` holds (checked between rounds, the UI task idle):
// `rounds` rounds, then a kernel tick of waiting with the phone idle before
// each further round, up to a minute of the phone's time; false when it
// never held. `file` and `line` are the caller's, for a time-out's report
// (ScenarioWait).
bool SettleUntil(const std::function<bool()>& until, int rounds = 20,
                 const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
// Waits one kernel tick with the driving task blocked (the phone's timers
// run meanwhile).
void Tick();

// A wait of the scenario: while it lives, a run that runs out of time
// reports it (where it waits, the ticks waited, what it waits for) beside
// the scenario's own report. On a loaded machine a minute of the phone's
// time can outlast the run's bound, so that a wait that never holds ends
// as a time-out before its check could say what failed. SettleUntil makes
// one; a scenario's own waiting loop makes one and counts its ticks with
// Ticked. The innermost one is reported.
class ScenarioWait {
public:
    explicit ScenarioWait(const char* what = "", const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
    ~ScenarioWait();
    ScenarioWait(const ScenarioWait&) = delete;
    ScenarioWait& operator=(const ScenarioWait&) = delete;
    void Ticked();

private:
    int depth_;
};
// What the scenario reports when its run runs out of time, after the wait
// it was in: the phone's state as it wants it seen, written to stderr
// (kt::on_timeout: on the main thread beside the phone's tasks, reading
// only). Cleared by each Run.
void OnTimeoutReport(void (*report)());

// Results so far, and clearing them.
std::vector<Result> Results();
void ClearResults();
// Events of the results, in order.
std::vector<std::uint16_t> Events();

// Phone memory blocks in use (pool and heap).
unsigned LiveBlocks();

// The open panel of a dialog, or null.
void* PanelOf(const void* dialog);
// A child widget of the dialog's open panel by widget id, or null.
void* ChildOf(const void* dialog, std::uint16_t id);
// A dialog of class `cls` among the UI task's dynamic objects, or null; in
// the UI task (of any phone that gives the dialogs those numbers).
void* DialogOfClass(const OocClass* cls);

}  // namespace dialog_test
