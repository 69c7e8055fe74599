// An XHTML page for a benchmark, as the browser opens one: a request and a
// response for the URL, the bytes as the response's body in the given
// character set, the XHTML content handler as the document root's child,
// initialised from the response. Deleting the root frees the whole page.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "browser_heap_lift.h"
#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_wbxml_dictionary.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"

namespace bench {

// The budget lifted, the browser's dictionaries registered.
struct LiftedXhtmlHeap : LiftedBrowserHeap {
    LiftedXhtmlHeap() { RZ_WBXML_Dictionary_registerBrowserDictionaries(); }
};

struct XhtmlPage {
    RZ_HED_DocumentRoot_t* root;
    RZ_XHTML_ContentHandler_t* handler;
    RZ_HED_DocumentNode_t* node;
    bool initialized;
};

// Aborts when the heap has no room for the page's objects.
inline XhtmlPage XhtmlPageOpen(const char16_t* address, const std::string& bytes, RZ_Uint16 charset) {
    RZ_HED_DocumentRoot_t* root = hr::NewRoot();
    if (!root) std::abort();
    RZ_Text_Length_t n = 0;
    while (address[n]) ++n;
    RZ_Text_Abstract_t* url = RZ_Text_UCS2_New(const_cast<char16_t*>(address), n, RZ_TEXT_COPY);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 5, 0);
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
    RZ_Object_Delete(url);
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(bytes.size()));
    if (!request || !response || !body) std::abort();
    std::memcpy(body->data, bytes.data(), bytes.size());
    body->length = static_cast<RZ_Uint32>(bytes.size());
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetCharset(response, charset);
    if (hr::PushEntry(root, request, response) != RZ_STAT_SUCCESS) std::abort();
    RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
    if (!handler) std::abort();
    hr::SetPage(root, &handler->super.super);
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    const bool initialized =
        RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response) == RZ_STAT_SUCCESS;
    return {root, handler, node, initialized};
}

}  // namespace bench
