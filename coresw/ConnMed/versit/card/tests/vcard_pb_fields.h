// Sub-blocks of the phonebook server's replies as the phonebook packs them,
// for the tests that play the phonebook: an error cause and the text and
// number fields of an entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kmf_params.h"
#include "vcard_pb.h"

namespace vcard_test {

inline void AddError(kmf_msg_node* node, std::uint8_t cause) {
    kmf_sb_node* e = kmf_sb_new(VCARD_PB_SB_ERROR);
    kmf_sb_bytes(e)[4] = cause;
    kmf_sb_append(node, e);
}

// A text field sub-block `id` at `position`: its length in bytes with the
// terminator, then the UCS-2 text.
inline kmf_sb_node* TextField(std::uint8_t id, const std::u16string& text, std::uint8_t position) {
    kmf_sb_node* sb = kmf_sb_new(id);
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[4] = position;
    b[5] = static_cast<std::uint8_t>(2 * text.size() + 2);
    std::memcpy(b + 6, text.data(), 2 * text.size());
    return sb;
}

// A number sub-block at `position` of number type `type`.
inline kmf_sb_node* NumberField(const std::u16string& number, std::uint8_t type, std::uint8_t position) {
    kmf_sb_node* sb = kmf_sb_new(VCARD_PB_SB_NUMBER);
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[4] = position;
    b[5] = type;
    b[9] = static_cast<std::uint8_t>(2 * number.size() + 2);
    std::memcpy(b + 10, number.data(), 2 * number.size());
    return sb;
}

}  // namespace vcard_test
