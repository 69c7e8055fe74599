// The special character mode and its table widget, with the run
// directory's language pack: the table of the selector, paging with the
// selection centred, navigation at the edges, insertion with its
// substitutions and mirroring, and the soft keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "colorscheme.h"
#include "font.h"
#include "golden.h"

#include "cm_timer.h"
#include "im_fixture.h"
#include "im_modes.h"
#include "im_roman.h"
#include "im_special.h"
#include "layout_selector.h"
#include "pack_file.h"
#include "panel.h"
#include "text.h"
#include "uilayout.h"
#include "wgt_scrollbar.h"

namespace im_special_test {

namespace {

// Reads the pack's string in the language current at the call, so the expected tables come from
// the pack and not from literals here. Call it between SetUp and TearDown, while the language is
// 35.
std::u16string Resolved(std::uint16_t id) {
    return std::u16string(reinterpret_cast<const char16_t*>(text_get(TEXT_ID(id), text_current_language)));
}

class Special : public im_test::ImFixture {
protected:
    // Tests also call this by hand after TearDown to get a fresh method for the next case. A
    // failed ASSERT here ends only SetUp, so in such a call the test body goes on.
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        text_current_language = 35;
        colorscheme_reset_for_test();
        ASSERT_GT(font_load_all(), 0);
    }
    void TearDown() override {
        // The base teardown runs first, while the language and any published layout table are
        // still those the method was made with.
        ImFixture::TearDown();
        text_current_language = 1;
        // Withdraws the table a test may have published, so that the next case or test starts
        // without one.
        layout_selector_publish(nullptr);
    }
    // Clears the recorded notes and panel events after making the method, so a test sees just what
    // its own keys cause. A test that needs the events of the making itself has to call Make
    // directly.
    void MakeSpecial(std::uint32_t selector) {
        Make(SpecialCharIM_Class, 20, {{0xC062, 26}, {0xC049, 33}, {ATTR_IM_SPECIAL, selector}});
        seen_.clear();
        events_.clear();
    }
    // Valid only while im_ was made from SpecialCharIM_Class; the cast checks nothing.
    SpecialCharIM* S() const { return reinterpret_cast<SpecialCharIM*>(im_); }
    // The length comes from the table's count, so the comparison covers exactly the cells the
    // table holds and needs no terminator.
    std::u16string TableText() const { return std::u16string(S()->table->text, S()->table->count); }
    void Select(std::uint16_t index) { ooc_send2(S()->table, WGT_SET_ATTRIBUTE, ATTR_TABLE_SELECTED, index); }
    // Sends the press without a release and tells whether the method took the key.
    bool Press(std::uint16_t key) { return Key(key, KEY_EV_PRESS) != 0; }
    // True for exactly one return note; a doubled note fails too. Taken() uses up the notes, so a
    // second call looks only at what came after the first: in TheSoftKeys the release is checked
    // right after a successful return.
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
    // Were both texts the same, the checks around this one could not tell the two tables apart.
    EXPECT_NE(Resolved(2941), Resolved(2940));
    // Selectors 3 and 7 fall back to the table of selector 0, text 2940. Adding 0x100 to selector
    // 8 changes its text from 2918 to 2917.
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

// Turns a rectangle into text so that one comparison covers all four values and a failure prints
// them: {0, 20, 128, 40} becomes "0,20 128x40".
std::string Show(const WIDGET_RECT& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// A layout of the pack that has (or lacks) a zone of the id, with that
// zone's rectangle.
struct PackLayout {
    // 0 means that no layout was found; the search starts at id 1, so no match can have this
    // value.
    std::uint16_t id = 0;
    WIDGET_RECT zone{};
};
// Tries the ids from 1 to 1999 and stops at the first match, as the loop condition also tests
// found.id. Without a match the id stays 0, which the caller has to check. The zone is filled in
// only when the search is for a layout that has it.
PackLayout FindLayout(std::uint16_t zone, bool with) {
    PackLayout found;
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    for (std::uint16_t id = 1; id < 2000 && found.id == 0; ++id) {
        // Ids that do not open are passed over, so gaps in the numbering do not end the search.
        if (!uilayout_open(it, id)) continue;
        UILAYOUT_ZONE_REC rec{};
        const bool has = uilayout_find_zone(it, zone, &rec) != 0;
        if (has != with) continue;
        found.id = id;
        if (has) found.zone = WIDGET_RECT{rec.x, rec.y, rec.width, rec.height};
    }
    uilayout_iter_free(it);
    return found;
}

// The mode takes the first layout of the selector table the input mode
// manager published: the panel switches to it, the method takes the
// entry's attributes, and a picked character is laid out in the method's
// zone of that layout. Without such a zone the character is laid out where
// the table was drawn (the whole screen before the first draw).
TEST_F(Special, ThePickedCharacterIsLaidOutInTheChosenLayout) {
    constexpr std::uint16_t kMethodZone = 4;  // the fixture's
    const PackLayout with = FindLayout(kMethodZone, true), without = FindLayout(kMethodZone, false);
    // The cases need both kinds of layout and a zone with some area; otherwise there would be
    // nothing to tell them apart by.
    ASSERT_NE(with.id, 0);
    ASSERT_NE(without.id, 0);
    ASSERT_FALSE(widget_rect_empty(with.zone));
    // Both lists set the same attribute, 0xC068, to different values, so the value found in the
    // method afterwards shows whose entry was applied.
    static constexpr AttrWord kFirst[] = {2, attr_short(0xC068, 3)};
    static constexpr AttrWord kOther[] = {2, attr_short(0xC068, 5)};
    // This table and the next hold a layout with the zone and one without it in opposite order.
    // The results differ only if the first entry decides.
    const LAYOUT_SELECTOR_ENTRY with_zone[] = {{7, with.id, kFirst}, {9, without.id, kOther}, {0, 0, nullptr}};
    const LAYOUT_SELECTOR_ENTRY lacking[] = {{5, without.id, kOther}, {7, with.id, kFirst}, {0, 0, nullptr}};
    // A layout id of 0 ends the table even though the entry carries attributes; the expected
    // margin of 0 shows that they are not applied.
    const LAYOUT_SELECTOR_ENTRY empty[] = {{3, 0, kFirst}};
    const WIDGET_RECT drawn{0, 20, 128, 40}, screen{0, 0, 128, 128};
    const struct {
        const char* name;
        const LAYOUT_SELECTOR_ENTRY* table;
        int switches;
        std::uint32_t margin;  // 0xC068 of the method afterwards
        // The insertion area expected before and after the first draw. The two differ just where
        // the layout gives the method no zone.
        WIDGET_RECT before, after;
    } cases[] = {
        {"the method's zone of the first layout", with_zone, 1, 3, with.zone, with.zone},
        {"a first layout without the method's zone", lacking, 1, 5, screen, drawn},
        {"an empty table", empty, 0, 0, screen, drawn},
        {"no table", nullptr, 0, 0, screen, drawn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has to be published before the method is made, because the layout change is
        // counted straight after the making.
        layout_selector_publish(c.table);
        // Make is called directly, since MakeSpecial would clear the PANEL_CHANGE_LAYOUT event
        // that is counted below.
        Make(SpecialCharIM_Class, 20, {{0xC062, 26}, {0xC049, 33}, {ATTR_IM_SPECIAL, 0}});
        ASSERT_EQ(im_->base.core.zone, kMethodZone);
        EXPECT_EQ(std::count_if(events_.begin(), events_.end(),
                                [](const auto& e) { return e.first == PANEL_CHANGE_LAYOUT; }),
                  c.switches);
        const OocWord margin = widget_attribute(im_, 0xC068);
        // A method without the attribute counts as 0, which is what the cases without a usable
        // entry expect.
        EXPECT_EQ(margin == ATTR_MISSING ? 0u : static_cast<std::uint32_t>(margin), c.margin);
        EXPECT_EQ(Show(special_insertion_area(S())), Show(c.before));
        im_test::DrawOnWhite(im_);
        EXPECT_EQ(Show(special_insertion_area(S())), Show(c.after));
        seen_.clear();
        EXPECT_TRUE(Press('5'));
        EXPECT_EQ(Text(), Resolved(2940).substr(0, 1));
        EXPECT_TRUE(Returned());
        TearDown();
        SetUp();
        // Nothing else in this loop clears the events, so leftovers would be added to the next
        // case's count of layout changes.
        events_.clear();
    }
}

// The mode's input panel sets the table's reports on its scroll bar: as the
// table draws, the scroll bar's maximum is the table's row count and its
// position the selection's row (from 1), page after page.
TEST_F(Special, TheScrollBarFollowsTheTablesRows) {
    const PANEL_CHILD_ENTRY* bar = nullptr;
    for (const PANEL_CHILD_ENTRY* c = im_tree_special.children; c && c->id != 0; ++c) {
        if (c->id == IM_SPECIAL_SCROLLBAR_ID) bar = c;
        // The child list ends either at an id of 0 or at an entry flagged as last. The flagged
        // entry is a real child, so it is examined before the loop stops.
        if (c->zone & PANEL_ZONE_LAST) break;
    }
    ASSERT_NE(bar, nullptr) << "the input panel has the scroll bar";
    EXPECT_EQ(bar->cls, &ScrollbarWidget_Class.base);
    // The panel's own map, with the scroll bar as its child, around the method.
    const PANEL_CHILD_ENTRY children[] = {
        {bar->id, 0, bar->cls, static_cast<std::uint16_t>(bar->zone | PANEL_ZONE_LAST), 0, bar->attributes, nullptr, 0}};
    // The child array has no entry with id 0 to end it; the PANEL_ZONE_LAST flag on its one child
    // does that.
    const PANEL_DEFINITION definition{children, im_tree_special.map, 0};
    const PANEL_CHILD_ENTRY entry{3, 0, &Panel_Class.base, 0, 0, nullptr, &definition, 0};
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    auto* panel = static_cast<Panel*>(ooc_new(&Panel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
    ASSERT_NE(panel, nullptr);
    panel->base.core.parent = panel_;
    MakeSpecial(0);
    // Puts the panel between the method and the fixture, so that the table's reports reach the
    // scroll bar. This has to follow MakeSpecial, which makes the method under the fixture's own
    // parent.
    im_->base.core.parent = panel;
    void* scrollbar = panel_child_by_id(panel, IM_SPECIAL_SCROLLBAR_ID);
    ASSERT_NE(scrollbar, nullptr);
    EditorTableWidget* t = S()->table;
    const auto Draw = [&] {
        // Fits five cells by four with one-pixel gaps between them and none outside: a cell width
        // of 20 would give 5 * 21 - 1 = 104, that is 100 pixels of cells and 4 of gaps.
        const WIDGET_RECT area{0, 0, static_cast<std::uint16_t>(5 * (t->cell_width + 1) - 1),
                               static_cast<std::uint8_t>(4 * (t->cell_height + 1) - 1)};
        ooc_send1(im_, WGT_DRAW, ooc_ptr(&area));
    };
    Draw();
    ASSERT_EQ(t->columns, 5);
    ASSERT_EQ(t->rows, 4);
    const int count = t->count;
    ASSERT_GT(count, 20) << "the general table fills more than one page";
    // Both divisions round up, with 5 cells to a row and 20 to a page: 30 cells would give 29 / 5
    // + 1 = 6 rows and 29 / 20 + 1 = 2 pages.
    const int rows = (count - 1) / 5 + 1, pages = (count - 1) / 20 + 1;
    const auto Position = [&] { return static_cast<int>(widget_attribute(scrollbar, ATTR_SCROLL_POSITION)); };
    const auto Maximum = [&] { return static_cast<int>(widget_attribute(scrollbar, ATTR_SCROLL_MAXIMUM)); };
    EXPECT_EQ(Maximum(), rows);
    EXPECT_EQ(Position(), 1);
    Press('8');
    // The scroll bar learns of a move when the table draws, so each key press is followed by a
    // draw before the position is read.
    Draw();
    EXPECT_EQ(Position(), 2) << "one row down";
    // One press for each page goes once round. The last press wraps to the first page, where page
    // % pages is 0.
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        Press('*');
        Draw();
        EXPECT_EQ(Position(), t->selected / 5 + 1);
        EXPECT_EQ(Maximum(), rows);
        EXPECT_EQ(t->selected / 20, page % pages) << "the page shown";
    }
    // Cell 12 is the third row and third column of the 5 by 4 grid, 2 * 5 + 2, not the cell 0 the
    // test began with. Its row counted from 1 is 12 / 5 + 1 = 3.
    EXPECT_EQ(t->selected, 12) << "back on the first page, in its middle";
    EXPECT_EQ(Position(), 3);

    // As the editor's layout shows them: the table over the text's zone, the
    // scroll bar at the right edge beside it, the selection past the first row.
    Press('*');
    // The display is whitened here because two widgets share the picture, each drawn in its own
    // zone. A pixel takes two bytes.
    for (std::size_t i = 0; i < 128u * 128u; ++i) {
        const std::uint16_t white = 0x0FFF;
        std::memcpy(gdi_lcd_disp.pixels + 2 * i, &white, 2);
    }
    ooc_send2(im_, WGT_SET_ATTRIBUTE, ATTR_COLOUR_FOREGROUND, 215);
    ooc_send2(im_, WGT_SET_ATTRIBUTE, ATTR_COLOUR_SECOND, 0);
    // The text zone covers columns 2 to 125 and the bar 124 to 127, so they share two columns and
    // the bar has to be drawn second. The table's draw also gives the bar the values it then
    // shows.
    const WIDGET_RECT text_zone{2, 11, 124, 87}, bar_zone{124, 11, 4, 87};
    ooc_send1(im_, WGT_DRAW, ooc_ptr(&text_zone));
    ooc_send1(scrollbar, WGT_DRAW, ooc_ptr(&bar_zone));
    // The zone is no longer the exact 5 by 4 fit, so the expected rows are worked out from the
    // columns the table chose for it.
    EXPECT_EQ(Maximum(), (count - 1) / t->columns + 1);
    EXPECT_EQ(Position(), t->selected / t->columns + 1);
    EXPECT_GT(Position(), 1);
    EXPECT_TRUE(golden::MatchesGolden("special_table_scrollbar", gdi_lcd_disp));
    // The method goes back to its former parent before the panel is deleted; otherwise the
    // fixture's teardown would find it pointing at a deleted panel.
    im_->base.core.parent = input_;
    ooc_send0(panel, OOC_DELETE);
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
        // The test delivers the key handler's timer expiry itself and waits for no clock.
        ooc_send0(reinterpret_cast<RomanIM*>(im_)->key_handler, CM_TIMER_EXPIRY);
        const auto codes = Taken();
        const auto asked = std::find(codes.begin(), codes.end(), IM_NOTE_189);
        ASSERT_NE(asked, codes.end());
        // The search starts at the first note found, so IM_NOTE_187 has to come after IM_NOTE_189.
        EXPECT_NE(std::find(asked, codes.end(), IM_NOTE_187), codes.end());
        // Read out before the teardown, as this value is all that passes from the letter method to
        // the special character mode.
        const std::uint32_t selector = panel_attributes_[ATTR_IM_SPECIAL];
        EXPECT_EQ(selector, c.selector);
        TearDown();
        SetUp();
        MakeSpecial(selector);
        EXPECT_EQ(TableText(), Resolved(c.text));
        // Leaves a fresh fixture for the next case, and after the last one for the framework's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(Special, FivePicksTheSelectedCharacterAndReturns) {
    MakeSpecial(0);
    EXPECT_TRUE(Press('6'));
    EXPECT_TRUE(Press(KEY_RIGHT));
    // '6' and the right key each move one cell, from 0 to 2, where the table has the '?' inserted
    // below.
    EXPECT_EQ(S()->table->selected, 2);
    EXPECT_TRUE(Press('#'));   // taken without effect
    EXPECT_TRUE(Press('1'));
    // Unlike '#' and '1', this key is not taken at all, and none of the three changes the text.
    EXPECT_FALSE(Press(0xE005));
    EXPECT_EQ(Text(), u"");
    EXPECT_TRUE(Press('5'));
    EXPECT_EQ(Text(), u"?");
    EXPECT_TRUE(Returned());
}

// The clear key returns without inserting anything, while 0xE003 inserts the selected character
// and returns, as '5' does. Both act on the press.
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
    // A failed find gives npos, which the cast to 16 bits cuts to 0xFFFF, so the value compared
    // with it is cut in the same way.
    ASSERT_NE(open, static_cast<std::uint16_t>(std::u16string::npos));
    EXPECT_EQ(TableText()[open], u')');
    // The cell is inserted as shown: ')' goes in although the pack's text has '(' there. Mirroring
    // it a second time at insertion would bring '(' back.
    Select(open);
    Press('5');
    EXPECT_EQ(Text(), u")");
}

TEST_F(Special, PlaceholderCellsInsertTheirCharacters) {
    MakeSpecial(0);
    const std::u16string plain = Resolved(2940);
    const auto line = static_cast<std::uint16_t>(plain.find(u'\uF706'));
    const auto space = static_cast<std::uint16_t>(plain.find(u'\uF700'));
    // A character that was not found has the index 0xFFFF after the cast, which fails this check.
    ASSERT_LT(line, plain.size());
    ASSERT_LT(space, plain.size());
    Select(space);
    Press('5');
    Select(line);
    Press('5');
    EXPECT_EQ(Text(), u" \n");
    // The pairs have no common offset, so each needs its own entry in the substitution. The last
    // one shows that an ordinary character comes back unchanged.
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
    // The part common to all cases. A bare consonant puts texts 51 and 56 before it, an above
    // vowel just 56, and a leading vowel or an empty editor nothing.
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
        // One method serves all the cases, so the table also has to lose the texts that the case
        // before it put in front.
        Edit(IM_OP_CLEAR);
        for (const char16_t* ch = c.text; *ch; ++ch) Edit(IM_OP_INSERT, *ch);
        im_test::DrawOnWhite(im_);
        EXPECT_EQ(TableText(), c.table);
    }
    // No character at all (0) is told apart from a character that is not Thai: the first gives
    // 255, the letter 'a' gives 6.
    EXPECT_EQ(special_thai_class(0), 255);
    EXPECT_EQ(special_thai_class(0x0E48), 3);
    EXPECT_EQ(special_thai_class(0x0E33), 2);
    EXPECT_EQ(special_thai_class(0x0E5B), 5);
    EXPECT_EQ(special_thai_class(u'a'), 6);
}

// What the table tells its owner (250: attribute, value).
struct Reports {
    // Lets a plain C++ object receive the framework's messages: the class pointer leads to Report
    // through the event table. It is not made with ooc_new, so it must not be sent OOC_DELETE
    // either.
    const OocClass* cls;
    std::vector<std::pair<OocWord, OocWord>> seen;
};
OocWord Report(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // Other notes from the table are dropped, so the recorded list holds scroll reports alone, in
    // the order they came.
    if (a1 == TABLE_NOTE_SCROLL) static_cast<Reports*>(o)->seen.emplace_back(a2, a3);
    return 0;
}
const OocEvent kReportEvents[] = {{IM_NOTIFY, Report}, {0, nullptr}};
// The event count of 1 leaves out the closing null entry.
const OocClass Reports_Class = {&Reports_Class, &Object_Class, kReportEvents, 1, sizeof(Reports), "Reports"};

// The table widget on its own: 30 cells on 5 columns of 4 rows.
class Table : public ::testing::Test {
protected:
    void SetUp() override {
        pack_test::PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        ASSERT_GT(font_load_all(), 0);
    }
    void TearDown() override {
        // The pointer is still null when MakeTable was never reached or a test has already deleted
        // its table.
        if (table_) ooc_send0(table_, OOC_DELETE);
    }
    // Overwrites table_ without deleting the old table, so a caller making several has to delete
    // each one first.
    void MakeTable(const char16_t* text) {
        const PANEL_CHILD_ENTRY entry{7, 0, &EditorTableWidget_Class.base, 0, 0, nullptr, nullptr, 0};
        const PANEL_CREATION creation{&owner_, nullptr, 0, 0, 0};
        table_ = static_cast<EditorTableWidget*>(
            ooc_new(&EditorTableWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
        // Static, so the pointer given to the table stays good after this method returns.
        static const std::uint8_t kMetrics[8] = {4, 0, 1, 1, 1, 1, 1, 1};
        // The settings are sent between TABLE_UPDATE 1 and 0, as a group: the text and its count
        // arrive in separate messages and belong together.
        ooc_send1(table_, TABLE_UPDATE, 1);
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_METRICS, ooc_ptr(kMetrics));
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_FLAGS, 0xC5);
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_TEXT, ooc_ptr(text));
        ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_COUNT, std::char_traits<char16_t>::length(text));
        ooc_send1(table_, TABLE_UPDATE, 0);
        // The columns and rows are checked only after a draw, because they follow from the area
        // drawn in.
        Draw();
        ASSERT_EQ(table_->columns, 5);
        ASSERT_EQ(table_->rows, 4);
    }
    void Draw() {
        const WIDGET_RECT area{0, 0, static_cast<std::uint16_t>(5 * (table_->cell_width + 1) - 1),
                               static_cast<std::uint8_t>(4 * (table_->cell_height + 1) - 1)};
        ooc_send1(table_, WGT_DRAW, ooc_ptr(&area));
    }
    // Returns the new selection without drawing, so a test can check that the move alone reports
    // nothing.
    std::uint16_t Go(std::uint16_t direction) {
        ooc_send1(table_, TABLE_NAVIGATE, direction);
        return table_->selected;
    }
    void Selected(std::uint16_t index) { ooc_send2(table_, WGT_SET_ATTRIBUTE, ATTR_TABLE_SELECTED, index); }
    EditorTableWidget* table_ = nullptr;
    Reports owner_{&Reports_Class, {}};
};

// 30 cells fill six rows of five. The 28 cells of the next text leave the last row with cells 25
// to 27, so its last two columns are empty.
const char16_t k30[] = u"abcdefghijklmnopqrstuvwxyz0123";
const char16_t k28[] = u"abcdefghijklmnopqrstuvwxyz01";

// Each draw reports the rows (6) and the selection's row for the scroll bar.
TEST_F(Table, PagesCentreTheSelection) {
    using Seen = std::vector<std::pair<OocWord, OocWord>>;
    MakeTable(k30);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGES), 2u);
    EXPECT_EQ(owner_.seen, (Seen{{0xC070, 6}, {0xC005, 1}}));
    owner_.seen.clear();
    Go(TABLE_NEXT_PAGE);
    EXPECT_TRUE(owner_.seen.empty()) << "moves report nothing until drawn";
    Draw();
    // The second page has just the rows 20 to 24 and 25 to 29, so its middle is row 20 / 5 + 1 and
    // column 2, cell 27. On the full first page the same rule gives cell 12.
    EXPECT_EQ(table_->selected, 27);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGE), 2u);
    EXPECT_EQ(owner_.seen, (Seen{{0xC070, 6}, {0xC005, 6}}));
    owner_.seen.clear();
    Go(TABLE_NEXT_PAGE);
    Draw();
    EXPECT_EQ(table_->selected, 12);
    EXPECT_EQ(widget_attribute(table_, ATTR_TABLE_PAGE), 1u);
    EXPECT_EQ(owner_.seen, (Seen{{0xC070, 6}, {0xC005, 3}}));
    Go(TABLE_PREVIOUS_PAGE);  // from the first page to the last
    Draw();
    EXPECT_EQ(table_->selected, 27);
}

TEST_F(Table, EdgesWrap) {
    // Up from cell 2 wraps to the same column of the last row, 27. With 28 cells, column 4 is
    // missing there, so up from 4 goes to 24, one row higher. Down from 27 in the last row goes to
    // the last cell, 29, and does not wrap. Down from 17 to 22 crosses onto the next page.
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
        // Brings the page of the starting cell into view before the move is made.
        Draw();
        EXPECT_EQ(Go(c.direction), c.to);
        TearDown();
        // The framework calls TearDown again after the test, which would delete the same table
        // twice if the pointer were kept.
        table_ = nullptr;
    }
}

}  // namespace

}  // namespace im_special_test
