/*
 * Carries functions from the test's host thread to the phone's UI task as the argument of a
 * framework event. Use copies the task's start table and replaces the creator of the browser
 * settings entry, so that the runner object is registered while the task starts. Post sends the
 * address of a heap-allocated UiCall, RunCall executes it on the UI task, and the host polls its
 * done flag before freeing it.
 */
#include "ui_task_runner.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "brsett.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "jvm_driver.h"
#include "tasks.h"

namespace jvm_ui_runner {

struct UiCall {
    std::function<void()> call;
    // Set after the call has returned; a host that reads true also sees what the call wrote.
    std::atomic<bool> done{false};
};

namespace {

std::uint16_t g_runEvent = 0;
void (*g_alsoAtStart)() = nullptr;

OocWord RunCall(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* c = reinterpret_cast<UiCall*>(a1);
    c->call();
    c->done.store(true);
    return 0;
}

// Use writes one event number into this row, the subscription list and g_runEvent, so that
// posting, subscribing and dispatching agree.
OocEvent g_runnerEvents[] = {{0, RunCall}, {0, nullptr}};
OocClass g_runnerClass = {&g_runnerClass, &ConnLayer_Class, g_runnerEvents, 1, sizeof(ConnLayer), nullptr};
ConnLayer g_runner;
std::uint16_t g_runEvents[] = {0, 0};
const std::uint16_t* const kRunSubscriptions[] = {g_runEvents, nullptr};

// The browser settings application's entry of the UI task's start table:
// the application, then the runner beside it.
void SettingsAndRunner(std::uint16_t object) {
    BrowserSett_Create(object);
    g_runner = ConnLayer{&g_runnerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_runner, 0, 0) != 0) CM_ComMgr_SetSubscriptions(&g_runner, kRunSubscriptions);
    if (g_alsoAtStart) g_alsoAtStart();
}

std::vector<CM_StartEntry> g_ui_start;

}  // namespace

void Use(const char* className, std::uint16_t event) {
    g_runnerClass.name = className;
    g_runEvent = g_runnerEvents[0].id = g_runEvents[0] = event;
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) {
        g_ui_start.push_back(*e);
        if (e->object == BROWSER_SETT_OBJECT) g_ui_start.back().create = SettingsAndRunner;
    }
    // The null creator ends the table. The pointer is taken after the last push_back, because
    // growing the vector moves its elements.
    g_ui_start.push_back({0, 0, nullptr});
    tasks::ui_task_start_table_use(g_ui_start.data());
}

void AlsoAtStart(void (*made)()) { g_alsoAtStart = made; }

UiCall* Post(std::function<void()> call) {
    auto* c = new UiCall;
    c->call = std::move(call);
    constexpr std::uint16_t kOneArgument = 1 << 14;
    if (ui_event_post_from_host(kOneArgument | g_runEvent, reinterpret_cast<SimWord>(c), 0, 0) != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

bool Ran(const UiCall* call) { return call->done.load(); }

void Free(UiCall* call) { delete call; }

bool OnUiTask(std::function<void()> call, int waitMs) {
    UiCall* c = Post(std::move(call));
    if (!c) return false;
    // After a timeout the call is not freed: the posted event still carries its address, and
    // RunCall may yet use it.
    if (!JvmWaitFor([c] { return Ran(c); }, waitMs)) return false;
    Free(c);
    return true;
}

}  // namespace jvm_ui_runner
