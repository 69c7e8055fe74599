// The document root: a page load with its embedded loads as its listener
// and the host see it, the error pairs of failed loads, the request that
// waits while a cancel runs, errors held through a load cycle, loads
// cancelled for one owner, content for the dispatcher; and the history
// loads with their reasons and cache modes, the return after a processing
// error, the contexts, and the page set aside and put back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "AppServices.h"
#include "rz_image_simple.h"
#include "rz_image_virtual.h"
#include "vviewer_recorder.h"
#include "rz_imagech_contenthandler.h"
#include "rz_lmgr_image.h"
#include "rz_mvc_ujxshell.h"
#include "rz_system_timer_ujx.h"
#include "rz_vcontent_ujxvcontenthandler.h"
#include "SimBrowserManager.h"
#include "hed_test_support.h"
#include "host_bridge_fake.h"
#include "rz_hed_compositecontenthandler.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_mimetable.h"
#include "test_loader_client.h"

namespace documentroot_test {

namespace {

std::vector<std::string>* g_log = nullptr;

void Log(const std::string& line) {
    if (g_log) g_log->push_back(line);
}

std::string Hex(RZ_Uint32 code) {
    char text[16];
    std::snprintf(text, sizeof text, code >= 0x10000 ? "0x%X" : "%u", code);
    return text;
}

// ---- The page handler ----

// The embedded loads a page starts when it is initialized: URL and client data.
std::vector<std::pair<std::string, RZ_Word>> g_images;

// Not 1: the page refuses to be built with this status (a page too large).
RZ_Status_t g_initialize = RZ_STAT_SUCCESS;

RZ_Status_t PageInitialize(RZ_HED_DocumentNode_t* node, RZ_HED_UrlResponse_t*) {
    Log("Initialize");
    if (g_initialize != RZ_STAT_SUCCESS) return g_initialize;
    auto* root = reinterpret_cast<RZ_HED_DocumentRoot_t*>(RZ_HED_DocumentNode_GetRootNode(node));
    for (const auto& [url, key] : g_images) {
        RZ_Text_Abstract_t* text = ht::NewText(url);
        const RZ_Status_t status = RZ_HED_DocumentRoot_StartLoad(root, node, text, RZ_HED_REASON_EMBEDDED, key);
        RZ_Object_Delete(text);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}
// The load status each child comes with, by client data.
std::vector<std::pair<RZ_Word, RZ_Uint32>> g_attached;
// Not 1: the page refuses every child with this status.
RZ_Status_t g_refusal = RZ_STAT_SUCCESS;

RZ_Status_t PageAttachChild(RZ_HED_DocumentNode_t* node, RZ_HED_DocumentNode_t* child, RZ_Status_t loadStatus,
                            RZ_HED_UrlResponse_t* response, RZ_Word clientData) {
    g_attached.emplace_back(clientData, static_cast<RZ_Uint32>(loadStatus));
    if (g_refusal != RZ_STAT_SUCCESS) return g_refusal;
    return RZ_HED_CompositeContentHandler_AttachChild(node, child, loadStatus, response, clientData);
}
RZ_Status_t PageAllLoadsComplete(RZ_HED_DocumentNode_t* node) {
    Log("AllLoadsComplete");
    return RZ_HED_CompositeContentHandler_NotifyChildrenLoaded(node);
}
RZ_Status_t NoTree(RZ_HED_ContentHandler_t*, RZ_LMgr_Box_t** tree) {
    *tree = nullptr;
    return RZ_STAT_SUCCESS;
}

const RZ_HED_CompositeContentHandler_Class_t kPage = [] {
    RZ_HED_CompositeContentHandler_Class_t cls = RZ_HED_CompositeContentHandler_Class;
    cls.handler.node.dynamic.base.core.superclass = RZ_Class(&RZ_HED_CompositeContentHandler_Class);
    cls.handler.node.initialize = PageInitialize;
    cls.handler.node.attachChild = PageAttachChild;
    cls.handler.node.allLoadsComplete = PageAllLoadsComplete;
    cls.handler.createBoxTree = NoTree;
    return cls;
}();

const RZ_HED_MimeRow_t kRows[] = {{0x21, &RZ_ImageCH_ContentHandler_Class.node, 0},
                                  {0x20, &RZ_ImageCH_ContentHandler_Class.node, 0},
                                  {0x07, &RZ_VContent_UJXVContentHandler_Class.node, 0},
                                  {0x02, &kPage.handler.node, 1}};
const RZ_HED_MimeTable_Class_t kTableClass = {
    {RZ_Class(&RZ_HED_MimeTable_Class), RZ_Object_Core_QuerySecondary},
    RZ_HED_MimeTable_FindHandler,
    sizeof kRows / sizeof kRows[0],
    kRows,
    &RZ_ImageCH_ContentHandler_Class.node};
const RZ_Object_t kTable = {RZ_Class(&kTableClass)};
// The same rows without a placeholder class.
const RZ_HED_MimeTable_Class_t kBareTableClass = {
    {RZ_Class(&RZ_HED_MimeTable_Class), RZ_Object_Core_QuerySecondary},
    RZ_HED_MimeTable_FindHandler,
    sizeof kRows / sizeof kRows[0],
    kRows,
    nullptr};
const RZ_Object_t kBareTable = {RZ_Class(&kBareTableClass)};

// ---- The document listener ----

RZ_Status_t NewDocument(RZ_Object_t*, RZ_HED_DocumentRoot_t*) {
    Log("NewDocument");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16 errorClass, RZ_Uint32 errorCode) {
    Log("LoadComplete(" + std::to_string(errorClass) + ", " + Hex(errorCode) + ")");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t DocumentChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*) {
    Log("DocumentChanged");
    return RZ_STAT_SUCCESS;
}
RZ_Status_t LoadingStateChanged(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8 loading) {
    Log("LoadingStateChanged(" + std::to_string(loading) + ")");
    return RZ_STAT_SUCCESS;
}
// Shows the error at once and calls the callback, as the shell does once
// the user has seen it.
RZ_Status_t ReportError(RZ_Object_t*, RZ_HED_DocumentRoot_t* root, RZ_Uint16 errorClass, RZ_Uint32 errorCode,
                        RZ_HED_ErrorCallback_f callback) {
    Log("ReportError(" + std::to_string(errorClass) + ", " + Hex(errorCode) + ")");
    return callback ? callback(root, errorClass, errorCode) : RZ_STAT_SUCCESS;
}
RZ_Status_t ShowFragment(RZ_Object_t*, RZ_LMgr_Box_t*, RZ_Text_Abstract_t*) { return RZ_STAT_NOT_FOUND; }
RZ_Status_t Notify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t CookiesCleared(RZ_Object_t*, RZ_Word clientData) {
    Log("CookiesCleared(" + std::to_string(clientData) + ")");
    return RZ_STAT_SUCCESS;
}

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

class HedRoot : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        bridge_ = std::make_unique<FakeHostBridge>();
        g_log = &log_;
        g_images.clear();
        g_attached.clear();
        g_refusal = RZ_STAT_SUCCESS;
        g_initialize = RZ_STAT_SUCCESS;
        RZ_EvLog_Records().clear();
        root_ = RZ_HED_DocumentRoot_New(&kTable, &RZ_HED_RecordingAppServices, nullptr);
        ASSERT_NE(root_, nullptr);
        client_ = ht::UseTestLoaderClient(root_->loader);
        ASSERT_NE(client_, nullptr);
        dispatcher_ = ht::UseTestDispatcher(&root_->contentDispatcher, &root_->dispatchListener);
        ASSERT_NE(dispatcher_, nullptr);
        RZ_HED_DocumentRoot_SetDocumentListener(root_, &listener_);
    }
    void TearDown() override {
        if (root_) RZ_Object_Delete(root_);
        g_log = nullptr;
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
        bt::BrowserLeakTest::TearDown();
    }

