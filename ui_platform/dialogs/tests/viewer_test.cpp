// The text viewer on a running UI task: paging with the wrap and without
// it, the soft key layouts (only B, A then B, A with the key report), a
// close reported one tick later, a text replaced while shown, a line list,
// and the options list run from the left soft key.
#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "opt_app.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "text_viewer_panel.h"
#include "wgt_core.h"
#include "wgt_phonenum.h"

namespace viewer_test {

namespace {

using namespace dialog_test;

// Waits for a condition that may need the framework timer: ticks of the
// phone's clock with rounds through the UI task between them.
bool Until(const std::function<bool()>& done) { return SettleUntil(done, 1); }

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

void* g_viewer = nullptr;
DialogFrame* D() { return static_cast<DialogFrame*>(g_viewer); }

// Fifteen short lines: three pages of the viewer's text zone.
const std::u16string& LongText() {
    static const std::u16string t = [] {
        std::u16string s;
        for (int i = 1; i <= 15; ++i) s += u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1)) + u"\n";
        s.pop_back();
        return s;
    }();
    return t;
}

std::u16string TextOf(void* widget) {
    if (!widget) return u"<none>";
    const OocWord v = CoreWidget_GetWord(widget, ATTR_TEXT);
    if (v == 0 || v == ATTR_MISSING) return u"";
    const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(v), 0);
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"";
}
std::u16string Page() {
    auto* w = static_cast<TextViewerPageWidget*>(ChildOf(g_viewer, TV_CHILD_PAGE));
    return w ? std::u16string(reinterpret_cast<const char16_t*>(w->text)) : u"<none>";
}
std::u16string Left() { return TextOf(ChildOf(g_viewer, TV_CHILD_LEFT)); }
TextViewerTextWidget* Text() { return static_cast<TextViewerTextWidget*>(ChildOf(g_viewer, TV_CHILD_TEXT)); }

bool Shown() {
    return SettleUntil([] { return D()->state == 1 && D()->panel_state == SM_PANEL_OPEN_REPLACEABLE; }) &&
           SettleUntil([] { return !Page().empty() && Page() != u"<none>"; });
}
bool Gone() { return Until([] { return DialogFrame_LiveCount() == 0; }); }

void Help(const text_viewer_help_req* r) {
    ClearResults();
    InUi([&] {
        g_viewer = text_viewer_delegApplication_create(0, Caller());
        ASSERT_NE(g_viewer, nullptr);
        Watch(g_viewer);
        ooc_send1(g_viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(r));
        EXPECT_EQ(ooc_send1(g_viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(r)), 0u) << "a second request is dropped";
    });
}

void Close() {
    InUi([] {
        ooc_send0(g_viewer, TEXT_VIEWER_CLOSE_REQ);
        EXPECT_TRUE(Results().empty()) << "not from inside the close";
        EXPECT_EQ(D()->state, 5);
    });
    ASSERT_TRUE(Gone());
    const auto r = Results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].event, TEXT_VIEWER_RESP);
    EXPECT_EQ(r[0].a1, TV_RESULT_CLOSED);
}

