// The content handler: the body's character set refined, the DOM tree
// built, URLs resolved against the base element or the response, the box
// tree made on demand and rebuilt after a change or a suspend, the title,
// the variable context of a user-started load, and a page that cannot be
// converted.
#include <gtest/gtest.h>

#include <cstring>

#include "rz_hed_domhelper.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_url_utils.h"
#include "root_test_support.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;
using xt::PageOptions;

class ContentHandler : public xt::XhtmlTest {};

TEST_F(ContentHandler, TheCharacterSetIsRefinedOnlyForLatin1Bodies) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        RZ_Uint32 charset;
        // The declared set gives way only when it is 4 (Latin-1) and a mark is found. EF BB BF is
        // enough by itself for 106 (UTF-8). FE FF needs more behind it: with 00 and '<' the answer
        // is 1000, but with three bytes, or with 00 00 after the mark, it stays 4.
        RZ_Uint32 expected;
    };
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, '<'}, 4, 106},
        {{0xEF, 0xBB, 0xBF}, 4, 106},
        {{0xEF, 0xBB}, 4, 4},
        {{0xFE, 0xFF, 0x00, '<'}, 4, 1000},
        {{0xFE, 0xFF, 0x00}, 4, 4},
        {{0xFE, 0xFF, 0x00, 0x00}, 4, 4},
        {{0xEF, 0xBB, 0xBF, '<'}, 106, 106},
        {{0xFE, 0xFF, 0x00, '<'}, 3, 3},
        {{}, 4, 4},
    };
    for (const Case& c : cases) {
        // The buffer borrows the row's bytes, with both counts set to their size, so nothing is
        // freed here. For the empty row data() may be null, and the count of 0 has to prevent a
        // read.
        RZ_Buffer body{static_cast<std::uint32_t>(c.bytes.size()), static_cast<std::uint32_t>(c.bytes.size()),
                       const_cast<std::uint8_t*>(c.bytes.data())};
        EXPECT_EQ(RZ_XHTML_ContentHandler_SniffEncoding(c.charset, &body), c.expected)
            << cxt::ToHex(c.bytes) << " as " << c.charset;
    }
}

