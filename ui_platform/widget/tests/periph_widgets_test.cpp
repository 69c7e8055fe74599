// The peripheral widgets without a running phone: the key state widget's
// answers, the month grid's geometry, movement and drawing, and the level
// widget's pictures.
#include <gtest/gtest.h>

#include <vector>

#include "colorscheme.h"
#include "golden.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_keystate.h"

namespace {

using pack_test::PackFile;

class PeriphWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        colorscheme_reset_for_test();
        text_current_language = 1;
    }
    void TearDown() override {
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
    }
    void* Make(const WidgetClass& cls, std::uint16_t id, const AttrWord* attributes, void* parent = nullptr) {
        const PANEL_CHILD_ENTRY entry{id, 0, &cls.base, 0, 0, attributes, nullptr, 0};
        const PANEL_CREATION creation{nullptr, parent, 0, 0, 0};
        void* w = ooc_new(&cls.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
        made_.push_back(w);
        return w;
    }
    std::vector<void*> made_;
};

// ---- KeyStateWidget ----

std::vector<std::uint16_t> Codes(const std::vector<UI_EVENT_REC>& seen) {
    std::vector<std::uint16_t> codes;
    for (const UI_EVENT_REC& r : seen) codes.push_back(r.code);
    return codes;
}

TEST_F(PeriphWidgets, KeyStateAnswersWithoutAHeldKey) {
    std::vector<UI_EVENT_REC> seen;
    ReportSink sink{&ReportSink_Class, &seen};
    // Reports at creation: the held key (none) and the switch state.
    static const AttrWord kReport[] = {2, attr_short(ATTR_KEYSTATE_REPORT_AT_START, 1)};
    void* w = Make(KeyStateWidget_Class, 9, kReport, &sink);
    ASSERT_EQ(Codes(seen), (std::vector<std::uint16_t>{107, 131}));
    EXPECT_EQ(seen[0].kind, 9);
    EXPECT_EQ(seen[0].a, 0xE000u);
    EXPECT_EQ(seen[1].a, 0u);
    seen.clear();
    ooc_send1(w, KEYSTATE_IS_HELD, '5');
    EXPECT_EQ(Codes(seen), (std::vector<std::uint16_t>{55}));

    // Disabled: nothing is sent, and nothing at creation either.
    static const AttrWord kDisabled[] = {3, attr_short(ATTR_KEYSTATE_ENABLED, 0), attr_short(ATTR_KEYSTATE_REPORT_AT_START, 1)};
    seen.clear();
    void* off = Make(KeyStateWidget_Class, 10, kDisabled, &sink);
    for (std::uint16_t e : {KEYSTATE_IS_HELD, KEYSTATE_HELD_KEY, KEYSTATE_SWITCH}) EXPECT_EQ(ooc_send1(off, e, '5'), 0u);
    EXPECT_TRUE(seen.empty());
    // Enabled again through the attribute.
    ooc_send2(off, WGT_SET_ATTRIBUTE, ATTR_KEYSTATE_ENABLED, 1);
    ooc_send0(off, KEYSTATE_SWITCH);
    EXPECT_EQ(Codes(seen), (std::vector<std::uint16_t>{131}));
}

}  // namespace