void Paging() {
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;
    static const text_viewer_help_req q = {U(u"Help"), nullptr, nullptr, nullptr, U(LongText().c_str()), 0, 0, 0};
    Help(&q);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Page(), u"1/3");
    ASSERT_NE(Text(), nullptr);
    EXPECT_EQ(Text()->pages, 3);
    EXPECT_EQ(Left(), u"") << "no left soft key";
    EXPECT_EQ(TextOf(ChildOf(g_viewer, TV_CHILD_RIGHT)), u"Back") << "text 2731 for an empty soft key C";
    EXPECT_TRUE(golden::MatchesGolden("viewer_page_1", gdi_lcd_disp));
    // Up on page 1 wraps to the last page (335, then 391 with 3).
    Key(0xE007);
    EXPECT_EQ(Page(), u"3/3");
    EXPECT_EQ(Text()->page, 3);
    EXPECT_TRUE(golden::MatchesGolden("viewer_page_3", gdi_lcd_disp));
    Key(0xE008);
    EXPECT_EQ(Page(), u"1/3") << "down on the last page wraps to the first";
    Key(0xE008);
    EXPECT_EQ(Text()->page, 2);
    // Each page shows the lines it counts: the second goes on with the
    // sixth line, after the first page's last.
    EXPECT_EQ(Page(), u"2/3");
    EXPECT_TRUE(golden::MatchesGolden("viewer_page_2", gdi_lcd_disp));
    Close();
    EXPECT_EQ(LiveBlocks(), blocks);

    // With flag 0x02 paging stops at the ends.
    static const text_viewer_help_req stop = {U(u"Help"), nullptr, nullptr, nullptr, U(LongText().c_str()), 0x02, 0, 0};
    Help(&stop);
    ASSERT_TRUE(Shown());
    Key(0xE007);
    EXPECT_EQ(Page(), u"1/3");
    EXPECT_EQ(Text()->page, 1);
    // The right soft key ends it with result 0.
    Key(0xE004);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].a1, TV_RESULT_254);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void SoftKeys() {
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;
    // Only B: no left soft key until the end has been seen, then B accepts.
    static const text_viewer_help_req only_b = {U(u"Terms"), nullptr, U(u"Accept"), U(u"Cancel"),
                                                U(LongText().c_str()), 0, 0, 0};
    Help(&only_b);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Left(), u"");
    Key(0xE003);
    EXPECT_EQ(D()->state, 1) << "no accept before the end";
    Key(0xE008);
    Key(0xE008);
    EXPECT_EQ(Left(), u"Accept");
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].a1, TV_RESULT_ACCEPTED);

    // A single page sets the end at once.
    static const text_viewer_help_req short_b = {U(u"Terms"), nullptr, U(u"Accept"), nullptr, U(u"Short"), 0, 0, 0};
    Help(&short_b);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Page(), u"1/1");
    EXPECT_EQ(Left(), u"Accept");
    InUi([] { ooc_send0(g_viewer, DLG_TERMINATE); });
    ASSERT_TRUE(Gone());

    // A and B: the left soft key pages down until the end, then accepts.
    static const text_viewer_help_req a_b = {U(u"Terms"), U(u"More"), U(u"Accept"), nullptr,
                                             U(LongText().c_str()), 0, 0, 0};
    Help(&a_b);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Left(), u"More");
    Key(0xE003);
    EXPECT_EQ(Page(), u"2/3");
    EXPECT_EQ(Text()->page, 2);
    Key(0xE003);
    EXPECT_EQ(Text()->page, 3);
    EXPECT_EQ(Left(), u"Accept");
    EXPECT_TRUE(Results().empty());
    Key(0xE003);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].a1, TV_RESULT_ACCEPTED);

    // Flag 0x100: the accepting key is reported and the viewer stays.
    static const text_viewer_help_req key = {U(u"Info"), U(u"OK"), nullptr, nullptr, U(u"Short"), 0x100, 0, 0};
    Help(&key);
    ASSERT_TRUE(Shown());
    Key(0xE003);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].event, TEXT_VIEWER_KEY_IND);
    EXPECT_EQ(Results()[0].a1, 0xE00Cu);
    EXPECT_EQ(D()->state, 1);
    // The text replaced while shown: the configuration again, pages unknown
    // until the panel counts them.
    static const text_viewer_update update = {U(LongText().c_str()), nullptr, 0, 0};
    InUi([] { ooc_send1(g_viewer, TEXT_VIEWER_UPDATE_REQ, ooc_ptr(&update)); });
    ASSERT_TRUE(SettleUntil([] { return Page() == u"1/3"; }));
    EXPECT_EQ(Text()->pages, 3);
    EXPECT_EQ(Left(), u"OK");
    ClearResults();
    Close();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void LinesAndOptions() {
    // The first panel shown keeps one block of the panel server; the
    // count is taken once it exists.
    unsigned blocks = LiveBlocks() + 1;
    // A line list in mode 1 with flag 0x01: each line's texts on lines of
    // their own.
    static TextViewerLine head{}, first{}, second{};
    first = {&second, nullptr, U(u"Anna"), U(u"0171 555")};
    second = {&head, nullptr, U(u"Bert"), U(u"0172 666")};
    head = {&first, nullptr, nullptr, nullptr};
    static text_viewer_req lines{};
    lines.prompt = U(u"Numbers");
    lines.lines = &head;
    lines.line_mode = 1;
    lines.line_flags = 0x01;
    lines.soft_key_a = U(u"OK");
    ClearResults();
    InUi([] {
        g_viewer = text_viewer_delegApplication_create(0, Caller());
        Watch(g_viewer);
        ooc_send1(g_viewer, TEXT_VIEWER_SHOW_REQ, ooc_ptr(&lines));
    });
    ASSERT_TRUE(Shown());
    ASSERT_NE(Text(), nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Text()->base.text)), u"Anna\n0171 555\nBert\n0172 666");
    EXPECT_TRUE(golden::MatchesGolden("viewer_lines", gdi_lcd_disp));
    Key(0xE003);
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Results()[0].a1, TV_RESULT_ACCEPTED);
    EXPECT_EQ(LiveBlocks(), blocks);

    // Options: the left soft key shows text 2768 and opens the options
    // list; a choice is reported and a control returns to the viewer. More
    // than ten options are cut to ten.
    static text_viewer_req opts{};
    static const char16_t* const names[12] = {u"Call", u"Send", u"Edit", u"Copy", u"Move", u"Mark",
                                              u"Sort", u"Find", u"Info", u"Save", u"Extra", u"More"};
    for (int i = 0; i < 10; ++i) opts.options[i] = U(names[i]);
    opts.option_count = 12;
    opts.options_title = U(u"Options");
    opts.prompt = U(u"Contact");
    opts.text = U(u"Anna 0171 555");
    ClearResults();
    InUi([] {
        g_viewer = text_viewer_delegApplication_create(0, Caller());
        Watch(g_viewer);
        ooc_send1(g_viewer, TEXT_VIEWER_SHOW_REQ, ooc_ptr(&opts));
    });
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Left(), u"Options");
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 2 && DialogFrame_LiveCount() == 2; }));
    Key(0xE008);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Results().empty(); }));
    ASSERT_EQ(Results()[0].event, TEXT_VIEWER_OPTION_IND);
    EXPECT_EQ(Results()[0].a1, 1u);
    EXPECT_EQ(D()->state, 2) << "waiting for a control";
    InUi([] { ooc_send1(g_viewer, TEXT_VIEWER_CONTROL_REQ, 1); });
    ASSERT_TRUE(Shown());
    // Options again, then the caller's terminate while the list runs: both
    // go and nothing is left.
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return D()->state == 2 && DialogFrame_LiveCount() == 2; }));
    InUi([] { ooc_send0(g_viewer, DLG_TERMINATE); });
    ASSERT_TRUE(Gone());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The page indicator and the text are drawn as the label and the text
// widget they extend: the first help page on the screen.
void FirstPageDrawn() {
    static const text_viewer_help_req q = {U(u"Help"), nullptr, nullptr, nullptr, U(LongText().c_str()), 0, 0, 0};
    Help(&q);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Page(), u"1/3");
    EXPECT_TRUE(golden::MatchesGolden("viewer_page_1", gdi_lcd_disp));
    // Up on the first page wraps to the last, which shows its own lines.
    Key(0xE007);
    EXPECT_EQ(Page(), u"3/3");
    EXPECT_TRUE(golden::MatchesGolden("viewer_page_3", gdi_lcd_disp));
    Key(0xE004);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].a1, TV_RESULT_254);
}

TEST(TextViewerOnTheUiTask, PageIndicatorAndTextDrawn) { dialog_test::Run(FirstPageDrawn); }

TEST(TextViewerOnTheUiTask, PagingWrapsUnlessStopped) { dialog_test::Run(Paging); }
TEST(TextViewerOnTheUiTask, SoftKeyLayoutsKeyReportAndUpdate) { dialog_test::Run(SoftKeys); }
TEST(TextViewerOnTheUiTask, LineListAndOptions) { dialog_test::Run(LinesAndOptions); }

}  // namespace

}  // namespace viewer_test
