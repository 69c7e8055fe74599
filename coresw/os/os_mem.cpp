// Phone memory: block sets, heaps, the live-block set and the error counters.
#include "os_mem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "host/fatal.h"
#include "os.h"

const os_block_set_row os_block_set_table[OS_BLOCK_SET_COUNT] = {
    {787, 12},  {214, 16}, {346, 28}, {454, 40}, {153, 64}, {60, 88},
    {97, 120},  {136, 156}, {92, 200}, {51, 280}, {13, 332}, {19, 512},
    {19, 628},  {24, 800}, {8, 1008}, {6, 1516}, {5, 2052},
};

namespace {

constexpr std::uint32_t kMinHeapBlockWords = 7;
constexpr std::uint8_t kNoTask = 255;

void* default_host_alloc(std::size_t bytes) {
    return std::aligned_alloc(16, (bytes + 15) & ~static_cast<std::size_t>(15));
}
void default_host_free(void* p) { std::free(p); }

std::atomic<void* (*)(std::size_t)> g_host_alloc{default_host_alloc};
std::atomic<void (*)(void*)> g_host_free{default_host_free};

// The start of a pool call: a class-1 task may not make one (OS_ERR_CLASS).
bool pool_call_refused() {
    os_fiq_mode_check();
    if (os_task_class_get(os_current_task_get()) != 1) return false;
    os_error(OS_ERR_CLASS);
    return true;
}

// A count that nothing increments; reported with the others.
std::atomic<std::uint16_t> g_unused_count{0};
std::atomic<std::uint32_t> g_generation{0};

// ---- Pool and heap state (allocator lock) ----

std::mutex g_lock;

struct SetRecord {
    std::uint16_t free_count = 0;
    std::uintptr_t head = OS_BLOCK_LINK_END;
    std::uintptr_t waiting = 0;  // tasks waiting for a block: never used
    os_block* first = nullptr;
    os_block* last = nullptr;
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    std::uint16_t allocated = 0;
    std::uint16_t allocated_peak = 0;
};

SetRecord g_sets[OS_BLOCK_SET_COUNT];
std::vector<os_block> g_pool;

// An index over a heap's free list that answers the first-fit question (the
// first block in list order that holds a request, and how many blocks a walk
// from the head would look at) without walking the list. List positions are
// slots of a tree of maxima and counts: every block in the list has a slot,
// slots increase along the list, unused slots hold nothing. A block's slot is
// found through its first word's offset divided by the smallest block size
// (no two blocks share a quotient). When the slots at either end run out the
// index is laid out afresh from the list. Only the allocator writes the free
// blocks' headers, so the index and the list agree; a found block whose
// header disagrees sends the request back to the walk.
struct FreeIndex {
    std::uint32_t leaves = 0;  // a power of two, 0 before the first layout
    std::uint32_t lo = 0;      // no block in a slot below lo
    std::uint32_t hi = 0;      // nor from hi on
    std::vector<std::uint32_t> max;    // 2 * leaves, root at 1: largest block below, 0 when none
    std::vector<std::uint32_t> count;  // 2 * leaves: blocks below
    std::vector<std::uintptr_t*> block;  // per slot
    std::vector<std::uint32_t> slot_of;  // per offset / 7: slot + 1, 0 when none
};

struct Heap {
    std::uintptr_t* words = nullptr;
    std::uint32_t nwords = 0;
    std::uintptr_t* head = nullptr;
    std::uintptr_t* tail = nullptr;
    std::uintptr_t* end_block = nullptr;
    std::uint32_t big_threshold = OS_HEAP_BIG_BLOCK_WORDS;
    std::uint32_t free_bytes = 0;
    std::uint32_t free_bytes_min = 0;
    std::uint32_t free_blocks = 0;
    std::uint32_t allocated_bytes = 0;
    std::uint32_t allocated_bytes_peak = 0;
    std::uint32_t allocations = 0;
    std::uint32_t allocations_peak = 0;
    std::uint32_t largest_block_bytes = 0;
    std::uint32_t longest_search = 0;
    std::uint32_t zero_length_requests = 0;
    std::uint32_t double_releases = 0;
    std::uint32_t damaged_headers = 0;
    std::uint32_t damaged_guards = 0;
    os_task_list waiting = os_task_list_end();  // tasks waiting for memory
    FreeIndex index;
};

constexpr int kHeapA = 0;
constexpr int kHeapB = 1;
Heap g_heaps[2];

// The registry of live blocks: every live caller pointer of both kinds, with
// the bytes its caller asked for. The kernel and the message layer
// (os_block_requested_size) share it: one lookup under the allocator lock.
// An open-addressed table of pointers with a parallel table of lengths
// (linear probing, a removal moves the entries behind it up), so that no
// block costs a host allocation of its own in the registry.
class LiveSet {
public:
    // Adds p with its length unless p is there already.
    void insert(const void* p, std::uint32_t length) {
        if ((used_ + 1) * 2 > keys_.size()) grow();
        std::size_t i = home(p);
        while (keys_[i]) {
            if (keys_[i] == p) return;
            i = (i + 1) & mask_;
        }
        keys_[i] = p;
        lengths_[i] = length;
        ++used_;
    }
    // The length recorded for p, null when p is not there.
    const std::uint32_t* find(const void* p) const {
        const std::size_t i = slot_of(p);
        return i == kNone ? nullptr : &lengths_[i];
    }
    bool contains(const void* p) const { return slot_of(p) != kNone; }
    // Starts loading the slot a lookup of p begins at (a hint: nothing read).
    void prefetch(const void* p) const {
        if (!keys_.empty()) __builtin_prefetch(&keys_[home(p)]);
    }
    void erase(const void* p) {
        if (used_ == 0 || !p) return;
        std::size_t i = home(p);
        while (keys_[i] != p) {
            if (!keys_[i]) return;
            i = (i + 1) & mask_;
        }
        // Entries behind the gap that would no longer be found move into it.
        for (std::size_t j = (i + 1) & mask_; keys_[j]; j = (j + 1) & mask_) {
            const std::size_t h = home(keys_[j]);
            if (((j - h) & mask_) >= ((j - i) & mask_)) {
                keys_[i] = keys_[j];
                lengths_[i] = lengths_[j];
                i = j;
            }
        }
        keys_[i] = nullptr;
        lengths_[i] = 0;
        --used_;
    }
    template <typename Visit>
    void for_each(Visit visit) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i]) visit(keys_[i], lengths_[i]);
    }
    // Erases every pointer for which `take` says yes, after handing it over.
    template <typename Take>
    void erase_if(Take take) {
        std::vector<const void*> taken;
        for (const void* key : keys_)
            if (key && take(key)) taken.push_back(key);
        for (const void* p : taken) erase(p);
    }

