// URL and file loading: web and file URLs become packets for the phone's
// browser; the browser's file loads read local files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimBrowserInterface.h"
#include "SimStatusCounters.h"
#include "SimUrlLoading.h"
#include "SimPhoneServices.h"
#include "ui_event_recorder.h"
#include "command_port_env.h"

namespace {

// Feeds URLs, paths and files to SimLoadUrl and QLNSDK_LoadFile and checks what comes out: queued
// packets, posted UI events, file blocks, push contents and warnings. The fixture adds a warning
// list and a cleared event recorder to the command port environment. Tests that count packets do
// so before any processing; tests that need the phone's side then run ProcessUntil. The tests at
// the end need no fixture, as they call the text conversions and the counters directly.
std::vector<std::string> g_warnings;
// The hook is handed nothing but the text, so the warnings collect in a global list that SetUp
// empties.
void Warned(const char* text) { g_warnings.emplace_back(text); }

// Widens byte by byte, which gives the right UCS-2 for ASCII text only.
std::u16string Ucs2(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The browser manager, the recorder, the warning list and the hook outlive a test object, so SetUp
// resets them, and TearDown clears what could reach the next test.
class UrlLoadingTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimBrowserManagerGet()->ResetForTest();
        UiEventsResetForTest();
        g_warnings.clear();
        // The hook goes in after the list is cleared, so a test's warning counts start at zero.
        DeviceWarningSetHook(Warned);
    }
    void TearDown() override {
        DeviceWarningSetHook(nullptr);
        ResetCommandPort();
        // The 0x5B57 records carry the address of a URL block in args[0], which the test has to
        // free. This must come before the recorder is reset, because the records are where the
        // fixture finds the addresses. For other words args[0] is left alone.
        for (const auto& e : UiEventsPosted())
            if (e.word == 0x5B57) SimPhone().uiEventBlockFree(reinterpret_cast<void*>(e.args[0]));
        UiEventsResetForTest();
        SimBrowserManagerGet()->ResetForTest();
        CommandPortEnv::TearDown();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string path = Dir() + "/" + name;
        // Binary mode keeps the line ends and sizes exact, on which the header and size limit
        // tests depend. The temporary stream closes at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string FileUrl(const std::string& path) {
        char url[SIM_URL_BYTES];
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function must return a string.
        EXPECT_NE(SimPathToFileUrl(url, sizeof url, path.c_str()), nullptr);
        return url;
    }
    // UCS-2 texts of the start-URL events posted so far.
    static std::vector<std::u16string> PostedUrls() {
        std::vector<std::u16string> out;
        // The text is read from the phone block itself up to its zero unit, so this works only
        // until TearDown frees the blocks.
        for (const auto& e : UiEventsPosted())
            if (e.word == 0x5B57) out.emplace_back(reinterpret_cast<const char16_t*>(e.args[0]));
        return out;
    }
};

