// A page loaded with a fragment on the UI task of the browser's runtime
// harness: when all its loads have completed, the scroll to the fragment is
// posted through the Msg dispatcher and happens on a later turn of the UI
// task's message loop, through the root's document listener.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rz_lmgr.h"
#include "test_loader_client.h"
#include "msg_recorder.h"
#include "SimBrowserManager.h"
#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_wbxml_dictionary.h"
#include "rz_xhtml_hypertext.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "runtime_harness.h"

namespace {

std::vector<std::string> g_shown;

// The first box of the tree, in pre-order, whose own anchor-id is the text.
RZ_LMgr_Box_t* FindAnchor(RZ_LMgr_Box_t* box, const std::u16string& id) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_ANCHOR_ID, &v) == RZ_STAT_SUCCESS &&
        (v.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Text) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(static_cast<RZ_Text_Abstract_t*>(v.value.object),
                                                        RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                                        &mustFree);
        const bool same = chars && std::u16string(reinterpret_cast<const char16_t*>(chars), count) == id;
        if (mustFree) RZ_Mem_Free(chars);
        if (same) return box;
    }
    if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return nullptr;
    auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
        if (RZ_LMgr_Box_t* found = FindAnchor(RZ_LMgr_ContainerBox_GetChild(container, i), id)) return found;
    return nullptr;
}

RZ_Status_t Show(RZ_Object_t*, RZ_LMgr_Box_t* tree, RZ_Text_Abstract_t* fragment) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(fragment, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED,
                                                    &count, &mustFree);
    std::string text;
    std::u16string id;
    for (RZ_Text_Length_t i = 0; chars && i < count; ++i) {
        text += static_cast<char>(chars[i]);
        id += static_cast<char16_t>(chars[i]);
    }
    if (mustFree) RZ_Mem_Free(chars);
    g_shown.push_back(text);
    return tree && FindAnchor(tree, id) ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
}
RZ_Status_t Nothing(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadingState(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoReport(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32, RZ_HED_ErrorCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t NoNotify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoCookies(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }
const RZ_HED_IDocumentListener_Class_t kListenerClass = {
    {{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    Nothing, NoLoadComplete, Nothing, NoLoadingState, NoReport, Show, NoNotify, NoCookies};
RZ_Object_t g_listener = {RZ_Class(&kListenerClass)};

RZ_Text_Abstract_t* Text(const char16_t* s) {
    RZ_Text_Length_t n = 0;
    while (s[n]) ++n;
    return RZ_Text_UCS2_New(const_cast<char16_t*>(s), n, RZ_TEXT_COPY);
}

bool LoaderGoneTold() {
    for (const BrowserHandlerCall& call : browser_handler_calls())
        if (call.type == 502) return true;
    return false;
}

TEST(FragmentOnTheUiTask, APageLoadedWithAFragmentScrollsAfterAllItsLoadsThroughThePostedMessage) {
    const int rc = brt::run([] {
        RZ_WBXML_Dictionary_registerBrowserDictionaries();
        // The root's history reaches the phone's browser.
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        brt::shell_start(nullptr);
        // A first root and loader, gone again: what the task keeps of them
        // (the loader's message that it is gone taken) is no leak.
        browser_handler_calls_clear();
        RZ_Object_Delete(hr::NewRoot());
        EXPECT_TRUE(brt::pump_until(LoaderGoneTold));
        browser_handler_calls_clear();
        const std::uint32_t before = brt::live_blocks();
        {
            RZ_HED_DocumentRoot_t* root = hr::NewRoot();
            ASSERT_NE(root, nullptr);
            root->documentListener = &g_listener;
            RZ_Text_Abstract_t* url = Text(u"http://example.test/dir/other.html#c");
            RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 5, 0);
            RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
            RZ_Object_Delete(url);
            const std::string page = "<html><body><p>a</p><img src=\"i.wbmp\" alt=\"i\"/><p id=\"c\">c</p></body></html>";
            RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(page.size()));
            std::memcpy(body->data, page.data(), page.size());
            body->length = static_cast<RZ_Uint32>(page.size());
            RZ_HED_UrlResponse_SetBody(response, body);
            RZ_HED_UrlResponse_SetCharset(response, 4);
            ASSERT_EQ(hr::PushEntry(root, request, response), RZ_STAT_SUCCESS);
            RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
            ASSERT_NE(handler, nullptr);
            hr::SetPage(root, &handler->super.super);
            RZ_HED_DocumentNode_t* node = &handler->super.super.super;
            const auto* cls = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
            ASSERT_EQ(cls->initialize(node, response), RZ_STAT_SUCCESS);
            // The image is still loading: nothing scrolls yet.
            EXPECT_EQ(hr::Loads(root).size(), 1u);
            EXPECT_TRUE(g_shown.empty());
            // All loads completed: the scroll is posted, not done in the call.
            EXPECT_EQ(cls->allLoadsComplete(node), RZ_STAT_SUCCESS);
            EXPECT_TRUE(g_shown.empty());
            EXPECT_TRUE(brt::pump_until([] { return !g_shown.empty(); }));
            EXPECT_EQ(g_shown, (std::vector<std::string>{"c"}));
            EXPECT_EQ(root->processingDepth, 0);
            RZ_Object_Delete(root);
        }
        // The loader's message that it is gone is taken on the task.
        EXPECT_TRUE(brt::pump_until(LoaderGoneTold));
        EXPECT_EQ(brt::live_blocks(), before);
        brt::shell_stop();
        SimBrowserManagerGet()->ResetForTest();
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
