// The special character mode and its table widget, with the run
// directory's language pack: the table of the selector, paging with the
// selection centred, navigation at the edges, insertion with its
// substitutions and mirroring, and the soft keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"

#include "cm_timer.h"
#include "im_fixture.h"
#include "im_roman.h"
#include "im_special.h"
#include "pack_file.h"
#include "panel.h"
#include "text.h"

namespace {

std::u16string Resolved(std::uint16_t id) {
    return std::u16string(reinterpret_cast<const char16_t*>(text_get(TEXT_ID(id), text_current_language)));
}

class Special : public im_test::ImFixture {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        text_current_language = 35;
        colorscheme_reset_for_test();
        ASSERT_GT(font_load_all(), 0);
    }
    void TearDown() override {
        ImFixture::TearDown();
        text_current_language = 1;
    }
    void MakeSpecial(std::uint32_t selector) {
        Make(SpecialCharIM_Class, 20, {{0xC062, 26}, {0xC049, 33}, {ATTR_IM_SPECIAL, selector}});
        seen_.clear();
        events_.clear();
    }
    SpecialCharIM* S() const { return reinterpret_cast<SpecialCharIM*>(im_); }
    std::u16string TableText() const { return std::u16string(S()->table->text, S()->table->count); }
    void Select(std::uint16_t index) { ooc_send2(S()->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_SELECTED, index); }
    bool Press(std::uint16_t key) { return Key(key, KEY_EV_PRESS) != 0; }
    bool Returned() {
        const auto codes = Taken();
        return std::count(codes.begin(), codes.end(), SPECIAL_NOTE_RETURN) == 1;
    }
};

TEST_F(Special, TheTableOfTheSelectorAndItsGrid) {
    MakeSpecial(0);
    EXPECT_EQ(TableText(), Resolved(2940));
    im_test::DrawOnWhite(im_);
    EXPECT_TRUE(golden::MatchesGolden("special_table_lower", gdi_lcd_disp));
    TearDown();
    SetUp();
    MakeSpecial(0x100);
    EXPECT_EQ(TableText(), Resolved(2941));
    EXPECT_NE(Resolved(2941), Resolved(2940));
    const struct {
        std::uint32_t selector;
        std::uint16_t text;
    } others[] = {{5, 74}, {6, 94}, {8, 2918}, {0x108, 2917}, {3, 2940}, {7, 2940}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.selector);
        TearDown();
        SetUp();
        MakeSpecial(o.selector);
        EXPECT_EQ(TableText(), Resolved(o.text));
    }
}

// A short star press of the letter method asks for the table of its case:
// the selector it leaves in the editor gives the mode its table.
TEST_F(Special, TheLetterMethodAsksForTheTableOfItsCase) {
    im_test::UseTaskTimers();
    const struct {
        std::uint32_t case_mode;
        std::uint32_t selector;
        std::uint16_t text;
    } cases[] = {{0, 0, 2940}, {1, 0x100, 2941}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.case_mode);
        Make(RomanIM_Class, 160, {{0xC062, 0}, {0xC04D, c.case_mode}, {0xC049, 1}, {0xC053, 1}});
        seen_.clear();
        Tap('*');
        ooc_send0(reinterpret_cast<RomanIM*>(im_)->key_handler, CM_TIMER_EXPIRY);
        const auto codes = Taken();
        const auto asked = std::find(codes.begin(), codes.end(), IM_NOTE_189);
        ASSERT_NE(asked, codes.end());
        EXPECT_NE(std::find(asked, codes.end(), IM_NOTE_187), codes.end());
        const std::uint32_t selector = panel_attributes_[ATTR_IM_SPECIAL];
        EXPECT_EQ(selector, c.selector);
        TearDown();
        SetUp();
        MakeSpecial(selector);
        EXPECT_EQ(TableText(), Resolved(c.text));
        TearDown();
        SetUp();
    }
}

TEST_F(Special, FivePicksTheSelectedCharacterAndReturns) {
    MakeSpecial(0);
    EXPECT_TRUE(Press('6'));
    EXPECT_TRUE(Press(KEY_RIGHT));
    EXPECT_EQ(S()->table->selected, 2);
    EXPECT_TRUE(Press('#'));   // taken without effect
    EXPECT_TRUE(Press('1'));
    EXPECT_FALSE(Press(0xE005));
    EXPECT_EQ(Text(), u"");
    EXPECT_TRUE(Press('5'));
    EXPECT_EQ(Text(), u"?");
    EXPECT_TRUE(Returned());
}

TEST_F(Special, TheSoftKeys) {
    MakeSpecial(0);
    ooc_send2(im_, IM_SOFT_KEY, KEY_CLEAR, KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"");
    EXPECT_TRUE(Returned());
    Select(3);
    ooc_send2(im_, IM_SOFT_KEY, 0xE003, KEY_EV_RELEASE);  // releases do nothing
    EXPECT_FALSE(Returned());
    ooc_send2(im_, IM_SOFT_KEY, 0xE003, KEY_EV_PRESS);
    EXPECT_EQ(Text(), u"!");
    EXPECT_TRUE(Returned());
}

TEST_F(Special, MirroredTablesShowAndInsertThePartner) {
    MakeSpecial(0x200);
    const std::u16string plain = Resolved(2940);
    const auto open = static_cast<std::uint16_t>(plain.find(u'('));
    ASSERT_NE(open, static_cast<std::uint16_t>(std::u16string::npos));
    EXPECT_EQ(TableText()[open], u')');
    Select(open);
    Press('5');
    EXPECT_EQ(Text(), u")");
}

