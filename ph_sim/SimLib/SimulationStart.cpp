#include "SimulationStart.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimDisplayPort.h"
#include "SimEncoders.h"
#include "SimMms.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"
#include "SimUiManager.h"
#include "SimUrlLoading.h"
#include "host/fatal.h"
#include "host/thread.h"

namespace {

std::atomic<std::uint8_t> g_phoneStarted{0};
std::atomic<SimPhoneEntry> g_phoneEntry{nullptr};
std::atomic<SimCallbackTable*> g_table{nullptr};

// Bounds of the start's waits: each logs when it runs out and goes on.
constexpr std::uint32_t kThreadsWaitMs = 30000;
constexpr std::uint32_t kStartWarnMs = 10000;
// How long a shutdown waits for the start to reach a point where it can stop.
constexpr std::uint32_t kStopWaitMs = 30000;
constexpr std::size_t kPropertyBytes = 256;

// Where the start and the shutdown meet. The start runs from SimulationInit
// to the end of SimMainSetup (or of the host-only start); a shutdown asked
// for meanwhile stops it at the next point where it can stop and waits for
// that, so that no state is reported after the shutdown's state 3.
struct StartControl {
    std::mutex m;
    std::condition_variable changed;
    bool starting = false;
    bool stopRequested = false;
    bool shutDown = false;  // a shutdown has been taken on ...
    bool shutdownDone = false;  // ... and has ended
    unsigned shutdowns = 0;
};

// Never destroyed: the phone's threads may still start or stop at exit.
StartControl& Control() {
    static StartControl* control = new StartControl;
    return *control;
}

// The simulation thread, and a thread inside the shutdown.
thread_local bool t_startThread = false;
thread_local bool t_inShutdown = false;

void StartBegin() {
    StartControl& c = Control();
    std::lock_guard<std::mutex> lock(c.m);
    if (!c.shutDown) c.starting = true;
}

void StartEnd() {
    StartControl& c = Control();
    {
        std::lock_guard<std::mutex> lock(c.m);
        c.starting = false;
    }
    c.changed.notify_all();
}

// Every way out of the start ends it.
struct StartScope {
    StartScope() = default;
    StartScope(const StartScope&) = delete;
    StartScope& operator=(const StartScope&) = delete;
    ~StartScope() { StartEnd(); }
};

// A point where the start can stop: true when a shutdown asks it to.
bool StopHere(const char* where) {
    if (!SimStopRequested()) return false;
    SimTraceWrite((std::string("SimMainSetup: the start stops for the shutdown ") + where + "\n").c_str());
    return true;
}

// Waits until the task starter has created the threads of the tasks
// registered so far; a starter that takes too long is logged and the start
// goes on.
void WaitForThreads(const char* what) {
    if (SimTaskStarterWaitCreated(kThreadsWaitMs)) return;
    std::fprintf(stderr, "R740: the threads of %s were not created within %u s; the start goes on\n", what,
                 kThreadsWaitMs / 1000);
    SimTraceWrite((std::string("SimMainSetup: threads of ") + what + " not created in time\n").c_str());
}

// Waits for the phone's start notice; false when a shutdown stopped the wait.
// A phone that keeps us waiting is logged every 10 s.
bool WaitForPhone() {
    StartControl& c = Control();
    std::uint32_t waited = 0;
    std::unique_lock<std::mutex> lock(c.m);
    for (;;) {
        const bool ended = c.changed.wait_for(lock, std::chrono::milliseconds(kStartWarnMs),
                                              [&] { return c.stopRequested || SimIsPhoneStarted(); });
        if (ended) return !c.stopRequested;
        waited += kStartWarnMs;
        lock.unlock();
        std::fprintf(stderr, "R740: still waiting for the phone to start (%u s)\n", waited / 1000);
        SimTraceWrite("SimMainSetup: still waiting for the phone to start\n");
        lock.lock();
    }
}

// Without the phone software: the host side alone reports the device running.
void HostOnlyStart() {
    StartScope scope;
    if (StopHere("before the host-only start")) return;
    CBrowserManager* manager = SimBrowserManagerGet();
    if (!manager->HasBrowser()) manager->AddBrowser(0);
    SimMarkPhoneStarted();
    DeviceStateSet(SIM_DEVICE_RUNNING);
}

// The proxy properties only when given: their defaults would overwrite the
// proxy the user keeps in the phone's settings at every start.
void ApplyBrowserSettings() {
    for (const char* name : {"UseHTTPProxy", "HttpProxy", "WapIsCacheEnabled"}) {
        const bool proxy = std::strcmp(name, "WapIsCacheEnabled") != 0;
        if (proxy && !SimConfigGet()->IsGiven(name)) continue;
        char text[kPropertyBytes] = {};
        if (SimConfigGet()->GetString(name, text, sizeof text) != 0) continue;
        if (text[0] != '\0') SimBrowserManagerGet()->SetProperty(name, text);
    }
}

bool StartsWith(const char* text, const char* prefix) {
    return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

void OpenStartUrl() {
    SimCommandLine* commandLine = SimCommandLineGet();
    if (!commandLine || !commandLine->startUrl || commandLine->startUrl[0] == '\0') return;
    static char url[SIM_URL_BYTES];
    if (!SimStartUrlForm(commandLine->startUrl, url, sizeof url)) {
        SimTrace("SimMainSetup: start URL too long, not opened");
        return;
    }
    SimLoadUrl(url);
}

}  // namespace

void SimPhoneEntrySet(SimPhoneEntry entry) { g_phoneEntry.store(entry); }

std::uint8_t SimulationInit() {
    SimDisplayPortHandlersSet();
    StartBegin();
    SimEncodersStart();
    SimLogFolderInit();
    SimIniSettingsRead();
    // The state set before the log could be on (initialised).
    SimDeviceStateLog(DeviceStateGet());
    SimTrace("SimulationInit");
    return SimUIUseNative() ? 1 : 0;
}

void SimulationThread() {
    t_startThread = true;
    SimPhoneEntry entry = g_phoneEntry.load();
    if (!entry) {
        HostOnlyStart();
        return;
    }
    // The phone's threads run until the process ends; its exit must not tear
    // down the tables they use.
    host::exit_without_teardown();
    static char program[] = "R740_em";
    static char* argv[] = {program, nullptr};
    entry(1, argv);
}

int KavoDLLInit(SimCallbackTable* table) {
    SimTrace("KavoDLLInit");
    SimTaskStarterStart();
    g_table.store(table);
    table->words[SIM_CALLBACK_CALL_SLOT] = reinterpret_cast<SimWord>(&SimCallTrampoline);
    const auto* cell = reinterpret_cast<const SimCallFunction*>(table->words[SIM_CALLBACK_INIT_LIST]);
    SimPhoneCall(*cell, 0);
    return 0;
}

SimCallbackTable* SimCallbackTableGet() { return g_table.load(); }

SimWord SimPhoneCall(SimCallFunction function, SimWord argument) {
    SimCallbackTable* table = g_table.load();
    if (!table || table->words[SIM_CALLBACK_CALL_SLOT] == 0) return SimCallTrampoline(function, argument);
    auto slot = reinterpret_cast<SimCallSlot>(table->words[SIM_CALLBACK_CALL_SLOT]);
    return slot(function, argument);
}

void KavoMain() {
    SimTaskSetMainStarted();
    SimTrace("KavoMain: Status: %d tasks, %d semaphores, %d mailboxes, %d HWs\n", SimTaskCount(),
             SimSemaphoreCount(), SimMailboxCount(), SimHWCount());
    SimMainSetup();
    for (;;) host::sleep_ms(1000);
}

void SimMainSetup() {
    StartScope scope;
    SimKeyboardMailboxCreate();
    const bool standard = SimUIUseStandard();
    // The native UI paints in the emulator's own window. A start without the
    // window encodes the display as the standard UI does instead: the host
    // gets the frames, and so does the command port's peer when the port is
    // open.
    const bool window = SimWindowShowsDisplay();
    if (standard || (SimUIUseNative() && !window)) SimUiManagerGet()->AddUI(SIM_UI_STANDARD);
    if (window) SimUiManagerGet()->AddUI(SIM_UI_NATIVE);
    SimBrowserManagerGet()->AddBrowser(0);
    CCommManager_Configure(standard, SimUiManagerGet(), SimBrowserManagerGet());
    CCommManager_Start();
    if (standard) CCommManager_StartReceiveThread(CCommManager_CommandPort());
    SimParentWatchdogStart(SimParentWatchdogGet());
    // Up to here nothing of the phone runs: a shutdown stops the start before
    // the phone's tasks get their threads.
    if (StopHere("before the phone's tasks start")) return;

    SimTaskStarterSignal();
    WaitForThreads("the phone-side tasks");
    SimHandle mainTask = 0;
    const SimResult ret = OSTaskCreate("sim_main_task", SimMainTask, 6, 60000, TASK_STATUS_READY, &mainTask);
    HOST_ASSERT(ret == SIM_OK);
    WaitForThreads("sim_main_task");
    SimTraceSetMainTaskThreadId(SimTaskThreadId(mainTask));

    CCommManager_PhoneStarting();
    if (!WaitForPhone()) {
        StopHere("while the phone starts");
        return;
    }
    CCommManager_PhoneStarted();
    if (StopHere("after the device runs")) return;
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    ApplyBrowserSettings();
    OpenStartUrl();
    host::Thread poller;
    if (poller.start("SimMmsInboxPoller", SimMmsInboxPoller)) poller.detach();
}

void SimMainTask(SimWord parameter) { CCommManager_ProcessMessagesThread(parameter); }

bool SimStartUrlForm(const char* url, char* out, std::size_t size) {
    if (!url || !out || size == 0) return false;
    if (StartsWith(url, "http://") || StartsWith(url, "https://") || StartsWith(url, "file://")) {
        if (std::strlen(url) >= size) return false;
        std::snprintf(out, size, "%s", url);
        return true;
    }
    if (StartsWith(url, "www.")) {
        const int n = std::snprintf(out, size, "http://%s", url);
        return n >= 0 && static_cast<std::size_t>(n) < size;
    }
    // A relative path names a file of the current folder; a drive path
    // (C:\...) is kept as it is.
    const bool drive = std::isalpha(static_cast<unsigned char>(url[0])) && url[1] == ':';
    if (url[0] != '/' && !drive) {
        char folder[SIM_URL_BYTES];
        if (!::getcwd(folder, sizeof folder)) return false;
        const std::string path = std::string(folder) + "/" + url;
        return SimPathToFileUrl(out, size, path.c_str()) != nullptr;
    }
    return SimPathToFileUrl(out, size, url) != nullptr;
}

namespace {

std::mutex& ShutdownStepLock() {
    static std::mutex* lock = new std::mutex;  // never destroyed
    return *lock;
}

std::vector<SimShutdownStep>& ShutdownSteps() {
    static auto* steps = new std::vector<SimShutdownStep>;  // never destroyed
    return *steps;
}

// The steps run without the lock: a step may add another for the next
// shutdown.
void RunShutdownSteps() {
    std::vector<SimShutdownStep> steps;
    {
        std::lock_guard<std::mutex> lock(ShutdownStepLock());
        steps = ShutdownSteps();
    }
    for (SimShutdownStep step : steps) step();
}

}  // namespace

void SimShutdownStepAdd(SimShutdownStep step) {
    if (!step) return;
    std::lock_guard<std::mutex> lock(ShutdownStepLock());
    std::vector<SimShutdownStep>& steps = ShutdownSteps();
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

void SimShutdown() {
    StartControl& c = Control();
    // A shutdown re-entered from its own reports (a listener that shuts down).
    if (t_inShutdown) return;
    bool late = false;
    {
        std::unique_lock<std::mutex> lock(c.m);
        if (!c.shutDown) {
            c.stopRequested = true;
            c.changed.notify_all();
            // The start's own thread cannot wait for itself.
            if (!t_startThread)
                late = !c.changed.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                           [&] { return !c.starting || c.shutDown; });
        }
        if (c.shutDown) {
            // Another thread has taken it on: returns once it is done.
            c.changed.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [&] { return c.shutdownDone; });
            return;
        }
        c.shutDown = true;
        ++c.shutdowns;
    }
    if (late) {
        std::fprintf(stderr, "R740: the start did not stop within %u s; shutting down anyway\n",
                     kStopWaitMs / 1000);
        SimTraceWrite("SimShutdown: the start did not stop in time\n");
    }
    t_inShutdown = true;
    RunShutdownSteps();
    // The phone's stores are written back before the host hears of the end
    // (it may end the process then), and again for what the end itself
    // stored.
    SimPhone().storageCheckpoint();
    CCommManager_Shutdown();
    SimPhone().storageCheckpoint();
    SimHost().windowClose();
    t_inShutdown = false;
    {
        std::lock_guard<std::mutex> lock(c.m);
        c.shutdownDone = true;
    }
    c.changed.notify_all();
}

