// The document root on the UI task of the browser's runtime harness with
// the phone's network beside it: pages of a server of the test's own on
// 127.0.0.1 load through the loader, the phone HTTP loader client and the
// HTTP stack, become XHTML pages under the root, and reach a test document
// listener and the host's history hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "wap_conn_script.h"
#include "cont_disp_test_support.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "network_ui_test.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "rzx_buffer.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_documentroot.h"
#include "runtime_harness.h"
#include "rz_wbxml_dictionary.h"
#include "vviewer_recorder.h"
#include "rz_imagech_contenthandler.h"
#include "rz_mvc_ujxshell.h"
#include "zn.h"

namespace root_runtime_test {

namespace {

using netphone::PageServer;

std::vector<std::string>& g_events = netphone::DocumentEvents();
RZ_Object_t* const g_listener = netphone::RecordingDocumentListener();
PageServer* g_server = nullptr;

std::string Base() { return "http://127.0.0.1:" + std::to_string(g_server->port); }

std::string Reply(const std::string& status, const std::string& type, const std::string& body,
                  const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}


bool Seen(const std::string& event) { return netphone::DocumentEventSeen(event); }

std::vector<std::string> Pushed() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(BrowserNetworkTest::Bridge()->lock);
    for (const FakeHostBridge::Queued& q : BrowserNetworkTest::Bridge()->queued)
        if (q.callback == SimHostCallback::BrowserHistoryPushed)
            out.push_back(dynamic_cast<const SimTextRecord*>(q.record.get())->text);
    BrowserNetworkTest::Bridge()->queued.clear();
    return out;
}

// The URLs of the runtime's request reports since the last call.
std::vector<std::string> RequestsSent() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(BrowserNetworkTest::Bridge()->lock);
    for (auto it = BrowserNetworkTest::Bridge()->queued.begin(); it != BrowserNetworkTest::Bridge()->queued.end();) {
        if (it->callback == SimHostCallback::BrowserRequestSent) {
            out.push_back(dynamic_cast<const SimRequestRecord*>(it->record.get())->url);
            it = BrowserNetworkTest::Bridge()->queued.erase(it);
        } else {
            ++it;
        }
    }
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

std::string g_dir;  // the host files of the test

// The server, the permanent memory and the browser's shell; a root with
// the test's listener.
RZ_HED_DocumentRoot_t* Begin(PageServer& server) {
    server.Start();
    g_server = &server;
    pmm_init();
    EXPECT_TRUE(pmm_started());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    brt::shell_start(nullptr);
    g_events.clear();
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    EXPECT_NE(root, nullptr);
    if (root) RZ_HED_DocumentRoot_SetDocumentListener(root, g_listener);
    return root;
}

void End(PageServer& server, RZ_HED_DocumentRoot_t* root) {
    if (root) RZ_Object_Delete(root);
    server.holdAll = false;
    brt::shell_stop();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

// Loads the URL as the user does and waits for the end of its load cycle.
bool Show(RZ_HED_DocumentRoot_t* root, const std::string& url) {
    g_events.clear();
    EXPECT_EQ(Load(root, url), RZ_STAT_SUCCESS) << url;
    return brt::pump_until([] { return Seen("LoadingStateChanged(0)"); });
}

std::string Html(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

void PageWithTwoImages() {
    PageServer server;
    server.Start();
    g_server = &server;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    brt::shell_start(nullptr);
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
        RZ_HED_DocumentRoot_SetDocumentListener(root, g_listener);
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
        EXPECT_EQ((images[0]->image == nullptr) + (images[1]->image == nullptr), 1);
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
            EXPECT_EQ(HeaderValue(head, "Accept-Language"), "en, fi");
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
    brt::shell_stop();
    pmm_stop();
    server.Stop();
    g_server = nullptr;
}

// A second top-level load while the server holds the first: the first
// ends with 39, and the second, which waited, starts once the loader is
// idle and reaches the server.
void ASecondLoadWhileTheFirstIsHeld() {
    PageServer server;
    RZ_HED_DocumentRoot_t* root = Begin(server);
    server.Answer("/slow", Reply("200 OK", "text/html", Html("<p>slow</p>")));
    server.Answer("/fast", Reply("200 OK", "text/html", Html("<p>fast</p>")));
    server.holdAll = true;
    ASSERT_EQ(Load(root, Base() + "/slow"), RZ_STAT_SUCCESS);
    ASSERT_TRUE(brt::pump_until([&server] { return server.HeadCount() == 1; }));
    ASSERT_EQ(Load(root, Base() + "/fast"), RZ_STAT_SUCCESS);
    EXPECT_NE(root->pendingRequest, nullptr);
    EXPECT_EQ(server.HeadCount(), 1u);
    ASSERT_TRUE(brt::pump_until([&server] { return server.HeadCount() == 2; }));
    EXPECT_EQ(root->pendingRequest, nullptr);
    {
        std::lock_guard<std::mutex> g(server.lock);
        EXPECT_EQ(server.heads[1].substr(0, server.heads[1].find("\r\n")), "GET /fast HTTP/1.1");
    }
    const std::vector<std::string> first(g_events.begin(), g_events.begin() + std::min<std::size_t>(6, g_events.size()));
    EXPECT_EQ(first, (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                               "ReportError(1, 39)", "LoadComplete(1, 39)",
                                               "LoadingStateChanged(1)"}));
    server.holdAll = false;
    // The second load's cycle ends too, with its page: the cancel of the
    // first, still on its way when the second went out, does not end it.
    ASSERT_TRUE(brt::pump_until([] {
        return std::count(g_events.begin(), g_events.end(), "LoadingStateChanged(0)") == 2;
    }));
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "LoadComplete(1, 1)"), 1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "LoadComplete(1, 39)"), 1);
    End(server, root);
}

