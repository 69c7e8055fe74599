// The browser heap's accounting, the byte functions, the context table and
// memory segments.
#include <gtest/gtest.h>

#include <cstring>

#include "browser_test_support.h"
#include "os_mem.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"

namespace {

// The free heap bytes that the accounting is told about. A test sets this figure to steer the
// budget; the real heap still serves the blocks.
RZ_Uint32 g_freeBytes = 0;
RZ_Uint32 FreeBytes() { return g_freeBytes; }

class BrowserMem : public bt::BrowserTest {
protected:
    // The base set-up puts the normal reader back, so the test's reader has to be installed after
    // it.
    void SetUp() override {
        bt::BrowserTest::SetUp();
        g_freeBytes = 1000000;
        RZ_Mem_SetFreeBytesReaderForTest(FreeBytes);
    }
};

// The reserve is 40000 bytes until the free bytes exceed the full budget by more than that; from
// there the budget stays at its cap and the reserve takes the rest. 200000 free gives 40000 and
// 160000; 10000 above the turning point gives a reserve of 50000.
TEST_F(BrowserMem, FirstAllocationSetsReserveAndBudget) {
    struct Case {
        RZ_Uint32 freeBytes;
        RZ_Int32 reserve;
        RZ_Int32 budget;
    };
    constexpr RZ_Int32 kBudget = RZ_MEM_BUDGET_ABOVE_USE;
    constexpr RZ_Uint32 kTop = kBudget + 40000;  // where the reserve starts to grow above its minimum
    for (const Case c : {Case{200000, 40000, 160000}, Case{2 * kBudget, kBudget, kBudget}, Case{kTop - 1, 40000, kBudget - 1},
                         Case{kTop, 40000, kBudget}, Case{kTop + 1, 40001, kBudget},
                         Case{kTop + 10000, 50000, kBudget}}) {
        SCOPED_TRACE(c.freeBytes);
        // The reserve and budget are set by the first allocation after a reset, so each case needs
        // a reset of its own.
        RZ_Mem_ResetForTest();
        g_freeBytes = c.freeBytes;
        void* p = RZ_Mem_Malloc(100);
        ASSERT_NE(p, nullptr);
        const RZ_Mem_Accounting a = RZ_Mem_AccountingForTest();
        EXPECT_EQ(a.initFspace, static_cast<RZ_Int32>(c.freeBytes));
        EXPECT_EQ(a.deltaFspace, c.reserve);
        EXPECT_EQ(a.curFspace, c.budget - 100);
        RZ_Mem_Free(p);
        EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, c.budget - 100) << "frees are not credited";
    }
}

// Follows one budget through its stages. Each step relies on the amount left by the one before, so
// the order and sizes of the requests matter.
TEST_F(BrowserMem, SpentBudgetReadsTheHeapAgain) {
    bt::DebugOutputCapture log;
    RZ_Logger_SetLevel(1);
    g_freeBytes = 200000;  // reserve 40000, budget 160000
    void* big = RZ_Mem_Malloc(159990);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 10);

    // Fresh reading above the reserve with room: served, the budget restarts.
    g_freeBytes = 100000;
    // The 100 bytes exceed the 10 left, which forces a new reading of the free bytes.
    void* p = RZ_Mem_Malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().initFspace, 100000);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 100000 - 40000 - 100);
    RZ_Mem_Free(p);

    // Above the reserve but not enough for the request: refused, budget set
    // to what is left above the reserve.
    g_freeBytes = 40050;
    // The budget stands at 59900, since the free before it gave nothing back, so 60000 is just too
    // much and the heap is read again. The reading leaves 40050 - 40000 = 50.
    EXPECT_EQ(RZ_Mem_Malloc(60000), nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 50);
    EXPECT_NE(log.Text().find("rzx_mem_ujx-OOM: initFspace = 40050, curFspace = 50, deltaFspace = 40000"),
              std::string::npos);

    void* small = RZ_Mem_Malloc(45);  // from the budget, without a reading
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 5);

    // At or below the reserve: everything is refused but 20 bytes.
    g_freeBytes = 30000;
    EXPECT_EQ(RZ_Mem_Malloc(100), nullptr);
    // One byte above the exception: the smallest request that is still refused.
    EXPECT_EQ(RZ_Mem_Malloc(21), nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 5) << "refusals give the amount back";
    EXPECT_NE(log.Text().find("rzx_mem_ujx-OOM: initFspace = 30000, curFspace = 5, deltaFspace = 40000\n"),
              std::string::npos);
    void* twenty = RZ_Mem_Malloc(20);
    EXPECT_NE(twenty, nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, 5) << "the 20-byte exception is not accounted";
    RZ_Mem_Free(twenty);
    RZ_Mem_Free(small);
    RZ_Mem_Free(big);
}

