/*
 * Puts a page given as a string under a document root, lets the XHTML content handler read it, and
 * turns the results into strings that tests can compare. The Page constructor pushes a history
 * entry with the request and response before it attaches the handler, and the destructor deletes
 * only the root. Loads are seen at two places, the root and the loader below it, and are told
 * apart by transaction id; answers to either kind go in at the loader. The free functions read
 * text objects, box properties, headers and variables, or stand in for a view and a listener.
 */
#include "xhtml_test_support.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "rz_imagech_contenthandler.h"
#include "rz_wmlscript_contenthandler.h"
#include "SimBrowserManager.h"
#include "http_list.h"
#include "layout_fixture.h"
#include "root_test_support.h"
#include "rz_gdi_ujxdc.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "test_loader_client.h"

namespace xt {

// The text must copy the characters, because the wide string is a local that ends with this call.
// The length counts UTF-16 units, not bytes of the UTF-8 input. The caller deletes the result.
RZ_Text_Abstract_t* NewText(const std::string& utf8) {
    const std::u16string wide = bt::U(utf8);
    return RZ_Text_UCS2_New(const_cast<char16_t*>(wide.c_str()), static_cast<RZ_Text_Length_t>(wide.size()),
                            RZ_TEXT_COPY);
}

std::string TextOf(RZ_Text_Abstract_t* text) {
    if (!text) return "<null>";
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    // The conversion below gets only the pointer and not the count, so the buffer has to be
    // zero-terminated. The text may hand out a buffer made for this call, and mustFree tells
    // whether it has to be released here.
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    const std::string out = bt::S(characters);
    if (mustFree) RZ_Mem_Free(characters);
    return out;
}

// The order matters: the response gets its body, charset and content type before the entry is
// pushed, and the handler is created and set as the root's page before it is initialized with the
// response. With options.initialize false the status stays at RZ_STAT_FAILURE, its starting value.
Page::Page(const std::string& body, const PageOptions& options) {
    root_ = hr::NewRoot();
    RZ_Text_Abstract_t* url = NewText(options.url);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, options.reason, 0);
    response_ = RZ_HED_UrlResponse_New(url);
    RZ_Object_Delete(url);
    RZ_Buffer* buffer = RZ_Buffer_New(static_cast<RZ_Uint32>(body.size()));
    if (!buffer) {
        // A body larger than the browser heap.
        status_ = RZ_STAT_OUT_OF_MEMORY;
        // The entry has not been pushed yet, so request and response still belong to this
        // function. The root stays for the destructor, and handler_ stays null, so node() and the
        // methods built on it must not be used after this status.
        RZ_Object_Delete(request);
        RZ_Object_Delete(response_);
        response_ = nullptr;
        return;
    }
    // An empty body skips the copy but still gets a buffer of length 0.
    if (!body.empty()) std::memcpy(buffer->data, body.data(), body.size());
    buffer->length = static_cast<RZ_Uint32>(body.size());
    RZ_HED_UrlResponse_SetBody(response_, buffer);
    RZ_HED_UrlResponse_SetCharset(response_, options.charset);
    RZ_HED_UrlResponse_SetContentType(response_, 0x02);
    EXPECT_EQ(hr::PushEntry(root_, request, response_), RZ_STAT_SUCCESS);
    handler_ = RZ_XHTML_ContentHandler_New(&root_->super, request);
    EXPECT_NE(handler_, nullptr);
    if (!handler_) return;
    hr::SetPage(root_, &handler_->super.super);
    if (options.initialize)
        status_ = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(handler_)->initialize(node(), response_);
}

// Handler and response are not deleted here, as they hang on the root and its history entry.
Page::~Page() { RZ_Object_Delete(root_); }