    RZ_Status_t Load(const std::string& url, RZ_Uint8 reason = RZ_HED_REASON_USER,
                     RZ_HED_DocumentNode_t* owner = nullptr, RZ_Word clientData = 0) {
        RZ_Text_Abstract_t* text = ht::NewText(url);
        const RZ_Status_t status =
            RZ_HED_DocumentRoot_StartLoad(root_, owner ? owner : &root_->super, text, reason, clientData);
        RZ_Object_Delete(text);
        return status;
    }
    // The last unanswered load of the URL at the loader client answered,
    // as the phone's client does.
    RZ_Status_t Answer(const std::string& url, const ht::LoaderAnswer& answer) {
        for (auto it = client_->loads->rbegin(); it != client_->loads->rend(); ++it)
            if (it->url == url && !it->answered) return ht::AnswerClientLoad(client_, it->clientId, answer);
        ADD_FAILURE() << "no load of " << url;
        return RZ_STAT_NOT_FOUND;
    }
    static ht::LoaderAnswer Page() {
        ht::LoaderAnswer answer;
        answer.body = "<p>page</p>";
        answer.contentType = 0x02;
        answer.contentTypeText = "text/html";
        return answer;
    }
    static ht::LoaderAnswer Image() {
        ht::LoaderAnswer answer;
        answer.body = std::string("\0\0\x08\x01\xAA", 5);
        answer.contentType = 0x21;
        answer.contentTypeText = "image/vnd.wap.wbmp";
        return answer;
    }
    static ht::LoaderAnswer Failed(RZ_Uint32 loadStatus) {
        ht::LoaderAnswer answer;
        answer.loadStatus = static_cast<RZ_Status_t>(loadStatus);
        answer.noBody = true;
        return answer;
    }
    // A page loaded by the user and shown; its handler.
    RZ_HED_CompositeContentHandler_t* Show(const std::string& url, RZ_Uint8 reason = RZ_HED_REASON_USER) {
        EXPECT_EQ(Load(url, reason), RZ_STAT_SUCCESS);
        EXPECT_EQ(Answer(url, Page()), RZ_STAT_SUCCESS);
        return reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root_->childNode);
    }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }
    // What the host was told: "pushed URL", "back", "trimmed", "cleared",
    // "vars cleared"; forgotten then.
    std::vector<std::string> Told() { return ht::HostTold(*bridge_); }
    std::string CurrentUrl() {
        RZ_HED_HistoryEntry_t* entry = RZ_HED_HistoryStack_GetEntry(root_->historyStack, RZ_HED_HISTORY_CURRENT);
        return entry ? bt::S(RZ_HED_UrlResponse_GetRawUrl(entry->urlResponse)) : "<none>";
    }
    std::vector<std::string> Running() {
        std::vector<std::string> out;
        for (const ht::LoaderLoad& load : ht::Running(root_->loader))
            out.push_back(std::to_string(load.transactionId) + " " + load.url + " " + std::to_string(load.reason));
        return out;
    }

    std::unique_ptr<FakeHostBridge> bridge_;
    std::vector<std::string> log_;
    RZ_Object_t listener_{RZ_Class(&kListenerClass)};
    ht::TestLoaderClient* client_ = nullptr;  // the root's loader's
    ht::TestDispatcher* dispatcher_ = nullptr;  // the root's
    RZ_HED_DocumentRoot_t* root_ = nullptr;
};

