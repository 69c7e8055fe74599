// One input of a chain verification's intake: byte 0 chooses the chain
// format (0 to 6: the five formats and two unknown ones), byte 1 is the
// request's flags, the rest is the chain data; the data is also tried as
// a trusted root of the chain read. 0 when the intake kept its contract.
#pragma once

#include <cstddef>
#include <cstdint>

int wim_chain_fuzz_one(const std::uint8_t* data, std::size_t size);
