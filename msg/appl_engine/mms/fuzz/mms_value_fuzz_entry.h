// The fuzz entry of the WSP value decoders, shared by the libFuzzer target
// and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of decoders the first byte chooses from (byte 0 modulo it).
inline constexpr unsigned kMmsValueFuzzDecoders = 12;

// Byte 0 chooses the decoder (octet in range, Short-integer, Short-length,
// Uintvar, Value-length, Long-integer, Integer-value, Text-string,
// Quoted-string, Encoded-string-value, parameter, value size); the other
// bytes are the source, in a block of exactly their size. A result code
// outside the codec's, a consumed count that is not 0 after a failure or
// passes the source, a string outside the source or a value that does not
// come back through its encoder (the measured length equal to the octets
// written) aborts. Returns 0.
int mms_value_fuzz_one(const std::uint8_t* data, std::size_t size);