// ---- Requests, loads and processing ----

TEST_F(HedRoot, APageWithTwoImagesOneFailingReachesListenerHostAndPage) {
    g_images = {{"http://h.test/a.wbmp", 0xA}, {"http://h.test/b.wbmp", 0xB}};
    ASSERT_EQ(Load("http://h.test/p.html"), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)"}));
    ASSERT_EQ(Answer("http://h.test/p.html", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"NewDocument", "Initialize", "LoadComplete(1, 1)"}));
    EXPECT_EQ(Told(), (std::vector<std::string>{"pushed http://h.test/p.html"}));
    EXPECT_EQ(RZ_EvLog_Records(), (std::vector<std::string>{"5 http://h.test/p.html"}));
    auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root_->childNode);
    ASSERT_TRUE(RZ_Object_IsInstanceOf(page, &kPage));
    EXPECT_EQ(RZ_HED_ContentHandler_GetAssociatedHistoryEntry(&page->super),
              RZ_HED_HistoryStack_GetEntry(root_->historyStack, RZ_HED_HISTORY_CURRENT));

    EXPECT_EQ(Running(), (std::vector<std::string>{"2 http://h.test/a.wbmp 7", "3 http://h.test/b.wbmp 7"}));
    ASSERT_EQ(Answer("http://h.test/a.wbmp", Image()), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b.wbmp", Failed(0x80000194)), RZ_STAT_SUCCESS);
    // Each child tells the page it changed; the page the root.
    EXPECT_EQ(Events(), (std::vector<std::string>{"DocumentChanged", "DocumentChanged", "LoadingStateChanged(0)",
                                                  "AllLoadsComplete"}));

    auto* loaded = reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xA));
    auto* failed = reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xB));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(loaded->image, nullptr);
    EXPECT_EQ(failed->image, nullptr);  // the placeholder, with the failed load's status
    EXPECT_EQ(g_attached, (std::vector<std::pair<RZ_Word, RZ_Uint32>>{{0xA, 1}, {0xB, 0x80000194u}}));
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root_->historyStack), 1u);
}

// The picture in the page's layout: an image box over a virtual image of
// the loaded handler's picture; the box of a load that failed (404) and
// that of a body the decoder refuses (a WBMP of type 1) show the broken
// image.
TEST_F(HedRoot, AnEmbeddedImageGivesThePageAnImageObjectAndAFailedOrRefusedOneTheBrokenImage) {
    g_images = {{"http://h.test/a.wbmp", 0xA}, {"http://h.test/b.wbmp", 0xB}, {"http://h.test/c.wbmp", 0xD}};
    ASSERT_EQ(Load("http://h.test/p.html"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/p.html", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Running(), (std::vector<std::string>{"2 http://h.test/a.wbmp 7", "3 http://h.test/b.wbmp 7",
                                                   "4 http://h.test/c.wbmp 7"}));
    ASSERT_EQ(Answer("http://h.test/a.wbmp", Image()), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b.wbmp", Failed(0x80000194)), RZ_STAT_SUCCESS);
    ht::LoaderAnswer refused = Image();
    refused.body[0] = 1;
    ASSERT_EQ(Answer("http://h.test/c.wbmp", refused), RZ_STAT_SUCCESS);
    EXPECT_EQ(g_attached, (std::vector<std::pair<RZ_Word, RZ_Uint32>>{{0xA, 1}, {0xB, 0x80000194u}, {0xD, 1}}));
    auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root_->childNode);
    auto Child = [page](RZ_Word key) {
        RZ_HED_DocumentNode_t* child = RZ_HED_CompositeNode_LookupChild(&page->composite, key);
        EXPECT_TRUE(RZ_Object_IsInstanceOf(child, &RZ_ImageCH_ContentHandler_Class));
        return reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(child);
    };
    auto Shown = [](RZ_ImageCH_ContentHandler_t* handler) -> RZ_Image_AbstractImage_t* {
        RZ_LMgr_Box_t* box = nullptr;
        EXPECT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &box), RZ_STAT_SUCCESS);
        EXPECT_TRUE(RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ImageBox_Class));
        return box ? reinterpret_cast<RZ_LMgr_ImageBox_t*>(box)->image : nullptr;
    };
    RZ_ImageCH_ContentHandler_t* loaded = Child(0xA);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->image, nullptr);
    RZ_Image_AbstractImage_t* shown = Shown(loaded);
    ASSERT_TRUE(RZ_Object_IsInstanceOf(shown, &RZ_Image_Virtual_Class));
    EXPECT_EQ(reinterpret_cast<RZ_Image_Virtual_t*>(shown)->image, loaded->image);
    RZ_Image_AbstractImage_t* broken = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_BROKEN);
    ASSERT_NE(broken, nullptr);
    for (const RZ_Word key : {RZ_Word{0xB}, RZ_Word{0xD}}) {
        SCOPED_TRACE(key);
        RZ_ImageCH_ContentHandler_t* handler = Child(key);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->image, nullptr);
        EXPECT_EQ(Shown(handler), broken);
    }
}

