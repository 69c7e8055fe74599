// The text widgets without a running phone: OutDev's text runs (fitting,
// too tall, aligned, cut with the ellipsis text at either end over one and
// two lines), the label, the button and its zone alignment, the soft
// button's keys and the text widget's commands, fonts and height.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "colorscheme.h"
#include "golden.h"
#include "os_mem.h"
#include "outdev.h"
#include "pack_file.h"
#include "test_widgets.h"
#include "text.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_text.h"

namespace {

using pack_test::PackFile;

const std::uint16_t* U(const std::u16string& s) { return reinterpret_cast<const std::uint16_t*>(s.c_str()); }

class TextWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        PackFile::UseRunDirectoryPack();
        ASSERT_GT(font_load_all(), 0);
        colorscheme_reset_for_test();
        uilayout_set_install(nullptr);
        text_current_language = 1;
        previous_ = OutDev_get();
        device_ = static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0));
        OutDev_set(device_);
        ASSERT_EQ(font_find_by_name("velto_12", "light", &font_), FONT_FOUND);
        Clear();
    }
    void TearDown() override {
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
        OutDev_set(previous_);
        ooc_send0(device_, OOC_DELETE);
        text_current_language = 1;
    }
    void Clear() { ooc_send0(device_, OUTDEV_CLEAR); }
    static std::vector<std::uint16_t> Picture() { return golden::FromDisplay(gdi_lcd_disp).pixels; }
    int Width(const std::u16string& s) const {
        int w = 0;
        for (char16_t c : s) {
            GDI_GLYPH g{};
            font_get_glyph(font_, &g, c);
            w += gdi_glyph_advance(g);
        }
        return w;
    }
    int LineHeight() const { return font_line_height(font_); }
    OUTDEV_TEXT_STYLE Style(std::uint32_t alignment = 1) const {
        return OUTDEV_TEXT_STYLE{0, 7, alignment, font_, font_, font_, 4, 0, 0, nullptr};
    }
    // A text run of `text` in `rect` on a cleared display, OutDev set up
    // for it as callers do; the extent.
    WIDGET_RECT Run(const std::u16string& text, WIDGET_RECT rect, OUTDEV_TEXT_STYLE style, std::uint8_t cut = 0,
                    std::uint8_t first = 0, std::uint16_t event = OUTDEV_TEXT) {
        Clear();
        auto* d = reinterpret_cast<OutDev*>(ooc_send0(device_, OUTDEV_BEGIN));
        d->cut_lines = cut;
        d->ellipsis_first = first;
        const WIDGET_RECT r =
            *reinterpret_cast<const WIDGET_RECT*>(ooc_send(device_, event, ooc_ptr(U(text)), ooc_ptr(&rect), ooc_ptr(&style)));
        fitted_ = d->result_flags & 1;
        ooc_send0(device_, OUTDEV_END);
        return r;
    }
    template <class W>
    W* Keep(void* w) {
        made_.push_back(w);
        static_cast<CoreWidget*>(w)->parent = &sink_;
        return static_cast<W*>(w);
    }
    std::vector<std::uint16_t> Codes() const {
        std::vector<std::uint16_t> out;
        for (const UI_EVENT_REC& r : seen_) out.push_back(r.code);
        return out;
    }

    // An attribute list that lives as long as the test's widgets; word 0 is
    // set to the count.
    const AttrWord* List(std::vector<AttrWord> words) {
        words[0] = static_cast<AttrWord>(words.size());
        return lists_.emplace_back(std::move(words)).data();
    }

    std::list<std::vector<AttrWord>> lists_;
    OutDev* previous_ = nullptr;
    OutDev* device_ = nullptr;
    const gdi_font_record* font_ = nullptr;
    int fitted_ = 0;
    std::vector<void*> made_;
    std::vector<UI_EVENT_REC> seen_;
    ReportSink sink_{&ReportSink_Class, &seen_};
};

// ---- OutDev's text runs ----

