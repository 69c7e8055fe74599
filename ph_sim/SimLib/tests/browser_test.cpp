// The browser manager, the browser interface and the WAP settings bridge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimBrowserManager.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "SimStatusCounters.h"
#include "ui_event_recorder.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "command_port_env.h"
#include "host_bridge_fake.h"
#include "wapsett_test_store.h"

namespace {

// Turns a null pointer into text, so a message field that should be absent is compared by content
// like the others, and a null is never handed to std::string.
std::string Str(const char* s) { return s ? s : "(null)"; }

// A browser that answers with no message.
class SilentBrowser : public SimBrowserInterface {};

// Each test gets a fresh settings store, an empty event recorder, a fake host bridge and a running
// command port whose UI peer is the fixture's own socket. Tests read results back through the
// static helpers, which free the blocks they fetch and hand out copies.
class BrowserTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimBrowserManagerGet()->ResetForTest();
        ASSERT_TRUE(wapsett_test_store_anew());
        UiEventsResetForTest();
        bridge_ = std::make_unique<FakeHostBridge>();
        StartCommandPort();
    }
    // The bridge goes first, then the warning hook, since tests install hooks that write to their
    // own static variables and these would otherwise stay installed for the next test. The base
    // class comes last because it closes the environment the other steps still use.
    void TearDown() override {
        bridge_.reset();
        DeviceWarningSetHook(nullptr);
        ResetCommandPort();
        SimBrowserManagerGet()->ResetForTest();
        pmm_stop();
        CommandPortEnv::TearDown();
    }
    FakeHostBridge& Bridge() { return *bridge_; }

    // Reads the settings string with this id. A null text gives an empty string, and the block
    // from the store is freed once it is copied.
    static std::string ReadString(std::uint16_t id) {
        char* text = nullptr;
        EXPECT_EQ(WapSett_ReadString(id, &text), 0);
        std::string out = text ? text : "";
        WapSett_Free(text);
        return out;
    }
    // A snapshot of the raw bytes of the active set, indexed with the WAPSETT_ offsets. It doesn't
    // follow later writes, so tests call it again after each change.
    static std::vector<std::uint8_t> ActiveSet() {
        std::uint8_t index = 0;
        WapSettingSet* set = nullptr;
        WapSett_GetActiveSet(0, &index);
        WapSett_ReadSet(0, index, &set);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(set);
        std::vector<std::uint8_t> copy(bytes, bytes + WAPSETT_SET_BYTES);
        WapSett_Free(set);
        return copy;
    }
    static std::string Gateway() {
        std::uint8_t index = 0;
        std::uint8_t* field = nullptr;
        WapSett_GetActiveSet(0, &index);
        WapSett_ReadSetField(0, index, 1, &field);
        // The field holds only the id of the gateway string, not its text. The id is copied out
        // before the field is freed and then looked up in the string store.
        const std::uint16_t id = WapSettWord(field, WAPSETT_FIELD_GATEWAY_ID);
        WapSett_Free(field);
        return ReadString(id);
    }
    // The UCS-2 text of the last posted start-URL event (the block is freed).
    static std::string LastPostedUrl() {
        const auto events = UiEventsPosted();
        // Only the last event counts. "(none)" can't be mistaken for a URL, so tests also use it
        // to show that nothing was posted.
        if (events.empty() || events.back().word != 0x5B57) return "(none)";
        const auto* text = reinterpret_cast<const std::uint16_t*>(events.back().args[0]);
        std::string out;
        // Each unit is narrowed to one char, which is exact only for ASCII URLs such as those used
        // here.
        for (const std::uint16_t* p = text; *p; ++p) out.push_back(static_cast<char>(*p));
        SimPhone().uiEventBlockFree(const_cast<std::uint16_t*>(text));
        // Forgetting the events keeps the next call from meeting the block just freed; it answers
        // "(none)" unless something new is posted.
        UiEventsResetForTest();
        return out;
    }

private:
    std::unique_ptr<FakeHostBridge> bridge_;
};

using BrowserDeathTest = BrowserTest;

