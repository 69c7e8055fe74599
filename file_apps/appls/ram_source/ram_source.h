// In-memory content sources: the owner of a buffer describes it once in a
// descriptor, whose leading content id (category 5) can be copied into a
// request or a message. Every CM_Source_Create of that id, in any task,
// gives a source object that serves the bytes from the buffer without
// copying them. The descriptor counts its source objects; when the last one
// is deleted it gives the buffer back through the owner's free callback,
// releases its parameters and frees itself.
//
// The id's number is a 32-bit handle from a table of live descriptors (never
// 0, not reused while the descriptor lives), so an id copied out of the
// descriptor opens the same descriptor, and an id of a released descriptor
// gives a failed source (status 0x82) without touching freed memory.
#pragma once

#include <cstdint>

#include "cm_source.h"

constexpr std::uint32_t RAM_SOURCE_CATEGORY = 5;
// The status of a source on an id that names no live descriptor.
constexpr std::uint8_t RAM_SOURCE_INVALID = 0x82;

using RAM_Source_FreeBuffer = void (*)(void* buffer);

// One phone memory block. A pointer to it is a pointer to its content id.
struct RAM_SOURCE_DESC {
    CM_SourceId id;            // {handle, RAM_SOURCE_CATEGORY}
    const std::uint8_t* buffer;
    CM_Request* params;        // in insertion order, linked through `link`
    std::uint32_t param_count;
    std::uint32_t size;        // content bytes
    std::uint32_t offset;      // of the content inside the buffer
    std::int32_t use_count;    // live source objects; -1 once released
    RAM_Source_FreeBuffer free_buffer;  // may be null
};

// A new descriptor with no source object and no parameters; null when the
// buffer is missing but bytes are claimed, or no memory is left. Registers
// the source class of the category.
RAM_SOURCE_DESC* RAM_Source_describe(const void* buffer, std::uint32_t size, std::uint32_t offset,
                                     RAM_Source_FreeBuffer free_buffer);
inline RAM_SOURCE_DESC* RAM_Source_describe_buffer(const void* buffer, std::uint32_t size,
                                                   RAM_Source_FreeBuffer free_buffer) {
    return RAM_Source_describe(buffer, size, 0, free_buffer);
}
// The free callback for a buffer that is a phone memory block.
void RAM_Source_free_buffer(void* buffer);

extern const OocClass RAM_Source_Class;

// Live descriptors (those described and not yet released).
unsigned RAM_Source_live_descriptors();
