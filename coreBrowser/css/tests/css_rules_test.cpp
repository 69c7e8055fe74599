// The rule list and the pattern matcher: groups by the tag token of the
// last element name in precedence order, the buffer list's priorities
// (imports included) and its limit, and selectors matched against the
// elements of parsed pages (ancestors without backtracking, parents,
// classes as whole words, ids with case, attribute values without, focus).
#include <gtest/gtest.h>

#include "css_test_support.h"
#include "rz_css_matcher.h"
#include "rz_evt.h"
#include "rzx_mem_ujx.h"

namespace {

class CssRules : public ct::CssTest {};

// The selector texts of a group, in order.
std::vector<std::string> Group(RZ_CSS_RuleList_t* list, RZ_Uint16 token) {
    std::vector<std::string> out;
    RZ_ADT_ResizableVector_t* rules = RZ_CSS_RuleList_GetElementRules(list, token);
    if (!rules) return out;
    for (RZ_Uint16 i = 0; i < RZ_ADT_Vector_GetSize(rules); ++i) {
        const auto* rule = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(rules, i));
        const RZ_CSS_BufferEntry_t* entry = RZ_CSS_BufferList_GetEntry(list->bufferList, rule->bufferIndex);
        out.push_back(ct::SelectorText(rule->selectorText, entry->buffer + entry->length, entry->encoding) + "/" +
                      std::to_string(rule->specificity) + "/" + std::to_string(rule->bufferIndex));
    }
    return out;
}

RZ_Uint8* Copy(const std::string& text) {
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

TEST_F(CssRules, GroupsInPrecedenceOrder) {
    RZ_CSS_RuleList_t* list = RZ_CSS_RuleList_New();
    ASSERT_NE(list, nullptr);
    list->dictionary = &RZ_WBXML_XhtmlDictionary;
    const std::string a = "p {x:y} P.x {x:y} p {x:y} .c {} #d {} * {} blorp {} div p {}";
    const std::string b = "p {} html body div.q p {}";
    EXPECT_EQ(RZ_CSS_RuleList_ParseBuffer(list, Copy(a), static_cast<RZ_Uint32>(a.size()), 4, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_CSS_RuleList_ParseBuffer(list, Copy(b), static_cast<RZ_Uint32>(b.size()), 4, 0), RZ_STAT_SUCCESS);
    const RZ_Uint16 p = RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, bt::P(u"p"), true);
    // Higher specificity first; at equal specificity the later sheet, then
    // the later rule of a sheet.
    EXPECT_EQ(Group(list, p), (std::vector<std::string>{"html body div.q p/14/1", "P.x/11/0", "div p/2/0", "p/1/1",
                                                        "p/1/0", "p/1/0"}));
    EXPECT_EQ(Group(list, RZ_CSS_UNIVERSAL_GROUP), (std::vector<std::string>{"#d/100/0", ".c/10/0", "*/0/0"}));
    EXPECT_EQ(Group(list, RZ_CSS_UNKNOWN_GROUP), (std::vector<std::string>{"blorp/1/0"}));
    // The two "p" rules of the first sheet: the second one first.
    RZ_ADT_ResizableVector_t* rules = RZ_CSS_RuleList_GetElementRules(list, p);
    const auto* later = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(rules, 4));
    const auto* earlier = static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(rules, 5));
    EXPECT_GT(later->selectorText, earlier->selectorText);
    EXPECT_EQ(RZ_CSS_RuleList_GetElementRules(list, 0x1234), nullptr);
    EXPECT_EQ(list->currentBufferIndex, RZ_CSS_NO_BUFFER);
    RZ_Object_Delete(list);
}