TEST_F(BrowserMem, HeapRefusalGivesTheAmountBack) {
    bt::DebugOutputCapture log;
    RZ_Logger_SetLevel(1);
    g_freeBytes = 200000;
    // Brings the accounting into being, so that the amount noted next is a real one: 160000 - 16 =
    // 159984.
    RZ_Mem_Free(RZ_Mem_Malloc(16));
    const RZ_Int32 before = RZ_Mem_AccountingForTest().curFspace;
    // A host heap that has no memory to give. The budget would allow the request, so the refusal
    // comes from the heap itself.
    static const os_mem_host_heap refusing = {[](std::size_t) -> void* { return nullptr; }, [](void*) {}};
    os_mem_host_heap_set(&refusing);
    EXPECT_EQ(RZ_Mem_Malloc(1000), nullptr);
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(RZ_Mem_AccountingForTest().curFspace, before);
    // A refusal by the heap is logged with UOOM, one by the budget with OOM.
    EXPECT_NE(log.Text().find("rzx_mem_ujx-UOOM: initFspace = 200000, curFspace = " + std::to_string(before)),
              std::string::npos);
}

TEST_F(BrowserMem, ByteFunctions) {
    unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A length of 0 returns null, not the destination.
    EXPECT_EQ(RZ_Mem_Memmove(a, a + 1, 0), nullptr);
    // The destination lies above the source, so a copy from the front would read bytes it had
    // already overwritten and leave 1 2 1 2 1 2 at the start.
    EXPECT_EQ(RZ_Mem_Memmove(a + 2, a, 4), a + 2);  // backwards over the overlap
    const unsigned char up[8] = {1, 2, 1, 2, 3, 4, 7, 8};
    EXPECT_EQ(std::memcmp(a, up, 8), 0);
    // Here the destination lies below the source, and copying from the front is the order that
    // keeps the overlap intact.
    EXPECT_EQ(RZ_Mem_Memmove(a, a + 3, 4), a);  // forwards
    const unsigned char down[8] = {2, 3, 4, 7, 3, 4, 7, 8};
    EXPECT_EQ(std::memcmp(a, down, 8), 0);

    // Bytes compare as unsigned: read as signed, 0x80 would be -128 and sort below 0x7F.
    const unsigned char x = 0x80, y = 0x7F;
    EXPECT_GT(RZ_Mem_Memcmp(&x, &y, 1), 0);
    EXPECT_EQ(RZ_Mem_Memcmp(&x, &y, 0), 0);
    const unsigned char s[3] = {1, 2, 3}, t[3] = {1, 2, 9};
    // The result is the difference of the first unequal bytes, 3 - 9.
    EXPECT_EQ(RZ_Mem_Memcmp(s, t, 3), -6);
    // Just the low byte of the value is used, so 0x1FF fills with 0xFF. The fourth byte must keep
    // its 7.
    EXPECT_EQ(RZ_Mem_Memset(a, 0x1FF, 3), a);
    EXPECT_EQ(a[0], 0xFF);
    EXPECT_EQ(a[2], 0xFF);
    EXPECT_EQ(a[3], 7);
    RZ_Mem_Free(nullptr);
}

TEST_F(BrowserMem, ContextTable) {
    // Reading before anything was stored gives null.
    EXPECT_EQ(RZ_Ctx_Get(7, 0), nullptr);
    int value = 0;
    EXPECT_EQ(RZ_Ctx_Set(RZ_CTX_MATH, 5, &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_Ctx_Get(RZ_CTX_MATH, 0), &value) << "the instance is ignored";
    // 29 is the highest component number; 30 is already outside the table.
    EXPECT_EQ(RZ_Ctx_Get(29, 0), nullptr);

    // No memory for the table: nothing is stored.
    RZ_Ctx_ResetForTest();
    // Both resets are needed: the first drops the table so that it must be allocated again, and
    // this one makes that allocation read the free bytes, now 0.
    RZ_Mem_ResetForTest();
    g_freeBytes = 0;
    EXPECT_EQ(RZ_Ctx_Set(4, 0, &value), RZ_STAT_OUT_OF_MEMORY);
    EXPECT_EQ(RZ_Ctx_Get(4, 0), nullptr);
}

using BrowserMemDeathTest = BrowserMem;

// Each statement runs in a child process that must die with the given text in its output.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(BrowserMemDeathTest, ComponentOutsideTheTableIsAProgrammingError) {
    EXPECT_DEATH(RZ_Ctx_Get(30, 0), "component >= 0 && component < RZ_CTX_COMPONENT_COUNT");
    EXPECT_DEATH(RZ_Ctx_Set(-1, 0, nullptr), "component");
}

