// The phonebook server's status answer as use details reads it.
#include <cstdint>

#include "kmf_params.h"
#include "udd.h"

namespace {

// Parses the answer into a temporary tree, copies byte 4 of the memory-in-use sub-block to the
// caller and frees the tree whether or not the block was found.
constexpr std::uint8_t kStatusAnswer = 0x22;
constexpr std::uint8_t kMemoryInUse = 0x15;

}  // namespace

bool udd_memory_in_use(const std::uint8_t* payload, std::uint32_t size, std::uint8_t* memory) {
    if (!payload || size < 2 || payload[1] != kStatusAnswer) return false;
    kmf_msg_node* tree = nullptr;
    bool found = false;
    if (kmf_msg_parse(payload, &tree) == 1) {
        if (kmf_sb_node* sb = kmf_sb_find(tree, kMemoryInUse, nullptr)) {
            // A shorter sub-block leaves *memory as it was.
            if (kmf_sb_length_field(kmf_sb_bytes(sb)) > 4) {
                *memory = kmf_sb_bytes(sb)[4];
                found = true;
            }
        }
    }
    kmf_msg_node_free(tree);
    return found;
}