TEST_F(ContentHandler, ALatin1BodyWithAUtf8MarkIsReadAsUtf8) {
    Page page("\xEF\xBB\xBF<html><body><p>caf\xC3\xA9</p></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_DOM_DocumentNode_getCharacterEncoding(page.DomRoot()), 106u);
    RZ_DOM_Node_t* text = RZ_DOM_Node_getFirstChild(page.Element("p"));
    RZ_Text_Abstract_t* t = RZ_XHTML_ContentHandler_GetTextNodeText(page.handler(), text);
    // Read as Latin-1, C3 A9 would give two characters; as UTF-8 it is one. The text from the
    // getter is the caller's to delete.
    EXPECT_EQ(xt::TextOf(t), "caf\xC3\xA9");
    RZ_Object_Delete(t);
}

// A text node without a reference reads the same whether or not it goes
// through the resolution of references; one with references is resolved.
TEST_F(ContentHandler, TextsReadTheSameWithoutTheResolutionOfTextsWithoutReferences) {
    Page page("<html><body><p>plain words</p><p>a &amp; b</p><p>&#x41;&#66;&unknown;</p><p>costs $5 $(x)</p>"
              "<p>&amp</p><p>; &</p><p> </p><p>caf\xC3\xA9 \xE2\x82\xAC</p><p><b>in</b>side<i>&lt;i&gt;</i></p>"
              "</body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    std::vector<std::string> texts[2];
    for (int every = 0; every < 2; ++every) {
        // The switch outlives the call and the page: pass 0 takes the short way for texts without
        // references, pass 1 sends each text through the resolution, over the same DOM tree.
        RZ_HED_DomHelper_ResolveEveryTextForTest(every == 1);
        struct Walk {
            RZ_XHTML_ContentHandler_t* handler;
            std::vector<std::string>* out;
            void Run(RZ_DOM_Node_t* at) {
                for (RZ_DOM_Node_t* n = RZ_DOM_Node_getFirstChild(at); n; n = RZ_DOM_Node_getNextSibling(n)) {
                    if (RZ_DOM_Node_getNodeType(n) == RZ_DOM_TEXT_NODE) {
                        RZ_Text_Abstract_t* t = RZ_XHTML_ContentHandler_GetTextNodeText(handler, n);
                        out->push_back(t ? xt::TextOf(t) : "<none>");
                        RZ_Object_Delete(t);
                    }
                    Run(n);
                }
            }
        };
        Walk{page.handler(), &texts[every]}.Run(page.DomRoot());
    }
    // Put back before the first check that can leave the test, so a failure cannot leave the
    // switch on for later tests.
    RZ_HED_DomHelper_ResolveEveryTextForTest(false);
    EXPECT_EQ(texts[0], texts[1]);
    ASSERT_GE(texts[0].size(), 10u);
    // Equal lists would also come out if neither pass resolved anything, so one text with a known
    // result is checked. The ASSERT above makes index 1 valid.
    EXPECT_EQ(texts[0][1], "a & b");
}

TEST_F(ContentHandler, OneFlowBoxBecomesTheBoxTree) {
    Page page("<html><body><p>one</p><p>two</p></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_LMgr_Box_t* tree = page.Tree();
    ASSERT_NE(tree, nullptr);
    // html is a block of the default sheet: its flow box is the tree.
    EXPECT_TRUE(RZ_LMgr_Box_IsExactly(tree, &RZ_LMgr_BidiFlowBox_Class));
    EXPECT_EQ(tree->parent, nullptr);
    // Asked again without a change: the same tree.
    EXPECT_EQ(page.Tree(), tree);
}

TEST_F(ContentHandler, BaseHrefAbsoluteMalformedOrAbsent) {
    struct Case {
        const char* head;
        const char* url;
        // A relative base is itself resolved first: sub/ against the response's dir/ gives
        // dir/sub/, and c.css lands in it. BASE marks the row whose result the loop works out.
        const char* expected;
    };
    const Case cases[] = {
        {"<base href=\"http://other.test/a/b.html\"/>", "c.css", "http://other.test/a/c.css"},
        {"<base href=\"sub/\"/>", "c.css", "http://example.test/dir/sub/c.css"},
        // A base that is no well-formed URL is the base as it stands.
        {"<base href=\"http://[bad/x/\"/>", "c.css", "BASE"},
        {"", "c.css", "http://example.test/dir/c.css"},
        {"", "/top.css", "http://example.test/top.css"},
    };
    for (const Case& c : cases) {
        Page page(std::string("<html><head>") + c.head + "</head><body>x</body></html>");
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        std::string expected = c.expected;
        if (expected == "BASE") {
            RZ_Ucs2* resolved = nullptr;
            const std::u16string base = u"http://[bad/x/", url = u"c.css";
            // The expected address comes from resolving directly against the malformed base,
            // without the handler. The result is allocated for the caller, who frees it with
            // RZ_Mem_Free.
            RZ_Url_ResolveRelative(bt::P(base), bt::P(url), &resolved);
            expected = bt::S(resolved);
            RZ_Mem_Free(resolved);
            // If this matched the response's own directory, the row could not tell a kept base
            // from an ignored one.
            EXPECT_NE(expected, "http://example.test/dir/c.css");
        }
        EXPECT_EQ(page.Resolve(c.url), expected) << c.head;
    }
}

TEST_F(ContentHandler, ANotWellFormedUrlComesBackAsTheSameObject) {
    Page page("<html><body>x</body></html>");
    RZ_Text_Abstract_t* text = xt::NewText("http://[bad");
    RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(&page.handler()->super.super, text);
    // Compares pointers, not text: the handler hands back its argument, so there is one object and
    // one delete.
    EXPECT_EQ(resolved, text);
    RZ_Object_Delete(text);
}

TEST_F(ContentHandler, AUserStartedLoadClearsTheVariables) {
    for (RZ_Uint8 reason : {RZ_Uint8{1}, RZ_Uint8{5}}) {
        RZ_HED_DocumentRoot_t* root = hr::NewRoot();
        ASSERT_NE(root, nullptr);
        RZ_String_t name{}, value{};
        RZ_String_initialize(&name, "v", RZ_CHARSET_US_ASCII);
        RZ_String_initialize(&value, "1", RZ_CHARSET_US_ASCII);
        // The variable has to be set before the handler is made, since making the handler with a
        // request of reason 1 is what clears the context. With reason 5 the variable must survive.
        RZ_HED_Context_SetVariable(static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, RZ_HED_CONTEXT_VARIABLES)), &name, &value);
        RZ_Text_Abstract_t* url = xt::NewText(xt::kUrl);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, reason, 0);
        RZ_Object_Delete(url);
        RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(RZ_HED_Context_GetValue(static_cast<RZ_HED_Context_t*>(RZ_HED_DocumentRoot_GetContext(root, RZ_HED_CONTEXT_VARIABLES)), &name) == nullptr, reason == 1)
            << "reason " << int(reason);
        // Handler and request were not put on the root with PushEntry and SetPage, so each is
        // deleted by itself, and the root goes last because the handler was made with it.
        RZ_Object_Delete(handler);
        RZ_Object_Delete(request);
        RZ_Object_Delete(root);
    }
}

TEST_F(ContentHandler, TheTitleHasItsWhiteSpaceRunsCompressed) {
    Page page("<html><head><title>  My   page </title></head><body>x</body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    RZ_HED_ContentHandler_t* handler = &page.handler()->super.super;
    // Runs shrink to one space but the ends are not trimmed: two leading spaces become one, and
    // the single trailing one stays.
    EXPECT_EQ(xt::TextOf(RZ_ClassOf<RZ_HED_ContentHandler_Class_t>(handler)->getTitle(handler)), " My page ");
}

TEST_F(ContentHandler, TheRootsApplicationServicesAreRecorded) {
    Page page("<html><body>x</body></html>");
    RZ_HED_AppServices_Calls().clear();
    const RZ_HED_AppServices_t* services = page.root()->appServices;
    ASSERT_NE(services, nullptr);
    const std::u16string number = u"0123", url = u"s.wmls";
    // makeCall gets a heap copy that the test does not free afterwards, with room for the closing
    // zero: five units for 0123.
    auto* owned = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((number.size() + 1) * sizeof(RZ_Ucs2)));
    std::memcpy(owned, number.c_str(), (number.size() + 1) * sizeof(RZ_Ucs2));
    services->scriptBegin(nullptr);
    services->makeCall(owned);
    services->scriptEnd(nullptr, bt::P(url));
    EXPECT_EQ(RZ_HED_AppServices_Calls(), (std::vector<std::string>{"16", "33 0123", "17 s.wmls"}));
    RZ_HED_AppServices_Calls().clear();
}

TEST_F(ContentHandler, ABodyThatCannotBeConvertedShowsNothing) {
    // An empty body already counts as one that cannot be converted, and the refusal has to show in
    // the page's status.
    Page page("");
    EXPECT_EQ(page.status(), RZ_STAT_XHTML_CANNOT_SHOW);
}

}  // namespace
