// The layout selector against the layouts of the run directory's language
// pack: entry counts, zone rectangles, and the switch that it asks of the
// input method's panel.
#include <gtest/gtest.h>

#include <vector>

#include "layout.h"
#include "layout_selector.h"
#include "pack_file.h"
#include "uilayout.h"
#include "wgt_core.h"

namespace layout_selector_test {

namespace {

// One event as the panel received it. The record is filled only for PANEL_HANDLE_EVENT and stays
// zeroed for other events.
struct Seen {
    std::uint16_t event;
    OocWord a1;
    OocWord a2;
    UI_EVENT_REC record;
};
// A stand-alone object whose first field is its class, so it can be built in place without
// ooc_new. It writes to a vector owned by the fixture, which the tests can read directly.
struct PanelRecorder {
    const OocClass* cls;
    std::vector<Seen>* seen;
};
OocWord Record(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Seen s{id, a1, a2, {}};
    // For this event a1 is a pointer to the sender's record. It is copied now because the sender
    // need not keep it after the send returns.
    if (id == PANEL_HANDLE_EVENT) s.record = *ooc_as<const UI_EVENT_REC>(a1);
    static_cast<PanelRecorder*>(o)->seen->push_back(s);
    return 1;
}
// The single OOC_DEFAULT row sends events of every id to Record. The closing null row isn't
// included in the count of 1 given to the class.
const OocEvent kRecorderEvents[] = {{OOC_DEFAULT, Record}, {0, nullptr}};
const OocClass PanelRecorder_Class = {&PanelRecorder_Class, &Object_Class, kRecorderEvents, 1,
                                      sizeof(PanelRecorder), "PanelRecorder"};

// A layout of the pack with a zone: its id, the zone's id and rectangle.
struct Found {
    // Stays 0 when the search finds nothing, which SetUp checks for.
    std::uint16_t layout = 0;
    UILAYOUT_ZONE_REC zone{};
};
// Tries the ids above `after` up to 1999 and takes the first layout that opens and has a zone at
// index 0. Passing the last result back in gives a different, later layout.
Found LayoutWithZone(std::uint16_t after) {
    Found f;
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    for (std::uint16_t id = static_cast<std::uint16_t>(after + 1); id < 2000; ++id) {
        if (uilayout_open(it, id) && uilayout_get_zone(it, 0, &f.zone)) {
            f.layout = id;
            // Leaves the loop instead of returning, so the iterator is freed on both ways out.
            break;
        }
    }
    uilayout_iter_free(it);
    return f;
}

// Fixture that puts a selector on a core widget whose parent is the recording panel, so whatever
// the selector asks of the panel ends up in seen_.
class Selector : public ::testing::Test {
protected:
    void SetUp() override {
        // The pack must be in use before the searches below, which open layouts from it.
        pack_test::PackFile::UseRunDirectoryPack();
        uilayout_set_install(nullptr);
        first_ = LayoutWithZone(0);
        second_ = LayoutWithZone(first_.layout);
        ASSERT_NE(first_.layout, 0);
        ASSERT_NE(second_.layout, 0);
        // Keys 4 and 9 differ from the table positions 0 and 1, so a lookup by index instead of by
        // key would fail.
        table_[0] = {4, first_.layout, kFirstAttributes};
        table_[1] = {9, second_.layout, kSecondAttributes};
        // A layout id of 0 ends the table.
        table_[2] = {0, 0, nullptr};
        owner_ = static_cast<CoreWidget*>(ooc_new(&CoreWidget_Class.base, nullptr, 11, 0));
        // The parent is set by hand to a panel that is a fixture member, so it outlives the owner
        // deleted in TearDown.
        owner_->parent = &panel_;
    }
    void TearDown() override {
        // The selector goes first because it was made with a pointer to the owner. The published
        // table is withdrawn last, since table_ dies with the fixture.
        if (selector_) ooc_send0(selector_, OOC_DELETE);
        ooc_send0(owner_, OOC_DELETE);
        layout_selector_publish(nullptr);
    }
    void Make(const LAYOUT_SELECTOR_ENTRY* table) {
        // Publishing has to come first: the selector takes the published table when it is
        // constructed and ignores later changes.
        layout_selector_publish(table);
        selector_ = ooc_new(&LayoutSelector_Class, nullptr, ooc_ptr(owner_), 0);
    }

