#include "jam_memory.h"

#include <cstring>

#include "os_mem.h"
#include "vm_interface.h"

namespace {

struct Memory {
    JamMemHeader* blocks = nullptr;
    JamMemTrack* tracked = nullptr;
    JamMemCounters counters{};
    std::uint16_t app = 0;
};
Memory g_mem;

bool Fits(std::uint32_t size) {
    const std::uint32_t limit = g_mem.counters.limit;
    return limit == 0 || static_cast<std::uint64_t>(g_mem.counters.total) + size < limit;
}

void Count(std::int64_t bytes, int blocks) {
    JamMemCounters& c = g_mem.counters;
    c.total = static_cast<std::uint32_t>(static_cast<std::int64_t>(c.total) + bytes);
    c.count = static_cast<std::uint32_t>(static_cast<std::int64_t>(c.count) + blocks);
    if (c.total > c.peak) c.peak = c.total;
    if (c.count > c.peak_count) c.peak_count = c.count;
}

void Unlink(JamMemHeader* h) {
    if (h->prev) h->prev->next = h->next; else g_mem.blocks = h->next;
    if (h->next) h->next->prev = h->prev;
}

void Unlink(JamMemTrack* t) {
    if (t->prev) t->prev->next = t->next; else g_mem.tracked = t->next;
    if (t->next) t->next->prev = t->prev;
}

}  // namespace

void jam_mem_init(std::uint32_t limit) {
    jam_mem_free_all();
    g_mem.counters = JamMemCounters{0, 0, 0, 0, limit};
}

void jam_mem_app_set(std::uint16_t app) { g_mem.app = app; }

void* jam_mem_alloc(std::uint32_t size) {
    if (size >= JAM_MEM_BLOCK_MAX || !Fits(size)) {
        kvm::vm_fatal_out_of_memory();
        return nullptr;
    }
    auto* h = static_cast<JamMemHeader*>(os_block_alloc(static_cast<std::uint32_t>(sizeof(JamMemHeader) + size)));
    if (!h) {
        kvm::vm_fatal_out_of_memory();
        return nullptr;
    }
    *h = JamMemHeader{JAM_MEM_MARKER, nullptr, g_mem.blocks, static_cast<std::uint16_t>(size), g_mem.app};
    if (g_mem.blocks) g_mem.blocks->prev = h;
    g_mem.blocks = h;
    Count(size, 1);
    return h + 1;
}

void jam_mem_free(void* pointer) {
    if (reinterpret_cast<std::uintptr_t>(pointer) <= sizeof(JamMemHeader)) return;
    JamMemHeader* h = static_cast<JamMemHeader*>(pointer) - 1;
    // Only blocks of our own list: a foreign pointer is never read.
    JamMemHeader* found = g_mem.blocks;
    while (found && found != h) found = found->next;
    if (!found || h->marker != JAM_MEM_MARKER) return;
    Unlink(h);
    Count(-static_cast<std::int64_t>(h->size), -1);
    h->marker = 0;
    os_block_dealloc(h);
}

void* jam_mem_track(void* block, std::uint32_t size) {
    if (!block) return nullptr;
    if (size >= JAM_MEM_BLOCK_MAX) {
        os_block_dealloc(block);
        kvm::vm_fatal_out_of_memory();
        return nullptr;
    }
    auto* t = static_cast<JamMemTrack*>(os_block_alloc(sizeof(JamMemTrack)));
    if (!t) {
        os_block_dealloc(block);
        kvm::vm_fatal_out_of_memory();
        return nullptr;
    }
    *t = JamMemTrack{JAM_MEM_MARKER, nullptr, g_mem.tracked, static_cast<std::uint16_t>(size), g_mem.app, block};
    if (g_mem.tracked) g_mem.tracked->prev = t;
    g_mem.tracked = t;
    Count(size, 1);
    if (g_mem.counters.limit && g_mem.counters.total >= g_mem.counters.limit) kvm::vm_fatal_out_of_memory();
    return block;
}

void jam_mem_untrack_free(void* block) {
    if (!block) return;
    for (JamMemTrack* t = g_mem.tracked; t; t = t->next) {
        if (t->block != block) continue;
        Unlink(t);
        Count(-static_cast<std::int64_t>(t->size), -1);
        os_block_dealloc(t);
        break;
    }
    os_block_dealloc(block);
}

void* jam_mem_alloc_checked(std::uint32_t size) {
    void* block = size && Fits(size) ? os_block_alloc(size) : nullptr;
    if (!block) kvm::vm_fatal_out_of_memory();
    return block;
}

void jam_mem_free_app(std::uint16_t app) {
    for (JamMemHeader* h = g_mem.blocks; h;) {
        JamMemHeader* next = h->next;
        if (h->app == app) jam_mem_free(h + 1);
        h = next;
    }
    for (JamMemTrack* t = g_mem.tracked; t;) {
        JamMemTrack* next = t->next;
        if (t->app == app) jam_mem_untrack_free(t->block);
        t = next;
    }
}

void jam_mem_free_all() {
    while (g_mem.blocks) jam_mem_free(g_mem.blocks + 1);
    while (g_mem.tracked) jam_mem_untrack_free(g_mem.tracked->block);
}

JamMemCounters jam_mem_counters() { return g_mem.counters; }
