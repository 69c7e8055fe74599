// The list panel without a running phone: pages and moves in the four scroll
// modes, step kinds, the window of held items and the codes the list reports
// to its parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout.h"
#include "os_mem.h"
#include "pnl_list.h"
#include "test_widgets.h"
#include "text.h"
#include "uilayout.h"

namespace {

// Drives one ListPanel at a time through object messages and checks its focus, Top, slots and
// reported codes. Make installs a layout of one zone, builds the attribute words, constructs the
// list and then hangs it under a sink, which appends each report to seen_. Tests act through Send
// and Set and read the reports with Codes, which empties seen_; a call whose result is ignored
// throws away the reports of the setup. The last test also writes the drawn range straight into
// the list before it moves the focus.
const PANEL_CHILD_ENTRY kItem{1, 0, &TestWidget_Class.base, 0, 0, nullptr, nullptr, 0};

struct Code {
    std::uint16_t code;
    // Signed, so that a word with all bits set compares and prints as -1, the old focus when there
    // was none.
    long a, b;
    bool operator==(const Code&) const = default;
};
// Lets a failed comparison print as 73{2,3} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Code& c) { return os << c.code << "{" << c.a << "," << c.b << "}"; }

// A list on a grid layout of `rows` x `columns`, reporting to a sink.
struct Options {
    std::uint8_t rows = 3, columns = 1;
    // An index, not a count: 4 gives five items, and -1 gives none to begin with.
    long last = 4;
    std::uint16_t mode = 0;
    std::uint16_t cache = 0;
    bool windowed = true;
    // When false the template attribute is 0 and the test must supply the items itself.
    bool use_template = true;
};

class ListPanels : public ::testing::Test {
protected:
    void SetUp() override { text_current_language = 1; }
    void TearDown() override {
        if (list_) ooc_send0(list_, OOC_DELETE);
        uilayout_set_install(nullptr);
    }