RZ_LMgr_Box_t* Page::Tree(RZ_Status_t* status) const {
    RZ_LMgr_Box_t* tree = nullptr;
    // The call goes through the node's slot, so this is the path the browser takes too. The tree
    // pointer is passed on only with a success status.
    const RZ_Status_t got = RZ_HED_DocumentNode_CallGetBoxTree(node(), &tree);
    if (status) *status = got;
    return got == RZ_STAT_SUCCESS ? tree : nullptr;
}

std::string Page::Dump() const {
    RZ_LMgr_Box_t* tree = Tree();
    return tree ? lt::Dump(tree) : "<no tree>";
}

RZ_DOM_Node_t* Page::DomRoot() const { return RZ_HED_DomTree_GetRootNode(handler_->domTree); }

RZ_DOM_Node_t* Page::Element(const std::string& name, int index) const {
    RZ_DOM_Node_t* found = nullptr;
    int seen = 0;
    // A std::function, because the lambda has to call itself. The walk visits a node before its
    // children, which gives document order, and the start node itself is not compared.
    std::function<void(RZ_DOM_Node_t*)> walk = [&](RZ_DOM_Node_t* at) {
        // Testing found here ends the loops of the outer levels too, once an inner walk has set
        // it.
        for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(at); child && !found;
             child = RZ_DOM_Node_getNextSibling(child)) {
            if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_ELEMENT_NODE) continue;
            RZ_String_t tag{};
            std::string text;
            if (RZ_DOM_ElementNode_getTagName(child, &tag) == RZ_STAT_SUCCESS)
                text = cxt::Utf8(tag, RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(child)));
            // Runs after a failed call as well; the tag was zero-initialized, so there is a
            // defined value to release.
            RZ_String_deleteStorage(&tag);
            // The counter moves only on a matching name. For "p" with index 1 the first p compares
            // 0 with 1 and goes on, and the second compares 1 with 1 and is taken.
            if (text == name && seen++ == index) {
                found = child;
                return;
            }
            walk(child);
        }
    };
    if (DomRoot()) walk(DomRoot());
    return found;
}

namespace {

// Whether the root started the load (a page's request) rather than the
// style sheets, which load at the loader directly.
bool ThroughRoot(RZ_HED_DocumentRoot_t* root, RZ_Uint16 transactionId) {
    for (const hr::RootLoad& load : hr::Loads(root))
        if (load.entry->transactionId == transactionId) return true;
    return false;
}

}  // namespace

std::vector<std::string> Page::Loads() const {
    std::vector<std::string> out;
    // What runs at the loader without an entry at the root is taken to be a style sheet load, so
    // page and image requests drop out here.
    for (const ht::LoaderLoad& load : ht::Running(root_->loader))
        if (!ThroughRoot(root_, load.transactionId)) out.push_back(load.url + " " + std::to_string(load.reason));
    return out;
}

RZ_Status_t Page::AnswerSheet(const std::string& url, const std::string& body) const {
    for (const ht::LoaderLoad& load : ht::Running(root_->loader)) {
        if (load.url != url || ThroughRoot(root_, load.transactionId)) continue;
        ht::LoaderAnswer answer;
        answer.body = body;
        return ht::Answer(root_->loader, load.transactionId, answer);
    }
    // A missing load fails the test at once, even when the caller ignores the returned status.
    ADD_FAILURE() << "no load of " << url;
    return RZ_STAT_NOT_FOUND;
}

std::vector<std::string> Page::ImageRequests() const {
    std::vector<std::string> out;
    // Lists each load the root holds, without a filter on the reason, so a page request that is
    // still running would show up as well.
    for (const hr::RootLoad& load : hr::Loads(root_))
        out.push_back(TextOf(RZ_HED_UrlRequest_GetUrl(load.request)) + " " +
                      std::to_string(RZ_HED_UrlRequest_GetReason(load.request)));
    return out;
}

