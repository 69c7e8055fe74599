// Memory of the running MIDlet suite: counted allocations of the natives and
// the application manager, with a byte limit while the application manager
// runs (JAM_MEM_LIMIT), freed per application or all at once when the suite
// ends. Java task only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t JAM_MEM_LIMIT = 80000;
// A single allocation or tracked block must stay below this size.
constexpr std::uint32_t JAM_MEM_BLOCK_MAX = 65535;
constexpr std::uint32_t JAM_MEM_MARKER = 0xDEADC0DE;

// In front of each allocation; the caller's bytes follow it.
struct JamMemHeader {
    std::uint32_t marker;
    JamMemHeader* prev;
    JamMemHeader* next;
    std::uint16_t size;
    std::uint16_t app;
};
// Accounts for a block allocated elsewhere.
struct JamMemTrack {
    std::uint32_t marker;
    JamMemTrack* prev;
    JamMemTrack* next;
    std::uint16_t size;
    std::uint16_t app;
    void* block;
};

struct JamMemCounters {
    std::uint32_t total;
    std::uint32_t count;
    std::uint32_t peak;
    std::uint32_t peak_count;
    std::uint32_t limit;  // 0: no limit (the application manager is not running)
};

// Starts counting afresh with `limit` (0: none).
void jam_mem_init(std::uint32_t limit);
// The application id new allocations are entered under.
void jam_mem_app_set(std::uint16_t app);
// Counted and listed; a fatal out of memory of the VM (null) beyond the
// limit, for JAM_MEM_BLOCK_MAX bytes or more, or without phone memory.
void* jam_mem_alloc(std::uint32_t size);
// Ignores null, small values and blocks that are not allocations of here.
void jam_mem_free(void* pointer);
// Counts a phone memory block (freed again with jam_mem_untrack_free); a
// fatal out of memory when it reaches the limit.
void* jam_mem_track(void* block, std::uint32_t size);
void jam_mem_untrack_free(void* block);
// A phone memory block neither listed nor counted, given only for a non-zero
// size that fits below the limit; a fatal out of memory otherwise.
void* jam_mem_alloc_checked(std::uint32_t size);
void jam_mem_free_app(std::uint16_t app);
void jam_mem_free_all();
JamMemCounters jam_mem_counters();
