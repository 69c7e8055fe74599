// The runtime's calls up into the phone's services: without a service it
// logs once and answers as if the service were not there; a table fills the
// entries it sets and leaves the others absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimBrowserManager.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "kavo_phone_main.h"
#include "sim_test_env.h"
#include "ui_event_recorder.h"

namespace {

std::vector<std::string> g_warnings;
void RecordWarning(const char* text) { g_warnings.emplace_back(text); }

class PhoneServicesTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        SimLogEnable(true);
        SimPhoneServicesResetForTest();
        g_warnings.clear();
        DeviceWarningSetHook(RecordWarning);
    }
    void TearDown() override {
        DeviceWarningSetHook(nullptr);
        // Back to the phone's table, as the other tests of the program have it.
        PhoneServicesRegisterForTests();
        SimTestEnv::TearDown();
    }
    int LogLinesWith(const std::string& text) const {
        const std::vector<std::string> lines = ReadLines(LogPath());
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
    }
};

// Each runtime path that reaches a service, with nothing registered.
TEST_F(PhoneServicesTest, WithoutServicesTheRuntimeAnswersAsWithoutThem) {
    SimPhoneServicesRegister(nullptr);
    const std::uint8_t headers[] = {0x83};
    const std::uint8_t content[] = {1, 2, 3};

    // Twice each: the second call logs nothing more.
    for (int round = 0; round < 2; ++round) {
        // UI events: no argument block, nothing posted.
        EXPECT_EQ(SimTextMsgPost("http://example.invalid/"), -1);

        // Browser heap: a push finds no buffer; a message keeps no texts.
        EXPECT_EQ(SimPushContentPost(headers, sizeof headers, content, sizeof content), -1);
        SimUiMessage* message = SimUiMessageNew(21, "a", "b", "c");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->a, nullptr);
        EXPECT_EQ(message->c, nullptr);
        SimUiMessageFree(message);

        // Message store: none, the PDU stays as it was.
        std::uint8_t pdu[] = {0x8C, 0x80};
        EXPECT_EQ(SimMmsPushForward(pdu, sizeof pdu), 0);
        EXPECT_EQ(pdu[1], 0x80);

        // Header codec: nothing decodes.
        char text[64] = "untouched";
        std::size_t textLength = 99;
        const std::uint8_t wsp[] = {0x83, 0x8D, 0x81};
        SimPushHeadersToText(wsp, sizeof wsp, text, sizeof text, &textLength);
        EXPECT_EQ(textLength, 0u);
        EXPECT_STREQ(text, "");

        // WAP settings: no set to read, edit or report.
        SimBrowserInterface browser;
        const SimPhoneMessageHeader request{0, 0, 0, 1, 0, nullptr};
        EXPECT_EQ(browser.RequestSetting(&request), nullptr);
        EXPECT_EQ(browser.SetProperty("WapGatewayIPAddress", "10.0.0.1"), -1);
        browser.SetProperty("HttpProxy", "proxy.invalid:3128");
        browser.NavigateHome();

    }
    EXPECT_EQ(g_warnings, (std::vector<std::string>{"Out of memory", "Out of memory"}));
    for (const char* service : {"browser heap", "WAP settings store", "message store", "WSP header codec",
                                "UI event post"})
        EXPECT_EQ(LogLinesWith(std::string("no ") + service + " registered"), 1) << service;
}

struct Posted {
    std::uint16_t word;
    std::vector<std::uint16_t> text;
};
std::vector<Posted> g_posted;
int g_blocks = 0;

void* CountedAlloc(std::size_t length) {
    ++g_blocks;
    return std::malloc(length);
}
void CountedFree(void* block) {
    if (block) --g_blocks;
    std::free(block);
}
int RecordPost(std::uint16_t word, SimWord a1, SimWord, SimWord) {
    const auto* text = reinterpret_cast<const std::uint16_t*>(a1);
    Posted p{word, {}};
    for (; *text; ++text) p.text.push_back(*text);
    g_posted.push_back(p);
    CountedFree(reinterpret_cast<void*>(a1));
    return 0;
}

// A table with the UI event entries only: they are used, every other entry
// answers as absent, and a later table replaces it whole.
TEST_F(PhoneServicesTest, ATableFillsTheEntriesItSets) {
    g_posted.clear();
    g_blocks = 0;
    SimPhoneServices events{};
    events.uiEventBlockAlloc = CountedAlloc;
    events.uiEventBlockFree = CountedFree;
    events.uiEventPost = RecordPost;
    SimPhoneServicesRegister(&events);

    EXPECT_EQ(SimTextMsgPost("ab"), 0);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].word, 0x5B57);
    EXPECT_EQ(g_posted[0].text, (std::vector<std::uint16_t>{'a', 'b'}));
    EXPECT_EQ(g_blocks, 0);

    // No browser heap: the push stops before it takes a block.
    const std::uint8_t content[] = {1};
    EXPECT_EQ(SimPushContentPost(content, 1, content, 1), -1);
    EXPECT_EQ(g_blocks, 0);
    EXPECT_EQ(LogLinesWith("no browser heap registered"), 1);
    EXPECT_EQ(LogLinesWith("no UI event post registered"), 0);

    SimPhoneServicesRegister(nullptr);
    EXPECT_EQ(SimTextMsgPost("ab"), -1);
    EXPECT_EQ(g_posted.size(), 1u);
}