RZ_Status_t Page::AnswerImage(const std::string& url, const std::string& bytes, RZ_Uint16 contentType) const {
    for (const hr::RootLoad& load : hr::Loads(root_)) {
        if (TextOf(RZ_HED_UrlRequest_GetUrl(load.request)) != url) continue;
        ht::LoaderAnswer answer;
        answer.body = bytes;
        answer.contentType = contentType;
        answer.contentTypeText = contentType == 0x21 ? "image/vnd.wap.wbmp" : "application/octet-stream";
        // The URL is matched at the root, but the answer is given at the loader; the entry's
        // transaction id links the two.
        return ht::Answer(root_->loader, load.entry->transactionId, answer);
    }
    ADD_FAILURE() << "no image request of " << url;
    return RZ_STAT_NOT_FOUND;
}

std::string Wbmp(int width, int height, std::uint8_t pattern) {
    // Type and fixed header are both 0, then come width and height in one byte each. WBMP uses the
    // top bit of such a byte to continue the number, so sizes must stay at 127 or below. The brace
    // list keeps the zero bytes, which a C string would end at.
    std::string out{'\0', '\0', static_cast<char>(width), static_cast<char>(height)};
    // Rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes.
    const int rowBytes = (width + 7) / 8;
    // Even rows hold the inverted pattern, odd rows the pattern itself. With 0xAA, row 0 is 0x55
    // and row 1 is 0xAA, which makes a checkerboard.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowBytes; ++x) out += static_cast<char>(y % 2 ? pattern : static_cast<std::uint8_t>(~pattern));
    return out;
}

RZ_Status_t Page::Reshow() {
    RZ_HED_HistoryEntry_t* entry = CurrentEntry(root_);
    if (!entry) return RZ_STAT_NOT_FOUND;
    // The old handler goes before the new one is built, so handler_ must not be used between this
    // line and the next assignment. Request and response come from the history entry, so the page
    // is read again without a load.
    hr::SetPage(root_, nullptr);
    handler_ = RZ_XHTML_ContentHandler_New(&root_->super, entry->urlRequest);
    if (!handler_) return RZ_STAT_OUT_OF_MEMORY;
    hr::SetPage(root_, &handler_->super.super);
    status_ = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(handler_)->initialize(node(), entry->urlResponse);
    return status_;
}

// After the root has changed pages the old pointer is stale, and this takes the new one. The cast
// is unchecked, so the root's child must be an XHTML handler. The status and response kept in the
// Page remain those of the earlier page.
void Page::Adopt() { handler_ = reinterpret_cast<RZ_XHTML_ContentHandler_t*>(root_->childNode); }

std::vector<std::string> Requests(RZ_HED_DocumentRoot_t* root) {
    std::vector<std::string> out;
    auto line = [](RZ_HED_UrlRequest_t* request, RZ_Word clientData) {
        std::string text = TextOf(RZ_HED_UrlRequest_GetUrl(request)) + " " +
                           std::to_string(RZ_HED_UrlRequest_GetReason(request));
        if (RZ_HED_UrlRequest_GetMethod(request) == 1) text += " POST";
        // The owner is recognized by the address of its class, which the load carries as client
        // data.
        if (clientData == reinterpret_cast<RZ_Word>(&RZ_WmlScript_ContentHandler_Class)) text += " script";
        return text;
    };
    for (const hr::RootLoad& load : hr::Loads(root)) out.push_back(line(load.request, load.entry->clientData));
    // The one that waits for a cancel to end is the root's own.
    if (root->pendingRequest) out.push_back(line(root->pendingRequest, 0));
    return out;
}

void XhtmlTest::SetUp() {
    cxt::MarkupTest::SetUp();
    SimBrowserManagerGet()->ResetForTest();
    SimBrowserManagerGet()->AddBrowser(0);
}

void XhtmlTest::TearDown() {
    // Undoes SetUp in reverse: the browser is gone before the base fixture tears down.
    SimBrowserManagerGet()->ResetForTest();
    cxt::MarkupTest::TearDown();
}

