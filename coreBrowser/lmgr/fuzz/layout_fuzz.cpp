#include "layout_fuzz.h"

void layout_fuzz_one(const std::uint8_t*, std::size_t) {}
