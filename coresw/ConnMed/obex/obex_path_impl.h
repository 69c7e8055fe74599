// Counted-text helpers shared by the packet layer and the path operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "obex_headers.h"

namespace obex_path_detail {

// Units before the first zero (at most the count); 0 for null.
std::uint16_t text_length(const ObexText* text);
// A new counted text of the n units and a terminating zero, or null.
ObexText* text_make(const std::uint16_t* units, std::size_t n);
ObexText* text_copy(const ObexText* text);
// A single slash (a null folder counts as the root).
bool is_root(const ObexText* path);
// A new root path.
ObexText* root_new();

enum class NormaliseResult { Done, Refused, NoMemory };
NormaliseResult normalise(const ObexText* text, ObexText** out);

}  // namespace obex_path_detail
