// The fixed folders' localised names: the folder text table, and renaming
// the folders to the current language's texts on a started file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs.h"
#include "mml_gallery_lib.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "language_texts.h"
#include "text.h"
#include "texts_en.h"
#include "texts_es.h"

namespace {

constexpr std::uint8_t kEnglish = 35;
constexpr std::uint8_t kSecond = 16;
constexpr std::uint16_t kGalleryText = 0x239, kGraphicsText = 0x24F, kTonesText = 0x258, kReceivedText = 0x228;

std::string NameOf(fs_id id) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return "<none>";
    fs_entry e{};
    // The record is copied out so that the block can be freed before the name is walked.
    std::memcpy(&e, block, sizeof e);
    fs_free(block);
    std::string out;
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char>(e.name[i]);
    return out;
}

class GalleryFolderTest : public ::testing::Test {
protected:
    // The block pools and heaps come up first, then pmm, then the file system content on top of
    // it; TearDown stops the last two in reverse.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        fs_content_preload();
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
        texts_.use({});
        // The current language is a global, so a test that switched it would otherwise leak its
        // choice into the next one.
        text_current_language = kEnglish;
    }
    // English with the folder texts given (empty: none), a second language
    // with names of its own.
    void UseTexts(const std::vector<std::pair<std::uint16_t, std::u16string>>& english_folders) {
        std::vector<std::u16string> english = ppmgen::english_texts();
        std::vector<std::u16string> second = english;
        // Texts are indexed directly by id, so the generated table must reach at least 0x258. An
        // empty text is what makes a folder count as having no name in English.
        for (std::uint16_t id : {kGalleryText, kGraphicsText, kTonesText, kReceivedText}) english[id].clear();
        for (const auto& [id, text] : english_folders) english[id] = text;
        second[kGalleryText] = u"Galerie";
        second[kGraphicsText] = u"Bilder";
        second[kTonesText] = u"T\u00F6ne";
        second[kReceivedText] = u"Empfangen";
        texts_.use({{kEnglish, english}, {kSecond, second}});
        text_current_language = kEnglish;
    }
    // Neither the heaps nor the preload are run again, so names read afterwards come from what was
    // stored before the stop.
    void restart() {
        fs_stop();
        pmm_stop();
        pmm_init();
        fs_start();
    }
    // Built before SetUp and destroyed after TearDown, so it outlives the pmm session of its test.
    PmmTestFolder folder;
    ppmgen::LanguageTexts texts_;
};

TEST_F(GalleryFolderTest, OnlyTheFourNamedFoldersHaveATextId) {
    const struct {
        std::uint32_t folder;
        std::uint16_t text;
    } cases[] = {{FS_GALLERY, kGalleryText}, {FS_GRAPHICS, kGraphicsText}, {FS_TONES, kTonesText},
                 {FS_RECEIVED, kReceivedText}, {0x10001, 0}, {0x10006, 0}, {0, 0}, {FS_JAVA, 0}};
    for (const auto& c : cases) EXPECT_EQ(GalleryLib_FolderText(c.folder), c.text) << std::hex << c.folder;
}

TEST_F(GalleryFolderTest, WithoutTextsNoFolderIsRenamed) {
    UseTexts({});
    EXPECT_EQ(fs_folder_names_localize(0), 0);
    EXPECT_EQ(NameOf(FS_GALLERY), "Gallery");
    EXPECT_EQ(NameOf(FS_GRAPHICS), "Graphics");
    EXPECT_EQ(NameOf(FS_TONES), "Tones");
    EXPECT_EQ(NameOf(FS_RECEIVED), "Received");
}