TEST_F(UrlLoadingTest, LocalPageEndsAsTheBrowserEventWithItsUcs2Url) {
    SimBrowserManagerGet()->AddBrowser(0);
    // The upper-case extension has to be recognised like "wml".
    const std::string path = WriteFile("page.WML", "<wml/>");
    const std::string url = FileUrl(path);
    SimLoadUrl(url.c_str());
    // For a local page the last loaded URL is reported as the plain path, although a file URL was
    // given.
    EXPECT_STREQ(SimLastLoadedUrl(), path.c_str());
    // The running application is cancelled before the page is shown.
    EXPECT_EQ(CCommManager_QueueLength(), 2u);
    // One of the two packets navigates; the other is the cancel. Both are counted before
    // ProcessUntil starts to work on the queue.
    EXPECT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), 1u);
    ASSERT_TRUE(ProcessUntil([] { return !PostedUrls().empty(); }));
    // The event carries the file URL, not the path reported above.
    EXPECT_EQ(PostedUrls(), (std::vector<std::u16string>{Ucs2(url)}));
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(UrlLoadingTest, TheBrowserLoadsLocalFiles) {
    const std::string page = "<wml><card id=\"card2\"/></wml>";
    const std::string path = WriteFile("a.wml", page);
    // The length comes back in 16 bits, so 65535 bytes is the largest file that can be reported;
    // this one is a byte longer.
    WriteFile("big.wml", std::string(65536, 'x'));
    const std::string largest(65535, 'y');
    WriteFile("largest.wml", largest);
    WriteFile("a.js", "x");
    WriteFile("a.zzz", "x");
    WriteFile("p.png", "PNG");
    struct Case {
        const char* what;
        std::string url;
        std::uint8_t status;
        std::uint8_t code;
        const char* type;
    };
    // Status 0x20 goes with a loaded file, 0x4D with one too large, 0x4F with an extension without
    // a supported type and 0x44 with a file not found. A fragment is dropped before the file is
    // opened. The escaped zero must be refused: decoded, it would end the path at a.wml, which
    // exists.
    const Case cases[] = {
        {"page", FileUrl(path), 0x20, 8, "text/vnd.wap.wml"},
        {"fragment", FileUrl(path) + "#card2", 0x20, 8, "text/vnd.wap.wml"},
        {"image", FileUrl(Dir() + "/p.png"), 0x20, 32, "image/png"},
        {"largest", FileUrl(Dir() + "/largest.wml"), 0x20, 8, "text/vnd.wap.wml"},
        {"too large", FileUrl(Dir() + "/big.wml"), 0x4D, 0, nullptr},
        {"short extension", FileUrl(Dir() + "/a.js"), 0x4F, 0, nullptr},
        {"unknown extension", FileUrl(Dir() + "/a.zzz"), 0x4F, 0, nullptr},
        {"missing", FileUrl(Dir() + "/none.wml"), 0x44, 0, nullptr},
        {"escaped zero", FileUrl(Dir()) + "/a.wml%00.png", 0x44, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::u16string url = Ucs2(c.url);
        // The outputs start afresh for each case, so a value left by the case before cannot
        // satisfy a check.
        std::uint16_t length = 0;
        std::uint8_t* data = nullptr;
        std::uint8_t code = 0;
        char* type = nullptr;
        std::uint16_t charset = 0;
        EXPECT_EQ(QLNSDK_LoadFile(reinterpret_cast<const std::uint16_t*>(url.c_str()), &length, &data, &code, &type,
                                  &charset),
                  c.status)
            << c.what;
        // A refused load is checked by its status alone; its outputs are not looked at.
        if (c.status != 0x20) continue;
        ASSERT_NE(data, nullptr) << c.what;
        // Among the loaded cases only the image has a code other than 8, and the file name tells
        // the 65535-byte page from the small one.
        const std::string expected = c.code != 8 ? "PNG" : c.url.find("largest") != std::string::npos ? largest : page;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), expected) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        ASSERT_NE(type, nullptr) << c.what;
        EXPECT_STREQ(type, c.type) << c.what;
        EXPECT_EQ(charset, 4) << c.what;
        // Data and type are two separate phone blocks that belong to the caller, so both go back
        // through the phone's own free function.
        SimPhone().uiEventBlockFree(data);
        SimPhone().uiEventBlockFree(type);
    }
    // Null pointers give the same status as a missing file.
    EXPECT_EQ(QLNSDK_LoadFile(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0x44);
}

