// The input-format operations from bytes: the first byte is a maximum (its
// value times 4), then a format and a value, split at the first zero byte,
// each as browser_fuzz::Units. The value goes the editor's way: its
// literals stripped for the editor, merged back into the entry, the entry
// cut to the maximum, a text area's raised maximum.
#pragma once

#include <cstddef>
#include <cstdint>

void format_fuzz_one(const std::uint8_t* data, std::size_t size);
