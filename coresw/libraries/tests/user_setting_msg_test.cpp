// The user-settings messages over the settings store in a fresh permanent
// memory: reads of all and of selected fields, writes committed with their
// last pair, the set selection, the indication and the factory-reset hook.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "pmm.h"
#include "user_setting.h"
#include "user_setting_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class UserSettingMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-usm-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder_.c_str(), 0);
        pmm_init();
        ASSERT_TRUE(pmm_started());
        ASSERT_EQ(user_settings_load(), 0);
    }
    void TearDown() override {
        pmm_stop();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    static std::uint8_t get(std::uint8_t type, std::uint8_t index = 0) {
        std::uint8_t v = 0;
        EXPECT_EQ(user_setting_get(type, index, &v), 0) << +type;
        return v;
    }
    static Bytes read(const Bytes& b) { return user_settings_read_msg(b.data(), static_cast<std::uint32_t>(b.size())); }
    static Bytes write(const Bytes& b) {
        return user_settings_write_msg(b.data(), static_cast<std::uint32_t>(b.size()));
    }
    static Bytes select(const Bytes& b) {
        return user_settings_select_msg(b.data(), static_cast<std::uint32_t>(b.size()));
    }
    std::string folder_;
};

TEST_F(UserSettingMsgTest, ANotLoadedStoreFailsEveryRead) {
    EXPECT_EQ(read({1, 0x02, 0, 1, 0x47, 6, 1, 1, 7, 0}), (Bytes{1, 0x03, 1, 0}));
    const Bytes all = read({2, 0x02, 1});
    ASSERT_EQ(all.size(), USER_SETTINGS_READ_ALL_SIZE);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 5), (Bytes{2, 0x03, 1, 0, 0}));
    EXPECT_EQ(write({3, 0x04, 0, 1, 0x47, 6, 0, 1, 7, 1}), (Bytes{3, 0x05, 1}));
}

TEST_F(UserSettingMsgTest, ReadsByteForByte) {
    ASSERT_EQ(select({1, 0x0F, 2}), (Bytes{1, 0x10, 0}));
    const std::uint8_t v7 = get(7);
    EXPECT_EQ(read({2, 0x02, 0, 1, 0x47, 6, 1, 1, 7, 0}), (Bytes{2, 0x03, 0, 1, 0x47, 12, 1, 1, 7, v7, 0, 0, 0, 0, 0, 0}));
    // Four pairs pad to eight; two sub-blocks in order.
    const Bytes four = read({3, 0x02, 0, 2, 0x47, 12, 0, 4, 1, 0, 2, 0, 3, 0, 4, 0, 0x47, 6, 5, 1, 34, 0});
    Bytes expected = {3, 0x03, 0, 2, 0x47, 20, 0, 4, 1, get(1), 2, get(2), 3, get(3), 4, get(4)};
    expected.resize(4 + 20, 0);
    expected.insert(expected.end(), {0x47, 12, 5, 1, 34, get(34, 5), 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(four, expected);

    const struct {
        const char* name;
        Bytes request;
        Bytes reply;
    } failing[] = {
        {"a sub-block id other than 0x47", {4, 0x02, 0, 2, 0x47, 6, 1, 1, 7, 0, 0x48, 6, 1, 1, 7, 0}, {4, 0x03, 1, 0}},
        {"an unknown field type", {5, 0x02, 0, 1, 0x47, 6, 1, 1, 35, 0}, {5, 0x03, 2, 0}},
        {"type 34 at index 11", {6, 0x02, 0, 1, 0x47, 6, 11, 1, 34, 0}, {6, 0x03, 1, 0}},
        {"pairs past the payload", {7, 0x02, 0, 1, 0x47, 6, 1, 3, 7, 0}, {7, 0x03, 1, 0}},
        {"a count past the payload", {8, 0x02, 0, 2, 0x47, 6, 1, 1, 7, 0}, {8, 0x03, 1, 0}},
        {"no count", {9, 0x02, 0}, {9, 0x03, 1, 0}},
    };
    for (const auto& c : failing) EXPECT_EQ(read(c.request), c.reply) << c.name;
}

TEST_F(UserSettingMsgTest, ReadAllHasSeventySixThenEightBytesPerSubBlock) {
    ASSERT_EQ(select({1, 0x0F, 3}), (Bytes{1, 0x10, 0}));
    const Bytes all = read({9, 0x02, 1});
    ASSERT_EQ(all.size(), 168u);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), (Bytes{9, 0x03, 0, 12, 0x47, 76, 3, 33}));
    for (std::uint8_t type = 0; type < 33; ++type) {
        EXPECT_EQ(all[8 + 2 * type], type);
        EXPECT_EQ(all[9 + 2 * type], get(type, 3)) << +type;
    }
    EXPECT_EQ(Bytes(all.begin() + 74, all.begin() + 80), (Bytes{0, 0, 0, 0, 0, 0}));
    for (std::uint8_t index = 0; index < 11; ++index) {
        const std::size_t at = 80 + 8u * index;
        EXPECT_EQ(Bytes(all.begin() + at, all.begin() + at + 8),
                  (Bytes{0x47, 8, index, 1, 34, get(34, index), 0, 0}))
            << +index;
    }
    // The indication is the same with its own first three bytes.
    Bytes ind = user_settings_indication();
    ASSERT_EQ(ind.size(), 168u);
    EXPECT_EQ(Bytes(ind.begin(), ind.begin() + 4), (Bytes{2, 0x06, 0, 12}));
    EXPECT_TRUE(std::equal(ind.begin() + 4, ind.end(), all.begin() + 4));
}