TEST_F(TextWidgets, TextRunsFitAlignAndRefuseTooTallRectangles) {
    const std::u16string text = u"Hello";
    const int w = Width(text);
    const std::vector<std::uint16_t> blank = Picture();
    struct Case {
        std::uint32_t alignment;
        int x;
    };
    const Case cases[] = {{1, 4}, {5, 4}, {4, 4 + (100 - w) / 2}, {6, 104 - w}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        const WIDGET_RECT r = Run(text, {4, 6, 100, 20}, Style(c.alignment));
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{c.x, 6, w, LineHeight()}));
        EXPECT_EQ(fitted_, 1);
        EXPECT_NE(Picture(), blank);
    }
    // A rectangle lower than the text's extent: nothing drawn, no size.
    const WIDGET_RECT low = Run(text, {4, 6, 100, static_cast<std::uint8_t>(LineHeight() - 1)}, Style());
    EXPECT_EQ((std::vector<int>{low.x, low.y, low.width, low.height}), (std::vector<int>{4, 6, 0, 0}));
    EXPECT_EQ(Picture(), blank);
    // No text: a zero extent at the rectangle's corner.
    WIDGET_RECT rect{9, 11, 50, 20};
    OUTDEV_TEXT_STYLE style = Style();
    const auto* none = reinterpret_cast<const WIDGET_RECT*>(ooc_send(device_, OUTDEV_TEXT, 0, ooc_ptr(&rect), ooc_ptr(&style)));
    EXPECT_EQ((std::vector<int>{none->x, none->y, none->width, none->height}), (std::vector<int>{9, 11, 0, 0}));
    // Measuring draws nothing and gives the same extent; the default style
    // measures the same with its own font.
    const WIDGET_RECT m = Run(text, {4, 6, 100, 20}, Style(), 0, 0, OUTDEV_TEXT_MEASURE);
    EXPECT_EQ(m.width, w);
    EXPECT_EQ(Picture(), blank);
    const WIDGET_RECT dm = Run(text, {4, 6, 100, 20}, Style(), 0, 0, OUTDEV_TEXT_MEASURE_DEFAULT);
    EXPECT_EQ(dm.width, w);
    EXPECT_EQ(Picture(), blank);
    Run(text, {4, 6, 100, 20}, Style(), 0, 0, OUTDEV_TEXT_DEFAULT);
    EXPECT_NE(Picture(), blank);
    // The bottom flag of the style places the text at the rectangle's bottom.
    OUTDEV_TEXT_STYLE bottom = Style();
    bottom.style_flags |= OUTDEV_STYLE_BOTTOM;
    const WIDGET_RECT b = Run(text, {4, 6, 100, 30}, bottom);
    EXPECT_EQ(b.y, 6 + 30 - LineHeight());
}

