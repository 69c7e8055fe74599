// KMF message parameters: a message made of a fixed header and a list of
// sub-blocks (some of them sequences of further sub-blocks) as a tree of
// nodes that code can search and change, and back.
//
// Sub-block bytes: byte 0 id, byte 1 reserved, bytes 2 and 3 the length in
// the message (host order), then the id's fields. Header and sub-block sizes
// and the variable-length rules are tables by message id and sub-block id.
#pragma once

#include <cstdint>

struct kmf_sb_node {
    kmf_sb_node* next;
    // The sub-block bytes follow (kmf_sb_bytes); a sequence node holds its
    // 16 bytes and then the pointer to its first element.
};

struct kmf_msg_node {
    kmf_sb_node* first;
    std::uint8_t header[24];  // byte 0 transaction id, byte 1 message id
};

constexpr std::uint8_t KMF_SB_SEQUENCE = 1;
constexpr std::uint8_t KMF_MSG_ID_MAX = 65;
constexpr std::uint8_t KMF_SB_ID_MAX = 61;
constexpr std::uint16_t KMF_SEQ_SIZE = 16;

inline std::uint8_t* kmf_sb_bytes(kmf_sb_node* node) { return reinterpret_cast<std::uint8_t*>(node + 1); }
inline const std::uint8_t* kmf_sb_bytes(const kmf_sb_node* node) {
    return reinterpret_cast<const std::uint8_t*>(node + 1);
}
inline std::uint8_t kmf_sb_id(const kmf_sb_node* node) { return kmf_sb_bytes(node)[0]; }
// First element of a sequence node.
kmf_sb_node* kmf_sb_seq_first(const kmf_sb_node* seq);
void kmf_sb_seq_set_first(kmf_sb_node* seq, kmf_sb_node* first);
// Header bytes of a message id, bytes of a sub-block id (0: none).
std::uint8_t kmf_msg_header_size(std::uint8_t msg_id);
std::uint16_t kmf_sb_table_size(std::uint8_t sb_id);
// The 16-bit length field of a sub-block's bytes.
std::uint16_t kmf_sb_length_field(const std::uint8_t* bytes);

// Parses the payload of a KMF message (its length is the header's length
// field - 2). 1 parsed, 0 failed; on failure *out may hold a partial tree to
// free with kmf_msg_node_free. Nothing outside the message is read: a
// sub-block or sequence that would run past its end is refused.
int kmf_msg_parse(const std::uint8_t* payload, kmf_msg_node** out);
// Allocates a KMF message of the tree's size and writes the tree into it.
int kmf_msg_build(kmf_msg_node* msg, std::uint8_t** out_payload);
std::uint32_t kmf_msg_size_get(kmf_msg_node* msg);

kmf_msg_node* kmf_msg_node_new(std::uint8_t msg_id);
void kmf_msg_node_free(kmf_msg_node* msg);
std::uint8_t kmf_msg_sb_count_get(const kmf_msg_node* msg);
void kmf_msg_sb_count_set(kmf_msg_node* msg, std::uint8_t count);

kmf_sb_node* kmf_sb_new(std::uint8_t sb_id);
void kmf_sb_free(kmf_sb_node* node);
int kmf_sb_append(kmf_msg_node* msg, kmf_sb_node* chain);
int kmf_sb_remove(kmf_msg_node* msg, std::uint8_t sb_id);
kmf_sb_node* kmf_sb_find(kmf_msg_node* msg, std::uint8_t sb_id, kmf_sb_node** prev);
kmf_sb_node* kmf_sb_find_first(kmf_sb_node* head, std::uint8_t sb_id);
kmf_sb_node* kmf_sb_find_next(kmf_sb_node* node, std::uint8_t sb_id);

kmf_sb_node* kmf_sb_seq_new();
void kmf_sb_seq_free(kmf_sb_node* seq);
int kmf_sb_seq_append(kmf_sb_node* seq, kmf_sb_node* chain);
kmf_sb_node* kmf_sb_seq_find(kmf_sb_node* seq, std::uint8_t sb_id);
std::uint32_t kmf_sb_seq_size_get(kmf_sb_node* seq);
void kmf_sb_seq_write(kmf_sb_node* seq, std::uint8_t** pos);
// Reads the sequence at *pos (only when the sub-block there has id 1) and
// its elements, reading nothing at or beyond `end`, into a new node linked
// after `holder`; returns the number of elements read (0 when refused).
int kmf_sb_seq_read(const std::uint8_t** pos, const std::uint8_t* end, kmf_sb_node* holder);

kmf_sb_node* kmf_sb_copy(const kmf_sb_node* node);
kmf_sb_node* kmf_sb_seq_copy(const kmf_sb_node* seq);
// Writes the node's bytes (its length field's number; bytes beyond the
// node's capacity as 0) and advances *pos.
void kmf_sb_write(std::uint8_t** pos, const kmf_sb_node* node);
// Copies the sub-block at *pos into the node (at most the id's largest copy
// and nothing at or beyond `end`) and advances *pos by its length field.
// False when the sub-block runs past `end`.
bool kmf_sb_read(kmf_sb_node* node, const std::uint8_t** pos, const std::uint8_t* end);
// The sub-block's length in a message, also stored in its length field.
std::uint16_t kmf_sb_size_get(kmf_sb_node* node);
