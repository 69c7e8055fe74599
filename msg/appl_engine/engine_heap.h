// The message engine's heap: every engine object, container node and record,
// and every buffer an engine object owns, comes from engine_alloc and goes
// back through engine_free. Each allocation is a host allocation of its own,
// so the address sanitizer checks every engine object on its own, and the
// heap keeps figures of its own, apart from the kernel's heaps.
#pragma once

#include <cstddef>
#include <cstdint>

// `bytes` bytes aligned to 16, not cleared; null when no memory can be had.
// A request of 0 bytes gives a block of its own as well.
void* engine_alloc(std::size_t bytes);
// Releases a block of engine_alloc; null is ignored. A pointer whose block
// head does not hold its mark (not aligned, a pointer into a block) is
// logged and left alone; a block released twice is the address
// sanitizer's to report.
void engine_free(void* p);

// The heap's figures since the process started (or the last clear).
struct engine_heap_figures {
    std::uint64_t live_blocks;
    std::uint64_t live_bytes;
    std::uint64_t peak_blocks;
    std::uint64_t peak_bytes;
    std::uint64_t allocations;   // successful engine_alloc calls
    std::uint64_t foreign_frees; // engine_free of a pointer that is no live block
};
engine_heap_figures engine_heap_figures_get();
// Sets the peaks to the live figures and the counts of calls to 0.
void engine_heap_peaks_clear();

// The base of the engine's classes: a new-expression takes the object from
// the engine heap and gives null when it cannot (no exception); delete gives
// it back.
class EngineHeapObject {
public:
    static void* operator new(std::size_t bytes) noexcept { return engine_alloc(bytes); }
    static void operator delete(void* p) noexcept { engine_free(p); }
    static void* operator new[](std::size_t) = delete;
    static void operator delete[](void*) = delete;
};

// An engine object with a virtual deleting destructor: what the engine's
// containers delete through VirtualItemDeleter, and the root of every
// engine class whose objects are deleted through an interface.
class EngineObject : public EngineHeapObject {
public:
    EngineObject() = default;
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject() = default;
};
