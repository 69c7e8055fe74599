// The processor: linked and imported sheets loaded through the document's
// loader and placed in the cascade where their link or import stood,
// whatever order they arrive in; their character sets; failed loads; the
// images of "url(" values; the loads cancelled with the processor; and
// whole documents styled end to end as the element handlers do it (style
// attribute, author rules, default sheet), their boxes' properties equal to
// golden tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "css_test_support.h"
#include "rz_css_declaration.h"
#include "rz_css_defaultstyle.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"

namespace {

using ct::Document;

class CssProcessor : public ct::CssTest {};

// The wide string dies when this returns, so the text has to be made with RZ_TEXT_COPY; a text
// that only pointed at it would dangle. The length is counted in 16-bit units, not in the bytes of
// the UTF-8 input.
RZ_Text_Abstract_t* Text(const std::string& utf8) {
    const std::u16string wide = bt::U(utf8);
    return RZ_Text_UCS2_New(const_cast<char16_t*>(wide.c_str()), static_cast<RZ_Text_Length_t>(wide.size()),
                            RZ_TEXT_COPY);
}

// A link: its URL resolved against the page, its sheet started.
void Link(Document& doc, const std::string& url, const char* charset = nullptr) {
    // ASSERT_NE can only be used in a function returning void, and on failure it leaves just this
    // helper: the calling test goes on without its sheet.
    RZ_Text_Abstract_t* text = RZ_HED_ContentHandler_CallResolveUrl(&doc.handler->super, Text(url));
    ASSERT_NE(text, nullptr);
    // The two texts are handed over differently: the resolved URL remains the caller's and is
    // deleted below, while the charset text is given away with the call and not touched again.
    // Without a charset a null pointer is passed, not an empty text.
    EXPECT_EQ(RZ_CSS_Processor_LoadStyleSheet(doc.processor, text, charset ? Text(charset) : nullptr),
              RZ_STAT_SUCCESS);
    RZ_Object_Delete(text);
}

// The author rules of the document applied to a fresh box of the element.
std::string Style(Document& doc, RZ_DOM_Node_t* element) {
    // A new box for every call keeps an earlier styling from showing in a later result. In the
    // dumps compared below, the number before "=" is the property, followed by the kind and value:
    // "margin-top: 1px" gives 13=3:1, "width: 2px" gives 18=3:2 and "color: blue" gives
    // 136=13:0000FF.
    RZ_LMgr_Box_t* box = ct::NewBox();
    RZ_CSS_Processor_ApplyStyles(doc.processor, element, box, nullptr, ct::Helper());
    const std::string dump = ct::Dump(box);
    RZ_Object_Delete(box);
    return dump;
}

// One "url reason" string for each load still under way, so the 7 that ends the expected strings
// is the load's reason. A load that has been answered no longer appears.
std::vector<std::string> Running(Document& doc) {
    std::vector<std::string> out;
    for (const ht::LoaderLoad& load : ht::Running(doc.loader()))
        out.push_back(load.url + " " + std::to_string(load.reason));
    return out;
}

// The later link is answered first, so a cascade ordered by arrival would give red at the end.
// Both selectors are a plain "p" with specificity 1, which leaves the place of the link to decide
// the color, while width and margin-top each come from the one sheet that sets them.
TEST_F(CssProcessor, LinkedSheetsKeepTheirPlaceWhateverOrderTheyArriveIn) {
    Document doc;
    ct::Page page("<html><body><p>x</p></body></html>");
    Link(doc, "a.css");
    Link(doc, "http://other.test/b.css");
    // The relative URL was resolved against the page's directory, the absolute one is kept as it
    // was.
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/a.css 7", "http://other.test/b.css 7"}));
    EXPECT_EQ(doc.Answer("http://other.test/b.css", "p { color: blue; margin-top: 1px }"), RZ_STAT_SUCCESS);
    // The handler hears of a change once for each sheet that arrives, which is what lets a page be
    // styled again with the new rules.
    EXPECT_EQ(doc.handler->changes, 1);
    EXPECT_EQ(Style(doc, page.Element("p")), "13=3:1 136=13:0000FF");
    EXPECT_EQ(doc.Answer("http://example.test/dir/a.css", "p { color: red; width: 2px }"), RZ_STAT_SUCCESS);
    EXPECT_EQ(doc.handler->changes, 2);
    // B was linked later: at equal specificity its rules win.
    EXPECT_EQ(Style(doc, page.Element("p")), "13=3:1 18=3:2 136=13:0000FF");
    EXPECT_TRUE(Running(doc).empty());
}

// Three sheets of equal specificity overlap step by step. The color is red from a.css, over the
// green of its import; the width is 3 from sub/c.css, over the 5 of first.css; height and
// margin-left stay at 5, since only first.css sets them. An import thus ranks below its importer
// but above sheets linked before that importer.
TEST_F(CssProcessor, AnImportLosesToTheSheetThatImportsIt) {
    Document doc;
    ct::Page page("<html><body><p>x</p></body></html>");
    Link(doc, "first.css");
    Link(doc, "a.css");
    doc.Answer("http://example.test/dir/first.css", "p { color: black; height: 5px; width: 5px; margin-left: 5px }");
    doc.Answer("http://example.test/dir/a.css", "@import \"sub/c.css\"; p { color: red }");
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/sub/c.css 7"}));
    // The @import here follows a rule set, so it is skipped and starts no load; the empty list at
    // the end of the test relies on that.
    doc.Answer("http://example.test/dir/sub/c.css", "p { color: green; width: 3px } @import 'ignored.css';");
    EXPECT_EQ(doc.handler->changes, 3);
    // a.css over c.css over first.css.
    EXPECT_EQ(Style(doc, page.Element("p")), "11=3:5 17=3:5 18=3:3 136=13:FF0000");
    EXPECT_TRUE(Running(doc).empty());
}

// Both ways to a host file are tried: a direct load, which is refused with an error the caller
// sees, and an import, which is dropped without failing the sheet that holds it.
TEST_F(CssProcessor, APageFromTheNetworkLoadsNoHostFileSheet) {
    Document doc;
    RZ_Text_Abstract_t* url = Text("file:///etc/hosts.css");
    EXPECT_EQ(RZ_CSS_Processor_LoadStyleSheet(doc.processor, url, nullptr), RZ_STAT_UNEXPECTED_ERROR);
    RZ_Object_Delete(url);
    Link(doc, "a.css");
    doc.Answer("http://example.test/dir/a.css", "@import 'file:///etc/passwd.css'; p {}");
    EXPECT_TRUE(Running(doc).empty());
    // This list keeps answered loads too, so a size of one shows that no request for either file
    // was ever made, not merely that none is pending. It is an ASSERT because front() on an empty
    // list is undefined.
    ASSERT_EQ(doc.client->loads->size(), 1u);  // a.css only
    EXPECT_EQ(doc.client->loads->front().url, "http://example.test/dir/a.css");
}

// The sheets import themselves and each other. If a URL already in the list were loaded again,
// a.css and b.css would go on fetching one another without end.
TEST_F(CssProcessor, ASheetImportedAgainIsNotLoadedAgain) {
    Document doc;
    Link(doc, "a.css");
    doc.Answer("http://example.test/dir/a.css", "@import 'a.css'; @import 'b.css'; p {}");
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/b.css 7"}));
    doc.Answer("http://example.test/dir/b.css", "@import url(a.css); @import url(b.css); q {}");
    EXPECT_TRUE(Running(doc).empty());
    // One entry for a.css and one for b.css: the repeated imports add no further places.
    EXPECT_EQ(RZ_CSS_BufferList_GetSize(doc.processor->super.bufferList), 2u);
}

TEST_F(CssProcessor, CharsetsOfLinkedSheets) {
    // The letter U+00E9 takes two bytes in UTF-8, C3 A9. Read as ISO-8859-1 they become two
    // characters, which are C3 83 C2 A9 when written as UTF-8 again, so the family name in the
    // result tells which character set was used.
    const std::string utf8 = "p { font-family: \"\xC3\xA9t\xC3\xA9\" }";
    struct Case {
        const char* charset;      // the link's charset attribute
        std::string contentType;  // of the response
        std::string body;
        const char* family;
    };
    // The cases fix the precedence: a charset in the response beats the link's attribute, as the
    // fourth shows with ISO-8859-1 against UTF-8. With neither, a byte-order mark or an @charset
    // rule decides, and failing these ISO-8859-1 is used. A charset that is not supported, as
    // koi8-r here, ends in that same default.
    const Case cases[] = {
        {"UTF-8", "text/css", utf8, "\xC3\xA9t\xC3\xA9"},
        {nullptr, "text/css", utf8, "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9"},  // ISO-8859-1
        {nullptr, "text/css; charset=utf-8", utf8, "\xC3\xA9t\xC3\xA9"},
        {"ISO-8859-1", "text/css; charset=UTF-8", utf8, "\xC3\xA9t\xC3\xA9"},
        {nullptr, "text/css; charset=koi8-r", utf8, "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9"},
        {nullptr, "text/css", "\xEF\xBB\xBF" + utf8, "\xC3\xA9t\xC3\xA9"},
        {nullptr, "text/css", "@charset \"UTF-8\";" + utf8, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Each case needs its own document: all use the same URL, which one processor would not
        // load twice, and rules of earlier cases would mix into the result.
        Document doc;
        ct::Page page("<html><body><p>x</p></body></html>");
        Link(doc, "a.css", c.charset);
        ASSERT_EQ(doc.Answer("http://example.test/dir/a.css", c.body, c.contentType), RZ_STAT_SUCCESS);
        EXPECT_EQ(Style(doc, page.Element("p")), "128=15:\"" + std::string(c.family) + "\"") << c.contentType;
    }
    // UCS-2 with its byte-order mark, served without a charset.
    Document doc;
    ct::Page page("<html><body><p>x</p></body></html>");
    Link(doc, "a.css");
    // The three leading bytes are U+FEFF in UTF-8; encoded along with the text they become the
    // byte-order mark.
    const ct::Bytes ucs2 = ct::Encode("\xEF\xBB\xBFp { color: red }", 1000, false, true);
    // The body is built from iterators because UCS-2 text holds zero bytes, at which a C string
    // would end.
    doc.Answer("http://example.test/dir/a.css", std::string(ucs2.begin(), ucs2.end()));
    EXPECT_EQ(Style(doc, page.Element("p")), "136=13:FF0000");
}

TEST_F(CssProcessor, FailedLoadsLeaveTheirPlaceEmpty) {
    Document doc;
    ct::Page page("<html><body><p>x</p></body></html>");
    Link(doc, "missing.css");
    Link(doc, "empty.css");
    Link(doc, "b.css");
    // The body holds a valid rule on purpose: the answer's status makes the load fail, and no
    // color may appear in the style below.
    EXPECT_EQ(doc.Answer("http://example.test/dir/missing.css", "p { color: red }", "text/css", 0x44),
              RZ_STAT_FAILURE);
    // A sheet without content counts as a failed load, just as an empty text fails to parse.
    EXPECT_EQ(doc.Answer("http://example.test/dir/empty.css", ""), RZ_STAT_FAILURE);
    EXPECT_EQ(doc.Answer("http://example.test/dir/b.css", "p { width: 1px }"), RZ_STAT_SUCCESS);
    // Only b.css is reported as a change; the two failures do not ask for a new styling.
    EXPECT_EQ(doc.handler->changes, 1);
    EXPECT_EQ(Style(doc, page.Element("p")), "18=3:1");
    // A load that does not start is reported; its place stays empty.
    doc.client->refuse = RZ_STAT_OUT_OF_MEMORY;
    RZ_Text_Abstract_t* url = Text("http://example.test/dir/c.css");
    EXPECT_EQ(RZ_CSS_Processor_LoadStyleSheet(doc.processor, url, nullptr), RZ_STAT_OUT_OF_MEMORY);
    RZ_Object_Delete(url);
    // The four places are missing.css, empty.css, b.css and c.css: a failed or refused load keeps
    // its entry, so the order of the others does not shift.
    EXPECT_EQ(RZ_CSS_BufferList_GetSize(doc.processor->super.bufferList), 4u);
    // Without a processor the call has nothing to do and still reports success. The charset text
    // is given away here as well.
    EXPECT_EQ(RZ_CSS_Processor_LoadStyleSheet(nullptr, nullptr, Text("utf-8")), RZ_STAT_SUCCESS);
}

// The same picture is asked for three times: twice before it has arrived, where the value reads
// "none", and once after, where it reads "image". A value met too early is not filled in later;
// the declaration has to be applied again, which is what the change report is for.
TEST_F(CssProcessor, ImagesOfUrlValuesLoadOnce) {
    Document doc;
    // Applies a declaration block to a fresh box, as is done for a style attribute. The processor
    // is passed along because a "url(" value needs it to find or start the image's load.
    auto styled = [&](const std::string& block) {
        RZ_LMgr_Box_t* box = ct::NewBox();
        ct::Parser p(ct::Encode(block, 1000, true), 1000);
        RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, box, &p.parser, doc.processor);
        const std::string dump = ct::Dump(box);
        RZ_Object_Delete(box);
        return dump;
    };
    EXPECT_EQ(styled("list-style-image: url(i.wbmp)"), "133=16:none");
    EXPECT_EQ(styled("list-style: url('i.wbmp') circle"), "132=12:7 133=16:none");
    // Quoted or not, both values name the same URL, so there is a single load.
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/i.wbmp 7"}));
    // An 8 x 2 picture.
    const std::string wbmp("\x00\x00\x08\x02\xFF\x00", 6);
    // The length given with the bytes matters: they begin with zeros, and a string built without
    // it would be empty.
    ASSERT_EQ(doc.Answer("http://example.test/dir/i.wbmp", wbmp, "image/vnd.wap.wbmp", 0x20, 0x21), RZ_STAT_SUCCESS);
    EXPECT_EQ(doc.handler->changes, 1);
    EXPECT_EQ(styled("list-style-image: url(i.wbmp)"), "133=16:image");
    EXPECT_TRUE(Running(doc).empty());
}

TEST_F(CssProcessor, LoadsAreCancelledWhenTheProcessorGoes) {
    Document doc;
    Link(doc, "a.css");
    Link(doc, "b.css");
    Link(doc, "c.css");
    doc.Answer("http://example.test/dir/b.css", "p {}");
    // The ids have to be fetched while the loads are still running; that they are not zero,
    // checked below, shows there was something to cancel when the processor went.
    const RZ_Uint16 a = doc.Load("http://example.test/dir/a.css");
    const RZ_Uint16 c = doc.Load("http://example.test/dir/c.css");
    RZ_Object_Delete(doc.processor);
    // The pointer is cleared at once so that nothing reaches the deleted processor through the
    // document.
    doc.processor = nullptr;
    EXPECT_NE(a, 0);
    EXPECT_NE(c, 0);
    EXPECT_TRUE(Running(doc).empty());
    // Their answers, when they come, reach nobody.
    EXPECT_EQ(doc.client->cancels, 0u);
    // The client's list still holds all three loads, b.css with them though it was answered
    // before. Each gets a late answer, and afterwards the loader must have no request left.
    for (const ht::TestLoad& load : *doc.client->loads) ht::AnswerClientLoad(doc.client, load.clientId, {});
    EXPECT_EQ(RZ_HED_Loader_GetRequestCount(doc.loader()), 0);
}

// ---- Whole documents ----

// The element handlers' part in styling: boxes built along the page's
// elements, each styled by its style attribute (read as UCS-2 with its
// terminator), then the author rules, then the default sheet; style
// elements parsed and linked sheets started where they stand.
struct Styler {
    // Both are references: the document and the page have to outlive the styler.
    Document& doc;
    ct::Page& page;