TEST_F(BrowserTest, DefaultMessagesWhenTheBrowserGivesNone) {
    CBrowserManager* manager = SimBrowserManagerGet();
    // AddBrowser(1) is refused with 0 and leaves the manager without a browser; AddBrowser(0) is
    // accepted with 1. The default messages below need that browser.
    EXPECT_EQ(manager->AddBrowser(1), 0);
    EXPECT_FALSE(manager->HasBrowser());
    EXPECT_EQ(manager->AddBrowser(0), 1);
    struct Case {
        SimUiMessage* message;
        int id;
        const char* a;
        const char* b;
    };
    char* url = static_cast<char*>(RZ_Mem_Malloc(8));
    std::strcpy(url, "http://");
    // The calls run in the order of the rows while the array is filled, so all six messages exist
    // before the first is checked.
    const Case cases[] = {
        {manager->PopHistory(), 14, nullptr, nullptr},
        {manager->ClearHistory(), 13, nullptr, nullptr},
        {manager->PushHistory(url), 12, "http://", "12"},
        {manager->TrimHistory(), 16, nullptr, nullptr},
        {manager->ClearVars(), 11, nullptr, nullptr},
        {manager->SetVar("n", "v"), 10, "n", "v"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.message, nullptr) << c.id;
        EXPECT_EQ(c.message->id, c.id);
        EXPECT_EQ(Str(c.message->a), Str(c.a)) << c.id;
        EXPECT_EQ(Str(c.message->b), Str(c.b)) << c.id;
        EXPECT_EQ(c.message->c, nullptr);
        SimUiMessageFree(c.message);
    }
    EXPECT_EQ(manager->PushHistory(nullptr), nullptr);
}

TEST_F(BrowserDeathTest, MissingOrSecondBrowserIsFatal) {
    // The threadsafe style runs the test anew in a fresh process up to the death statement,
    // instead of going on in a fork of a process that already has the receive thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SimBrowserManagerGet()->NavigateTo("x"), "CBrowserManager::NavigateTo\\(\\): No browser defined");
    EXPECT_DEATH(SimBrowserManagerGet()->SetProperty("a", "b"),
                 "CBrowserManager::SetProperty\\(\\): No browser defined");
    // This runs outside a death statement, so the browser exists when the next one adds a second.
    SimBrowserManagerGet()->AddBrowser(0);
    EXPECT_DEATH(SimBrowserManagerGet()->AddBrowser(0), "The second browser definition!");
}

TEST(PseudoHostTest, RewritesToFileUrlsAndRefusesTricks) {
    const std::string p = kSimPseudoHostPrefix;
    struct Case {
        std::string url;
        SimRewrite result;
        const char* fileUrl;
    };
    // Escapes are decoded once and the path is encoded again: "a+b%41.wml" becomes "a bA.wml" and
    // then "a%20bA.wml". "a%252E%252E/b" decodes to "a%2E%2E/b", which still holds escapes, and is
    // refused. Dots inside a name pass, as in "a..b"; a whole ".." segment doesn't, written
    // plainly or escaped. The host matches in either case but must match in full.
    const Case cases[] = {
        {p + "home/u/deck.wml", SimRewrite::Rewritten, "file:///home/u/deck.wml"},
        {"HTTP://R740-LOCAL.INVALID/x", SimRewrite::Rewritten, "file:///x"},
        {p + "a+b%41.wml", SimRewrite::Rewritten, "file:///a%20bA.wml"},
        {p + "a%2fb", SimRewrite::Rewritten, "file:///a/b"},
        {p + "a..b/c.", SimRewrite::Rewritten, "file:///a..b/c."},
        {p + "a%00b", SimRewrite::Refused, nullptr},
        {p + "a%4", SimRewrite::Refused, nullptr},
        {p + "a%zz", SimRewrite::Refused, nullptr},
        {p + "a\\b", SimRewrite::Refused, nullptr},
        {p + "a%5Cb", SimRewrite::Refused, nullptr},
        {p + "a%252E%252E/b", SimRewrite::Refused, nullptr},
        {p + "../etc/passwd", SimRewrite::Refused, nullptr},
        {p + "a/%2E%2E/b", SimRewrite::Refused, nullptr},
        {p + "a/..", SimRewrite::Refused, nullptr},
        {"http://example.invalid/x", SimRewrite::NotPseudoHost, nullptr},
        {"http://r740-local.invalid.example/x", SimRewrite::NotPseudoHost, nullptr},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(SimPseudoHostRewrite(c.url.c_str(), &out), c.result) << c.url;
        // Only rewritten URLs have their output compared; for the other results the test makes no
        // claim about it.
        if (c.fileUrl) {
            EXPECT_EQ(out, c.fileUrl) << c.url;
        }
    }
}