// Back, forward and reload over three pages, and a form's POST.
void HistoryAndAPost() {
    PageServer server;
    RZ_HED_DocumentRoot_t* root = Begin(server);
    for (const char* path : {"/1", "/2", "/3"})
        server.Answer(path, Reply("200 OK", "text/html", Html(std::string("<p>page ") + path + "</p>")));
    server.Answer("/form", Reply("200 OK", "text/html", Html("<p>posted</p>")));
    for (const char* path : {"/1", "/2", "/3"}) ASSERT_TRUE(Show(root, Base() + path)) << path;
    EXPECT_EQ(Pushed().size(), 3u);
    struct Step {
        RZ_Int32 direction;
        const char* path;
        RZ_Uint8 reason;
        RZ_Uint32 cacheMode;
        RZ_Int8 index;
    };
    const Step steps[] = {{0, "/2", 2, 2, 1}, {0, "/1", 2, 2, 0}, {2, "/2", 3, 0, 1}, {1, "/2", 4, 3, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.direction);
        g_events.clear();
        ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root, step.direction), RZ_STAT_SUCCESS);
        ASSERT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
        EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
        EXPECT_EQ(root->historyStack->currentIndex, step.index);
        RZ_HED_UrlRequest_t* request = RZ_HED_DocumentRoot_GetUrlRequest(root);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(bt::S(RZ_HED_UrlRequest_GetRawUrl(request)), Base() + step.path);
        EXPECT_EQ(RZ_HED_UrlRequest_GetReason(request), step.reason);
        EXPECT_EQ(RZ_HED_UrlRequest_GetCacheMode(request), step.cacheMode);
        EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root->historyStack), 3u);  // a history load pushes nothing
    }
    EXPECT_TRUE(Pushed().empty());
    // The reload went to the server again.
    {
        std::lock_guard<std::mutex> g(server.lock);
        EXPECT_EQ(server.heads.back().substr(0, server.heads.back().find("\r\n")), "GET /2 HTTP/1.1");
    }
    // A POST with its body.
    g_events.clear();
    const std::string form = "a=1&b=%C3%A9";
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(form.size()));
    std::memcpy(body->data, form.data(), form.size());
    body->length = static_cast<RZ_Uint32>(form.size());
    RZ_Text_Abstract_t* text = ht::NewText(Base() + "/form");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 1, nullptr, body, RZ_HED_REASON_NAVIGATION, 0);
    RZ_Object_Delete(text);
    ASSERT_EQ(RZ_HED_DocumentRoot_StartRequest(root, &root->super, request, 0), RZ_STAT_SUCCESS);
    ASSERT_TRUE(brt::pump_until([] { return Seen("LoadingStateChanged(0)"); }));
    EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
    {
        std::lock_guard<std::mutex> g(server.lock);
        EXPECT_EQ(server.heads.back().substr(0, 10), "POST /form");
        EXPECT_EQ(server.bodies.back(), form);
    }
    EXPECT_EQ(Pushed(), (std::vector<std::string>{Base() + "/form"}));
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root->historyStack), 3u);  // the forward entry /3 was cut
    End(server, root);
}