RZ_HED_HistoryEntry_t* CurrentEntry(RZ_HED_DocumentRoot_t* root) {
    return RZ_HED_HistoryStack_GetEntry(root->historyStack, RZ_HED_HISTORY_CURRENT);
}

std::size_t HistorySize(RZ_HED_DocumentRoot_t* root) { return RZ_HED_HistoryStack_GetCount(root->historyStack); }

std::string ContentTypeOf(RZ_HED_UrlRequest_t* request) {
    RZ_HED_Header_t* header = RZ_HED_UrlRequest_GetHeader(request);
    HTTP_Headers* list = nullptr;
    if (header) RZ_HED_Header_GetHeaderList(header, &list);
    const HTTP_Buffer* line = list ? HTTP_Headers_Find(list, "Content-Type") : nullptr;
    if (!line) return "";
    std::string out(reinterpret_cast<const char*>(line->data), line->length);
    // A header line holds name and value together. Without a colon find gives npos, and npos + 1
    // is 0, so nothing is erased. "Content-Type: text/plain\r\n" ends as "text/plain" after the
    // two loops.
    out.erase(0, out.find(':') + 1);
    while (!out.empty() && out.front() == ' ') out.erase(0, 1);
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    return out;
}

RZ_Status_t SetVariable(RZ_HED_Context_t* context, const char16_t* name, const char16_t* value) {
    RZ_String_t n{};
    RZ_String_t v{};
    RZ_String_initFromUCS2(&n, reinterpret_cast<const RZ_Ucs2*>(name));
    RZ_String_initFromUCS2(&v, reinterpret_cast<const RZ_Ucs2*>(value));
    return RZ_HED_Context_SetVariable(context, &n, &v);
}