TEST_F(BrowserTest, NavigationPostsTheUrlToThePhone) {
    SimBrowserInterface browser;
    browser.NavigateTo("http://example.invalid/a.wml");
    EXPECT_EQ(LastPostedUrl(), "http://example.invalid/a.wml");
    browser.NavigateTo((std::string(kSimPseudoHostPrefix) + "tmp/b.wml").c_str());
    EXPECT_EQ(LastPostedUrl(), "file:///tmp/b.wml");

    // Static because the hook is a lambda without captures and can reach no local variable of the
    // test.
    static std::string warning;
    DeviceWarningSetHook([](const char* text) { warning = text; });
    browser.NavigateTo((std::string(kSimPseudoHostPrefix) + "../x").c_str());
    EXPECT_EQ(LastPostedUrl(), "(none)");
    EXPECT_NE(warning.find("Invalid local URL"), std::string::npos);

    // Home page: nothing while it is empty.
    const auto set = ActiveSet();
    // The write changes the text behind the id, not the id in the set, so the one snapshot serves
    // both writes.
    WapSett_WriteString(WapSettWord(set.data(), WAPSETT_HOME_PAGE_ID), "", 100);
    browser.NavigateHome();
    EXPECT_EQ(LastPostedUrl(), "(none)");
    WapSett_WriteString(WapSettWord(set.data(), WAPSETT_HOME_PAGE_ID), "http://home.invalid/", 100);
    browser.NavigateHome();
    EXPECT_EQ(LastPostedUrl(), "http://home.invalid/");
}

// A navigation goes to the phone once the phone has carried out the one
// before: while the browser still loads that one, the next would cut it off.
TEST_F(BrowserTest, ANavigationWaitsForTheOneBeforeToBeCarriedOut) {
    SimStatusCountersResetForTest();
    // Navigations are counted only once following is on; without this call the second one would
    // have nothing to wait for.
    SimHostNavigationsFollow();
    SimBrowserInterface browser;
    browser.NavigateTo("http://example.invalid/first");
    EXPECT_EQ(LastPostedUrl(), "http://example.invalid/first");
    // NavigateTo blocks while it waits, so it runs on its own thread and the test thread can play
    // the phone.
    std::thread second([&browser] { browser.NavigateTo("http://example.invalid/second"); });
    const bool waited = SimHostNavigationWaitSeenForTest(60000);
    // A plain EXPECT, because an ASSERT would return with the thread still joinable and end the
    // whole process.
    EXPECT_TRUE(waited) << "the second navigation did not wait for the first";
    EXPECT_EQ(UiEventsPosted().size(), 0u);
    // Taken while a load runs, the first navigation isn't yet carried out; the end of the load
    // completes it and releases the second.
    SimBrowserLoadingSet(true);
    SimHostNavigationTaken();
    SimBrowserLoadingSet(false);
    second.join();
    EXPECT_EQ(LastPostedUrl(), "http://example.invalid/second");
    SimStatusCountersResetForTest();
}