private:
    static constexpr std::size_t kNone = ~static_cast<std::size_t>(0);
    // The slot holding p, kNone when p is not there. Lookups read the keys
    // alone: a slot's length lies in a table of its own.
    std::size_t slot_of(const void* p) const {
        if (used_ == 0 || !p) return kNone;
        for (std::size_t i = home(p); keys_[i]; i = (i + 1) & mask_)
            if (keys_[i] == p) return i;
        return kNone;
    }
    // Blocks near each other in memory get slots near each other (a release
    // usually follows a request close by); each megabyte of addresses starts
    // at a scattered slot.
    std::size_t home(const void* p) const {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        return static_cast<std::size_t>(((a >> 4) + ((a >> 20) * 0x9E3779B97F4A7C15ull >> 40)) & mask_);
    }
    void grow() {
        std::vector<const void*> old_keys = std::move(keys_);
        std::vector<std::uint32_t> old_lengths = std::move(lengths_);
        const std::size_t n = old_keys.empty() ? 1024 : old_keys.size() * 2;
        keys_.assign(n, nullptr);
        lengths_.assign(n, 0);
        mask_ = n - 1;
        used_ = 0;
        for (std::size_t i = 0; i < old_keys.size(); ++i)
            if (old_keys[i]) insert(old_keys[i], old_lengths[i]);
    }
    std::vector<const void*> keys_;
    std::vector<std::uint32_t> lengths_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};
LiveSet g_live;

// Work done after the allocator lock is released.
struct After {
    int notices[OS_BLOCK_SET_COUNT + 2];
    int notice_count = 0;
    int error = 0;
    bool woken = false;
    bool double_free = false;
    std::uint32_t double_free_caller = 0;
    std::uint32_t double_free_word = 0;
    void* host_free = nullptr;

    void notice(int code) {
        if (notice_count < static_cast<int>(std::size(notices))) notices[notice_count++] = code;
    }
    void fail(int code) {
        if (error == 0) error = code;
    }
    void run() {
        if (host_free) g_host_free.load(std::memory_order_acquire)(host_free);
        for (int i = 0; i < notice_count; ++i) os_error_notice(notices[i]);
        if (double_free) os_double_free_record(double_free_caller, double_free_word);
        if (error != 0) os_error(error);
        if (woken) os_wake_reschedule();
    }
};

// ---- Host blocks ----

void* host_block_alloc(std::size_t user_bytes, std::uintptr_t shadow_address) {
    auto* raw = static_cast<unsigned char*>(
        g_host_alloc.load(std::memory_order_acquire)(OS_BLOCK_HOST_HEADER + user_bytes));
    if (!raw) return nullptr;
    std::memcpy(raw, &shadow_address, sizeof shadow_address);
    return raw + OS_BLOCK_HOST_HEADER;
}

void* host_block_of(const void* p) {
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(p)) - OS_BLOCK_HOST_HEADER;
}

std::uintptr_t shadow_address_of(const void* p) {
    std::uintptr_t a;
    std::memcpy(&a, host_block_of(p), sizeof a);
    return a;
}

std::uintptr_t complement(const void* p) { return ~reinterpret_cast<std::uintptr_t>(p); }

// ---- Pool helpers ----

bool in_pool(std::uintptr_t a) {
    if (g_pool.empty()) return false;
    const auto lo = reinterpret_cast<std::uintptr_t>(g_pool.data());
    const auto hi = reinterpret_cast<std::uintptr_t>(g_pool.data() + g_pool.size());
    return a >= lo && a < hi;
}

std::uint8_t block_mark(const os_block* b) {
    return static_cast<std::uint8_t>(b->link >> OS_BLOCK_MARK_SHIFT);
}

bool block_allocated(const os_block* b) {
    const std::uint8_t m = block_mark(b);
    return m >= OS_BLOCK_MARK_ALLOCATED && m < OS_BLOCK_MARK_ALLOCATED + OS_BLOCK_SET_COUNT;
}

bool pool_shadow_live(std::uintptr_t shadow_address, const void* p) {
    if (!in_pool(shadow_address)) return false;
    const auto base = reinterpret_cast<std::uintptr_t>(g_pool.data());
    const std::uintptr_t off = shadow_address - base;
    if (off % sizeof(os_block) != offsetof(os_block, shadow)) return false;
    return g_pool[off / sizeof(os_block)].shadow == complement(p);
}

int first_fitting_set(std::uint32_t length) {
    for (int i = 0; i < OS_BLOCK_SET_COUNT; ++i)
        if (g_sets[i].count > 0 && g_sets[i].size >= length) return i;
    return -1;
}

// Takes a block for `length` bytes; null when every fitting set is empty (or
// the host refused). `fits` tells whether a block was found or any set fits.
void* pool_take_locked(std::uint32_t length, bool no_wait, std::uint8_t owner, After& after,
                       bool& fits) {
    const int first = first_fitting_set(length);
    fits = first >= 0;
    if (!fits) return nullptr;
    for (int i = first; i < OS_BLOCK_SET_COUNT; ++i) {
        SetRecord& set = g_sets[i];
        if (set.count == 0) continue;
        if (set.head == OS_BLOCK_LINK_END) {
            if (!no_wait || i < OS_BLOCK_SET_COUNT - 1) after.notice(-108);
            continue;
        }
        auto* b = reinterpret_cast<os_block*>(set.head);
        void* p = host_block_alloc(set.size, reinterpret_cast<std::uintptr_t>(&b->shadow));
        if (!p) return nullptr;  // nothing phone-side taken yet
        set.head = b->link;
        --set.free_count;
        b->link = static_cast<std::uintptr_t>(OS_BLOCK_MARK_ALLOCATED + i) << OS_BLOCK_MARK_SHIFT;
        b->owner = owner;
        b->shadow = complement(p);
        ++set.allocated;
        set.allocated_peak = std::max(set.allocated_peak, set.allocated);
        g_live.insert(p, length);
        if (i != first) after.notice(-95);
        return p;
    }
    fits = false;
    return nullptr;
}