TEST_F(CssRules, BufferPrioritiesImportsAndTheLimit) {
    RZ_CSS_BufferList_t* list = RZ_CSS_BufferList_New();
    ASSERT_EQ(RZ_CSS_BufferList_Append(list, nullptr, 0, 4, 0), RZ_STAT_SUCCESS);  // A
    ASSERT_EQ(RZ_CSS_BufferList_Append(list, nullptr, 0, 106, 0), RZ_STAT_SUCCESS);  // B
    ASSERT_EQ(RZ_CSS_BufferList_Append(list, nullptr, 0, 106, 0), RZ_STAT_SUCCESS);  // C, imported by B
    ASSERT_EQ(RZ_CSS_BufferList_InheritPriority(list, 1), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_CSS_BufferList_GetPriority(list, 0), 0);
    EXPECT_EQ(RZ_CSS_BufferList_GetPriority(list, 1), 2);
    EXPECT_EQ(RZ_CSS_BufferList_GetPriority(list, 2), 1);
    EXPECT_EQ(RZ_CSS_BufferList_GetEncoding(list, 1), 106u);
    EXPECT_EQ(RZ_CSS_BufferList_GetPriority(list, 7), 0);
    EXPECT_EQ(RZ_CSS_BufferList_InheritPriority(list, 7), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_CSS_BufferList_SetBuffer(list, nullptr, 0, 3, 3), RZ_STAT_FAILURE);
    RZ_CSS_TextParser_t parser{};
    EXPECT_EQ(RZ_CSS_BufferList_InitParser(list, &parser, 3), RZ_STAT_FAILURE);
    RZ_Object_Delete(list);

    // At most 254 sheets: numbers and priorities are 8-bit and 255 is none.
    RZ_CSS_RuleList_t* rules = RZ_CSS_RuleList_New();
    rules->dictionary = &RZ_WBXML_XhtmlDictionary;
    for (int i = 0; i < 254; ++i) {
        const std::string sheet = "p{}";
        ASSERT_EQ(RZ_CSS_RuleList_ParseBuffer(rules, Copy(sheet), 3, 4, 0), RZ_STAT_SUCCESS) << i;
    }
    const std::string last = "p{}";
    EXPECT_EQ(RZ_CSS_RuleList_ParseBuffer(rules, Copy(last), 3, 4, 0), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_CSS_BufferList_GetSize(rules->bufferList), 254u);
    const RZ_Uint16 p = RZ_WBXML_Dictionary_getTagToken(&RZ_WBXML_XhtmlDictionary, bt::P(u"p"), true);
    RZ_ADT_ResizableVector_t* group = RZ_CSS_RuleList_GetElementRules(rules, p);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(group), 254);
    EXPECT_EQ(static_cast<const RZ_CSS_Rule_t*>(RZ_ADT_Vector_ElementAt(group, 0))->bufferIndex, 253);
    RZ_Object_Delete(rules);
}

// Whether the selector matches the element (the event and owner given).
bool Matches(RZ_DOM_Node_t* element, const std::string& selector, void* event = nullptr,
             RZ_HED_ContentHandler_t* owner = nullptr) {
    ct::Parser p(selector + " {}");
    return RZ_CSS_PatternMatcher_Match(&RZ_CSS_PatternMatcher, element, &RZ_WBXML_XhtmlDictionary, &p.parser,
                                       p.bytes.data(), event, owner, ct::Helper());
}

