// The collector: precise, non-moving mark and sweep. Marking starts from
// every thread's frames (the slots their tags call references), the Thread
// objects, pending exceptions and the monitors in use, the VM's own cells,
// the natives' temporary and global roots, the permanent roots, statics,
// interned strings and class objects; the sweep coalesces every run of dead
// objects and free chunks into one chunk and rebuilds the free lists in
// address order. Objects registered for clean-up are no roots: once one is
// found dead it is kept through this collection and its callback runs when
// the collection is over.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/fatal.h"
#include "vm_state.h"

namespace kvm {

void VmState::MarkRoots() {
    for (const std::unique_ptr<Thread>& t : threads) {
        Mark(t->object);
        Mark(t->pending);
        Mark(t->monitor);
        if (t->frames.empty()) continue;
        const std::uint32_t top = t->frames.back().sp;
        for (std::uint32_t i = 0; i < top && i < t->capacity; ++i)
            if (t->tags[i]) Mark(t->slots[i]);
        for (const Frame& f : t->frames) Mark(f.sync);
    }
    Mark(main_uncaught);
    Mark(out_of_memory);
    // Only monitors in use are kept (an owner, waiters or blocked threads).
    for (const auto& [object, monitor] : monitors) Mark(object);
    for (Ref* cell : vm_roots) Mark(*cell);
    for (Ref* cell : temp_roots) Mark(*cell);
    for (Ref* cell : global_roots)
        if (cell) Mark(*cell);
    for (Ref* cell : permanent_roots) Mark(*cell);
    for (Ref r : cleanups_due) Mark(r);
    for (const std::unique_ptr<ClassInfo>& c : classes) {
        Mark(c->mirror);
        for (std::size_t i = 0; i < c->statics.size(); ++i)
            if (c->static_refs[i]) Mark(c->statics[i]);
    }
    for (const auto& [text, string] : interned) Mark(string);
}

void VmState::MarkFrom() {
    while (!mark_stack.empty()) {
        const Ref r = mark_stack.back();
        mark_stack.pop_back();
        const ClassInfo* c = class_of(r);
        if (c->is_array) {
            if (c->element != 'L') continue;
            const std::uint32_t n = array_length(r);
            for (std::uint32_t i = 0; i < n; ++i) Mark(load32(r, kArrayDataOffset + 4 * i));
            continue;
        }
        for (std::uint32_t slot = 0; slot < c->instance_slots; ++slot)
            if (c->instance_refs[slot]) Mark(load32(r, field_offset(slot)));
    }
}

void VmState::Sweep() {
    for (std::uint32_t& head : small_free) head = 0;
    large_free = 0;
    free_bytes = 0;
    Ref tails[kSmallLists + 1] = {};
    Ref run = 0;  // the start of the free run being gathered
    for (Ref at = kHeaderBytes; at < heap_size;) {
        const std::uint32_t w = load32(at, 0);
        const std::uint32_t size = object_size(at);
        if (KVM_CHECK_TAGS) HOST_ASSERT(size >= 8 && size <= heap_size - at);
        if (w & kMarkBit) {
            store32(at, 0, w & ~kMarkBit);
            if (run) FileChunk(run, at - run, tails);
            run = 0;
        } else {
            if (!(w & kFreeBit) && options.collect_every_allocation) {
                // Overwritten, so that a reference a native kept without a
                // root shows at once.
                std::memset(heap + at, 0xA5, size);
            }
            if (!run) run = at;
        }
        at += size;
    }
    if (run) FileChunk(run, heap_size - run, tails);
}

void VmState::collect() {
    if (collecting || !heap) return;
    collecting = true;
    const auto start = std::chrono::steady_clock::now();
    MarkRoots();
    MarkFrom();
    // The registered objects found dead: kept until their callbacks ran.
    std::vector<Cleanup> due;
    for (std::size_t i = 0; i < cleanups.size();) {
        if (load32(cleanups[i].object, 0) & kMarkBit) {
            ++i;
            continue;
        }
        due.push_back(cleanups[i]);
        cleanups[i] = cleanups.back();
        cleanups.pop_back();
    }
    for (const Cleanup& c : due) {
        Mark(c.object);
        cleanups_due.push_back(c.object);
    }
    MarkFrom();
    Sweep();
    ++collections;
    collecting = false;
    const auto pause = std::chrono::steady_clock::now() - start;
    if (keep_pauses)
        pauses.push_back(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count()));
    if (tracing(kTraceGc))
        log("collection " + std::to_string(collections) + ": " + std::to_string(free_bytes) + " bytes free");
    ReportHeap();
    // The callbacks, outside the sweep: they may allocate, resume threads
    // and unlock roots. Each object stays rooted until its callback ran.
    for (Cleanup& c : due) {
        Ref cell = c.object;
        c.fn(&cell);
        for (std::size_t i = 0; i < cleanups_due.size(); ++i) {
            if (cleanups_due[i] != c.object) continue;
            cleanups_due.erase(cleanups_due.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

}  // namespace kvm
