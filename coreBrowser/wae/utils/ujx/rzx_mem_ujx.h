// The browser heap on the phone OS heap, with its own free-space accounting,
// the byte-memory functions and the running task's id.
//
// The accounting (three 32-bit values) keeps the heap's free space above a
// reserve that the browser leaves to the rest of the phone; it reads the OS
// heap statistics on its first allocation and again whenever its running
// estimate is used up. Frees are not credited. The runtime's host threads
// allocate here too, so the accounting is guarded by a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rz_types.h"

// What the browser may use above its first reading of the heap. The phone
// gives it 250,000 bytes. The heap counts its block headers at the phone's
// 32-bit size, but the records themselves grow on a 64-bit host: a text box
// or a continuation piece is 56 bytes here against 32 there, a container or
// flow box 40 against 24, a property list with its map and vector 72
// against 44, each property entry 18 against 10, a child slot 8 against 4;
// text and body buffers keep their size. Real pages at the point where the
// phone's budget runs out use 1.30 to 1.37 times the heap they would use on
// the phone, so a 64-bit host has 1.3 times the budget.
constexpr RZ_Int32 RZ_MEM_BUDGET_ABOVE_USE = sizeof(void*) == 4 ? 250000 : 325000;

// Browser heap: null when the budget or the heap is exhausted.
void* RZ_Mem_Malloc(std::size_t size);
void* RZ_Mem_MallocTracked(std::size_t size);
// Null is ignored; the block goes back to the OS (not to the budget).
void RZ_Mem_Free(void* pointer);

void* RZ_Mem_Memset(void* buffer, int value, std::size_t length);
void* RZ_Mem_Memcpy(void* destination, const void* source, std::size_t length);
// Overlap-safe; null when length is 0.
void* RZ_Mem_Memmove(void* destination, const void* source, std::size_t length);
// The difference of the first unequal pair of unsigned bytes, 0 when equal.
int RZ_Mem_Memcmp(const void* a, const void* b, std::size_t length);

// The id of the running phone task.
RZ_Uint32 RZ_Osu_GetCurrentThreadId();

// ---- Test hooks ----

struct RZ_Mem_Accounting {
    RZ_Int32 initFspace;
    RZ_Int32 curFspace;
    RZ_Int32 deltaFspace;
};
RZ_Mem_Accounting RZ_Mem_AccountingForTest();
// Back to the state before the first allocation.
void RZ_Mem_ResetForTest();
// The heap's free byte count as the accounting reads it (null: the OS heap
// statistics).
void RZ_Mem_SetFreeBytesReaderForTest(RZ_Uint32 (*reader)());