    // Walks the elements in document order, since the order of these calls fixes the rank of the
    // sheets. A style element is parsed on the spot, whereas a link only takes its place and is
    // filled when its answer comes. Call it once, before the first Build; a second call would add
    // the rules again.
    void Prepare() {
        for (RZ_DOM_Node_t* element : page.Elements()) {
            const std::string name = ct::Page::Name(element);
            if (name == "style") {
                const std::string text = ct::Page::Text(element);
                // The buffer comes from the library's own allocator and is not freed here, because
                // the rule list goes on using it after the call. The extra byte keeps the size
                // above zero for an empty style element.
                auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(text.size() + 1));
                std::memcpy(bytes, text.data(), text.size());
                RZ_ClassOf<RZ_CSS_RuleList_Class_t>(doc.processor)
                    ->parseBuffer(&doc.processor->super, bytes, static_cast<RZ_Uint32>(text.size()), 106, 0);
            } else if (name == "link") {
                std::string href = Attribute(element, u"href"), charset = Attribute(element, u"charset");
                RZ_Text_Abstract_t* url = Text(href);
                RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(&doc.handler->super, url);
                ASSERT_NE(resolved, nullptr);
                // Attribute gives an empty string for a missing attribute, which must become a
                // null charset here and not an empty name.
                RZ_CSS_Processor_LoadStyleSheet(doc.processor, resolved, charset.empty() ? nullptr : Text(charset));
                RZ_Object_Delete(resolved);
            }
        }
    }