// Host files: a local page with a local image loads; a page of the server
// that embeds and links host files reads none; a file past 65535 bytes
// gives 9 with bit 31.
void HostFiles() {
    PageServer server;
    RZ_HED_DocumentRoot_t* root = Begin(server);
    server.Answer("/net", Reply("200 OK", "text/html",
                                Html("<p><img src=\"file://" + g_dir + "/i.wbmp\" alt=\"i\"/><a href=\"file://" +
                                     g_dir + "/local.xhtml\">local</a></p>")));
    ASSERT_TRUE(Show(root, "file://" + g_dir + "/local.xhtml"));
    EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
    auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root->childNode);
    ASSERT_NE(page, nullptr);
    RZ_ADT_Iterator_t* children = nullptr;
    ASSERT_EQ(RZ_HED_ICompositeNode_GetChildren(page, &children), RZ_STAT_SUCCESS);
    ASSERT_TRUE(RZ_ADT_Iterator_HasMoreElements(children));
    RZ_HED_DocumentNode_t* child = nullptr;
    RZ_ADT_Iterator_GetNextElement(children, &child);
    RZ_Object_Delete(children);
    ASSERT_TRUE(RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class));
    EXPECT_NE(reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child)->image, nullptr);  // the file's picture

    RequestsSent();
    ASSERT_TRUE(Show(root, Base() + "/net"));
    EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
    // The runtime reports the page's request and no host file's.
    const std::vector<std::string> sent = RequestsSent();
    EXPECT_EQ(sent, (std::vector<std::string>{Base() + "/net"}));
    page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root->childNode);
    ASSERT_NE(page, nullptr);
    // The host file's image was refused at the loader: no load, no picture.
    children = nullptr;
    if (RZ_HED_ICompositeNode_GetChildren(page, &children) == RZ_STAT_SUCCESS) {
        while (RZ_ADT_Iterator_HasMoreElements(children)) {
            RZ_HED_DocumentNode_t* c = nullptr;
            RZ_ADT_Iterator_GetNextElement(children, &c);
            if (RZ_Object_IsInstanceOf(c, &RZ_ImageCH_ContentHandler_Class))
                EXPECT_EQ(reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(c)->image, nullptr);
        }
        RZ_Object_Delete(children);
    }
    // A link of that page to a host file is refused too: 27, nothing read.
    RZ_Text_Abstract_t* text = ht::NewText("file://" + g_dir + "/local.xhtml");
    RZ_HED_UrlRequest_t* link = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, RZ_HED_REASON_NAVIGATION, 0);
    RZ_Object_Delete(text);
    EXPECT_EQ(RZ_HED_DocumentRoot_StartRequest(root, &page->super.super, link, 0), RZ_STAT_UNSUPPORTED_SCHEME);
    RZ_Object_Delete(link);

    ASSERT_TRUE(Show(root, "file://" + g_dir + "/big.xhtml"));
    EXPECT_TRUE(Seen("ReportError(1, " + std::to_string(9u | 0x80000000u) + ")"));
    End(server, root);
}

std::uint8_t* g_objects = nullptr;  // the fixture's object table

// A top-level PNG goes to the content dispatcher: LoadComplete(1, 205) when
// the server's application took it, class 1 code 147 when it did not. A
// path with U+00E9 U+4E2D reaches the server escaped, and "#top" stays on
// the page's URL without being sent.
void DispatchedContentAndEscapedUrls() {
    PageServer server;
    RZ_HED_DocumentRoot_t* root = Begin(server);
    g_objects[cdt::ServerObject()] = g_objects[cdt::kTestSubscriber] = brt::kUiTask;
    cdt::StartServer();
    auto* application = new cdt::Client(cdt::kTestSubscriber);
    ASSERT_TRUE(application->Subscribe("image/png", {0x20}));
    server.Answer("/x.png", Reply("200 OK", "image/png", "\x89PNG\r\n"));
    server.Answer("/%C3%A9%E4%B8%AD", Reply("200 OK", "text/html", Html("<p>wide</p>")));
    ASSERT_TRUE(Show(root, Base() + "/x.png"));
    ASSERT_TRUE(brt::pump_until([] { return Seen("LoadComplete(1, 205)"); }));
    EXPECT_EQ(g_events, (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                                  "LoadComplete(1, 205)"}));
    ASSERT_EQ(application->Offers().size(), 1u);
    EXPECT_EQ(application->Offers()[0].data, "\x89PNG\r\n");
    application->SetVerdict(CONT_DISP_UNSPECIFIED_FAILURE);
    ASSERT_TRUE(Show(root, Base() + "/x.png"));
    ASSERT_TRUE(brt::pump_until([] { return Seen("LoadComplete(1, 147)"); }));
    EXPECT_TRUE(Seen("ReportError(1, 147)"));
    cdt::StopServer();
    delete application;

    const std::string wide = Base() + "/\u00e9\u4e2d#top";
    ASSERT_TRUE(Show(root, wide));
    EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
    {
        std::lock_guard<std::mutex> g(server.lock);
        EXPECT_EQ(server.heads.back().substr(0, server.heads.back().find("\r\n")), "GET /%C3%A9%E4%B8%AD HTTP/1.1");
    }
    RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT);
    ASSERT_NE(entry, nullptr);
    // The entry's response has the URL as it went out, the fragment kept;
    // its request the URL as asked for.
    EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse)), Base() + "/%C3%A9%E4%B8%AD#top");
    EXPECT_EQ(bt::S(RZ_HED_UrlRequest_GetRawUrl(entry->urlRequest)), wide);
    End(server, root);
}

