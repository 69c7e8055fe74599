// Stand-in for the HTTP loader's allocator, byte buffers and texts: blocks
// from the phone heap, so that a reference handed over in a message can be
// checked for naming a live block.
#pragma once

#include <cstdint>

void* HTTP_Mem_Alloc(std::uint32_t size);
// Frees the block and clears the caller's reference; none is ignored.
void HTTP_Mem_Free(void** block);
template <class T>
inline void HTTP_Mem_Free(T** block) {
    void* p = const_cast<void*>(static_cast<const void*>(*block));
    HTTP_Mem_Free(&p);
    *block = nullptr;
}

// One run of bytes; `owned` when the buffer frees its data.
struct HTTP_Buffer {
    std::uint8_t* data;
    std::uint32_t length;
    std::uint8_t owned;
};

// A record over `length` bytes at `data` (no copy); `owned` when the buffer
// frees them. Null when out of memory.
HTTP_Buffer* HTTP_Buffer_New(void* data, std::uint32_t length, std::uint8_t owned);
void HTTP_Buffer_Delete(HTTP_Buffer* buffer);
// A new owned block with the old bytes and the new ones; 1, or 3 when out of
// memory (the buffer unchanged). No data or length 0: nothing, 1.
std::uint32_t HTTP_Buffer_Append(HTTP_Buffer* buffer, const void* data, std::uint32_t length);
HTTP_Buffer* HTTP_Buffer_Clone(const HTTP_Buffer* buffer);

char* HTTP_Str_Dup(const char* text);
// A copy of `n` bytes with a terminator added.
char* HTTP_Str_DupN(const char* text, std::uint32_t n);
// Frees the text and clears the caller's reference.
void HTTP_Str_Free(char** text);