// ---- Heap helpers ----

std::intptr_t hsize(const std::uintptr_t* b) { return static_cast<std::intptr_t>(b[OS_HEAP_W_SIZE]); }
void set_hsize(std::uintptr_t* b, std::intptr_t s) { b[OS_HEAP_W_SIZE] = static_cast<std::uintptr_t>(s); }
std::uintptr_t* as_block(std::uintptr_t w) { return reinterpret_cast<std::uintptr_t*>(w); }
std::uintptr_t as_word(const std::uintptr_t* b) { return reinterpret_cast<std::uintptr_t>(b); }

bool in_heap(const Heap& h, std::uintptr_t a) {
    if (!h.words) return false;
    const auto lo = as_word(h.words);
    const auto hi = as_word(h.words + h.nwords);
    return a >= lo && a < hi && (a - lo) % sizeof(std::uintptr_t) == 0;
}

int heap_of(std::uintptr_t a) {
    if (in_heap(g_heaps[kHeapA], a)) return kHeapA;
    if (in_heap(g_heaps[kHeapB], a)) return kHeapB;
    return -1;
}

// A block's physical successor, or null past the end.
std::uintptr_t* heap_next_phys(const Heap& h, std::uintptr_t* b) {
    const std::intptr_t s = hsize(b);
    const std::uintptr_t n = s < 0 ? -s : s;
    if (n == 0 || b + n >= h.words + h.nwords) return nullptr;
    return b + n;
}

std::uintptr_t* heap_guard_of(std::uintptr_t* b) {
    const std::intptr_t s = hsize(b);
    return b + ((s < 0 ? -s : s) - 1);
}

// ---- Free-list index ----

std::uint32_t& index_slot_ref(Heap& h, const std::uintptr_t* b) {
    return h.index.slot_of[static_cast<std::size_t>(b - h.words) / kMinHeapBlockWords];
}

// Sets slot `s` to block `b` (null: empty) and brings the counts and maxima
// above it up to date (a maximum that stays stops its climb).
void index_set(FreeIndex& x, std::uint32_t s, std::uintptr_t* b) {
    const std::int32_t delta = (b ? 1 : 0) - (x.block[s] ? 1 : 0);
    x.block[s] = b;
    std::uint32_t i = x.leaves + s;
    x.max[i] = b ? static_cast<std::uint32_t>(hsize(b)) : 0;
    x.count[i] += delta;
    bool max_done = false;
    for (i >>= 1; i >= 1; i >>= 1) {
        x.count[i] += delta;
        if (!max_done) {
            const std::uint32_t m = std::max(x.max[2 * i], x.max[2 * i + 1]);
            if (m == x.max[i]) {
                max_done = true;
                if (delta == 0) break;
            } else {
                x.max[i] = m;
            }
        }
    }
}

// Lays the index out afresh from the list.
void index_layout(Heap& h) {
    FreeIndex& x = h.index;
    for (std::uint32_t s = x.lo; s < x.hi; ++s)
        if (x.block[s]) index_slot_ref(h, x.block[s]) = 0;
    std::uint32_t n = 0;
    for (std::uintptr_t* b = h.head; b; b = as_block(b[OS_HEAP_W_NEXT_FREE])) ++n;
    std::uint32_t leaves = 4096;
    while (leaves < 4 * (n + 2)) leaves *= 2;
    x.leaves = leaves;
    x.max.assign(2 * static_cast<std::size_t>(leaves), 0);
    x.count.assign(2 * static_cast<std::size_t>(leaves), 0);
    x.block.assign(leaves, nullptr);
    x.slot_of.resize(h.nwords / kMinHeapBlockWords + 1, 0);
    // Most blocks come to the head of the list: most of the room is there.
    x.lo = x.hi = (leaves - n) / 4 * 3;
    for (std::uintptr_t* b = h.head; b; b = as_block(b[OS_HEAP_W_NEXT_FREE])) {
        x.block[x.hi] = b;
        x.max[leaves + x.hi] = static_cast<std::uint32_t>(hsize(b));
        x.count[leaves + x.hi] = 1;
        index_slot_ref(h, b) = x.hi + 1;
        ++x.hi;
    }
    for (std::uint32_t i = leaves - 1; i >= 1; --i) {
        x.max[i] = std::max(x.max[2 * i], x.max[2 * i + 1]);
        x.count[i] = x.count[2 * i] + x.count[2 * i + 1];
    }
}

void index_place(Heap& h, std::uintptr_t* b, std::uint32_t s) {
    index_slot_ref(h, b) = s + 1;
    index_set(h.index, s, b);
}

// `b` has just been put at the head of the list (or at its end).
void index_front(Heap& h, std::uintptr_t* b) {
    FreeIndex& x = h.index;
    if (x.leaves == 0 || x.lo == 0) return index_layout(h);
    if (x.lo == x.hi) x.lo = x.hi = x.leaves / 2 + 1;
    index_place(h, b, --x.lo);
}

void index_back(Heap& h, std::uintptr_t* b) {
    FreeIndex& x = h.index;
    if (x.leaves == 0 || x.hi == x.leaves) return index_layout(h);
    if (x.lo == x.hi) x.lo = x.hi = x.leaves / 2;
    index_place(h, b, x.hi++);
}