// A navigation with a later one queued behind it is dropped for that one,
// and the host told so; once none is queued behind, it goes to the phone.
TEST_F(BrowserTest, ANavigationWithALaterOneQueuedIsDroppedAndTheHostTold) {
    static std::vector<std::string> warnings;
    warnings.clear();
    DeviceWarningSetHook([](const char* text) { warnings.emplace_back(text); });
    SimBrowserInterface browser;
    // The packet stays in the queue because the test runs no processing round.
    ASSERT_EQ(SimNavigatePacketQueue("http://example.invalid/later"), 0);
    browser.NavigateTo("http://example.invalid/earlier");
    EXPECT_EQ(LastPostedUrl(), "(none)");
    EXPECT_EQ(warnings, (std::vector<std::string>{"Navigation dropped for a later one: http://example.invalid/earlier"}));
    ResetCommandPort();
    ASSERT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), 0u);
    browser.NavigateTo("http://example.invalid/earlier");
    EXPECT_EQ(LastPostedUrl(), "http://example.invalid/earlier");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(BrowserTest, PropertiesWriteTheActiveSettingsSet) {
    SimBrowserInterface browser;
    ASSERT_EQ(WapSett_SetActiveSet(0, 2), WAPSETT_OK);
    // The id stays the same while the text behind it changes, so it is read once; the port lies in
    // the set itself and is read afresh for each case.
    const std::uint16_t proxyHost = WapSettWord(ActiveSet().data(), WAPSETT_PROXY_HOST_ID);
    struct ProxyCase {
        const char* value;
        const char* host;
        std::uint16_t port;
    };
    // The port follows the last colon, so "a:b:99" gives host "a:b" and port 99. Without a port,
    // 8080 is stored.
    const ProxyCase proxies[] = {
        {"proxy.invalid:3128", "proxy.invalid", 3128},
        {"proxy.invalid", "proxy.invalid", 8080},
        {"a:b:99", "a:b", 99},
    };
    for (const ProxyCase& c : proxies) {
        browser.SetProperty("HttpProxy", c.value);
        EXPECT_EQ(ReadString(proxyHost), c.host) << c.value;
        EXPECT_EQ(WapSettWord(ActiveSet().data(), WAPSETT_PROXY_PORT), c.port) << c.value;
    }

    // The stored switch is inverted: 0 means the proxy is used. Only lower-case "true" turns it
    // on; "TRUE" stores 1.
    const std::pair<const char*, int> useProxy[] = {{"true", 0}, {"TRUE", 1}, {"false", 1}, {"true", 0}};
    for (const auto& [value, stored] : useProxy) {
        browser.SetProperty("usehttpproxy", value);
        EXPECT_EQ(ActiveSet()[WAPSETT_PROXY_SWITCH], stored) << value;
    }

    // The value has 24 characters, of which the first 20 are kept.
    browser.SetProperty("WapGatewayIPAddress", "123456789012345678901234");
    EXPECT_EQ(Gateway(), "12345678901234567890");

    // The order matters: "maybe" follows "TRUE" and the empty value follows "false", and each
    // expects the state left by the row before.
    const std::pair<const char*, int> cache[] = {{"TRUE", 1}, {"maybe", 1}, {"false", 0}, {"", 0}};
    for (const auto& [value, on] : cache) {
        browser.SetProperty("WapIsCacheEnabled", value);
        EXPECT_EQ(browser.IsCacheOn(), on) << value;
    }

    struct Mode {
        const char* value;
        int type;
        int security;
    };
    // Names match in either case. "nonsense" expects the same 1 and 0 as the row before it, so the
    // rows can't be reordered freely.
    const Mode modes[] = {{"SECURE_CONNECTION_ORIENTED", 1, 1},
                          {"unsecure_connection_less", 0, 0},
                          {"UNSECURE_CONNECTION_ORIENTED", 1, 0},
                          {"nonsense", 1, 0},
                          {"SECURE_CONNECTION_LESS", 0, 1}};
    for (const Mode& m : modes) {
        browser.SetProperty("WapConnectionMode", m.value);
        EXPECT_EQ(ActiveSet()[WAPSETT_CONNECTION_TYPE], m.type) << m.value;
        EXPECT_EQ(ActiveSet()[WAPSETT_SECURITY], m.security) << m.value;
    }
}

