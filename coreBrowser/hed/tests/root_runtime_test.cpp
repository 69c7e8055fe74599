// The document root on the UI task of the browser's runtime harness with
// the phone's network beside it: pages of a server of the test's own on
// 127.0.0.1 load through the loader, the phone HTTP loader client and the
// HTTP stack, become XHTML pages under the root, and reach a test document
// listener and the host's history hook.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "BrowserShell.h"
#include "SimBrowserManager.h"
#include "WapConnServer.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_documentroot.h"
#include "runtime_harness.h"
#include "rz_wbxml_dictionary.h"
#include "ImageContentHandler.h"
#include "zn.h"

namespace {

using netphone::PageServer;

std::vector<std::string> g_events;
PageServer* g_server = nullptr;
FakeHostBridge* g_bridge = nullptr;
WapConnScript g_settings;

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

std::string Reply(const std::string& status, const std::string& type, const std::string& body,
                  const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

RZ_Status_t NewDocument(RZ_Object_t*, RZ_HED_DocumentRoot_t*) {
    g_events.push_back("NewDocument");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    g_events.push_back("LoadComplete(" + std::to_string(errorClass) + ", " + std::to_string(errorCode) + ")");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t DocumentChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t LoadingStateChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8 loading) {
    g_events.push_back("LoadingStateChanged(" + std::to_string(loading) + ")");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ReportError(RZ_Object_t*, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode,
                        RZ_HED_ErrorCallback_f callback) {
    g_events.push_back("ReportError(" + std::to_string(errorClass) + ", " + std::to_string(errorCode) + ")");
    return callback ? callback(root, errorClass, errorCode) : RZ_STAT_SUCCESS;
}
RZ_Status_t ShowFragment(RZ_Object_t*, RZ_LMgr_Box_t*, RZ_Text_Abstract_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t Notify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t CookiesCleared(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }

const RZ_HED_IDocumentListener_Class_t kListenerClass = {
    {{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
    NewDocument,
    LoadComplete,
    DocumentChanged,
    LoadingStateChanged,
    ReportError,
    ShowFragment,
    Notify,
    CookiesCleared};
RZ_Object_t g_listener = {RZ_Class(&kListenerClass)};

bool Seen(const std::string& event) {
    for (const std::string& e : g_events)
        if (e == event) return true;
    return false;
}

std::vector<std::string> Pushed() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(g_bridge->lock);
    for (const FakeHostBridge::Queued& q : g_bridge->queued)
        if (q.callback == SimHostCallback::BrowserHistoryPushed)
            out.push_back(dynamic_cast<const SimTextRecord*>(q.record.get())->text);
    g_bridge->queued.clear();
    return out;
}

std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

RZ_Status_t Load(RZ_HED_DocumentRoot_t* root, const std::string& url) {
    RZ_Text_Abstract_t* text = ht::NewText(url);
    const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(root, &root->super, text, RZ_HED_REASON_USER, 0);
    RZ_Object_Delete(text);
    return status;
}

// A page with two images, the second missing.
const std::string kPage =
    "<html><body><p>two images</p><img src=\"a.wbmp\" alt=\"a\"/><img src=\"missing.wbmp\" alt=\"m\"/></body></html>";
const std::string kWbmp = std::string("\0\0\x08\x02\xAA\x55", 6);

void PageWithTwoImages() {
    PageServer server;
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    browser_shell_start(nullptr);
    g_events.clear();
    server.Answer("/dir/page.html", Reply("200 OK", "text/html; charset=utf-8", kPage));
    server.Answer("/dir/a.wbmp", Reply("200 OK", "image/vnd.wap.wbmp", kWbmp));
    server.Answer("/dir/missing.wbmp", Reply("404 Not Found", "text/html", "gone"));
    server.Answer("/old", "HTTP/1.1 302 Found\r\nLocation: " + Base() + "/new\r\nContent-Length: 0\r\n\r\n");
    server.Answer("/new", Reply("200 OK", "text/html", "<html><body><p>moved</p></body></html>"));
    {
        RZ_HED_DocumentRoot_t* root =
            RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
        ASSERT_NE(root, nullptr);
        RZ_HED_DocumentRoot_SetDocumentListener(root, &g_listener);
        const std::string url = Base() + "/dir/page.html";
        ASSERT_EQ(Load(root, url), RZ_STAT_SUCCESS);
        EXPECT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
        EXPECT_EQ(g_events, (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadComplete(1, 1)",
                                                      "LoadingStateChanged(0)"}));
        EXPECT_EQ(Pushed(), (std::vector<std::string>{url}));
        // Two children under the page, the missing image's a placeholder.
        auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root->childNode);
        ASSERT_NE(page, nullptr);
        std::vector<RZ_ImageCH_ContentHandler_t*> images;
        RZ_ADT_Iterator_t* children = nullptr;
        ASSERT_EQ(RZ_HED_ICompositeNode_GetChildren(page, &children), RZ_STAT_SUCCESS);
        while (RZ_ADT_Iterator_HasMoreElements(children)) {
            RZ_HED_DocumentNode_t* child = nullptr;
            RZ_ADT_Iterator_GetNextElement(children, &child);
            if (RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class))
                images.push_back(reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child));
        }
        RZ_Object_Delete(children);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0]->placeholder + images[1]->placeholder, 1);
        for (RZ_ImageCH_ContentHandler_t* image : images)
            if (image->placeholder) EXPECT_EQ(image->errorCode, 404u | 0x80000000u);
        {
            std::lock_guard<std::mutex> g(server.lock);
            ASSERT_EQ(server.heads.size(), 3u);
            const std::string head = server.heads[0];
            EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /dir/page.html HTTP/1.1");
            RZ_HED_HttpHeader_t* defaults = RZ_HED_HttpHeader_New(nullptr, 0, 0);
            for (const std::string& line : ht::Lines(&defaults->super)) {
                const std::string name = line.substr(0, line.find(':'));
                EXPECT_EQ(HeaderValue(head, name), line.substr(name.size() + 2)) << name;
            }
            RZ_Object_Delete(defaults);
            EXPECT_NE(HeaderValue(head, "Accept"), "(none)");
            EXPECT_EQ(HeaderValue(head, "Accept-Charset"), "ISO-8859-1, US-ASCII, UTF-8;q=0.800, ISO-10646-UCS-2;q=0.600");
            EXPECT_EQ(HeaderValue(head, "Accept-Language"), "English, Finnish");
        }

