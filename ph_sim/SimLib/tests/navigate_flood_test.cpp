// Floods of the command port into a booted phone: the phone software starts
// on a fresh data folder in a child process (one boot per process) with the
// UDP command port, and a UI peer of the test sends its datagrams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define FLOOD_TEST_ALLOCATION_SITES 1
#endif
#endif

#include "SimCommManager.h"
#include "SimDevice.h"
#include "SimulationStart.h"
#include "start_url_app.h"
#include "child_checks.h"
#include "command_port_env.h"
#include "host/thread.h"
#include "host_bridge_fake.h"
#include "kavo_phone_main.h"
#include "os_mem.h"

namespace navigate_flood_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Pred>
bool WaitUntil(Pred done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The phone's memory blocks in use: pool blocks and heap allocations.
std::uint32_t PhoneBlocksInUse() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The phone's blocks in use once they have held still for a second: a
// navigation's last steps (its error, its note, the note's timer) come a
// while after the command port took the URL, and the count swings by a
// tenth meanwhile. 0 when the count never holds still within the bound.
std::uint32_t SettledPhoneBlocks(std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    std::uint32_t last = PhoneBlocksInUse();
    int still = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uint32_t now = PhoneBlocksInUse();
        still = now == last ? still + 1 : 0;
        last = now;
        if (still >= 50) return now;
    }
    return 0;
}

// Who holds the blocks in use: the blocks counted by allocating task, bytes
// asked for and, under the address checker, the allocation's call stack.
struct Holder {
    std::uint8_t task;
    std::uint32_t bytes;
    std::vector<void*> stack;
    bool operator<(const Holder& o) const {
        return std::tie(task, bytes, stack) < std::tie(o.task, o.bytes, o.stack);
    }
};
using Holders = std::map<Holder, int>;

Holders BlockHolders() {
    Holders holders;
    for (const os_live_block& b : os_live_blocks_for_test()) {
        Holder h{b.owner, b.length, {}};
#ifdef FLOOD_TEST_ALLOCATION_SITES
        void* frames[16];
        int thread = 0;
        void* host = const_cast<unsigned char*>(static_cast<const unsigned char*>(b.p) - OS_BLOCK_HOST_HEADER);
        h.stack.assign(frames, frames + __asan_get_alloc_stack(host, frames, 16, &thread));
#endif
        ++holders[h];
    }
    return holders;
}

// The holders with more blocks than before, the most first, for a failure's
// message: the task, the bytes and the callers past the phone's memory code.
std::string HoldersGrown(const Holders& before) {
    std::vector<std::pair<int, const Holder*>> grown;
    const Holders now = BlockHolders();
    for (const auto& [holder, count] : now) {
        const auto was = before.find(holder);
        const int more = count - (was == before.end() ? 0 : was->second);
        if (more > 0) grown.emplace_back(more, &holder);
    }
    std::sort(grown.begin(), grown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::ostringstream out;
    for (std::size_t i = 0; i < grown.size() && i < 6; ++i) {
        const Holder& h = *grown[i].second;
        out << "\n  +" << grown[i].first << ": task " << unsigned(h.task) << ", " << h.bytes << " bytes";
#ifdef FLOOD_TEST_ALLOCATION_SITES
        int shown = 0;
        for (void* pc : h.stack) {
            char frame[256];
            __sanitizer_symbolize_pc(pc, "%f %s:%l", frame, sizeof frame);
            const std::string text = frame;
            if (text.find("os_mem.cpp") != std::string::npos || text.rfind("aligned_alloc", 0) == 0) continue;
            out << "\n      " << text;
            if (++shown == 4) break;
        }
#endif
    }
    return out.str();
}

// The process's resident size in bytes.
std::uint64_t ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool Within(double value, double before, double share) { return value <= before * (1 + share); }

// A navigate datagram of `bytes` bytes.
Bytes NavigateDatagram(std::size_t bytes, int serial) {
    std::string url = "http://flood.invalid/" + std::to_string(serial) + "/";
    url.resize(bytes - 8 - 1, 'p');
    url.push_back('\0');
    const auto total = static_cast<std::uint16_t>(url.size());
    Bytes d = {4, 0, 31, 0, 0, 0, static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8)};
    d.insert(d.end(), url.begin(), url.end());
    return d;
}

