// The URL loader's reading of the delegate's load responses, and the URLs
// it loads, without a delegate: each response record is handed to the
// loader as the delegate's event would.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_test_support.h"
#include "http_delegate.h"
#include "http_mem.h"
#include "mms_url_loader.h"
#include "os_mem.h"

namespace mms_url_loader_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Heard : UrlLoaderListener {
    std::vector<std::pair<int, Bytes>> loads;
    int stops = 0;
    void stopped() override { ++stops; }
    void loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) override {
        loads.emplace_back(code, body ? Bytes(body, body + length) : Bytes{});
        if (body) os_block_dealloc(body);
    }
    void bearer_lost() override {}
};

class MmsUrlLoaderTest : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        loader = new MmsUrlLoader;
        ASSERT_NE(loader->loader_object(), nullptr);
    }
    void TearDown() override {
        delete loader;
        EngineHeapCase::TearDown();
    }
    // A response record as the delegate hands it over, with a body, a
    // header list and a reason (all the loader's to release).
    static HTTP_Delegate_Response* Response(std::uint32_t http_status, const char* body) {
        auto* r = static_cast<HTTP_Delegate_Response*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_Response)));
        *r = HTTP_Delegate_Response{};
        r->httpStatus = http_status;
        r->headers = HTTP_List_New();
        r->reason = static_cast<char*>(HTTP_Mem_Alloc(3));
        std::memcpy(r->reason, "OK", 3);
        r->bodyLength = static_cast<std::uint32_t>(std::strlen(body));
        r->body = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(r->bodyLength + 1));
        std::memcpy(r->body, body, r->bodyLength);
        return r;
    }
    // The delegate's load response event to the loader's object.
    void respond(HTTP_Delegate_Response* r, std::uint8_t status) {
        ooc_send(loader->loader_object(), PM_HTTPDELEGATE_LOAD_RESP, ooc_ptr(r), 0, status);
    }
    MmsUrlLoader* loader = nullptr;
    Heard heard;
};

TEST_F(MmsUrlLoaderTest, TheResultCodeOfEachResponse) {
    ASSERT_EQ(loader->set_listener(&heard), 1);
    struct Case {
        std::uint8_t status;
        std::uint32_t http;
        int code;  // -1: the listener is not told
    };
    const Case cases[] = {
        {1, 200, 0x10}, {1, 204, 0x10}, {1, 299, 0x10}, {1, 199, 0x12}, {1, 300, 0x12}, {1, 404, 0x12},
        {8, 200, -1},   {3, 200, 0x12}, {9, 200, 0x12}, {26, 0, 0x12},  {27, 0, 0x12},  {40, 0, 0x12},
        {43, 0, 0x12},  {50, 0, 0x12},  {60, 0, 0x12},  {70, 0, 0x12},  {72, 0, 0x12},  {73, 0, 0x12},
        {0, 200, 0x11}, {2, 200, 0x11}, {4, 0, 0x11},   {71, 0, 0x11},  {74, 0, 0x11},  {255, 0, 0x11},
    };
    for (const Case& c : cases) {
        heard.loads.clear();
        respond(Response(c.http, "body"), c.status);
        if (c.code < 0) {
            EXPECT_TRUE(heard.loads.empty()) << int{c.status};  // its body freed (ASan's check)
        } else {
            ASSERT_EQ(heard.loads.size(), 1u) << int{c.status} << " " << c.http;
            EXPECT_EQ(heard.loads[0].first, c.code) << int{c.status} << " " << c.http;
            EXPECT_EQ(heard.loads[0].second, (Bytes{'b', 'o', 'd', 'y'})) << int{c.status};
        }
    }
    // Without a record: the code and no body.
    heard.loads.clear();
    respond(nullptr, 5);
    ASSERT_EQ(heard.loads.size(), 1u);
    EXPECT_EQ(heard.loads[0], (std::pair<int, Bytes>{0x12, {}}));
}

TEST_F(MmsUrlLoaderTest, OneListenerAndStopWhileIdle) {
    Heard other;
    EXPECT_EQ(loader->set_listener(&heard), 1);
    EXPECT_EQ(loader->set_listener(&other), 0);
    EXPECT_EQ(loader->listener(), &heard);
    loader->stop(1);  // no delegate: stopped at once
    loader->stop(0);
    EXPECT_EQ(heard.stops, 2);
    EXPECT_EQ(other.stops, 0);
    loader->clear_listener(&other);  // whichever is given
    EXPECT_EQ(loader->listener(), nullptr);
    respond(Response(200, "nobody's"), 1);  // freed
    EXPECT_TRUE(heard.loads.empty());
}

TEST(MmsUrlLoaderUrl, OnlyHttpAndHttpsAreLoaded) {
    struct Case {
        const char* url;
        bool loadable;
    };
    const Case cases[] = {
        {"http://mmsc.example/m1", true}, {"https://mmsc.example/m1", true}, {"HTTP://MMSC/", true},
        {"http://", true},                {"file:///etc/hostname", false},  {"ftp://host/m", false},
        {"http:/host", false},            {"httpx://host", false},          {"/etc/hostname", false},
        {"", false},                      {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MmsUrlLoader::loadable_url(c.url), c.loadable) << (c.url ? c.url : "(none)");
}

}  // namespace

}  // namespace mms_url_loader_test
