// Element handlers: style sheets from link elements and xml-stylesheet
// instructions by type, rel, media and alternate; style elements; text
// where it makes no boxes; the precedence of the style attribute; what box
// each text element makes by its display and float (none, inline, block,
// floating, marquee), rules that are dropped, quotations and line breaks.
#include <gtest/gtest.h>

#include <sstream>

#include "xhtml_test_support.h"

namespace {

using xt::Page;

class Elements : public xt::XhtmlTest {};

std::string Dump(const std::string& body) {
    Page page("<html><body>" + body + "</body></html>");
    EXPECT_EQ(page.status(), RZ_STAT_SUCCESS) << body;
    return page.Dump();
}

TEST_F(Elements, LinkedSheetsByRelTypeAndMedia) {
    struct Case {
        const char* link;
        // The media list is split at commas, one match is enough, and case does not matter:
        // "print, handheld" and ALL load, print alone and screens do not. A missing type or media
        // does not stop the sheet, but text/plain, an alternate rel or a missing href does.
        bool loads;
    };
    const Case cases[] = {
        {"<link rel=\"stylesheet\" type=\"text/css\" media=\"print, handheld\" href=\"a.css\"/>", true},
        {"<link rel=\"stylesheet\" type=\"text/css\" media=\"print\" href=\"a.css\"/>", false},
        {"<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"a.css\"/>", false},
        {"<link rel=\"StyleSheet\" href=\"a.css\"/>", true},
        {"<link rel=\"stylesheet\" type=\"text/plain\" href=\"a.css\"/>", false},
        {"<link rel=\"stylesheet\" media=\"ALL\" href=\"a.css\"/>", true},
        {"<link rel=\"stylesheet\" media=\"screens\" href=\"a.css\"/>", false},
        {"<link rel=\"stylesheet\"/>", false},
    };
    for (const Case& c : cases) {
        Page page(std::string("<html><head>") + c.link + "</head><body>x</body></html>");
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        EXPECT_EQ(page.Loads(), c.loads ? std::vector<std::string>{"http://example.test/dir/a.css 7"}
                                        : std::vector<std::string>{})
            << c.link;
    }
}

TEST_F(Elements, XmlStylesheetInstructionsAndTheirAlternateMark) {
    struct Case {
        const char* instruction;
        // Unlike a link element, an instruction without a type is refused. The alternate mark
        // blocks the sheet when it is yes; no and a missing mark both let it load.
        bool loads;
    };
    const Case cases[] = {
        {"<?xml-stylesheet type=\"text/css\" href=\"s.css\" alternate=\"yes\"?>", false},
        {"<?xml-stylesheet type=\"text/css\" href=\"s.css\" alternate=\"no\"?>", true},
        {"<?xml-stylesheet type=\"text/css\" href=\"s.css\"?>", true},
        {"<?xml-stylesheet type=\"text/xsl\" href=\"s.css\"?>", false},
        {"<?xml-stylesheet href=\"s.css\"?>", false},
        {"<?xml-stylesheet type=\"text/css\" media=\"print\" href=\"s.css\"?>", false},
    };
    for (const Case& c : cases) {
        Page page(std::string(c.instruction) + "<html><body>x</body></html>");
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        EXPECT_EQ(page.Loads(), c.loads ? std::vector<std::string>{"http://example.test/dir/s.css 7"}
                                        : std::vector<std::string>{})
            << c.instruction;
    }
}

// The dump below html and body (their two flow boxes), one level less
// indented.
std::string Inner(const std::string& body) {
    const std::string dump = Dump(body);
    // These two lines are the flow boxes of html and body. Any other beginning returns the whole
    // dump behind a marker, which matches no expectation and shows what came instead.
    const std::string head = "LRFLOW_BOX [(0,0)-(0,0), @]\n    LRFLOW_BOX [(0,0)-(0,0), @]\n";
    if (dump.compare(0, head.size(), head) != 0) return "unexpected top:\n" + dump;
    std::string out;
    std::istringstream lines(dump.substr(head.size()));
    // Two levels of four spaces are cut from each line. The min matters because substr throws when
    // its start lies past the end of a short line.
    for (std::string line; std::getline(lines, line);) out += line.substr(std::min<std::size_t>(8, line.size())) + "\n";
    return out;
}

TEST_F(Elements, BoxesByDisplayAndFloat) {
    struct Case {
        const char* body;
        // Empty where no box is made, as for a rule of width or size 0. With display none a span
        // goes together with its b child, yet a br keeps its break box. A fieldset adds no box of
        // its own, and q puts its quotes in text boxes around the content.
        const char* boxes;
    };
    const Case cases[] = {
        {"<span style=\"display:none\">x<b>y</b></span>z", "TEXT_BOX [(0,0)-(0,0), \"z\"]\n"},
        {"<p style=\"display:inline\">x</p>", "CONTAINER_BOX [(0,0)-(0,0), @]\n    TEXT_BOX [(0,0)-(0,0), \"x\"]\n"},
        {"<span style=\"float:left\">x</span>", "LRFLOW_BOX [(0,0)-(0,0), @]\n    TEXT_BOX [(0,0)-(0,0), \"x\"]\n"},
        {"<marquee>m</marquee>",
         "LRFLOW_BOX [(0,0)-(0,0), @]\n    MARQUEE_BOX [(0,0)-(0,0), @]\n        TEXT_BOX [(0,0)-(0,0), \"m\"]\n"},
        {"<hr width=\"0\"/><hr style=\"width:0%\"/><hr size=\"0\"/>", ""},
        {"<hr/>", "RULE_BOX [(0,0)-(0,0), @]\n"},
        {"<q>a</q>",
         "CONTAINER_BOX [(0,0)-(0,0), @]\n    TEXT_BOX [(0,0)-(0,0), \"\"\"]\n    TEXT_BOX [(0,0)-(0,0), \"a\"]\n"
         "    TEXT_BOX [(0,0)-(0,0), \"\"\"]\n"},
        {"a<br style=\"display:none\"/>b",
         "TEXT_BOX [(0,0)-(0,0), \"a\"]\nBREAK_BOX [(0,0)-(0,0), @]\nTEXT_BOX [(0,0)-(0,0), \"b\"]\n"},
        {"<fieldset>f</fieldset>", "TEXT_BOX [(0,0)-(0,0), \"f\"]\n"},
        // The comment goes with the conversion; the text around it is one.
        {"a<!-- c -->b", "TEXT_BOX [(0,0)-(0,0), \"ab\"]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Inner(c.body), c.boxes) << c.body;
}

TEST_F(Elements, AMarqueeIsAHiddenFlowAroundANonWrappingMarqueeBox) {
    Page page("<html><body><marquee loop=\"3\">m</marquee></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* marquee = nullptr;
    for (RZ_LMgr_Box_t* box : xt::Boxes(page.Tree()))
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_MarqueeBox_Class)) marquee = box;
    ASSERT_NE(marquee, nullptr);
    // display block, white-space nowrap, border-width and padding 0 px.
    EXPECT_EQ(xt::Props(marquee), "5=3:0 16=12:28 21=3:0 139=12:47");
    // The marquee element makes two boxes. The outer flow carries overflow and the loop count; the
    // exact property list above shows that the inner box holds neither.
    RZ_LMgr_Box_t* flow = reinterpret_cast<RZ_LMgr_Box_t*>(marquee->parent);
    RZ_LMgr_PropertyValue_t v{};
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(flow, RZ_CSS_PROP_OVERFLOW, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.bits, RZ_CSS_KW_HIDDEN);
    // v still holds the last answer, so the ASSERT must stop the test before a stale value is
    // read. The count is a number and is read from integer, not from bits as the keyword was.
    ASSERT_EQ(RZ_LMgr_Box_GetStoredProperty(flow, RZ_CSS_PROP_WAP_MARQUEE_LOOP, &v), RZ_STAT_SUCCESS);
    EXPECT_EQ(v.value.integer, 3);
}

TEST_F(Elements, QuotesFromTheImodeQuotesProperty) {
    // The bytes AB and BB are Latin-1 in the page and come out of the dump as UTF-8. The first
    // character of the property opens the quotation and the second closes it.
    EXPECT_EQ(Inner("<q style=\"-xyz-imode-quotes: '\xAB\xBB'\">a</q>"),
              "CONTAINER_BOX [(0,0)-(0,0), @]\n    TEXT_BOX [(0,0)-(0,0), \"\u00AB\"]\n    TEXT_BOX [(0,0)-(0,0), \"a\"]\n"
              "    TEXT_BOX [(0,0)-(0,0), \"\u00BB\"]\n");
}

TEST_F(Elements, TextInHeadMakesNoBoxes) {
    Page page("<html><head>stray<title>t</title></head><body>b</body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    const std::string dump = page.Dump();
    EXPECT_EQ(dump.find("stray"), std::string::npos) << dump;
    // An empty dump would pass the check before this one, so the body's text must be seen to be
    // there.
    EXPECT_NE(dump.find("\"b\""), std::string::npos) << dump;
}

TEST_F(Elements, TheStyleAttributeWinsOverASheetRuleUnlessImportant) {
    Page page("<html><head><style>p { color: red } p.i { color: green !important }</style></head><body>"
              "<p style=\"color: blue\" id=\"a\">a</p><p id=\"b\">b</p>"
              "<p class=\"i\" style=\"color: blue\" id=\"c\">c</p></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* tree = page.Tree();
    auto colour = [&](const char* id) {
        RZ_LMgr_Box_t* box = xt::BoxWithId(tree, id);
        RZ_LMgr_PropertyValue_t v{};
        // -1 stands for no such box or no stored colour; it cannot be mistaken for one of the
        // expected colours, which are 0xRRGGBB and not negative.
        if (!box || RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_COLOR, &v) != RZ_STAT_SUCCESS) return -1;
        return static_cast<int>(v.value.bits);
    };
    EXPECT_EQ(colour("a"), 0x0000FF);
    EXPECT_EQ(colour("b"), 0xFF0000);
    // From weakest to strongest come the sheet rule, the style attribute and the rule marked
    // important: a is blue over red, b has just the rule's red, c keeps green against its own
    // blue.
    EXPECT_EQ(colour("c"), 0x008000);
}

TEST_F(Elements, EntitiesInTextAndAttributesAreReplaced) {
    // Decimal 65 is A, and hexadecimal 42 is 66, B. An unknown name stays as written, with its
    // ampersand and semicolon. One text box is expected, so references must not split the text.
    EXPECT_EQ(Inner("a&amp;b&nbsp;&euro;&#65;&#x42;&bogus;"),
              "TEXT_BOX [(0,0)-(0,0), \"a&b\u00A0\u20ACAB&bogus;\"]\n");
}

}  // namespace
