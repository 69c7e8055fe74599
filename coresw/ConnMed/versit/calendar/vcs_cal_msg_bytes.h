// Byte helpers of the vCalendar messages' codec: big-endian numbers and
// texts in payloads, the payload's readable size and the drop log.
#pragma once

#include <cstdint>
#include <cstring>

#include "ucs2.h"

namespace vcs_cal {

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, static_cast<std::uint16_t>(v >> 16));
    Put16(p + 2, static_cast<std::uint16_t>(v));
}

// Zeroes a record, its padding included (received records compare by
// their bytes).
template <typename T>
void Clear(T* record) {
    std::memset(static_cast<void*>(record), 0, sizeof *record);
}

// Writes n units of `text` high byte first; zeros for a null text.
void PutText(std::uint8_t* p, const ucs2_char* text, std::uint32_t n);
// A new block of n units read from p and a terminating 0; null for n 0 and
// when memory is short (`ok` false then).
ucs2_char* GetText(const std::uint8_t* p, std::uint32_t n, bool* ok);

// A new message of n payload bytes, all zero; null when n exceeds a KMF
// message or no memory could be had.
std::uint8_t* NewMessage(std::uint32_t n);

// The payload bytes of a received message that may be read.
std::uint32_t Available(const std::uint8_t* message);

// Logs a message that is dropped: what was wrong, its id and sizes.
void Drop(const char* what, const std::uint8_t* message, std::uint32_t need, std::uint32_t available);

}  // namespace vcs_cal