    // Looks the name up in the XHTML dictionary and reads the value by its token. A missing
    // attribute and an empty one both come back as "", so callers cannot tell them apart.
    static std::string Attribute(RZ_DOM_Node_t* element, const char16_t* name) {
        RZ_String_t string{};
        RZ_String_initFromUCS2(&string, reinterpret_cast<const RZ_Ucs2*>(name));
        const RZ_Uint16 token =
            RZ_WBXML_Dictionary_getAttributeTokenFromString(&RZ_WBXML_XhtmlDictionary, &string, 1000, false);
        RZ_String_t value{};
        std::string out;
        if (RZ_HED_DomHelper_GetAttributeValue(ct::Helper(), element, token, &value) == RZ_STAT_SUCCESS)
            out = ct::Utf8(static_cast<RZ_Ucs2*>(value.storage));
        // Runs whether or not the attribute was found, which the zeroed string allows, and only
        // after the value has been copied to the result.
        RZ_String_deleteStorage(&value);
        return out;
    }

    // "name: properties" for every element of the body, indented by depth.
    std::string Build() {
        // Every call builds a new tree of boxes, so it can be repeated as sheets arrive. Walk
        // deletes none of the boxes it makes; they hang below this top box and go with it.
        std::ostringstream out;
        RZ_LMgr_Box_t* top = ct::NewBox();
        Walk(page.Element("body"), top, 0, out);
        RZ_Object_Delete(top);
        return out.str();
    }

