// Fuzz entry: a phonebook payload of any message id through the message
// parameters' parser, then every sub-block (record elements included)
// through FIELD_FROM_SB and the field's sub-block and image forms.
#pragma once

#include <cstddef>
#include <cstdint>

int pb_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
