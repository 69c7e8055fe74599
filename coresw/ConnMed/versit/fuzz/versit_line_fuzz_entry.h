// One input of the property-line reader's fuzzing
// (versit_line_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is cut into chunks (each led by its length byte) that are
// appended to a versit buffer; after each chunk the unread text is walked
// line by line as the object parser walks it: line parse, name, value, the
// CHARSET and ENCODING parameters, the property ends of every mode and the
// unfolding of the value. The reader runs on an exact copy of the unread
// bytes, so that a read past them (or before them) is caught. Aborts on an
// index outside the text or a value longer than its line; returns 0.
int versit_line_fuzz_one(const std::uint8_t* data, std::size_t size);