bool SimStopRequested() {
    StartControl& c = Control();
    std::lock_guard<std::mutex> lock(c.m);
    return c.stopRequested;
}

unsigned SimShutdownCount() {
    StartControl& c = Control();
    std::lock_guard<std::mutex> lock(c.m);
    return c.shutdowns;
}

std::uint8_t SimIsPhoneStarted() { return g_phoneStarted.load(); }
void SimMarkPhoneStarted() {
    StartControl& c = Control();
    {
        std::lock_guard<std::mutex> lock(c.m);
        g_phoneStarted.store(1);
    }
    c.changed.notify_all();
}

std::uint8_t SimIsOnTop() {
    std::uint8_t onTop = 0;
    return SimConfigGet()->GetBool("ontop", &onTop) == 0 ? onTop : 0;
}

char* SimModelNameCopy(char* buffer) {
    if (!buffer) return nullptr;
    std::memcpy(buffer, "R740", 5);
    return buffer;
}

void SimStartupRun() {
    SimTaskStarterStart();
    SimTaskSetMainStarted();
    SimTaskStarterSignal();
}

void SimulationStartResetForTest() {
    g_phoneStarted.store(0);
    StartControl& c = Control();
    std::lock_guard<std::mutex> lock(c.m);
    c.starting = false;
    c.stopRequested = false;
    c.shutDown = false;
    c.shutdownDone = false;
    c.shutdowns = 0;
}
