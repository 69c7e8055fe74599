// The product parameter store: the update rules of every type, the
// messages of resource 0x38 with payloads that do and do not hold what they
// claim, the reset by level, the saved RAM image and the kernel's error
// counters taken into the store.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/thread.h"
#include "mon_ppc.h"
#include "mon_trace.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace mon_ppc_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

class MonPpc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
        mon_ppc_ram_layout();
        mon_ppc_init();
    }
    void TearDown() override { pmm_stop(); }
    static Bytes get(std::uint16_t id) {
        Bytes b;
        EXPECT_TRUE(mon_ppc_item_bytes(id, b)) << id;
        return b;
    }
    static unsigned value(std::uint16_t id) {
        const Bytes b = get(id);
        unsigned v = 0;
        std::memcpy(&v, b.data(), std::min<std::size_t>(b.size(), sizeof v));
        return v;
    }
    template <typename T>
    static std::uint8_t write(std::uint16_t id, T v) {
        return mon_ppc_write(id, sizeof v, &v);
    }
    PmmTestFolder folder;
};

TEST_F(MonPpc, TablesHoldTheirItems) {
    EXPECT_EQ(mon_ppc_item_count(), 220);
    EXPECT_EQ(mon_ppc_item_next(0xFFFF), 0x0000);
    EXPECT_EQ(mon_ppc_item_next(0x0003), 0x0010);
    EXPECT_EQ(mon_ppc_item_next(0x025D), 0x0D00);
    EXPECT_EQ(mon_ppc_item_next(0x0F29), 0xFFFF);
    EXPECT_EQ(mon_ppc_item_next(0x1234), 0xFFFF);
    EXPECT_EQ(mon_ppc_item_find(0x0018), MON_PPC_RAM_INDEX);
    EXPECT_EQ(mon_ppc_item_find(0x0010), 4);
    // Cold start: RAM counters 0, the low-water marks all 0xFF.
    EXPECT_EQ(get(0x001E), Bytes(51, 0xFF));
    EXPECT_EQ(value(0x0033), 0u);
}