// The placeholder is of the class the MIME table names; a table that names
// none leaves the failed load without a child.
TEST_F(HedRoot, AFailedEmbeddedLoadGetsThePlaceholderClassOfTheMimeTable) {
    g_images = {{"http://h.test/a.wbmp", 0xA}};
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/p.html");
    root_->mimeTable = &kBareTable;
    ASSERT_EQ(Answer("http://h.test/a.wbmp", Failed(0x80000194)), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xA), nullptr);
    EXPECT_TRUE(g_attached.empty());
    root_->mimeTable = &kTable;
    ASSERT_EQ(Load("http://h.test/b.wbmp", RZ_HED_REASON_EMBEDDED, &page->super.super, 0xB), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b.wbmp", Failed(0x80000194)), RZ_STAT_SUCCESS);
    EXPECT_TRUE(RZ_Object_IsInstanceOf(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xB),
                                       &RZ_ImageCH_ContentHandler_Class));
}

// A child the page refuses, the handler of a load that came or the
// placeholder of one that failed, is deleted: the page keeps nothing under
// the key and no memory stays in use (the fixture's check at its end).
TEST_F(HedRoot, AChildThePageRefusesIsDeleted) {
    g_images = {{"http://h.test/a.wbmp", 0xA}, {"http://h.test/b.wbmp", 0xB}};
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/p.html");
    ASSERT_NE(page, nullptr);
    g_refusal = RZ_STAT_UNEXPECTED_ERROR;
    ASSERT_EQ(Answer("http://h.test/a.wbmp", Image()), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b.wbmp", Failed(0x80000194)), RZ_STAT_SUCCESS);
    // The refused handler is followed by a placeholder with the refusal.
    EXPECT_EQ(g_attached,
              (std::vector<std::pair<RZ_Word, RZ_Uint32>>{{0xA, 1}, {0xA, 11}, {0xB, 0x80000194u}}));
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xA), nullptr);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xB), nullptr);
}

// An image element whose source answers a vCard: the viewer gets the card,
// the load ends handed on and the page keeps a placeholder under the key.
TEST_F(HedRoot, AnEmbeddedVCardGoesToTheViewerAndThePageKeepsAPlaceholder) {
    RZ_Browser_SetPhoneObjectFinderForTest(
        [](std::uint16_t number) { return number == vviewer_recorder::kObject ? vviewer_recorder::Instance() : nullptr; });
    vviewer_recorder::Clear();
    g_images = {{"http://h.test/card.vcf", 0xC}};
    ASSERT_EQ(Load("http://h.test/p.html"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/p.html", Page()), RZ_STAT_SUCCESS);
    ht::LoaderAnswer card;
    card.body = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Pat\r\nNOTE:";
    card.body.append(300 - card.body.size() - 13, 'x');
    card.body += "\r\nEND:VCARD\r\n";
    ASSERT_EQ(card.body.size(), 300u);
    card.contentType = 0x07;
    card.contentTypeText = "text/x-vcard";
    ASSERT_EQ(Answer("http://h.test/card.vcf", card), RZ_STAT_SUCCESS);
    const std::vector<vviewer_recorder::Object> objects = vviewer_recorder::Objects();
    RZ_Browser_SetPhoneObjectFinderForTest(nullptr);
    vviewer_recorder::Clear();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].length, 300u);
    EXPECT_EQ(objects[0].contentType, 7);
    EXPECT_EQ(objects[0].data, card.body);
    auto* page = reinterpret_cast<RZ_HED_CompositeContentHandler_t*>(root_->childNode);
    auto* placeholder =
        reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(RZ_HED_CompositeNode_LookupChild(&page->composite, 0xC));
    ASSERT_TRUE(RZ_Object_IsInstanceOf(placeholder, &RZ_ImageCH_ContentHandler_Class));
    EXPECT_EQ(placeholder->image, nullptr);
    EXPECT_EQ(g_attached, (std::vector<std::pair<RZ_Word, RZ_Uint32>>{{0xC, 1}, {0xC, 39}}));
}

