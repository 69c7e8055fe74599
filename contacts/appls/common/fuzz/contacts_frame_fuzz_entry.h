// The contacts frame's routing of incoming messages over arbitrary bytes:
// bytes 0 and 1 the message key, byte 2 the application's state, the rest
// the payload, routed on a test application that counts what reached it.
#pragma once

#include <cstddef>
#include <cstdint>

int contacts_frame_fuzz_one(const std::uint8_t* data, std::size_t size);
// Events the last input gave the test application.
unsigned contacts_frame_fuzz_events();
