/*
 * Puts byte buffers and texts on top of one allocator pair, so each block made here must be
 * released through HTTP_Mem_Free or a function that calls it. The owned flag decides whether a
 * buffer's data goes with its record.
 */
#include "HttpBuffers.h"

#include <cstring>

#include "os_mem.h"

// A request for 0 bytes still takes a 1-byte block, so null means failure and not an empty size.
void* HTTP_Mem_Alloc(std::uint32_t size) { return os_block_alloc(size ? size : 1); }

void HTTP_Mem_Free(void** block) {
    if (!block || !*block) return;
    os_block_dealloc(*block);
    *block = nullptr;
}

// On null the data has not been freed, even with owned set; it stays with the caller.
HTTP_Buffer* HTTP_Buffer_New(void* data, std::uint32_t length, std::uint8_t owned) {
    auto* b = static_cast<HTTP_Buffer*>(HTTP_Mem_Alloc(sizeof(HTTP_Buffer)));
    if (b) *b = HTTP_Buffer{static_cast<std::uint8_t*>(data), length, owned};
    return b;
}

void HTTP_Buffer_Delete(HTTP_Buffer* buffer) {
    if (!buffer) return;
    if (buffer->owned) HTTP_Mem_Free(&buffer->data);
    HTTP_Mem_Free(&buffer);
}

std::uint32_t HTTP_Buffer_Append(HTTP_Buffer* buffer, const void* data, std::uint32_t length) {
    if (!buffer) return 5;
    if (!data || length == 0) return 1;
    // One byte more than the new length, for a terminator that length does not count: 3 bytes plus
    // 2 allocate 6 and leave length 5.
    auto* grown = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(buffer->length + length + 1));
    if (!grown) return 3;
    if (buffer->length) std::memcpy(grown, buffer->data, buffer->length);
    std::memcpy(grown + buffer->length, data, length);
    grown[buffer->length + length] = 0;
    // Freed only after both copies, so the appended bytes may come from the buffer itself. Data
    // that was not owned is left alone, and the buffer owns the new block from here on.
    if (buffer->owned) HTTP_Mem_Free(&buffer->data);
    buffer->data = grown;
    buffer->length += length;
    buffer->owned = 1;
    return 1;
}

HTTP_Buffer* HTTP_Buffer_Clone(const HTTP_Buffer* buffer) {
    if (!buffer) return nullptr;
    void* copy = nullptr;
    if (buffer->data && buffer->length) {
        copy = HTTP_Mem_Alloc(buffer->length);
        if (!copy) return nullptr;
        std::memcpy(copy, buffer->data, buffer->length);
    }
    HTTP_Buffer* b = HTTP_Buffer_New(copy, buffer->length, 1);
    // Without a record nothing else refers to the copied bytes.
    if (!b) HTTP_Mem_Free(&copy);
    return b;
}

char* HTTP_Str_DupN(const char* text, std::uint32_t n) {
    if (!text) return nullptr;
    auto* copy = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (!copy) return nullptr;
    // Copies n bytes without looking for a terminator, so all n must be readable.
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

char* HTTP_Str_Dup(const char* text) {
    return text ? HTTP_Str_DupN(text, static_cast<std::uint32_t>(std::strlen(text))) : nullptr;
}

void HTTP_Str_Free(char** text) {
    if (text) HTTP_Mem_Free(text);
}