TEST_F(UrlLoadingTest, FileUrlsGoByTheirExtension) {
    WriteFile("a.jar", "PK");
    WriteFile("a.zzz", "x");
    WriteFile("a.wml", "<wml/>");
    // A folder whose name ends like a page must be reported as not found, not opened.
    std::filesystem::create_directories(Dir() + "/folder.wml");
    struct Case {
        const char* what;
        std::string url;
        std::size_t navigations;
        std::size_t packets;  // the cancel packet included
        const char* warning;
    };
    const std::string dir = FileUrl(Dir());
    // URLs of 1023 characters are taken, of 1024 not.
    const std::string web = "http://a.invalid/";
    // With SIM_URL_BYTES at 1024, the 17 characters of web are followed by 1006 times 'u', which
    // makes 1023 and leaves one byte for the terminator.
    const std::string longest = web + std::string(SIM_URL_BYTES - 1 - web.size(), 'u');
    const std::string too_long = longest + "u";
    // An empty or overlong URL is refused before anything is queued, so its packet count is 0. A
    // missing file is noticed after the cancel is queued, which leaves 1. An unsupported type
    // warns and still navigates. The java suite queues a second packet that is no navigation, and
    // the web MMS navigates without a cancel. The dot in folder.d belongs to a folder and makes no
    // extension.
    const Case cases[] = {
        {"longest URL", longest, 1, 2, nullptr},
        {"URL one too long", too_long, 0, 0, "The URL is too long"},
        {"no extension", dir + "/folder.d/page", 0, 1, "File extension is missing"},
        {"unknown extension", dir + "/a.zzz", 1, 2, "Unsupported content type: "},
        {"fragment in the extension", dir + "/a.wml#card2", 1, 2, "Unsupported content type: "},
        {"escaped zero", dir + "/a%00.wml", 0, 1, "The filename or path could not be found"},
        {"java suite", dir + "/a.jar", 0, 2, nullptr},
        {"web page", "http://a.invalid/x.wml", 1, 2, nullptr},
        {"web MMS", "http://a.invalid/x.mms", 1, 1, nullptr},
        {"other scheme", "ftp://a.invalid/x", 0, 1, "Unsupported URL: ftp://a.invalid/x"},
        {"missing page", dir + "/none.wml", 0, 1, "The filename or path could not be found: file:///"},
        {"missing suite", dir + "/none.jar", 0, 1, "The filename or path could not be found: file:///"},
        {"folder", dir + "/folder.wml", 0, 1, "The filename or path could not be found: file:///"},
        {"plain path", Dir() + "/a.wml", 1, 2, nullptr},
        {"missing plain path", Dir() + "/none.wml", 0, 1, "The filename or path could not be found: file:///"},
        {"web address", "www.example.invalid", 1, 2, nullptr},
        {"empty", "", 0, 0, "Empty URL"},
    };
    for (const Case& c : cases) {
        // The queue is emptied per case and nothing processes it here, so the counts belong to
        // this one call.
        CCommManagerResetForTest();
        g_warnings.clear();
        SimLoadUrl(c.url.c_str());
        EXPECT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), c.navigations) << c.what;
        EXPECT_EQ(CCommManager_QueueLength(), c.packets) << c.what;
        if (c.warning) {
            ASSERT_EQ(g_warnings.size(), 1u) << c.what;
            // The table holds the beginnings of the warnings, since the rest may contain the test
            // directory; rfind from position 0 is a test for a prefix.
            EXPECT_EQ(g_warnings[0].rfind(c.warning, 0), 0u) << g_warnings[0];
        } else {
            EXPECT_TRUE(g_warnings.empty()) << c.what;
        }
    }
    SimLoadUrl(nullptr);
    EXPECT_EQ(g_warnings.back(), "Empty URL");
    // The warning about an unsupported type is cut after 255 characters.
    const std::string prefix = "Unsupported content type: ";
    // The prefix has 26 characters, so the URLs have 229 and 230: the first warning just fits in
    // 255, the second loses its last character.
    for (const std::size_t url_length : {255 - prefix.size(), 256 - prefix.size()}) {
        // The 5 covers the slash and ".zzz". The subtraction is unsigned, so dir may have at most
        // 224 characters.
        const std::string name = std::string(url_length - dir.size() - 5, 'n') + ".zzz";
        // The file must exist, or the warning would be the one about a missing file.
        WriteFile(name, "x");
        const std::string url = dir + "/" + name;
        ASSERT_EQ(url.size(), url_length);
        g_warnings.clear();
        SimLoadUrl(url.c_str());
        ASSERT_EQ(g_warnings.size(), 1u);
        EXPECT_EQ(g_warnings[0], (prefix + url).substr(0, 255)) << url_length;
    }
    // A plain path becomes the file URL that is navigated to.
    CCommManagerResetForTest();
    SimLoadUrl((Dir() + "/a.wml").c_str());
    EXPECT_STREQ(SimLastLoadedUrl(), (Dir() + "/a.wml").c_str());
}