// The image as the page itself: the root's MIME table never offers an
// image handler for a top-level load, so the handler is made under the
// root directly; its box tree starts the options list over first.
TEST_F(HedRoot, AnImageHandlerUnderTheRootStartsTheOptionsListOverForItsBoxTree) {
    auto* handler = static_cast<RZ_ImageCH_ContentHandler_t*>(
        RZ_Object_New(&RZ_ImageCH_ContentHandler_Class, &root_->super, nullptr));
    ASSERT_NE(handler, nullptr);
    const RZ_Uint32 opened = RZ_UJXOptionList_OpenedForTest();
    RZ_LMgr_Box_t* box = nullptr;
    ASSERT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &box), RZ_STAT_SUCCESS);
    EXPECT_NE(box, nullptr);
    EXPECT_EQ(RZ_UJXOptionList_OpenedForTest(), opened + 1);
    // Under a page it does not.
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/p");
    handler->super.super.parent = &page->super.super;
    RZ_HED_ContentHandler_ReleaseBoxTree(&handler->super);
    ASSERT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(&handler->super.super, &box), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_UJXOptionList_OpenedForTest(), opened + 1);
    handler->super.super.parent = nullptr;
    RZ_Object_Delete(handler);
}

// A top-level load that fails: its request is still in the history (the
// host hears of no push: nothing landed), the error is held to the end of
// the load cycle and reported as its pair.
TEST_F(HedRoot, AFailedTopLevelLoadIsReportedAsItsErrorPairAtTheEndOfTheCycle) {
    struct Case {
        RZ_Uint32 loadStatus;
        bool response;
        const char* report;
    };
    const Case cases[] = {
        {0x8000012E, true, "(1, 29)"},            // HTTP 302 as the loader's result
        {0x80000194, true, "(2, 0x80000194)"},    // HTTP 404
        {0x800001F4, true, "(2, 0x800001F4)"},    // HTTP 500
        {0x8000012C, true, "(2, 0x8000012C)"},    // HTTP 300: the first code of class 2
        {0x8000012B, true, "(1, 0x8000012B)"},    // HTTP 299 stays class 1
        {0x80000009, false, "(1, 0)"},            // no response at all: status 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.loadStatus));
        Told();
        const std::string url = "http://h.test/" + Hex(c.loadStatus);
        ASSERT_EQ(Load(url), RZ_STAT_SUCCESS);
        ht::LoaderAnswer answer = Failed(c.loadStatus);
        answer.noResponse = !c.response;
        ASSERT_EQ(Answer(url, answer), RZ_STAT_SUCCESS);
        EXPECT_EQ(Events(),
                  (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                            std::string("ReportError") + c.report,
                                            std::string("LoadComplete") + c.report}));
        EXPECT_EQ(Told(), (std::vector<std::string>{}));
        EXPECT_EQ(CurrentUrl(), url);
        EXPECT_EQ(root_->childNode, nullptr);
    }
}

// The host's mirror of the history holds the pages that landed: a failed
// load, a page refused while it was built and a load cancelled are never
// told as pushed, and a Back over such an entry is no step back of the
// mirror. An entry told late, when its page lands on a later visit, is
// pushed then.
TEST_F(HedRoot, TheHostHearsOfLandedPagesOnlyAndABackOverAFailedOneIsNoStepOfItsMirror) {
    using Says = std::vector<std::string>;
    Show("http://h.test/a");
    Show("http://h.test/b");
    EXPECT_EQ(Told(), (Says{"pushed http://h.test/a", "pushed http://h.test/b"}));
    ASSERT_EQ(Load("http://h.test/f"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/f", Failed(0x80000194)), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{}) << "a failed load";
    EXPECT_EQ(CurrentUrl(), "http://h.test/f");
    // Back steps over the failed entry: the host still stands on b.
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(CurrentUrl(), "http://h.test/b");
    EXPECT_EQ(Told(), Says{}) << "back over the failed entry";
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/a", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{"back"});
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_FORWARD), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{});

    // A page refused while it is built (too large for the phone).
    g_initialize = RZ_STAT_OUT_OF_MEMORY;
    ASSERT_EQ(Load("http://h.test/r"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/r", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(root_->childNode, nullptr);
    EXPECT_EQ(CurrentUrl(), "http://h.test/r");
    EXPECT_EQ(Told(), Says{}) << "a refused page";
    g_initialize = RZ_STAT_SUCCESS;
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{});
    // On a later visit it lands: pushed then, and a Back from it is a step.
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_FORWARD), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/r", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{"pushed http://h.test/r"});
    ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, RZ_HED_HISTORY_BACK), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/b", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Told(), Says{"back"});
}

