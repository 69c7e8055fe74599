// The style-sheet grammar: the selector and import events of whole sheets
// (rule sets, selector lists, at-rules, media, the import section, broken
// constructs), and the operations the matcher and the declaration handling
// use on stored text (simple selectors, conditions, declarations, values).
#include <gtest/gtest.h>

#include "css_test_support.h"

namespace {

using ct::ParseEvents;
using Events = std::vector<std::string>;

class CssParser : public ct::CssTest {};

TEST_F(CssParser, EventsOfWholeSheets) {
    struct Case {
        const char* sheet;
        Events events;
    };
    const Case cases[] = {
        {"p.x { color: red }", {"selector p.x | p | 11"}},
        {"h1, #top .a, ul li:focus, a[href=x] {}",
         {"selector h1 | h1 | 1", "selector #top .a | - | 110", "selector ul li:focus | li | 12",
          "selector a[href=x] | a | 11"}},
        // The child combinator is no part of the grammar: the whole rule set
        // goes, its other selectors with it.
        {"p, div > a { color: red } em { x: y }", {"selector em | em | 1"}},
        {"a + b {} i {}", {"selector i | i | 1"}},
        {"@import \"a.css\"; @import url(b.css) print; @import 'c.css' handheld, print; p {}",
         {"import a.css", "import c.css", "selector p | p | 1"}},
        // An import after the first rule set is skipped.
        {"p {} @import \"late.css\"; q {}", {"selector p | p | 1", "selector q | q | 1"}},
        {"@media screen { p {} q.r {} } @media print { s {} } t {}",
         {"selector p | p | 1", "selector q.r | q | 11", "selector t | t | 1"}},
        {"@media all, tv { p {} }", {"selector p | p | 1"}},
        // A failing rule set fails its media rule: what came before stays.
        {"@media handheld { p {} a > b {} q {} } r {}", {"selector p | p | 1", "selector r | r | 1"}},
        {"@page { margin: 0 } @font-face { src: url(x) } p {}", {"selector p | p | 1"}},
        // Declarations are validated, not stored: a bad one keeps the rule.
        {"p { color: red;; margin: 0 } q { ; color: red } r {}",
         {"selector p | p | 1", "selector q | q | 1", "selector r | r | 1"}},
        {"a[type=\"x y\"], b[type=z], c[type] {} d {}", {"selector d | d | 1"}},
        {"a[type=\"x y\"], b[type = z] {}", {"selector a[type=\"x y\"] | a | 11", "selector b[type = z] | b | 11"}},
        // "link" matches as a prefix, and what remains is no condition.
        {"a:linked {} a:link {}", {"selector a:link | a | 11"}},
        {"a:hover {} :first-child {} a::before {} b {}", {"selector b | b | 1"}},
        {"* {} *|p {} ns|q {} |r {} *.s {}",
         {"selector * | - | 0", "selector *|p | p | 1", "selector ns|q | q | 1", "selector |r | r | 1",
          "selector *.s | - | 10"}},
        {"<!-- p {} --> q {}", {"selector p | p | 1", "selector q | q | 1"}},
        // A lone "<" ends the sheet there.
        {"p {} < q {} r {}", {"selector p | p | 1"}},
        // A "!" that is no !important ends it too.
        {"p { color: red !ie } q {}", {"selector p | p | 1"}},
        {"p { color: red !ie ; } q {}", {"selector p | p | 1"}},
        // An @charset first is skipped to its semicolon; after white space it
        // is an at-rule of the rule section, skipped all the same.
        {"@charset \"x\"; p {}", {"selector p | p | 1"}},
        {" @charset \"x\"; p {}", {"selector p | p | 1"}},
        {"p { color: red } }", {"selector p | p | 1"}},
        {"#1a, #-b {}", {"selector #1a | - | 100", "selector #-b | - | 100"}},
    };
    for (const Case& c : cases) {
        RZ_Status_t status = 99;
        EXPECT_EQ(ParseEvents(c.sheet, &status), c.events) << c.sheet;
        EXPECT_EQ(status, RZ_STAT_SUCCESS) << c.sheet;
    }
    RZ_Status_t status = 99;
    ParseEvents("", &status);
    EXPECT_EQ(status, RZ_STAT_FAILURE);
}

TEST_F(CssParser, SimpleSelectorsAndConditions) {
    ct::Parser p("ns|div#a.b[c='d'] :focus,x{");
    RZ_CSS_SimpleSelector_t simple{};
    ASSERT_EQ(RZ_CSS_TextParser_ReadSimpleSelector(&p.parser, &simple), RZ_STAT_CSS_MORE);
    EXPECT_EQ(p.Token(simple.namespacePrefix), "ns");
    EXPECT_EQ(p.Token(simple.elementName), "div");
    EXPECT_EQ(simple.specificity, 121u);
    ASSERT_NE(simple.conditions, nullptr);
    EXPECT_EQ(simple.conditions - p.bytes.data(), 6);
    ASSERT_EQ(RZ_CSS_TextParser_ReadSimpleSelector(&p.parser, &simple), RZ_STAT_CSS_MORE);
    EXPECT_EQ(simple.specificity, 10u);
    EXPECT_TRUE(RZ_CSS_Token_IsEmpty(&simple.elementName));
    EXPECT_EQ(RZ_CSS_TextParser_ReadSimpleSelector(&p.parser, &simple), RZ_STAT_CSS_DONE);

    ct::Parser conditions("#a.b[c=\"d\"]:visited :x");
    RZ_Uint8 type = 0;
    RZ_CSS_Token_t v1{}, v2{};
    const struct {
        RZ_Uint8 type;
        const char* value1;
        const char* value2;
    } expected[] = {{1, "a", ""}, {2, "b", ""}, {3, "c", "d"}, {19, "", ""}};
    for (const auto& e : expected) {
        v1 = v2 = RZ_CSS_Token_t{};
        ASSERT_EQ(RZ_CSS_TextParser_ParseCondition(&conditions.parser, &type, &v1, &v2), RZ_STAT_CSS_MORE);
        EXPECT_EQ(type, e.type);
        if (e.value1[0]) EXPECT_EQ(conditions.Token(v1), e.value1);
        if (e.value2[0]) EXPECT_EQ(conditions.Token(v2), e.value2);
    }
    EXPECT_EQ(RZ_CSS_TextParser_ParseCondition(&conditions.parser, &type, &v1, &v2), RZ_STAT_CSS_DONE);
    ct::Parser bad(":x");
    EXPECT_EQ(RZ_CSS_TextParser_ParseCondition(&bad.parser, &type, &v1, &v2), RZ_STAT_FAILURE);
    ct::Parser bare("[c]");
    EXPECT_EQ(RZ_CSS_TextParser_ParseCondition(&bare.parser, &type, &v1, &v2), RZ_STAT_FAILURE);
    ct::Parser end("#ab");
    EXPECT_EQ(RZ_CSS_TextParser_ParseCondition(&end.parser, &type, &v1, &v2), RZ_STAT_EOF);
    // An escaped blank reads as white space without being skipped: no
    // selector, and no read that stays where it is.
    ct::Parser blank("\\20 {");
    RZ_CSS_SimpleSelector_t none{};
    EXPECT_EQ(RZ_CSS_TextParser_ReadSimpleSelector(&blank.parser, &none), RZ_STAT_FAILURE);
}

TEST_F(CssParser, DeclarationsAndValues) {
    struct Value {
        RZ_Uint8 kind;
        const char* text;
    };
    struct Case {
        const char* block;
        RZ_Status_t status;
        const char* name;
        std::vector<Value> values;
        bool important;
    };
    const Case cases[] = {
        {"margin: 1px 2em 3%;", RZ_STAT_CSS_MORE, "margin", {{31, "1"}, {29, "2"}, {36, "3"}}, false},
        {"font-family: a, \"b c\", d }", RZ_STAT_CSS_MORE, "font-family", {{28, "a"}, {41, "b c"}, {28, "d"}},
         false},
        {"color: #0f8 !important;", RZ_STAT_CSS_MORE, "color", {{3, "0f8"}}, true},
        {"color: rgb( 1 , 2,3 ) ;", RZ_STAT_CSS_MORE, "color", {{40, " 1 , 2,3 )"}}, false},
        {"left: -3px;", RZ_STAT_CSS_MORE, "left", {{31, "-3"}}, false},
        {"-wap-marquee-style: -wap-x;", RZ_STAT_CSS_MORE, "-wap-marquee-style", {{28, "-wap-x"}}, false},
        {"list-style: url( a.png ) inside;", RZ_STAT_CSS_MORE, "list-style", {{39, "a.png "}, {28, "inside"}},
         false},
        {"width: .5;", RZ_STAT_CSS_MORE, "width", {{38, ".5"}}, false},
        {"} x", RZ_STAT_CSS_DONE, "", {}, false},
        {";color: red", RZ_STAT_FAILURE, "", {}, false},
        {"color red;", RZ_STAT_FAILURE, "color", {}, false},
        {"color: ;", RZ_STAT_FAILURE, "color", {}, false},
        {"color: rgb(1, 2);", RZ_STAT_FAILURE, "color", {}, false},
    };
    for (const Case& c : cases) {
        ct::Parser p(c.block);
        RZ_CSS_Token_t name{};
        RZ_CSS_LexicalValue_t values[6]{};
        RZ_Uint32 count = 0;
        bool important = false;
        EXPECT_EQ(RZ_CSS_TextParser_ParseDeclaration(&p.parser, &name, values, &count, 6, &important), c.status)
            << c.block;
        if (c.status != RZ_STAT_CSS_MORE) continue;
        EXPECT_EQ(p.Token(name), c.name);
        ASSERT_EQ(count, c.values.size()) << c.block;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(values[i].kind, c.values[i].kind) << c.block << " " << i;
            EXPECT_EQ(p.Token(values[i].token), c.values[i].text) << c.block << " " << i;
            EXPECT_EQ(values[i].next == nullptr, i + 1 == count) << c.block << " " << i;
        }
        EXPECT_EQ(important, c.important) << c.block;
    }
    // More values than room: all parsed, the first kept.
    ct::Parser p("margin: 1px 2px 3px 4px; x: y;");
    RZ_CSS_Token_t name{};
    RZ_CSS_LexicalValue_t one[1]{};
    RZ_Uint32 count = 0;
    bool important = false;
    EXPECT_EQ(RZ_CSS_TextParser_ParseDeclaration(&p.parser, &name, one, &count, 1, &important), RZ_STAT_CSS_MORE);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(RZ_CSS_TextParser_ParseDeclaration(&p.parser, &name, one, &count, 1, &important), RZ_STAT_CSS_MORE);
    EXPECT_EQ(p.Token(name), "x");
}

}  // namespace