void index_remove(Heap& h, std::uintptr_t* b) {
    std::uint32_t& ref = index_slot_ref(h, b);
    const std::uint32_t s = ref - 1;
    ref = 0;
    index_set(h.index, s, nullptr);
}

// `b`, in the list, has a new size.
void index_resize(Heap& h, std::uintptr_t* b) {
    index_set(h.index, index_slot_ref(h, b) - 1, b);
}

// The first block in list order of at least `words` words, and how many
// blocks the walk looks at (all of them when none fits).
std::uintptr_t* index_first_fit(const FreeIndex& x, std::uint32_t words, std::uint32_t& visited) {
    if (x.leaves == 0) {
        visited = 0;
        return nullptr;
    }
    if (x.max[1] < words) {
        visited = x.count[1];
        return nullptr;
    }
    std::uint32_t i = 1;
    std::uint32_t before = 0;
    while (i < x.leaves) {
        if (x.max[2 * i] >= words) {
            i = 2 * i;
        } else {
            before += x.count[2 * i];
            i = 2 * i + 1;
        }
    }
    visited = before + 1;
    return x.block[i - x.leaves];
}

// ---- Free list ----

void list_remove(Heap& h, std::uintptr_t* b) {
    auto* prev = as_block(b[OS_HEAP_W_PREV_FREE]);
    auto* next = as_block(b[OS_HEAP_W_NEXT_FREE]);
    if (prev) prev[OS_HEAP_W_NEXT_FREE] = as_word(next); else h.head = next;
    if (next) next[OS_HEAP_W_PREV_FREE] = as_word(prev); else h.tail = prev;
    b[OS_HEAP_W_PREV_FREE] = 0;
    b[OS_HEAP_W_NEXT_FREE] = 0;
    index_remove(h, b);
}

void list_push_front(Heap& h, std::uintptr_t* b) {
    b[OS_HEAP_W_PREV_FREE] = 0;
    b[OS_HEAP_W_NEXT_FREE] = as_word(h.head);
    if (h.head) h.head[OS_HEAP_W_PREV_FREE] = as_word(b); else h.tail = b;
    h.head = b;
    index_front(h, b);
}

void list_push_back(Heap& h, std::uintptr_t* b) {
    b[OS_HEAP_W_NEXT_FREE] = 0;
    b[OS_HEAP_W_PREV_FREE] = as_word(h.tail);
    if (h.tail) h.tail[OS_HEAP_W_NEXT_FREE] = as_word(b); else h.head = b;
    h.tail = b;
    index_back(h, b);
}

// Puts `b` in front of the list's last block `tail`.
void list_insert_before_tail(Heap& h, std::uintptr_t* tail, std::uintptr_t* b) {
    auto* prev = as_block(tail[OS_HEAP_W_PREV_FREE]);
    b[OS_HEAP_W_PREV_FREE] = as_word(prev);
    b[OS_HEAP_W_NEXT_FREE] = as_word(tail);
    tail[OS_HEAP_W_PREV_FREE] = as_word(b);
    if (prev) prev[OS_HEAP_W_NEXT_FREE] = as_word(b); else h.head = b;
    // The tail moves one slot on (no block lies behind it) and `b` takes its
    // old slot.
    FreeIndex& x = h.index;
    const std::uint32_t s = index_slot_ref(h, tail) - 1;
    if (s + 1 >= x.leaves) return index_layout(h);
    index_place(h, tail, s + 1);
    x.hi = std::max(x.hi, s + 2);
    index_place(h, b, s);
}

// `b` takes `old`'s place in the free list.
void list_replace(Heap& h, std::uintptr_t* old, std::uintptr_t* b) {
    auto* prev = as_block(old[OS_HEAP_W_PREV_FREE]);
    auto* next = as_block(old[OS_HEAP_W_NEXT_FREE]);
    b[OS_HEAP_W_PREV_FREE] = as_word(prev);
    b[OS_HEAP_W_NEXT_FREE] = as_word(next);
    if (prev) prev[OS_HEAP_W_NEXT_FREE] = as_word(b); else h.head = b;
    if (next) next[OS_HEAP_W_PREV_FREE] = as_word(b); else h.tail = b;
    std::uint32_t& ref = index_slot_ref(h, old);
    const std::uint32_t s = ref - 1;
    ref = 0;
    index_place(h, b, s);
}

std::uint32_t heap_words_for(std::uint64_t length) {
    const std::uint64_t n = std::max<std::uint64_t>(length, 8);
    const std::uint64_t words = (n + 3) / 4 + 5;
    return words > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(words);
}

// The first fit by walking the free list from its head: the block, how many
// blocks were looked at, and whether the walk met a damaged header (then no
// block). The index gives the same answer.
std::uintptr_t* walk_first_fit(const Heap& h, std::uint32_t words, std::uint32_t& visited, bool& damaged) {
    visited = 0;
    damaged = false;
    for (std::uintptr_t* b = h.head; b; b = as_block(b[OS_HEAP_W_NEXT_FREE])) {
        ++visited;
        if (heap_of(as_word(b)) < 0 || hsize(b) <= 0) {
            damaged = true;
            return nullptr;
        }
        if (static_cast<std::uintptr_t>(hsize(b)) >= words && b[OS_HEAP_W_MARK] == OS_HEAP_MARK) return b;
    }
    return nullptr;
}