TEST_F(MonPpc, UpdateRulesByType) {
    // Counters saturate; at the maximum nothing is written.
    for (int i = 0; i < 260; ++i) mon_ppc_increment(0x0010);
    EXPECT_EQ(value(0x0010), 255u);
    EXPECT_EQ(mon_ppc_increment(0x0010), MON_PPC_OK);
    EXPECT_EQ(write<std::uint16_t>(0x0014, 65530), MON_PPC_OK);
    EXPECT_EQ(write<std::uint16_t>(0x0014, 10), MON_PPC_OK);
    EXPECT_EQ(value(0x0014), 65535u);
    EXPECT_EQ(mon_ppc_decrement(0x0041), MON_PPC_OK);  // already 0
    EXPECT_EQ(value(0x0041), 0u);
    mon_ppc_increment(0x0041);
    mon_ppc_increment(0x0041);
    mon_ppc_decrement(0x0041);
    EXPECT_EQ(value(0x0041), 1u);

    // History: the new element first, the last dropped.
    for (std::uint8_t v = 1; v <= 6; ++v) write<std::uint8_t>(0x0011, static_cast<std::uint8_t>(7 - v));
    EXPECT_EQ(get(0x0011), (Bytes{1, 2, 3, 4, 5, 6}));
    write<std::uint8_t>(0x0011, 9);
    EXPECT_EQ(get(0x0011), (Bytes{9, 1, 2, 3, 4, 5}));

    // Top list of 2-byte elements, big-endian.
    write<std::uint16_t>(0x002B, 500);
    write<std::uint16_t>(0x002B, 300);
    EXPECT_EQ(get(0x002B), (Bytes{0x01, 0xF4, 0x01, 0x2C, 0, 0, 0, 0}));
    write<std::uint16_t>(0x002B, 300);
    EXPECT_EQ(get(0x002B), (Bytes{0x01, 0xF4, 0x01, 0x2C, 0x01, 0x2C, 0, 0}));
    write<std::uint16_t>(0x002B, 0);
    EXPECT_EQ(get(0x002B), (Bytes{0x01, 0xF4, 0x01, 0x2C, 0x01, 0x2C, 0, 0}));

    // Low-water marks take the minimum element by element.
    Bytes marks(51, 200);
    marks[3] = 7;
    EXPECT_EQ(mon_ppc_write(0x001E, 51, marks.data()), MON_PPC_OK);
    marks[3] = 90;
    marks[4] = 3;
    mon_ppc_write(0x001E, 51, marks.data());
    EXPECT_EQ(get(0x001E)[3], 7);
    EXPECT_EQ(get(0x001E)[4], 3);

    // The 7-byte set of 0x001D is stored (ORed in).
    const std::uint8_t set1[7] = {0x80, 0, 0, 0, 0, 0, 0x02};
    const std::uint8_t set2[7] = {0x01, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(mon_ppc_write(0x001D, 7, set1), MON_PPC_OK);
    EXPECT_EQ(mon_ppc_write(0x001D, 7, set2), MON_PPC_OK);
    EXPECT_EQ(get(0x001D), (Bytes{0x81, 0, 0, 0, 0, 0, 0x02}));
}

TEST_F(MonPpc, RefusedUpdates) {
    struct Case {
        const char* name;
        std::uint16_t id;
        std::uint8_t size;
        std::uint8_t result;
    };
    const std::uint8_t value[64] = {};
    for (const Case& c : {Case{"3 bytes to a 4-byte counter", 0x0060, 3, MON_PPC_BAD},
                          Case{"a stamp", 0x0001, 4, MON_PPC_BAD}, Case{"unknown id", 0x1234, 1, MON_PPC_UNKNOWN},
                          Case{"a part of the marks", 0x001E, 1, MON_PPC_BAD},
                          Case{"4 bytes to the set", 0x001D, 4, MON_PPC_BAD}}) {
        EXPECT_EQ(mon_ppc_write(c.id, c.size, value), c.result) << c.name;
    }
    EXPECT_EQ(mon_ppc_increment(0x0011), MON_PPC_BAD);
    EXPECT_EQ(mon_ppc_increment(0x7777), MON_PPC_UNKNOWN);
}

TEST_F(MonPpc, Messages) {
    write<std::uint8_t>(0x0010, 5);
    write<std::uint32_t>(0x0060, 0x01020304);
    struct Case {
        const char* name;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"read unknown", {7, 0x0A, 0, 1, 0x12, 0x34}, {7, 0x0B, 0, 1, 0, 4, 8, 4, 0x12, 0x34, 0, 0}},
        {"read 8- and 32-bit", {7, 0x0A, 0, 2, 0x00, 0x10, 0x00, 0x60},
         {7, 0x0B, 0, 2, 0x00, 0x10, 4, 5, 0x00, 0x60, 8, 0, 1, 2, 3, 4}},
        {"read claims more ids than it holds", {7, 0x0A, 0, 9, 0x00, 0x10}, {7, 0x0B, 0, 1, 0x00, 0x10, 4, 5}},
        {"read list", {1, 0x0A, 0, 1, 0x00, 0x11}, {1, 0x0B, 0, 1, 0x00, 0x11, 12, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"write with reply", {2, 0x0E, 0x60, 2, 0x00, 0x10, 4, 3, 0x12, 0x34, 4, 1},
         {2, 0x0F, 1, 1, 0, 4, 8, 4, 0x12, 0x34, 0, 0}},
        {"write without reply", {2, 0x0E, 0x00, 1, 0x00, 0x10, 4, 3}, {}},
        {"write wrong entry size", {2, 0x0E, 0x60, 1, 0x00, 0x10, 8, 3, 0, 0, 0, 0}, {2, 0x0F, 1, 1, 0, 4, 8, 2, 0x00, 0x10, 0, 0}},
        {"write entry past the payload", {2, 0x0E, 0x60, 1, 0x00, 0x60, 8, 0, 0}, {2, 0x0F, 1, 1, 0, 4, 8, 2, 0x00, 0x60, 0, 0}},
        {"decrement a list", {3, 0x17, 0x62, 1, 0x00, 0x11, 4, 1}, {3, 0x18, 1, 1, 0, 4, 8, 2, 0x00, 0x11, 0, 0}},
        {"reset bad level", {4, 0x0C, 0, 1, 0, 4, 8, 1, 2, 3, 0, 0}, {4, 0x0D, 2, 0}},
        {"reset short", {4, 0x0C, 0, 1, 0, 2}, {4, 0x0D, 2, 0}},
        {"paired unknown items", {5, 0x15, 0x70, 1, 0, 10, 0, 0, 0, 0, 0, 1, 0, 2}, {5, 0x16, 0, 0}},
        {"paired bad kind", {5, 0x15, 0x70, 1, 0, 10, 0, 7, 0, 0, 0, 1, 0, 2}, {5, 0x16, 1, 0}},
        {"paired past the payload", {5, 0x15, 0x70, 2, 0, 10, 0, 0, 0, 0, 0, 1, 0, 2}, {5, 0x16, 1, 0}},
    };
    for (const Case& c : cases) {
        Bytes r;
        switch (c.request[1]) {
            case 0x0A: r = mon_ppc_msg_read(c.request.data(), c.request.size()); break;
            case 0x0E: r = mon_ppc_msg_write(c.request.data(), c.request.size()); break;
            case 0x17: r = mon_ppc_msg_decrement(c.request.data(), c.request.size()); break;
            case 0x0C: r = mon_ppc_msg_reset(c.request.data(), c.request.size()); break;
            case 0x15: r = mon_ppc_msg_paired(c.request.data(), c.request.size()); break;
        }
        EXPECT_EQ(r, c.reply) << c.name;
    }
    EXPECT_EQ(value(0x0010), 5u + 3u + 3u);
}

TEST_F(MonPpc, ResetByLevelKeepsLowerLevels) {
    write<std::uint8_t>(0x0041, 1);   // level 0
    write<std::uint16_t>(0x0014, 1);  // level 1
    write<std::uint16_t>(0x001F, 1);  // level 2
    write<std::uint16_t>(0x0F0A, 1);  // level 3
    write<std::uint32_t>(0x0036, 1);  // RAM, level 2
    write<std::uint32_t>(0x0018, 1);  // RAM, level 1
    const Bytes req = {9, 0x0C, 0, 1, 0, 2, 8, 0xAA, 0xBB, 0xCC, 0, 0};
    EXPECT_EQ(mon_ppc_msg_reset(req.data(), req.size()), (Bytes{9, 0x0D, 0, 0}));
    EXPECT_EQ(value(0x0041), 1u);
    EXPECT_EQ(value(0x0014), 1u);
    EXPECT_EQ(value(0x001F), 0u);
    EXPECT_EQ(value(0x0F0A), 0u);
    EXPECT_EQ(value(0x0036), 0u);
    EXPECT_EQ(value(0x0018), 1u);
    EXPECT_EQ(get(0x0002), (Bytes{0xAA, 0xBB, 0xCC, 0}));
}

TEST_F(MonPpc, SavedRamImageIsMergedAfterARestart) {
    write<std::uint32_t>(0x0018, 41);
    const std::uint8_t set[7] = {0, 0x20, 0, 0, 0, 0, 0};
    mon_ppc_write(0x001D, 7, set);
    Bytes marks(51, 0xFF);
    marks[0] = 12;
    mon_ppc_write(0x001E, 51, marks.data());
    ASSERT_EQ(mon_ppc_ram_save(), 0);
    std::uint32_t size = 0;
    ASSERT_EQ(pmm_record_size_get(MON_PPC_GROUP, MON_PPC_RAM_RECORD, &size), PMM_OK);
    EXPECT_EQ(size, MON_PPC_RAM_SIZE);
    // A restart: the area laid out afresh, counted on, then merged.
    mon_ppc_ram_layout();
    write<std::uint32_t>(0x0018, 1);
    mon_ppc_init();
    EXPECT_EQ(value(0x0018), 42u);
    EXPECT_EQ(get(0x001D), (Bytes{0, 0x20, 0, 0, 0, 0, 0}));
    EXPECT_EQ(get(0x001E)[0], 12);
}

TEST_F(MonPpc, ItemFormatsAndRecords) {
    write<std::uint16_t>(0x0014, 0x0102);
    EXPECT_EQ(mon_ppc_item_format(0x0014), (Bytes{0x00, 0x14, 5, 0, 0x01, 0x02, 0, 0}));
    EXPECT_EQ(mon_ppc_item_format(0x1234), (Bytes{0, 4, 1, 0xFF, 4, 0x12, 0x34, 0}));
    write<std::uint8_t>(0x0038, 7);
    EXPECT_EQ(mon_ppc_item_format(0x0038), (Bytes{0x00, 0x38, 17, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mon_ppc_item_record(0x0010), (Bytes{0x00, 0x10, 2, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(mon_ppc_item_record(0x1234).empty());
}

TEST_F(MonPpc, DefaultsRestoreClearsEverything) {
    write<std::uint16_t>(0x0014, 9);
    write<std::uint32_t>(0x0018, 9);
    EXPECT_EQ(mon_ppc_defaults_restore(), 1);
    EXPECT_EQ(value(0x0014), 0u);
    EXPECT_EQ(value(0x0018), 0u);
    EXPECT_EQ(get(0x001E), Bytes(51, 0xFF));
}

TEST_F(MonPpc, KernelErrorCountersAreTakenInOnceEach) {
    os_error_counters counts{};
    counts.code_94 = 1;
    counts.double_free = 2;
    counts.heap_full = 3;
    counts.larger_set = 4;
    counts.boundary = 5;
    os_error_counts_set(counts);
    mon_heap_counters_flush();
    mon_heap_counters_flush();  // the counters were cleared: nothing more
    struct Want {
        std::uint16_t id;
        unsigned value;
    };
    for (const Want& w : {Want{0x0F0E, 1}, Want{0x0074, 2}, Want{0x001B, 3}, Want{0x0F0B, 3}, Want{0x001C, 4},
                          Want{0x0F0D, 5}, Want{0x0F0C, 0}})
        EXPECT_EQ(value(w.id), w.value) << w.id;

    // Notices raised on many host threads while the monitor takes them: every
    // count lands once.
    constexpr int kThreads = 4;
    constexpr std::uint32_t kHeapFull = 500;
    const unsigned before = value(0x0F0B);
    std::atomic<bool> done{false};
    host::Thread reporter;
    reporter.start("mon_report", [&done] {
        while (!done.load()) mon_heap_counters_flush();
    });
    std::vector<host::Thread> workers(kThreads);
    for (auto& w : workers)
        w.start("mon_notice", [] {
            for (std::uint32_t i = 0; i < kHeapFull; ++i) os_error_notice(OS_ERR_HEAP_FULL);
        });
    for (auto& w : workers) w.join();
    done = true;
    reporter.join();
    mon_heap_counters_flush();
    EXPECT_EQ(value(0x0F0B), before + kThreads * kHeapFull);
}

TEST(MonProd, ProductionBlockAndCodeCompare) {
    EXPECT_EQ(mon_product_mode_query(1), 4);
    EXPECT_EQ(mon_product_mode_query(2), 1);
    EXPECT_EQ(mon_product_mode_query(3), 1);
    EXPECT_EQ(mon_product_mode_query(7), 0);
    std::uint8_t data[38];
    std::memset(data, 0xFF, sizeof data);
    const std::uint8_t code[5] = {0x12, 0x34, 0x56, 0x78, 0x90};
    std::memcpy(data + 8, code, 5);
    mon_prod_block_set(data);
    struct Case {
        const char* code;
        std::uint8_t result;
    };
    for (const Case& c : {Case{"1234567890", 1}, Case{"1234567891", 0}, Case{"12345", 0}, Case{nullptr, 0}})
        EXPECT_EQ(mon_prod_code_compare(c.code), c.result) << (c.code ? c.code : "null");
    std::uint8_t field[5];
    EXPECT_EQ(mon_prod_block_field_read(field, 8, 5), 1);
    EXPECT_EQ(std::memcmp(field, code, 5), 0);
    // Without production data the block reads as 0xFF and matches nothing.
    mon_ppc_start();
    EXPECT_EQ(mon_prod_block_field_read(field, 8, 5), 0);
    EXPECT_EQ(field[0], 0xFF);
    EXPECT_EQ(mon_prod_code_compare("1234567890"), 0);
    std::uint8_t identity[16];
    EXPECT_EQ(mon_prod_identity_fetch(identity), 1);
    EXPECT_EQ(identity[15], 0xFF);
}

}  // namespace

}  // namespace mon_ppc_test