    // The three sources are applied to the same box from the strongest to the weakest, and this
    // order must stay. Children follow only when their parent's box is finished, so whatever they
    // take from it is settled by then.
    void Walk(RZ_DOM_Node_t* element, RZ_LMgr_Box_t* parent, int depth, std::ostringstream& out) {
        RZ_LMgr_Box_t* box = ct::NewBox(parent);
        const std::string style = Attribute(element, u"style");
        if (!style.empty()) {
            ct::Parser p(ct::Encode(style, 1000, true), 1000);
            RZ_CSS_DeclarationListHandle_Apply(&RZ_CSS_DeclarationListHandle, box, &p.parser, doc.processor);
        }
        RZ_CSS_Processor_ApplyStyles(doc.processor, element, box, nullptr, ct::Helper());
        RZ_CSS_DefaultStyleSheet_ApplyStyles(&RZ_CSS_XhtmlDefaultStyleSheet, element, box, &RZ_WBXML_XhtmlDictionary,
                                             nullptr, &doc.handler->super, ct::Helper());
        out << std::string(depth * 2, ' ') << ct::Page::Name(element) << ": " << ct::Dump(box) << "\n";
        // Text nodes get no box and no line in the table.
        for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child))
            if (RZ_DOM_Node_getNodeType(child) == RZ_DOM_ELEMENT_NODE) Walk(child, box, depth + 1, out);
    }
};

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(R740_CSS_TEST_DIR) + "/golden/" + name + ".txt";
    std::ifstream in(path);
    std::stringstream expected;
    expected << in.rdbuf();
    // Testing the stream as well makes a missing table a failure even if the actual text is empty.
    if (in && expected.str() == actual) return ::testing::AssertionSuccess();
    // Setting the variable to any value, even an empty one, counts. The table is then overwritten
    // and the check passes whatever the text, so such a run tests nothing and the changed tables
    // have to be read.
    const bool update = std::getenv("R740_UPDATE_GOLDENS") != nullptr;
    std::ofstream(update ? path : std::string(R740_CSS_TEST_DIR) + "/golden/" + name + ".actual.txt") << actual;
    if (update) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " differs from its golden table; the actual table is beside it\n"
                                         << actual;
}

