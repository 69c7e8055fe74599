// A UCS-2 string copied into a block of phone memory, for the strings an
// application hands to dialogs and servers that free them with
// os_block_free.
#pragma once

#include <string>

#include "ucs2.h"

// `s` with its terminator in a new block, or null when no block is left.
ucs2_char* ucs2_block_copy(const std::u16string& s);
