// Stand-in for the product identification texts: item 0 (the product name)
// and a test setter; other items give length 0 and no text.
#pragma once

#include <cstdint>

std::uint16_t prod_info_string_get(std::uint8_t item, const char** text);
void prod_info_standin_name_set(const char* name);  // null restores the default
