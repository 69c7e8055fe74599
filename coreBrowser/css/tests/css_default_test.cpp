// The default style sheet: its table (216 entries, each element's entries
// together, every token an XHTML tag), and what it gives elements on its
// own and after other sources: nested lists and quotations, the input
// types, headings, the forced inline of links, and nothing for elements
// without entries.
#include <gtest/gtest.h>

#include <set>

#include "css_test_support.h"
#include "rz_css_declaration.h"
#include "rz_css_defaultstyle.h"

namespace {

class CssDefault : public ct::CssTest {};

std::string Default(RZ_DOM_Node_t* element, RZ_LMgr_Box_t* box = nullptr) {
    RZ_LMgr_Box_t* own = box ? box : ct::NewBox();
    RZ_CSS_DefaultStyleSheet_ApplyStyles(&RZ_CSS_XhtmlDefaultStyleSheet, element, own, &RZ_WBXML_XhtmlDictionary,
                                         nullptr, nullptr, ct::Helper());
    const std::string dump = ct::Dump(own);
    if (!box) RZ_Object_Delete(own);
    return dump;
}

TEST_F(CssDefault, TheTable) {
    const auto& cls = RZ_CSS_XhtmlDefaultStyleSheet_Class;
    ASSERT_EQ(cls.entryCount, 216u);
    EXPECT_EQ(cls.stringCount, 3u);
    std::set<RZ_Uint16> seen;
    RZ_Uint16 previous = 0;
    for (RZ_Uint32 i = 0; i < cls.entryCount; ++i) {
        const RZ_CSS_DefaultStyleEntry& e = cls.entries[i];
        if (e.elementToken != previous) {
            EXPECT_TRUE(seen.insert(e.elementToken).second) << "the entries of " << e.elementToken << " are apart";
            previous = e.elementToken;
        }
        if (e.elementToken != 0xFFFF)
            EXPECT_NE(RZ_WBXML_Dictionary_getTagName(&RZ_WBXML_XhtmlDictionary, e.elementToken), nullptr) << i;
        EXPECT_NE(RZ_CSS_PropertyTable_GetPropertyEntryByToken(&RZ_CSS_PropertyTable, e.propertyToken), nullptr) << i;
        EXPECT_EQ(e.important, e.elementToken == 0x20 ? 1 : 0) << i;
    }
    EXPECT_EQ(cls.entries[215].elementToken, 0xFFFF);
}

TEST_F(CssDefault, ElementsOnTheirOwn) {
    ct::Page page(
        "<html><body><ul><li><ul><li><ul><li>x</li></ul></li></ul></li></ul>"
        "<dir><li><dir><li>d</li></dir></li></dir>"
        "<q>a <q>b</q></q><h3>h</h3><h4>h</h4><span>s</span><pre>p</pre><hr/>"
        "<form><input type=\"submit\"/><input type=\"radio\"/><input/><select><option>o</option></select></form>"
        "<table><tr><td>c</td><th>h</th></tr></table><big>b</big><small>s</small></body></html>");
    struct Case {
        const char* name;
        int index;
        const char* dump;
    };
    const Case cases[] = {
        {"ul", 0, "11=3:14 13=3:2 14=3:2 16=12:28 132=12:6"},
        {"ul", 1, "11=3:14 13=3:2 14=3:2 16=12:28 132=12:7"},
        {"ul", 2, "11=3:14 13=3:2 14=3:2 16=12:28 132=12:8"},
        {"dir", 1, "11=3:12 13=3:2 14=3:2 16=12:28 132=12:7"},
        {"q", 0, "57=15:\"\"\"\""},
        {"q", 1, "57=15:\"''\""},
        {"h3", 0, "13=3:2 14=3:2 16=12:28 129=3:16 131=1:400"},
        {"h4", 0, "13=3:2 14=3:2 16=12:28 129=3:12 131=1:700"},
        {"span", 0, ""},
        {"pre", 0, "13=3:2 14=3:2 16=12:28 128=15:\"monospace\" 139=12:46"},
        {"hr", 0, "13=3:2 14=3:2 16=12:28 17=3:2 58=12:103 134=12:22"},
        {"input", 0, "1=13:0000FF 2=12:102 5=3:2 10=3:1 21=3:2 48=12:100"},
        {"input", 1, "1=13:0000FF 2=12:0 5=3:0 11=3:1 12=3:2 13=3:1 14=3:1 21=3:0 48=12:0 143=12:88"},
        {"input", 2, "1=13:0000FF 2=12:55 5=3:2 10=3:1 21=3:2 48=12:100"},
        {"select", 0, "1=13:0000FF 2=12:55 5=3:2 10=3:1 21=3:2 48=12:100"},
        {"td", 0, "4=12:44 5=3:1 16=12:28 143=12:88"},
        {"th", 0, "4=12:44 5=3:1 16=12:28 131=1:700 134=12:22 143=12:88"},
        {"big", 0, "129=3:16"},
        {"small", 0, "129=3:9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Default(page.Element(c.name, c.index)), c.dump) << c.name << c.index;
}

// The built-in table's look-up starts at an element's first entry; a copy
// of its class record is scanned from the top: both give every element the
// same properties.
TEST_F(CssDefault, AnElementsEntriesFoundAtOnceAsByTheScan) {
    ct::Page page(
        "<html><head><title>t</title></head><body><ul><li>x</li></ul><ol><li>y</li></ol><dl><dt>a</dt><dd>b</dd>"
        "</dl><dir><li>d</li></dir><q>a <q>b</q></q><h1>h</h1><h2>h</h2><h3>h</h3><h4>h</h4><h5>h</h5><h6>h</h6>"
        "<p>p</p><span>s</span><pre>p</pre><hr/><blockquote>b</blockquote><address>a</address><center>c</center>"
        "<form><input type=\"submit\"/><input type=\"radio\"/><input type=\"checkbox\"/><input/><select>"
        "<option>o</option></select><textarea>t</textarea><button>b</button></form><table><caption>c</caption>"
        "<tr><td>c</td><th>h</th></tr></table><a href=\"x\">l</a><b>b</b><i>i</i><em>e</em><strong>s</strong>"
        "<big>b</big><small>s</small><sub>s</sub><sup>s</sup><code>c</code><kbd>k</kbd><var>v</var><cite>c</cite>"
        "<img src=\"i\"/><br/><div>d</div><marquee>m</marquee><blink>b</blink><u>u</u><s>s</s></body></html>");
    static const RZ_CSS_DefaultStyleSheet_Class_t copy = RZ_CSS_XhtmlDefaultStyleSheet_Class;
    const RZ_CSS_DefaultStyleSheet_t scanned{{RZ_Class(&copy)}};
    int elements = 0;
    for (RZ_DOM_Node_t* n : page.Elements()) {
        RZ_LMgr_Box_t* box = ct::NewBox();
        RZ_CSS_DefaultStyleSheet_ApplyStyles(&scanned, n, box, &RZ_WBXML_XhtmlDictionary, nullptr, nullptr,
                                             ct::Helper());
        EXPECT_EQ(Default(n), ct::Dump(box)) << ct::Page::Name(n);
        RZ_Object_Delete(box);
        ++elements;
    }
    EXPECT_GT(elements, 50);
}

TEST_F(CssDefault, AfterTheStrongerSources) {
    ct::Page page("<html><body><a href=\"x\">a</a><input type=\"checkbox\"/><h1>h</h1></body></html>");
    // An author rule made the link a block: it stays inline.
    RZ_LMgr_Box_t* a = ct::NewBox();
    RZ_LMgr_Box_SetProperty(a, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
    RZ_LMgr_Box_SetProperty(a, RZ_CSS_PROP_COLOR, RZ_CSS_Value_Color(0x123456));
    EXPECT_EQ(Default(page.Element("a"), a), "16=12:27 136=13:123456");
    RZ_Object_Delete(a);
    // A margin already on the right keeps it; the other sides get 1 px, and
    // the generic blue border colour still comes.
    RZ_LMgr_Box_t* box = ct::NewBox();
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(7));
    EXPECT_EQ(Default(page.Element("input"), box),
              "1=13:0000FF 2=12:0 5=3:7 11=3:1 12=3:2 13=3:1 14=3:1 21=3:0 48=12:0 143=12:88");
    RZ_Object_Delete(box);
    // Sizes step from the box: x-large for h1, whatever the parent's size.
    RZ_LMgr_Box_t* parent = ct::NewBox();
    RZ_LMgr_Box_SetProperty(parent, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_Value_Px(9));
    RZ_LMgr_Box_t* h1 = ct::NewBox(parent);
    EXPECT_EQ(Default(page.Element("h1"), h1), "13=3:2 14=3:2 16=12:28 129=3:23 131=1:700");
    RZ_Object_Delete(parent);
}

}  // namespace
