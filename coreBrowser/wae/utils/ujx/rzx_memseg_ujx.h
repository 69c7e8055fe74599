// Memory segments: bump allocators whose memory is released one segment at a
// time. A segment is a chain of blocks, each a 16-byte header and a data
// area; requests are rounded to 8 bytes, and a block's size is the smallest
// power of two from 64 that holds its first request. Segment id 0 is the
// ordinary browser heap. All segments belong to the task that first used
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rz_types.h"

// Header of a segment block; the data area follows it.
struct RZ_MemSeg_Block_t {
    RZ_MemSeg_Block_t* next;
    RZ_Uint16 offset;  // bytes of the data area handed out
    RZ_Uint16 size;    // capacity of the data area
};
constexpr std::size_t RZ_MEMSEG_HEADER_BYTES = 16;
constexpr std::size_t RZ_MEMSEG_GRAIN = 8;
static_assert(sizeof(RZ_MemSeg_Block_t) <= RZ_MEMSEG_HEADER_BYTES);

// A new segment's id (1 or more); 0 when the segment table cannot grow.
RZ_Uint32 RZ_MemSeg_Initialize();
// `size` bytes from the segment (0: the browser heap); null when out of
// memory or when no block could hold the request.
void* RZ_MemSeg_Malloc(std::size_t size, RZ_Uint32 sid);
// Releases every block of the segment at once; id 0 does nothing.
void RZ_MemSeg_FreeSegment(RZ_Uint32 sid);

// Test hooks: the table's length and a segment's first block; forgetting
// all segments and the owner task.
RZ_Uint32 RZ_MemSeg_TableLengthForTest();
const RZ_MemSeg_Block_t* RZ_MemSeg_FirstBlockForTest(RZ_Uint32 sid);
void RZ_MemSeg_ResetForTest();
