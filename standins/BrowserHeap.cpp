/*
 * Keeps each buffer as two malloc blocks, header and bytes, freed together; capacity 0 still
 * allocates one byte, so a null data pointer can only mean failure.
 */
#include "BrowserHeap.h"

#include <cstdlib>

RZ_Buffer* RZ_Buffer_New(std::uint32_t capacity) {
    auto* buffer = static_cast<RZ_Buffer*>(std::malloc(sizeof(RZ_Buffer)));
    if (!buffer) return nullptr;
    buffer->length = 0;
    buffer->capacity = capacity;
    buffer->data = static_cast<std::uint8_t*>(std::malloc(capacity ? capacity : 1));
    if (!buffer->data) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

void RZ_Buffer_Free(RZ_Buffer* buffer) {
    if (!buffer) return;
    std::free(buffer->data);
    std::free(buffer);
}
