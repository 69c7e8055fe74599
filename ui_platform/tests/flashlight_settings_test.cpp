// The flashlight settings record through its request callback, on the
// permanent memory manager of a fresh data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flashlight_settings.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace {

std::vector<std::pair<std::uint8_t, std::uint32_t>> g_changes;
void on_change(std::uint8_t group, std::uint32_t key) { g_changes.emplace_back(group, key); }

class FlashlightSettings : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        g_changes.clear();
        pmm_defrec_change_hook_set(on_change);
    }
    void TearDown() override {
        pmm_defrec_change_hook_set(nullptr);
        pmm_stop();
    }
    static pmm_defrec_request request(std::uint8_t* data, std::uint16_t length) {
        return pmm_defrec_request{0, 0, length, -1, data};
    }
    PmmTestFolder folder;
};

TEST_F(FlashlightSettings, RequestTypes) {
    std::uint8_t data[10];
    // A record never written reads its default of ten zero bytes.
    std::memset(data, 0xEE, sizeof data);
    pmm_defrec_request r = request(data, 10);
    EXPECT_EQ(flashlight_settings_callback(2, &r), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 10), std::vector<std::uint8_t>(10, 0));

    const std::uint8_t stored[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::memcpy(data, stored, sizeof data);
    EXPECT_EQ(flashlight_settings_callback(1, &r), 0);
    ASSERT_EQ(g_changes.size(), 1u);  // written with change notification
    EXPECT_EQ(g_changes[0].first, FLASHLIGHT_GROUP);
    std::memset(data, 0, sizeof data);
    EXPECT_EQ(flashlight_settings_callback(2, &r), 0);
    EXPECT_EQ(std::memcmp(data, stored, 10), 0);
    std::uint8_t direct[10] = {};
    EXPECT_EQ(pmm_record_read(FLASHLIGHT_GROUP, 0, 0, 10, direct), PMM_OK);
    EXPECT_EQ(std::memcmp(direct, stored, 10), 0);

    EXPECT_EQ(flashlight_settings_callback(0, &r), 0);
    EXPECT_EQ(flashlight_settings_callback(2, &r), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 10), std::vector<std::uint8_t>(10, 0));

    const struct {
        std::uint8_t type;
        std::uint8_t result;
    } others[] = {{3, 6}, {4, 7}, {5, 1}, {0xFF, 1}};
    for (const auto& o : others) EXPECT_EQ(flashlight_settings_callback(o.type, &r), o.result) << int(o.type);

    // A record beyond the set fails.
    pmm_defrec_request beyond{1, 0, 10, -1, data};
    EXPECT_EQ(flashlight_settings_callback(2, &beyond), 1);
    EXPECT_EQ(flashlight_settings_callback(1, &beyond), 1);
}

}  // namespace
