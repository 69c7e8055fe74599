// A card's boxes as the content handler builds them when its deck arrives
// through the document root: element ids, the refused table cell, carried
// paragraph modes, regular tables and their column alignment, input boxes,
// access keys and the do elements of the template after the card's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "box_test_support.h"
#include "rz_css_property.h"
#include "rz_fbox_input.h"
#include "rz_lmgr_visitor.h"
#include "rz_wml1x_display.h"
#include "wml1x_test_support.h"

namespace handlerboxes_test {

namespace {

using bxt::Child;
using bxt::ChildCount;
using bxt::Id;
using bxt::Prop;
using bxt::Shape;

constexpr RZ_Uint8 kInt = RZ_CSS_ValueType_Integer;
constexpr RZ_Uint8 kToken = RZ_CSS_ValueType_Token;

const std::string kUrl = "http://example.test/deck.wml";

class WmlHandlerBoxes : public w1t::Wml1xTest {
protected:
    // The card's root box after the deck (text unless `compiled`) opened.
    RZ_LMgr_Box_t* Show(const std::string& card, bool compiled = false) {
        const std::string wml = "<wml>" + card + "</wml>";
        // Each deck at a URL of its own (a URL of the deck shown is a jump
        // inside it).
        const std::string url = kUrl + "?" + std::to_string(++decks_);
        // Both forms start from the same markup, so a test that runs with false and then true
        // compares text parsing with compiled decoding of one deck. A null result means that Open
        // gave no handler.
        RZ_Wml1x_ContentHandler_t* ch =
            compiled ? Open(url, w1t::Compile(w1t::WmlDocument(wml)), w1t::kWmlc) : Open(url, wml, w1t::kWmlText);
        return ch ? ch->super.super.boxTree : nullptr;
    }
    int decks_ = 0;
};

TEST_F(WmlHandlerBoxes, ElementIdsCountEveryElementAndEveryEndOfAContainer) {
    for (const bool compiled : {false, true}) {
        // Ids run in document order from 0 at the first paragraph, so the card itself takes none:
        // p 0, its text 1, the end of p 2, the second p 3, its text 4. Text and compiled decks
        // must count alike.
        RZ_LMgr_Box_t* root = Show("<card><p>one</p><p>two</p></card>", compiled);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Shape(root), "flow[flow['one'] flow['two']]");
        EXPECT_EQ(Id(Child(root, 0)), 0) << compiled;
        EXPECT_EQ(Id(Child(Child(root, 0), 0)), 1) << compiled;
        EXPECT_EQ(Id(Child(root, 1)), 3) << compiled;
        EXPECT_EQ(Id(Child(Child(root, 1), 0)), 4) << compiled;
    }
}

// The deck is driven by hand and not through Show, because the test needs the status that
// initialize returns as well as the boxes left behind. The history entry is pushed and the handler
// made the root's page before initialize runs.
TEST_F(WmlHandlerBoxes, ATableCellDirectlyInATableStopsTheCard) {
    // The handler of the deck's response, as the root makes it.
    const std::string url = kUrl + "?cell";
    RZ_Text_Abstract_t* text = w1t::NewText(url);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    ht::LoaderAnswer answer;
    answer.body = "<wml><card><table columns=\"1\"><td>x</td></table><p>after</p></card></wml>";
    answer.contentType = w1t::kWmlText;
    answer.contentTypeText = "text/vnd.wap.wml";
    RZ_HED_UrlResponse_t* response = ht::NewResponse(url, answer);
    ASSERT_EQ(hr::PushEntry(root_, request, response), RZ_STAT_SUCCESS);
    auto* ch = static_cast<RZ_Wml1x_ContentHandler_t*>(
        RZ_Object_New(&RZ_Wml1x_ContentHandler_Class, &root_->super, request));
    ASSERT_NE(ch, nullptr);
    hr::SetPage(root_, &ch->super.super);
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(ch);
    EXPECT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response), RZ_STAT_WML_BAD_DECK);
    // The table opened before the refusal stays in the tree, but without a row, and the paragraph
    // after it is not built.
    EXPECT_EQ(Shape(ch->super.super.boxTree), "flow[table]") << "nothing after the refused cell";
    hr::SetPage(root_, nullptr);
}

