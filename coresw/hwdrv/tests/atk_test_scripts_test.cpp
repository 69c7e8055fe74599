// The SIM toolkit test-script list and its cursor.
#include <gtest/gtest.h>

#include <string>

#include "atk_test_scripts.h"

namespace {

TEST(AtkTestScripts, ListFoldersAndPaths) {
    EXPECT_STREQ(atk_test_script_path(0), "stk_scripts/00_Custom/script_01.tkt");
    EXPECT_STREQ(atk_test_script_path(16), "stk_scripts/01_DisplayText/script_01.tkt");
    EXPECT_STREQ(atk_test_script_path(221), "stk_scripts/11_MoreTime/script_01.tkt");
    EXPECT_STREQ(atk_test_script_path(322), "stk_scripts/21_CC_SendUSSD/script_14.tkt");
    EXPECT_EQ(atk_test_script_path(323), nullptr);
    EXPECT_STREQ(atk_test_folder_name(5), "/00_Custom");
    EXPECT_STREQ(atk_test_folder_name(222), "/12_PollInterval");
    EXPECT_EQ(atk_test_index_next(322), 0u);
    EXPECT_EQ(atk_test_index_next(7), 8u);
}

TEST(AtkTestScripts, CursorSteps) {
    // The first step after start goes to entry 1.
    EXPECT_EQ(atk_test_cursor_get(), 0u);
    EXPECT_STREQ(atk_test_script_next(), atk_test_script_path(1));
    struct Case {
        bool folder;
        std::uint32_t from, to;
    };
    for (const Case& c : {Case{false, 322, 0}, Case{true, 0, 16}, Case{true, 15, 16}, Case{true, 14, 16},
                          Case{true, 322, 0}, Case{true, 221, 222}, Case{true, 220, 221}}) {
        atk_test_cursor_set(c.from);
        const char* path = c.folder ? atk_test_folder_next() : atk_test_script_next();
        EXPECT_EQ(atk_test_cursor_get(), c.to) << c.folder << " " << c.from;
        EXPECT_STREQ(path, atk_test_script_path(c.to));
    }
}

}  // namespace