// The host's URL text is UTF-8: each character one UCS-2 unit; a byte that
// begins no whole character stands for itself.
TEST_F(PhoneServicesTest, AHostTextReachesThePhoneAsItsCharacters) {
    SimPhoneServices events{};
    events.uiEventBlockAlloc = CountedAlloc;
    events.uiEventBlockFree = CountedFree;
    events.uiEventPost = RecordPost;
    SimPhoneServicesRegister(&events);
    using U = std::vector<std::uint16_t>;
    const struct {
        const char* text;
        U units;
    } cases[] = {
        {"caf\xC3\xA9", U{'c', 'a', 'f', 0xE9}},
        {"\xE2\x82\xAC" "1", U{0x20AC, '1'}},
        {"\xEF\xBF\xBF", U{0xFFFF}},
        {"caf\xE9", U{'c', 'a', 'f', 0xE9}},                       // Latin-1
        {"\xE2\x82", U{0xE2, 0x82}},                              // cut
        {"\xC0\xAF", U{0xC0, 0xAF}},                              // overlong
        {"\xE0\x9F\xBF", U{0xE0, 0x9F, 0xBF}},                   // overlong
        {"\xED\xA0\x80", U{0xED, 0xA0, 0x80}},                   // a surrogate
        {"\xF0\x9F\x98\x80", U{0xF0, 0x9F, 0x98, 0x80}},        // beyond U+FFFF
    };
    for (const auto& c : cases) {
        g_posted.clear();
        EXPECT_EQ(SimTextMsgPost(c.text), 0) << c.text;
        ASSERT_EQ(g_posted.size(), 1u);
        EXPECT_EQ(g_posted[0].text, c.units) << c.text;
    }
    EXPECT_EQ(g_blocks, 0);
    SimPhoneServicesRegister(nullptr);
}

// The push path: headers the host pushes with content reach the phone WSP-
// encoded, and the phone's WSP headers come back to the host as text. A
// header the codec cannot convert (a warning included) rejects the push.
std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> g_pushed;
int RecordPush(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    EXPECT_EQ(word, 0xDB54);
    auto* headers = reinterpret_cast<RZ_Buffer*>(a1);
    auto* content = reinterpret_cast<std::uint8_t*>(a2);
    g_pushed.emplace_back(std::vector<std::uint8_t>(headers->data, headers->data + headers->length),
                          std::vector<std::uint8_t>(content, content + a3));
    SimPhone().bufferFree(headers);
    SimPhone().uiEventBlockFree(content);
    return 0;
}

TEST_F(PhoneServicesTest, PushedHeadersGoEncodedAndComeBackAsText) {
    g_pushed.clear();
    SimPhoneServices table = SimPhone();  // the phone's own, as registered
    table.uiEventBlockAlloc = [](std::size_t n) { return std::malloc(n); };
    table.uiEventBlockFree = std::free;
    table.uiEventPost = RecordPush;
    SimPhoneServicesRegister(&table);

    const std::uint8_t content[] = {0x02, 0x05, 0x6A};
    const char headers[] = "Content-Type:application/vnd.wap.sic\nX-Wap-Application-Id:4\nContent-Length:3";
    SimPushContentDeliver(headers, sizeof headers - 1, content, sizeof content);
    ASSERT_EQ(g_pushed.size(), 1u);
    EXPECT_EQ(g_pushed[0].first, (std::vector<std::uint8_t>{0xAE, 0xAF, 0x84, 0x8D, 0x83}));
    EXPECT_EQ(g_pushed[0].second, (std::vector<std::uint8_t>(content, content + 3)));
    char text[256];
    std::size_t length = 0;
    SimPushHeadersToText(g_pushed[0].first.data(), g_pushed[0].first.size(), text, sizeof text, &length);
    EXPECT_STREQ(text, "Content-Type:application/vnd.wap.sic\nX-Wap-Application-Id:4\nContent-Length:3\n");

    for (const char* bad : {"Allow:fly", "Age:soon", "no colon"}) {
        SimPushContentDeliver(bad, std::strlen(bad), content, sizeof content);
        EXPECT_EQ(g_pushed.size(), 1u) << bad;
    }
    EXPECT_EQ(std::count(g_warnings.begin(), g_warnings.end(), std::string("Invalid Headers or Data")), 3);
}

}  // namespace
