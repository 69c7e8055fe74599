// Presentational attributes on the boxes of elements, as the element
// handlers style them: keywords, colours, pixels, integers, lengths and
// texts, the list types under ol and ul, the alignment a cell takes from
// its row, CSS winning over attributes, and access keys with their labels.
#include <gtest/gtest.h>

#include "rz_xhtml_attributes.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

class Attributes : public xt::XhtmlTest {};

// The properties the attribute table gives the element (nothing else).
std::string Applied(const std::string& body, const std::string& element, int index = 0) {
    Page page("<html><body>" + body + "</body></html>");
    EXPECT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_DOM_Node_t* node = page.Element(element, index);
    EXPECT_NE(node, nullptr) << body;
    if (!node) return "<none>";
    // The box is fresh and outside the page's tree, so it holds just what the table call stores,
    // with nothing from the cascade. It belongs to this function, hence the delete below once
    // Props has made its text.
    RZ_LMgr_Box_t* box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ContainerBox_New(0));
    RZ_XHTML_AttributePropertyTable_ApplyStyles(page.handler(), node, box);
    const std::string out = xt::Props(box);
    RZ_Object_Delete(box);
    return out;
}

// An empty expectation means that the attribute was refused or has no effect on that element: list
// type square applies under ul but not under ol, while under a div the ordered kind a is accepted.
TEST_F(Attributes, TableOfCases) {
    struct Case {
        const char* body;
        // The element need not carry the attribute itself: a td under a row aligned right gets 2
        // from the row, unless its own left gives 1.
        const char* element;
        int index;
        // Entries read property=kind:value, in rising property order. #0f0 doubles each digit to
        // 00FF00; 50% of 255 is 127.5, cut to 7F; 300 is held at 255, so FF; four digits or a
        // digit g refuse the whole colour.
        const char* expected;
    };
    // 134 text-align, 132 list-style-type, 3 float, 16 display, 143
    // vertical-align, 21 border-width, 2 border-style, 52 marquee direction,
    // 51 loop, 136 color, 18 width, 40 colspan, 63 anchor-id.
    const Case cases[] = {
        {"<p align=\"CENTER\">x</p>", "p", 0, "134=12:22"},
        {"<p align=\"justify\">x</p>", "p", 0, ""},
        {"<ol type=\"a\"><li>x</li></ol>", "ol", 0, "132=12:12"},
        {"<ol type=\"A\"><li>x</li></ol>", "ol", 0, "132=12:13"},
        {"<ol type=\"I\"><li>x</li></ol>", "ol", 0, "132=12:11"},
        {"<ol><li type=\"square\">x</li></ol>", "li", 0, ""},
        {"<ul><li type=\"square\">x</li></ul>", "li", 0, "132=12:8"},
        {"<ul><li type=\"a\">x</li></ul>", "li", 0, ""},
        {"<div><li type=\"a\">x</li></div>", "li", 0, "132=12:12"},
        {"<table><tr align=\"right\"><td>x</td></tr></table>", "td", 0, "134=12:2"},
        {"<table><tr align=\"right\"><td align=\"left\">x</td></tr></table>", "td", 0, "134=12:1"},
        {"<img align=\"left\" src=\"a.gif\"/>", "img", 0, "3=12:1 16=12:28"},
        {"<img align=\"bottom\" src=\"a.gif\"/>", "img", 0, "143=12:38"},
        {"<img border=\"2\" src=\"a.gif\"/>", "img", 0, "2=12:55 21=3:2"},
        {"<marquee direction=\"left\">x</marquee>", "marquee", 0, "52=12:97"},
        {"<marquee direction=\"right\">x</marquee>", "marquee", 0, "52=12:96"},
        {"<marquee loop=\"infinite\">x</marquee>", "marquee", 0, "51=12:95"},
        {"<marquee loop=\"3\">x</marquee>", "marquee", 0, "51=1:3"},
        {"<marquee loop=\"-2\">x</marquee>", "marquee", 0, ""},
        {"<font color=\"#0f0\">x</font>", "font", 0, "136=13:00FF00"},
        {"<font color=\"#00FF7f\">x</font>", "font", 0, "136=13:00FF7F"},
        {"<font color=\"#0f0f\">x</font>", "font", 0, ""},
        {"<font color=\"#0g0\">x</font>", "font", 0, ""},
        {"<font color=\"rgb(100%, 0, 50%)\">x</font>", "font", 0, "136=13:FF007F"},
        {"<font color=\"RGB( 300 ,1,2 )trailing\">x</font>", "font", 0, "136=13:FF0102"},
        {"<font color=\"rgb(1,2)\">x</font>", "font", 0, ""},
        {"<font color=\"Teal\">x</font>", "font", 0, "136=13:008080"},
        {"<font color=\"left\">x</font>", "font", 0, ""},
        {"<table width=\"50%\"><tr><td>x</td></tr></table>", "table", 0, "18=11:50.0"},
        {"<table width=\"70\"><tr><td>x</td></tr></table>", "table", 0, "18=3:70"},
        {"<table><tr><td colspan=\"2x\">x</td></tr></table>", "td", 0, ""},
        {"<table><tr><td colspan=\"2\">x</td></tr></table>", "td", 0, "40=1:2"},
        {"<a name=\"x\" id=\"y\">x</a>", "a", 0, "63=15:\"x\""},
        {"<div id=\"y\">x</div>", "div", 0, "63=15:\"y\""},
        {"<hr size=\"7px\"/>", "hr", 0, "17=3:7"},
        {"<hr noshade=\"noshade\"/>", "hr", 0, "58=12:103"},
        {"<br clear=\"all\"/>", "br", 0, "20=12:41"},
    };
    for (const Case& c : cases) EXPECT_EQ(Applied(c.body, c.element, c.index), c.expected) << c.body;
}

