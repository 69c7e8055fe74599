// Over-the-air settings documents from bytes: parsed into the entry list,
// converted into the array of self-contained records, every text of both
// read to its end, then both freed.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the document parsed.
bool ota_settings_fuzz_one(const std::uint8_t* data, std::size_t size);
