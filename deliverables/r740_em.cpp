// The emulator library. Its entry points come from the subsystems linked in.
#include "SimOS.h"
#include "SimulationStart.h"
#include "kavo_phone_main.h"

// Keeps the runtime's objects in the library until the host bridge exports
// reference them.
extern "C" __attribute__((visibility("default"))) const void* R740_em_runtime_anchor() {
    return reinterpret_cast<const void*>(&OSTaskCreate);
}

namespace {
// The simulation thread enters the phone software through its entry.
struct PhoneEntryInstall {
    PhoneEntryInstall() { SimPhoneEntrySet(kavo_phone_main); }
};
PhoneEntryInstall install;
}  // namespace
