// The HTTP loader's allocator and byte buffers. Every block of the loader,
// of its clients and of the code that exchanges header lists with it comes
// from HTTP_Mem_Alloc and goes back through HTTP_Mem_Free; byte ranges are
// HTTP_Buffer records, read byte by byte through an HTTP_BufferReader.
//
// Helper results: 1 success, 3 out of memory, 5 invalid argument.
#pragma once

#include <cstdint>

// A block of the phone OS's block allocator that never waits; null when none
// is free. The contents are undefined.
void* HTTP_Mem_Alloc(std::uint32_t size);
// Frees the block the place holds (a null block is ignored) and clears the
// place; a null place does nothing.
void HTTP_Mem_Free(void** place);
template <class T>
inline void HTTP_Mem_Free(T** place) {
    if (!place) return;
    void* block = const_cast<void*>(static_cast<const void*>(*place));
    HTTP_Mem_Free(&block);
    *place = nullptr;
}
// Fills `length` bytes with `value`; returns the block.
void* HTTP_Mem_Set(void* block, int value, std::uint32_t length);
// Copies; returns the destination, or null (touching nothing) when length is 0.
void* HTTP_Mem_Copy(void* destination, const void* source, std::uint32_t length);
// The same for overlapping ranges.
void* HTTP_Mem_Move(void* destination, const void* source, std::uint32_t length);
// 0 when a and b are the same pointer or the bytes are equal, else the
// difference of the first unequal bytes taken as unsigned.
int HTTP_Mem_Compare(const void* a, const void* b, std::uint32_t length);

// A run of bytes. `owned` 1: the data is freed together with the record;
// 0: it points into memory someone else frees (a header line inside a larger
// block, a block being parsed).
struct HTTP_Buffer {
    std::uint8_t* data;
    std::uint32_t length;
    std::uint8_t owned;
};

// A record over the data (no copy); null when memory is short.
HTTP_Buffer* HTTP_Buffer_New(void* data, std::uint32_t length, std::uint8_t owned);
// Frees the data when owned, then the record; null does nothing.
void HTTP_Buffer_Delete(HTTP_Buffer* buffer);
// Appends a copy of the bytes: the buffer then owns a new block with the old
// bytes and the new ones (the old block is freed when it was owned). No data
// or length 0: nothing. 1, or 3 with the buffer unchanged.
std::uint32_t HTTP_Buffer_Append(HTTP_Buffer* buffer, const void* data, std::uint32_t length);
// A new owned buffer with a copy of the bytes; a buffer without bytes gives a
// new buffer without data and the same length. Null on failure.
HTTP_Buffer* HTTP_Buffer_Clone(const HTTP_Buffer* buffer);

// Reads a buffer from its start, one byte at a time.
struct HTTP_BufferReader {
    HTTP_Buffer* buffer;
    std::uint32_t position;
};

// A reader at position 0; null when memory is short.
HTTP_BufferReader* HTTP_BufferReader_New(HTTP_Buffer* buffer);
void HTTP_BufferReader_Delete(HTTP_BufferReader* reader);
// The byte at the position, moving on by one; null at the end of the buffer.
std::uint8_t* HTTP_BufferReader_Next(HTTP_BufferReader* reader);
// Copies n bytes of the reader's buffer from `position` to `destination`
// without moving the reader. 1, or 5 (nothing copied) when the bytes are not
// all in the buffer.
std::uint32_t HTTP_BufferReader_CopyAt(void* destination, const HTTP_BufferReader* reader, std::uint32_t position,
                                       std::uint32_t n);
// Grows the block in `*block` (size bytes) to exactly size + n bytes and
// appends n bytes of the reader's buffer from `position`; the old block is
// freed. 1; 3 (block unchanged) when memory is short; 5 when the bytes are
// not all in the buffer.
std::uint32_t HTTP_Block_AppendFromReader(std::uint8_t** block, std::uint32_t size, const HTTP_BufferReader* reader,
                                          std::uint32_t position, std::uint32_t n);
// Appends one byte to a growing text: the block starts at 50 bytes and grows
// by 50 when full. 1, or 3 (text unchanged) when memory is short.
std::uint32_t HTTP_CharBuf_Append(char** buffer, std::uint32_t* capacity, std::uint32_t* count, std::uint8_t byte);