TEST_F(HedRoot, ATopLevelRequestDuringACancelWaitsAndALaterOneReplacesIt) {
    ASSERT_EQ(Load("http://h.test/a"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Load("http://h.test/b"), RZ_STAT_SUCCESS);  // cancels a, waits
    EXPECT_EQ(root_->cancelling, 1);
    ASSERT_NE(root_->pendingRequest, nullptr);
    ASSERT_EQ(Load("http://h.test/c", RZ_HED_REASON_NAVIGATION), RZ_STAT_SUCCESS);  // b deleted
    // An embedded request while the cancel runs is dropped.
    ASSERT_EQ(Load("http://h.test/i.wbmp", RZ_HED_REASON_EMBEDDED), RZ_STAT_SUCCESS);
    EXPECT_EQ(Running(), (std::vector<std::string>{"1 http://h.test/a 1"}));

    // a succeeds after the cancel began: not shown, but in the history.
    ASSERT_EQ(Answer("http://h.test/a", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                                  "ReportError(1, 39)", "LoadComplete(1, 39)",
                                                  "LoadingStateChanged(1)"}));
    EXPECT_EQ(root_->childNode, nullptr);
    EXPECT_EQ(Told(), (std::vector<std::string>{})) << "a cancelled load is not told";
    EXPECT_EQ(root_->pendingRequest, nullptr);
    EXPECT_EQ(Running(), (std::vector<std::string>{"1 http://h.test/c 5"}));
    ASSERT_EQ(Answer("http://h.test/c", Page()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"NewDocument", "Initialize", "LoadComplete(1, 1)",
                                                  "LoadingStateChanged(0)", "AllLoadsComplete"}));
    EXPECT_EQ(CurrentUrl(), "http://h.test/c");
    EXPECT_EQ(Told(), (std::vector<std::string>{"pushed http://h.test/c"}));
}

TEST_F(HedRoot, OfTwoErrorsInOneLoadCycleOnlyTheSecondIsReported) {
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/p");
    RZ_HED_DocumentNode_t* node = &page->super.super;
    ASSERT_EQ(Load("http://h.test/i.wbmp", RZ_HED_REASON_EMBEDDED, node, 1), RZ_STAT_SUCCESS);
    Events();
    const auto* cls = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node);
    cls->handleError(node, nullptr, 1, 11);
    cls->handleError(node, nullptr, 2, 0x80000191);
    // The first error cancelled the page's loads: the image comes back
    // cancelled and gets a placeholder.
    ASSERT_EQ(Answer("http://h.test/i.wbmp", Image()), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"DocumentChanged", "LoadingStateChanged(0)", "ReportError(2, 0x80000191)",
                                                  "LoadComplete(2, 0x80000191)"}));
    auto* image = reinterpret_cast<RZ_ImageCH_ContentHandler_t*>(RZ_HED_CompositeNode_LookupChild(&page->composite, 1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image, nullptr);
    EXPECT_EQ(g_attached, (std::vector<std::pair<RZ_Word, RZ_Uint32>>{{1, 39}}));
}

// A load cycle that ends inside a processing step closes that step, which
// reports the held error with the return to the page before.
TEST_F(HedRoot, TheEndOfALoadCycleInsideAProcessingStepClosesIt) {
    Show("http://h.test/1");
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/2", RZ_HED_REASON_NAVIGATION);
    RZ_HED_DocumentNode_t* node = &page->super.super;
    ASSERT_EQ(Load("http://h.test/i.wbmp", RZ_HED_REASON_EMBEDDED, node, 1), RZ_STAT_SUCCESS);
    RZ_HED_DocumentRoot_BeginProcessing(root_);
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->handleError(node, nullptr, 1, 11);
    Events();
    const std::size_t before = client_->loads->size();
    ASSERT_EQ(Answer("http://h.test/i.wbmp", Image()), RZ_STAT_SUCCESS);
    EXPECT_EQ(root_->processingDepth, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"DocumentChanged", "LoadingStateChanged(0)", "ReportError(1, 11)",
                                                  "LoadingStateChanged(1)"}));
    ASSERT_EQ(client_->loads->size(), before + 1);
    EXPECT_EQ(client_->loads->back().url, "http://h.test/1");
    EXPECT_EQ(client_->loads->back().reason, RZ_HED_REASON_BACK_AFTER_ERROR);
    ASSERT_EQ(Answer("http://h.test/1", Page()), RZ_STAT_SUCCESS);
}

