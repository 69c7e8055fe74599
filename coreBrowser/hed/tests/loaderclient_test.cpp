// The loader client's conversions: the 8-bit URL of a load request, the
// WSP status byte of an HTTP status and the load status of a delegate's
// answer.
#include <gtest/gtest.h>

#include <string>

#include "hed_test_support.h"
#include "http_delegate.h"
#include "rz_hed_loaderclient.h"
#include "rz_hed_urlresponse.h"
#include "rz_wae.h"
#include "rzx_mem_ujx.h"

namespace loaderclient_test {

namespace {

class HedLoaderClient : public bt::BrowserLeakTest {};

TEST_F(HedLoaderClient, TheUrlOfALoadRequest) {
    struct Case {
        const char* url;
        bool cut;
        const char* narrow;
    };
    const Case cases[] = {
        {"http://h/p?q=1", true, "http://h/p?q=1"},
        {"http://h/p#top", true, "http://h/p"},
        {"http://h/p#top", false, "http://h/p#top"},
        {"http://h/\u00e9\u4e2d", true, "http://h/%C3%A9%E4%B8%AD"},
        {"http://h/\u012f", true, "http://h/%C4%AF"},  // not '/', the low byte
        {"http://h/%41\u007f", true, "http://h/%41\x7f"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const std::u16string url = bt::U(c.url);
        char* narrow = RZ_HED_LoaderClient_NarrowUrl(bt::P(url), c.cut);
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(std::string(narrow), c.narrow) << c.url;
        RZ_Mem_Free(narrow);
    }
}

TEST_F(HedLoaderClient, WspStatusBytes) {
    const std::pair<RZ_Uint32, RZ_Uint8> cases[] = {{200, 0x20}, {404, 0x44}, {500, 0x60}, {302, 0x32},
                                                    {503, 0x63}, {100, 0x10}, {9, 0x09}};
    for (const auto& [status, wsp] : cases) EXPECT_EQ(RZ_HED_HttpStatusToWspStatus(status), wsp) << status;
}

// Every failed load carries a status the error note has a text for; a
// failure before any response head (a refused certificate, a connection
// that failed) has no HTTP status of its own.
TEST_F(HedLoaderClient, TheLoadStatusOfADelegatesAnswer) {
    struct Case {
        RZ_Uint32 delegateStatus, httpStatus, loadStatus;
    };
    const Case cases[] = {
        {0, 0, 9u | RZ_HED_LOAD_FAILED_BIT},    // no head: a load that could not be made
        {0, 404, 404u | RZ_HED_LOAD_FAILED_BIT},
        {0, 500, 500u | RZ_HED_LOAD_FAILED_BIT},
        {3, 0, 3u | RZ_HED_LOAD_FAILED_BIT},
        {8, 0, 39},                             // cancelled
    };
    const std::u16string url = bt::U("https://localhost/page.html");
    for (const Case& c : cases) {
        HTTP_Delegate_Response record{};
        record.httpStatus = c.httpStatus;
        RZ_HED_UrlResponse_t* response = RZ_HED_UjxLoaderClient_MakeResponse(c.delegateStatus, &record, bt::P(url));
        ASSERT_NE(response, nullptr) << c.delegateStatus << " " << c.httpStatus;
        const RZ_Uint32 status = RZ_HED_UrlResponse_GetLoadStatus(response);
        EXPECT_EQ(status, c.loadStatus) << c.delegateStatus << " " << c.httpStatus;
        EXPECT_EQ(RZ_HED_UrlResponse_GetCompletion(response), static_cast<RZ_Uint32>(RZ_HED_COMPLETION_FAILED));
        if (c.loadStatus != 39 && (c.loadStatus & ~RZ_HED_LOAD_FAILED_BIT) < 300)
            EXPECT_NE(RZ_Wae_GetErrorTextId(static_cast<RZ_Int32>(status)), 0)
                << c.delegateStatus << " " << c.httpStatus;
        RZ_Object_Delete(response);
    }
}

}  // namespace

}  // namespace loaderclient_test
