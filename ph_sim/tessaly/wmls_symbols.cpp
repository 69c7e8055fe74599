/*
 * Provides the compiler's memory tools on top of memAlloc and memFree. Symbols and their names
 * live in an arena, while the bucket array is a separate allocation. Resetting or freeing the
 * arena therefore leaves a table's buckets dangling until symClear or symFree is called. Byte
 * buffers are independent of both: they grow by copying, and after a failed reservation they drop
 * their data and ignore later writes, so a caller can test once at the end.
 */
#include "wmls_symbols.h"

#include <cstring>

#include "Pemba.h"

namespace tessaly {

void* memAlloc(size_t n) { return PembaAlloc(n); }
void memFree(void* p) { PembaFree(p); }

// ---------------------------------------------------------------- arena

namespace {

// At most 8, and a power of two as the mask in arenaAlloc needs.
constexpr size_t kAlign = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;

ArenaBlock* newBlock(size_t size) {
    auto* blk = static_cast<ArenaBlock*>(memAlloc(sizeof(ArenaBlock)));
    if (!blk) return nullptr;
    blk->data = static_cast<unsigned char*>(memAlloc(size));
    if (!blk->data) {
        memFree(blk);
        return nullptr;
    }
    blk->next = nullptr;
    blk->used = 0;
    blk->size = size;
    return blk;
}

}  // namespace

bool arenaInit(Arena* a, size_t blockSize) {
    a->blockSize = blockSize;
    a->first = a->last = newBlock(blockSize);
    return a->first != nullptr;
}

// Returns zeroed memory, and callers depend on it: symInsert leaves code, kind and the counters
// unset. The size limit keeps n + kAlign from wrapping.
void* arenaAlloc(Arena* a, size_t n) {
    if (!a->first || n > (size_t(1) << 30)) return nullptr;
    // The extra kAlign bytes guarantee that rounding the start up still leaves n bytes. With
    // alignment 8, a base ending in 5 moves up by 3.
    const size_t need = n + kAlign;
    ArenaBlock* blk = a->last;
    if (blk->size - blk->used < need) {
        // Allocation goes on in the current block only; the blocks before it
        // are kept for freeing. A request larger than a block gets a block of
        // its own beside the current one, which stays current.
        const bool own = need > a->blockSize;
        // With blocks of 2000 bytes, a request for 3000 gets its own block of 3008.
        blk = newBlock(own ? need : a->blockSize);
        if (!blk) return nullptr;
        // Inserting behind the current block, instead of overwriting its next, keeps blocks of
        // their own that already hang there in the chain.
        blk->next = a->last->next;
        a->last->next = blk;
        if (!own) a->last = blk;
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(blk->data + blk->used);
    uintptr_t aligned = (base + kAlign - 1) & ~(uintptr_t(kAlign) - 1);
    blk->used += need;
    void* p = reinterpret_cast<void*>(aligned);
    std::memset(p, 0, n);
    return p;
}

// Every pointer handed out before becomes invalid, including those into the first block, which is
// reused from its start.
void arenaReset(Arena* a) {
    if (!a->first) return;
    ArenaBlock* blk = a->first->next;
    while (blk) {
        ArenaBlock* next = blk->next;
        memFree(blk->data);
        memFree(blk);
        blk = next;
    }
    a->first->next = nullptr;
    a->first->used = 0;
    a->last = a->first;
}

void arenaFree(Arena* a) {
    ArenaBlock* blk = a->first;
    while (blk) {
        ArenaBlock* next = blk->next;
        memFree(blk->data);
        memFree(blk);
        blk = next;
    }
    a->first = a->last = nullptr;
}

// --------------------------------------------------------- symbol table

namespace {

// Weights each byte by its position so that reordered names differ: "ab" sums to 97 + 2*98 = 293,
// "ba" to 292. The sum wraps at 16 bits; buckets must not be zero.
uint16_t hashName(const char* name, size_t len, uint16_t buckets) {
    uint16_t sum = 0;
    for (size_t i = 0; i < len; ++i) {
        // The cast through signed char gives bytes above 0x7F the same value whether or not plain
        // char is signed.
        sum = static_cast<uint16_t>(sum + (i + 1) * static_cast<uint16_t>(static_cast<int>(static_cast<signed char>(name[i]))));
    }
    return static_cast<uint16_t>(sum % buckets);
}

}  // namespace

bool symInit(SymTable* t, uint16_t buckets, Arena* arena) {
    t->buckets = static_cast<Symbol**>(memAlloc(sizeof(Symbol*) * buckets));
    if (!t->buckets) return false;
    std::memset(t->buckets, 0, sizeof(Symbol*) * buckets);
    t->arena = arena;
    t->bucketCount = buckets;
    t->count = 0;
    t->lastResult = 0;
    return true;
}

Symbol* symLookup(const SymTable* t, const char* name, size_t len, int32_t key) {
    if (!t->buckets) return nullptr;
    for (Symbol* s = t->buckets[hashName(name, len, t->bucketCount)]; s; s = s->next) {
        // The key is part of the identity: one name may exist several times under different keys.
        if (s->key == key && s->nameLen == len && std::memcmp(s->name, name, len) == 0) return s;
    }
    return nullptr;
}

Symbol* symInsert(SymTable* t, const char* name, size_t len, int32_t key, bool unique) {
    if (!t->buckets) return nullptr;
    if (Symbol* s = symLookup(t, name, len, key)) {
        if (unique) {
            t->lastResult = kInsertDuplicate;
            return nullptr;
        }
        return s;
    }
    // Set before the limit and memory checks, so a null result with kInsertNew means the entry
    // could not be made, as opposed to a duplicate.
    t->lastResult = kInsertNew;
    if (t->count >= kMaxSymbols) return nullptr;
    auto* s = static_cast<Symbol*>(arenaAlloc(t->arena, sizeof(Symbol)));
    if (!s) return nullptr;
    s->name = static_cast<char*>(arenaAlloc(t->arena, len + 1));
    if (!s->name) return nullptr;
    std::memcpy(s->name, name, len);
    s->name[len] = 0;
    s->nameLen = static_cast<uint32_t>(len);
    // The count rises only after both allocations succeed, so indexes run from 0 without gaps.
    // symEnumerate relies on this to fill every slot.
    s->index = t->count++;
    s->key = key;
    uint16_t h = hashName(name, len, t->bucketCount);
    s->next = t->buckets[h];
    t->buckets[h] = s;
    return s;
}

// Entries are hashed by name, so this walks the whole table; prefer symEnumerate for visiting
// many.
Symbol* symFindByIndex(const SymTable* t, int32_t index) {
    if (!t->buckets) return nullptr;
    for (uint16_t b = 0; b < t->bucketCount; ++b) {
        for (Symbol* s = t->buckets[b]; s; s = s->next) {
            if (s->index == index) return s;
        }
    }
    return nullptr;
}

Symbol** symEnumerate(const SymTable* t, bool* ok) {
    *ok = true;
    if (!t->buckets || t->count == 0) return nullptr;
    auto** arr = static_cast<Symbol**>(memAlloc(sizeof(Symbol*) * t->count));
    if (!arr) {
        *ok = false;
        return nullptr;
    }
    std::memset(arr, 0, sizeof(Symbol*) * t->count);
    for (uint16_t b = 0; b < t->bucketCount; ++b) {
        for (Symbol* s = t->buckets[b]; s; s = s->next) {
            if (s->index >= 0 && s->index < t->count) arr[s->index] = s;
        }
    }
    return arr;
}

// Keeps the bucket array for reuse and restarts the numbering at 0. The entries themselves stay in
// the arena.
void symClear(SymTable* t) {
    if (t->buckets) std::memset(t->buckets, 0, sizeof(Symbol*) * t->bucketCount);
    t->count = 0;
}

// Frees the bucket array only. Entries go with their arena, and a symbol's code pointer is not
// touched.
void symFree(SymTable* t) {
    memFree(t->buckets);
    t->buckets = nullptr;
    t->count = 0;
}

// ---------------------------------------------------------- byte buffer

bool bufInit(ByteBuffer* b, int initial, int step) {
    b->data = static_cast<unsigned char*>(memAlloc(static_cast<size_t>(initial)));
    b->used = 0;
    b->capacity = b->data ? initial : 0;
    b->step = step;
    b->failed = b->data == nullptr;
    return b->data != nullptr;
}

// Makes room for n more bytes or fails for good: the data is freed and failed is set. The limit
// test is written as a subtraction so that a large n cannot overflow; at 32760 used bytes, 6 more
// fit and 7 do not.
bool bufReserve(ByteBuffer* b, int n) {
    if (!b->data || b->failed) return false;
    if (n < 0 || b->used >= kBufferLimit + 1 - n) {
        bufFree(b);
        b->failed = true;
        return false;
    }
    if (b->used + n > b->capacity) {
        // Adds at least one step, plus n when n is not below it. With capacity 50 and step 20, a
        // 2-byte write at 49 grows to 70, a 30-byte write to 100.
        int grow = n < b->step ? b->step : n + b->step;
        int cap = b->capacity + grow;
        auto* data = static_cast<unsigned char*>(memAlloc(static_cast<size_t>(cap)));
        if (!data) {
            bufFree(b);
            b->failed = true;
            return false;
        }
        std::memcpy(data, b->data, static_cast<size_t>(b->used));
        memFree(b->data);
        b->data = data;
        b->capacity = cap;
    }
    return true;
}

void bufPut8(ByteBuffer* b, unsigned v) {
    if (!bufReserve(b, 1)) return;
    b->data[b->used++] = static_cast<unsigned char>(v);
}

// High byte first, as in bufPut32 and bufSet16.
void bufPut16(ByteBuffer* b, unsigned v) {
    if (!bufReserve(b, 2)) return;
    b->data[b->used++] = static_cast<unsigned char>(v >> 8);
    b->data[b->used++] = static_cast<unsigned char>(v);
}

void bufPut32(ByteBuffer* b, uint32_t v) {
    if (!bufReserve(b, 4)) return;
    for (int shift = 24; shift >= 0; shift -= 8) b->data[b->used++] = static_cast<unsigned char>(v >> shift);
}

void bufPutFloat(ByteBuffer* b, float f) {
    // Copies the bit pattern, so 1.0f is written as 3F 80 00 00.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bufPut32(b, bits);
}

// p must not point into the buffer itself, since growing frees the old block before the copy.
void bufPutBytes(ByteBuffer* b, const void* p, int n) {
    if (!bufReserve(b, n)) return;
    if (n > 0) std::memcpy(b->data + b->used, p, static_cast<size_t>(n));
    b->used += n;
}

int mbLength(uint32_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

void bufPutMb(ByteBuffer* b, uint32_t v) {
    // Five groups of 7 bits cover all 32 bits.
    unsigned char tmp[5];
    int n = mbLength(v);
    // Filled from the last byte back, with the high bit on all but the last as the sign that more
    // follows. 300 becomes 82 2C: 300 & 0x7F is 2C, and the remaining 2 gets the high bit.
    for (int i = n - 1; i >= 0; --i) {
        tmp[i] = static_cast<unsigned char>((v & 0x7F) | (i == n - 1 ? 0 : 0x80));
        v >>= 7;
    }
    bufPutBytes(b, tmp, n);
}

void bufSet8(ByteBuffer* b, int pos, unsigned v) {
    if (!bufValid(b) || pos < 0 || pos >= b->used) return;
    b->data[pos] = static_cast<unsigned char>(v);
}

void bufSet16(ByteBuffer* b, int pos, unsigned v) {
    // Both bytes must already be written, hence the test on pos + 1.
    if (!bufValid(b) || pos < 0 || pos + 1 >= b->used) return;
    b->data[pos] = static_cast<unsigned char>(v >> 8);
    b->data[pos + 1] = static_cast<unsigned char>(v);
}

void bufShrink(ByteBuffer* b) {
    if (!bufValid(b) || b->used == b->capacity) return;
    // An empty buffer keeps one byte, so its data stays non-null and bufValid still holds.
    int cap = b->used > 0 ? b->used : 1;
    auto* data = static_cast<unsigned char*>(memAlloc(static_cast<size_t>(cap)));
    if (!data) return;  // keeping the larger block is harmless
    std::memcpy(data, b->data, static_cast<size_t>(b->used));
    memFree(b->data);
    b->data = data;
    b->capacity = cap;
}

// The caller must release the block with memFree. Further puts are ignored until bufInit; after a
// failure the result is null with length 0.
unsigned char* bufRelease(ByteBuffer* b, int* len) {
    unsigned char* d = b->data;
    *len = b->used;
    b->data = nullptr;
    b->used = b->capacity = 0;
    return d;
}

void bufFree(ByteBuffer* b) {
    memFree(b->data);
    b->data = nullptr;
    b->used = 0;
    b->capacity = 0;
}

}  // namespace tessaly
