#include "deck_fuzz.h"

#include <cstring>

#include "root_test_support.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_nav.h"
#include "rz_wml_timer.h"
#include "rzx_buffer.h"
#include "rzx_ctx_ujx.h"
#include "test_loader_client.h"

namespace {

// Activations of one deck at most: a card whose links lead to cards with
// links of their own could go on for long.
constexpr int kMaxActivations = 96;
// The WSP code of application/vnd.wap.wmlc.
constexpr RZ_Uint16 kCompiledWml = 0x14;

std::size_t g_cards = 0;
std::size_t g_activations = 0;
RZ_Status_t g_status = 0;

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

}  // namespace

void wml_deck_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The browser's WAE context, as the browser application makes it; with
    // it, what the browser makes once and keeps (the timers' table among
    // it), made by a first deck before any input is counted: a template
    // with a prev do, a card that jumps on entry and has a timer.
    if (!RZ_Wae_Get()) {
        RZ_Wae_Context_t* wae = RZ_Wae_New();
        if (!wae) return;
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
        static const std::uint8_t kFirstDeck[] = {
            0x03, 0x0a, 0x6a, 0x00, 0x7f, 0x7b, 0xe8, 0x46, 0x01, 0x32, 0x01, 0x01, 0xe7, 0x26, 0x03, 0x23, 0x62,
            0x00, 0x01, 0xbc, 0x4d, 0x03, 0x35, 0x00, 0x01, 0x01, 0xa7, 0x55, 0x03, 0x62, 0x00, 0x01, 0x01};
        wml_deck_fuzz_one(kFirstDeck, sizeof kFirstDeck);
    }
    if (!data) return;
    RZ_HED_DocumentRoot_t* root = hr::NewRoot();
    if (!root) return;
    RZ_Text_Abstract_t* url = Url("http://fuzz.test/dir/deck.wmlc");
    RZ_HED_UrlRequest_t* request = url ? RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 1, 0) : nullptr;
    RZ_HED_UrlResponse_t* response = url ? RZ_HED_UrlResponse_New(url) : nullptr;
    if (url) RZ_Object_Delete(url);
    RZ_Buffer* body = Body(data, size);
    if (!request || !response || !body) {
        if (request) RZ_Object_Delete(request);
        if (response) RZ_Object_Delete(response);
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return;
    }
    // A failed push deletes the request and the response.
    if (hr::PushEntry(root, request, response) != RZ_STAT_SUCCESS) {
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return;
    }
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetContentType(response, kCompiledWml);
    auto* handler = static_cast<RZ_Wml1x_ContentHandler_t*>(
        RZ_Object_New(&RZ_Wml1x_ContentHandler_Class, &root->super, request));
    if (!handler) {
        RZ_Object_Delete(root);
        return;
    }
    hr::SetPage(root, &handler->super.super);
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    g_status = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response);
    if (g_status == RZ_STAT_SUCCESS) {
        // Every element id of the card shown; an activation that moves to
        // another card of the deck goes on with the ids of that card. The
        // loads they start stay unanswered until the root goes.
        ++g_cards;
        int activations = 0;
        for (RZ_Int16 id = 0; id < handler->lastId && activations < kMaxActivations; ++id, ++activations) {
            RZ_Wml_ActivateElement(&handler->interp, id, nullptr);
            ++g_activations;
        }
    }
    // The deck is left as a card switch leaves it: its loads cancelled.
    RZ_Wml_CancelPendingLoads(&handler->interp);
    RZ_Object_Delete(root);
}

std::size_t wml_deck_fuzz_cards() { return g_cards; }
std::size_t wml_deck_fuzz_activations() { return g_activations; }
unsigned wml_deck_fuzz_status() { return g_status; }