// Takes a heap block for `length` bytes; null when none fits (after.error set
// when the walk met a damaged list) or the host refused (`host_refused`).
void* heap_take_locked(int which, std::uint64_t length, After& after, bool& host_refused) {
    Heap& h = g_heaps[which];
    host_refused = false;
    if (length == 0) ++h.zero_length_requests;
    const std::uint32_t words = heap_words_for(length);
    std::uint32_t visited = 0;
    std::uintptr_t* found = index_first_fit(h.index, words, visited);
    if (found && (found[OS_HEAP_W_MARK] != OS_HEAP_MARK ||
                  hsize(found) != static_cast<std::intptr_t>(h.index.max[h.index.leaves + index_slot_ref(h, found) - 1]))) {
        bool damaged = false;
        found = walk_first_fit(h, words, visited, damaged);
        if (damaged) {
            ++h.damaged_headers;
            after.fail(-104);
        }
    }
    h.longest_search = std::max(h.longest_search, visited);
    if (!found) return nullptr;

    const auto size = static_cast<std::uint32_t>(hsize(found));
    // The new block's header and its successor's load while the host
    // allocates (hints only: nothing is read past the heap).
    if (size - words >= kMinHeapBlockWords) __builtin_prefetch(found + (size - words), 1);
    if (found + size < h.words + h.nwords) __builtin_prefetch(found + size, 1);

    const std::uint32_t user_bytes = (words - 5) * 4;
    auto* host = static_cast<unsigned char*>(
        g_host_alloc.load(std::memory_order_acquire)(OS_BLOCK_HOST_HEADER + user_bytes));
    if (!host) {
        host_refused = true;
        return nullptr;
    }
    g_live.prefetch(host + OS_BLOCK_HOST_HEADER);

    std::uintptr_t* nb;
    std::uint32_t taken;
    if (size - words < kMinHeapBlockWords) {
        list_remove(h, found);
        --h.free_blocks;
        nb = found;
        taken = size;
    } else {
        const std::uint32_t rest = size - words;
        set_hsize(found, rest);
        index_resize(h, found);
        found[rest - 1] = OS_HEAP_GUARD;
        nb = found + rest;
        nb[OS_HEAP_W_MARK] = OS_HEAP_MARK;
        nb[OS_HEAP_W_PREV_PHYS] = as_word(found);
        taken = words;
    }
    set_hsize(nb, -static_cast<std::intptr_t>(taken));
    nb[OS_HEAP_W_OWNER] = os_current_task_get();
    nb[OS_HEAP_W_NEXT_FREE] = 0;
    nb[taken - 1] = OS_HEAP_GUARD;
    if (std::uintptr_t* next = heap_next_phys(h, nb)) next[OS_HEAP_W_PREV_PHYS] = as_word(nb);

    h.free_bytes -= taken * 4;
    h.free_bytes_min = std::min(h.free_bytes_min, h.free_bytes);
    h.allocated_bytes += taken * 4;
    h.allocated_bytes_peak = std::max(h.allocated_bytes_peak, h.allocated_bytes);
    ++h.allocations;
    h.allocations_peak = std::max(h.allocations_peak, h.allocations);
    h.largest_block_bytes = std::max(h.largest_block_bytes, taken * 4);

    std::uintptr_t shadow_address = as_word(&nb[OS_HEAP_W_PREV_FREE]);
    std::memcpy(host, &shadow_address, sizeof shadow_address);
    void* p = host + OS_BLOCK_HOST_HEADER;
    nb[OS_HEAP_W_PREV_FREE] = complement(p);
    g_live.insert(p, static_cast<std::uint32_t>(length));
    return p;
}

std::uintptr_t* heap_block_from_shadow(std::uintptr_t shadow_address) {
    return as_block(shadow_address) - OS_HEAP_W_PREV_FREE;
}

bool heap_shadow_live(std::uintptr_t shadow_address, const void* p) {
    if (heap_of(shadow_address) < 0) return false;
    std::uintptr_t* b = heap_block_from_shadow(shadow_address);
    if (heap_of(as_word(b)) < 0) return false;
    return b[OS_HEAP_W_MARK] == OS_HEAP_MARK && hsize(b) < 0 &&
           b[OS_HEAP_W_PREV_FREE] == complement(p);
}

// Releases a live heap pointer whose shadow lies in a heap.
void heap_release_locked(const void* p, std::uintptr_t shadow_address, After& after) {
    const int which = heap_of(shadow_address);
    Heap& h = g_heaps[which];
    std::uintptr_t* b = heap_block_from_shadow(shadow_address);
    if (heap_of(as_word(b)) != which || b[OS_HEAP_W_MARK] != OS_HEAP_MARK) {
        ++h.damaged_headers;
        after.fail(-105);
        return;
    }
    // The guard and both neighbours' headers load together (hints only:
    // the checks below read them).
    const std::uintptr_t end = as_word(b) - static_cast<std::uintptr_t>(hsize(b)) * sizeof(std::uintptr_t);
    __builtin_prefetch(reinterpret_cast<const void*>(end - sizeof(std::uintptr_t)));
    __builtin_prefetch(reinterpret_cast<const void*>(end));
    __builtin_prefetch(reinterpret_cast<const void*>(b[OS_HEAP_W_PREV_PHYS]));
    if (hsize(b) > 0) {
        ++h.double_releases;
        after.fail(-118);
        return;
    }
    const auto s = static_cast<std::uint32_t>(-hsize(b));
    if (s < kMinHeapBlockWords || b + s > h.words + h.nwords || b[s - 1] != OS_HEAP_GUARD) {
        ++h.damaged_guards;
        after.fail(-110);
        return;
    }
    if (b[OS_HEAP_W_PREV_FREE] != complement(p)) {
        ++h.damaged_headers;
        after.fail(-105);
        return;
    }

    g_live.erase(p);
    after.host_free = host_block_of(p);
    h.allocated_bytes -= s * 4;
    --h.allocations;
    h.free_bytes += s * 4;
    set_hsize(b, s);

    auto is_free_neighbour = [&](std::uintptr_t* n) {
        if (!n) return false;
        if (n[OS_HEAP_W_MARK] != OS_HEAP_MARK) {
            ++h.damaged_guards;
            after.fail(-113);
            return false;
        }
        if (hsize(n) <= 0) return false;
        if (*heap_guard_of(n) != OS_HEAP_GUARD) {
            ++h.damaged_guards;
            after.fail(-110);
            return false;
        }
        return true;
    };

    std::uintptr_t* prev = as_block(b[OS_HEAP_W_PREV_PHYS]);
    if (prev && heap_of(as_word(prev)) != which) prev = nullptr;
    std::uintptr_t* next = heap_next_phys(h, b);
    const bool prev_free = is_free_neighbour(prev);
    const bool next_free = is_free_neighbour(next);

    std::uintptr_t* merged;
    if (prev_free) {
        merged = prev;
        set_hsize(prev, hsize(prev) + s);
        if (next_free) {
            list_remove(h, next);
            set_hsize(prev, hsize(prev) + hsize(next));
            --h.free_blocks;
        }
        index_resize(h, prev);
    } else if (next_free) {
        merged = b;
        list_replace(h, next, b);
        set_hsize(b, s + hsize(next));
        index_resize(h, b);
    } else {
        merged = b;
        list_push_front(h, b);
        ++h.free_blocks;
    }
    *heap_guard_of(merged) = OS_HEAP_GUARD;
    if (std::uintptr_t* after_merged = heap_next_phys(h, merged))
        after_merged[OS_HEAP_W_PREV_PHYS] = as_word(merged);

    // Small free blocks at the head, large areas at the end.
    std::uintptr_t* first = h.words;
    if (hsize(first) > 0 && first != h.tail) {
        list_remove(h, first);
        list_push_back(h, first);
    }
    if (static_cast<std::uint32_t>(hsize(merged)) >= h.big_threshold + 5 && merged != h.tail &&
        h.tail) {
        list_remove(h, merged);
        list_insert_before_tail(h, h.tail, merged);
    }

    if (!os_task_list_empty(&h.waiting)) {
        os_irq_disable();
        after.woken = os_task_list_wake_first(&h.waiting);
        os_irq_enable();
    }
}

