#include "mms_push_handler_fuzz_entry.h"

int mms_push_handler_fuzz_one(const std::uint8_t*, std::size_t) { return 0; }