// The style element stands between the two links, so its rules rank above base.css and below
// site.css. The nested lists try descendant matching: "ul ul li" leaves the outermost item alone,
// which has one ul above it, and takes the two inner ones.
const char kPage[] =
    "<html><head><title>t</title>"
    "<link rel=\"stylesheet\" href=\"base.css\"/>"
    "<style type=\"text/css\">p { margin-top: 7px } .note { color: navy; font-weight: bolder } "
    "#intro { text-align: center } ul ul li { color: teal } a { display: block; color: red }</style>"
    "<link rel=\"stylesheet\" href=\"../theme/site.css\" charset=\"UTF-8\"/>"
    "</head><body style=\"font-size: 16px\">"
    "<h1 id=\"intro\" class=\"note\">Title</h1>"
    "<p class=\"note\" style=\"color: maroon; margin: 3px\">One <a href=\"x.html\">link</a> <q>q <q>qq</q></q></p>"
    "<div class=\"box\"><p style=\"border: thin solid\">Two <span class=\"note\">s</span></p></div>"
    "<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ul>"
    "<form><input type=\"checkbox\"/><input type=\"text\" class=\"wide\"/></form>"
    "<h3>h</h3><h4>h</h4><small>s</small><big>b</big>"
    "</body></html>";

TEST_F(CssProcessor, DocumentsStyledEndToEnd) {
    Document doc;
    ct::Page page(kPage);
    Styler styler{doc, page};
    styler.Prepare();
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/base.css 7",
                                                      "http://example.test/theme/site.css 7"}));
    // No linked sheet has arrived yet, so this table shows the style attributes, the style element
    // and the default sheet alone.
    EXPECT_TRUE(MatchesGolden("cascade_before", styler.Build()));
    // The sheets arrive in reverse order: the second link, its import, then
    // the first link.
    ASSERT_EQ(doc.Answer("http://example.test/theme/site.css",
                         "@import url(\"print.css\") print; @import url(\"parts.css\");\n"
                         ".note { color: olive !important; text-decoration: underline }\n"
                         "div.box p { padding: 2px 4px; font-family: \"Caf\xC3\xA9\" }\n"
                         "li { list-style-type: square } input.wide { width: 80px; border-color: green }\n"
                         "h3 { font-weight: bold }"),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(doc.handler->changes, 1);
    // print.css is missing from the list since its import is for print only.
    EXPECT_EQ(Running(doc), (std::vector<std::string>{"http://example.test/dir/base.css 7",
                                                      "http://example.test/dir/parts.css 7"}));
    // For the paragraph in div.box these rules meet others of specificity 1: margin-top 9px beats
    // the 7px of the style element, and purple beats the black of base.css although that sheet
    // arrives last, because this import ranks with the second link.
    ASSERT_EQ(doc.Answer("http://example.test/dir/parts.css",
                         "p { margin-top: 9px; color: purple; line-height: 1.2 } a:link { color: lime } "
                         "* { background-color: silver }"),
              RZ_STAT_SUCCESS);
    ASSERT_EQ(doc.Answer("http://example.test/dir/base.css",
                         "body { color: gray; font-size: 10px } p { color: black; margin-bottom: 1px } "
                         "h1.note { font-size: larger }"),
              RZ_STAT_SUCCESS);
    EXPECT_EQ(doc.handler->changes, 3);
    EXPECT_TRUE(Running(doc).empty());
    EXPECT_TRUE(MatchesGolden("cascade_after", styler.Build()));
}