// Releases the live pointer p of either kind. `heap_only`: a pool pointer is
// left alone.
void release(const void* p, bool heap_only, std::uint32_t caller) {
    After after;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The word in front of the block loads while the registry is asked
        // (a prefetch reads nothing: p need not be a block).
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) - OS_BLOCK_HOST_HEADER));
        g_live.prefetch(p);
        if (!p || !g_live.contains(p)) return;
        const std::uintptr_t shadow_address = shadow_address_of(p);
        if (heap_of(shadow_address) >= 0) {
            heap_release_locked(p, shadow_address, after);
        } else if (heap_only) {
            return;
        } else if (!in_pool(shadow_address)) {
            after.fail(-113);  // the word in front of the block is damaged
        } else {
            const auto base = reinterpret_cast<std::uintptr_t>(g_pool.data());
            const std::uintptr_t off = shadow_address - base;
            os_block* b = &g_pool[off / sizeof(os_block)];
            if (off % sizeof(os_block) != offsetof(os_block, shadow)) {
                after.fail(-106);
            } else if (block_allocated(b) && b->shadow == complement(p)) {
                SetRecord& rec = g_sets[block_mark(b) - OS_BLOCK_MARK_ALLOCATED];
                g_live.erase(p);
                after.host_free = host_block_of(p);
                b->shadow = 0;
                b->link = rec.head;
                rec.head = reinterpret_cast<std::uintptr_t>(b);
                ++rec.free_count;
                if (rec.allocated == 0) {
                    after.fail(-119);
                } else {
                    --rec.allocated;
                }
            } else if (b->link == OS_BLOCK_LINK_END || in_pool(b->link)) {
                // Free on the phone side while the pointer is live: stale.
                after.double_free = true;
                after.double_free_caller = caller;
                after.double_free_word = static_cast<std::uint32_t>(b->shadow);
                after.fail(-118);
            } else {
                after.fail(-113);
            }
        }
    }
    after.run();
}

// Heap allocation with the waiting rules: heap A alone, or heap B then heap A.
void* heap_alloc(bool use_b, std::uint64_t length, bool may_wait) {
    for (;;) {
        After after;
        void* p = nullptr;
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            bool refused = false;
            if (use_b) {
                p = heap_take_locked(kHeapB, length, after, refused);
                if (!p && !refused && after.error == 0) {
                    after.notice(-107);
                    p = heap_take_locked(kHeapA, length, after, refused);
                    if (!p && !refused && after.error == 0) after.notice(-107);
                }
            } else {
                p = heap_take_locked(kHeapA, length, after, refused);
                if (!p && !refused && after.error == 0) after.notice(-107);
            }
            const os_task_id self = os_current_task_get();
            if (!p && !refused && after.error == 0 && may_wait && self < OS_TASK_AMOUNT) {
                // Blocked on the heap's list before the allocator lock goes,
                // so that a release in between finds and wakes this task.
                os_int_lock();
                os_task_record* task = &os_task_records[self];
                task->state = OS_TASK_BLOCKED;
                os_task_list_insert(&g_heaps[use_b ? kHeapB : kHeapA].waiting, task);
                os_int_unlock();
                waiting = true;
            }
        }
        after.run();
        if (!waiting) return p;
        os_schedule();
    }
}

void* block_alloc(std::uint32_t length, bool no_wait) {
    if (pool_call_refused()) return nullptr;
    After after;
    void* p;
    bool fits;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        p = pool_take_locked(length, no_wait, os_current_task_get(), after, fits);
    }
    after.run();
    if (p || fits) return p;  // fits without a block: the host refused
    return heap_alloc(false, length, !no_wait);
}

void drop_live_locked(bool (*belongs)(std::uintptr_t)) {
    g_live.erase_if([belongs](const void* p) {
        if (!belongs(shadow_address_of(p))) return false;
        g_host_free.load(std::memory_order_acquire)(host_block_of(p));
        return true;
    });
}