TEST_F(Attributes, TheStyleAttributeWinsOverAlign) {
    Page page("<html><body><p align=\"right\" style=\"text-align:left\">x</p><p align=\"right\">y</p></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* tree = page.Tree();
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> aligns;
    // Boxes walks in pre-order, so the values stand in document order, and boxes without a stored
    // text-align add nothing. A list of exactly two therefore also shows that html, body and the
    // text boxes store none. By the table above, 1 is left and 2 is right.
    for (RZ_LMgr_Box_t* box : xt::Boxes(tree)) {
        RZ_LMgr_PropertyValue_t v{};
        if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_TEXT_ALIGN, &v) == RZ_STAT_SUCCESS)
            aligns.push_back(std::to_string(v.value.bits));
    }
    EXPECT_EQ(aligns, (std::vector<std::string>{"1", "2"}));
}

// The label is the title if there is one, else the value, else the word Submit; the type is
// compared without regard to case. A text input still gets its key, but with a null label, and
// without accesskey nothing is stored.
TEST_F(Attributes, ASubmitInputGetsAnAccessKeyLabelledWithItsValue) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"<input type=\"submit\" value=\"Go\" accesskey=\"1\"/>", "43=14:key(Go)"},
        {"<input type=\"SUBMIT\" title=\"T\" value=\"Go\" accesskey=\"1\"/>", "43=14:key(T)"},
        {"<input type=\"submit\" accesskey=\"1\"/>", "43=14:key(Submit)"},
        {"<input type=\"text\" value=\"Go\" accesskey=\"1\"/>", "43=14:key(<null>)"},
        {"<input type=\"submit\" value=\"Go\"/>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Applied(std::string("<form>") + c.input + "</form>", "input"), c.expected) << c.input;
    // A link has no value to take, so its label comes from its content: the text or, in the next
    // check, the alt of an image inside it.
    EXPECT_EQ(Applied("<a href=\"x\" accesskey=\"2\">Next page</a>", "a"), "43=14:key(Next page)");
    EXPECT_EQ(Applied("<a href=\"x\" accesskey=\"2\"><img src=\"n.gif\" alt=\"Next\"/></a>", "a"), "43=14:key(Next)");
}

}  // namespace
