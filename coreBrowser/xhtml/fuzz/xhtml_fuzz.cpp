#include "xhtml_fuzz.h"

#include <cstring>
#include <string>

#include "ImageContentHandler.h"
#include "layout_test_support.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"

namespace {

constexpr int kMaxAnswers = 2;

RZ_Text_Abstract_t* Url(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(*p);
    return RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
}

RZ_Buffer* Body(const std::uint8_t* data, std::size_t size) {
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(size));
    if (!body) return nullptr;
    if (size) std::memcpy(body->data, data, size);
    body->length = static_cast<RZ_Uint32>(size);
    return body;
}

void Run(const std::uint8_t* data, std::size_t size, RZ_Uint16 charset) {
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New();
    if (!root) return;
    RZ_Text_Abstract_t* url = Url("http://fuzz.test/dir/page.html");
    RZ_HED_UrlRequest_t* request = url ? RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 5, 0) : nullptr;
    RZ_HED_UrlResponse_t* response = url ? RZ_HED_UrlResponse_New(url) : nullptr;
    if (url) RZ_Object_Delete(url);
    RZ_Buffer* body = Body(data, size);
    if (!request || !response || !body ||
        RZ_HED_DocumentRoot_SetCurrentEntry(root, request, response) != RZ_STAT_SUCCESS) {
        if (request) RZ_Object_Delete(request);
        if (response) RZ_Object_Delete(response);
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return;
    }
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetCharset(response, charset);
    RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
    if (!handler) {
        RZ_Object_Delete(root);
        return;
    }
    RZ_HED_DocumentRoot_SetChild(root, &handler->super.super);
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    if (RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response) == RZ_STAT_SUCCESS) {
        // Linked sheets and images get the same bytes.
        for (int i = 0; i < kMaxAnswers; ++i) {
            const std::vector<RZ_HED_LoaderLoad> loads = RZ_HED_Loader_Running(root->loader);
            if (loads.empty()) break;
            RZ_HED_LoaderAnswer answer;
            answer.body.assign(reinterpret_cast<const char*>(data), size);
            RZ_HED_Loader_Answer(root->loader, loads.front().transactionId, answer);
        }
        for (int i = 0; i < kMaxAnswers; ++i) {
            RZ_HED_PendingRequest_t pending{};
            if (!RZ_HED_DocumentRoot_TakeRequest(root, 0, &pending)) break;
            RZ_HED_UrlResponse_t* imageResponse = RZ_HED_UrlResponse_New(RZ_HED_UrlRequest_GetUrl(pending.request));
            RZ_ImageCH_ContentHandler_t* image = RZ_ImageCH_ContentHandler_New(pending.node);
            if (imageResponse && image) {
                RZ_HED_UrlResponse_SetBody(imageResponse, Body(data, size));
                RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(pending.node)
                    ->attachChild(pending.node, &image->super.super, RZ_STAT_SUCCESS, imageResponse, pending.owner);
            } else if (image) {
                RZ_Object_Delete(image);
            }
            if (imageResponse) RZ_Object_Delete(imageResponse);
            RZ_Object_Delete(pending.request);
        }
        RZ_LMgr_Box_t* tree = nullptr;
        if (RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) == RZ_STAT_SUCCESS && tree) {
            lt::Tree view;
            lt::MakeTree(&view);
            if (view.root && RZ_LMgr_ContainerBox_AddChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root), tree) ==
                                 RZ_STAT_SUCCESS) {
                if (lt::Format(&view) == RZ_STAT_SUCCESS) lt::Render(&view);
                RZ_LMgr_RootBox_Reset(view.root);
                RZ_LMgr_ContainerBox_RemoveChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root), tree);
            }
            lt::DeleteTree(&view);
        }
    }
    RZ_Object_Delete(root);
}

}  // namespace

void xhtml_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Run(data, size, 4);
    Run(data, size, 106);
}