void heap_build_locked(int which, std::uint32_t nwords) {
    drop_live_locked(which == kHeapA ? +[](std::uintptr_t a) { return in_heap(g_heaps[kHeapA], a); }
                                     : +[](std::uintptr_t a) { return in_heap(g_heaps[kHeapB], a); });
    Heap& h = g_heaps[which];
    std::uintptr_t* words = h.words;
    if (!words) {
        words = static_cast<std::uintptr_t*>(std::calloc(nwords, sizeof(std::uintptr_t)));
        HOST_ASSERT(words != nullptr);
    }
    h = Heap{};
    h.words = words;
    h.nwords = nwords;
    const std::uint32_t free_words = nwords - OS_HEAP_END_BLOCK_WORDS;
    std::uintptr_t* b = words;
    b[OS_HEAP_W_MARK] = OS_HEAP_MARK;
    set_hsize(b, free_words);
    b[OS_HEAP_W_OWNER] = 0;
    b[OS_HEAP_W_PREV_PHYS] = 0;
    b[free_words - 1] = OS_HEAP_GUARD;
    h.head = h.tail = nullptr;
    list_push_back(h, b);
    std::uintptr_t* e = words + free_words;
    e[OS_HEAP_W_MARK] = OS_HEAP_MARK;
    set_hsize(e, -static_cast<std::intptr_t>(OS_HEAP_END_BLOCK_WORDS));
    e[OS_HEAP_W_OWNER] = kNoTask;
    e[OS_HEAP_W_PREV_PHYS] = as_word(b);
    e[OS_HEAP_W_PREV_FREE] = 0;
    e[OS_HEAP_W_NEXT_FREE] = 0;
    e[OS_HEAP_END_BLOCK_WORDS - 1] = OS_HEAP_GUARD;
    h.end_block = e;
    h.free_bytes = h.free_bytes_min = free_words * 4;
    h.free_blocks = 1;
}

}  // namespace

// ---- Host memory ----

void os_mem_host_heap_set(const os_mem_host_heap* heap) {
    g_host_alloc.store(heap && heap->alloc ? heap->alloc : default_host_alloc,
                       std::memory_order_release);
    g_host_free.store(heap && heap->free ? heap->free : default_host_free,
                      std::memory_order_release);
}

// ---- Initialisation ----

void os_block_init(const os_block_set_row* table) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_generation.fetch_add(1, std::memory_order_release);
    drop_live_locked(+[](std::uintptr_t a) { return in_pool(a); });
    std::size_t total = 0;
    for (int i = 0; i < OS_BLOCK_SET_COUNT; ++i) total += table[i].count;
    g_pool.assign(total, os_block{});
    std::size_t at = 0;
    for (int i = 0; i < OS_BLOCK_SET_COUNT; ++i) {
        SetRecord& set = g_sets[i];
        set = SetRecord{};
        set.size = table[i].size;
        set.count = table[i].count;
        set.free_count = static_cast<std::uint16_t>(table[i].count);
        if (set.count == 0) continue;
        set.first = &g_pool[at];
        set.last = &g_pool[at + set.count - 1];
        set.head = reinterpret_cast<std::uintptr_t>(set.first);
        for (std::uint32_t k = 0; k < set.count; ++k) {
            os_block& b = g_pool[at + k];
            b.link = k + 1 < set.count ? reinterpret_cast<std::uintptr_t>(&g_pool[at + k + 1])
                                       : OS_BLOCK_LINK_END;
        }
        at += set.count;
    }
}

void os_heap_init() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_generation.fetch_add(1, std::memory_order_release);
    heap_build_locked(kHeapA, OS_HEAP_A_WORDS);
}

void os_heap_b_init() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_generation.fetch_add(1, std::memory_order_release);
    heap_build_locked(kHeapB, OS_HEAP_B_WORDS);
}

std::uint32_t os_mem_generation() { return g_generation.load(std::memory_order_acquire); }

// ---- Pool operations ----

void* os_block_alloc(std::uint32_t length) { return block_alloc(length, false); }

void* os_block_alloc_no_wait(std::uint32_t length) { return block_alloc(length, true); }

void os_block_dealloc(void* p) {
    if (pool_call_refused()) return;
    std::uint32_t caller[1];
    os_caller_trace(1, caller);
    release(p, false, caller[0]);
}

std::uint16_t os_block_count_read(std::uint32_t length) {
    if (pool_call_refused()) return 0;
    std::uint32_t n = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const int first = first_fitting_set(length);
        if (first >= 0)
            for (int i = first; i < OS_BLOCK_SET_COUNT; ++i) n += g_sets[i].free_count;
    }
    n += os_heap_block_count(length);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

void block_alloc_status_get(std::uint8_t* allocated, std::uint8_t* free) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (int i = 0; i < OS_BLOCK_SET_COUNT; ++i) {
        const SetRecord& s = g_sets[i];
        allocated[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.allocated, 255));
        const std::uint32_t f = s.count >= s.allocated ? s.count - s.allocated : 0;
        free[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(f, 255));
    }
}

std::uint16_t os_block_free_list_count(int set) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (set < 0 || set >= OS_BLOCK_SET_COUNT) return 0;
    const SetRecord& s = g_sets[set];
    if (s.count == 0) return 0;
    const auto first = reinterpret_cast<std::uintptr_t>(s.first);
    const auto last = reinterpret_cast<std::uintptr_t>(s.last);
    std::uint32_t n = 0;
    // At most `count` blocks: a list that loops ends there.
    for (std::uintptr_t link = s.head; link != OS_BLOCK_LINK_END && n < s.count; ++n) {
        if (link < first || link > last || (link - first) % sizeof(os_block) != 0)
            return static_cast<std::uint16_t>(~n);
        link = reinterpret_cast<const os_block*>(link)->link;
    }
    return static_cast<std::uint16_t>(n);
}

os_block_set_stats os_block_set_stats_get(int set) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (set < 0 || set >= OS_BLOCK_SET_COUNT) return {};
    const SetRecord& s = g_sets[set];
    return {s.free_count, s.allocated, s.allocated_peak};
}

int os_block_live(const void* p) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!p || !g_live.contains(p)) return 0;
    return pool_shadow_live(shadow_address_of(p), p) ? 1 : 0;
}

bool os_block_known(const void* p) {
    std::lock_guard<std::mutex> lock(g_lock);
    return p && g_live.contains(p);
}

std::uint32_t os_block_requested_size(const void* p) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!p) return 0;
    const std::uint32_t* length = g_live.find(p);
    return length ? *length : 0;
}

