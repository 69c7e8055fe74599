/*
 * Manages heap buffers that own their data block. Length counts the bytes in use and capacity
 * those allocated; an empty buffer may have no block at all.
 */
#include "rzx_buffer.h"

#include <cstring>

#include "rzx_mem_ujx.h"

RZ_Buffer* RZ_Buffer_New(RZ_Uint32 capacity) {
    auto* buffer = static_cast<RZ_Buffer*>(RZ_Mem_Malloc(sizeof(RZ_Buffer)));
    if (!buffer) return nullptr;
    buffer->length = 0;
    buffer->capacity = capacity;
    buffer->data = nullptr;
    if (capacity != 0) {
        buffer->data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(capacity));
        if (!buffer->data) {
            RZ_Mem_Free(buffer);
            return nullptr;
        }
    }
    return buffer;
}

void RZ_Buffer_Free(RZ_Buffer* buffer) {
    if (!buffer) return;
    RZ_Mem_Free(buffer->data);
    RZ_Mem_Free(buffer);
}

RZ_Status_t RZ_Buffer_Reserve(RZ_Buffer* buffer, RZ_Uint32 size) {
    RZ_ASSERT(buffer != nullptr);
    if (buffer->capacity >= size) return RZ_STAT_SUCCESS;
    // The new block is obtained before the old one is freed, so a failure leaves the buffer as it
    // was. A buffer that is already large enough keeps both its content and its length.
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(size));
    if (!data) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Free(buffer->data);
    buffer->data = data;
    buffer->capacity = size;
    buffer->length = 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Buffer_Copy(RZ_Buffer* to, const RZ_Buffer* from) {
    RZ_ASSERT(to != nullptr);
    RZ_ASSERT(from != nullptr);
    const RZ_Status_t status = RZ_Buffer_Reserve(to, from->length);
    if (status != RZ_STAT_SUCCESS) return status;
    // Both data pointers may be null when the length is 0, so memcpy is skipped then.
    if (from->length != 0) std::memcpy(to->data, from->data, from->length);
    to->length = from->length;
    return RZ_STAT_SUCCESS;
}

// Frees the old block and adopts the string without copying. "abc" gives length and capacity 4,
// and null leaves the buffer empty.
void RZ_Buffer_SetString(RZ_Buffer* buffer, char* string) {
    RZ_ASSERT(buffer != nullptr);
    RZ_Mem_Free(buffer->data);
    const auto n = static_cast<RZ_Uint32>(string ? std::strlen(string) + 1 : 0);
    buffer->data = reinterpret_cast<std::uint8_t*>(string);
    buffer->length = n;
    buffer->capacity = n;
}
