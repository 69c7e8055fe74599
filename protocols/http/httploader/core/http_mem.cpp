#include "http_mem.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

void* HTTP_Mem_Alloc(std::uint32_t size) { return os_block_alloc_no_wait(size); }

void HTTP_Mem_Free(void** place) {
    if (!place) return;
    os_block_dealloc(*place);
    *place = nullptr;
}

void* HTTP_Mem_Set(void* block, int value, std::uint32_t length) {
    if (block && length) std::memset(block, value, length);
    return block;
}

void* HTTP_Mem_Copy(void* destination, const void* source, std::uint32_t length) {
    if (length == 0) return nullptr;
    std::memcpy(destination, source, length);
    return destination;
}

void* HTTP_Mem_Move(void* destination, const void* source, std::uint32_t length) {
    if (length == 0) return nullptr;
    std::memmove(destination, source, length);
    return destination;
}

int HTTP_Mem_Compare(const void* a, const void* b, std::uint32_t length) {
    if (a == b) return 0;
    const auto* x = static_cast<const std::uint8_t*>(a);
    const auto* y = static_cast<const std::uint8_t*>(b);
    for (std::uint32_t i = 0; i < length; ++i) {
        if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
    }
    return 0;
}

HTTP_Buffer* HTTP_Buffer_New(void* data, std::uint32_t length, std::uint8_t owned) {
    auto* buffer = static_cast<HTTP_Buffer*>(HTTP_Mem_Alloc(sizeof(HTTP_Buffer)));
    if (!buffer) return nullptr;
    *buffer = HTTP_Buffer{static_cast<std::uint8_t*>(data), length, owned};
    return buffer;
}

void HTTP_Buffer_Delete(HTTP_Buffer* buffer) {
    if (!buffer) return;
    if (buffer->owned == 1) HTTP_Mem_Free(&buffer->data);
    HTTP_Mem_Free(&buffer);
}

std::uint32_t HTTP_Buffer_Append(HTTP_Buffer* buffer, const void* data, std::uint32_t length) {
    if (!HOST_CHECK(buffer != nullptr)) return 5;
    if (!data || length == 0) return 1;
    if (length > UINT32_MAX - buffer->length) return 3;
    const std::uint32_t total = buffer->length + length;
    auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(total));
    if (!block) return 3;
    if (buffer->data && buffer->length) std::memcpy(block, buffer->data, buffer->length);
    std::memcpy(block + buffer->length, data, length);
    if (buffer->owned == 1) HTTP_Mem_Free(&buffer->data);
    buffer->data = block;
    buffer->length = total;
    buffer->owned = 1;
    return 1;
}

HTTP_Buffer* HTTP_Buffer_Clone(const HTTP_Buffer* buffer) {
    if (!buffer) return nullptr;
    if (!buffer->data || buffer->length == 0) return HTTP_Buffer_New(nullptr, buffer->length, 1);
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(buffer->length));
    if (!copy) return nullptr;
    std::memcpy(copy, buffer->data, buffer->length);
    HTTP_Buffer* clone = HTTP_Buffer_New(copy, buffer->length, 1);
    if (!clone) HTTP_Mem_Free(&copy);
    return clone;
}

HTTP_BufferReader* HTTP_BufferReader_New(HTTP_Buffer* buffer) {
    auto* reader = static_cast<HTTP_BufferReader*>(HTTP_Mem_Alloc(sizeof(HTTP_BufferReader)));
    if (reader) *reader = HTTP_BufferReader{buffer, 0};
    return reader;
}

void HTTP_BufferReader_Delete(HTTP_BufferReader* reader) { HTTP_Mem_Free(&reader); }

std::uint8_t* HTTP_BufferReader_Next(HTTP_BufferReader* reader) {
    if (!reader || !reader->buffer || !reader->buffer->data) return nullptr;
    if (reader->position >= reader->buffer->length) return nullptr;
    return reader->buffer->data + reader->position++;
}

namespace {

// True when n bytes from `position` lie in the reader's buffer.
bool InBuffer(const HTTP_BufferReader* reader, std::uint32_t position, std::uint32_t n) {
    if (!reader || !reader->buffer) return false;
    const HTTP_Buffer& b = *reader->buffer;
    if (n == 0) return position <= b.length;
    return b.data && position <= b.length && n <= b.length - position;
}

}  // namespace

std::uint32_t HTTP_BufferReader_CopyAt(void* destination, const HTTP_BufferReader* reader, std::uint32_t position,
                                       std::uint32_t n) {
    if (!InBuffer(reader, position, n)) return 5;
    if (n) std::memcpy(destination, reader->buffer->data + position, n);
    return 1;
}

std::uint32_t HTTP_Block_AppendFromReader(std::uint8_t** block, std::uint32_t size, const HTTP_BufferReader* reader,
                                          std::uint32_t position, std::uint32_t n) {
    if (!HOST_CHECK(block != nullptr) || !InBuffer(reader, position, n)) return 5;
    if (n > UINT32_MAX - size) return 3;
    auto* grown = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(size + n));
    if (!grown) return 3;
    if (size && *block) std::memcpy(grown, *block, size);
    if (n) std::memcpy(grown + size, reader->buffer->data + position, n);
    HTTP_Mem_Free(block);
    *block = grown;
    return 1;
}

std::uint32_t HTTP_CharBuf_Append(char** buffer, std::uint32_t* capacity, std::uint32_t* count, std::uint8_t byte) {
    constexpr std::uint32_t kStep = 50;
    if (!HOST_CHECK(buffer && capacity && count)) return 5;
    if (!*buffer) *count = 0;
    if (!*buffer || *count >= *capacity) {
        const std::uint32_t grown = *buffer ? *capacity + kStep : kStep;
        auto* block = static_cast<char*>(HTTP_Mem_Alloc(grown));
        if (!block) return 3;
        if (*buffer && *count) std::memcpy(block, *buffer, *count);
        HTTP_Mem_Free(buffer);
        *buffer = block;
        *capacity = grown;
    }
    (*buffer)[(*count)++] = static_cast<char>(byte);
    return 1;
}
