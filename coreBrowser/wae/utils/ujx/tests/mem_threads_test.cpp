// The browser heap used from a phone task and a host thread of the runtime
// at the same time.
#include <atomic>
#include <cstring>

#include "host/thread.h"
#include "kernel_harness.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr os_task_id kBrowserTask = 2;
constexpr int kRounds = 4000;

std::atomic<int> g_hostDone{0};

// Each round frees one of eight slots and refills it with 8 to 3007 bytes, so up to eight blocks
// of mixed sizes stay live while the other side does the same. The seed alone fixes slots and
// lengths, so a run repeats its requests. A slot is null before its first use and after a failed
// allocation.
void Churn(unsigned seed, std::atomic<int>& failures) {
    void* held[8] = {};
    for (int i = 0; i < kRounds; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = 8 + (seed >> 8) % 3000;
        void*& slot = held[(seed >> 20) % 8];
        RZ_Mem_Free(slot);
        slot = RZ_Mem_Malloc(length);
        if (!slot) {
            failures.fetch_add(1);
            continue;
        }
        std::memset(slot, static_cast<int>(seed), length);
    }
    for (void* p : held) RZ_Mem_Free(p);
}

void BrowserTask() {
    std::atomic<int> failures{0};
    host::Thread runtime;
    std::atomic<int> hostFailures{0};
    runtime.start("sim_host", [&hostFailures] {
        Churn(77, hostFailures);
        g_hostDone = 1;
    });
    Churn(5, failures);
    // The host thread counts in hostFailures on this task's stack, so it has to end before the
    // counters are read and the locals go.
    runtime.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(hostFailures.load(), 0);
    EXPECT_EQ(g_hostDone.load(), 1);
    kt::finish();
}

TEST(BrowserHeapThreads, PhoneTaskAndHostThreadAllocateAtOnce) {
    kt::Tables t;
    t.task(kBrowserTask, "BROWSER", BrowserTask, 10);
    kt::resume_order({kBrowserTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
