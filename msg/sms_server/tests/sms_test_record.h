// What the SMS server's tests record on the server's ways across tasks: the
// primitives SMS_TASK takes from it and the messages the link layer routes
// to or from its object. The types come with the test supports' headers;
// the readers (sms_test_record_read.h) go with their sources.
#pragma once

#include <cstdint>
#include <vector>

namespace sms_record {

using Bytes = std::vector<std::uint8_t>;

// A primitive SMS_TASK got: its id, value and extra bytes, and the bytes of
// the blocks its two pointers name (each block whole, as allocated).
struct Primitive {
    std::uint16_t id;
    std::uint8_t value;
    std::uint8_t extra;
    Bytes first;
    Bytes second;
    bool first_null;
    bool second_null;
    std::uint32_t tick;
};

// A message routed to or from the server's object (the link layer's trace;
// messages between objects of CS_MAIN_TASK do not pass it).
struct Traffic {
    bool to_server;
    std::uint16_t key;  // resource << 8 | message id
    Bytes bytes;
    std::uint32_t tick;
};

}  // namespace sms_record