TEST_F(HedRoot, CancellingOneOwnersLoadsForgetsThem) {
    RZ_HED_CompositeContentHandler_t* page = Show("http://h.test/p");
    RZ_HED_DocumentNode_t* node = &page->super.super;
    EXPECT_EQ(RZ_HED_DocumentRoot_CancelLoads(&root_->super, node), RZ_STAT_SUCCESS);  // none: nothing changes
    ASSERT_EQ(Load("http://h.test/1.wbmp", RZ_HED_REASON_EMBEDDED, node, 1), RZ_STAT_SUCCESS);
    ASSERT_EQ(Load("http://h.test/2.wbmp", RZ_HED_REASON_EMBEDDED, node, 2), RZ_STAT_SUCCESS);
    ASSERT_EQ(Load("http://h.test/3.wbmp", RZ_HED_REASON_EMBEDDED, &root_->super, 3), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_DocumentRoot_CancelLoads(&root_->super, node), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(root_->loadList), 1u);
    EXPECT_EQ(Running(), (std::vector<std::string>{"4 http://h.test/3.wbmp 7"}));
    // Their answers reach nobody.
    Events();
    ASSERT_EQ(Answer("http://h.test/1.wbmp", Image()), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/2.wbmp", Image()), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 1), nullptr);
    EXPECT_EQ(RZ_HED_CompositeNode_LookupChild(&page->composite, 2), nullptr);
    EXPECT_TRUE(Events().empty());
}

TEST_F(HedRoot, ResponsesWithoutAPageHandler) {
    ht::LoaderAnswer png = Image();
    png.contentType = 0x20;
    png.contentTypeText = "image/png";
    // Handed to another application: not an error; its end gives (1, 205).
    dispatcher_->result = RZ_STAT_DISPATCHED;
    ASSERT_EQ(Load("http://h.test/x.png"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/x.png", png), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)"}));
    EXPECT_EQ(*dispatcher_->dispatched, (std::vector<std::string>{"http://h.test/x.png"}));
    ht::CompleteDispatch(dispatcher_, 1, 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadComplete(1, 205)"}));
    // Refused by the dispatcher at once.
    dispatcher_->result = RZ_STAT_NOT_DISPATCHED;
    ASSERT_EQ(Load("http://h.test/y.png"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/y.png", png), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                                  "ReportError(1, 147)", "LoadComplete(1, 147)"}));
    // Compiled WMLScript asked for by the root itself is not shown.
    ht::LoaderAnswer script = Page();
    script.contentType = 0x15;
    ASSERT_EQ(Load("http://h.test/s.wmlsc"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/s.wmlsc", script), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                                  "ReportError(1, 39)", "LoadComplete(1, 39)"}));
    EXPECT_EQ(root_->childNode, nullptr);
    // WMLScript as text (text/vnd.wap.wmlscript, 9) is not run and not
    // handed on: it fails with 146, which the log tells with its URL.
    bt::DebugOutputCapture log;
    const std::size_t dispatched = dispatcher_->dispatched->size();
    ht::LoaderAnswer source = Page();
    source.contentType = 0x09;
    source.contentTypeText = "text/vnd.wap.wmlscript";
    ASSERT_EQ(Load("http://h.test/s.wmls#f()"), RZ_STAT_SUCCESS);
    ASSERT_EQ(Answer("http://h.test/s.wmls#f()", source), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"LoadingStateChanged(1)", "NewDocument", "LoadingStateChanged(0)",
                                                  "ReportError(1, 146)", "LoadComplete(1, 146)"}));
    EXPECT_EQ(dispatcher_->dispatched->size(), dispatched) << "not given to the dispatcher";
    EXPECT_EQ(root_->childNode, nullptr);
    EXPECT_NE(log.Text().find("Browser: a WMLScript unit that is not compiled: http://h.test/s.wmls#f()\n"),
              std::string::npos)
        << log.Text();
}

TEST_F(HedRoot, RefusedRequestsStayWithTheCaller) {
    EXPECT_EQ(Load("ftp://h.test/"), RZ_STAT_UNEXPECTED_ERROR);  // 27 from the loader
    RZ_Text_Abstract_t* text = ht::NewText("ftp://h.test/");
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 0, nullptr, nullptr, 1, 0);
    RZ_Object_Delete(text);
    EXPECT_EQ(RZ_HED_DocumentRoot_StartRequest(root_, &root_->super, request, 0), RZ_STAT_UNSUPPORTED_SCHEME);
    RZ_Object_Delete(request);
    EXPECT_EQ(RZ_ADT_Vector_GetSize(root_->loadList), 0u);
    EXPECT_TRUE(Events().empty());
}

// ---- History, contexts and the shell's operations ----

TEST_F(HedRoot, HistoryDirectionsWithoutEntry) {
    const RZ_Status_t expected[] = {202, 201, 203, 0, 0};
    for (RZ_Int32 direction = 0; direction < 5; ++direction)
        EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, direction), expected[direction]) << direction;
    Show("http://h.test/only");
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, 0), 202);
    EXPECT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, 2), 203);
    EXPECT_EQ(root_->historyStack->currentIndex, 0);
    EXPECT_TRUE(Running().empty());
}

TEST_F(HedRoot, BackForwardAndReloadOverThreePages) {
    Show("http://h.test/1");
    Show("http://h.test/2");
    Show("http://h.test/3");
    Told();
    RZ_EvLog_Records().clear();
    struct Step {
        RZ_Int32 direction;
        const char* url;
        RZ_Uint8 reason;
        RZ_Uint32 cacheMode;
        RZ_Int8 index;
        std::vector<std::string> log;
        std::vector<std::string> told;
    };
    const Step steps[] = {
        {0, "http://h.test/2", 2, 2, 1, {"8"}, {"back"}},
        {0, "http://h.test/1", 2, 2, 0, {"8"}, {"back"}},
        {2, "http://h.test/2", 3, 0, 1, {"7"}, {}},
        {1, "http://h.test/2", 4, 3, 1, {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.direction);
        ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, s.direction), RZ_STAT_SUCCESS);
        EXPECT_EQ(root_->historyStack->currentIndex, s.index);
        const std::vector<ht::TestLoad> started = *client_->loads;
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.back().url, s.url);
        EXPECT_EQ(started.back().reason, s.reason);
        EXPECT_EQ(started.back().cacheMode, s.cacheMode);
        EXPECT_EQ(RZ_EvLog_Records(), s.log);
        RZ_EvLog_Records().clear();
        ASSERT_EQ(Answer(s.url, Page()), RZ_STAT_SUCCESS);
        EXPECT_EQ(Told(), s.told);  // a history load pushes nothing
        EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root_->historyStack), 3u);
        EXPECT_EQ(CurrentUrl(), s.url);
    }
}

