// Stand-in for the browser's byte buffers (the browser heap itself is
// coreBrowser's rzx_mem_ujx).
#pragma once

#include <cstdint>

#include "SimPhoneServices.h"  // RZ_Buffer

RZ_Buffer* RZ_Buffer_New(std::uint32_t capacity);
void RZ_Buffer_Free(RZ_Buffer* buffer);
