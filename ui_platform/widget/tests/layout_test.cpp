// The list, row and indicator layouts: where each child is placed, and the
// border entries (zone and rectangle) the layouts append for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "border_api.h"
#include "layout.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_misc.h"

namespace {

using pack_test::PackFile;

struct Placed {
    std::uint16_t id;  // the widget's id, 0 for a free area
    std::uint16_t zone;
    int x, y, width, height;
    bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "{id " << p.id << " zone " << p.zone << ": " << p.x << ", " << p.y << ", " << p.width << ", "
              << p.height << "}";
}

// A child of a test: its id, the size it takes (0 for what it is offered)
// and its attributes.
struct Kid {
    std::uint16_t id;
    std::uint8_t width;
    std::uint8_t height;
    std::vector<AttrWord> attributes;
};

class Layouts : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        uilayout_set_install(nullptr);
        text_current_language = 1;
    }
    void TearDown() override {
        border_list_clear(&borders_);
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
        if (layout_) ooc_send0(layout_, OOC_DELETE);
        uilayout_set_install(nullptr);
        text_current_language = 1;
    }

    // Back to no children, layout or layout data, for the next case.
    void Reset() {
        TearDown();
        made_.clear();
        lists_.clear();
        layout_ = nullptr;
    }

    void* Add(const Kid& k, const WidgetClass& cls = TestWidget_Class) {
        auto& list = lists_.emplace_back();
        list.push_back(0);
        list.insert(list.end(), k.attributes.begin(), k.attributes.end());
        list[0] = static_cast<AttrWord>(list.size());
        void* w = test_widget_new(cls, k.id, 0, list.size() > 1 ? list.data() : nullptr);
        if (&cls == &TestWidget_Class) {
            static_cast<TestWidget*>(w)->reported_width = k.width;
            static_cast<TestWidget*>(w)->reported_height = k.height;
        }
        made_.push_back(w);
        return w;
    }
    void Adds(const std::vector<Kid>& kids) {
        for (const Kid& k : kids) Add(k);
    }

    // Arranges the children made so far in the area; the answer of the
    // layout.
    OocWord Arrange(const OocClass& cls, std::uint16_t layout_id, WIDGET_RECT area, void* scroll = nullptr,
                    OocWord value = 0) {
        if (layout_) ooc_send0(layout_, OOC_DELETE);
        border_list_clear(&borders_);
        layout_ = ooc_new(&cls, nullptr, 1, layout_id);
        area_ = area;
        const LAYOUT_ARRANGE_CONTEXT context{&borders_, value, scroll};
        const LAYOUT_CHILDREN children{made_.data(), static_cast<std::uint8_t>(made_.size())};
        return ooc_send(layout_, LAYOUT_ARRANGE, ooc_ptr(&area_), ooc_ptr(&context), ooc_ptr(&children));
    }
    std::vector<Placed> Entries() const {
        std::vector<Placed> out;
        for (const BORDER_ENTRY* e = borders_.first; e; e = e->next) {
            out.push_back({static_cast<std::uint16_t>(e->widget ? static_cast<CoreWidget*>(e->widget)->id : 0), e->zone,
                           e->x, e->y, e->width, e->height});
        }
        return out;
    }
    std::vector<std::uint16_t> Ids() const {
        std::vector<std::uint16_t> out;
        for (const Placed& p : Entries()) out.push_back(p.id);
        return out;
    }

    // A layout record whose first zone holds the grid.
    void Grid(std::uint16_t id, std::uint8_t rows, std::uint8_t columns) {
        zones_[0] = UILAYOUT_ZONE{1, 0, rows, columns, 0, 0};
        records_[0] = UILAYOUT_RECORD{id, 0, 0, 1, zones_};
        set_ = UILAYOUT_SET{records_, 1, nullptr, 0};
        uilayout_set_install(&set_);
    }

    BORDER_LIST borders_{};
    std::vector<void*> made_;
    std::vector<std::vector<AttrWord>> lists_;
    void* layout_ = nullptr;
    WIDGET_RECT area_{};
    UILAYOUT_ZONE zones_[1]{};
    UILAYOUT_RECORD records_[1]{};
    UILAYOUT_SET set_{};
};

constexpr std::uint16_t kList = LAYOUT_ZONE_LIST;
constexpr std::uint16_t kDyn = LAYOUT_ZONE_LIST_DYN;
constexpr std::uint16_t kInd = LAYOUT_ZONE_IND;
constexpr std::uint16_t kSoft = LAYOUT_ZONE_SOFTIND;

