// Test helpers of XHTML pages: a page loaded through the content handler
// under a document root (its history entry, request and
// response), its box tree and its dump, its elements by name, its running
// loads and their answers, and the browser's view that formats and renders
// it into the LCD's display record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "box_walk.h"
#include "rz_mvc_view.h"
#include "cxml_test_support.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"

namespace xt {

constexpr const char* kUrl = "http://example.test/dir/page.html";

struct PageOptions {
    std::uint16_t charset = 4;
    std::string url = kUrl;
    RZ_Uint8 reason = 5;
    bool initialize = true;
};

class Page {
public:
    explicit Page(const std::string& body, const PageOptions& options = {});
    ~Page();
    RZ_Status_t status() const { return status_; }
    RZ_HED_DocumentRoot_t* root() const { return root_; }
    RZ_XHTML_ContentHandler_t* handler() const { return handler_; }
    RZ_HED_DocumentNode_t* node() const { return &handler_->super.super.super; }
    RZ_HED_UrlResponse_t* response() const { return response_; }
    // Through the get-box-tree slot; null when it fails (the status in `status`).
    RZ_LMgr_Box_t* Tree(RZ_Status_t* status = nullptr) const;
    // The box tree's dump, addresses masked.
    std::string Dump() const;
    // The n-th element (0-based) with the tag name in document order.
    RZ_DOM_Node_t* Element(const std::string& name, int index = 0) const;
    RZ_DOM_Node_t* DomRoot() const;
    // The running loads as "URL reason".
    std::vector<std::string> Loads() const;
    // Answers a running style sheet load.
    RZ_Status_t AnswerSheet(const std::string& url, const std::string& body) const;
    // The image requests the page started, as "URL reason".
    std::vector<std::string> ImageRequests() const;
    // Answers the image request of the URL with the bytes (a WBMP unless
    // another content-type code is given): the MIME table's content handler
    // attached under the request's owner; its status.
    RZ_Status_t AnswerImage(const std::string& url, const std::string& bytes, RZ_Uint16 contentType = 0x21) const;
    // A resolved URL of the handler (UTF-8), "<null>" when it gives none.
    std::string Resolve(const std::string& url) const;
    // What the root does for a load out of the history and for a page shown
    // again: the handler deleted and a new one built and initialized over
    // the root's current history entry; its status.
    RZ_Status_t Reshow();
    // The handler the root holds now (a page that replaced this one).
    void Adopt();

private:
    RZ_Status_t status_ = RZ_STAT_FAILURE;
    RZ_HED_DocumentRoot_t* root_ = nullptr;
    RZ_XHTML_ContentHandler_t* handler_ = nullptr;
    RZ_HED_UrlResponse_t* response_ = nullptr;  // the history entry's
};

// A WBMP type 0 picture of the size whose rows are the pattern's bits
// (set: white) repeated.
std::string Wbmp(int width, int height, std::uint8_t pattern = 0xAA);
// A text object's characters as UTF-8; "<null>" for none.
std::string TextOf(RZ_Text_Abstract_t* text);
RZ_Text_Abstract_t* NewText(const std::string& utf8);
// The box's own properties as "token=type:value" (colours in hex, floats
// with one decimal, texts quoted).
std::string Props(RZ_LMgr_Box_t* box);
// The requests pending at the root as "URL reason" (with " POST" for
// POST and " script" for the owner that leaves the page).
std::vector<std::string> Requests(RZ_HED_DocumentRoot_t* root);
// Deletes every pending request of the root.
void DropRequests(RZ_HED_DocumentRoot_t* root);
// The root's current history entry (null when none) and the number of
// entries in its history stack.
RZ_HED_HistoryEntry_t* CurrentEntry(RZ_HED_DocumentRoot_t* root);
std::size_t HistorySize(RZ_HED_DocumentRoot_t* root);
// The Content-Type of the request's header as written, "" without one.
std::string ContentTypeOf(RZ_HED_UrlRequest_t* request);
// A variable of the context set from UTF-16 name and value (1, 0 or 10),
// and its value as UTF-8 ("<null>" when unset).
RZ_Status_t SetVariable(RZ_HED_Context_t* context, const char16_t* name, const char16_t* value);
std::string VariableOf(RZ_HED_Context_t* context, const char16_t* name);
// A document-listener class whose operations do nothing but show-fragment.
RZ_HED_IDocumentListener_Class_t ListenerClass(RZ_Status_t (*showFragment)(RZ_Object_t* listener,
                                                                           RZ_LMgr_Box_t* boxTree,
                                                                           RZ_Text_Abstract_t* fragment));
// The first box whose own anchor-id is the text.
RZ_LMgr_Box_t* BoxWithId(RZ_LMgr_Box_t* tree, const std::string& id);
// The browser's view (without the phone's keys and scroll bars) on the
// phone's device context, its options-list items going nowhere; null when
// out of memory. ForgetView puts the options list back.
RZ_MVC_View_t* NewView();
void ForgetView();
// The test file's bytes (tests/NAME).
std::string ReadFile(const std::string& name);

// The browser test with the dictionaries and the leak check, and a
// browser of the phone that the history stack's pushes reach.
class XhtmlTest : public cxt::MarkupTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace xt
