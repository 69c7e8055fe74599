// The emulator library. Its entry points come from the subsystems linked in.
#include "SimOS.h"

// Keeps the runtime's objects in the library until the host bridge exports
// reference them.
extern "C" __attribute__((visibility("default"))) const void* R740_em_runtime_anchor() {
    return reinterpret_cast<const void*>(&OSTaskCreate);
}
