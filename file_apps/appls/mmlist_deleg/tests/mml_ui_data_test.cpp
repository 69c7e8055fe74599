// The media list's UI data: its entry panels fit the cells of the list they
// are shown in, the preview panel takes the whole screen, every text it
// shows has an English text, and the pack's second language writes sizes
// with its own separator.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "MO_base.h"
#include "mml_ui_data.h"
#include "os_mem.h"
#include "language_texts.h"
#include "text.h"
#include "texts_en.h"
#include "texts_es.h"
#include "ucs2_format.h"
#include "uilayout.h"

namespace {

constexpr std::uint8_t kEnglish = 35, kSpanish = 36;

// The class layer's list dialog: its list zone in the dialog's layout and
// the list layouts of its two descriptors (seven and four rows).
constexpr std::uint16_t kListDialogLayout = 0x143, kListZone = 30;
constexpr std::uint16_t kSevenRows = 222, kFourRows = 240;

struct Zone {
    bool found = false;
    UILAYOUT_ZONE_REC rec{};
};

Zone FindZone(std::uint16_t layout, std::uint16_t zone) {
    Zone z;
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    if (uilayout_open(it, layout)) z.found = uilayout_find_zone(it, zone, &z.rec) != 0;
    uilayout_iter_free(it);
    return z;
}

unsigned Rows(std::uint16_t list_layout) {
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    const unsigned rows = uilayout_open(it, list_layout) ? uilayout_grid_rows(it) : 0;
    uilayout_iter_free(it);
    return rows;
}

// The short attribute `id` that a zone gets in a layout; -1 when none.
long ShortAttribute(std::uint16_t zone, std::uint16_t layout, std::uint16_t id) {
    const UILAYOUT_WORD* list = uilayout_zone_attributes(zone, layout);
    for (std::size_t i = 1; list && i < list[0]; ++i) {
        if ((list[i] >> 16) != id) continue;
        if (id > 0xC000) return static_cast<long>(list[i] & 0xFFFF);
        return -1;
    }
    return -1;
}

TEST(MediaListUiData, EntryPanelsFitTheCellsOfTheirList) {
    uilayout_set_install(nullptr);
    const Zone list = FindZone(kListDialogLayout, kListZone);
    ASSERT_TRUE(list.found);
    const struct {
        const char* what;
        std::uint16_t panel;
        std::vector<std::uint16_t> zones;  // the widgets' zones (0: not placed)
        std::uint16_t list_layout;
    } panels[] = {
        {"name only", MML_LAYOUT_NAME_ONLY.panel, {MML_LAYOUT_NAME_ONLY.icon, MML_LAYOUT_NAME_ONLY.name}, kSevenRows},
        {"name and icon", MML_LAYOUT_NAME_ICON.panel, {MML_LAYOUT_NAME_ICON.icon, MML_LAYOUT_NAME_ICON.name},
         kSevenRows},
        {"name and size", MML_LAYOUT_NAME_SIZE,
         {MML_ZONE_SIZE_PANEL_ICON, MML_ZONE_SIZE_PANEL_NAME, MML_ZONE_SIZE_PANEL_SIZE}, kFourRows},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.what);
        ASSERT_TRUE(uilayout_exists(p.panel));
        const unsigned rows = Rows(p.list_layout);
        ASSERT_GT(rows, 0u);
        const unsigned cell_height = list.rec.height / rows;
        for (std::uint16_t zone : p.zones) {
            if (zone == 0) continue;
            const Zone z = FindZone(p.panel, zone);
            ASSERT_TRUE(z.found) << zone;
            EXPECT_LE(z.rec.x + z.rec.width, list.rec.width) << zone;
            EXPECT_LE(z.rec.y + z.rec.height, cell_height) << zone;
            EXPECT_GE(z.rec.height, 12) << zone;  // a label shows nothing in fewer rows than its font's
        }
    }
    EXPECT_EQ(mml_entry_layout(0).panel, MML_LAYOUT_NAME_ONLY.panel);
    EXPECT_EQ(mml_entry_layout(1).panel, MML_LAYOUT_NAME_ONLY.panel);
    EXPECT_EQ(mml_entry_layout(2).panel, MML_LAYOUT_NAME_ICON.panel);

    // The name-and-size panel: the icon left of the name, the size below
    // the name's text rows (sharing its two rows of descenders),
    // right-aligned, the name left-aligned.
    const Zone icon = FindZone(MML_LAYOUT_NAME_SIZE, MML_ZONE_SIZE_PANEL_ICON);
    const Zone name = FindZone(MML_LAYOUT_NAME_SIZE, MML_ZONE_SIZE_PANEL_NAME);
    const Zone size = FindZone(MML_LAYOUT_NAME_SIZE, MML_ZONE_SIZE_PANEL_SIZE);
    EXPECT_LE(icon.rec.x + icon.rec.width, name.rec.x);
    EXPECT_GE(size.rec.y + 2, name.rec.y + name.rec.height);
    EXPECT_GE(icon.rec.width, 16);
    EXPECT_GE(icon.rec.height, 16);
    constexpr std::uint16_t kTextAlign = 0xC006;  // 1 left, 2 right
    EXPECT_EQ(ShortAttribute(MML_ZONE_SIZE_PANEL_NAME, MML_LAYOUT_NAME_SIZE, kTextAlign), 1);
    EXPECT_EQ(ShortAttribute(MML_ZONE_SIZE_PANEL_SIZE, MML_LAYOUT_NAME_SIZE, kTextAlign), 2);

