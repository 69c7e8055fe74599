// The page the XHTML fuzz targets feed: the bytes as the body of a response
// in the given character set, the XHTML content handler as the child of a
// fresh document root. Deleting the root frees the whole page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"
#include "test_loader_client.h"

namespace xhtml_fuzz {

inline RZ_Text_Abstract_t* Url(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(*p);
    return RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
}

inline RZ_Buffer* Body(const std::uint8_t* data, std::size_t size) {
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(size));
    if (!body) return nullptr;
    if (size) std::memcpy(body->data, data, size);
    body->length = static_cast<RZ_Uint32>(size);
    return body;
}

struct Page {
    RZ_HED_DocumentRoot_t* root;
    RZ_XHTML_ContentHandler_t* handler;
    RZ_HED_UrlResponse_t* response;
};

// The page at the address, or all null when the heap has no room for it
// (what was made is freed).
inline Page PageOpen(const char* address, const std::uint8_t* data, std::size_t size, RZ_Uint16 charset) {
    RZ_HED_DocumentRoot_t* root = hr::NewRoot();
    if (!root) return {};
    RZ_Text_Abstract_t* url = Url(address);
    RZ_HED_UrlRequest_t* request = url ? RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 5, 0) : nullptr;
    RZ_HED_UrlResponse_t* response = url ? RZ_HED_UrlResponse_New(url) : nullptr;
    if (url) RZ_Object_Delete(url);
    RZ_Buffer* body = Body(data, size);
    if (!request || !response || !body ||
        hr::PushEntry(root, request, response) != RZ_STAT_SUCCESS) {
        // A failed push deleted both.
        if (!request || !response || !body) {
            if (request) RZ_Object_Delete(request);
            if (response) RZ_Object_Delete(response);
        }
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return {};
    }
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetCharset(response, charset);
    RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
    if (!handler) {
        RZ_Object_Delete(root);
        return {};
    }
    hr::SetPage(root, &handler->super.super);
    return {root, handler, response};
}

}  // namespace xhtml_fuzz
