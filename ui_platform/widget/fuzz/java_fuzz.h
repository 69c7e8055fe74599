// One input for the Java canvas widget's message handling: byte 0 picks the
// widget's state (0 to 6), then messages of the Java server follow, each a
// length byte and that many payload bytes (transaction id, message id,
// fields and texts), handed to the widget in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Answers how many notifications the widget sent.
unsigned java_fuzz_one(const std::uint8_t* data, std::size_t size);
// The codes of the notifications of the last input, in order, and the
// first text of its last exit report with texts.
const std::vector<std::uint16_t>& java_fuzz_codes();
const std::u16string& java_fuzz_text();
