// The fuzz entry of the stored records' readers, shared by the libFuzzer
// target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 of `data` picks the reader, the rest is the stored bytes: 0 a
// phone image (SM_FROM_PHONE_IMAGE), 1 a SIM image (SM_FROM_SIM_IMAGE, the
// bytes cut or zero-padded to 255), 2 a message record (the class
// factory). The stored message or message object made is then asked for
// its header, display text, size, replacement and images. Returns 0.
int sms_stored_fuzz_one(const std::uint8_t* data, std::size_t size);