TEST_F(Special, PlaceholderCellsInsertTheirCharacters) {
    MakeSpecial(0);
    const std::u16string plain = Resolved(2940);
    const auto line = static_cast<std::uint16_t>(plain.find(u'\uF706'));
    const auto space = static_cast<std::uint16_t>(plain.find(u'\uF700'));
    ASSERT_LT(line, plain.size());
    ASSERT_LT(space, plain.size());
    Select(space);
    Press('5');
    Select(line);
    Press('5');
    EXPECT_EQ(Text(), u" \n");
    const struct {
        char16_t cell, inserted;
    } cases[] = {{0xE120, 0x200B}, {0xF705, 0x200F}, {0xE126, 0x000A}, {0xE2FC, 0x0E32}, {0xE305, 0x0E46},
                 {0xE2E8, 0x0E31}, {0xE2F7, 0x0E4E}, {0xE308, 0x0E5B}, {'a', 'a'}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(special_substitute(c.cell)), static_cast<int>(c.inserted)) << static_cast<int>(c.cell);
}

// Table 1 is made for Thai from the character before the cursor.
TEST_F(Special, TheThaiTableFollowsTheCharacterBeforeTheCursor) {
    MakeSpecial(1);
    const std::u16string tail = Resolved(54) + Resolved(53) + Resolved(55);
    const struct {
        const char16_t* text;
        std::u16string table;
    } cases[] = {
        {u"\u0E01", Resolved(51) + Resolved(56) + tail},        // a bare consonant
        {u"\u0E01\u0E34", Resolved(56) + tail},                 // an above vowel
        {u"\u0E40", tail},                                       // a leading vowel
        {u"", tail},
    };
    for (const auto& c : cases) {
        Edit(IM_OP_CLEAR);
        for (const char16_t* ch = c.text; *ch; ++ch) Edit(IM_OP_INSERT, *ch);
        im_test::DrawOnWhite(im_);
        EXPECT_EQ(TableText(), c.table);
    }
    EXPECT_EQ(special_thai_class(0), 255);
    EXPECT_EQ(special_thai_class(0x0E48), 3);
    EXPECT_EQ(special_thai_class(0x0E33), 2);
    EXPECT_EQ(special_thai_class(0x0E5B), 5);
    EXPECT_EQ(special_thai_class(u'a'), 6);
}

// The table widget on its own: 30 cells on 5 columns of 4 rows.
class Table : public ::testing::Test {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        ASSERT_GT(font_load_all(), 0);
    }
    void TearDown() override {
        if (table_) ooc_send0(table_, OOC_DELETE);
    }
    void MakeTable(const char16_t* text) {
        const PANEL_CHILD_ENTRY entry{7, 0, &EditorTableWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
        table_ = static_cast<EditorTableWidget*>(
            ooc_new(&EditorTableWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
        static const std::uint8_t kMetrics[8] = {4, 0, 1, 1, 1, 1, 1, 1};
        ooc_send1(table_, TABLE_UPDATE, 1);
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_METRICS, ooc_ptr(kMetrics));
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_FLAGS, 0xC5);
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_TEXT, ooc_ptr(text));
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_COUNT, std::char_traits<char16_t>::length(text));
        ooc_send1(table_, TABLE_UPDATE, 0);
        Draw();
        ASSERT_EQ(table_->columns, 5);
        ASSERT_EQ(table_->rows, 4);
    }
    void Draw() {
        const WIDGET_RECT area{0, 0, static_cast<std::uint16_t>(5 * (table_->cell_width + 1) - 1),
                               static_cast<std::uint8_t>(4 * (table_->cell_height + 1) - 1)};
        ooc_send1(table_, WGT_DRAW, ooc_ptr(&area));
    }
    std::uint16_t Go(std::uint16_t direction) {
        ooc_send1(table_, TABLE_NAVIGATE, direction);
        return table_->selected;
    }
    void Selected(std::uint16_t index) { ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_SELECTED, index); }
    EditorTableWidget* table_ = nullptr;
};

const char16_t k30[] = u"abcdefghijklmnopqrstuvwxyz0123";
const char16_t k28[] = u"abcdefghijklmnopqrstuvwxyz01";

TEST_F(Table, PagesCentreTheSelection) {
    MakeTable(k30);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGES), 2u);
    Go(TABLE_NEXT_PAGE);
    Draw();
    EXPECT_EQ(table_->selected, 27);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGE), 2u);
    Go(TABLE_NEXT_PAGE);
    Draw();
    EXPECT_EQ(table_->selected, 12);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGE), 1u);
    Go(TABLE_PREVIOUS_PAGE);  // from the first page to the last
    Draw();
    EXPECT_EQ(table_->selected, 27);
}

TEST_F(Table, EdgesWrap) {
    const struct {
        const char16_t* text;
        std::uint16_t from;
        std::uint16_t direction;
        std::uint16_t to;
    } cases[] = {
        {k30, 2, TABLE_UP, 27},    {k28, 4, TABLE_UP, 24},     {k30, 29, TABLE_RIGHT, 0}, {k30, 0, TABLE_LEFT, 29},
        {k30, 4, TABLE_RIGHT, 5},  {k30, 5, TABLE_LEFT, 4},    {k30, 7, TABLE_UP, 2},     {k30, 7, TABLE_DOWN, 12},
        {k30, 27, TABLE_DOWN, 29}, {k30, 17, TABLE_DOWN, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.direction);
        MakeTable(c.text);
        Selected(c.from);
        Draw();
        EXPECT_EQ(Go(c.direction), c.to);
        TearDown();
        table_ = nullptr;
    }
}

}  // namespace
