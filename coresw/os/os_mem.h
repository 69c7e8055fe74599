// Phone memory: 17 block sets of fixed-size blocks and two first-fit heaps.
//
// The phone-side records (pool blocks, heap blocks, counts, peaks and checks)
// model the phone's memory exactly; the bytes a caller receives are a
// separate host allocation of the block's full size (the set's size, or the
// heap block's user words), aligned to 16 bytes. The word in front of the
// caller's bytes holds the address of the block's shadow word, and the shadow
// word holds the complement of the caller's pointer while the block is live.
//
// Every operation is guarded by one allocator lock, which is never held while
// a task waits for memory (os_schedule), nor while a kernel error or notice is
// raised. Only a phone task waits for heap memory; for any other caller the
// waiting forms act like the no-wait ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Block sets ----

constexpr int OS_BLOCK_SET_COUNT = 17;

struct os_block_set_row {
    std::uint32_t count;  // blocks in the set
    std::uint32_t size;   // user bytes of each block
};

// The constant block set table, in increasing size.
extern const os_block_set_row os_block_set_table[OS_BLOCK_SET_COUNT];

// End marker of a free list.
constexpr std::uintptr_t OS_BLOCK_LINK_END = ~static_cast<std::uintptr_t>(0);

// A pool block (phone side). While free, `link` is the next free block of the
// set or OS_BLOCK_LINK_END; while allocated, its top byte holds 0x80 + set.
struct os_block {
    std::uintptr_t link;
    std::uint8_t owner;      // task id that allocated it
    std::uint8_t reserved[sizeof(std::uintptr_t) - 1];
    std::uintptr_t shadow;   // complement of the caller's pointer, 0 when free
};

// Top byte of an allocated block's link.
constexpr unsigned OS_BLOCK_MARK_SHIFT = (sizeof(std::uintptr_t) - 1) * 8;
constexpr std::uint8_t OS_BLOCK_MARK_ALLOCATED = 0x80;

// Bytes in front of the caller's pointer; the first word holds the address of
// the shadow word (pool block's `shadow`, or heap block word 4).
constexpr std::size_t OS_BLOCK_HOST_HEADER = 16;

// ---- Heaps ----

// Heap block words (pointer-sized; sizes count words).
constexpr std::uintptr_t OS_HEAP_MARK = 0xD1CEC0DEu;
constexpr std::uintptr_t OS_HEAP_GUARD = 0x31415927u;
constexpr std::uint32_t OS_HEAP_A_WORDS = 786425;
constexpr std::uint32_t OS_HEAP_B_WORDS = 17993;
constexpr std::uint32_t OS_HEAP_END_BLOCK_WORDS = 7;
constexpr std::uint32_t OS_HEAP_BIG_BLOCK_WORDS = 4096;

enum os_heap_word : int {
    OS_HEAP_W_MARK = 0,
    OS_HEAP_W_SIZE = 1,   // positive free, negative allocated (as intptr_t)
    OS_HEAP_W_OWNER = 2,
    OS_HEAP_W_PREV_PHYS = 3,
    OS_HEAP_W_PREV_FREE = 4,  // allocated: complement of the caller's pointer
    OS_HEAP_W_NEXT_FREE = 5,
};

// Report of os_heap_statistics_get: heap A's counters and peaks, then the
// five check counts of a walk over heap A.
struct os_heap_statistics {
    std::uint32_t free_bytes;
    std::uint32_t free_bytes_min;       // low-water mark of the free bytes
    std::uint32_t free_blocks;
    std::uint32_t allocated_bytes;
    std::uint32_t allocated_bytes_peak;
    std::uint32_t allocations;
    std::uint32_t allocations_peak;
    std::uint32_t largest_block_bytes;  // largest block ever handed out
    std::uint32_t longest_search;       // most free blocks visited by one walk
    std::uint32_t zero_length_requests;
    std::uint32_t double_releases;
    std::uint32_t damaged_headers;
    std::uint32_t damaged_guards;       // damaged guards or neighbours
    std::uint16_t bad_marks;
    std::uint16_t bad_free_links;
    std::uint16_t bad_prev_links;
    std::uint16_t bad_guards;
    std::uint16_t inconsistencies;
};

// ---- Operations ----

