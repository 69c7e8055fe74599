// One input for the info server's message-in: a sequence of messages, each
// {selector, length, payload}. The selector's low two bits choose the key:
// a request of resource 0x1B (message id from the payload), an answer of the
// remote information peer (0xF1A1) or of the self-test server (0x3503);
// bit 2 then lets every waiting request time out. The peer and the
// self-test server take the server's requests; the product data and the
// user settings live in a data folder of the process's own.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many answers the requesters got.
unsigned info_fuzz_one(const std::uint8_t* data, std::size_t size);