// Sizes are rounded up to 8 bytes, so the offset moves in steps of 8: 1 byte takes 8, 9 bytes take
// 16 and reach 24, 3 bytes take 8 and reach 32.
TEST_F(BrowserMem, SegmentsHandOutRoundedPiecesOfPowerOfTwoBlocks) {
    g_freeBytes = 1000000;
    const RZ_Uint32 sid = RZ_MemSeg_Initialize();
    EXPECT_EQ(sid, 1u);
    const RZ_MemSeg_Block_t* first = RZ_MemSeg_FirstBlockForTest(sid);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, 128 - RZ_MEMSEG_HEADER_BYTES) << "96 bytes and the header in 128";
    auto* data = reinterpret_cast<const unsigned char*>(first) + RZ_MEMSEG_HEADER_BYTES;
    EXPECT_EQ(RZ_MemSeg_Malloc(1, sid), data);
    EXPECT_EQ(first->offset, 8);
    EXPECT_EQ(RZ_MemSeg_Malloc(9, sid), data + 8);
    EXPECT_EQ(first->offset, 24);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(RZ_MemSeg_Malloc(3, sid)) % 8, 0u) << "records with pointers fit";

    // Larger than the room left: a second block, a power of two.
    void* big = RZ_MemSeg_Malloc(200, sid);
    ASSERT_NE(big, nullptr);
    const RZ_MemSeg_Block_t* second = first->next;
    ASSERT_NE(second, nullptr);
    // 200 bytes and the header do not fit 128, so the next power of two is taken.
    EXPECT_EQ(second->size, 256 - RZ_MEMSEG_HEADER_BYTES);
    EXPECT_EQ(big, reinterpret_cast<const unsigned char*>(second) + RZ_MEMSEG_HEADER_BYTES);
    // Small requests go on using the first block that has room.
    EXPECT_EQ(RZ_MemSeg_Malloc(8, sid), data + 32);
    // Writes the whole piece, so that the test really uses all 200 bytes it was given.
    std::memset(big, 0xA5, 200);

    // A data area beyond 16 bits is refused, not wrapped.
    EXPECT_EQ(RZ_MemSeg_Malloc(70000, sid), nullptr);

    // Segment 0 is the heap.
    void* heap = RZ_MemSeg_Malloc(10, 0);
    // A piece from segment 0 is a block of its own and is freed singly; pieces of other segments
    // go with their segment.
    EXPECT_TRUE(os_block_known(heap));
    RZ_Mem_Free(heap);
    // Freeing segment 0 must have no effect on the segment that is still open.
    RZ_MemSeg_FreeSegment(0);
    RZ_MemSeg_FreeSegment(sid);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 0u);
}

// Entry 0 stands for the heap and counts in the length: the first segment makes a table of 2, the
// second makes it grow to 6, which has room for ids 1 to 5.
TEST_F(BrowserMem, SegmentTableGrowsByFourAndGoesWithTheLastSegment) {
    g_freeBytes = 1000000;
    EXPECT_EQ(RZ_MemSeg_Initialize(), 1u);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 2u);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 2u);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 6u);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 3u);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 6u);
    RZ_MemSeg_FreeSegment(2);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 2u) << "a freed id is taken again";
    for (RZ_Uint32 sid : {1u, 2u, 3u}) RZ_MemSeg_FreeSegment(sid);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 0u);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 1u);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 2u);
    RZ_MemSeg_FreeSegment(1);

    // Without memory for its first block a segment still exists, with an
    // empty chain, and gets blocks on demand; without memory to grow the
    // table there is no new segment.
    static const os_mem_host_heap refusing = {[](std::size_t) -> void* { return nullptr; }, [](void*) {}};
    EXPECT_EQ(RZ_MemSeg_Initialize(), 1u);
    // This second segment makes the table grow to 6 while memory is still to be had, so the third
    // one needs memory for its first block alone.
    EXPECT_EQ(RZ_MemSeg_Initialize(), 2u);
    os_mem_host_heap_set(&refusing);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 3u);
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(RZ_MemSeg_FirstBlockForTest(3), nullptr);
    // The first request brings the missing block.
    EXPECT_NE(RZ_MemSeg_Malloc(10, 3), nullptr);
    EXPECT_NE(RZ_MemSeg_FirstBlockForTest(3), nullptr);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 4u);
    EXPECT_EQ(RZ_MemSeg_Initialize(), 5u);
    os_mem_host_heap_set(&refusing);
    // Ids 1 to 5 are taken, so a sixth segment needs a larger table; 0 reports the failure and the
    // old table keeps its length.
    EXPECT_EQ(RZ_MemSeg_Initialize(), 0u);
    os_mem_host_heap_set(nullptr);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 6u);
    for (RZ_Uint32 sid = 1; sid <= 5; ++sid) RZ_MemSeg_FreeSegment(sid);
    EXPECT_EQ(RZ_MemSeg_TableLengthForTest(), 0u);
}

}  // namespace