// A rule's selector and block are read once, at its first match; styling
// from those forms gives what styling from the text gives (the processor
// takes the text when the document's dictionary is not the one the forms
// were read against).
TEST_F(CssProcessor, RulesStyleAlikeFromTheirTextAndFromTheirReadForms) {
    Document doc;
    ct::Page page(
        "<html><body><div class=\"box wide\" id=\"d1\"><p class=\"note\">a <a href=\"x\">l</a></p>"
        "<p lang=\"fi\">b</p></div><ul><li class=\"box\"><a>c</a></li></ul></body></html>");
    // The sheet mixes forms that are easy to read differently: selector lists, an unknown
    // property, empty declarations, !important, pseudo-classes and an attribute value in another
    // case than the page's. The test does not state what each gives, only that all three passes
    // agree.
    const std::string sheet =
        "p { color: black; margin: 1px 2px 3px; } div.box p { color: rgb(10, 20, 30) !important }\n"
        ".note, li a { font-weight: bold; text-decoration: underline; nosuch: 1 }\n"
        "#d1 .note { padding: 4px ; ; border: 1px solid red } [lang=FI] { font-style: italic }\n"
        "ul li.box a { color: #abc; margin-left: 5px } div#d1.wide p.note a { color: lime }\n"
        "p:focus { color: red } a:link { color: blue } * { line-height: 1.5 } p p { color: aqua }";
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(sheet.size()));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, sheet.data(), sheet.size());
    ASSERT_EQ(RZ_CSS_RuleList_ParseBuffer(&doc.processor->super, bytes, static_cast<RZ_Uint32>(sheet.size()), 4, 0),
              RZ_STAT_SUCCESS);
    const std::vector<RZ_DOM_Node_t*> elements = page.Elements();
    std::vector<std::string> first, again, fromText;
    // The first pass reads the selectors and blocks it matches, the second works from what was
    // read.
    for (RZ_DOM_Node_t* element : elements) first.push_back(Style(doc, element));
    for (RZ_DOM_Node_t* element : elements) again.push_back(Style(doc, element));
    const RZ_WBXML_Dictionary_t* dictionary = doc.processor->super.dictionary;
    // A copy with equal content at another address: the processor goes by the identity of the
    // dictionary, so this is enough to send it back to the text while tokens stay the same.
    const RZ_WBXML_Dictionary_t same = *dictionary;
    doc.processor->super.dictionary = &same;
    for (RZ_DOM_Node_t* element : elements) fromText.push_back(Style(doc, element));
    // The copy is a local that is destroyed before the document, so the processor must not be left
    // pointing at it.
    doc.processor->super.dictionary = dictionary;
    EXPECT_EQ(again, first);
    EXPECT_EQ(fromText, first);
    // The rules did style: the two links differ (lime in the note, #abc in
    // the list).
    auto at = [&](RZ_DOM_Node_t* element) {
        // The element has to be one of those listed; otherwise the index would be one past the
        // end.
        return first[static_cast<std::size_t>(std::find(elements.begin(), elements.end(), element) - elements.begin())];
    };
    // Lime comes from "div#d1.wide p.note a" with specificity 111 + 11 + 1 = 123, over the 11 of
    // "a:link". The link in the list gets #abc from "ul li.box a", at 13. Without these checks
    // three equally empty passes would also agree.
    EXPECT_NE(at(page.Element("a", 0)).find("00FF00"), std::string::npos) << at(page.Element("a", 0));
    EXPECT_NE(at(page.Element("a", 0)), at(page.Element("a", 1)));
}

}  // namespace
