#include "KavoOsReady.h"

#include <atomic>

namespace {
std::atomic<bool> signalled{false};
}

void kavo_os_ready_signal() { signalled.store(true); }
bool kavo_os_ready_signalled() { return signalled.load(); }
