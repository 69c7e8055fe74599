// The sub-blocks of a phonebook entry's fields, over the message parameter
// library's nodes: byte 0 the id, bytes 2 and 3 its length (the library's),
// then the fields from byte 4.
#include <cstring>

#include "pb_notes.h"

namespace {

constexpr std::uint8_t kName = 7, kNumber = 11, kPair = 46, kValue = 47;
constexpr std::size_t kAttributeAt = 4, kTextAt = 6, kTypeAt = 5, kNumberAt = 10, kValueByteAt = 5,
                      kValueAt = 6;

bool HasText(const ucs2_char* s) { return s && s[0] != 0; }

// The text with its terminator at `at`, cut to what the node holds.
void PutText(kmf_sb_node* node, std::size_t at, const ucs2_char* s) {
    std::uint8_t* b = kmf_sb_bytes(node);
    const std::size_t room = (kmf_sb_table_size(kmf_sb_id(node)) - at) / sizeof(ucs2_char) - 1;
    std::size_t n = 0;
    while (n < room && s[n] != 0) ++n;
    std::memcpy(b + at, s, n * sizeof(ucs2_char));
    std::memset(b + at + n * sizeof(ucs2_char), 0, sizeof(ucs2_char));
}

// Links the node to the sequence or the message; frees it when neither
// takes it.
bool Link(kmf_sb_node* node, kmf_sb_node* sequence, kmf_msg_node* message) {
    if (!node) return false;
    const int linked = sequence ? kmf_sb_seq_append(sequence, node) : kmf_sb_append(message, node);
    if (linked) return true;
    kmf_sb_free(node);
    return false;
}

kmf_sb_node* TextNode(std::uint8_t id, std::size_t at, const ucs2_char* s, std::uint8_t attribute) {
    kmf_sb_node* node = kmf_sb_new(id);
    if (!node) return nullptr;
    kmf_sb_bytes(node)[kAttributeAt] = attribute;
    PutText(node, at, s);
    return node;
}

bool Name(const ucs2_char* name, std::uint8_t attribute, kmf_sb_node* sequence, kmf_msg_node* message) {
    if (!HasText(name) || (!sequence && !message)) return false;
    return Link(TextNode(kName, kTextAt, name, attribute), sequence, message);
}

bool Text(const ucs2_char* text, std::uint8_t id, std::uint8_t attribute, kmf_sb_node* sequence,
          kmf_msg_node* message) {
    if (!HasText(text) || (!sequence && !message)) return false;
    const bool carries = id == 8 || id == 9 || id == 10 || id == 44 || id == 56;
    return Link(carries ? TextNode(id, kTextAt, text, attribute) : kmf_sb_new(id), sequence, message);
}

bool Number(const ucs2_char* number, std::uint8_t type, std::uint8_t attribute, kmf_sb_node* sequence,
            kmf_msg_node* message) {
    if (!HasText(number) || (!sequence && !message)) return false;
    kmf_sb_node* node = TextNode(kNumber, kNumberAt, number, attribute);
    if (node) kmf_sb_bytes(node)[kTypeAt] = type;
    return Link(node, sequence, message);
}

}  // namespace

bool pb_sb_name_to_seq(const ucs2_char* name, kmf_sb_node* sequence, std::uint8_t attribute) {
    return sequence && Name(name, attribute, sequence, nullptr);
}
bool pb_sb_name_to_msg(const ucs2_char* name, std::uint8_t attribute, kmf_msg_node* message) {
    return message && Name(name, attribute, nullptr, message);
}

bool pb_sb_text_to_seq(const ucs2_char* text, std::uint8_t id, kmf_sb_node* sequence, std::uint8_t attribute) {
    return sequence && Text(text, id, attribute, sequence, nullptr);
}
bool pb_sb_text_to_msg(const ucs2_char* text, std::uint8_t attribute, std::uint8_t id, kmf_msg_node* message) {
    return message && Text(text, id, attribute, nullptr, message);
}

bool pb_sb_number_to_seq(const ucs2_char* number, std::uint8_t type, kmf_sb_node* sequence, std::uint8_t attribute) {
    return sequence && Number(number, type, attribute, sequence, nullptr);
}
bool pb_sb_number_to_msg(const ucs2_char* number, std::uint8_t attribute, std::uint8_t type, kmf_msg_node* message) {
    return message && Number(number, type, attribute, nullptr, message);
}

bool pb_sb_value16_to_seq(kmf_sb_node* sequence, std::uint16_t value, std::uint8_t value_byte,
                          std::uint8_t attribute) {
    if (!sequence || value == 0 || value_byte == 0) return false;
    kmf_sb_node* node = kmf_sb_new(kValue);
    if (!node) return false;
    std::uint8_t* b = kmf_sb_bytes(node);
    b[kAttributeAt] = attribute;
    b[kValueByteAt] = value_byte;
    std::memcpy(b + kValueAt, &value, sizeof value);
    return Link(node, sequence, nullptr);
}

bool pb_sb_bytes2_to_seq(kmf_sb_node* sequence, const std::uint8_t* two, std::uint8_t value_byte,
                         std::uint8_t attribute) {
    if (!sequence || !two || value_byte == 0) return false;
    kmf_sb_node* node = kmf_sb_new(kPair);
    if (!node) return false;
    std::uint8_t* b = kmf_sb_bytes(node);
    b[kAttributeAt] = attribute;
    b[kValueByteAt] = value_byte;
    b[kValueAt] = two[0];
    b[kValueAt + 1] = two[1];
    return Link(node, sequence, nullptr);
}