TEST_F(UrlLoadingTest, PushFilesReachTheBrowser) {
    // Copies header and content by their lengths, so the record does not depend on the caller's
    // buffers and zero bytes would be kept.
    struct PushRecorder : SimBrowserInterface {
        void PushContent(const char* h, std::size_t hl, const std::uint8_t* c, std::size_t cl) override {
            pushes.emplace_back(std::string(h, hl), std::string(reinterpret_cast<const char*>(c), cl));
        }
        std::vector<std::pair<std::string, std::string>> pushes;
    };
    auto* browser = new PushRecorder;
    SimBrowserManagerGet()->SetBrowserForTest(browser);
    // The request line ends in a bare line feed and the header line in CR LF, with extra spaces
    // around the value. The push must carry the header line unchanged, without the request line.
    const std::string http = WriteFile("p.http", "POST / HTTP/1.1\nContent-Type:  application/vnd.wap.sic \r\nBODY");
    WriteFile("bad.http", "first\nContent-Type: text/plain\r\nBODY");
    // An MMS file has no header text: the whole file is the content, and the loader supplies the
    // Content-Type line checked below.
    WriteFile("m.mms", std::string("\x8C\x80", 2));
    // The largest push file is 65535 bytes.
    const std::string head = "POST / HTTP/1.1\nContent-Type: application/vnd.wap.sic\r\n";
    // The limit counts the header text too: 55 bytes of head and 65480 of body make 65535.
    const std::string largest_body(65535 - head.size(), 'b');
    WriteFile("largest.http", head + largest_body);
    WriteFile("big.http", head + largest_body + "b");
    SimLoadUrl(FileUrl(http).c_str());
    SimLoadUrl(FileUrl(Dir() + "/bad.http").c_str());
    SimLoadUrl(FileUrl(Dir() + "/m.mms").c_str());
    SimLoadUrl(FileUrl(Dir() + "/largest.http").c_str());
    SimLoadUrl(FileUrl(Dir() + "/big.http").c_str());
    // Both refusals are reported during SimLoadUrl, before any packet is processed: first the
    // text/plain file, then the file one byte too large.
    EXPECT_EQ(g_warnings, (std::vector<std::string>{"Unsupported content type", "Exceeded maximum size limit"}));
    // Three of the five files are accepted, and they arrive in the order they were loaded.
    ASSERT_TRUE(ProcessUntil([&] { return browser->pushes.size() == 3; }));
    EXPECT_EQ(browser->pushes[0].first, "Content-Type:  application/vnd.wap.sic \r\n");
    EXPECT_EQ(browser->pushes[0].second, "BODY");
    EXPECT_EQ(browser->pushes[1].first, "Content-Type:application/vnd.wap.mms-message\n");
    EXPECT_EQ(browser->pushes[1].second, std::string("\x8C\x80", 2));
    EXPECT_EQ(browser->pushes[2].second, largest_body);
}

TEST(UrlTextTest, PathsBecomeFileUrlsAndBack) {
    // Slashes stay, while space, percent sign, braces and tilde become upper-case escapes. Each
    // case is also turned back and must give the path it came from.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/b.wml", "file:///home/a/b.wml"},
        {"/tmp/with space/100%.wml", "file:///tmp/with%20space/100%25.wml"},
        {"/x/{y}~", "file:///x/%7By%7D%7E"},
    };
    for (const auto& [path, url] : cases) {
        char text[SIM_URL_BYTES];
        ASSERT_NE(SimPathToFileUrl(text, sizeof text, path), nullptr) << path;
        EXPECT_STREQ(text, url);
        char back[SIM_URL_BYTES];
        ASSERT_TRUE(SimFileUrlToPath(back, sizeof back, text));
        EXPECT_STREQ(back, path);
    }
    char small[10];
    EXPECT_EQ(SimPathToFileUrl(small, sizeof small, "/home/a/b.wml"), nullptr);
    EXPECT_STREQ(small, "");
    // A buffer holds the text and its terminator, or nothing is written.
    const std::string path = "/home/a/b.wml", url = "file:///home/a/b.wml";
    // The path has 13 characters and its URL 20, so 21 bytes suffice and 20 do not. The 'x'
    // filling shows whether a refused call really left an empty string.
    std::vector<char> exact(url.size() + 1, 'x'), short_one(url.size(), 'x');
    // The result points at the terminator, so a caller can go on writing there.
    EXPECT_EQ(SimPathToFileUrl(exact.data(), exact.size(), path.c_str()), exact.data() + url.size());
    EXPECT_STREQ(exact.data(), url.c_str());
    EXPECT_EQ(SimPathToFileUrl(short_one.data(), short_one.size(), path.c_str()), nullptr);
    EXPECT_EQ(short_one[0], '\0');
    std::vector<char> fits(path.size() + 1, 'x'), too_small(path.size(), 'x');
    EXPECT_TRUE(SimFileUrlToPath(fits.data(), fits.size(), url.c_str()));
    EXPECT_STREQ(fits.data(), path.c_str());
    EXPECT_FALSE(SimFileUrlToPath(too_small.data(), too_small.size(), url.c_str()));
    EXPECT_EQ(too_small[0], '\0');
    // Escapes: two hex digits of either case, never the zero byte.
    const struct {
        const char* url;
        const char* path;  // null: refused
    } escapes[] = {{"file:///a%7e%7E", "/a~~"}, {"file:///a%01", "/a\x01"}, {"file:///a%00", nullptr},
                   {"file:///a%7", nullptr},     {"file:///a%", nullptr},     {"file:///a%g1", nullptr}};
    for (const auto& e : escapes) {
        char out[32];
        EXPECT_EQ(SimFileUrlToPath(out, sizeof out, e.url), e.path != nullptr) << e.url;
        // After a refusal the output is not compared.
        if (e.path) {
            EXPECT_STREQ(out, e.path) << e.url;
        }
    }
}

