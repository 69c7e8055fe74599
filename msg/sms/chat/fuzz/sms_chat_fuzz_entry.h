// The fuzz entry of the chat's reading of the SMS server's messages: the
// bytes as a registration answer 0x07 and as a routed message 0x08, each
// in a block of exactly their length. Returns 0; aborts on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>

int sms_chat_fuzz_one(const std::uint8_t* data, std::size_t size);
