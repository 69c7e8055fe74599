// Xarray: an array of fixed-size elements kept in a chain of equal chunks
// (phone memory blocks), grown by whole chunks and read by index or one
// element after another.
#pragma once

#include <cstdint>

#include "ooc.h"

// The constant descriptor given at construction.
struct XARRAY_DESC {
    std::uint16_t element_size;
    std::uint16_t per_chunk;
    std::uint16_t initial;
    std::uint16_t alignment;  // 0, 2 or 4
};

struct Xarray {
    const OocClass* cls;
    const XARRAY_DESC* desc;
    std::uint8_t* first;
    std::uint8_t* current;
    std::uint8_t** last_link;   // where the next chunk is hooked
    std::uint16_t count;
    std::uint16_t chunk_bytes;
    std::uint16_t element_size;
    std::uint16_t chunk_index;
    std::uint16_t offset;
    std::uint16_t index;
};

extern const OocClass Xarray_Class;

// Events.
constexpr std::uint16_t XARRAY_GROW = 0x4280;   // a1 n; returns 0
constexpr std::uint16_t XARRAY_AT = 0x4281;     // a1 index: the element, or null
constexpr std::uint16_t XARRAY_NEXT = 0x4282;   // the element after the current one, or null

// Each chunk starts with the link to the next one (pointer-sized here).
constexpr std::uint16_t XARRAY_LINK_BYTES = sizeof(void*);

// Makes an array of the descriptor (ooc_new with the descriptor as a2).
inline Xarray* xarray_new(const XARRAY_DESC* desc) {
    return static_cast<Xarray*>(ooc_new(&Xarray_Class, nullptr, reinterpret_cast<OocWord>(desc), 0));
}