// Sends the datagrams one at a time, each once the command port has taken
// the one before it (the socket's buffer would drop them otherwise) and the
// queue has room for it: every one is carried out.
void SendPaced(UiPeer& peer, int count, std::size_t bytes, int firstSerial) {
    const auto room = [bytes] { return CCommManager_QueueStats().bytes + 2 * (bytes + 16) <= SIM_COMMAND_QUEUE_BYTES; };
    for (int i = 0; i < count; ++i) {
        while (!room()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint64_t before = CCommManager_QueueStats().received;
        peer.SendTo(CCommManager_ReceivePort(), NavigateDatagram(bytes, firstSerial + i));
        for (int spin = 0; spin < 1000000 && CCommManager_QueueStats().received == before; ++spin)
            std::this_thread::yield();
    }
}

bool QueueEmpty() { return CCommManager_QueueStats().length == 0; }

class FloodTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Boots the phone with the command port and the test's UI peer.
    bool Boot() {
        const std::string dir = std::getenv("R740_TEST_SCRATCH");
        ::setenv("R740_HOME", R740_RUN_DIR, 1);
        if (::chdir(dir.c_str()) != 0) return false;
        WriteUiIni("UIUseStandard=ON\nUIUseNative=OFF\n");
        SimPhoneEntrySet(kavo_phone_main);
        SimDeviceResetForTest();
        SimulationStartResetForTest();
        SimDeviceInitialize();
        SimulationInit();
        std::thread(SimulationThread).detach();
        return WaitUntil([] { return DeviceStateGet() == SIM_DEVICE_RUNNING; }) &&
               CCommManager_ReceiveState() == SimReceiveState::Ready && CCommManager_ReceivePort() != 0;
    }

    // Navigations of 34,000-byte URLs, 2,000 of them as fast as the port
    // carries them out: once the queue has drained and the phone has worked
    // off the flood, the phone's memory blocks in use are back within a
    // tenth of before and the resident size within a quarter.
    void NavigateFloodChild() {
        FakeHostBridge bridge;
        CHECK_THAT(Boot(), "the phone runs with its command port");
        if (!g_failures.empty()) FinishChild();
        // A first round settles what the first navigations build once.
        SendPaced(Peer(), 100, 34000, 0);
        CHECK_THAT(WaitUntil(QueueEmpty), "the first round drained");
        CHECK_THAT(WaitUntil([] { return StartUrlApp_HostUrlsTakenForTest() > 0; }), "URLs reach the phone");
        const std::uint64_t takenBefore = StartUrlApp_HostUrlsTakenForTest();
        const std::uint32_t blocksBefore = SettledPhoneBlocks();
        CHECK_THAT(blocksBefore != 0, "the first round's blocks settle");
        const std::uint64_t residentBefore = ResidentBytes();
        const Holders holdersBefore = BlockHolders();

        SendPaced(Peer(), 2000, 34000, 100);
        const SimCommandQueueStats flood = CCommManager_QueueStats();
        CHECK_THAT(flood.peakBytes <= SIM_COMMAND_QUEUE_BYTES, "the queue's bound held: " << flood.peakBytes);
        CHECK_THAT(WaitUntil(QueueEmpty, std::chrono::seconds(120)), "the flood drained");
        // The queue drained: the navigations are handed to the phone. The
        // start-URL application takes them on the UI task, which on a loaded
        // machine is still behind them.
        CHECK_THAT(WaitUntil([takenBefore] { return StartUrlApp_HostUrlsTakenForTest() > takenBefore; },
                             std::chrono::seconds(120)),
                   "URLs of the flood reach the phone");
        const std::uint64_t taken = StartUrlApp_HostUrlsTakenForTest() - takenBefore;
        std::fprintf(stderr, "%llu URLs of the flood taken, %llu datagrams dropped\n",
                     static_cast<unsigned long long>(taken), static_cast<unsigned long long>(flood.dropped));
        // The blocks are counted as before the flood: once they have held
        // still for a second. Every navigation of the flood ends in an
        // error note; on a loaded machine the UI task is still working off
        // the last of them when the queue has drained, and a count taken
        // meanwhile holds the notes on their way; a count that holds still
        // while the UI task waits for the processor is counted again.
        // Within a tenth of before: a block kept by each of the flood's
        // 2,000 navigations would be five times as many. A quarter for the
        // resident size: the heap's own pieces left behind come to a few
        // megabytes, while a URL kept by each navigation would be 68 MB,
        // about the whole size before.
        std::uint32_t blocks = 0;
        std::uint64_t resident = 0;
        bool back = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        do {
            blocks = SettledPhoneBlocks(std::chrono::duration_cast<std::chrono::seconds>(
                std::max(end - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(std::chrono::seconds(2)))));
            resident = ResidentBytes();
            back = blocks != 0 && Within(blocks, blocksBefore, 0.10) &&
                   Within(static_cast<double>(resident), static_cast<double>(residentBefore), 0.25);
        } while (!back && std::chrono::steady_clock::now() < end);
        CHECK_THAT(back, "memory back (blocks held still within 10 %, resident size within 25 %): blocks "
                             << blocksBefore << " -> " << blocks << ", resident " << residentBefore << " -> "
                             << resident << "; blocks held beyond before:" << (back ? "" : HoldersGrown(holdersBefore)));
        CHECK_THAT(StartUrlApp_HostUrlsForTest().size() <= START_URL_APP_URLS_KEPT, "the start-URL application keeps the latest URLs for the tests");
        // The navigations' lines are folded: the log stays small and counts
        // what it left out.
        const std::string log = ReadFile(LogPath());
        CHECK_THAT(log.size() < (1u << 20), "the log holds " << log.size() << " bytes");
        CHECK_THAT(log.find("lines of this kind left out of the log") != std::string::npos, "the log counts");
        FinishChild();
    }
};

TEST_F(FloodTest, ANavigateFloodLeavesNoMemoryBehind) {
    // The resident size tells what is kept only when freed memory is used
    // again: the child's address checker keeps none aside, neither freed
    // heap memory nor the frames of returned functions (the threads' fake
    // stacks grow the resident size by tens of megabytes over the flood).
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string quarantine = std::string(options ? options : "") + (options && *options ? ":" : "") +
                                   "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_stack_use_after_return=0";
    ::setenv("ASAN_OPTIONS", quarantine.c_str(), 1);
    EXPECT_EXIT(NavigateFloodChild(), ::testing::ExitedWithCode(0), "");
    if (options) ::setenv("ASAN_OPTIONS", options, 1);
    else ::unsetenv("ASAN_OPTIONS");
}

}  // namespace

}  // namespace navigate_flood_test

#undef FLOOD_TEST_ALLOCATION_SITES
