// The dialling-number service's records as a client sends and reads them:
// the header (transaction, message id, number type, status, location, two
// bytes, the texts' lengths in characters with their terminators) and the
// name and the number in UCS-2, big-endian, each with a terminator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "srv_dial.h"

namespace srv_dial_records {

using Bytes = std::vector<std::uint8_t>;

// The text in UCS-2, big-endian, with its terminator.
inline Bytes Ucs2Be(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// A write request (or a read answer) in the record layout.
inline Bytes Record(std::uint8_t tid, std::uint8_t id, std::uint8_t type, std::uint8_t status,
                    std::uint16_t location, const std::u16string& name, const std::u16string& number) {
    Bytes b = {tid, id, type, status, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location),
               0, 0, static_cast<std::uint8_t>(name.size() + 1), static_cast<std::uint8_t>(number.size() + 1)};
    const Bytes n = Ucs2Be(name), d = Ucs2Be(number);
    b.insert(b.end(), n.begin(), n.end());
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

inline Bytes ReadRequest(std::uint8_t tid, std::uint8_t type, std::uint16_t location) {
    return {tid, SIM_DN_READ_REQ, type, 0, static_cast<std::uint8_t>(location >> 8),
            static_cast<std::uint8_t>(location)};
}

// A 10-byte read answer without texts.
inline Bytes Bare(std::uint8_t tid, std::uint8_t type, std::uint8_t status, std::uint16_t location) {
    return {tid, SIM_DN_READ_RESP, type, status, static_cast<std::uint8_t>(location >> 8),
            static_cast<std::uint8_t>(location), 0, 0, 0, 0};
}

}  // namespace srv_dial_records
