// Text boxes: their display text (white space, case, the drop bits, soft
// hyphens), white-space flags and direction, breaking at words, characters
// and line feeds, measuring, drawing (colour, underline, focus, blinking)
// and the line break box.
#include "layout_fixture.h"

namespace text_test {

namespace {

using namespace lt;

class Texts : public LayoutTest {};

TEST_F(Texts, HelloWorldInSevenCharacters) {
    RZ_LMgr_Box_t* text = Text(u"hello world");
    In(42, {text});
    ASSERT_EQ(Count(root()), 2);
    RZ_LMgr_Box_t* rest = Child(root(), 1);
    ASSERT_TRUE(RZ_Object_IsInstanceOf(rest, &RZ_LMgr_SplitTextBox_Class));
    // The first piece keeps "hello " and drops the space when its line closes.
    EXPECT_EQ(T(text)->length & RZ_LMGR_TEXT_COUNT, 6);
    EXPECT_TRUE(T(text)->length & RZ_LMGR_TEXT_DROP_TRAILING);
    EXPECT_EQ(Shown(text), "hello");
    EXPECT_EQ(Shown(rest), "world");
    EXPECT_EQ(FrameOf(text), "(0,0 30x10)");
    EXPECT_EQ(FrameOf(rest), "(0,11 30x10)");
    EXPECT_EQ(RZ_LMgr_AbstractTextBox_GetStart(T(rest)), 6);
    EXPECT_EQ(RZ_LMgr_AbstractTextBox_GetText(T(rest)), RZ_LMgr_AbstractTextBox_GetText(T(text)));
    // A new formatting starts from the whole text again.
    tree_.dc->area.width = 120;
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(Count(root()), 1);
    EXPECT_EQ(Shown(text), "hello world");
}

TEST_F(Texts, ALongWordAtTheStartOfALineBreaksAtACharacter) {
    RZ_LMgr_Box_t* word = Text(u"abcdefghijklmnopqrst");
    In(48, {word});
    ASSERT_EQ(Count(root()), 3);
    EXPECT_EQ(Shown(word), "abcdefgh");
    EXPECT_EQ(Shown(Child(root(), 1)), "ijklmnop");
    EXPECT_EQ(Shown(Child(root(), 2)), "qrst");
}

TEST_F(Texts, ALongWordInTheMiddleOfALineMovesToTheNextLine) {
    RZ_LMgr_Box_t* first = Text(u"ab ");
    RZ_LMgr_Box_t* word = Text(u"cdefghijkl");
    In(60, {first, word});
    EXPECT_EQ(FrameOf(first), "(0,0 12x10)");  // its trailing space dropped at the line's end
    EXPECT_EQ(FrameOf(word), "(0,11 60x10)");
    EXPECT_EQ(Count(root()), 2);
}

TEST_F(Texts, NoRoomForACharacterTakesTheWholeText) {
    // A flow of 8 pixels whose first line is indented by 4: 4 pixels of room.
    RZ_LMgr_Box_t* text = Text(u"abc");
    RZ_LMgr_Box_t* flow = Px(Px(Flow({text}), RZ_CSS_PROP_WIDTH, 8), RZ_CSS_PROP_TEXT_INDENT, 4);
    In(120, {Block(flow)});
    EXPECT_EQ(Count(flow), 1);
    EXPECT_EQ(FrameOf(text), "(4,0 18x10)");
}

TEST_F(Texts, SoftHyphensBecomeHyphensWhereAPieceEnds) {
    RZ_LMgr_Box_t* text = Text(u"abc\u00ADdefghi");
    In(36, {text});
    ASSERT_EQ(Count(root()), 2);
    EXPECT_EQ(Shown(text), "abc-");
    EXPECT_EQ(Shown(Child(root(), 1)), "defghi");
    // At the very end of the text it stays a soft hyphen.
    RZ_LMgr_Box_t* end = Text(u"ab\u00AD");
    RZ_LMgr_Box_t* flow = Flow({end});
    Add(root(), {Block(flow)});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(Shown(end), "ab?");
}

TEST_F(Texts, DisplayTextCollapsesWhiteSpaceExceptInPre) {
    RZ_LMgr_Box_t* normal = Text(u"  a \t\n b  ");
    RZ_LMgr_Box_t* pre = Text(u"  a \t b");
    RZ_LMgr_Box_t* preFlow = Kw(Flow({pre}), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_PRE);
    Add(root(), {normal, Block(preFlow)});
    RZ_Text_Abstract_t* t = RZ_LMgr_AbstractTextBox_GetDisplayText(T(normal), false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount, 5);  // " a b "
    RZ_Object_Delete(t);
    EXPECT_EQ(T(normal)->length, 5);  // the count is taken on first use
    // The drop bits apply when trimmed.
    T(normal)->length |= RZ_LMGR_TEXT_DROP_LEADING | RZ_LMGR_TEXT_DROP_TRAILING;
    EXPECT_EQ(Shown(normal), "a b");
    T(pre)->length = RZ_LMGR_TEXT_DROP_LEADING | RZ_LMGR_TEXT_DROP_TRAILING;
    EXPECT_EQ(Shown(pre), "  a \t b");
}

TEST_F(Texts, CaseTransformations) {
    struct Case {
        RZ_Uint16 transform;
        std::u16string text;
        const char* shown;
    };
    const Case cases[] = {{RZ_CSS_KW_UPPERCASE, u"hEllo wOrld", "HELLO WORLD"},
                          {RZ_CSS_KW_LOWERCASE, u"hEllo wOrld", "hello world"},
                          {RZ_CSS_KW_CAPITALIZE, u"hEllo world", "Hello World"},
                          {RZ_CSS_KW_NONE, u"hEllo wOrld", "hEllo wOrld"}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* text = Text(c.text);
        RZ_LMgr_Box_t* holder = Kw(Container({text}), RZ_CSS_PROP_TEXT_TRANSFORM, c.transform);
        EXPECT_EQ(Shown(text), c.shown);
        // The text object itself keeps its letters.
        EXPECT_EQ(RZ_Text_GetCharacterAt(RZ_LMgr_AbstractTextBox_GetText(T(text)), 1), static_cast<RZ_Uint32>('E'));
        RZ_Object_Delete(holder);
    }
}

TEST_F(Texts, WhiteSpaceFlagsAndDirection) {
    struct Case {
        std::u16string text;
        bool starts, ends, lineFeed, white;
    };
    const Case cases[] = {{u"", false, false, false, true},     {u" ", false, true, false, true},
                          {u"\n", false, true, true, true},      {u" a", true, false, false, false},
                          {u"a ", false, true, false, false},   {u"  ", true, true, false, true}};
    RZ_LMgr_Box_t* pre = Kw(Flow(), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_PRE);
    Add(root(), {pre});
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* box = Text(c.text);
        Add(pre, {box});
        RZ_Bool s = !c.starts, e = !c.ends, l = !c.lineFeed;
        ASSERT_EQ(RZ_LMgr_AbstractTextBox_GetSpaceFlags(T(box), &s, &e, &l), RZ_STAT_SUCCESS);
        EXPECT_EQ(s, c.starts) << bt::S(c.text);
        EXPECT_EQ(e, c.ends) << bt::S(c.text);
        EXPECT_EQ(l, c.lineFeed) << bt::S(c.text);
        EXPECT_EQ(RZ_LMgr_AbstractTextBox_IsWhiteSpace(T(box)), c.white) << bt::S(c.text);
        RZ_Object_Delete(box);
    }
    ASSERT_EQ(RZ_LMgr_RootBox_Initialize(tree_.root), RZ_STAT_SUCCESS);
    const std::pair<std::u16string, RZ_Uint8> directions[] = {
        {u"   ", RZ_LMGR_DIRECTION_NONE}, {u"abc", 0}, {u"\u05D0\u05D1", 1}, {u" \u0628 x", 1}};
    for (const auto& [text, direction] : directions) {
        RZ_LMgr_Box_t* box = Text(text);
        Add(pre, {box});
        RZ_Uint8 d = 99;
        ASSERT_EQ(RZ_LMgr_AbstractTextBox_GetDirection(T(box), &d), RZ_STAT_SUCCESS);
        EXPECT_EQ(d, direction) << bt::S(text);
        RZ_Object_Delete(box);
    }
}

TEST_F(Texts, TextsAreDrawnInTheirParentsColourAndDecoration) {
    RZ_LMgr_Box_t* plain = Text(u"plain");
    RZ_LMgr_Box_t* red = Text(u"red");
    RZ_LMgr_Box_t* span = Int(Rgb(Container({red}), RZ_CSS_PROP_COLOR, 0xFF0000), RZ_CSS_PROP_TEXT_DECORATION,
                              RZ_CSS_DECORATION_UNDERLINE);
    Layout({plain, span});
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    std::vector<std::string> texts;
    for (const std::string& s : tree_.drawn)
        if (s.rfind("text", 0) == 0) texts.push_back(s);
    const std::vector<std::string> expected = {"text 0,0 \"plain\" 000000 mode 1",
                                               "text 30,0 \"red\" FF0000 mode 1 underline"};
    EXPECT_EQ(texts, expected);
    // The device context is left as it was.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetFont(dc()), nullptr);
}

TEST_F(Texts, AFocusedLinkIsWhiteOnBlue) {
    RZ_LMgr_Box_t* text = Text(u"link");
    RZ_LMgr_Box_t* link = Link({text}, NewHandler());
    Layout({link});
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_, link), RZ_STAT_SUCCESS);
    const std::vector<std::string> expected = {"fill (0,0 24x10) 0000FF", "text 0,0 \"link\" FFFFFF mode 4"};
    EXPECT_EQ(tree_.drawn, expected);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(dc()), 1u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetBackgroundColor(dc()), 0xFFFFFFu);
}

