#include "SimulationStart.h"

#include <atomic>

#include "SimBrowserManager.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDevice.h"
#include "SimEncoders.h"
#include "SimTrace.h"

namespace {
std::atomic<std::uint8_t> g_phoneStarted{0};
std::atomic<unsigned> g_shutdowns{0};
}  // namespace

std::uint8_t SimulationInit() {
    SimEncodersStart();
    SimLogFolderInit();
    SimIniSettingsRead();
    SimTrace("SimulationInit");
    return SimUIUseNative() ? 1 : 0;
}

void SimulationThread() {
    CBrowserManager* manager = SimBrowserManagerGet();
    if (!manager->HasBrowser()) manager->AddBrowser(0);
    SimMarkPhoneStarted();
    DeviceStateSet(SIM_DEVICE_RUNNING);
}

void SimShutdown() {
    g_shutdowns.fetch_add(1);
    CCommManager_Shutdown();
}

unsigned SimShutdownCount() { return g_shutdowns.load(); }

std::uint8_t SimIsPhoneStarted() { return g_phoneStarted.load(); }
void SimMarkPhoneStarted() { g_phoneStarted.store(1); }

void SimulationStartResetForTest() {
    g_phoneStarted.store(0);
    g_shutdowns.store(0);
}