TEST_F(WmlHandlerBoxes, TheTablesOfACard) {
    struct Case {
        const char* table;
        const char* shape;
        RZ_Int32 align[3];  // text-align of the first row's cells
    };
    // Rows are fitted to the column count. With two columns the row of a alone gets a second cell
    // holding '~', and the row d, e, f puts f into the last cell after e, with '~' between. A
    // count of -1 gives one cell for the whole row. Capital C aligns as 22 and R as 2, while L and
    // the lower-case letters leave the -1 of a table without align.
    const Case cases[] = {
        {"<table columns=\"2\"><tr><td>a</td></tr><tr><td>b</td><td>c</td></tr>"
         "<tr><td>d</td><td>e</td><td>f</td></tr></table>",
         "table[tr[td['a'] td['~']] tr[td['b'] td['c']] tr[td['d'] td['e' '~' 'f']]]",
         {-1, -1, -1}},
        {"<table columns=\"3\" align=\"LCR\"><tr><td>a</td><td>b</td><td>c</td></tr></table>",
         "table[tr[td['a'] td['b'] td['c']]]", {-1, 22, 2}},
        {"<table columns=\"3\" align=\"lcr\"><tr><td>a</td><td>b</td><td>c</td></tr></table>",
         "table[tr[td['a'] td['b'] td['c']]]", {-1, -1, -1}},
        {"<table columns=\"-1\"><tr><td>a</td><td>b</td></tr></table>", "table[tr[td['a' '~' 'b']]]",
         {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        RZ_LMgr_Box_t* root = Show(std::string("<card><p>") + c.table + "</p></card>");
        ASSERT_NE(root, nullptr) << c.table;
        RZ_LMgr_Box_t* table = Child(Child(root, 0), 0);
        EXPECT_EQ(Shape(table), c.shape) << c.table;
        RZ_LMgr_Box_t* row = Child(table, 0);
        // align has three entries, so the first row of a case may have three cells at most.
        for (RZ_Uint16 i = 0; i < ChildCount(row); ++i)
            EXPECT_EQ(Prop(Child(row, i), RZ_CSS_PROP_TEXT_ALIGN, kToken), c.align[i]) << c.table << " cell " << i;
    }
}

TEST_F(WmlHandlerBoxes, ParagraphModesCarryFromParagraphToParagraph) {
    RZ_LMgr_Box_t* root =
        Show("<card><p mode=\"nowrap\">a</p><p>b</p><p mode=\"wrap\">c</p><p align=\"right\">d</p></card>");
    ASSERT_NE(root, nullptr);
    // The nowrap of a (47) holds for b, which names no mode, until the wrap of c (3), which then
    // holds for d. The align of d changes its alignment from 1 to 2 and leaves the carried mode
    // alone.
    const RZ_Int32 whiteSpace[] = {47, 47, 3, 3};
    const RZ_Int32 align[] = {1, 1, 1, 2};
    ASSERT_EQ(ChildCount(root), 4);
    for (RZ_Uint16 i = 0; i < 4; ++i) {
        EXPECT_EQ(Prop(Child(root, i), RZ_CSS_PROP_WHITE_SPACE, kToken), whiteSpace[i]) << i;
        EXPECT_EQ(Prop(Child(root, i), RZ_CSS_PROP_TEXT_ALIGN, kToken), align[i]) << i;
    }
}

TEST_F(WmlHandlerBoxes, InputsAccessKeysAndTheTemplatesDoElements) {
    RZ_LMgr_Box_t* root = Show(
        "<template><do type=\"help\"><go href=\"#x\"/></do></template>"
        "<card><do type=\"accept\"><go href=\"#x\"/></do><p><input name=\"n\" tabindex=\"-3\"/>"
        "<a href=\"#x\" accesskey=\"5\">five</a><a href=\"#x\" accesskey=\"*\">star</a>"
        "<a href=\"#x\" accesskey=\"q\">letter</a></p></card><card id=\"x\"><p>x</p></card>");
    ASSERT_NE(root, nullptr);
    // do 0, p 1, input 2, a 3, text 4, end 5, a 6, ..., the template's do last.
    EXPECT_EQ(Shape(root), "flow[box flow[input br ' ' link['five'] ' ' link['star'] ' ' link['letter']] box]");
    EXPECT_EQ(Id(Child(root, 0)), 0);
    // The two other links take 6 to 8 and 9 to 11 and the end of p takes 12, which leaves 13. The
    // go inside a do takes no id, or p would not be 1.
    EXPECT_EQ(Id(Child(root, 2)), 13) << "the template's do after the card's elements";
    RZ_LMgr_Box_t* p = Child(root, 1);
    auto* input = reinterpret_cast<RZ_FBox_InputBox_t*>(Child(p, 0));
    // Without a size attribute the input gets 8 columns, and its negative tabindex reads back as
    // 0.
    EXPECT_EQ(input->columns, 8);
    EXPECT_EQ(Prop(Child(p, 0), RZ_WML1X_PROP_TAB_INDEX, kInt), 0);
    EXPECT_EQ(Id(Child(p, 0)), 2);

    // link is an index among the paragraph's children, where br and the spaces count too: the
    // input is 0 and the links are 3, 5 and 7. kept tells whether the access key is stored at all,
    // fires whether the press matches it.
    struct Key {
        RZ_Uint16 link;
        RZ_Uint32 press;
        bool kept;
        bool fires;
    };
    // The star is stored, yet a press of '*' does not match it. The letter is not stored, so its
    // fires is not read.
    const Key keys[] = {{3, '5', true, true}, {5, '*', true, false}, {7, 'q', false, false}};
    for (const Key& k : keys) {
        RZ_LMgr_PropertyValue_t value{};
        const bool kept =
            RZ_LMgr_Box_GetStoredProperty(Child(p, k.link), RZ_CSS_PROP_WAP_ACCESSKEY, &value) == RZ_STAT_SUCCESS;
        EXPECT_EQ(kept, k.kept) << static_cast<char>(k.press);
        if (kept)
            EXPECT_EQ(RZ_LMgr_AccessKey_Matches(static_cast<RZ_LMgr_AccessKey_t*>(value.value.object), k.press, false),
                      k.fires)
                << static_cast<char>(k.press);
    }
}

}  // namespace

}  // namespace handlerboxes_test
