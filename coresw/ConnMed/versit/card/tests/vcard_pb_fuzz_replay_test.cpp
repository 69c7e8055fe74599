// The phonebook replies' fuzz entry under the regular and sanitizer builds:
// whole replies of every kind (a read reply holding a container of every
// field, write and erase replies with location and error sub-blocks, a
// memory status reply) cut short at every length, then a fixed series of
// pseudo-random inputs whose length fields are small enough to be met now
// and then.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem_ready.h"
#include "vcard_pb.h"
#include "vcard_pb_fuzz_entry.h"

namespace vcard_pb_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

kmf_sb_node* Sb(std::uint8_t id, std::uint8_t fill) {
    kmf_sb_node* sb = kmf_sb_new(id);
    std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint16_t cap = kmf_sb_table_size(id);
    for (unsigned i = 4; i < cap && i < 40; ++i) b[i] = fill;
    if (id == VCARD_PB_SB_NUMBER) b[9] = 20;
    else if (cap > 6) b[5] = 20;
    return sb;
}

Bytes Whole(std::uint8_t id) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    if (id == 0x08) {
        kmf_sb_node* c = kmf_sb_seq_new();
        for (std::uint8_t f : {7, 8, 8, 10, 44, 9, 11, 11, 30}) kmf_sb_seq_append(c, Sb(f, '1'));
        kmf_sb_append(node, c);
    } else if (id == 0x04) {
        kmf_sb_append(node, Sb(VCARD_PB_SB_MEM_STATUS, 3));
    } else {
        kmf_sb_append(node, Sb(VCARD_PB_SB_LOCATION, 2));
        kmf_sb_append(node, Sb(VCARD_PB_SB_ERROR, 47));
    }
    std::uint8_t* m = nullptr;
    kmf_msg_build(node, &m);
    kmf_msg_node_free(node);
    Bytes out(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return out;
}

TEST(VcardPbFuzzReplay, EveryReplyCutShortAndPseudoRandomInputsRunClean) {
    os_mem_ready_once();
    for (std::uint8_t id : {0x08, 0x0C, 0x10, 0x26, 0x04}) {
        Bytes input = Whole(id);
        input.insert(input.begin(), 0xFF);  // the input's own message id
        for (std::size_t n = 1; n <= input.size(); ++n) ASSERT_EQ(vcard_pb_fuzz_one(input.data(), n), 0);
    }
    std::mt19937 random(165);
    Bytes input;
    for (int i = 0; i < 6000; ++i) {
        input.resize(i % 10 == 0 ? random() % 400 : random() % 120);
        for (auto& b : input)
            b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 8 == 0 ? random() : random() % 20);
        ASSERT_EQ(vcard_pb_fuzz_one(input.data(), input.size()), 0);
    }
}

// The fuzz target's seeds: each runs clean, and each is a reply the
// readers take (none of them is refused as malformed).
TEST(VcardPbFuzzReplay, SeedsRunCleanAndAreTaken) {
    os_mem_ready_once();
    unsigned seeds = 0;
    for (const auto& f : std::filesystem::directory_iterator(VCARD_PB_SEEDS)) {
        std::ifstream in(f.path(), std::ios::binary);
        const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(input.size(), 4u) << f.path();
        ASSERT_EQ(vcard_pb_fuzz_one(input.data(), input.size()), 0) << f.path();
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(input.size() - 1));
        std::memcpy(m, input.data() + 1, input.size() - 1);
        kmf_msg_node* node = nullptr;
        EXPECT_EQ(kmf_msg_parse(m, &node), 1) << f.path();
        kmf_msg_node_free(node);
        CM_KMFMes_Free(m);
        ++seeds;
    }
    EXPECT_EQ(seeds, 5u);
}

}  // namespace
}  // namespace vcard_pb_fuzz_replay_test
