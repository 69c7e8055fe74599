// Byte buffers: a data block owned by the buffer with its used length and
// allocated size, on the browser heap. Load requests keep request bodies in
// them and the runtime hands response headers over in them (the record's
// layout is the runtime's, SimPhoneServices.h).
#pragma once

#include "SimPhoneServices.h"  // RZ_Buffer
#include "rz_status.h"
#include "rz_types.h"

// Length 0 and `capacity` bytes of data (none for 0); null when out of
// memory.
RZ_Buffer* RZ_Buffer_New(RZ_Uint32 capacity);
// Null is ignored.
void RZ_Buffer_Free(RZ_Buffer* buffer);
// A new block of `size` bytes when the buffer holds less (the old content
// is dropped, the length becomes 0); 1, or 10 with the buffer unchanged.
RZ_Status_t RZ_Buffer_Reserve(RZ_Buffer* buffer, RZ_Uint32 size);
// Copies from's bytes into to; 1 or 10.
RZ_Status_t RZ_Buffer_Copy(RZ_Buffer* to, const RZ_Buffer* from);
// The buffer takes the 8-bit string (a browser heap block) over: its
// terminator counts as content.
void RZ_Buffer_SetString(RZ_Buffer* buffer, char* string);
