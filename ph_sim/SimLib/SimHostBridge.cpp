/*
 * Keeps one atomic pointer to the installed table of entry points, which callers fetch through
 * SimHost and call directly. The pointer starts at a table of do-nothing stubs and returns to it
 * when null is registered, so callers need no null test. A separate atomic counter follows the
 * construction and destruction of records.
 */
#include "SimHostBridge.h"

#include <atomic>

namespace {

std::atomic<long> g_liveRecords{0};

int NoPush(SimHostCallback, SimHostRecord*) { return -1; }
int NoStateChanged(int) { return 0; }
int NoLcdInitialized(int, int) { return 0; }
int NoLcdChanged(int, const std::uint8_t*, std::size_t) { return 0; }
void NoTrace(const char*) {}
int NoInitInstance() { return 0; }
int NoInstanceId(std::int64_t) { return 0; }
int NoShowSettings() { return 0; }
void NoFlag(int) {}
void NoSize(int, int) {}
void NoFrame(const void*, float) {}
void NoText(const char*) {}
int NoProxyEnabled() { return 0; }
int NoWindow() { return 0; }
void NoClose() {}

// The initialisers are positional and must keep the field order of SimHostBridge; entries with the
// same signature could be swapped without a compile error.
const SimHostBridge kEmptyBridge = {
    NoPush,       NoStateChanged, NoLcdInitialized, NoLcdChanged, NoTrace,
    NoInitInstance, NoInstanceId, NoShowSettings,   NoFlag,       NoFlag,
    NoSize,       NoFrame,        NoSize,           NoSize,       NoText,
    NoText,       NoProxyEnabled, NoText,           NoFlag,       NoWindow,
    NoClose,
};

std::atomic<const SimHostBridge*> g_bridge{&kEmptyBridge};

}  // namespace

SimHostRecord::SimHostRecord() { g_liveRecords.fetch_add(1, std::memory_order_relaxed); }
SimHostRecord::~SimHostRecord() { g_liveRecords.fetch_sub(1, std::memory_order_relaxed); }

long SimHostRecordsLive() { return g_liveRecords.load(std::memory_order_relaxed); }

void SimHostBridgeRegister(const SimHostBridge* bridge) {
    // The release store pairs with the acquire load in SimHost, so a thread that sees the new
    // pointer also sees the table as it was filled in beforehand.
    g_bridge.store(bridge ? bridge : &kEmptyBridge, std::memory_order_release);
}

const SimHostBridge& SimHost() { return *g_bridge.load(std::memory_order_acquire); }
