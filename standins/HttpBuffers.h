// Stand-in for the HTTP loader's allocator and its byte buffer record.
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