std::string VariableOf(RZ_HED_Context_t* context, const char16_t* name) {
    RZ_String_t n{};
    RZ_String_initFromUCS2(&n, reinterpret_cast<const RZ_Ucs2*>(name));
    const RZ_String_t* value = RZ_HED_Context_GetValue(context, &n);
    if (!value) return "<null>";
    std::string out;
    // Each 16-bit unit becomes one char, which suits ASCII values. A variable that is set but has
    // no storage gives an empty string, not "<null>".
    for (const RZ_Ucs2* p = static_cast<const RZ_Ucs2*>(value->storage); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

void DropRequests(RZ_HED_DocumentRoot_t* root) { hr::DropLoads(root); }

namespace {
// These stubs report success, so the code that calls the listener carries on as if the work had
// been done.
RZ_Status_t Nothing(RZ_Object_t*, RZ_HED_DocumentRoot_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadComplete(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoLoadingState(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint8) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoReport(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Uint16, RZ_Uint32, RZ_HED_ErrorCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t NoNotify(RZ_Object_t*, RZ_HED_DocumentRoot_t*, RZ_Int32) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoCookies(RZ_Object_t*, RZ_Word) { return RZ_STAT_SUCCESS; }
}  // namespace

// The initializers are positional and must follow the order of the class's slots; Nothing fills
// two of them. The class is returned by value, so the caller has to keep it alive for as long as a
// listener uses it.
RZ_HED_IDocumentListener_Class_t ListenerClass(RZ_Status_t (*showFragment)(RZ_Object_t*, RZ_LMgr_Box_t*,
                                                                           RZ_Text_Abstract_t*)) {
    return {{{RZ_Class(&RZ_HED_IDocumentListener_Class), RZ_Object_Core_QuerySecondary}, 0},
            Nothing,
            NoLoadComplete,
            Nothing,
            NoLoadingState,
            NoReport,
            showFragment,
            NoNotify,
            NoCookies};
}

std::string Page::Resolve(const std::string& url) const {
    RZ_Text_Abstract_t* text = NewText(url);
    RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(&handler_->super.super, text);
    const std::string out = TextOf(resolved);
    // The handler deletes the text when it gives a new one; a text it
    // cannot resolve stays the caller's.
    RZ_Object_Delete(resolved ? resolved : text);
    return out;
}

std::string Props(RZ_LMgr_Box_t* box) {
    std::ostringstream out;
    // Going through the tokens in rising order gives the same string for the same properties, in
    // whatever order they were set. Tokens the box does not store itself are left out.
    for (int t = 0; t < 256; ++t) {
        const auto token = static_cast<RZ_Uint16>(t);
        RZ_LMgr_PropertyValue_t v{};
        if (RZ_LMgr_Box_GetStoredProperty(box, token, &v) != RZ_STAT_SUCCESS) continue;
        // The type field carries further bits beside the type, which would make the switch miss
        // its cases.
        v.type &= RZ_CSS_VALUE_TYPE_MASK;
        // The position is 0 until the first property is written, so the separator comes only
        // between properties.
        if (out.tellp() > 0) out << ' ';
        out << token << '=' << static_cast<int>(v.type) << ':';
        switch (v.type) {
            case RZ_CSS_ValueType_Color: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%06X", v.value.bits);
                out << hex;
                break;
            }
            case RZ_CSS_ValueType_Percentage:
            case RZ_CSS_ValueType_Number:
            case RZ_CSS_ValueType_Em:
            case RZ_CSS_ValueType_Ex: {
                char number[32];
                std::snprintf(number, sizeof number, "%.1f", static_cast<double>(v.value.number));
                out << number;
                break;
            }
            case RZ_CSS_ValueType_Text: out << '"' << TextOf(static_cast<RZ_Text_Abstract_t*>(v.value.object)) << '"'; break;
            case RZ_CSS_ValueType_AccessKey: {
                auto* key = static_cast<RZ_LMgr_AccessKey_t*>(v.value.object);
                out << "key(" << TextOf(key->label) << ')';
                break;
            }
            case RZ_CSS_ValueType_Image: out << "image"; break;
            case RZ_CSS_ValueType_Object: out << "object"; break;
            default: out << v.value.integer; break;
        }
    }
    return out.str();
}

RZ_LMgr_Box_t* BoxWithId(RZ_LMgr_Box_t* tree, const std::string& id) {
    // Boxes are tried in the order of the walk, so with duplicate ids the first one wins.
    for (RZ_LMgr_Box_t* box : Boxes(tree)) {
        RZ_LMgr_PropertyValue_t v{};
        if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_ANCHOR_ID, &v) == RZ_STAT_SUCCESS &&
            v.type == RZ_CSS_ValueType_Text && TextOf(static_cast<RZ_Text_Abstract_t*>(v.value.object)) == id)
            return box;
    }
    return nullptr;
}

namespace {
void NoItem(const RZ_Ucs2*, RZ_Int32, RZ_Uint8) {}
void NoChange(RZ_Uint16, RZ_Uint16, RZ_Word) {}
const RZ_MVC_OptionsListSink_t kNoOptionsList = {NoItem, NoChange};
}  // namespace

RZ_MVC_View_t* NewView() {
    // Set before the view exists, so no item reaches the phone's list. The setting stays even when
    // this function returns null, and ForgetView has to be called in that case too.
    RZ_MVC_View_SetOptionsListSinkForTest(&kNoOptionsList);
    auto* view = static_cast<RZ_MVC_View_t*>(RZ_Object_New(&RZ_MVC_View_Class, RZ_Word{0}));
    if (!view) return nullptr;
    RZ_GDI_UJXDeviceContext_t* dc = RZ_GDI_UJXDeviceContext_New();
    if (!dc) {
        RZ_Object_Delete(view);
        return nullptr;
    }
    RZ_MVC_View_SetDeviceContext(view, &dc->super);
    return view;
}

void ForgetView() { RZ_MVC_View_SetOptionsListSinkForTest(nullptr); }

std::string ReadFile(const std::string& name) {
    // Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives
    // an empty string and no test failure.
    std::ifstream in(std::string(R740_XHTML_TEST_DIR) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace xt
