#include "PowerOnApp.h"

#include <atomic>

#include "SimDevice.h"

namespace {
std::atomic<unsigned> runs{0};
}

void power_on_app_run() {
    runs.fetch_add(1);
    DevicePhoneStarted();
}

unsigned power_on_app_runs() { return runs.load(); }
