/*
 * Serves small allocations out of chained blocks that belong to numbered segments, so that
 * everything in a segment is released at once. Initialize picks a free number and gives it a first
 * block, Malloc carves pieces from the chain and extends it when nothing fits, and FreeSegment
 * returns the blocks. Number 0 stands for the plain browser heap and doubles as Initialize's
 * failure result. The table is shared state without a lock; instead, the first task to call
 * becomes the owner and the others are asserted against.
 */
#include "rzx_memseg_ujx.h"

#include "rzx_mem_ujx.h"

namespace {

struct Chain {
    RZ_MemSeg_Block_t* head;
    bool used;  // a segment in use may have an empty chain
};

constexpr RZ_Uint32 kFirstTableLength = 2;
constexpr RZ_Uint32 kTableIncrement = 4;
constexpr std::size_t kFirstRequest = 96;
constexpr std::size_t kSmallestBlock = 64;

Chain* g_chains = nullptr;
RZ_Uint32 g_numSegments = 0;
bool g_ownerSet = false;
RZ_Uint32 g_memThreadId = 0;

void CheckOwner() {
    if (!g_ownerSet) {
        g_ownerSet = true;
        g_memThreadId = RZ_Osu_GetCurrentThreadId();
        return;
    }
    RZ_ASSERT(g_memThreadId == RZ_Osu_GetCurrentThreadId());
}

// The mask works only when the grain is a power of two; a size that is already a multiple stays
// unchanged.
std::size_t RoundUp(std::size_t n) { return (n + RZ_MEMSEG_GRAIN - 1) & ~(RZ_MEMSEG_GRAIN - 1); }

unsigned char* DataOf(RZ_MemSeg_Block_t* block) {
    return reinterpret_cast<unsigned char*>(block) + RZ_MEMSEG_HEADER_BYTES;
}

// A block for a request of n bytes; null when out of memory or when its data
// area would not fit 16 bits.
RZ_MemSeg_Block_t* NewBlock(std::size_t n) {
    const std::size_t wanted = RoundUp(n) + RZ_MEMSEG_HEADER_BYTES;
    // Block sizes are 64 doubled as often as needed: 100 wanted bytes give a block of 128. The
    // surplus stays available to later requests.
    std::size_t size = kSmallestBlock;
    while (size < wanted) size <<= 1;
    if (!RZ_CHECK(size - RZ_MEMSEG_HEADER_BYTES <= 0xFFFF)) return nullptr;
    auto* block = static_cast<RZ_MemSeg_Block_t*>(RZ_Mem_Malloc(size));
    if (!block) return nullptr;
    block->next = nullptr;
    block->offset = 0;
    block->size = static_cast<RZ_Uint16>(size - RZ_MEMSEG_HEADER_BYTES);
    return block;
}

// Hands out `rounded` bytes of the block when they fit.
void* Take(RZ_MemSeg_Block_t* block, std::size_t rounded) {
    // The offset never passes the size, so the subtraction cannot wrap.
    if (static_cast<std::size_t>(block->size) - block->offset < rounded) return nullptr;
    void* p = DataOf(block) + block->offset;
    block->offset = static_cast<RZ_Uint16>(block->offset + rounded);
    return p;
}

void CheckSegment(RZ_Uint32 sid) { RZ_ASSERT(g_chains && sid < g_numSegments); }

}  // namespace

RZ_Uint32 RZ_MemSeg_Initialize() {
    CheckOwner();
    if (!g_chains) {
        auto* chains = static_cast<Chain*>(RZ_Mem_Malloc(sizeof(Chain) * kFirstTableLength));
        if (!chains) return 0;
        for (RZ_Uint32 i = 0; i < kFirstTableLength; ++i) chains[i] = {nullptr, false};
        chains[0].used = true;  // the browser heap
        g_chains = chains;
        g_numSegments = kFirstTableLength;
    }
    // The lowest free number is reused, so a number may name a new segment after its old one was
    // freed.
    RZ_Uint32 sid = 1;
    while (sid < g_numSegments && g_chains[sid].used) ++sid;
    // All entries are taken, so the table grows by four, from 2 to 6 at first. Only the entries
    // are copied; the blocks stay put, and pointers handed out remain valid. If this allocation
    // fails, the old table is still in place.
    if (sid == g_numSegments) {
        const RZ_Uint32 length = g_numSegments + kTableIncrement;
        auto* chains = static_cast<Chain*>(RZ_Mem_Malloc(sizeof(Chain) * length));
        if (!chains) return 0;
        for (RZ_Uint32 i = 0; i < length; ++i) chains[i] = i < g_numSegments ? g_chains[i] : Chain{nullptr, false};
        RZ_Mem_Free(g_chains);
        g_chains = chains;
        g_numSegments = length;
    }
    // A failed first block still gives a valid segment with an empty chain; the next allocation
    // from it tries again.
    g_chains[sid] = {NewBlock(kFirstRequest), true};
    return sid;
}

void* RZ_MemSeg_Malloc(std::size_t size, RZ_Uint32 sid) {
    RZ_ASSERT(size > 0);
    CheckSegment(sid);
    CheckOwner();
    // Such a block joins no chain, so it has to be released singly with RZ_Mem_Free.
    if (sid == 0) return RZ_Mem_Malloc(size);
    const std::size_t rounded = RoundUp(size);
    RZ_MemSeg_Block_t* last = nullptr;
    // First fit from the head, so room left in earlier blocks is still used after the chain has
    // grown.
    for (RZ_MemSeg_Block_t* block = g_chains[sid].head; block; block = block->next) {
        if (void* p = Take(block, rounded)) return p;
        last = block;
    }
    RZ_MemSeg_Block_t* block = NewBlock(size);
    if (!block) return nullptr;
    if (last)
        last->next = block;
    else
        g_chains[sid].head = block;
    // Fits, because the block was sized for the same rounded request.
    return Take(block, rounded);
}

void RZ_MemSeg_FreeSegment(RZ_Uint32 sid) {
    CheckSegment(sid);
    CheckOwner();
    if (sid == 0) return;
    for (RZ_MemSeg_Block_t* block = g_chains[sid].head; block;) {
        // Read before the header is cleared and the block freed.
        RZ_MemSeg_Block_t* next = block->next;
        *block = RZ_MemSeg_Block_t{};
        RZ_Mem_Free(block);
        block = next;
    }
    g_chains[sid] = {nullptr, false};
    // Once no segment but 0 is in use, the table goes too, and Initialize must run again before
    // any other call, even for segment 0. The owning task stays set.
    for (RZ_Uint32 i = 1; i < g_numSegments; ++i)
        if (g_chains[i].used) return;
    RZ_Mem_Free(g_chains);
    g_chains = nullptr;
    g_numSegments = 0;
}

RZ_Uint32 RZ_MemSeg_TableLengthForTest() { return g_numSegments; }

const RZ_MemSeg_Block_t* RZ_MemSeg_FirstBlockForTest(RZ_Uint32 sid) {
    return g_chains && sid < g_numSegments ? g_chains[sid].head : nullptr;
}

void RZ_MemSeg_ResetForTest() {
    g_chains = nullptr;
    g_numSegments = 0;
    g_ownerSet = false;
    g_memThreadId = 0;
}
