// Stand-in for the browser's heap and byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimPhoneServices.h"  // RZ_Buffer

void* RZ_Mem_Malloc(std::size_t size);
void RZ_Mem_Free(void* pointer);
void RZ_Mem_Memcpy(void* destination, const void* source, std::size_t length);

RZ_Buffer* RZ_Buffer_New(std::uint32_t capacity);
void RZ_Buffer_Free(RZ_Buffer* buffer);