    // The two lists differ only in the value for 0xC062, so reading that attribute from the owner
    // tells which entry was applied.
    static constexpr AttrWord kFirstAttributes[] = {2, attr_short(0xC062, 1)};
    static constexpr AttrWord kSecondAttributes[] = {2, attr_short(0xC062, 2)};
    Found first_, second_;
    LAYOUT_SELECTOR_ENTRY table_[3];
    std::vector<Seen> seen_;
    PanelRecorder panel_{&PanelRecorder_Class, &seen_};
    CoreWidget* owner_ = nullptr;
    void* selector_ = nullptr;
};

TEST_F(Selector, CountsEntriesAndFindsZoneRectangles) {
    Make(table_);
    struct Case {
        const char* name;
        std::uint16_t event;
        OocWord key;
        std::uint16_t zone;
        const LAYOUT_SELECTOR_ENTRY* entry;
        const Found* layout;  // null: the all-zero rectangle
        std::uint8_t count;
    };
    // Only GETFIRST reports a count; GETBYKEY must leave the 77 set beforehand. Key 0x309 finds
    // entry 9 because 0x309 & 0xFF is 9. A zone the layout lacks still yields the entry, but with
    // a zero rectangle.
    const Case cases[] = {
        {"first", PM_LAYOUTSELECTOR_GETFIRST, 0, first_.zone.id, &table_[0], &first_, 2},
        {"first, a zone the layout lacks", PM_LAYOUTSELECTOR_GETFIRST, 0, 0x7FFF, &table_[0], nullptr, 2},
        {"by key", PM_LAYOUTSELECTOR_GETBYKEY, 9, second_.zone.id, &table_[1], &second_, 77},
        {"by key, only the low 8 bits", PM_LAYOUTSELECTOR_GETBYKEY, 0x309, second_.zone.id, &table_[1], &second_,
         77},
        {"a key not in the table", PM_LAYOUTSELECTOR_GETBYKEY, 5, first_.zone.id, nullptr, nullptr, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LAYOUT_SELECTOR_INFO info{};
        // Nonzero filler, so the all-zero rectangle passes only if the selector really writes it.
        info.left = info.top = info.right = info.bottom = 0xEEEE;
        info.count = 77;
        info.zone = c.zone;
        // The answer is 1 even for an unknown key, so callers must look at info.entry to learn
        // whether anything was found.
        EXPECT_EQ(ooc_send(selector_, c.event, 0, ooc_ptr(&info), c.key), 1u);
        EXPECT_EQ(info.entry, c.entry);
        EXPECT_EQ(info.count, c.count);
        if (c.layout) {
            EXPECT_EQ(info.left, c.layout->zone.x);
            EXPECT_EQ(info.top, c.layout->zone.y);
            // Right and bottom are position plus size: x 10 with width 20 gives 30, not 29.
            EXPECT_EQ(info.right, c.layout->zone.x + c.layout->zone.width);
            EXPECT_EQ(info.bottom, c.layout->zone.y + c.layout->zone.height);
        } else {
            EXPECT_EQ(info.left | info.top | info.right | info.bottom, 0);
        }
    }
}

TEST_F(Selector, AnEmptyTableCountsNothing) {
    // The first entry already has layout 0, so the table ends there despite its key of 1. The
    // count must go from 77 to 0.
    const LAYOUT_SELECTOR_ENTRY empty[] = {{1, 0, nullptr}};
    Make(empty);
    LAYOUT_SELECTOR_INFO info{};
    info.count = 77;
    EXPECT_EQ(ooc_send2(selector_, PM_LAYOUTSELECTOR_GETFIRST, 0, ooc_ptr(&info)), 1u);
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(info.left | info.top | info.right | info.bottom, 0);
}

TEST_F(Selector, SelectSwitchesThePanelAndTellsIt) {
    Make(table_);
    // A key not in the table leaves the panel as it is.
    EXPECT_EQ(ooc_send2(selector_, PM_LAYOUTSELECTOR_SELECT, 0, 5), 1u);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(ooc_send2(selector_, PM_LAYOUTSELECTOR_SELECT, 0, 9), 1u);
    // Fatal on purpose, since the lines below index both elements.
    ASSERT_EQ(seen_.size(), 2u);
    // Order matters here: the panel is asked to change its layout first and told of the change
    // afterwards, with the same layout id in both events.
    EXPECT_EQ(seen_[0].event, PANEL_CHANGE_LAYOUT);
    EXPECT_EQ(seen_[0].a1, ooc_ptr(&ZoneLayout_Class));
    EXPECT_EQ(seen_[0].a2, second_.layout);
    EXPECT_EQ(seen_[1].event, PANEL_HANDLE_EVENT);
    EXPECT_EQ(seen_[1].record.code, LAYOUT_SELECTOR_CHANGED);
    // Equals the 11 given to the owner widget when SetUp created it.
    EXPECT_EQ(seen_[1].record.kind, 11);
    EXPECT_EQ(seen_[1].record.b, second_.layout);
    EXPECT_EQ(CoreWidget_GetAttribute(owner_, 0xC062), 2u);
    // A selector keeps the table of its construction.
    layout_selector_publish(nullptr);
    // Emptied so that the size checked below counts only the second selection, made with no table
    // published.
    seen_.clear();
    ooc_send2(selector_, PM_LAYOUTSELECTOR_SELECT, 0, 4);
    EXPECT_EQ(seen_.size(), 2u);
    EXPECT_EQ(CoreWidget_GetAttribute(owner_, 0xC062), 1u);
}

}  // namespace

}  // namespace layout_selector_test
