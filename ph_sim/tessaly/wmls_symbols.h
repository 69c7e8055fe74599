// Compiler bookkeeping: block arenas, symbol tables, bounded byte buffers.
// All memory comes from Pemba.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaly {

void* memAlloc(size_t n);
void memFree(void* p);

// ---- Arena: a chain of blocks, freed all at once ----
// Allocation takes from the current block only, so its cost does not grow
// with the number of blocks; the chain is walked only to free them.
struct ArenaBlock {
    unsigned char* data;
    ArenaBlock* next;
    size_t used;
    size_t size;
};

struct Arena {
    ArenaBlock* first = nullptr;
    ArenaBlock* last = nullptr;  // the current block
    size_t blockSize = 0;
};

constexpr size_t kArenaBlockSize = 2000;

bool arenaInit(Arena* a, size_t blockSize);
// n bytes, aligned to 4 (8 on this host for pointer-holding records); null
// when memory runs out.
void* arenaAlloc(Arena* a, size_t n);
// Keeps the first block, empties it, frees the others.
void arenaReset(Arena* a);
void arenaFree(Arena* a);

// ---- Symbol table ----
enum FunctionKind : int32_t { kFuncExtern = 1, kFuncLocal = 2, kFuncCalled = 3 };

struct Symbol {
    char* name;  // terminated copy
    uint32_t nameLen;
    Symbol* next;
    unsigned char* code;  // functions: generated code, owned (Pemba)
    int32_t index;
    int32_t key;
    int32_t kind;
    uint8_t argCount;
    uint8_t localCount;
    uint16_t word;  // function: line of first call while undefined, then code size
    int32_t line;   // line of the first call (full width)
    int32_t codeLen;
};

enum InsertResult : uint16_t { kInsertDuplicate = 1, kInsertNew = 3 };

constexpr int32_t kMaxSymbols = 32767;

struct SymTable {
    Symbol** buckets = nullptr;
    Arena* arena = nullptr;
    uint16_t bucketCount = 0;
    int32_t count = 0;
    uint16_t lastResult = 0;
};

bool symInit(SymTable* t, uint16_t buckets, Arena* arena);
// Unique: a present entry fails (lastResult duplicate). Otherwise a present
// entry is returned as is. Null on duplicate, on the entry limit or on
// memory exhaustion.
Symbol* symInsert(SymTable* t, const char* name, size_t len, int32_t key, bool unique);
Symbol* symLookup(const SymTable* t, const char* name, size_t len, int32_t key);
Symbol* symFindByIndex(const SymTable* t, int32_t index);
// An array of all entries ordered by index (Pemba memory; caller frees).
// Null when the table is empty or memory runs out (*ok tells which).
Symbol** symEnumerate(const SymTable* t, bool* ok);
void symClear(SymTable* t);
void symFree(SymTable* t);

// ---- Byte buffer, never above 32766 bytes ----
constexpr int kBufferLimit = 32766;

struct ByteBuffer {
    unsigned char* data = nullptr;
    int used = 0;
    int capacity = 0;
    int step = 0;
    bool failed = false;
};

bool bufInit(ByteBuffer* b, int initial, int step);
bool bufReserve(ByteBuffer* b, int n);
void bufPut8(ByteBuffer* b, unsigned v);
void bufPut16(ByteBuffer* b, unsigned v);
void bufPut32(ByteBuffer* b, uint32_t v);
void bufPutFloat(ByteBuffer* b, float f);
void bufPutBytes(ByteBuffer* b, const void* p, int n);
void bufPutMb(ByteBuffer* b, uint32_t v);
// Overwrites below the used length; positions at or beyond it are ignored.
void bufSet8(ByteBuffer* b, int pos, unsigned v);
void bufSet16(ByteBuffer* b, int pos, unsigned v);
void bufShrink(ByteBuffer* b);
inline bool bufValid(const ByteBuffer* b) { return b->data && !b->failed; }
// Hands the data to the caller (buffer becomes empty).
unsigned char* bufRelease(ByteBuffer* b, int* len);
void bufFree(ByteBuffer* b);

// Bytes an mb integer takes.
int mbLength(uint32_t v);

}  // namespace tessaly
