/*
 * Puts a 16-byte head in front of each malloc block and hands out the address just after it, so
 * that engine_free can step back to the head, check its mark and learn the size to subtract. The
 * figures are shared by all callers and touched only under g_lock; malloc, free and logging run
 * outside it.
 */
#include "engine_heap.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "engine_trace.h"

namespace {

// In front of the caller's bytes: the size asked for and a mark that holds
// the complement of the caller's pointer while the block is live.
struct alignas(16) BlockHead {
    std::uint64_t bytes;
    std::uintptr_t mark;
};
static_assert(sizeof(BlockHead) == 16);

std::mutex g_lock;
engine_heap_figures g_figures{};

BlockHead* head_of(void* p) { return static_cast<BlockHead*>(p) - 1; }

}  // namespace

void* engine_alloc(std::size_t bytes) {
    // Keeps the sum below from wrapping: a request of SIZE_MAX - 15 plus 16 would become 0.
    if (bytes > SIZE_MAX - sizeof(BlockHead)) return nullptr;
    void* raw = std::malloc(sizeof(BlockHead) + bytes);
    if (!raw) return nullptr;
    auto* head = static_cast<BlockHead*>(raw);
    void* p = head + 1;
    head->bytes = bytes;
    head->mark = ~reinterpret_cast<std::uintptr_t>(p);
    std::lock_guard<std::mutex> lock(g_lock);
    engine_heap_figures& f = g_figures;
    ++f.allocations;
    ++f.live_blocks;
    f.live_bytes += bytes;
    if (f.live_blocks > f.peak_blocks) f.peak_blocks = f.live_blocks;
    if (f.live_bytes > f.peak_bytes) f.peak_bytes = f.live_bytes;
    return p;
}

void engine_free(void* p) {
    if (!p) return;
    BlockHead* head = head_of(p);
    // Alignment is tested first, so the head of a misaligned pointer is not read.
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(BlockHead) != 0 ||
        head->mark != ~reinterpret_cast<std::uintptr_t>(p)) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            ++g_figures.foreign_frees;
        }
        engine_debug_printf("ENGINE HEAP : free of %p, no block of the engine heap, ignored\n", p);
        return;
    }
    // The mark goes before the block does, so the head no longer passes as live; bytes is still
    // read below, which is why free comes last.
    head->mark = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        --g_figures.live_blocks;
        g_figures.live_bytes -= head->bytes;
    }
    std::free(head);
}

engine_heap_figures engine_heap_figures_get() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_figures;
}

void engine_heap_peaks_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Peaks restart at the live figures, not 0, because those blocks are still out and later frees
    // subtract them.
    g_figures.peak_blocks = g_figures.live_blocks;
    g_figures.peak_bytes = g_figures.live_bytes;
    g_figures.allocations = 0;
    g_figures.foreign_frees = 0;
}
