// The card's bytes of the operator files into the upper layer's parsers,
// one input at a time, in this process: the home zone parameters file and
// a record of the PLMN network name file. The checks of what the parsers
// keep end the process when one fails.
#pragma once

#include <cstddef>
#include <cstdint>

// The input: a selector byte (bit 0: a network name record, else the home
// zone parameters), then the file's or record's bytes.
int upl_service_fuzz_one(const std::uint8_t* data, std::size_t size);