    // The list is given pointers into zones_, records_, attrs_ and definition_, so these are
    // members that outlive the call; entry and creation serve the constructor alone. A second Make
    // overwrites them and list_, so the earlier list has to be deleted first.
    ListPanel* Make(const Options& o) {
        zones_[0] = UILAYOUT_ZONE{1, 0, o.rows, o.columns, 0, 0};
        records_[0] = UILAYOUT_RECORD{230, 0, 0, 1, zones_};
        set_ = UILAYOUT_SET{records_, 1, nullptr, 0};
        uilayout_set_install(&set_);
        attrs_ = {0,
                  attr_long(LIST_ATTR_LAST_INDEX), static_cast<AttrWord>(o.last),
                  attr_short(LIST_ATTR_SCROLL_MODE, o.mode),
                  attr_short(LIST_ATTR_CACHE_SIZE, o.cache),
                  attr_short(LIST_ATTR_WINDOWED, o.windowed ? 1 : 0),
                  attr_long(LIST_ATTR_TEMPLATE), o.use_template ? ooc_ptr(&kItem) : 0};
        // Word 0 holds the length of the array including itself, here 8, so it is filled in once
        // the initialiser has fixed the size.
        attrs_[0] = static_cast<AttrWord>(attrs_.size());
        definition_ = PANEL_DEFINITION{nullptr, nullptr, 230};
        const PANEL_CHILD_ENTRY entry{7, 0, &ListPanel_Class.base, 0, 0, attrs_.data(), &definition_, 0};
        const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
        list_ = static_cast<ListPanel*>(ooc_new(&ListPanel_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
        sink_ = ReportSink{&ReportSink_Class, &seen_};
        // The list is created without a parent; what it reports from here on lands in seen_. Make
        // does not empty seen_, so reports of an earlier list may still be there.
        list_->base.base.core.parent = &sink_;
        return list_;
    }

    OocWord Send(std::uint16_t e, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
        return ooc_send(list_, e, a1, a2, a3);
    }
    OocWord Set(std::uint16_t id, long v) { return Send(WGT_SET_ATTRIBUTE, id, static_cast<OocWord>(v)); }

    // The codes reported since the last call, those of `only` when given.
    std::vector<Code> Codes(std::vector<std::uint16_t> only = {}) {
        // A filter also discards what it skips, because seen_ is cleared as a whole: after
        // Codes({73}) a reported 138 can no longer be read. Ask for all the codes of one step in
        // one call.
        std::vector<Code> out;
        for (const UI_EVENT_REC& r : seen_) {
            if (!only.empty() && std::find(only.begin(), only.end(), r.code) == only.end()) continue;
            out.push_back({r.code, static_cast<long>(static_cast<std::intptr_t>(r.a)),
                           static_cast<long>(static_cast<std::intptr_t>(r.b))});
        }
        seen_.clear();
        return out;
    }
    // The items of the page, from `Top`.
    std::vector<long> Page() const {
        // Computed from Top and the count, not from the slots. Top 3 with five items and three
        // visible gives 3, 4, 0. With last_index -1 the loop does not run, so there is no division
        // by zero.
        std::vector<long> out;
        const long n = list_->last_index + 1;
        for (long k = 0; k < std::min<long>(list_->visible, n); ++k) out.push_back((list_->top + k) % n);
        return out;
    }
    // Whether the item's widget exists and is the one highlighted.
    bool Focused(long i) const {
        // Slots need not be in item order, so the item is looked up by its index; children[s] and
        // slots[s] describe the same slot. An item without a widget gives false, just like one
        // without the highlight bit.
        for (int s = 0; s < list_->base.count; ++s) {
            void* w = list_->base.children[s];
            if (list_slot_empty(w) || list_->slots[s].index != i) continue;
            return (static_cast<CoreWidget*>(w)->style & 1) != 0;
        }
        return false;
    }

    UILAYOUT_ZONE zones_[1]{};
    UILAYOUT_RECORD records_[1]{};
    UILAYOUT_SET set_{};
    std::vector<AttrWord> attrs_;
    PANEL_DEFINITION definition_{};
    ListPanel* list_ = nullptr;
    std::vector<UI_EVENT_REC> seen_;
    ReportSink sink_{};
};

TEST_F(ListPanels, FiveItemsOnAPageOfThree) {
    struct Row {
        std::uint16_t mode;
        long show_focus, show_top, step;
        long focus;
        std::vector<long> page;
        std::vector<Code> codes;  // 72 and 73
    };
    // The modes differ at the ends. Mode 0 stays on item 4 and reports 72. Mode 1 wraps and
    // scrolls by one line, so Top goes from 2 to 3. Mode 2 wraps and turns to a whole page: Top 0
    // going forward, 5 - 3 = 2 going back. Code 73 carries the old and the new focus.
    const Row rows[] = {
        // The item that scrolls in is filled from the template first.
        {0, 2, 0, +1, 3, {1, 2, 3}, {{73, -1, 3}, {73, 2, 3}}},
        {0, 4, 2, +1, 4, {2, 3, 4}, {{72, 0, 0}}},
        {0, 0, 0, -1, 0, {0, 1, 2}, {{72, 0, 0}}},
        {1, 4, 2, +1, 0, {3, 4, 0}, {{72, 0, 0}, {73, -1, 0}, {73, 4, 0}}},
        {1, 0, 0, -1, 4, {4, 0, 1}, {{72, 0, 0}, {73, -1, 4}, {73, 0, 4}}},
        {2, 4, 2, +1, 0, {0, 1, 2}, {{72, 0, 0}, {73, -1, 0}, {73, 4, 0}}},
        {2, 0, 0, -1, 4, {2, 3, 4}, {{72, 0, 0}, {73, -1, 4}, {73, 0, 4}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " from " + std::to_string(r.show_focus) + " step " +
                     std::to_string(r.step));
        Make({.mode = r.mode});
        Send(PM_PS_LIST_SHOWITEM, r.show_focus, r.show_top);
        // Drops the reports of SHOWITEM, so that the comparison below sees the move alone.
        Codes();
        EXPECT_EQ(Send(PM_PS_LIST_MOVE, static_cast<OocWord>(r.step)), 1u);
        EXPECT_EQ(list_->focus, r.focus);
        EXPECT_EQ(Page(), r.page);
        EXPECT_EQ(Codes({72, 73}), r.codes);
        EXPECT_TRUE(Focused(r.focus));
        ooc_send0(list_, OOC_DELETE);
        // Cleared so that TearDown does not delete the last row's list a second time.
        list_ = nullptr;
    }
}

TEST_F(ListPanels, GridOfThreeColumnsAndEightItems) {
    struct Row {
        long from;
        std::uint32_t kind, amount;  // step kind of 0x729C
        long focus;
        std::vector<Code> codes;  // 73 and 138
    };
    // Code 138 carries the old and the new row, index / 3: from 5 to 7 is row 1 to row 2. Item 8,
    // straight below 5, does not exist, so the focus takes the last item, 7. Kind 1 goes up a row,
    // 4 - 3 = 1.
    const Row rows[] = {
        // Past the window's end the new page is filled from the template
        // first (73 from -1).
        {7, 3, 1, 0, {{73, -1, 0}, {73, 7, 0}, {138, 2, 0}}},  // right past the end: the first item
        {6, 2, 1, 0, {{73, -1, 0}, {73, 6, 0}, {138, 2, 0}}},  // down from column 0 of the last row
        {5, 2, 1, 7, {{73, -1, 7}, {73, 5, 7}, {138, 1, 2}}},  // down into a shorter last row
        {2, 6, 1, 3, {{73, 2, 3}, {138, 0, 1}}},  // down-right from the last column
        {3, 7, 1, 2, {{73, 3, 2}, {138, 1, 0}}},  // up-left from column 0
        {4, 1, 1, 1, {{73, 4, 1}, {138, 1, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("from " + std::to_string(r.from) + " kind " + std::to_string(r.kind));
        Make({.rows = 2, .columns = 3, .last = 7, .mode = 3});
        EXPECT_EQ(list_->visible, 6);
        Set(LIST_ATTR_FOCUS, r.from);
        Codes();
        Send(PM_PS_LIST_STEP, r.kind, r.amount);
        EXPECT_EQ(list_->focus, r.focus);
        // In this mode the page starts at the beginning of a row, also after a wrap or a scroll.
        EXPECT_EQ(list_->top % 3, 0);
        EXPECT_LE(list_->top, list_->focus);
        EXPECT_EQ(Codes({73, 138}), r.codes);
        ooc_send0(list_, OOC_DELETE);
        list_ = nullptr;
    }
}

TEST_F(ListPanels, WindowOfOneHundredItems) {
    // Four visible lines with two cached on either side make a window of eight items, 0 to 7 while
    // Top is 0.
    Make({.rows = 4, .last = 99, .cache = 2, .use_template = false});
    EXPECT_EQ(list_->cache_before, 2);
    EXPECT_EQ(list_->cache_after, 2);
    // Construction requests nothing; the application fills the window.
    EXPECT_TRUE(Codes().empty());
    std::vector<const PANEL_CHILD_ENTRY*> eight(8, &kItem);
    const LIST_ITEMS_REC all{0, 8, eight.data()};
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMS, ooc_ptr(&all)), 1u);
    // Code 69 hands back the address of the record that was passed in, and 71 gives the first item
    // taken and how many.
    EXPECT_EQ(Codes({69, 71, 73}), (std::vector<Code>{{73, -1, 0}, {69, 0x7290, long(ooc_ptr(&all))}, {71, 0, 8}}));
    const LIST_ITEMS_REC one{0, 1, eight.data()};
    // Down: the window stays while Top is at most 2, then each line releases
    // one item and asks for one.
    for (long f = 1; f <= 12; ++f) {
        Send(PM_PS_LIST_MOVE, 1);
        // The focus moves down to the fourth line before the page scrolls, so Top trails it by 3.
        const long top = std::max(0L, f - 3);
        EXPECT_EQ(list_->top, top) << f;
        std::vector<Code> want{{73, f - 1, f}};
        // The window runs from top - 2 to top + 5. At f = 6 Top becomes 3 and the window 1 to 8:
        // item 0 is released and item 8 requested, both before the focus report.
        if (top > 2) want = {{68, top - 3, 0}, {70, top + 5, 1}, {73, f - 1, f}};
        EXPECT_EQ(Codes({68, 70, 73}), want) << f;
        if (top > 2) {
            // Answers the request, so that the window is full again before the next move;
            // otherwise the eight releases expected after the jump would not add up.
            LIST_ITEMS_REC next = one;
            next.first = static_cast<std::int32_t>(top + 5);
            Send(PM_PS_LIST_SETITEMS, ooc_ptr(&next));
            Codes();
        }
    }
    // A jump of the focus releases every held item and asks for a new window.
    Set(LIST_ATTR_FOCUS, 50);
    const auto codes = Codes({68, 70});
    // Eight releases and one request. The new window starts two before Top, 50 - 2 = 48.
    ASSERT_EQ(codes.size(), 9u);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(codes[k].code, 68);
    EXPECT_EQ(codes.back(), (Code{70, 48, 8}));
    EXPECT_EQ(list_->top, 50);
}

TEST_F(ListPanels, SettingItemsOutsideAndAcrossTheWindow) {
    Make({.rows = 4, .last = 99, .cache = 2, .use_template = false});
    std::vector<const PANEL_CHILD_ENTRY*> items(4, &kItem);
    const LIST_ITEMS_REC outside{50, 2, items.data()};
    // The refused record still comes back with 69, so its owner learns that the list is done with
    // it.
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMS, ooc_ptr(&outside)), 0u);
    EXPECT_EQ(Codes(), (std::vector<Code>{{69, 0x7290, long(ooc_ptr(&outside))}}));
    const LIST_ITEMS_REC across{6, 4, items.data()};
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMS, ooc_ptr(&across)), 1u);
    // The window holds 0 to 7. Of items 6 to 9 the first two are taken, and 8 and 9 are each
    // turned away with 68 and the value 0.
    EXPECT_EQ(Codes(), (std::vector<Code>{{68, 8, 0}, {68, 9, 0}, {69, 0x7290, long(ooc_ptr(&across))}, {71, 6, 2}}));
    // Item data on held and unheld items.
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMDATA, 6, 0x1234), 1u);
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMDATA, 60, 1), 0u);
    EXPECT_EQ(Send(PM_PS_LIST_GETITEMDATA, 6), 0x1234u);
    EXPECT_EQ(Send(PM_PS_LIST_CLEARITEMDATA, 60), 0u);
    Codes();
    // A release gives the item's value back.
    Send(PM_PS_LIST_RELEASEITEM, 6);
    EXPECT_EQ(Codes(), (std::vector<Code>{{68, 6, 0x1234}}));
}

