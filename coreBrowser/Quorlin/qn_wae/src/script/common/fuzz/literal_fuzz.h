// Text from bytes through the script engine's literal parsers and value
// formatter: the integer and float parsers on the text as a script string,
// the quoted-literal reader at every quote, and the formatter with the text
// as its format applied to a value of each type (the text itself among
// them). Bytes become code units one each, but 0xFF takes the next two
// bytes as a unit of its own (little end first), so that any unit occurs.
#pragma once

#include <cstddef>
#include <cstdint>

// False when a result breaks what the functions promise (a float out of
// range, a literal read past its text, a result longer than its limit, an
// interpreter error recorded).
bool wmls_literal_fuzz_one(const std::uint8_t* data, std::size_t size);