// From the server, an image element's source that answers a vCard of 300
// bytes and one whose body the decoder refuses (a WBMP of type 1): the
// viewer gets the card with length and type; each element keeps an image
// handler without a picture, whose box is the broken image.
void AVCardAndARefusedPicture() {
    PageServer server;
    RZ_HED_DocumentRoot_t* root = Begin(server);
    vviewer_recorder::Clear();
    RZ_Browser_SetPhoneObjectFinderForTest(
        [](std::uint16_t number) { return number == vviewer_recorder::kObject ? vviewer_recorder::Instance() : nullptr; });
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Pat\r\nNOTE:";
    card.append(300 - card.size() - 13, '-');
    card += "\r\nEND:VCARD\r\n";
    std::string refused = kWbmp;
    refused[0] = 1;
    server.Answer("/p.html", Reply("200 OK", "text/html",
                                   Html("<p><img src=\"card.vcf\" alt=\"c\"/><img src=\"bad.wbmp\" alt=\"b\"/></p>")));
    server.Answer("/card.vcf", Reply("200 OK", "text/x-vcard", card));
    server.Answer("/bad.wbmp", Reply("200 OK", "image/vnd.wap.wbmp", refused));
    EXPECT_TRUE(Show(root, Base() + "/p.html"));
    EXPECT_TRUE(Seen("LoadComplete(1, 1)"));
    RZ_Browser_SetPhoneObjectFinderForTest(nullptr);
    const std::vector<vviewer_recorder::Object> objects = vviewer_recorder::Objects();
    vviewer_recorder::Clear();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].length, 300u);
    EXPECT_EQ(objects[0].contentType, 7);
    EXPECT_EQ(objects[0].data, card);
    auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root->childNode);
    ASSERT_NE(page, nullptr);
    RZ_ADT_Iterator_t* children = nullptr;
    ASSERT_EQ(RZ_HED_ICompositeNode_GetChildren(page, &children), RZ_STAT_SUCCESS);
    int images = 0;
    while (RZ_ADT_Iterator_HasMoreElements(children)) {
        RZ_HED_DocumentNode_t* child = nullptr;
        RZ_ADT_Iterator_GetNextElement(children, &child);
        ASSERT_TRUE(RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class));
        EXPECT_EQ(reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child)->image, nullptr);
        ++images;
    }
    RZ_Object_Delete(children);
    EXPECT_EQ(images, 2);
    End(server, root);
}

class HedRootOnTheUiTask : public BrowserNetworkTest {
protected:
    void SetUp() override {
        BrowserNetworkTest::SetUp();
        g_objects = objects_;
    }
    void TearDown() override {
        g_objects = nullptr;
        BrowserNetworkTest::TearDown();
    }
};

TEST_F(HedRootOnTheUiTask, APageWithTwoImagesOneMissingAndARedirect) { EXPECT_EQ(Run(PageWithTwoImages), 0); }

TEST_F(HedRootOnTheUiTask, ASecondLoadWhileTheServerHoldsTheFirst) { EXPECT_EQ(Run(ASecondLoadWhileTheFirstIsHeld), 0); }

TEST_F(HedRootOnTheUiTask, BackForwardReloadAndAPost) { EXPECT_EQ(Run(HistoryAndAPost), 0); }

TEST_F(HedRootOnTheUiTask, DispatchedContentAndEscapedUrls) { EXPECT_EQ(Run(DispatchedContentAndEscapedUrls), 0); }

TEST_F(HedRootOnTheUiTask, AVCardAndARefusedPictureFromTheServer) { EXPECT_EQ(Run(AVCardAndARefusedPicture), 0); }

TEST_F(HedRootOnTheUiTask, HostFilesOnlyForTheUserOrAFilePage) {
    char dir[] = "/tmp/hed-root-files-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    g_dir = dir;
    std::ofstream(g_dir + "/local.xhtml", std::ios::binary)
        << "<html><body><p>local</p><img src=\"i.wbmp\" alt=\"i\"/></body></html>";
    std::ofstream(g_dir + "/i.wbmp", std::ios::binary) << kWbmp;
    std::ofstream(g_dir + "/big.xhtml", std::ios::binary) << std::string(70000, 'x');
    EXPECT_EQ(Run(HostFiles), 0);
    std::system(("rm -rf " + g_dir).c_str());
}

}  // namespace

}  // namespace root_runtime_test