// ---- ListLayout ----

TEST_F(Layouts, ListLayoutCutsTheAreaIntoEqualCells) {
    struct Case {
        const char* what;
        std::uint8_t rows, columns;
        int children;
        WIDGET_RECT area;
        std::vector<Placed> placed;
    };
    const Case cases[] = {
        {"3 x 1 over 128 x 100: cells 33 high", 3, 1, 3, {0, 10, 128, 100},
         {{1, kList, 0, 10, 128, 33}, {2, kList, 0, 43, 128, 33}, {3, kList, 0, 76, 128, 33}}},
        {"2 x 2: row by row; the fifth child is not placed", 2, 2, 5, {4, 0, 100, 60},
         {{1, kList, 4, 0, 50, 30}, {2, kList, 54, 0, 50, 30}, {3, kList, 4, 30, 50, 30}, {4, kList, 54, 30, 50, 30}}},
        {"more cells than children", 3, 1, 1, {0, 0, 128, 90}, {{1, kList, 0, 0, 128, 30}}},
        {"without a grid: one cell over the area", 0, 0, 2, {0, 0, 128, 90}, {{1, kList, 0, 0, 128, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (c.rows) Grid(230, c.rows, c.columns);
        for (int i = 1; i <= c.children; ++i) Add({static_cast<std::uint16_t>(i), 0, 0, {}});
        EXPECT_EQ(Arrange(ListLayout_Class, 230, c.area), ooc_ptr(&area_));
        EXPECT_EQ(Entries(), c.placed);
        EXPECT_EQ(ooc_send0(layout_, LAYOUT_ROWS), c.rows);
        EXPECT_EQ(ooc_send0(layout_, LAYOUT_COLUMNS), c.columns);
        EXPECT_EQ(ooc_send0(layout_, LAYOUT_VISIBLE_COUNT), static_cast<OocWord>(c.rows * c.columns));
        EXPECT_EQ(ooc_send(layout_, LAYOUT_PAINT, 7, 0, 0), 0u);
    }
}

// ---- ListLayoutDyn ----

TEST_F(Layouts, ListLayoutDynScrollsTheFocusedItemIntoTheWindow) {
    // Rows of 20 pixels, 3 fit the area of 64; the panel asks for 6 items.
    Grid(260, 3, 1);
    for (std::uint16_t i = 1; i <= 6; ++i) Add({i, 0, 20, {}});
    struct Case {
        const char* what;
        std::uint8_t focused;
        std::uint8_t offset_out;
        std::vector<std::uint16_t> ids;
    };
    const Case cases[] = {
        {"focused row visible: no scrolling", 1, 0, {1, 2, 3}},
        {"focused row below: the window moves down", 4, 2, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LIST_SCROLL scroll{5, 0, c.focused, 0, 6};
        const auto* r = reinterpret_cast<const WIDGET_RECT*>(Arrange(ListLayoutDyn_Class, 260, {0, 0, 128, 64}, &scroll));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->height, 64);
        EXPECT_EQ(scroll.first_offset, c.offset_out);
        EXPECT_EQ(scroll.shown, 3);
        EXPECT_EQ(Ids(), c.ids);
        for (const Placed& p : Entries()) EXPECT_EQ(p.zone, kDyn);
    }
    // An empty children record gives the area with no size.
    Reset();
    Grid(260, 3, 1);
    LIST_SCROLL scroll{-1, 0, 0, 0, 0};
    const auto* r = reinterpret_cast<const WIDGET_RECT*>(Arrange(ListLayoutDyn_Class, 260, {0, 0, 128, 64}, &scroll));
    EXPECT_EQ(r->width, 0);
    EXPECT_EQ(r->height, 0);
}

TEST_F(Layouts, ListLayoutDynCountsItsOffsetInItemsWithTwoColumns) {
    // Two columns of 40-pixel-wide items, the first four 20 high, the
    // others 30; the panel passed 8 items from the first row offset 2 (in
    // items). Items 2 to 5 make rows of 20 and 30, which fit 50 pixels;
    // measuring from item 4 would find two rows of 30 and show one.
    Grid(261, 2, 2);
    for (std::uint16_t i = 1; i <= 8; ++i) Add({i, 40, static_cast<std::uint8_t>(i <= 4 ? 20 : 30), {}});
    LIST_SCROLL scroll{7, 2, 0, 0, 4};
    Arrange(ListLayoutDyn_Class, 261, {0, 0, 128, 50}, &scroll);
    EXPECT_EQ(scroll.first_offset, 2);
    EXPECT_EQ(scroll.shown, 4);
    // Items 2 to 5 (ids 3 to 6) side by side in two rows.
    EXPECT_EQ(Entries(), (std::vector<Placed>{{3, kDyn, 0, 0, 128, 20},
                                              {4, kDyn, 40, 0, 88, 20},
                                              {5, kDyn, 0, 20, 128, 30},
                                              {6, kDyn, 40, 20, 88, 30}}));
}

// ---- downLayout, HorizontalLayout, NewListLayout ----

TEST_F(Layouts, SequenceLayoutsPlaceTheirVisibleChildrenInTurn) {
    // downLayout: the last child's entry takes the remaining height.
    Adds({{1, 0, 12, {}}, {2, 0, 0, {attr_short(ATTR_SHOWN, 0)}}, {3, 0, 10, {}}});
    EXPECT_EQ(Arrange(downLayout_Class, 274, {0, 8, 128, 52}), ooc_ptr(&area_));
    EXPECT_EQ(Entries(), (std::vector<Placed>{{1, LAYOUT_ZONE_DOWN, 0, 8, 128, 12}, {3, LAYOUT_ZONE_DOWN, 0, 20, 128, 40}}));

    // HorizontalLayout: a child that takes the whole remaining width ends
    // the row.
    Reset();
    Adds({{1, 30, 0, {}}, {2, 0, 0, {}}, {3, 20, 0, {}}});
    EXPECT_EQ(Arrange(HorizontalLayout_Class, 310, {0, 0, 128, 16}), ooc_ptr(&area_));
    EXPECT_EQ(Entries(), (std::vector<Placed>{{1, LAYOUT_ZONE_HORIZONTAL, 0, 0, 30, 16},
                                              {2, LAYOUT_ZONE_HORIZONTAL, 30, 0, 98, 16}}));

    // NewListLayout places nothing.
    EXPECT_EQ(Arrange(NewListLayout_Class, 280, {0, 0, 128, 16}), 0u);
    EXPECT_TRUE(Entries().empty());
}

// ---- IndLayout ----

// An indicator of a group with its order, drop level and width; it does
// not stretch and gives no separator unless `more` says so (a missing
// attribute reads 0xFFFF).
Kid Indicator(std::uint16_t id, std::uint16_t group, std::uint16_t order, std::uint16_t level, std::uint8_t width,
              std::vector<AttrWord> more = {}) {
    Kid k{id, width, 0, more};
    for (const AttrWord a : {attr_short(0xC006, group), attr_short(0xC02D, order), attr_short(0xC02E, level),
                             attr_short(0xC010, 0), attr_short(0xC02F, 0)}) {
        bool given = false;
        for (const AttrWord m : more) given = given || attr_id_of(m) == attr_id_of(a);
        if (!given) k.attributes.push_back(a);
    }
    return k;
}

TEST_F(Layouts, IndLayoutDropsByLevelUntilTheGroupsFit) {
    struct Case {
        const char* what;
        std::uint16_t width;
        std::vector<Kid> kids;
        std::vector<Placed> placed;
    };
    const Case cases[] = {
        {"left 30 + 30, right 40 + 40 in 128: the highest level goes",
         128,
         {Indicator(1, 1, 1, 1, 30), Indicator(2, 1, 2, 3, 30), Indicator(3, 2, 3, 2, 40), Indicator(4, 2, 4, 1, 40)},
         {{1, kInd, 0, 0, 30, 12}, {3, kInd, 30, 0, 40, 12}, {4, kInd, 30, 0, 40, 12}}},
        {"in 100: the next level goes too",
         100,
         {Indicator(1, 1, 1, 1, 30), Indicator(2, 1, 2, 3, 30), Indicator(3, 2, 3, 2, 40), Indicator(4, 2, 4, 1, 40)},
         {{1, kInd, 0, 0, 30, 12}, {4, kInd, 30, 0, 40, 12}}},
        {"equal order and level: the higher id stays",
         128,
         {Indicator(7, 1, 1, 1, 20), Indicator(5, 1, 1, 1, 20), Indicator(6, 2, 2, 1, 20)},
         {{7, kInd, 0, 0, 20, 12}, {6, kInd, 20, 0, 20, 12}}},
        {"a centre indicator in the middle between the sides",
         128,
         {Indicator(1, 1, 1, 1, 30), Indicator(2, 4, 2, 1, 20), Indicator(3, 2, 3, 2, 40)},
         {{1, kInd, 0, 0, 30, 12}, {2, kInd, 40, 0, 20, 12}, {3, kInd, 30, 0, 40, 12}}},
        {"the overflowing side kept at every level: the loop ends, the rest is placed",
         128,
         {Indicator(1, 1, 1, 0, 20), Indicator(2, 2, 2, 0, 100), Indicator(9, 4, 3, 0, 0, {attr_short(0xC010, 1)})},
         {{1, kInd, 0, 0, 20, 12}, {2, kInd, 20, 0, 100, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Adds(c.kids);
        EXPECT_EQ(Arrange(IndLayout_Class, 1, {0, 0, c.width, 12}), ooc_ptr(&area_));
        EXPECT_EQ(Entries(), c.placed);
    }
}

TEST_F(Layouts, IndLayoutDrawsASeparatorOnlyInAWideEnoughGap) {
    struct Case {
        std::uint16_t smallest;
        std::vector<Placed> separator;
    };
    const Case cases[] = {{50, {{8, kInd, 30, 20, 58, 1}}}, {58, {{8, kInd, 30, 20, 58, 1}}}, {59, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smallest);
        Reset();
        Add(Indicator(1, 1, 1, 0, 30, {attr_short(0xC02F, 20), attr_short(0xC030, c.smallest)}));
        Add(Indicator(2, 2, 2, 0, 40));
        Add({8, 0, 0, {}}, WidgetEmpty_Class);
        Arrange(IndLayout_Class, 2, {0, 0, 128, 12});
        std::vector<Placed> placed = Entries();
        ASSERT_GE(placed.size(), 2u);
        EXPECT_EQ(placed[0], (Placed{1, kInd, 0, 0, 30, 12}));
        EXPECT_EQ(placed[1], (Placed{2, kInd, 30, 0, 40, 12}));
        EXPECT_EQ(std::vector<Placed>(placed.begin() + 2, placed.end()), c.separator);
    }
}

TEST_F(Layouts, IndLayoutStretchesACentreChildBetweenTheSides) {
    // The stretching child takes the middle left between the wider side on
    // both edges; its 0x3004 asks for separators: the left gap (10) gets
    // one, the right one (0) none.
    Adds({Indicator(1, 1, 1, 0, 30, {attr_short(0xC02F, 20), attr_short(0xC030, 5)}),
          Indicator(9, 4, 2, 0, 0, {attr_short(0xC010, 1), attr_long(0x3004), 1}), Indicator(2, 2, 3, 0, 40)});
    Arrange(IndLayout_Class, 1, {0, 0, 128, 12});
    EXPECT_EQ(Entries(), (std::vector<Placed>{{1, kInd, 0, 0, 30, 12},
                                              {2, kInd, 30, 0, 40, 12},
                                              {9, kInd, 40, 0, 48, 12},
                                              {1, kInd, 30, 20, 10, 1}}));
}

TEST_F(Layouts, IndLayoutInARightToLeftLanguageGroupsByWherePlaced) {
    // Two right indicators share the right edge (C keeps its x); in a
    // right-to-left language the one placed at the area's left edge counts
    // as a left indicator, so the next one follows it.
    for (const int language : {1, 16}) {
        SCOPED_TRACE(language);
        Reset();
        text_current_language = static_cast<std::uint8_t>(language);
        Adds({Indicator(1, 2, 1, 1, 50), Indicator(2, 2, 2, 2, 50)});
        Arrange(IndLayout_Class, 1, {0, 0, 128, 12});
        EXPECT_EQ(Entries(), (std::vector<Placed>{{1, kInd, 0, 0, 50, 12}, {2, kInd, language == 16 ? 50 : 0, 0, 50, 12}}));
    }
}

// ---- SoftIndLayout ----

TEST_F(Layouts, SoftIndLayoutPlacesByTheIdsPresent) {
    struct Case {
        const char* what;
        int language;
        std::vector<std::uint16_t> ids;
        std::vector<Placed> placed;
    };
    const Case cases[] = {
        {"case 3", 1, {52, 136, 54, 138},
         {{52, kSoft, 8, 17, 16, 16}, {136, kSoft, 27, 17, 92, 16}, {54, kSoft, 8, 35, 16, 16}, {138, kSoft, 27, 35, 92, 16}}},
        {"case 3 right to left", 16, {52, 136, 54, 138},
         {{52, kSoft, 103, 17, 16, 16}, {136, kSoft, 9, 17, 92, 16}, {54, kSoft, 103, 35, 16, 16}, {138, kSoft, 9, 35, 92, 16}}},
        {"case 3 without 52: nothing", 1, {136, 54, 138}, {}},
        {"case 1 and a note line", 1, {52, 136, 90}, {{52, kSoft, 8, 17, 16, 16}, {136, kSoft, 27, 17, 92, 16}, {90, kSoft, 8, 58, 108, 16}}},
        {"id 126 first", 1, {52, 126}, {{126, kSoft, 8, 14, 108, 96}}},
        {"case 9", 1, {134, 130}, {{134, kSoft, 8, 17, 108, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        text_current_language = static_cast<std::uint8_t>(c.language);
        for (std::uint16_t id : c.ids) Add({id, 0, 0, {}});
        EXPECT_EQ(Arrange(SoftIndLayout_Class, 3, {0, 0, 128, 128}), ooc_ptr(&area_));
        EXPECT_EQ(Entries(), c.placed);
    }
}

// The screen's panels are laid out from the front: where an opaque widget
// of a panel in front is already placed (a soft notification), the soft
// indications behind it are not placed; a transparent one hides nothing.
TEST_F(Layouts, SoftIndLayoutPlacesNothingUnderAnOpaqueWidgetInFront) {
    struct Case {
        const char* what;
        WIDGET_RECT front;
        std::uint8_t transparent;
        std::vector<std::uint16_t> placed;
    };
    const Case cases[] = {
        {"opaque over the first row", {4, 20, 120, 10}, 0, {54, 138}},
        {"opaque, one pixel above the first row", {0, 0, 128, 17}, 0, {52, 136, 54, 138}},
        {"opaque, its last row on the first row's first", {0, 0, 128, 18}, 0, {54, 138}},
        {"opaque on the texts' last column", {118, 17, 10, 40}, 0, {52, 54}},
        {"opaque right of the texts", {119, 17, 9, 40}, 0, {52, 136, 54, 138}},
        {"transparent over both rows", {0, 0, 128, 128}, 1, {52, 136, 54, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        text_current_language = 1;
        for (std::uint16_t id : {52, 136, 54, 138}) Add({id, 0, 0, {}});
        void* front = test_widget_new(TestWidget_Class, 7, 0, nullptr);
        const int other_layout = 0;  // any layout but the soft indications'
        border_list_clear(&borders_);
        BORDER_ENTRY* e = border_append(&borders_, 111, c.front.x, c.front.y, c.front.width, c.front.height);
        ASSERT_NE(e, nullptr);
        border_bind_widget(&borders_, e, front, const_cast<int*>(&other_layout), 1);
        e->transparent = c.transparent;
        layout_ = ooc_new(&SoftIndLayout_Class, nullptr, 1, 3);
        area_ = {0, 0, 128, 128};
        const LAYOUT_ARRANGE_CONTEXT context{&borders_, 0, nullptr};
        const LAYOUT_CHILDREN children{made_.data(), static_cast<std::uint8_t>(made_.size())};
        ooc_send(layout_, LAYOUT_ARRANGE, ooc_ptr(&area_), ooc_ptr(&context), ooc_ptr(&children));
        std::vector<std::uint16_t> placed = Ids();
        ASSERT_FALSE(placed.empty());
        EXPECT_EQ(placed.front(), 7) << "the widget in front first";
        placed.erase(placed.begin());
        EXPECT_EQ(placed, c.placed);
        border_list_clear(&borders_);
        ooc_send0(front, OOC_DELETE);
    }
}

TEST_F(Layouts, SoftIndLayoutRowTypesMoveDownBelowId102) {
    Adds({{102, 0, 0, {attr_short(0xC02D, 0)}}, {7, 0, 0, {attr_short(0xC02D, 1)}}, {8, 0, 0, {attr_short(0xC02D, 8)}}});
    Arrange(SoftIndLayout_Class, 4, {0, 0, 128, 128});
    EXPECT_EQ(Entries(),
              (std::vector<Placed>{{102, kSoft, 8, 14, 112, 50}, {7, kSoft, 8, 34, 108, 12}, {8, kSoft, 8, 58, 108, 25}}));
    // Rows below the area's bottom get no entry.
    EXPECT_EQ(Arrange(SoftIndLayout_Class, 4, {0, 0, 128, 60}), ooc_ptr(&area_));
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{7}));
}

}  // namespace