        // A redirect: the history and the host hook carry the final URL.
        g_events.clear();
        ASSERT_EQ(Load(root, Base() + "/old"), RZ_STAT_SUCCESS);
        EXPECT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
        EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
        EXPECT_EQ(Pushed(), (std::vector<std::string>{Base() + "/new"}));
        RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse)), Base() + "/new");
        RZ_Object_Delete(root);
    }
    browser_shell_stop();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

class HedRootOnTheUiTask : public ::testing::Test {
protected:
    void SetUp() override {
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        bridge_ = std::make_unique<FakeHostBridge>();
        g_bridge = bridge_.get();
        // The settings server lives in the UI task beside the browser.
        for (std::uint16_t o = 0; o < sizeof objects_; ++o)
            objects_[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        objects_[netphone::kWapConnObject] = brt::kUiTask;
        zn_object_table_use(objects_, sizeof objects_);
        g_settings = netphone::PacketSetWithoutProxy();
    }
    void TearDown() override {
        zn_object_table_use(nullptr, 0);
        g_bridge = nullptr;
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
    }
    int Run(void (*scenario)()) {
        brt::Options options;
        options.network = true;
        options.settings = &g_settings;
        return brt::run(scenario, options);
    }
    PmmTestFolder folder_;
    std::unique_ptr<FakeHostBridge> bridge_;
    std::uint8_t objects_[0x140];
};

TEST_F(HedRootOnTheUiTask, APageWithTwoImagesOneMissingAndARedirect) { EXPECT_EQ(Run(PageWithTwoImages), 0); }

}  // namespace
