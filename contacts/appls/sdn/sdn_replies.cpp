// The service numbers' reading of the SIM server's and the phonebook's
// replies (outside input: every read stays inside the payload's length).
#include <cstring>

#include "kmf_params.h"
#include "pb_protocol.h"
#include "sdn.h"

namespace {

// The bytes are copied out because a payload pointer need not be aligned for a 32-bit read.
std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

// Twelve bytes cover the word at 8 to 11. Both bits must be set: 0x0C passes, 0x04 or 0x08 alone
// does not.
bool sdn_service_offered(const std::uint8_t* payload, std::uint32_t length) {
    return payload && length >= 12 && (Word(payload + 8) & 0x0C) == 0x0C;
}
bool sdn_cphs_wants_profile(const std::uint8_t* p, std::uint32_t n) {
    return p && n >= 16 && p[2] == 0x3F && p[3] == 1 && (Word(p + 12) & 0x03) == 0x03;
}
bool sdn_profile_bars_messages(const std::uint8_t* p, std::uint32_t n) {
    return p && n >= 28 && p[2] == 0x3B && p[3] == 1 && (Word(p + 24) & 0x20) == 0;
}
// The phone memory stands unless the reply parses and its sub-block names the SIM memory; a
// missing sub-block or another value changes nothing.
std::uint8_t sdn_copy_target(const std::uint8_t* payload) {
    std::uint8_t target = PB_MEM_PHONE;
    kmf_msg_node* tree = nullptr;
    if (payload && kmf_msg_parse(payload, &tree) && tree) {
        if (kmf_sb_node* sb = kmf_sb_find(tree, PB_SB_DEFAULT_MEMORY, nullptr))
            if (kmf_sb_bytes(sb)[4] == PB_MEM_SIM) target = PB_MEM_SIM;
    }
    if (tree) kmf_msg_node_free(tree);
    return target;
}

