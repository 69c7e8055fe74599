// The application's HTTP glue on its own: the load responses read as the
// state machine's events, the content load response made of a delegate's
// response record, and the requests the fetch and the post send (URL
// narrowed to one byte a unit) to a test delegate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cod_loader_http.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "loader_recorder.h"
#include "os_mem.h"

namespace cod_loader_test {

namespace {

using namespace dialog_test;

// Copies the text with its closing zero into a block of phone memory. The tests do not free it:
// the fetch and post calls take it over, which the block count at the end of Requests checks.
ucs2_char* Url(const std::u16string& s) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((s.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
    out[s.size()] = 0;
    return out;
}

// Status and flags decide the event together. A finished load gives 12 for a status in 200 to 299
// or in 0x20 to 0x2F, and the table tries both ends of each range and the values just outside: 299
// gives 12, 300 gives 13. A cancelled load gives 0 whatever its status, and a status of 200 with
// flags 0 or 2 still gives 13.
void LoadResponses() {
    const struct {
        std::uint32_t status;
        OocWord flags;
        std::uint8_t event;
    } cases[] = {
        {200, COD_LOAD_DONE, 12}, {299, COD_LOAD_DONE, 12}, {199, COD_LOAD_DONE, 13},  {300, COD_LOAD_DONE, 13},
        {404, COD_LOAD_DONE, 13}, {0x20, COD_LOAD_DONE, 12}, {0x2F, COD_LOAD_DONE, 12}, {0x1F, COD_LOAD_DONE, 13},
        {0x30, COD_LOAD_DONE, 13}, {200, COD_LOAD_CANCELLED, 0}, {404, COD_LOAD_CANCELLED, 0}, {200, 2, 13},
        {200, 0, 13},
    };
    for (const auto& c : cases) {
        HTTP_Delegate_Response* r = cod_test::MakeResponse(c.status, nullptr, "", false);
        EXPECT_EQ(CodLoader_LoadRespEvent(r, c.flags), c.event) << c.status << " flags " << c.flags;
        // Reading the event leaves the record with the caller, so it is freed here.
        CodLoader_FreeResponse(r);
    }
    // Without a record there is no status to go by: a finished load counts as failed, while a
    // cancelled one still gives 0.
    EXPECT_EQ(CodLoader_LoadRespEvent(nullptr, COD_LOAD_DONE), 13);
    EXPECT_EQ(CodLoader_LoadRespEvent(nullptr, COD_LOAD_CANCELLED), 0);
}

void ContentResponses() {
    const unsigned blocks = LiveBlocks();
    const struct {
        const char* what;
        const char* contentType;
        bool hasBody;
        std::string mime;  // "-" none
    } cases[] = {
        {"with parameters", "image/gif; name=x", true, "image/gif"},
        {"plain", "audio/midi", true, "audio/midi"},
        {"no Content-Type", nullptr, true, "-"},
        {"no body", "image/gif", false, "image/gif"},
    };
    // The length is given because of the zero byte inside: without it the string would end after
    // "GIF", and a copy that stops at a zero would go unnoticed.
    const std::string body("GIF\0x", 5);
    for (const auto& c : cases) {
        // The record passes to CodLoader_TakeResponse, so only the content response made of it is
        // freed at the end of the round.
        CodContentResp* r = CodLoader_TakeResponse(cod_test::MakeResponse(200, c.contentType, body, c.hasBody));
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(r->mimeType ? std::string(r->mimeType) : "-", c.mime) << c.what;
        EXPECT_EQ(r->binaryType, COD_BINARY_TYPE_UNKNOWN) << c.what;
        // bodyBuffer is set even when the response had no body; body and length are what tell the
        // two cases apart.
        EXPECT_NE(r->bodyBuffer, nullptr) << c.what;
        if (c.hasBody) {
            ASSERT_NE(r->body, nullptr) << c.what;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->body), r->length), body) << c.what;
        } else {
            EXPECT_EQ(r->body, nullptr) << c.what;
            EXPECT_EQ(r->length, 0u) << c.what;
        }
        CodLoader_FreeContentResp(r);
    }
    // A record without a header list.
    HTTP_Delegate_Response* bare = cod_test::MakeResponse(200, nullptr, "b");
    HTTP_Headers_Delete(bare->headers);
    // The list is already deleted, so the pointer has to be cleared before the record is handed
    // on, or the freed list would be read.
    bare->headers = nullptr;
    CodContentResp* r = CodLoader_TakeResponse(bare);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mimeType, nullptr);
    CodLoader_FreeContentResp(r);
    EXPECT_EQ(CodLoader_TakeResponse(nullptr), nullptr);
    EXPECT_EQ(LiveBlocks(), blocks) << "the records, copies and URLs are freed";
}

void Requests() {
    const unsigned blocks = LiveBlocks();
    // The recorder has to be in place before the delegate is created, because the factory set here
    // is what makes it.
    cod_test::UseRecorder();
    // Only the address is used, as the delegate's client; the recorder stores it and sends it
    // nothing.
    int app = 0;
    void* d = CodLoader_CreateDelegate(&app);
    ASSERT_NE(d, nullptr);
    // One byte of each unit, the low one.
    CodLoader_FetchContent(d, Url(u"http://h/\u0141\u00E9?a=1#f"));
    CodLoader_PostNotify(d, Url(u"http://h/n"), "902 User Cancelled");
    // An empty report is still posted, with an empty body and the same Content-Type line.
    CodLoader_PostNotify(d, Url(u"http://h/n"), "");
    const unsigned asserts = host::assert_report_count();
    // A post without a URL raises one assert report and sends nothing, so the list of calls below
    // holds two posts and not three.
    CodLoader_PostNotify(d, nullptr, "900 Success");
    EXPECT_EQ(host::assert_report_count(), asserts + 1) << "no URL: reported";
    CodLoader_CancelAll(d);
    CodLoader_Shutdown(d);
    ooc_send0(d, OOC_DELETE);

    std::vector<std::string> calls;
    for (const cod_test::LoaderCall& c : cod_test::Calls()) calls.push_back(c.what);
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "get", "post", "post", "cancel-all", "shutdown", "delete"}));
    const auto get = cod_test::CallsOf("get");
    ASSERT_EQ(get.size(), 1u);
    // U+0141 keeps its low byte 0x41, which is "A", and U+00E9 becomes the single byte 0xE9. The
    // query and the fragment are passed on unchanged.
    EXPECT_EQ(get[0].url, "http://h/A\xE9?a=1#f");
    EXPECT_EQ(get[0].headers, "");
    const auto posts = cod_test::CallsOf("post");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].url, "http://h/n");
    EXPECT_EQ(posts[0].body, "902 User Cancelled");
    EXPECT_EQ(posts[0].headers, "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(posts[1].body, "");
    EXPECT_EQ(posts[1].headers, "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(cod_test::LiveDelegates(), 0u);
    EXPECT_EQ(LiveBlocks(), blocks);
    // The factory is shared by the whole program, so the phone's delegate is put back for the
    // tests that run after this one.
    cod_test::UseHttpDelegate();
}

TEST(CodLoader, LoadResponses) { dialog_test::Run(LoadResponses); }
TEST(CodLoader, ContentResponses) { dialog_test::Run(ContentResponses); }
TEST(CodLoader, Requests) { dialog_test::Run(Requests); }

}  // namespace

}  // namespace cod_loader_test
