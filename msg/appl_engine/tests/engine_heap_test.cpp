// The engine heap: its blocks and figures, apart from the kernel's heaps.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "pointer_list.h"

namespace engine_heap_test {
namespace {

class EngineHeapTest : public engine_test::EngineHeapCase {};

TEST_F(EngineHeapTest, EngineObjectsAndTheirNodesAreCountedOnTheEngineHeap) {
    // This restarts the allocation count as well, which is why 3 is compared below without
    // subtracting an earlier figure: one block for the list object and one for each of its two
    // nodes.
    engine_heap_peaks_clear();
    const engine_heap_figures before = engine_heap_figures_get();
    auto* list = new PointerList;
    list->push_back(nullptr);
    list->push_back(nullptr);
    const engine_heap_figures during = engine_heap_figures_get();
    EXPECT_EQ(during.live_blocks - before.live_blocks, 3u);
    EXPECT_EQ(during.live_bytes - before.live_bytes, sizeof(PointerList) + 2 * sizeof(PointerList::Node));
    EXPECT_EQ(during.allocations, 3u);
    delete list;
    const engine_heap_figures after = engine_heap_figures_get();
    EXPECT_EQ(after.live_bytes, before.live_bytes);
    // The peak outlives the delete: it still shows the blocks held while the list was full.
    EXPECT_EQ(after.peak_blocks, during.live_blocks);
}

TEST_F(EngineHeapTest, BlocksAreAlignedAndOfTheirOwn) {
    // A request for 0 bytes still yields a block: it is not null and differs from the next one of
    // the same size.
    void* a = engine_alloc(0);
    void* b = engine_alloc(0);
    void* c = engine_alloc(100);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 16, 0u);
    std::memset(c, 0xEE, 100);
    engine_free(a);
    engine_free(b);
    engine_free(c);
    engine_free(nullptr);
}

TEST_F(EngineHeapTest, APointerThatIsNoBlockIsLeftAlone) {
    auto* block = static_cast<std::uint8_t*>(engine_alloc(64));
    std::memset(block, 0, 64);
    engine_heap_peaks_clear();
    // Both addresses are only counted as foreign. The block itself stays live, as the count of 1
    // below shows, and is then freed by its true address.
    engine_free(block + 32);  // inside a block: no block of its own
    engine_free(block + 1);   // not even aligned
    const engine_heap_figures f = engine_heap_figures_get();
    EXPECT_EQ(f.foreign_frees, 2u);
    EXPECT_EQ(live_blocks_taken(), 1u);
    engine_free(block);
}

}  // namespace

}  // namespace engine_heap_test
