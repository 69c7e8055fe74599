// Phone tasks waiting for heap memory: a request that cannot be served puts
// the task to sleep on the heap's list until another task releases memory
// into that heap.
#include <cstring>

#include "kernel_harness.h"
#include "os_mem.h"

namespace kernel_memory_test {

namespace {

constexpr os_task_id kWaiter = 2;
constexpr os_task_id kReleaser = 3;

// Leaves less than 3 KB free in heap A; from a task, never waits.
void* hog_heap_a() {
    const std::uint32_t free_bytes = os_heap_statistics_get().free_bytes;
    return os_heap_alloc(-static_cast<std::int32_t>(free_bytes - 3000));
}

// Receives a pointer, checks that the waiter sleeps on memory and releases it.
void releaser() {
    for (;;) {
        void* p = reinterpret_cast<void*>(os_msg_receive());
        EXPECT_EQ(os_task_records[kWaiter].state, OS_TASK_BLOCKED);
        os_block_dealloc(p);  // wakes the waiter, which is more urgent and runs at once
    }
}

// Hands `hog` to the releaser, which runs only once this task waits.
void release_when_waiting(void* hog) {
    ASSERT_NE(hog, nullptr);
    EXPECT_TRUE(os_msg_send_no_wait(kReleaser, reinterpret_cast<SimWord>(hog)));
    EXPECT_EQ(os_task_records[kReleaser].state, OS_TASK_READY);
}

void waiter() {
    constexpr std::uint32_t kLength = 20000;

    // Heap A: a pool request above the largest set goes to heap A and waits.
    void* hog = hog_heap_a();
    const std::uint32_t heap_a_allocations = os_heap_statistics_get().allocations;
    release_when_waiting(hog);
    void* p = os_block_alloc(kLength);
    ASSERT_NE(p, nullptr);
    // The host allocator may hand the released memory straight back.
    if (p != hog) {
        EXPECT_EQ(os_block_known(hog), false);
    }
    EXPECT_EQ(os_block_pointer_valid(p), 1);
    EXPECT_EQ(os_heap_statistics_get().allocations, heap_a_allocations);  // one out, one in
    std::memset(p, 0x5A, kLength);
    os_block_dealloc(p);

    // Heap B: both heaps short; the request waits on heap B and is served
    // from heap B when heap B is released into.
    void* hog_a = hog_heap_a();
    ASSERT_NE(hog_a, nullptr);
    void* hog_b = os_heap_alloc_wait(-60000);  // leaves less than 12 KB of heap B
    ASSERT_NE(hog_b, nullptr);
    const std::uint32_t allocations = os_heap_statistics_get().allocations;
    release_when_waiting(hog_b);
    p = os_heap_alloc_wait(kLength);
    ASSERT_NE(p, nullptr);
    if (p != hog_b) {
        EXPECT_EQ(os_block_known(hog_b), false);
    }
    EXPECT_EQ(os_heap_statistics_get().allocations, allocations);  // not heap A
    std::memset(p, 0x5A, kLength);
    os_heap_free(p);
    os_heap_free(hog_a);

    const os_heap_statistics s = os_heap_statistics_get();
    EXPECT_EQ(s.bad_marks + s.bad_free_links + s.bad_prev_links + s.bad_guards + s.inconsistencies, 0);
    kt::finish();
}

TEST(KernelMemory, WaitingHeapRequestIsServedWhenAnotherTaskReleases) {
    kt::Tables t;
    t.task(kWaiter, "WAITER", waiter, 10);
    t.task(kReleaser, "RELEASER", releaser, 20);
    kt::resume_order({kReleaser, kWaiter});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace kernel_memory_test
