// The builders of the RM side's blocks: network-provided names, the
// network's time, converted values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "net_rm_builders.h"
#include "os_mem.h"
#include "rm_net.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Holds the blocks the sink receives. The test owns them from then on, and TearDown frees them.
std::vector<RM_BLOCK*> g_blocks;
void TakeBuilt(RM_BLOCK* b) { g_blocks.push_back(b); }

class Builders : public ::testing::Test {
protected:
    void SetUp() override { rm_block_sink_set(TakeBuilt); }
    void TearDown() override {
        for (RM_BLOCK* b : g_blocks) rm_block_free(b);
        // Cleared after the frees, since the next test would otherwise count and free the same
        // blocks again.
        g_blocks.clear();
        rm_block_sink_set(nullptr);
    }
    // Copies the bytes into an os_mem block, because the builder takes the names over: the test
    // does not free them, and the pointer is null after the send.
    static std::uint8_t* Block(const Bytes& bytes) {
        auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
};

TEST_F(Builders, NetworkNamesGoAsBlock18WithThePlmn) {
    // The first byte of a name counts the bytes after it: 5 is the coding byte 0x90 and two UCS-2
    // characters.
    NET_NITZ_NAMES names{Block({5, 0x90, 0, 'N', 0, 'W'}), Block({3, 0x90, 0, 'N'}), {0x00, 0xF1, 0x10}};
    cs_net_nitz_names_send(&names);
    EXPECT_EQ(names.full, nullptr);
    ASSERT_EQ(g_blocks.size(), 1u);
    const RM_BLOCK* b = g_blocks[0];
    EXPECT_EQ(b->id, RM_NET_NITZ_NAMES_IND);
    EXPECT_EQ(b->count, 2);
    // The full name "NW" takes 12 bytes and the short name "N" takes 8, so the second sub-block
    // starts at offset 12.
    EXPECT_EQ(b->length, 8 + 12);
    EXPECT_EQ(b->data[2], 1) << "full name first";
    EXPECT_EQ(b->data[12 + 2], 0);
    // The PLMN has no sub-block of its own; its three bytes travel in header fields of the block.
    EXPECT_EQ(Bytes({b->cause, b->extra, b->spare[0]}), (Bytes{0x00, 0xF1, 0x10}));
    // Neither converts: nothing is sent.
    NET_NITZ_NAMES none{Block({3, 0xA0, 1, 2}), nullptr, {0, 0, 0}};
    cs_net_nitz_names_send(&none);
    EXPECT_EQ(g_blocks.size(), 1u);
}

TEST_F(Builders, TimeAndValues) {
    const std::uint8_t time[6] = {26, 12, 19, 17, 58, 30};
    cs_net_nitz_time_send(time, true, 8, false, 0);
    cs_net_nitz_time_send(nullptr, false, 0, false, 0);
    ASSERT_EQ(g_blocks.size(), 2u);
    EXPECT_EQ(g_blocks[0]->id, RM_NET_TIME_IND);
    EXPECT_EQ(Bytes(g_blocks[0]->data, g_blocks[0]->data + 10), (Bytes{16, 12, 26, 12, 19, 17, 58, 30, 8, 100}));
    // A missing time is filled with 100 in all six fields and a missing last value is 100 too, but
    // a missing zone is 0.
    EXPECT_EQ(Bytes(g_blocks[1]->data, g_blocks[1]->data + 10), (Bytes{16, 12, 100, 100, 100, 100, 100, 100, 0, 100}));
    // Values above 2 can still be sent: 7 is mapped to 2. The 200 below is refused and produces no
    // block at all.
    for (const auto& [value, mapped] : {std::pair<int, int>{0, 0}, {1, 1}, {2, 2}, {7, 2}}) {
        cs_net_value_send(static_cast<std::uint8_t>(value));
        EXPECT_EQ(g_blocks.back()->id, RM_NET_VALUE_IND);
        EXPECT_EQ(g_blocks.back()->cause, mapped) << value;
    }
    const std::size_t before = g_blocks.size();
    cs_net_value_send(200);
    EXPECT_EQ(g_blocks.size(), before);
    cs_net_cs_data_init_send();
    EXPECT_EQ(g_blocks.back()->id, RM_NET_CS_DATA_INIT_IND);
}

}  // namespace
