// The name a suite folder is shown with, on the file services started on a
// fresh data folder and the run directory's language pack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs.h"
#include "java_jad_utils.h"
#include "os_mem.h"
#include "pack_file.h"
#include "pmm_test_folder.h"
#include "text.h"

namespace java_jad_utils_test {

namespace {

class JavaJadUtils : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
        text_current_language = 35;
        pack_test::PackFile::UseRunDirectoryPack();
        text_cache_reset_for_test();
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
    }
    static fs_id Make(fs_id parent, const std::string& name, std::uint32_t type) {
        fs_entry e{};
        for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        fs_id id = FS_NO_FILE;
        if (type == FS_TYPE_FOLDER) {
            EXPECT_EQ(fs_folder_create(&id, parent, &e), FS_OK) << name;
        } else {
            EXPECT_EQ(fs_file_create(&id, parent, &e, 0, nullptr), FS_OK) << name;
        }
        return id;
    }
    static std::u16string Name(fs_id folder) {
        std::uint16_t* name = jam_suite_default_name(folder);
        std::u16string out;
        for (const std::uint16_t* p = name; p && *p; ++p) out += static_cast<char16_t>(*p);
        os_block_dealloc(name);
        return name ? out : u"(null)";
    }

    PmmTestFolder folder_;
};

TEST_F(JavaJadUtils, ASuiteIsNamedAfterItsArchive) {
    const struct {
        const char* archive;  // null: no archive
        std::u16string name;
    } cases[] = {
        {"Game.JAR", u"Game"},
        {"chess.jar", u"chess"},
        {"notes.jar.zip", u"notes.jar.zip"},
        {"ajar", u"ajar"},
        {".jar", u"Unknown"},
        {nullptr, u"Unknown"},
    };
    for (const auto& c : cases) {
        const fs_id folder = Make(FS_APPLICATIONS, "suite", FS_TYPE_FOLDER);
        Make(folder, "Game.jad", FS_TYPE_JAD);  // only the archive names the suite
        if (c.archive) Make(folder, c.archive, FS_TYPE_JAR);
        EXPECT_EQ(Name(folder), c.name) << (c.archive ? c.archive : "no archive");
        EXPECT_EQ(fs_entry_delete(folder), FS_OK);
    }
    // Text 760 is the phone's own; no folder at all gets it too.
    const ucs2_char* text = text_get(TEXT_ID(JAVA_SUITE_NO_NAME_TEXT_ID), 0);
    EXPECT_EQ(Name(0x10123), std::u16string(text, text + ucs2_strlen(text)));
    EXPECT_EQ(Name(FS_NO_FILE), u"Unknown");
}

}  // namespace

}  // namespace java_jad_utils_test
