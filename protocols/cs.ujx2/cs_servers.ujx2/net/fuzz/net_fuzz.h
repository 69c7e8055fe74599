// The network server's decoders of outside input under a fuzzer: a network
// name element (from the SIM or the network) as it arrives, the element's
// length byte first; a SIM operator list; a set request's operator record
// pieces; and the SIM server's answers 0x0934 to the name reads. Returns 1
// when the input reached a decoder.
#pragma once

#include <cstddef>
#include <cstdint>

int net_name_fuzz_one(const std::uint8_t* data, std::size_t size);
