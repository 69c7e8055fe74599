// The device-independent operations of the device context, on the test
// device context (every character 6 pixels wide; line feeds and soft
// hyphens take no room): the extent of part of a text, fitting by word, by
// character and at line feeds, rectangle intersection and union.
#include <gtest/gtest.h>

#include "browser_test_support.h"
#include "layout_test_support.h"

namespace fit_test {

namespace {

class DeviceContextFit : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        dc_ = lt::NewTestDC();
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        RZ_Object_Delete(dc_);
        bt::BrowserLeakTest::TearDown();
    }
    struct Fit {
        RZ_Status_t status;
        RZ_Text_Length_t count;
    };
    Fit Run(const std::u16string& s, RZ_Int16 width, RZ_Uint8 mode) {
        RZ_Text_Abstract_t* text = lt::NewText(s);
        Fit f{0, 0xFFFF};
        f.status = RZ_GDI_DeviceContext_FitText(&dc_->super, text, width, 0, 0, &f.count, mode);
        RZ_Object_Delete(text);
        return f;
    }
    lt::TestDC* dc_ = nullptr;
};

struct FitCase {
    std::u16string text;
    RZ_Int16 width;
    RZ_Status_t status;
    RZ_Text_Length_t count;  // checked on success
};

TEST_F(DeviceContextFit, ByWord) {
    const FitCase cases[] = {
        // The space after "hello" goes with the first part.
        {u"hello world", 30, RZ_STAT_SUCCESS, 6},
        {u"hello world", 65, RZ_STAT_SUCCESS, 6},
        {u"hello world", 66, RZ_STAT_SUCCESS, 11},
        {u"hello world", 29, RZ_STAT_LMGR_SPLIT, 0},
        // A hyphen-minus breaks after itself once the text before it fits.
        {u"a-b", 6, RZ_STAT_SUCCESS, 2},
        {u"a-b", 5, RZ_STAT_LMGR_SPLIT, 0},
        // A final space is no break position.
        {u"hello ", 30, RZ_STAT_LMGR_SPLIT, 0},
        {u"hi there ", 30, RZ_STAT_SUCCESS, 3},
        // A soft hyphen is one.
        {u"ab\u00ADcd", 12, RZ_STAT_SUCCESS, 3},
        // The last break whose text fits, walking on from the estimate.
        {u"a b c d e f", 50, RZ_STAT_SUCCESS, 8},
        {u"a b c d e f", 60, RZ_STAT_SUCCESS, 10},
        {u"ab cd ef gh", 40, RZ_STAT_SUCCESS, 6},
        {u"abc", 0, RZ_STAT_LMGR_SPLIT, 0},
        {u"", 10, RZ_STAT_SUCCESS, 0},
        // No limit: the first word. Every negative width is no limit.
        {u"ab cd", -1, RZ_STAT_SUCCESS, 3},
        {u"ab cd", -7, RZ_STAT_SUCCESS, 3},
        {u"abcd", -1, RZ_STAT_SUCCESS, 4},
        // A text of no extent fits whole.
        {u"\u00AD\u00AD", 0, RZ_STAT_SUCCESS, 2},
    };
    for (const FitCase& c : cases) {
        const Fit f = Run(c.text, c.width, RZ_GDI_FIT_WORD);
        EXPECT_EQ(f.status, c.status) << bt::S(c.text) << " " << c.width;
        if (c.status == RZ_STAT_SUCCESS) {
            EXPECT_EQ(f.count, c.count) << bt::S(c.text) << " " << c.width;
        }
    }
    // Mode 2 fits by word as well.
    EXPECT_EQ(Run(u"hello world", 30, RZ_GDI_FIT_WORD2).count, 6);
}

TEST_F(DeviceContextFit, ByCharacter) {
    const FitCase cases[] = {
        {u"hello", 0, RZ_STAT_SUCCESS, 0},   // not even the first character
        {u"hello", 5, RZ_STAT_SUCCESS, 0},
        {u"hello", 6, RZ_STAT_SUCCESS, 1},
        {u"hello", 17, RZ_STAT_SUCCESS, 2},
        {u"hello", 29, RZ_STAT_SUCCESS, 4},
        {u"hello", 30, RZ_STAT_SUCCESS, 5},
        // A leading space is counted but not measured.
        {u" hello", 12, RZ_STAT_SUCCESS, 3},
        {u"", 0, RZ_STAT_SUCCESS, 0},
        // A negative width is no limit (the walk would start at a negative
        // index).
        {u"hello", -1, RZ_STAT_SUCCESS, 5},
        {u"hello", -300, RZ_STAT_SUCCESS, 5},
    };
    for (const FitCase& c : cases) {
        const Fit f = Run(c.text, c.width, RZ_GDI_FIT_CHARACTER);
        EXPECT_EQ(f.status, c.status) << bt::S(c.text) << " " << c.width;
        EXPECT_EQ(f.count, c.count) << bt::S(c.text) << " " << c.width;
    }
}

