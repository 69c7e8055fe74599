// The browser heap's budget lifted for a benchmark: the first reading of the
// heap's free space after a reset is small (the reserve stays small), every
// later one far larger than any use. The budget is back when it goes.
#pragma once

#include "rzx_mem_ujx.h"

namespace bench {

inline int g_free_reads = 0;
inline RZ_Uint32 LiftedFreeBytes() { return g_free_reads++ == 0 ? 290000u : 0x7FFFFFFFu; }

struct LiftedBrowserHeap {
    LiftedBrowserHeap() {
        g_free_reads = 0;
        RZ_Mem_SetFreeBytesReaderForTest(LiftedFreeBytes);
        RZ_Mem_ResetForTest();
    }
    ~LiftedBrowserHeap() {
        RZ_Mem_SetFreeBytesReaderForTest(nullptr);
        RZ_Mem_ResetForTest();
    }
    LiftedBrowserHeap(const LiftedBrowserHeap&) = delete;
    LiftedBrowserHeap& operator=(const LiftedBrowserHeap&) = delete;
};

}  // namespace bench