// A cut text is drawn exactly as the shortened text with the ellipsis text
// would be drawn whole.
TEST_F(TextWidgets, TextRunsCutWithTheEllipsisAtEitherEnd) {
    const std::u16string text = u"The quick brown fox jumps over the lazy dog";
    const std::u16string ell = u"...";
    const int h = LineHeight();
    struct Case {
        const char* name;
        std::uint8_t cut;
        std::uint8_t first;
        int lines;  // rectangle height in lines
    };
    const Case cases[] = {{"end cut, one line", 1, 0, 1},
                          {"end cut, one line of three", 1, 0, 3},
                          {"start cut, one line", 1, 1, 1},
                          {"end cut, two lines", 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WIDGET_RECT rect{2, 3, 70, static_cast<std::uint8_t>(c.lines * h + (c.lines - 1) * 2)};
        const WIDGET_RECT r = Run(text, rect, Style(), c.cut, c.first);
        EXPECT_EQ(fitted_, 0);
        const std::vector<std::uint16_t> cut = Picture();
        EXPECT_EQ(r.height, c.cut * h + (c.cut - 1) * 2);
        // Which shortened text gives the same picture.
        int kept = -1;
        for (int k = static_cast<int>(text.size()); k >= 0 && kept < 0; --k) {
            const std::u16string s = c.first ? ell + text.substr(text.size() - k) : text.substr(0, k) + ell;
            Run(s, rect, Style());
            if (Picture() == cut) kept = k;
        }
        ASSERT_GT(kept, 0);
        if (c.cut == 1 && !c.first) {
            // Its start: as many characters as fit beside the ellipsis text.
            EXPECT_LE(Width(text.substr(0, kept)) + Width(ell) + 2, 70);
            EXPECT_GT(Width(text.substr(0, kept + 1)) + Width(ell) + 2, 70);
        } else if (c.first) {
            // Its end.
            EXPECT_LE(Width(text.substr(text.size() - kept)) + Width(ell), 70);
            EXPECT_GT(Width(text.substr(text.size() - kept - 1)) + Width(ell), 70);
        } else {
            // The whole first line and part of the second.
            const WIDGET_RECT one = Run(text, {2, 3, 70, static_cast<std::uint8_t>(h)}, Style(), 1, 0);
            ASSERT_GT(one.width, 0);
            EXPECT_GT(kept, static_cast<int>(text.find(u' ', 10)));
            EXPECT_LT(kept, static_cast<int>(text.size()));
        }
    }
    // A text that fits is not cut.
    const WIDGET_RECT whole = Run(u"dog", {2, 3, 70, static_cast<std::uint8_t>(h)}, Style(), 1, 0);
    EXPECT_EQ(whole.width, Width(u"dog"));
    EXPECT_EQ(fitted_, 1);
}

// The shared view of the text runs keeps nothing of a run's text: however
// many lines the last text broke into, was cut to or drew, the blocks in use
// after a run are those after the first.
TEST_F(TextWidgets, TextRunsLeaveNoLineRecordsBehind) {
    const auto live = [] {
        std::uint32_t n = 0;
        for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
        return n + os_heap_statistics_get().allocations;
    };
    const std::u16string long_text =
        u"The quick brown fox jumps over the lazy dog and runs on through the long grass to the river";
    const int h = LineHeight();
    const auto tall = static_cast<std::uint8_t>(6 * h + 10);
    Run(u"a", {2, 3, 100, 20}, Style());
    const std::uint32_t base = live();
    struct Case {
        const char* name;
        std::u16string text;
        WIDGET_RECT rect;
        std::uint8_t cut;
        std::uint8_t first;
        std::uint16_t event;
    };
    const Case cases[] = {
        {"one line", u"Hello", {2, 3, 100, 20}, 0, 0, OUTDEV_TEXT},
        {"six lines drawn", long_text, {2, 3, 60, tall}, 0, 0, OUTDEV_TEXT},
        {"six lines measured", long_text, {2, 3, 60, tall}, 0, 0, OUTDEV_TEXT_MEASURE},
        {"cut to two lines", long_text, {2, 3, 60, static_cast<std::uint8_t>(2 * h + 2)}, 2, 0, OUTDEV_TEXT},
        {"cut from the start", long_text, {2, 3, 60, static_cast<std::uint8_t>(h)}, 1, 1, OUTDEV_TEXT},
        {"too tall", long_text, {2, 3, 60, static_cast<std::uint8_t>(h)}, 0, 0, OUTDEV_TEXT},
        {"empty", u"", {2, 3, 60, 20}, 0, 0, OUTDEV_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.text, c.rect, Style(), c.cut, c.first, c.event);
        EXPECT_EQ(live(), base);
    }
    // The view still draws after holding the empty text: the same text gives
    // the same picture as the first time.
    Run(long_text, {2, 3, 60, tall}, Style());
    const std::vector<std::uint16_t> first = Picture();
    Run(u"Hello", {2, 3, 100, 20}, Style());
    Run(long_text, {2, 3, 60, tall}, Style());
    EXPECT_EQ(Picture(), first);
}

// ---- Soft button ----

TEST_F(TextWidgets, SoftButtonTakesPressesOfItsKeyOnly) {
    const std::u16string label = u"Menu";
    const PANEL_CHILD_ENTRY entry = softbutton_entry(9, 21, U(label), 0xE004);
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    auto* b = Keep<SoftButtonWidget>(ooc_new(&SoftButtonWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
    EXPECT_EQ(b->key, 0xE004);
    EXPECT_EQ(b->base.core.id, 9);
    struct Case {
        std::uint16_t code;
        OocWord type;
        OocWord taken;
        std::vector<std::uint16_t> codes;
    };
    const Case cases[] = {{0xE004, WGT_KEY_PRESS, 1, {SOFTBUTTON_NOTIFY_PRESS}},
                          {0xE004, WGT_KEY_RELEASE, 0, {}},
                          {0xE004, WGT_KEY_LONG, 1, {SOFTBUTTON_NOTIFY_OTHER}},
                          {0xE004 | UI_KEY_OTHER, WGT_KEY_PRESS, 0, {}},
                          {0xE003, WGT_KEY_PRESS, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.type);
        seen_.clear();
        const WGT_KEY_RECORD key{0, 0, c.code};
        EXPECT_EQ(ooc_send(b, WGT_KEY, ooc_ptr(&key), 0, c.type), c.taken);
        EXPECT_EQ(Codes(), c.codes);
    }
    for (std::uint16_t code : {0xE004, 0xE003}) {
        const bool mine = code == 0xE004;
        WGT_KEY_TIMING_REC timing{9, 9, 9};
        EXPECT_EQ(ooc_send2(b, WGT_KEY_TIMING, code, ooc_ptr(&timing)), mine ? 1u : 0u);
        EXPECT_EQ((std::vector<int>{timing.flag, timing.ticks, timing.repeats}),
                  (mine ? std::vector<int>{1, 40, 0} : std::vector<int>{0, 0, 0}));
        std::uint8_t byte = 9;
        std::uint8_t* p = &byte;
        EXPECT_EQ(ooc_send2(b, WGT_KEY_OPTION, code, ooc_ptr(&p)), mine ? 1u : 0u);
        EXPECT_EQ(byte, mine ? 1 : 0);
    }
    // The label is drawn centred through OutDev with the soft-key font.
    const gdi_font_record* soft = nullptr;
    ASSERT_EQ(font_find_by_name("velto_16", "norm", &soft), FONT_FOUND);
    EXPECT_EQ(b->style.current_font, soft);
    const WIDGET_RECT area{0, 100, 60, 28};
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(b, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    ASSERT_GT(r.width, 0);
    EXPECT_EQ(r.x, (60 - r.width) / 2);
    EXPECT_EQ(ooc_send0(b, SOFTBUTTON_GET_ALIGNMENT), 4u);
    ooc_send(b, WGT_EVENT, 0, ooc_ptr(u"Back"), 0);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(ooc_send0(b, SOFTBUTTON_GET_LABEL)), std::u16string(u"Back"));
}

// ---- Label and button ----

TEST_F(TextWidgets, ButtonAlignmentFollowsItsZone) {
    const std::u16string text = u"OK";
    struct Case {
        std::uint16_t zone;
        std::vector<AttrWord> attributes;
        OocWord alignment;
    };
    const std::vector<Case> cases = {{21, {}, 5}, {25, {}, 6}, {3, {}, 4}, {15, {}, 4},
                                     {21, {attr_short(ATTR_TEXT_ALIGN, 1)}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        std::vector<AttrWord> list{0, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(U(text))};
        list.insert(list.end(), c.attributes.begin(), c.attributes.end());
        auto* b = Keep<ButtonWidget>(test_widget_new(ButtonWidget_Class, 4, c.zone, List(list)));
        EXPECT_EQ(widget_attribute(b, ATTR_TEXT_ALIGN), c.alignment);
        // The class's style name is in its lists; the font comes from the pair.
        EXPECT_EQ(reinterpret_cast<const char*>(CoreWidget_GetWord(b, ATTR_TEXT_STYLE)), std::string("bold"));
    }
    // Activation reports 54 and 55 while the button is active.
    auto* b = static_cast<ButtonWidget*>(made_.front());
    seen_.clear();
    EXPECT_EQ(ooc_send0(b, BUTTON_PRESS), 1u);
    EXPECT_EQ(ooc_send0(b, BUTTON_RELEASE), 0u);
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{BUTTON_NOTIFY_PRESS, BUTTON_NOTIFY_RELEASE}));
    ooc_send2(b, WGT_SET_ATTRIBUTE, ATTR_ACTIVE, 0);
    seen_.clear();
    EXPECT_EQ(ooc_send0(b, BUTTON_PRESS), 0u);
    ooc_send0(b, BUTTON_RELEASE);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(TextWidgets, LabelTruncatesAndSpansItsRectangle) {
    const std::u16string text = u"A title much longer than its zone";
    auto* l = Keep<LabelWidget>(test_widget_new(LabelWidget_Class, 5, 15,
                                                List({0, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(U(text)),
                                                      attr_short(ATTR_TEXT_TRUNCATION, 1), attr_short(ATTR_TEXT_ALIGN, 1)})));
    const WIDGET_RECT area{0, 0, 80, 16};
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(l, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    // Line mode (truncation 1): the result spans the rectangle.
    EXPECT_EQ((std::vector<int>{r.x, r.width}), (std::vector<int>{0, 80}));
    EXPECT_GT(r.height, 0);
    EXPECT_EQ(l->end_shown & 1, 0);
    // A short text without truncation reports its own width; with 0xC008 = 0
    // the whole width.
    const std::u16string short_text = u"Hi";
    auto* s = Keep<LabelWidget>(
        test_widget_new(LabelWidget_Class, 6, 15, List({0, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(U(short_text))})));
    const WIDGET_RECT a = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(s, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    EXPECT_EQ(a.width, Width(short_text));
    EXPECT_EQ(s->end_shown & 1, 1);
    ooc_send2(s, WGT_SET_ATTRIBUTE, ATTR_LABEL_FULL_WIDTH, 0);
    EXPECT_EQ(widget_attribute(s, ATTR_LABEL_FULL_WIDTH), 0u);
    const WIDGET_RECT b = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(s, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    EXPECT_EQ(b.width, 80);
}

// A receiver that answers notification 40 (the end shown, the command
// could not move) by asking for the start (command 38).
struct Rewinder {
    const OocClass* cls;
    std::vector<std::uint16_t>* seen;
};
OocWord Rewind(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* rec = reinterpret_cast<UI_EVENT_REC*>(a1);
    static_cast<Rewinder*>(o)->seen->push_back(rec->code);
    if (rec->code == PHONENUM_NOTIFY_AT_END) reinterpret_cast<LABEL_END_REC*>(rec)->command = 38;
    return 0;
}
const OocEvent kRewinderEvents[] = {{PANEL_HANDLE_EVENT, Rewind}, {0, nullptr}};
const OocClass Rewinder_Class = {&Rewinder_Class, &Object_Class, kRewinderEvents, 1, sizeof(Rewinder), "Rewinder"};

TEST_F(TextWidgets, LabelScrollsByLinesAndDrawsAgainWhenTheReceiverAsksForIt) {
    static const std::u16string text = u"one two three four five six seven eight nine ten";
    auto* l = Keep<LabelWidget>(test_widget_new(LabelWidget_Class, 5, 15,
                                                List({0, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(U(text))})));
    std::vector<std::uint16_t> codes;
    Rewinder rewinder{&Rewinder_Class, &codes};
    static_cast<CoreWidget*>(static_cast<void*>(l))->parent = &rewinder;
    const WIDGET_RECT area{0, 0, 60, static_cast<std::uint8_t>(2 * LineHeight() + 2)};
    const auto draw = [&] {
        codes.clear();
        ooc_send(l, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0);
    };
    draw();
    EXPECT_EQ(widget_attribute(l, ATTR_TEXT_SCROLL), 0u);
    // Line by line down to the end: 38 for each move; at the end 37 and
    // 40, which the receiver answers with 38: the label is drawn again at
    // once, back at the start (36, 38).
    std::vector<std::vector<std::uint16_t>> steps;
    for (int i = 0; i < 20; ++i) {
        ooc_send0(l, PHONENUM_LINE_DOWN);
        draw();
        steps.push_back(codes);
        if (std::find(codes.begin(), codes.end(), PHONENUM_NOTIFY_AT_END) != codes.end()) break;
    }
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), (std::vector<std::uint16_t>{PHONENUM_NOTIFY_MOVED}));
    EXPECT_EQ(steps.back(), (std::vector<std::uint16_t>{PHONENUM_NOTIFY_END, PHONENUM_NOTIFY_AT_END,
                                                         PHONENUM_NOTIFY_START, PHONENUM_NOTIFY_MOVED}));
    EXPECT_EQ(widget_attribute(l, ATTR_TEXT_SCROLL), 0u);
}

TEST_F(TextWidgets, LabelInBaseModeDrawsAsAPhoneNumber) {
    const std::u16string text = u"2125551234";
    const WIDGET_RECT area{0, 0, 100, 30};
    const std::vector<AttrWord> number = {0, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(U(text)),
                                          attr_short(ATTR_TEXT_ALIGN, 2), attr_short(ATTR_TEXT_BOTTOM_UP, 1)};
    auto* p = Keep<PhoneNumberWidget>(test_widget_new(PhoneNumberWidget_Class, 7, 0, List(number)));
    Clear();
    ooc_send(p, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0);
    const std::vector<std::uint16_t> expected = Picture();
    std::vector<AttrWord> label = number;
    label.push_back(attr_short(ATTR_LABEL_BASE_MODE, 1));
    auto* l = Keep<LabelWidget>(test_widget_new(LabelWidget_Class, 8, 0, List(label)));
    EXPECT_EQ(widget_attribute(l, ATTR_LABEL_BASE_MODE), 0x10u);
    Clear();
    ooc_send(l, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0);
    EXPECT_EQ(Picture(), expected);
    // Back to label mode: the label's own defaults (alignment 1) again.
    ooc_send2(l, WGT_SET_ATTRIBUTE, ATTR_LABEL_BASE_MODE, 0);
    EXPECT_EQ(widget_attribute(l, ATTR_LABEL_BASE_MODE), 0u);
}

// ---- Text widget ----

TEST_F(TextWidgets, TextWidgetCommandsFontsAndHeight) {
    static const std::u16string text = u"Some words";
    const PANEL_CHILD_ENTRY entry = textwidget_entry(3, 40, U(text), 4);
    const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
    auto* w = Keep<TextWidget>(ooc_new(&TextWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation)));
    EXPECT_EQ(w->style.style_flags, 20);
    EXPECT_EQ(w->style.current_font, font_);
    EXPECT_EQ(ooc_send0(w, TEXTWIDGET_GET_ALIGNMENT), 4u);
    // Command 3 sets the ellipsis-first byte and one cut line.
    ooc_send(w, WGT_EVENT, 3, 5, 0);
    EXPECT_EQ((std::vector<int>{w->cut_lines, w->ellipsis_first}), (std::vector<int>{1, 5}));
    ooc_send(w, WGT_EVENT, 2, 2, 0);
    ooc_send(w, WGT_EVENT, 1, 0x01, 0);
    EXPECT_EQ(w->style.style_flags, 21);
    ooc_send(w, WGT_EVENT, 6, 6, 0);
    EXPECT_EQ(ooc_send0(w, TEXTWIDGET_GET_ALIGNMENT), 6u);
    ooc_send(w, WGT_EVENT, 1, 0, 0);
    ooc_send(w, WGT_EVENT, 2, 0, 0);
    ooc_send(w, WGT_EVENT, 3, 0, 0);
    ooc_send(w, WGT_EVENT, 2, 0, 0);
    // Its draw is OutDev's text run with its style; style bit 0 (set above)
    // inverts the line and the extent takes the rectangle's width.
    const WIDGET_RECT area{4, 4, 120, 40};
    const WIDGET_RECT r = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(w, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    EXPECT_EQ((std::vector<int>{r.x, r.width, r.height}), (std::vector<int>{4, 120, LineHeight()}));
    w->style.style_flags = 20;
    const WIDGET_RECT e = *reinterpret_cast<const WIDGET_RECT*>(ooc_send(w, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0));
    EXPECT_EQ((std::vector<int>{e.x, e.width}), (std::vector<int>{124 - Width(text), Width(text)}));
    // Attribute 0x3006 of 0xFFFF: the name and style attributes (here from
    // the layout's list).
    static_cast<CoreWidget*>(static_cast<void*>(w))->layout_attrs =
        List({0, attr_long(ATTR_TEXT_FONT), reinterpret_cast<AttrWord>("velto_16"), attr_long(ATTR_TEXT_STYLE),
              reinterpret_cast<AttrWord>("norm")});
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT_FONTSPEC, 0xFFFF);
    ooc_send(w, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0);
    const gdi_font_record* big = nullptr;
    ASSERT_EQ(font_find_by_name("velto_16", "norm", &big), FONT_FOUND);
    EXPECT_EQ(w->style.current_font, big);
    EXPECT_EQ(std::string(w->font_name), "velto_16");
    // Without a name attribute the previous pair stays.
    static_cast<CoreWidget*>(static_cast<void*>(w))->layout_attrs = nullptr;
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT_FONTSPEC, 0xFFFF);
    ooc_send(w, WGT_DRAW, ooc_ptr(&area), ooc_ptr(&area), 0);
    EXPECT_EQ(w->style.current_font, big);
    // The height of an empty text is the space glyph's.
    ooc_send2(w, TEXTWIDGET_SET_TEXT, ooc_ptr(u""), 0);
    GDI_GLYPH space{};
    font_get_glyph(big, &space, ' ');
    EXPECT_EQ(ooc_send0(w, TEXTWIDGET_MEASURE_HEIGHT),
              static_cast<OocWord>(big->spacing_above + space.height + big->spacing_below));
}

}  // namespace