    // The preview panel covers the screen.
    const Zone preview = FindZone(MML_LAYOUT_PREVIEW, MML_ZONE_PREVIEW);
    ASSERT_TRUE(preview.found);
    EXPECT_EQ(preview.rec.x, 0);
    EXPECT_EQ(preview.rec.y, 0);
    EXPECT_EQ(preview.rec.width, 128);
    EXPECT_EQ(preview.rec.height, 128);
}

TEST(MediaListUiData, EveryTextTheListShowsHasAnEnglishText) {
    const std::vector<std::u16string> english = ppmgen::english_texts();
    const std::uint16_t ids[] = {
        MML_TEXT_SORT,     MML_TEXT_SORT_NAME,   MML_TEXT_SORT_DATE,         MML_TEXT_SORT_TYPE,
        MML_TEXT_SORT_SIZE, MML_TEXT_OPTIONS,    MML_TEXT_SELECT,            MML_TEXT_BACK,
        MML_TEXT_EXIT,     MML_TEXT_OPEN,        MML_TEXT_SORTING,           MML_TEXT_CANCEL,
        MML_TEXT_PLEASE_WAIT, MML_TEXT_SAVING,   MML_TEXT_VIEW0_NAME,        MML_TEXT_SIZE_KB,
        MML_TEXT_SIZE_MB,  MML_TEXT_DECIMAL_SEPARATOR, MML_TEXT_GALLERY,     MML_TEXT_GRAPHICS,
        MML_TEXT_TONES,    MML_TEXT_RECEIVED,
        // The media objects' details verb, its labels and its dialog's.
        MO_TEXT_VERB_DETAILS, MO_TEXT_DETAIL_NAME, MO_TEXT_DETAIL_SIZE, MO_TEXT_DETAIL_DATE,
        MO_TEXT_DETAIL_TIME, 0x233, 0x38F};
    for (std::uint16_t id : ids) {
        ASSERT_LT(id, english.size());
        EXPECT_NE(english[id], ppmgen::placeholder_text(id)) << std::hex << id;
        EXPECT_FALSE(english[id].empty()) << std::hex << id;
    }
    // The sizes take their number as a text.
    EXPECT_NE(english[MML_TEXT_SIZE_KB].find(u"%U"), std::u16string::npos);
    EXPECT_NE(english[MML_TEXT_SIZE_MB].find(u"%U"), std::u16string::npos);
}

class MediaListLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        english_ = ppmgen::english_texts();
        spanish_ = ppmgen::spanish_texts();
        texts_.use({{kEnglish, english_}, {kSpanish, spanish_}});
        text_code_table_set_for_test(nullptr);
        text_current_language = kEnglish;
    }
    void TearDown() override { text_current_language = kEnglish; }
    static std::u16string Take(ucs2_char* s) {
        std::u16string out;
        for (const ucs2_char* p = s; p && *p; ++p) out += static_cast<char16_t>(*p);
        if (s) os_block_dealloc(s);
        return out;
    }
    static std::u16string Format(const char16_t* format, ...) {
        ucs2_char buffer[64] = {};
        va_list ap;
        va_start(ap, format);
        ucs2_vformat(buffer, 64, reinterpret_cast<const ucs2_char*>(format), ap);
        va_end(ap);
        std::u16string out;
        for (const ucs2_char* p = buffer; *p; ++p) out += static_cast<char16_t>(*p);
        return out;
    }
    std::vector<std::u16string> english_, spanish_;
    ppmgen::LanguageTexts texts_;
};

TEST_F(MediaListLanguages, TheSecondLanguageHasFolderNamesAndASeparatorOfItsOwn) {
    for (std::uint16_t id : {MML_TEXT_GALLERY, MML_TEXT_GRAPHICS, MML_TEXT_TONES, MML_TEXT_RECEIVED,
                             MML_TEXT_DECIMAL_SEPARATOR, MML_TEXT_SORT}) {
        EXPECT_NE(spanish_[id], english_[id]) << std::hex << id;
        EXPECT_FALSE(spanish_[id].empty()) << std::hex << id;
    }
    // A size as the details and the name-and-size panel write it, in each
    // language.
    const struct {
        std::uint8_t language;
        const char16_t* size_text;  // of 2560 bytes
        const char16_t* fraction;   // "%.1f" of 2.5
    } cases[] = {{kEnglish, u"2.5 kB", u"2.5"}, {kSpanish, u"2,5 kB", u"2,5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        text_current_language = c.language;
        EXPECT_EQ(Take(mo_size_text(2560)), c.size_text);
        EXPECT_EQ(Format(u"%.1f", 2.5), c.fraction);
    }
}

}  // namespace
