#include "SimulationStart.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "SimBrowserManager.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimDisplayPort.h"
#include "SimEncoders.h"
#include "SimOS.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"
#include "SimUiManager.h"
#include "SimUrlLoading.h"
#include "host/fatal.h"
#include "host/thread.h"

namespace {

std::atomic<std::uint8_t> g_phoneStarted{0};
std::atomic<unsigned> g_shutdowns{0};
std::atomic<SimPhoneEntry> g_phoneEntry{nullptr};
std::atomic<SimCallbackTable*> g_table{nullptr};

constexpr std::uint32_t kStarterPauseMs = 1000;
constexpr std::uint32_t kMainTaskPauseMs = 50;
constexpr std::uint32_t kStartPollMs = 100;
constexpr std::uint32_t kStartWarnMs = 10000;
constexpr std::size_t kPropertyBytes = 256;

// Without the phone software: the host side alone reports the device running.
void HostOnlyStart() {
    CBrowserManager* manager = SimBrowserManagerGet();
    if (!manager->HasBrowser()) manager->AddBrowser(0);
    SimMarkPhoneStarted();
    DeviceStateSet(SIM_DEVICE_RUNNING);
}

void ApplyBrowserSettings() {
    for (const char* name : {"UseHTTPProxy", "HttpProxy", "WapIsCacheEnabled"}) {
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

void WaitForPhone() {
    std::uint32_t waited = 0;
    while (!SimIsPhoneStarted()) {
        host::sleep_ms(kStartPollMs);
        waited += kStartPollMs;
        if (waited % kStartWarnMs == 0) {
            std::fprintf(stderr, "R740: still waiting for the phone to start (%u s)\n", waited / 1000);
            SimTraceWrite("SimMainSetup: still waiting for the phone to start");
        }
    }
}

}  // namespace

void SimPhoneEntrySet(SimPhoneEntry entry) { g_phoneEntry.store(entry); }

std::uint8_t SimulationInit() {
    SimDisplayPortHandlersSet();
    SimEncodersStart();
    SimLogFolderInit();
    SimIniSettingsRead();
    SimTrace("SimulationInit");
    return SimUIUseNative() ? 1 : 0;
}

void SimulationThread() {
    SimPhoneEntry entry = g_phoneEntry.load();
    if (!entry) {
        HostOnlyStart();
        return;
    }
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
    SimKeyboardMailboxCreate();
    const bool standard = SimUIUseStandard();
    if (standard) SimUiManagerGet()->AddUI(SIM_UI_STANDARD);
    if (SimUIUseNative()) SimUiManagerGet()->AddUI(SIM_UI_NATIVE);
    SimBrowserManagerGet()->AddBrowser(0);
    CCommManager_Configure(standard, SimUiManagerGet(), SimBrowserManagerGet());
    CCommManager_Start();
    if (standard) CCommManager_StartReceiveThread(CCommManager_CommandPort());
    SimParentWatchdogStart(SimParentWatchdogGet());

    SimTaskStarterSignal();
    host::sleep_ms(kStarterPauseMs);
    SimHandle mainTask = 0;
    const SimResult ret = OSTaskCreate("sim_main_task", SimMainTask, 6, 60000, TASK_STATUS_READY, &mainTask);
    HOST_ASSERT(ret == SIM_OK);
    host::sleep_ms(kMainTaskPauseMs);
    SimTraceSetMainTaskThreadId(SimTaskThreadId(mainTask));

    CCommManager_PhoneStarting();
    WaitForPhone();
    CCommManager_PhoneStarted();
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    ApplyBrowserSettings();
    OpenStartUrl();
    host::Thread poller;
    if (poller.start("SimMmsInboxPoller", [] { SimPhone().mmsInboxPoller(); })) poller.detach();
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
    return SimPathToFileUrl(out, size, url) != nullptr;
}

void SimShutdown() {
    g_shutdowns.fetch_add(1);
    CCommManager_Shutdown();
}

unsigned SimShutdownCount() { return g_shutdowns.load(); }

std::uint8_t SimIsPhoneStarted() { return g_phoneStarted.load(); }
void SimMarkPhoneStarted() { g_phoneStarted.store(1); }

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
    g_shutdowns.store(0);
}
