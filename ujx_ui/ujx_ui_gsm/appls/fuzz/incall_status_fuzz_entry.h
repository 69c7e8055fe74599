// The in-call application's intake of the call list: arbitrary bytes as a
// CALL_STATUS_RESP payload, and as sub-blocks under a well-formed head; and
// the same bytes read as a connect indication.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input; aborts on a broken rule (a role or the display order
// naming a call not listed, a text without its end, a count above the
// slots). Returns 0.
int incall_status_fuzz_one(const std::uint8_t* data, std::size_t size);
