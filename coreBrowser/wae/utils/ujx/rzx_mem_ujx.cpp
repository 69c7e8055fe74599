/*
 * Allocates from the OS heap, but only while a running estimate of the browser's budget lasts. The
 * first request reads the heap's free bytes and splits them into a reserve and the budget; later
 * requests are deducted from the estimate. When that runs out the heap is read again, which is how
 * freed memory comes back into play. The three accounting values change only under the lock, while
 * the OS allocation and the tracing happen outside it.
 */
#include "rzx_mem_ujx.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "os.h"
#include "os_mem.h"
#include "rzx_logger_ujx.h"

namespace {

constexpr RZ_Int32 kMinimumReserve = 40000;
// The one request size that is served even when the budget is gone.
constexpr std::size_t kAlwaysServed = 20;

std::mutex g_lock;
RZ_Int32 g_initFspace = -1;
RZ_Int32 g_curFspace = 0;
RZ_Int32 g_deltaFspace = 0;

RZ_Uint32 OsFreeBytes() { return os_heap_statistics_get().free_bytes; }
std::atomic<RZ_Uint32 (*)()> g_freeBytes{OsFreeBytes};

RZ_Int32 ReadFreeBytes() {
    const RZ_Uint32 free = g_freeBytes.load(std::memory_order_acquire)();
    // Capped so that a count above the signed range does not turn negative.
    return static_cast<RZ_Int32>(std::min<RZ_Uint32>(free, INT32_MAX));
}

// Which trace a request has earned: chosen under the lock, written after it is released.
enum class Trace { None, First, OutOfBudget, OutOfBudgetLine };

void TraceAccounting(Trace trace, const RZ_Mem_Accounting& a) {
    switch (trace) {
        case Trace::None:
            break;
        case Trace::First:
            RZ_Logger_Log(1, "rzx_mem_ujx: initFspace = %d, curFspace = %d, deltaFspace = %d", a.initFspace,
                          a.curFspace, a.deltaFspace);
            break;
        case Trace::OutOfBudget:
            RZ_Logger_Log(1, "rzx_mem_ujx-OOM: initFspace = %d, curFspace = %d, deltaFspace = %d", a.initFspace,
                          a.curFspace, a.deltaFspace);
            break;
        case Trace::OutOfBudgetLine:
            RZ_Logger_Log(1, "rzx_mem_ujx-OOM: initFspace = %d, curFspace = %d, deltaFspace = %d\n", a.initFspace,
                          a.curFspace, a.deltaFspace);
            break;
    }
}

RZ_Mem_Accounting SnapshotLocked() { return {g_initFspace, g_curFspace, g_deltaFspace}; }

}  // namespace

void* RZ_Mem_Malloc(std::size_t size) { return RZ_Mem_MallocTracked(size); }

void* RZ_Mem_MallocTracked(std::size_t size) {
    // Keeps the size within a signed 32-bit value, as the accounting and the negated argument
    // below need.
    if (size > static_cast<std::size_t>(INT32_MAX - 1)) return nullptr;
    const auto n = static_cast<RZ_Int32>(size);
    Trace first = Trace::None;
    Trace refusal = Trace::None;
    RZ_Mem_Accounting firstValues{}, values{};
    bool accounted = true;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // -1 marks that no reading has been made yet.
        if (g_initFspace == -1) {
            const RZ_Int32 f = ReadFreeBytes();
            g_initFspace = f;
            // With a budget of 250,000 and 1,000,000 bytes free, the reserve is 750,000 and the
            // estimate 250,000. With 270,000 free, the minimum reserve of 40,000 applies and the
            // estimate is 230,000. With 30,000 free the estimate starts at -10,000.
            g_deltaFspace = std::max(kMinimumReserve, f - RZ_MEM_BUDGET_ABOVE_USE);
            g_curFspace = f - g_deltaFspace;
            first = Trace::First;
            firstValues = SnapshotLocked();
        }
        // Wide sums: the estimate may already be far below zero.
        std::int64_t cur = static_cast<std::int64_t>(g_curFspace) - n;
        // A request that would use the estimate up exactly also forces a new reading.
        if (cur <= 0) {
            const RZ_Int32 f = ReadFreeBytes();
            g_initFspace = f;
            // The reserve stays as first computed; only the free count is new. With a reserve of
            // 750,000 and 900,000 now free, a request of 1,000 leaves an estimate of 149,000.
            if (f > g_deltaFspace) {
                cur = static_cast<std::int64_t>(f) - g_deltaFspace - n;
                if (cur <= 0) {
                    // The refused request is not deducted, so a smaller one may still succeed.
                    g_curFspace = f - g_deltaFspace;
                    refusal = Trace::OutOfBudget;
                }
            } else if (size != kAlwaysServed) {
                refusal = Trace::OutOfBudgetLine;
            } else {
                accounted = false;  // served without its accounting
            }
        }
        // Charged before the OS allocation, so that other threads see the bytes as taken in the
        // meantime.
        if (refusal == Trace::None && accounted) g_curFspace = static_cast<RZ_Int32>(cur);
        values = SnapshotLocked();
    }
    // Uses the copies taken under the lock, since the live values may have moved on by now.
    TraceAccounting(first, firstValues);
    if (refusal != Trace::None) {
        TraceAccounting(refusal, values);
        return nullptr;
    }
    void* p = os_heap_alloc(-n);
    if (!p) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // Adds the charge back instead of restoring an old value, because other threads may
            // have allocated since. A request served without accounting has nothing to return.
            if (accounted) g_curFspace += n;
            values = SnapshotLocked();
        }
        RZ_Logger_Log(1, "rzx_mem_ujx-UOOM: initFspace = %d, curFspace = %d, deltaFspace = %d\n", values.initFspace,
                      values.curFspace, values.deltaFspace);
    }
    return p;
}

void RZ_Mem_Free(void* pointer) {
    if (pointer) os_block_dealloc(pointer);
}

void* RZ_Mem_Memset(void* buffer, int value, std::size_t length) {
    // A zero length touches no memory, so the pointer may then be null.
    if (length) std::memset(buffer, value & 0xFF, length);
    return buffer;
}

void* RZ_Mem_Memcpy(void* destination, const void* source, std::size_t length) {
    if (length) std::memcpy(destination, source, length);
    return destination;
}

void* RZ_Mem_Memmove(void* destination, const void* source, std::size_t length) {
    if (length == 0) return nullptr;
    std::memmove(destination, source, length);
    return destination;
}

int RZ_Mem_Memcmp(const void* a, const void* b, std::size_t length) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Compares as unsigned bytes, so 0x80 against 0x7F gives 1.
    for (std::size_t i = 0; i < length; ++i)
        if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
    return 0;
}

RZ_Uint32 RZ_Osu_GetCurrentThreadId() { return os_running_task_get(); }

RZ_Mem_Accounting RZ_Mem_AccountingForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return SnapshotLocked();
}

void RZ_Mem_ResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_initFspace = -1;
    g_curFspace = 0;
    g_deltaFspace = 0;
}

void RZ_Mem_SetFreeBytesReaderForTest(RZ_Uint32 (*reader)()) {
    g_freeBytes.store(reader ? reader : OsFreeBytes, std::memory_order_release);
}