TEST_F(CssRules, SelectorsAgainstElements) {
    ct::Page page(
        "<html><body><div class=\"a\" id=\"outer\"><div><p id=\"Top\" class=\"xa b  a\">t</p></div>"
        "<p class=\"ab\">u</p></div><div class=\"a\"><p>v</p></div>"
        "<form><input type=\"submit\" name=\"go\"/><input type=\"text\" title=\"a &amp; b\"/></form></body></html>");
    RZ_DOM_Node_t* deep = page.Element("p", 0);
    RZ_DOM_Node_t* classAb = page.Element("p", 1);
    RZ_DOM_Node_t* child = page.Element("p", 2);
    RZ_DOM_Node_t* submit = page.Element("input", 0);
    RZ_DOM_Node_t* text = page.Element("input", 1);
    struct Case {
        RZ_DOM_Node_t* element;
        const char* selector;
        bool matches;
    };
    const Case cases[] = {
        // The nearest div ancestor decides; no farther one is tried.
        {deep, "div.a p", false},
        {child, "div.a p", true},
        {deep, "div p", true},
        {deep, "body div p", true},
        {deep, "html div.a div p", true},
        {deep, "form p", false},
        // Without an element name only the parent counts.
        {child, ".a p", true},
        {deep, ".a p", false},
        {deep, "* * p", true},
        // Classes are whole words, ids have case.
        {deep, ".a", true},
        {deep, ".b.a", true},
        {deep, ".x", false},
        {classAb, ".a", false},
        {deep, "#Top", true},
        {deep, "#top", false},
        {deep, "p#Top.b", true},
        // Attribute values without case, entities replaced.
        {submit, "input[type=SUBMIT]", true},
        {submit, "input[type='submi']", false},
        {submit, "[name=go]", true},
        {submit, "[size=go]", false},
        {submit, "[nosuch=go]", false},
        {text, "input[title='a & b']", true},
        {child, "div:active p", false},
        {child, "p:cached", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Matches(c.element, c.selector), c.matches) << c.selector;

    // Focus holds only while styling for a focus event whose flag is set.
    RZ_Evt_FocusEvent_t gained{}, lost{};
    RZ_Evt_FocusEvent_Initialize(&gained, 1);
    RZ_Evt_FocusEvent_Initialize(&lost, 0);
    EXPECT_TRUE(Matches(text, "input:focus", &gained));
    EXPECT_FALSE(Matches(text, "input:focus", &lost));
    EXPECT_FALSE(Matches(text, "input:focus"));
}

// A selector read once matches every element as its text does: the text
// matcher is the oracle, on a table of selectors with conditions of every
// kind, names the dictionary does not know, and texts that do not parse.
TEST_F(CssRules, ParsedSelectorsMatchAsTheirText) {
    ct::Page page(
        "<html><body id=\"b\"><div class=\"a c\" id=\"outer\"><div><p id=\"Top\" class=\"xa b  a\">t "
        "<span class=\"c\">s</span><a href=\"x.html\" class=\"a\">l</a></p></div>"
        "<p class=\"ab\">u</p></div><div class=\"a\"><p>v</p><ul><li class=\"c\"><a>y</a></li></ul></div>"
        "<form><input type=\"submit\" name=\"go\"/><input type=\"text\" title=\"a &amp; b\"/></form></body></html>");
    const char* const selectors[] = {
        "p", "*", "div p", "div.a p", ".a p", "* * p", "body div p", "html div.a div p", "form p", "ul li a",
        "div.a ul li a", "body#b div.c p span.c", "div#outer .a", ".a", ".b.a", ".x", "#Top", "#top", "p#Top.b",
        "p.a.b.xa", "input[type=SUBMIT]", "input[type='submi']", "[name=go]", "[size=go]", "[nosuch=go]",
        "input[title='a & b']", "input[title=\"a & b\"]", "div:active p", "p:cached", "a:link", "a:visited",
        "input:focus", "li:focus a", "nosuch p", "p nosuch", "div nosuch.a p", "\\70", "d\\69 v p", ".\\61",
        "p..a", "p[", "p[type]", "[=x]", "p#", ".", "p:", "div > p", "div + p", "p:first-child", "svg|p", "*|p",
        "|p", "a, p", "  p  ", "p\tspan"};
    RZ_Evt_FocusEvent_t gained{};
    RZ_Evt_FocusEvent_Initialize(&gained, 1);
    ct::Document doc;
    void* const events[] = {nullptr, &gained};
    const std::vector<RZ_DOM_Node_t*> elements = page.Elements();
    ASSERT_GT(elements.size(), 15u);
    int matches = 0;
    for (const char* selector : selectors) {
        ct::Parser p(std::string(selector) + " {}");
        RZ_CSS_ParsedSelector_t* parsed =
            RZ_CSS_ParsedSelector_New(&RZ_WBXML_XhtmlDictionary, &p.parser, p.bytes.data());
        ASSERT_NE(parsed, nullptr) << selector;
        RZ_CSS_AttributeCache_t cache;
        RZ_CSS_AttributeCache_Init(&cache);
        for (void* event : events) {
            for (RZ_DOM_Node_t* element : elements) {
                const bool text = RZ_CSS_PatternMatcher_Match(&RZ_CSS_PatternMatcher, element, &RZ_WBXML_XhtmlDictionary,
                                                              &p.parser, p.bytes.data(), event, &doc.handler->super,
                                                              ct::Helper());
                EXPECT_EQ(RZ_CSS_ParsedSelector_Match(parsed, element, event, &doc.handler->super, ct::Helper(), nullptr),
                          text)
                    << selector << " on " << ct::Page::Name(element);
                EXPECT_EQ(RZ_CSS_ParsedSelector_Match(parsed, element, event, &doc.handler->super, ct::Helper(), &cache),
                          text)
                    << selector << " on " << ct::Page::Name(element) << ", values kept";
                matches += text;
            }
        }
        RZ_CSS_AttributeCache_Clear(&cache);
        RZ_Uint32 block = 0;
        EXPECT_TRUE(RZ_CSS_ParsedSelector_GetBlockPosition(parsed, &block)) << selector;
        EXPECT_EQ(p.bytes[block - 1], '{') << selector;
        RZ_CSS_ParsedSelector_Delete(parsed);
    }
    // The table is no table of misses.
    EXPECT_GT(matches, 60);
}

TEST_F(CssRules, LinksAreResolvedAndNeverMatch) {
    ct::Document doc;
    ct::Page page("<html><body><a href=\"x.html\">x</a><a>y</a></body></html>");
    EXPECT_FALSE(Matches(page.Element("a", 0), "a:link", nullptr, &doc.handler->super));
    EXPECT_FALSE(Matches(page.Element("a", 0), "a:visited", nullptr, &doc.handler->super));
    EXPECT_FALSE(Matches(page.Element("a", 1), "a:link", nullptr, &doc.handler->super));
    EXPECT_TRUE(Matches(page.Element("a", 0), "a"));
}

}  // namespace
