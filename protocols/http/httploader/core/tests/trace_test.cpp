// The loader's trace: the switch, the threshold, the category lines, the
// secrets kept out of the log and the random error guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_test_support.h"
#include "http_trace.h"

namespace trace_test {

namespace {

using namespace http_test;
using Lines = std::vector<std::string>;

TEST(HttpTrace, WrittenOnlyWhileTheSwitchIsOnAndTheLevelIsNotAboveTheThreshold) {
    TraceCapture capture;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Create()\n", 3);
    HTTP_Trace(1, "hidden at level 1\n");
    EXPECT_EQ(capture.Take(), (Lines{"HTTP.Core.Ctx(3).Create()"}));
    HTTP_Trace_SetLevel(2);
    HTTP_Trace(1, "shown at level 1\n");
    HTTP_Trace(-5, "and below\n");
    HTTP_Trace_SetLevel(0);
    EXPECT_EQ(capture.Take(), (Lines{"shown at level 1", "and below"}));
    SimDebugOutputSetEnabled(false);
    HTTP_Trace(0, "switched off\n");
    EXPECT_EQ(capture.Take(), Lines{});
    SimDebugOutputSetEnabled(true);
    // Pieces of a line wait for its end; a long text is cut at 2048 bytes.
    HTTP_Trace(0, "[%s]  ", "Cat");
    EXPECT_EQ(capture.Take(), Lines{});
    HTTP_Trace(0, "%s\n", "text");
    HTTP_Trace(0, "%s\n", std::string(3000, 'x').c_str());
    HTTP_Trace(0, "\n");
    const Lines lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Cat]  text");
    EXPECT_EQ(lines[1], std::string(2047, 'x'));
}

TEST(HttpTrace, CategoryLines) {
    TraceCapture capture;
    char data[] = "A: 1\r\nB: 2\r\n";
    HTTP_Buffer buffer{reinterpret_cast<std::uint8_t*>(data), 12, 0};
    // Each case's output is followed by one more line end.
    const struct {
        const char* name;
        std::uint32_t (*write)(HTTP_Buffer*);
        Lines lines;
    } cases[] = {
        {"log", [](HTTP_Buffer*) { return HTTP_Debug_Log("Cache-Debug", "Appending chunk to storage"); },
         {"[Cache-Debug]  Appending chunk to storage", ""}},
        {"log without text", [](HTTP_Buffer*) { return HTTP_Debug_Log("Cache-Debug", nullptr); }, {"[Cache-Debug]  "}},
        {"log2", [](HTTP_Buffer*) { return HTTP_Debug_Log2("Cookie-Debug", "Creating storage, ", ".example.com"); },
         {"[Cookie-Debug]  Creating storage, .example.com", ""}},
        {"log2 with one text", [](HTTP_Buffer*) { return HTTP_Debug_Log2("Cookie-Debug", "x", nullptr); },
         {"[Cookie-Debug]  "}},
        {"error 84",
         [](HTTP_Buffer*) { return HTTP_Debug_LogError("Cookie-Debug", 84, "HTTP_Cookies_Storage_AddCookie"); },
         {"[Cookie-Debug-ERROR 84]  HTTP_Cookies_Storage_AddCookie", ""}},
        {"error with status 1", [](HTTP_Buffer*) { return HTTP_Debug_LogError("Cookie-Debug", 1, "nothing"); }, {""}},
        {"buffer", [](HTTP_Buffer* b) { return HTTP_Debug_LogBuffer("Cache-Debug", b, "Headers"); },
         {"[Cache-Debug]  Headers: A: 1", "B: 2", "", ""}},
        {"buffer without label", [](HTTP_Buffer* b) { return HTTP_Debug_LogBuffer("Cache-Debug", b, nullptr); },
         {"[Cache-Debug]  A: 1", "B: 2", "", ""}},
        {"no category",
         [](HTTP_Buffer* b) {
             return HTTP_Debug_Log(nullptr, "x") & HTTP_Debug_Log2(nullptr, "a", "b") &
                    HTTP_Debug_LogError(nullptr, 3, "x") & HTTP_Debug_LogBuffer(nullptr, b, "l");
         },
         {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.write(&buffer), 1u) << c.name;
        HTTP_Trace(0, "\n");
        EXPECT_EQ(capture.Take(), c.lines) << c.name;
    }
}

TEST(HttpTrace, SecretsShowOnlyTheirLength) {
    TraceCapture capture;
    HTTP_Trace(0, "Cookie: sid=abc123\n");
    HTTP_Trace(0, "request: SET-COOKIE : a=b; Path=/\n");
    HTTP_Trace(0, "Set-Cookie2: x\n");
    HTTP_Trace(0, "Authorization: Basic dXNlcjpwYXNz\n");
    HTTP_Trace(0, "Proxy-Authorization: Basic eA==\n");
    HTTP_Trace(0, "X-Cookie: not a secret header, Cookie-Debug neither\n");
    HTTP_Trace(0, "Rejected cookie: a reason; Cookie: k=v\n");
    HTTP_Trace(0, "Rejected Cookie: k=v\n");
    char block[] = "Host: a\r\nCookie: k=v\r\nCookie2: $Version=1\r\n";
    HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(block), sizeof block - 1, 0};
    HTTP_Debug_LogBuffer("Cookie-Debug", &b, "Request");
    char masked[64];
    HTTP_Debug_Log2("Cookie-Debug", "Retrieving Cookie, ", HTTP_Trace_MaskCookie("sid=abc123; lang=de", masked, sizeof masked));
    HTTP_Trace(0, "password %s\n", HTTP_Trace_MaskSecret("hunter2", masked, sizeof masked));
    const Lines lines = capture.Take();
    const Lines expected = {
        "Cookie: <10 bytes>",
        "request: SET-COOKIE : <11 bytes>",
        "Set-Cookie2: <1 bytes>",
        "Authorization: <18 bytes>",
        "Proxy-Authorization: <10 bytes>",
        "X-Cookie: not a secret header, Cookie-Debug neither",
        "Rejected cookie: a reason; Cookie: <3 bytes>",
        "Rejected Cookie: <3 bytes>",
        "[Cookie-Debug]  Request: Host: a",
        "Cookie: <3 bytes>",
        "Cookie2: <10 bytes>",
        "",
        "[Cookie-Debug]  Retrieving Cookie, sid=<6 bytes>; lang=<2 bytes>",
        "password <7 bytes>",
    };
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) {
        for (const char* secret : {"abc123", "dXNlcjpwYXNz", "eA==", "k=v", "hunter2", "$Version"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST(HttpTrace, TheRandomErrorGuardFiresOnlyWithARate) {
    TraceCapture capture;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(HTTP_Debug_RandomError("Cache-Debug"), 0);
    EXPECT_EQ(capture.Take(), Lines{});
    HTTP_Debug_SetErrorRateForTest("Cookie-Debug", 1);
    EXPECT_EQ(HTTP_Debug_RandomError("Cookie-Debug"), 1);
    EXPECT_EQ(HTTP_Debug_RandomError("Cache-Debug"), 0);
    EXPECT_EQ(HTTP_Debug_RandomError(nullptr), 0);
    EXPECT_EQ(capture.Take(), (Lines{"[Cookie-Debug]  *** Random debug error"}));
    HTTP_Debug_SetErrorRateForTest("Cookie-Debug", 3);
    int fired = 0;
    for (int i = 0; i < 3000; ++i) fired += HTTP_Debug_RandomError("Cookie-Debug");
    EXPECT_GT(fired, 500);
    EXPECT_LT(fired, 1500);
    HTTP_Debug_SetErrorRateForTest("Cookie-Debug", 0);
    EXPECT_EQ(HTTP_Debug_RandomError("Cookie-Debug"), 0);
    capture.Take();
}

}  // namespace

}  // namespace trace_test