TEST_F(Texts, BlinkingTextIsHiddenWhileTheBlinkPhaseIsOff) {
    RZ_LMgr_Box_t* text = Text(u"blink");
    Layout({Int(Container({text}), RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_DECORATION_BLINK)});
    tree_.root->blinkOff = 1;
    tree_.drawn.clear();
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(text, dc(), false), RZ_STAT_SUCCESS);
    EXPECT_TRUE(tree_.drawn.empty());
    tree_.root->blinkOff = 0;
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(text, dc(), false), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.drawn.size(), 1u);
}

TEST_F(Texts, BreakBoxes) {
    RZ_LMgr_Box_t* br = Break();
    Layout({Text(u"a"), br, Text(u"b")});
    EXPECT_EQ(FrameOf(br), "(6,0 0x10)");
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(br), 8);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(br, 50), RZ_STAT_SUCCESS);
    EXPECT_EQ(br->frame.width, 0);
    tree_.drawn.clear();
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(br, dc(), true), RZ_STAT_SUCCESS);
    EXPECT_TRUE(tree_.drawn.empty());
    // Without a font nothing changes, and the baseline is 1.
    RZ_LMgr_Box_t* lone = Break();
    lone->frame.height = 3;
    EXPECT_EQ(RZ_LMgr_Box_Resize(lone), RZ_STAT_SUCCESS);
    EXPECT_EQ(lone->frame.height, 3);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(lone), 1);
    RZ_Object_Delete(lone);
}

