// Stand-in for the file-management components' in-memory content sources:
// RAM_Source_describe_buffer describes a buffer under a content-source id
// of the RAM category, and CM_Source_Create of that id gives a source that
// holds the buffer's bytes as one fragment, its length known and its data
// ended. The buffer is not copied; the free callback (when given) runs when
// the source has let go of it. Deleted when the file-management
// applications land.
#pragma once

#include <cstdint>

#include "cm_source.h"

// The content-source category of in-memory sources.
constexpr std::uint32_t RAM_SOURCE_CATEGORY = 6;
// Descriptions waiting for their source at once.
constexpr unsigned RAM_SOURCE_SLOTS = 16;

using RAM_Source_FreeBuffer = void (*)(void* buffer);

// The id of a source over the buffer; the category is CM_SOURCE_NONE when
// no description is free or the buffer is missing.
CM_SourceId RAM_Source_describe_buffer(const void* buffer, std::uint32_t size, RAM_Source_FreeBuffer free_buffer);

extern const OocClass RAM_Source_Class;

// ---- Test view ----
// Descriptions not yet taken by a source.
unsigned ram_source_standin_waiting();
