// The rule box: its size, the engraved or solid bar with its colours and
// alignment, and a rule with nothing to draw.
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace rule_test {

namespace {

using namespace lt;

class Rules : public LayoutTest {
protected:
    RZ_LMgr_Box_t* Rule() { return reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_RuleBox_New()); }
    // A rule as a block in a flow 100 pixels wide, drawn alone.
    std::vector<std::string> Draw(RZ_LMgr_Box_t* rule) {
        Layout({Block(Px(Flow({Block(rule)}), RZ_CSS_PROP_WIDTH, 100))});
        tree_.drawn.clear();
        status_ = RZ_LMgr_Box_DrawBox(rule, dc(), false);
        return tree_.drawn;
    }
    RZ_Status_t status_ = RZ_STAT_SUCCESS;
};

TEST_F(Rules, AnEngravedBarTheWidthOfItsFlow) {
    RZ_LMgr_Box_t* rule = Rule();
    const std::vector<std::string> drawn = Draw(rule);
    EXPECT_EQ(status_, RZ_STAT_SUCCESS);
    EXPECT_EQ(FrameOf(rule), "(0,0 100x2)");
    // Light bottom and right edges, then dark left and top edges over them.
    const std::vector<std::string> expected = {"line 0,1 99,1 99,0 BBBBBB", "line 0,1 0,0 99,0 555555"};
    EXPECT_EQ(drawn, expected);
    // The device context is left as it was.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(dc()), 0u);
    EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(dc()), 1u);
}

TEST_F(Rules, WidthHeightAndAlignment) {
    struct Case {
        RZ_Int32 width;  // -1: none
        RZ_Uint16 align;
        RZ_Int32 height;  // -1: none
        const char* light;
    };
    const Case cases[] = {{50, RZ_CSS_KW_CENTER, -1, "line 25,1 74,1 74,0 BBBBBB"},
                          {50, RZ_CSS_KW_RIGHT, -1, "line 50,1 99,1 99,0 BBBBBB"},
                          {50, RZ_CSS_KW_LEFT, -1, "line 0,1 49,1 49,0 BBBBBB"},
                          {200, RZ_CSS_KW_CENTER, -1, "line 0,1 99,1 99,0 BBBBBB"},
                          {-1, RZ_CSS_KW_CENTER, 5, "line 0,4 99,4 99,0 BBBBBB"},
                          {-1, RZ_CSS_KW_LEFT, 1, "line 0,0 99,0 99,0 BBBBBB"}};
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* rule = Rule();
        if (c.width >= 0) Px(rule, RZ_CSS_PROP_WIDTH, c.width);
        if (c.height >= 0) Px(rule, RZ_CSS_PROP_HEIGHT, c.height);
        Kw(rule, RZ_CSS_PROP_TEXT_ALIGN, c.align);
        const std::vector<std::string> drawn = Draw(rule);
        ASSERT_EQ(drawn.size(), 2u) << c.width;
        EXPECT_EQ(drawn[0], c.light) << c.width << " " << c.height;
        // The frame is the flow's width whatever the bar's.
        EXPECT_EQ(rule->frame.width, 100);
        EXPECT_EQ(rule->frame.height, c.height >= 0 ? c.height : 2);
        RZ_Object_Delete(Child(root(), 0));
    }
}

TEST_F(Rules, NoshadeIsASolidBarInTheBackgroundColour) {
    RZ_LMgr_Box_t* rule = Kw(Rule(), RZ_CSS_PROP_XYZ_NOSHADE, RZ_CSS_KW_TRUE);
    std::vector<std::string> drawn = Draw(rule);
    // Without a background colour: black.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "fill (0,0 100x2) 000000");
    RZ_Object_Delete(Child(root(), 0));
    rule = Rgb(Kw(Rule(), RZ_CSS_PROP_XYZ_NOSHADE, RZ_CSS_KW_TRUE), RZ_CSS_PROP_BACKGROUND_COLOR, 0x808080);
    drawn = Draw(rule);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "fill (0,0 100x2) 808080");
    // The colours are restored.
    EXPECT_EQ(RZ_GDI_DeviceContext_GetBackgroundColor(dc()), 0xFFFFFFu);
}

TEST_F(Rules, AColourPaintsAllFourEdges) {
    RZ_LMgr_Box_t* rule = Rgb(Rule(), RZ_CSS_PROP_COLOR, 0xFF0000);
    const std::vector<std::string> expected = {"line 0,1 99,1 99,0 FF0000", "line 0,1 0,0 99,0 FF0000"};
    EXPECT_EQ(Draw(rule), expected);
}

TEST_F(Rules, NothingToDrawIsAFailureOfTheDrawOnly) {
    RZ_LMgr_Box_t* rule = Rgb(Px(Rule(), RZ_CSS_PROP_HEIGHT, 0), RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    const std::vector<std::string> drawn = Draw(rule);
    EXPECT_EQ(status_, RZ_STAT_FAILURE);
    EXPECT_EQ(rule->frame.height, 0);
    for (const std::string& s : drawn) EXPECT_EQ(s.rfind("line", 0), std::string::npos) << s;
    RZ_Object_Delete(Child(root(), 0));
    // A rule of width 0 between two texts: the draw fails, the page is
    // drawn whole.
    RZ_LMgr_Box_t* thin = Px(Rule(), RZ_CSS_PROP_WIDTH, 0);
    RZ_LMgr_Box_t* after = Text(u"after");
    Layout({Block(Flow({Text(u"before")})), Block(thin), Block(Flow({after}))});
    tree_.drawn.clear();
    EXPECT_EQ(RZ_LMgr_Box_DrawBox(thin, dc(), false), RZ_STAT_FAILURE);
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    ASSERT_EQ(tree_.drawn.size(), 2u);
    EXPECT_NE(tree_.drawn[1].find("\"after\""), std::string::npos);
    // From the record as well.
    tree_.drawn.clear();
    ASSERT_EQ(Render(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(tree_.drawn.size(), 2u);
}

TEST_F(Rules, MarginsDoNotMoveARuleAndItAlwaysFits) {
    RZ_LMgr_Box_t* rule = Px(Rule(), RZ_CSS_PROP_MARGIN_LEFT, 10);
    Draw(rule);
    EXPECT_EQ(rule->frame.x, 0);
    EXPECT_EQ(rule->frame.width, 100);
    EXPECT_EQ(RZ_LMgr_Box_Constrain(rule, 37), RZ_STAT_SUCCESS);
    EXPECT_EQ(rule->frame.width, 37);
    EXPECT_FALSE(RZ_LMgr_Box_HasFixedContentSize(rule));
}

}  // namespace

}  // namespace rule_test
