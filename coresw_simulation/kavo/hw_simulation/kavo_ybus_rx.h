// YBUS frames from outside the phone: a frame is completed (start byte, the
// frames-to-go byte 1 and a sequence byte, pad, checksum) and queued at the
// YBUS receiver, which presents it in ACCIFFRXR one value at a time as the
// phone takes them.
#pragma once

#include <cstdint>

constexpr unsigned YBUS_BUFFER_SIZE = 130;
// Caller payload lengths above this are refused (the phone's receiver
// accepts frame lengths up to 122, the payload plus the two trailing bytes).
constexpr unsigned KAVO_YBUS_MAX_PAYLOAD = 120;

// frame: bytes 1 to 3 and the payload from byte 6, the payload length in
// bytes 4 and 5 big-endian, two bytes of room after the payload. Byte 0, the
// length and the two bytes after the payload are written in place. Returns
// false when the length is refused or the phone took no value for 10 s
// (the rest of the frame is then dropped).
// Runs on a thread of its own (never a phone task); callers take turns.
bool kavo_ybus_rx_deliver(std::uint32_t context, std::uint8_t* frame);
// Raw line bytes of a test's choosing, fed the same way (wake-up first).
bool kavo_ybus_rx_bytes(const std::uint8_t* bytes, unsigned n);
// The sequence byte of the next frame: 0xC0 + n mod 8, n = 1, 2, ... since
// load; test hook to start again at n = 1.
void kavo_ybus_rx_numbering_reset();