TEST_F(UserSettingMsgTest, WritesCommitWithTheirLastPair) {
    ASSERT_EQ(select({1, 0x0F, 1}), (Bytes{1, 0x10, 0}));
    const std::uint8_t v3 = get(3), v31 = get(31);
    // Two sub-blocks: stored, and still there after a reload.
    EXPECT_EQ(write({2, 0x04, 0, 2, 0x47, 6, 0, 1, 3, static_cast<std::uint8_t>(!v3), 0x47, 8, 4, 2, 31, 99, 34, 1}),
              (Bytes{2, 0x05, 0}));
    ASSERT_EQ(user_settings_load(), 0);
    EXPECT_EQ(get(3), !v3);
    EXPECT_EQ(get(31), 99);
    EXPECT_EQ(get(34, 4), 1);
    (void)v31;
    // A write whose last pair fails: the fields before it are set but not
    // committed; a reload brings back the stored ones.
    EXPECT_EQ(write({3, 0x04, 0, 2, 0x47, 6, 0, 1, 31, 5, 0x47, 6, 0, 1, 1, 2}), (Bytes{3, 0x05, 1}));
    EXPECT_EQ(get(31), 5);
    ASSERT_EQ(user_settings_load(), 0);
    EXPECT_EQ(get(31), 99);
    // A wrong sub-block id anywhere: nothing is written.
    EXPECT_EQ(write({4, 0x04, 0, 2, 0x47, 6, 0, 1, 31, 7, 0x46, 6, 0, 1, 1, 0}), (Bytes{4, 0x05, 1}));
    EXPECT_EQ(get(31), 99);
    // Sub-blocks that leave the payload: nothing is written.
    EXPECT_EQ(write({5, 0x04, 0, 2, 0x47, 6, 0, 1, 31, 7}), (Bytes{5, 0x05, 1}));
    EXPECT_EQ(get(31), 99);
    EXPECT_EQ(write({6, 0x04}), (Bytes{6, 0x05, 1}));
}

TEST_F(UserSettingMsgTest, SelectAndTheFactoryResetHook) {
    EXPECT_EQ(select({1, 0x0F, 4}), (Bytes{1, 0x10, 0}));
    EXPECT_EQ(user_settings_active_set(), 4);
    EXPECT_EQ(select({2, 0x0F, 11}), (Bytes{2, 0x10, 1}));
    EXPECT_EQ(select({3, 0x0F, 0}), (Bytes{3, 0x10, 1}));
    EXPECT_EQ(select({4, 0x0F}), (Bytes{4, 0x10, 1}));
    EXPECT_EQ(user_settings_active_set(), 4);
    // The permanent data server's reset: set 1, reported as done.
    ASSERT_NE(user_settings_record_set.access, nullptr);
    EXPECT_EQ(user_settings_record_set.access(PMM_DEFREC_KIND_RESET, nullptr), 0);
    EXPECT_EQ(user_settings_active_set(), 1);
    ASSERT_EQ(user_settings_load(), 0);
    EXPECT_EQ(user_settings_active_set(), 1);
}

}  // namespace