TEST_F(BrowserTest, SettingsRequestAnswersWithMessageTwentyOne) {
    SimBrowserInterface browser;
    // Set 1 is active while the request asks for set 3, so the reply must describe the requested
    // set. The "1" before "Office" therefore can't be the requested index; it agrees with the
    // active one.
    ASSERT_EQ(WapSett_SetActiveSet(0, 1), WAPSETT_OK);
    WapSettingSet* set = nullptr;
    WapSett_ReadSet(0, 3, &set);
    WapSett_WriteString(set->name, "Office", 30);
    WapSett_WriteString(set->homePage, "http://office.invalid/", 100);
    WapSett_Free(set);
    std::uint8_t* field = nullptr;
    WapSett_ReadSetField(0, 3, 1, &field);
    WapSett_WriteString(WapSettWord(field, WAPSETT_FIELD_GATEWAY_ID), "10.0.0.3", 20);
    WapSett_Free(field);

    const SimPhoneMessageHeader request{4, 0, 20, 3, 0, nullptr};
    SimUiMessage* reply = browser.RequestSetting(&request);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->id, 21);
    EXPECT_STREQ(reply->a, "1Office");
    EXPECT_STREQ(reply->b, "http://office.invalid/");
    EXPECT_STREQ(reply->c, "10.0.0.3");
    SimUiMessageFree(reply);
}

TEST_F(BrowserTest, SettingsMirrorTellsThePeerAndTheWindow) {
    // The last argument bounds the text: 6 cuts the name to "A long", while 20 exceeds the two
    // other texts, which end at their terminators.
    SimSetNameMirror(2, reinterpret_cast<const std::uint16_t*>(u"A long set name"), 6);
    SimGatewayMirror(2, reinterpret_cast<const std::uint16_t*>(u"10.0.0.9"), 20);
    SimHomePageMirror(2, reinterpret_cast<const std::uint16_t*>(u"http://x.invalid/"), 20);
    std::vector<PhoneMessageSeen> settings(2);
    ASSERT_TRUE(NextPhoneMessage(Peer(), &settings[0]));
    ASSERT_TRUE(NextPhoneMessage(Peer(), &settings[1]));
    EXPECT_EQ(settings[0].id, 26);
    EXPECT_EQ(settings[0].a, "2");
    EXPECT_EQ(settings[0].b, "SETNAME");
    EXPECT_EQ(settings[0].c, "A long");
    EXPECT_EQ(settings[1].b, "GATEWAY");
    EXPECT_EQ(settings[1].c, "10.0.0.9");
    EXPECT_EQ(Bridge().gateways, (std::vector<std::string>{"10.0.0.9"}));

    const std::u16string host = u"proxy.invalid";
    // Port 0 is reported as 8080. The second argument is inverted on its way to the window: 0
    // arrives as enabled, 1 as disabled.
    SimProxyMirror(0, 0, 0, reinterpret_cast<const std::uint16_t*>(host.c_str()), host.size());
    SimProxyMirror(0, 1, 3128, reinterpret_cast<const std::uint16_t*>(host.c_str()), host.size());
    EXPECT_EQ(Bridge().proxies, (std::vector<std::string>{"proxy.invalid:8080", "proxy.invalid:3128"}));
    EXPECT_EQ(Bridge().proxyEnabled, (std::vector<int>{1, 0}));
}

TEST_F(BrowserTest, PushedContentGoesToThePhone) {
    static std::string warning;
    DeviceWarningSetHook([](const char* text) { warning = text; });
    SimBrowserInterface browser;
    const std::uint8_t content[] = {7, 8, 9};
    browser.PushContent("Content-Type: text/plain", 24, content, sizeof content);
    const auto events = UiEventsPosted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].word, 0xDB54);
    auto* buffer = reinterpret_cast<RZ_Buffer*>(events[0].args[0]);
    // The headers WSP-encoded: the Content-Type value first (text/plain).
    ASSERT_EQ(buffer->length, 1u);
    // A WSP short integer sets the top bit over a well-known code: text/plain is 0x03, so it is
    // sent as 0x83.
    EXPECT_EQ(buffer->data[0], 0x83);
    EXPECT_EQ(events[0].args[2], 3u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(events[0].args[1]), content, 3), 0);
    // The test stands in for the phone as receiver of the event, so it frees both blocks, each
    // with its own release call.
    RZ_Buffer_Free(buffer);
    SimPhone().uiEventBlockFree(reinterpret_cast<void*>(events[0].args[1]));

    // Content of length 0 is refused with a warning; the event count stays at 1, from the first
    // push.
    browser.PushContent("H: 1", 4, content, 0);
    EXPECT_EQ(warning, "Invalid Headers or Data");
    EXPECT_EQ(UiEventsPosted().size(), 1u);
}

}  // namespace