std::vector<os_live_block> os_live_blocks_for_test() {
    std::vector<os_live_block> out;
    std::lock_guard<std::mutex> lock(g_lock);
    g_live.for_each([&out](const void* p, std::uint32_t length) {
        const std::uintptr_t a = shadow_address_of(p);
        std::uint8_t owner = kNoTask;
        if (heap_of(a) >= 0) {
            owner = static_cast<std::uint8_t>(heap_block_from_shadow(a)[OS_HEAP_W_OWNER]);
        } else if (in_pool(a)) {
            owner = g_pool[(a - reinterpret_cast<std::uintptr_t>(g_pool.data())) / sizeof(os_block)].owner;
        }
        out.push_back({p, length, owner});
    });
    return out;
}

int os_block_pointer_valid(const void* p) {
    if ((reinterpret_cast<std::uintptr_t>(p) & 3) != 0) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!p || !g_live.contains(p)) return 0;
    const std::uintptr_t a = shadow_address_of(p);
    return pool_shadow_live(a, p) || heap_shadow_live(a, p) ? 1 : 0;
}

// ---- Heap operations ----

namespace {

// A negative length asks for -length bytes without waiting.
void* heap_alloc_signed(bool use_b, std::int32_t length) {
    const bool no_wait = length < 0;
    const std::uint64_t n = no_wait ? -static_cast<std::int64_t>(length) : length;
    return heap_alloc(use_b, n, !no_wait);
}

}  // namespace

void* os_heap_alloc(std::int32_t length) { return heap_alloc_signed(false, length); }

void* os_heap_alloc_wait(std::int32_t length) { return heap_alloc_signed(true, length); }

void os_heap_free(void* p) {
    std::uint32_t caller[1];
    os_caller_trace(1, caller);
    release(p, true, caller[0]);
}

const std::uintptr_t* os_heap_first_fit_walk(int which, std::uint32_t length, std::uint32_t* visited) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::uint32_t n = 0;
    bool damaged = false;
    const std::uintptr_t* b =
        which == kHeapA || which == kHeapB ? walk_first_fit(g_heaps[which], heap_words_for(length), n, damaged) : nullptr;
    if (visited) *visited = n;
    return b;
}

std::uint32_t os_heap_block_count(std::uint32_t length) {
    const std::uint32_t words = heap_words_for(length);
    std::lock_guard<std::mutex> lock(g_lock);
    std::uint32_t n = 0;
    const Heap& h = g_heaps[kHeapA];
    for (std::uintptr_t* b = h.head; b; b = as_block(b[OS_HEAP_W_NEXT_FREE])) {
        if (heap_of(as_word(b)) < 0 || hsize(b) <= 0) break;
        n += static_cast<std::uint32_t>(hsize(b)) / words;
    }
    return n;
}

void os_heap_task_block_count(std::uint8_t n, std::uint8_t* counts) {
    std::memset(counts, 0, n);
    std::lock_guard<std::mutex> lock(g_lock);
    const Heap& h = g_heaps[kHeapA];
    if (!h.words) return;
    for (std::uintptr_t* b = h.words; b && b < h.words + h.nwords; b = heap_next_phys(h, b)) {
        if (b[OS_HEAP_W_MARK] != OS_HEAP_MARK || hsize(b) == 0) break;
        if (b == h.end_block || hsize(b) > 0) continue;
        const std::uintptr_t owner = b[OS_HEAP_W_OWNER];
        if (owner < n && counts[owner] < 255) ++counts[owner];
    }
}

os_heap_statistics os_heap_statistics_get() {
    std::lock_guard<std::mutex> lock(g_lock);
    const Heap& h = g_heaps[kHeapA];
    os_heap_statistics r{};
    r.free_bytes = h.free_bytes;
    r.free_bytes_min = h.free_bytes_min;
    r.free_blocks = h.free_blocks;
    r.allocated_bytes = h.allocated_bytes;
    r.allocated_bytes_peak = h.allocated_bytes_peak;
    r.allocations = h.allocations;
    r.allocations_peak = h.allocations_peak;
    r.largest_block_bytes = h.largest_block_bytes;
    r.longest_search = h.longest_search;
    r.zero_length_requests = h.zero_length_requests;
    r.double_releases = h.double_releases;
    r.damaged_headers = h.damaged_headers;
    r.damaged_guards = h.damaged_guards;
    if (!h.words) return r;

    auto link_ok = [](std::uintptr_t w) { return w == 0 || heap_of(w) >= 0; };
    std::uint32_t allocated = 0, free_blocks = 0;
    std::uintptr_t* prev = nullptr;
    std::uintptr_t* b = h.words;
    while (b && b < h.words + h.nwords) {
        if (b[OS_HEAP_W_MARK] != OS_HEAP_MARK) {
            ++r.bad_marks;
            break;  // sizes past a broken header cannot be trusted
        }
        const std::intptr_t s = hsize(b);
        const std::uintptr_t n = s < 0 ? -s : s;
        if (n < kMinHeapBlockWords || b + n > h.words + h.nwords) {
            ++r.bad_marks;
            break;
        }
        if (b[OS_HEAP_W_PREV_PHYS] != as_word(prev)) ++r.bad_prev_links;
        if (b[n - 1] != OS_HEAP_GUARD) ++r.bad_guards;
        if (s > 0) {
            ++free_blocks;
            if (!link_ok(b[OS_HEAP_W_PREV_FREE]) || !link_ok(b[OS_HEAP_W_NEXT_FREE]))
                ++r.bad_free_links;
        } else if (b != h.end_block) {
            ++allocated;
        }
        prev = b;
        b += n;
    }
    if (allocated != h.allocations || free_blocks != h.free_blocks) ++r.inconsistencies;
    return r;
}

// ---- Error counters ----

void os_heap_counters_clear() {
    os_error_counts_set(os_error_counters{});
    g_unused_count.store(0);
}

std::uint16_t os_unused_count_take() { return g_unused_count.exchange(0); }

namespace {
os_error_record g_error_record;
}  // namespace

void os_error_record_clear() {
    g_error_record = os_error_record{};
    std::strncpy(g_error_record.source, "No File", sizeof g_error_record.source - 1);
}

os_error_record os_error_record_get() { return g_error_record; }