TEST_F(DeviceContextFit, AtLineFeeds) {
    const FitCase cases[] = {
        {u"ab\ncd", -1, RZ_STAT_SUCCESS, 3},  // the line feed stays with the first part
        {u"ab\ncd", 12, RZ_STAT_SUCCESS, 3},
        {u"ab\ncd", 11, RZ_STAT_LMGR_SPLIT, 0},
        {u"abc", -1, RZ_STAT_SUCCESS, 3},
        {u"abc", 17, RZ_STAT_LMGR_SPLIT, 0},
        {u"\nx", 0, RZ_STAT_SUCCESS, 1},
        {u"", 0, RZ_STAT_SUCCESS, 0},
    };
    for (const FitCase& c : cases) {
        const Fit f = Run(c.text, c.width, RZ_GDI_FIT_LINE_FEED);
        EXPECT_EQ(f.status, c.status) << bt::S(c.text) << " " << c.width;
        EXPECT_EQ(f.count, c.count) << bt::S(c.text) << " " << c.width;
    }
}

TEST_F(DeviceContextFit, SubstringExtent) {
    RZ_Text_Abstract_t* text = lt::NewText(u"hello world");
    RZ_GDI_Extent_t e{-1, -1};
    EXPECT_EQ(RZ_GDI_DeviceContext_GetSubstringExtent(&dc_->super, text, 6, 5, 0, 0, &e), RZ_STAT_SUCCESS);
    EXPECT_EQ(e.width, 30);
    EXPECT_EQ(e.height, 10);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetSubstringExtent(&dc_->super, text, 0, 11, 0, 0, &e), RZ_STAT_SUCCESS);
    EXPECT_EQ(e.width, 66);
    // One character past the end.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetSubstringExtent(&dc_->super, text, 6, 6, 0, 0, &e), RZ_STAT_FAILURE);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetSubstringExtent(&dc_->super, text, 11, 0, 0, 0, &e), RZ_STAT_SUCCESS);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    RZ_Object_Delete(text);
}

TEST(Rectangles, IntersectionAndUnion) {
    struct Case {
        RZ_GDI_Rectangle_t a, b;
        bool overlap;
        RZ_GDI_Rectangle_t out;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {9, 0, 5, 5}, true, {9, 0, 1, 5}},     // touching at an edge pixel
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {0, 0, 0, 0}},   // wholly right
        {{10, 0, 5, 5}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 10, 5, 5}, false, {0, 0, 0, 0}},   // wholly below
        {{0, 9, 10, 10}, {2, 0, 5, 10}, true, {2, 9, 5, 1}},    // the lower one first
        {{0, 0, 10, 10}, {2, 3, 4, 4}, true, {2, 3, 4, 4}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},   // an empty rectangle meets nothing
    };
    for (const Case& c : cases) {
        RZ_GDI_Rectangle_t out{7, 7, 7, 7};
        EXPECT_EQ(RZ_GDI_Rectangle_Intersect(&c.a, &c.b, &out), c.overlap);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        EXPECT_EQ(out.width, c.out.width);
        EXPECT_EQ(out.height, c.out.height);
        EXPECT_EQ(RZ_GDI_Rectangle_Intersect(&c.a, &c.b, nullptr), c.overlap);
    }
    const RZ_GDI_Rectangle_t a{0, 0, 10, 10}, b{20, 5, 5, 10};
    RZ_GDI_Rectangle_t u{};
    RZ_GDI_Rectangle_Union(&a, &b, &u);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.y, 0);
    EXPECT_EQ(u.width, 25);
    EXPECT_EQ(u.height, 15);
    const RZ_GDI_Rectangle_t c{-4, 2, 2, 2};
    RZ_GDI_Rectangle_Union(&a, &c, &u);
    EXPECT_EQ(u.x, -4);
    EXPECT_EQ(u.width, 14);
}

}  // namespace

}  // namespace fit_test