TEST_F(ListPanels, RequestsAcrossTheEndAreSplit) {
    Make({.rows = 4, .last = 9, .mode = 1, .cache = 2, .use_template = false});
    Codes();
    Send(PM_PS_LIST_SHOWITEM, 9, 9);
    // Top 9 puts the window's start at 7. Its eight items are 7, 8, 9 and then 0 to 4, and a
    // request covers consecutive indices, hence two of them.
    EXPECT_EQ(Codes({70}), (std::vector<Code>{{70, 7, 3}, {70, 0, 5}}));
}

TEST_F(ListPanels, RefusedAttributesAndEmptyLists) {
    Make({.last = 4, .windowed = false, .use_template = false});
    EXPECT_EQ(Set(LIST_ATTR_LAST_INDEX, 9), 0u);
    EXPECT_EQ(Set(LIST_ATTR_CACHE_SIZE, 2), 0u);
    EXPECT_EQ(Set(LIST_ATTR_SCROLL_MODE, 4), 0u);
    EXPECT_EQ(Set(LIST_ATTR_SCROLL_MODE, 2), 1u);
    EXPECT_EQ(Send(WGT_GET_ATTRIBUTE, LIST_ATTR_SCROLL_MODE), 2u);
    EXPECT_EQ(Send(PM_PS_LIST_RESET, 1, 3, 0), 0u);  // focus past the last index
    // list_ holds a dead pointer until the next Make assigns it, so nothing may use it in between.
    ooc_send0(list_, OOC_DELETE);

    // An empty windowed list: moves change nothing.
    Make({.last = 4, .use_template = true});
    // Accepted here because the list is windowed; the same attribute was refused above for the
    // other kind.
    EXPECT_EQ(Set(LIST_ATTR_LAST_INDEX, -1), 1u);
    Codes();
    Send(PM_PS_LIST_MOVE, 1);
    EXPECT_EQ(list_->focus, 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(Send(PM_PS_LIST_REPORTROWS), 0u);
}

// A non-windowed list whose count follows its widgets (the menu's list)
// grows by setting the item just past its last one; an index further on is
// refused with 68.
TEST_F(ListPanels, NonWindowedListGrowsByItemsSetPastItsEnd) {
    Make({.last = -1, .windowed = false, .use_template = false});
    const PANEL_CHILD_ENTRY* one[] = {&kItem};
    for (std::int32_t i = 0; i < 3; ++i) {
        LIST_ITEMS_REC rec{i, 1, one};
        EXPECT_EQ(Send(PM_PS_LIST_SETITEMS, ooc_ptr(&rec)), 1u) << i;
        EXPECT_EQ(Codes({68, 71}), (std::vector<Code>{{71, i, 1}})) << i;
    }
    EXPECT_EQ(list_->base.count, 3);
    // The widgets alone set the count; last_index keeps its -1 however many items are added.
    EXPECT_EQ(list_->last_index, -1);
    LIST_ITEMS_REC far{5, 1, one};
    EXPECT_EQ(Send(PM_PS_LIST_SETITEMS, ooc_ptr(&far)), 0u);
    EXPECT_EQ(list_->base.count, 3);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(list_->slots[s].index, s);
    Send(PM_PS_LIST_MOVE, 2);
    EXPECT_EQ(list_->focus, 2);
    EXPECT_TRUE(Focused(2));
}

TEST_F(ListPanels, NonWindowedListGrowsAndPacksOnRemoval) {
    Make({.last = -1, .windowed = false, .use_template = false});
    for (int i = 0; i < 5; ++i) Send(PM_PS_LIST_CREATEITEM, i, ooc_ptr(&kItem), 0);
    EXPECT_EQ(list_->base.count, 5);
    Set(LIST_ATTR_FOCUS, 4);
    Codes();
    Send(PM_PS_LIST_REMOVEITEMS, 1, 2);
    EXPECT_EQ(Codes({68}), (std::vector<Code>{{68, 1, 0}, {68, 2, 0}}));
    EXPECT_EQ(list_->base.count, 3);
    // Both removed items lay before the focus, so the focused item 4 is now item 2 and keeps its
    // highlight.
    EXPECT_EQ(list_->focus, 2);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(list_->slots[s].index, s);
    EXPECT_TRUE(Focused(2));
    Send(PM_PS_LIST_REPORTROWS);
    EXPECT_EQ(Codes(), (std::vector<Code>{{139, 3, 0}}));
}

}  // namespace

