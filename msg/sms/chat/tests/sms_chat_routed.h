// Routed messages 0x08 of the SMS server for the chat's tests: one deliver
// sub-block from +358401234 with a text in the GSM alphabet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sms_server_msg.h"

namespace sms_chat_routed {

using Bytes = std::vector<std::uint8_t>;

// A routed message 0x08 with a deliver sub-block of the text "Bo: hi" in
// the GSM alphabet from +358401234.
inline Bytes Routed(const std::string& text, std::uint8_t count = 1, std::uint8_t first = SMS_SB_DELIVER) {
    Bytes ud;
    // 7-bit packing.
    unsigned acc = 0, bits = 0;
    for (char ch : text) {
        acc |= static_cast<unsigned>(ch & 0x7F) << bits;
        bits += 7;
        while (bits >= 8) {
            ud.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) ud.push_back(static_cast<std::uint8_t>(acc));
    Bytes originator = {SMS_SB_ADDRESS, 0, SMS_ADDRESS_PARTY, 7, 9, 0x91, 0x53, 0x48, 0x10, 0x32, 0xF4};
    Bytes centre = {SMS_SB_ADDRESS, 0, SMS_ADDRESS_CENTRE, 4, 3, 0x91, 0x53, 0x48};
    Bytes data = {SMS_SB_USER_DATA, 0, static_cast<std::uint8_t>(ud.size()), static_cast<std::uint8_t>(text.size())};
    data.insert(data.end(), ud.begin(), ud.end());
    for (Bytes* b : {&originator, &centre, &data}) {
        while (b->size() % 4) b->push_back(0);
        (*b)[1] = static_cast<std::uint8_t>(b->size());
    }
    Bytes deliver = {first, 0, 0x04, 0x00, 0x00, 0x72, 0x10, 0x10, 0x21, 0x43, 0x00, 0x00, 0, 0, 0, 3};
    deliver.insert(deliver.end(), originator.begin(), originator.end());
    deliver.insert(deliver.end(), centre.begin(), centre.end());
    deliver.insert(deliver.end(), data.begin(), data.end());
    deliver[1] = static_cast<std::uint8_t>(deliver.size());
    Bytes m = {5, SMS_RECEIVED, 0, count};
    m.insert(m.end(), deliver.begin(), deliver.end());
    return m;
}

}  // namespace sms_chat_routed
