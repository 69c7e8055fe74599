// The loader client's conversions: the 8-bit URL of a load request and the
// WSP status byte of an HTTP status.
#include <gtest/gtest.h>

#include <string>

#include "hed_test_support.h"
#include "rz_hed_loaderclient.h"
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

}  // namespace

}  // namespace loaderclient_test