namespace {

// Moves with variable heights on a page of five rows, from a drawn range
// the layout left (`DrawOffset` after `Top`, `ShownCount` long).
TEST_F(ListPanels, VariableHeightMovesFollowTheDrawnItems) {
    struct Row {
        const char* name;
        std::uint16_t mode;
        long last;
        long focus, top, shown, offset;  // before
        long step;
        long focus_after, top_after, shown_after, offset_after;
        std::uint8_t pending;
    };
    // Drawn items start at Top + offset. From shown 2, offset 3 (items 3 and 4), a step back to 2
    // gives offset 2 and shown 1 in mode 0, but shown 3 in mode 1. A turn in mode 1 puts the new
    // focus first going back and last going forward; mode 2 does the reverse: back to item 1 gives
    // Top 7, the page 7, 8, 9, 0, 1.
    const Row rows[] = {
        {"all drawn: nothing more", 0, 9, 0, 0, 5, 0, +1, 1, 0, 5, 0, 0},
        {"forward inside the drawn items", 0, 9, 0, 0, 3, 0, +1, 1, 0, 3, 0, 1},
        {"forward onto an item not drawn", 0, 9, 2, 0, 3, 0, +1, 3, 0, 4, 0, 1},
        {"back to Top: the full page", 0, 9, 1, 0, 2, 1, -1, 0, 0, 5, 0, 1},
        {"back from the first drawn item", 0, 9, 3, 0, 2, 3, -1, 2, 0, 1, 2, 1},
        {"back inside the drawn items", 0, 9, 3, 0, 3, 2, -1, 2, 0, 3, 2, 1},
        {"off the page: the full page", 0, 9, 4, 0, 3, 2, +1, 5, 1, 5, 0, 0},
        {"mode 1: back from the first drawn item adds", 1, 9, 3, 0, 2, 3, -1, 2, 0, 3, 2, 1},
        {"mode 1, all fit: back from the first drawn item turns", 1, 3, 2, 0, 2, 2, -1, 1, 1, 4, 0, 1},
        {"mode 1, all fit: forward from the last position turns", 1, 3, 3, 0, 3, 1, +1, 0, 1, 4, 0, 1},
        {"mode 1, all fit: back past Top turns", 1, 3, 0, 0, 2, 0, -1, 3, 3, 4, 0, 1},
        {"mode 2: back before the drawn items turns", 2, 9, 2, 0, 2, 2, -1, 1, 7, 5, 0, 1},
        {"mode 2: forward from the last drawn item turns", 2, 9, 3, 0, 2, 2, +1, 4, 4, 5, 0, 1},
        {"mode 2: other moves change nothing", 2, 9, 2, 0, 3, 1, +1, 3, 0, 3, 1, 1},
        {"mode 3: no adjustment", 3, 9, 2, 0, 3, 0, +1, 3, 0, 3, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Make({.rows = 5, .last = r.last, .mode = r.mode});
        ASSERT_EQ(Set(LIST_ATTR_VARIABLE, 1), 1u);
        Send(PM_PS_LIST_SHOWITEM, r.focus, r.top);
        // The expected values hold only from this exact start, so a row whose setup failed stops
        // the test here.
        ASSERT_EQ(list_->focus, r.focus);
        ASSERT_EQ(list_->top, r.top);
        // Stands in for a layout run that drew part of the page. The pending flag is cleared last,
        // so that its value afterwards comes from the move; the first row, with all five drawn, is
        // the one that expects 0.
        list_->shown = static_cast<std::uint16_t>(r.shown);
        list_->draw_offset = static_cast<std::uint8_t>(r.offset);
        list_->relayout_pending = 0;
        Send(PM_PS_LIST_MOVE, static_cast<OocWord>(r.step));
        EXPECT_EQ(list_->focus, r.focus_after);
        EXPECT_EQ(list_->top, r.top_after);
        EXPECT_EQ(list_->shown, r.shown_after);
        EXPECT_EQ(list_->draw_offset, r.offset_after);
        EXPECT_EQ(list_->relayout_pending, r.pending);
        EXPECT_TRUE(Focused(r.focus_after));
        ooc_send0(list_, OOC_DELETE);
        list_ = nullptr;
    }
}

}  // namespace