TEST(UrlTextTest, ContentTypesAndHeaders) {
    std::uint8_t code = 0;
    const char* type = nullptr;
    SimContentTypeByExtension("JPEG", &code, &type);
    EXPECT_EQ(code, 30);
    EXPECT_STREQ(type, "image/jpeg");
    SimContentTypeByExtension("jad", &code, &type);
    EXPECT_EQ(code, 253);
    EXPECT_STREQ(type, "text/vnd.sun.j2me.app-descriptor");
    // Code 253 is also what "jad" gives, so an unknown extension is told by its null type, not by
    // the code.
    SimContentTypeByExtension("xyz", &code, &type);
    EXPECT_EQ(code, 253);
    EXPECT_EQ(type, nullptr);

    // The line joins the type and the charset name with a line feed. It comes from the C heap, as
    // do the other results below that are released with std::free.
    char* line = SimContentTypeLine(8, 106);
    EXPECT_STREQ(line, "text/vnd.wap.wml\nUTF-8");
    std::free(line);

    const char headers[] = "X-A:1\nContent-Type:   text/plain  \nX-B:2";
    char* value = SimContentTypeOfHeaders(headers, sizeof headers - 1);
    EXPECT_STREQ(value, "text/plain");
    std::free(value);
    // Eight bytes end after "Co", inside the header's name.
    EXPECT_EQ(SimContentTypeOfHeaders(headers, 8), nullptr);  // outside the length

    std::size_t length = 0;
    std::uint8_t* wsp = SimHeadersToWsp("A:1\nB:2", 7, &length);
    ASSERT_NE(wsp, nullptr);
    // No Content-Type line: a 0x00 first, then the text-named headers.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wsp), length), std::string("\0A\0001\0B\0002\0", 9));
    std::free(wsp);
    // Text too long for the header limit is refused as a whole, so there is nothing to free.
    const std::string huge(SIM_WSP_HEADER_BYTES, ':');
    EXPECT_EQ(SimHeadersToWsp(huge.c_str(), huge.size(), &length), nullptr);
}

TEST(StatusCountersTest, CountersAndHeapFigures) {
    SimStatusCountersResetForTest();
    SimJavaBytesRead(5);
    SimJavaBytesRead(7);
    SimJavaHttpRequestCount(1);
    SimBrowserResponseCount(1);
    // The two byte counts add up, 5 + 7 = 12, in counter 3; the request count goes to counter 0.
    EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 3), 12);
    EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 0), 1);
    EXPECT_EQ(SimCounterGet(SimCounterSet::Browser, 1), 1);
    EXPECT_EQ(SimCounterGet(SimCounterSet::Browser, 9), 0);
    SimCountersClear(SimCounterSet::Java);
    EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 3), 0);
    // The counters are shared by the whole process, so they are reset again for the tests that
    // follow.
    SimStatusCountersResetForTest();
}

}  // namespace
