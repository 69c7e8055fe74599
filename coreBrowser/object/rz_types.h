// The browser engine's basic types and its assertion forms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/fatal.h"

using RZ_Int8 = std::int8_t;
using RZ_Uint8 = std::uint8_t;
using RZ_Int16 = std::int16_t;
using RZ_Uint16 = std::uint16_t;
using RZ_Int32 = std::int32_t;
using RZ_Uint32 = std::uint32_t;
using RZ_Int64 = std::int64_t;
using RZ_Uint64 = std::uint64_t;
using RZ_Bool = bool;

// One 16-bit code unit of browser text.
using RZ_Ucs2 = std::uint16_t;

// One construction argument: every argument of an object's construct is
// passed as one machine word (pointers and widened integers).
using RZ_Word = std::uintptr_t;

// A programming error that no input can cause: reported with the expression,
// the file and the line, and the process ends.
#define RZ_ASSERT(expr) HOST_ASSERT(expr)

// A precondition that outside input (page content, URLs, form data) can
// reach: reported the same way, then the caller fails the operation.
#define RZ_CHECK(expr) HOST_CHECK(expr)