// Pool allocation; larger requests, or all fitting sets empty, go to heap A.
// Tasks only: may wait for heap A. Returns null when no memory can be had.
void* os_block_alloc(std::uint32_t length);
// The same without waiting; callable from interrupt handlers.
void* os_block_alloc_no_wait(std::uint32_t length);
// Releases a pointer of any allocation operation here; null, or a pointer that
// is not a live allocation (a constant, a block released already), is ignored.
void os_block_dealloc(void* p);
// How many requests of `length` could be served now (saturates at 0xFFFF).
std::uint16_t os_block_count_read(std::uint32_t length);
// Per set: allocated count and free count, each capped at 255 (17 bytes each).
void block_alloc_status_get(std::uint8_t* allocated, std::uint8_t* free);
// 1 when p is 4-aligned and a live pool or heap allocation, else 0.
int os_block_pointer_valid(const void* p);
// 1 when some pool block's shadow word holds the complement of p.
int os_block_live(const void* p);
// Whether p is a live phone memory block of either kind (exact; no walk).
bool os_block_known(const void* p);
// The bytes asked for when the live block p was allocated (a pool block may
// hold more); 0 when p is no live block.
std::uint32_t os_block_requested_size(const void* p);
// Every live block of either kind with the bytes asked for and the task
// that allocated it (os_current_task_get then), in no order: tests find
// who holds the blocks still in use.
struct os_live_block {
    const void* p;
    std::uint32_t length;
    std::uint8_t owner;
};
std::vector<os_live_block> os_live_blocks_for_test();

// Heap A; a negative length asks for the no-wait form with -length.
void* os_heap_alloc(std::int32_t length);
// Heap B first, then heap A without waiting; a positive length may wait for
// heap B, a negative one asks for the no-wait form.
void* os_heap_alloc_wait(std::int32_t length);
void os_heap_free(void* p);
// Requests of `length` heap A's free blocks could serve.
std::uint32_t os_heap_block_count(std::uint32_t length);
// Clears n counts and counts, per task id below n, the allocated heap A
// blocks it owns (saturating at 255).
void os_heap_task_block_count(std::uint8_t n, std::uint8_t* counts);
os_heap_statistics os_heap_statistics_get();
// The heap block (its first word) that a walk of heap `which` (0: A, 1: B)
// from the head of its free list chooses for `length` bytes, null when none
// fits or the walk meets a damaged header; `visited`: the free blocks it looks
// at. Allocation answers the same question from an index; tests compare.
const std::uintptr_t* os_heap_first_fit_walk(int which, std::uint32_t length, std::uint32_t* visited);
// The count of unused-block notices since the last take (the monitor takes
// it with the error counters).
std::uint16_t os_unused_count_take();
// The record of the last fatal error: its source file name and 8 value
// bytes; the monitor clears it at a cold start.
struct os_error_record {
    char source[32];
    std::uint8_t values[8];
};
void os_error_record_clear();
os_error_record os_error_record_get();
void os_heap_counters_clear();

// Start: os_block_init after the timers, then os_heap_init and os_heap_b_init.
// Each may run again (tests): blocks still live in the pool or that heap are
// dropped and their host memory released.
void os_block_init(const os_block_set_row* table);
void os_heap_init();
void os_heap_b_init();
// Counts the runs of the three above: a block kept across a change of it (a
// library's own buffer) may have been dropped with the memory it lay in.
std::uint32_t os_mem_generation();

// Per-set allocated count and peak (phone-side statistics).
struct os_block_set_stats {
    std::uint16_t free_count;
    std::uint16_t allocated;
    std::uint16_t allocated_peak;
};
os_block_set_stats os_block_set_stats_get(int set);
// Walks a set's free list: the blocks on it, counted up to the set's block
// count; when a link (the head included) points anywhere but at one of the
// set's blocks, the complement of the number counted so far.
std::uint16_t os_block_free_list_count(int set);

// Host memory behind the blocks; tests swap it to provoke a refusal. Null
// restores the process heap. `alloc` returns 16-aligned memory or null.
struct os_mem_host_heap {
    void* (*alloc)(std::size_t bytes);
    void (*free)(void* p);
};
void os_mem_host_heap_set(const os_mem_host_heap* heap);
