#include "BrowserHeap.h"

#include <cstdlib>
#include <cstring>

void* RZ_Mem_Malloc(std::size_t size) { return std::malloc(size ? size : 1); }
void RZ_Mem_Free(void* pointer) { std::free(pointer); }
void RZ_Mem_Memcpy(void* destination, const void* source, std::size_t length) {
    if (length) std::memcpy(destination, source, length);
}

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