TEST_F(GalleryFolderTest, TheFoldersTakeTheCurrentLanguagesNamesAndKeepThem) {
    UseTexts({{kTonesText, u"Sounds"}});
    // Only the folder with a text is renamed.
    EXPECT_EQ(fs_folder_names_localize(0), 1);
    EXPECT_EQ(NameOf(FS_TONES), "Sounds");
    EXPECT_EQ(NameOf(FS_GALLERY), "Gallery");

    text_current_language = kSecond;
    // Four folders change here and the result is still 1, as it was for one folder: it tells that
    // something was renamed, not how many.
    EXPECT_EQ(fs_folder_names_localize(0xDEAD), 1);
    EXPECT_EQ(NameOf(FS_GALLERY), "Galerie");
    EXPECT_EQ(NameOf(FS_GRAPHICS), "Bilder");
    EXPECT_EQ(NameOf(FS_TONES), "T\xF6ne");
    EXPECT_EQ(NameOf(FS_RECEIVED), "Empfangen");
    // Users still cannot rename them; the names survive a restart.
    std::uint16_t name[4] = {'x', 0};
    // The rename open to users is refused with FS_READ_ONLY on the same folder that localizing has
    // just renamed.
    EXPECT_EQ(fs_entry_rename(FS_GALLERY, name), FS_READ_ONLY);
    restart();
    EXPECT_EQ(NameOf(FS_GALLERY), "Galerie");
    EXPECT_EQ(NameOf(FS_RECEIVED), "Empfangen");
}

TEST_F(GalleryFolderTest, AfterALanguageChangeTheFoldersTakeThePacksNames) {
    // The pack generator's English and American Spanish.
    constexpr std::uint8_t kSpanish = 36;
    const std::vector<std::u16string> english = ppmgen::english_texts();
    const std::vector<std::u16string> spanish = ppmgen::spanish_texts();
    texts_.use({{kEnglish, english}, {kSpanish, spanish}});
    // Narrows as NameOf does, so both sides of the comparison hold the same bytes for characters
    // up to U+00FF.
    const auto name = [](const std::u16string& t) { return std::string(t.begin(), t.end()); };
    const fs_id folders[] = {FS_GALLERY, FS_GRAPHICS, FS_TONES, FS_RECEIVED};
    const std::uint16_t texts[] = {kGalleryText, kGraphicsText, kTonesText, kReceivedText};
    // Going back to English and then to Spanish again shows that an already localized name can be
    // replaced; each step has to rename something to return 1.
    for (std::uint8_t language : {kSpanish, kEnglish, kSpanish}) {
        SCOPED_TRACE(language);
        const std::vector<std::u16string>& want = language == kSpanish ? spanish : english;
        text_current_language = language;
        EXPECT_EQ(fs_folder_names_localize(0), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(NameOf(folders[i]), name(want[texts[i]])) << i;
    }
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xED escape.
    EXPECT_EQ(NameOf(FS_GALLERY), "Galer\xED" "a");
    // Guards the loop above: with equal texts in both languages it could not show a change.
    EXPECT_NE(NameOf(FS_GALLERY), name(english[kGalleryText]));
}

TEST_F(GalleryFolderTest, ANameAnotherEntryOfTheFolderHasIsNotTaken) {
    // Graphics and Tones lie in Gallery: a file named like Tones's new name
    // keeps Tones as it is.
    UseTexts({{kTonesText, u"Music"}, {kGraphicsText, u"Pictures"}});
    fs_entry e{};
    const char* taken = "Music";
    // The entry was zero-initialised, so the five copied units are already terminated.
    for (unsigned i = 0; taken[i]; ++i) e.name[i] = static_cast<std::uint8_t>(taken[i]);
    e.type = FS_TYPE_FOLDER;
    fs_id id = FS_NO_FILE;
    ASSERT_EQ(fs_folder_create(&id, FS_GALLERY, &e), FS_OK);
    // Still 1, because Graphics is renamed; the clash on Tones does not hold up the other folder.
    EXPECT_EQ(fs_folder_names_localize(0), 1);
    EXPECT_EQ(NameOf(FS_TONES), "Tones");
    EXPECT_EQ(NameOf(FS_GRAPHICS), "Pictures");
}

}  // namespace
