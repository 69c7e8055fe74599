// The variant settings store: reads and writes by field type, variant
// selection and what survives a restart of the permanent memory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "pmm.h"
#include "user_setting.h"

namespace {

class UserSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-us-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder_.c_str(), 0);
        pmm_init();
        ASSERT_TRUE(pmm_started());
        // A fresh store: nothing selected.
        ASSERT_EQ(user_settings_load(), 0);
    }
    void TearDown() override {
        pmm_stop();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    static int get(std::uint8_t type, std::uint8_t index = 0) {
        std::uint8_t v = 0xEE;
        const std::uint8_t r = user_setting_get(type, index, &v);
        return r == 0 ? v : -100 - r;  // -101 / -102: refused / unknown
    }
    std::string folder_;
};

TEST_F(UserSettingTest, NothingIsReadOrWrittenBeforeAVariantIsSelected) {
    for (std::uint8_t type : {0, 13, 33, 34, 35}) {
        std::uint8_t v = 0xEE;
        EXPECT_EQ(user_setting_get(type, 0, &v), 1) << int(type);
        EXPECT_EQ(v, 0) << int(type);
    }
    EXPECT_EQ(user_setting_field_set(1, 0, 1, 1), 1);
    EXPECT_EQ(user_setting_set(0), 1);
    EXPECT_EQ(user_setting_set(11), 1);
    EXPECT_EQ(user_settings_variant_apply(), 1);
    EXPECT_EQ(get(1), -101);
}

TEST_F(UserSettingTest, VariantsSetTheirBuiltInWords) {
    // W0 = 0x78069338 in every variant.
    const int w0_fields[][2] = {{0, 0x38}, {1, 0}, {2, 6}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 0},
                                {8, 1},    {9, 1}, {10, 0x00}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 0}};
    struct Row {
        std::uint8_t variant;
        int w1_31, t32, t33;
        const char* x;
    };
    const Row rows[] = {{1, 0, 0, 0, "10101010100"}, {2, 0, 0, 0, "10101001010"}, {3, 0, 0, 1, "11010101010"},
                        {4, 0, 0, 0, "10100001010"}, {5, 0, 0, 1, "10100001010"}, {9, 0, 0, 0, "10100001010"},
                        {10, 0, 0, 0, "10111111100"}};
    for (const Row& r : rows) {
        ASSERT_EQ(user_setting_set(r.variant), 0) << int(r.variant);
        for (const auto& f : w0_fields) EXPECT_EQ(get(static_cast<std::uint8_t>(f[0])), f[1]) << "type " << f[0];
        // W1 0x1F13: bits 0, 1, 4, 8 to 12.
        for (int t = 16; t <= 30; ++t) {
            const int bit = t - 16;
            EXPECT_EQ(get(static_cast<std::uint8_t>(t)), (0x1F13 >> bit) & 1) << "type " << t;
        }
        EXPECT_EQ(get(31), r.w1_31);
        EXPECT_EQ(get(32), r.t32);
        EXPECT_EQ(get(33), r.t33) << "variant " << int(r.variant);
        for (std::uint8_t i = 0; i < 11; ++i)
            EXPECT_EQ(get(34, i), r.x[i] - '0') << "variant " << int(r.variant) << " X" << int(i);
    }
}

TEST_F(UserSettingTest, IndexAndTypeChecks) {
    ASSERT_EQ(user_setting_set(3), 0);
    std::uint8_t v = 0xEE;
    EXPECT_EQ(user_setting_get(34, 11, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(user_setting_get(35, 3, &v), 2);
    EXPECT_EQ(user_setting_get(35, 11, &v), 1);
    EXPECT_EQ(get(33, 200), 1);  // a plain field ignores the index
    EXPECT_EQ(get(34, 1), 1);
}

TEST_F(UserSettingTest, WritesAreCheckedAgainstEachTypesRange) {
    ASSERT_EQ(user_setting_set(1), 0);
    struct Case {
        std::uint8_t type, index, value, result;
    };
    const Case cases[] = {
        {0, 0, 56, 0},  {0, 0, 57, 1},  {2, 0, 18, 0},  {2, 0, 19, 1},   {10, 0, 255, 0}, {31, 0, 127, 0},
        {31, 0, 128, 1}, {7, 0, 1, 0},  {7, 0, 2, 1},   {30, 0, 1, 0},   {34, 10, 1, 0},  {34, 4, 2, 1},
        {34, 11, 1, 1}, {35, 0, 1, 2},  {200, 3, 0, 2}, {35, 11, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(user_setting_field_set(c.type, c.index, 0, c.value), c.result)
            << "type " << int(c.type) << " index " << int(c.index) << " value " << int(c.value);
    }
    EXPECT_EQ(get(0), 56);
    EXPECT_EQ(get(2), 18);
    EXPECT_EQ(get(10), 255);
    EXPECT_EQ(get(31), 127);
    EXPECT_EQ(get(7), 1);
    EXPECT_EQ(get(30), 1);
    EXPECT_EQ(get(34, 10), 1);
    // Neighbouring fields are untouched by the writes above.
    EXPECT_EQ(get(1), 0);
    EXPECT_EQ(get(11), 1);
    EXPECT_EQ(get(32), 0);
    EXPECT_EQ(get(34, 9), 0);
}

TEST_F(UserSettingTest, PersistedValuesSurviveARestartAndCacheOnlyWritesDoNot) {
    ASSERT_EQ(user_setting_set(2), 0);
    EXPECT_EQ(user_setting_field_set(10, 0, 1, 0xA5), 0);  // written and read back
    EXPECT_EQ(get(10), 0xA5);
    EXPECT_EQ(user_setting_field_set(34, 1, 2, 1), 0);     // written, no read back
    EXPECT_EQ(user_setting_field_set(0, 0, 0, 7), 0);      // cache only
    EXPECT_EQ(get(0), 7);

    pmm_stop();
    pmm_init();
    ASSERT_EQ(user_settings_load(), 0);
    EXPECT_EQ(get(10), 0xA5);
    EXPECT_EQ(get(34, 1), 1);
    EXPECT_EQ(get(0), 0x38);  // the variant's value
    EXPECT_EQ(get(34, 6), 0);

    // Selecting a variant again restores its built-in words.
    ASSERT_EQ(user_setting_set(2), 0);
    EXPECT_EQ(get(10), 0);
    EXPECT_EQ(get(34, 1), 0);
}

TEST_F(UserSettingTest, AFailedLoadIsReported) {
    ASSERT_EQ(user_setting_set(4), 0);
    pmm_stop();
    EXPECT_EQ(user_settings_load(), 1);
    EXPECT_EQ(user_setting_set(5), 1);
    EXPECT_EQ(user_setting_field_set(1, 0, 1, 1), 1);  // the write fails
    pmm_init();
}

}  // namespace