TEST_F(HedRoot, AProcessingErrorReturnsToThePageTheUserCameFrom) {
    struct Case {
        RZ_Int32 arrival;  // -1: a link (reason 5); else the history direction
        RZ_Uint8 reason;   // of the load that follows the error; 0 none
        const char* url;
    };
    const Case cases[] = {
        {-1, 8, "http://h.test/1"},  // followed a link: back to the one before
        {0, 9, "http://h.test/2"},   // came back: forward to the one left
        {1, 0, nullptr},             // a reload does not bounce
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrival);
        Show("http://h.test/1");
        Show("http://h.test/2", RZ_HED_REASON_NAVIGATION);
        if (c.arrival >= 0) {
            if (c.arrival == 0) {
                ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, 0), RZ_STAT_SUCCESS);
                ASSERT_EQ(Answer("http://h.test/1", Page()), RZ_STAT_SUCCESS);
            } else {
                ASSERT_EQ(RZ_HED_DocumentRoot_HistoryLoad(root_, 1), RZ_STAT_SUCCESS);
                ASSERT_EQ(Answer("http://h.test/2", Page()), RZ_STAT_SUCCESS);
            }
        }
        const std::size_t before = client_->loads->size();
        Events();
        RZ_HED_DocumentNode_t* page = root_->childNode;
        RZ_HED_DocumentRoot_BeginProcessing(root_);
        RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(page)->handleError(page, nullptr, 1, 11);
        RZ_HED_DocumentRoot_EndProcessing(root_);
        EXPECT_EQ(Events().front(), "ReportError(1, 11)");
        const std::vector<ht::TestLoad> started = *client_->loads;
        if (!c.url) {
            EXPECT_EQ(started.size(), before);
        } else {
            ASSERT_EQ(started.size(), before + 1);
            EXPECT_EQ(started.back().url, c.url);
            EXPECT_EQ(started.back().reason, c.reason);
            ASSERT_EQ(Answer(c.url, Page()), RZ_STAT_SUCCESS);
        }
        RZ_HED_HistoryStack_DeleteAll(root_->historyStack);
    }
}

TEST_F(HedRoot, ContextIdsAreHandedOutFrom100) {
    ASSERT_NE(RZ_HED_DocumentRoot_GetContext(root_, 1), nullptr);
    RZ_HED_Context_t* second = RZ_HED_Context_New();
    RZ_HED_Context_t* third = RZ_HED_Context_New();
    RZ_HED_Context_t* fourth = RZ_HED_Context_New();
    RZ_Uint8 id = 2;
    ASSERT_EQ(RZ_HED_DocumentRoot_SetContext(root_, second, &id), RZ_STAT_SUCCESS);
    id = 0;
    ASSERT_EQ(RZ_HED_DocumentRoot_SetContext(root_, third, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 100);
    id = 0;
    ASSERT_EQ(RZ_HED_DocumentRoot_SetContext(root_, fourth, &id), RZ_STAT_SUCCESS);
    EXPECT_EQ(id, 101);
    EXPECT_EQ(RZ_HED_DocumentRoot_GetContext(root_, 100), third);
    EXPECT_EQ(RZ_HED_DocumentRoot_GetContext(root_, 102), nullptr);
    EXPECT_EQ(RZ_HED_DocumentRoot_RemoveContext(root_, 100), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_DocumentRoot_GetContext(root_, 100), nullptr);
    RZ_Object_Delete(third);  // removed: the caller's again
    Told();
    // The root deletes the rest (the leak check sees it) and tells the host once.
    RZ_Object_Delete(root_);
    root_ = nullptr;
    EXPECT_EQ(Told(), (std::vector<std::string>{"cleared", "vars cleared"}));
}

TEST_F(HedRoot, APageSetAsideAndPutBack) {
    Show("http://h.test/1");
    RZ_HED_DocumentNode_t* page = RZ_HED_DocumentRoot_DetachChildNode(root_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(root_->childNode, nullptr);
    // Its history entry is trimmed away meanwhile; the page keeps it.
    RZ_HED_HistoryStack_DeleteAll(root_->historyStack);
    Events();
    EXPECT_EQ(RZ_HED_DocumentRoot_SetChildNode(root_, page), RZ_STAT_SUCCESS);
    EXPECT_EQ(root_->childNode, page);
    EXPECT_EQ(Events(), (std::vector<std::string>{"DocumentChanged"}));
    EXPECT_EQ(RZ_HED_HistoryStack_GetCount(root_->historyStack), 1u);
    EXPECT_EQ(root_->historyStack->currentIndex, 0);
    EXPECT_EQ(CurrentUrl(), "http://h.test/1");
    EXPECT_EQ(bt::S(RZ_HED_UrlRequest_GetRawUrl(RZ_HED_DocumentRoot_GetUrlRequest(root_))), "http://h.test/1");

    EXPECT_EQ(RZ_HED_DocumentRoot_ClearCookies(root_, 7), RZ_STAT_SUCCESS);
    EXPECT_EQ(Events(), (std::vector<std::string>{"CookiesCleared(7)"}));
}

}  // namespace

}  // namespace documentroot_test