TEST_F(Texts, MeasureTheShownCharacters) {
    RZ_LMgr_Box_t* text = Text(u" two words ");
    Layout({text});
    RZ_LMgr_Size_t size{};
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(text, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 54);  // both ends dropped at the start and end of the line
    EXPECT_EQ(size.height, 10);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(text), 8);
    text->frame.height = 0;
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(text), 0);
}

class PreTexts : public Texts {
protected:
    bool WrapOff() const override { return true; }
};

TEST_F(PreTexts, PreTextBreaksOnlyAfterLineFeeds) {
    RZ_LMgr_Box_t* text = Text(u"a\nb");
    RZ_LMgr_Box_t* flow = Kw(Flow({text}), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_PRE);
    In(120, {Block(flow)});
    ASSERT_EQ(Count(flow), 2);
    EXPECT_EQ(Shown(text), "a\n");
    EXPECT_EQ(Shown(Child(flow, 1)), "b");
    EXPECT_EQ(FrameOf(text), "(0,0 6x10)");
    EXPECT_EQ(FrameOf(Child(flow, 1)), "(0,11 6x10)");
    // A long pre line is not broken with the setting off.
    RZ_LMgr_Box_t* wide = Text(u"a long line that runs past the right edge of the page");
    Add(flow, {wide});
    ASSERT_EQ(Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_GT(wide->frame.width, 120);
}

TEST_F(PreTexts, NowrapIsNeverBroken) {
    RZ_LMgr_Box_t* text = Text(u"no wrap at all here");
    In(60, {Block(Kw(Flow({text}), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_NOWRAP))});
    EXPECT_EQ(Count(Child(root(), 0)), 1);
    EXPECT_EQ(text->frame.width, 19 * 6);
}

TEST_F(Texts, NowrapWrapsWithTheSettingOnOutsideMarquees) {
    RZ_LMgr_Box_t* text = Text(u"no wrap at all here");
    RZ_LMgr_Box_t* flow = Kw(Flow({text}), RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_KW_NOWRAP);
    In(60, {Block(flow)});
    EXPECT_GT(Count(flow), 1);
    EXPECT_LE(text->frame.width, 60);
}

}  // namespace

}  // namespace text_test
