// Unpacking and packing of the SIM server's KMF messages: a fixed part
// followed by sub-blocks {16-bit id, 16-bit length, fields}, every multi-byte
// field big-endian on the wire. Unpacking gives a host-order image (the
// fixed part as the payload callers see, the sub-blocks as a chain of nodes
// after it); packing turns an image back into a new KMF message. A message
// table (per message id) and a sub-block table (per sub-block id) choose the
// converters.
//
// Images and nodes are phone memory blocks; every function takes and returns
// the payload pointer and reaches the header just before it. The caller owns
// what it unpacked or built and frees it with sim_msg_image_free (which also
// frees the chain); unpacking never frees the KMF message, packing never the
// image.
#pragma once

#include <cstddef>
#include <cstdint>

// The header before an image's payload or a node's sub-block.
struct sim_msg_hdr {
    std::uint16_t size;   // image: fixed part size; node: sub-block table row (0xFFFF unknown)
    std::uint8_t head;    // 1 image, 0 node
    std::uint8_t linked;  // image: 1; node: 1 while in a chain
    sim_msg_hdr* prev;    // image: the last node (itself while empty); node: the previous one
    sim_msg_hdr* next;    // image: the first node; node: the next one (null at the end)
};

// A node's host form starts with these two fields.
struct sim_sb_head {
    std::uint16_t id;
    std::uint16_t size;  // the allocated size, a multiple of 4
};

constexpr std::uint16_t SIM_SB_INDEX_UNKNOWN = 0xFFFF;

inline sim_msg_hdr* sim_msg_header(const void* payload) {
    return payload ? const_cast<sim_msg_hdr*>(static_cast<const sim_msg_hdr*>(payload) - 1) : nullptr;
}
inline std::uint8_t* sim_msg_payload(sim_msg_hdr* header) {
    return header ? reinterpret_cast<std::uint8_t*>(header + 1) : nullptr;
}

// ---- Message level ----
// The dispatching entry points return 1 and give their result through the
// out argument (null when nothing could be made).
int sim_msg_unpack(const std::uint8_t* message, std::uint8_t** image);
int sim_msg_pack(const std::uint8_t* image, std::uint8_t** message);
int sim_msg_unpack_keyed(const std::uint8_t* message, std::uint8_t** image, std::uint16_t key);
int sim_msg_pack_keyed(const std::uint8_t* image, std::uint8_t** message, std::uint16_t key);
// The same on a payload of `length` bytes that need not be a KMF message.
int sim_msg_unpack_bytes(const std::uint8_t* payload, std::size_t length, std::uint8_t** image);

// The generic converters (fixed part, then sub-blocks). A fixed part size of
// 0 is a failed assertion ("header_size != 0") and gives null.
std::uint8_t* sim_msg_unpack_generic(const std::uint8_t* message, std::uint16_t header_size);
std::uint8_t* sim_msg_unpack_generic_bytes(const std::uint8_t* payload, std::size_t length,
                                           std::uint16_t header_size);
std::uint8_t* sim_msg_pack_generic(const std::uint8_t* image, std::uint8_t count_position);
// A copy of the whole payload in either direction.
std::uint8_t* sim_msg_unpack_plain(const std::uint8_t* message);
std::uint8_t* sim_msg_pack_plain(const std::uint8_t* image);

// ---- Images and nodes ----
std::uint8_t* sim_msg_image_alloc(std::uint16_t size);
std::uint8_t* sim_msg_image_new(std::uint8_t message_id);
void sim_msg_image_free(std::uint8_t* image);
std::uint8_t* sim_sb_alloc(std::uint16_t size);
std::uint8_t* sim_sb_new_by_id(std::uint16_t id);
void sim_sb_free(std::uint8_t* node);
std::uint8_t* sim_msg_append(std::uint8_t* image, std::uint8_t* node);
std::uint8_t* sim_sb_chain_join(std::uint8_t* chain1, std::uint8_t* chain2);
void sim_sb_unlink(std::uint8_t* image, std::uint8_t* node);
std::uint8_t* sim_sb_find(const std::uint8_t* image, std::uint16_t id);
std::uint8_t* sim_sb_find_id(const std::uint8_t* image, std::uint16_t id);
std::uint8_t* sim_sb_first(const std::uint8_t* image);
// The node after `node` in its chain, or null.
std::uint8_t* sim_sb_next(const std::uint8_t* node);
std::uint16_t sim_msg_fixed_size(const std::uint8_t* pointer);
std::uint16_t sim_msg_sb_count(const std::uint8_t* image);
std::uint32_t sim_msg_sb_bytes(const std::uint8_t* image);
std::uint16_t sim_sb_table_index(std::uint16_t id);
std::uint16_t sim_msg_table_index(std::uint8_t message_id);
std::uint16_t sim_msg_keyed_index(std::uint16_t key);
// The host size the sub-block table gives an id (0 for the raw end row).
std::uint16_t sim_sb_host_size(std::uint16_t id);

// ---- UCS-2 copies with a byte swap ----
// Both stop at `max_units` units (terminator included) when it is given.
std::uint16_t ucs2_copy_swapped(std::uint16_t* destination, const std::uint16_t* source);
std::uint16_t ucs2_copy_swapped_count(std::uint16_t* destination, const std::uint16_t* source);

// ---- Host-order field access of a node or image (unaligned-safe) ----
std::uint16_t sim_get16(const std::uint8_t* p);
void sim_put16(std::uint8_t* p, std::uint16_t v);
std::uint32_t sim_get32(const std::uint8_t* p);
void sim_put32(std::uint8_t* p, std::uint32_t v);
