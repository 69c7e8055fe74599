// Device state, host calls, notifications and file URLs.
#include <gtest/gtest.h>

#include "host/instance.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimBrowserManager.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "SimulationStart.h"
#include "SimStatusCounters.h"
#include "command_port_env.h"
#include "host_bridge_fake.h"

namespace {

// A browser that records the navigations and pushes it is given.
class RecordingBrowser : public SimBrowserInterface {
public:
    void NavigateTo(const char* url) override { urls.emplace_back(url); }
    void PushContent(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                     std::size_t contentLength) override {
        pushes.emplace_back(std::string(headers, headerLength),
                            std::vector<std::uint8_t>(content, content + contentLength));
    }
    std::vector<std::string> urls;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pushes;
};

// The command port runs with a UI peer, so that the messages sent to the UI
// process can be seen.
class DeviceTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimDeviceResetForTest();
        SimulationStartResetForTest();
        SimBrowserManagerGet()->ResetForTest();
        SimStatusCountersResetForTest();
        KeyboardMessages();
        bridge_ = std::make_unique<FakeHostBridge>();
        StartCommandPort();
        // Back to the settings of a runtime without a settings file.
        std::filesystem::remove(IniPath());
        SimIniSettingsRead();
    }
    void TearDown() override {
        ResetCommandPort();
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
        CommandPortEnv::TearDown();
    }
    RecordingBrowser* Record() {
        auto* browser = new RecordingBrowser;
        SimBrowserManagerGet()->SetBrowserForTest(browser);
        return browser;
    }
    // The emulator's own window off, as the settings file says.
    void WithoutOwnWindow() {
        WriteIni("[UI]\nUIUseNative=OFF\n");
        SimIniSettingsRead();
        ASSERT_FALSE(SimUIUseNative());
    }
    FakeHostBridge& Bridge() { return *bridge_; }

private:
    std::unique_ptr<FakeHostBridge> bridge_;
};

TEST_F(DeviceTest, EveryStateWriteIsReportedAndStateThreeIsFinal) {
    EXPECT_EQ(DeviceStateGet(), SIM_DEVICE_NONE);
    SimDeviceInitialize();
    SimDeviceInitialize();
    SimDeviceShutdown();
    // Reported once, though both the runtime's shutdown and the host call
    // set it; nothing moves the state away from 3.
    EXPECT_EQ(Bridge().states, (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_EQ(SimDeviceInitialize(), 1);
    EXPECT_EQ(SimDevicePowerOn(), 1);
    EXPECT_EQ(SimDeviceShutdown(), 1);
    DeviceStateSet(SIM_DEVICE_RUNNING);
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    SimShutdown();
    EXPECT_EQ(Bridge().states.size(), 3u);
    EXPECT_EQ(Bridge().initInstances, 0);
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_TRUE(DeviceIsShutDown());
}

// The shutdown's steps run once each, in the order added, before state 3
// is reported. Steps stay added for the process: they record only while the
// test that added them runs.
std::vector<std::string> g_steps;
std::vector<int>* g_statesAtStep = nullptr;
std::vector<std::size_t> g_reportsAtStep;
void FirstStep() {
    if (!g_statesAtStep) return;
    g_steps.push_back("first");
    g_reportsAtStep.push_back(g_statesAtStep->size());
}
void SecondStep() {
    if (g_statesAtStep) g_steps.push_back("second");
}

TEST_F(DeviceTest, ShutdownStepsRunOnceInOrderBeforeStateThree) {
    g_steps.clear();
    g_reportsAtStep.clear();
    g_statesAtStep = &Bridge().states;
    SimShutdownStepAdd(FirstStep);
    SimShutdownStepAdd(SecondStep);
    SimShutdownStepAdd(FirstStep);
    SimShutdownStepAdd(nullptr);
    SimDeviceInitialize();
    SimDeviceShutdown();
    SimShutdown();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(g_reportsAtStep, (std::vector<std::size_t>{1}));  // state 1 only
    EXPECT_EQ(Bridge().states, (std::vector<int>{1, 3}));
    g_statesAtStep = nullptr;
}

TEST_F(DeviceTest, HostCallsInStateThreeDoNothing) {
    WithoutOwnWindow();
    SimDeviceInitialize();
    SimPropertySet("title", "Before");
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    const std::uint8_t data[] = {1};
    struct Case {
        const char* call;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"deviceInitialize", SimDeviceInitialize(), 1},
        {"devicePowerOn", SimDevicePowerOn(), 1},
        {"deviceShutdown", SimDeviceShutdown(), 1},
        {"deviceSetInstanceID", SimDeviceSetInstanceId(7), 1},
        {"deviceShowSettings", SimDeviceShowSettings(), 1},
        {"deviceDebugViewsShowing", SimDeviceDebugViewsShowing(1), 1},
        {"deviceSetProperty", SimDeviceSetProperty("title", "After"), 1},
        {"deviceSetKeyState", SimDeviceSetKeyState(5, 1), 0},
        {"loaderPushContent", SimLoaderPushContent("t", "e", "H: 1", 4, data, 1), 0},
        {"browserLoad", SimBrowserLoad("http://example.invalid/"), 0},
        {"browserBack", SimBrowserBack(), -1},
        {"browserForward", SimBrowserForward(), -1},
        {"browserReload", SimBrowserReload(), -1},
        {"browserCancel", SimBrowserCancel(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
    EXPECT_EQ(Bridge().initInstances, 0);
    EXPECT_TRUE(Bridge().instanceIds.empty());
    EXPECT_EQ(Bridge().showSettings, 0);
    EXPECT_TRUE(Bridge().debugViews.empty());
    EXPECT_TRUE(KeyboardMessages().empty());
    EXPECT_EQ(CCommManager_QueueLength(), 0u);
    EXPECT_EQ(SimConfigGet()->GetString("title"), "Before");
}

TEST_F(DeviceTest, HostCallsReachTheirServicesWhileRunning) {
    WithoutOwnWindow();
    SimDeviceInitialize();
    const std::uint8_t data[] = {1, 2};
    EXPECT_EQ(SimDevicePowerOn(), 1);
    EXPECT_EQ(Bridge().initInstances, 1);
    SimDeviceSetInstanceId(42);
    SimDeviceShowSettings();
    SimDeviceDebugViewsShowing(1);
    EXPECT_EQ(SimDeviceSetKeyState(0x105, 1), 0);
    EXPECT_EQ(SimLoaderPushContent(nullptr, nullptr, "H: 1", 4, data, 2), 0);
    EXPECT_EQ(SimBrowserLoad("http://example.invalid/a"), 0);
    EXPECT_EQ(Bridge().instanceIds, (std::vector<std::int64_t>{42}));
    EXPECT_EQ(host::instance_id_get(), 42) << "the data folder follows the instance";
    EXPECT_EQ(Bridge().showSettings, 1);
    EXPECT_EQ(Bridge().debugViews, (std::vector<int>{1}));
    // Key id 5 is the phone's key '5', pressed.
    EXPECT_EQ(KeyboardMessages(), (std::vector<std::pair<SimWord, std::uint16_t>>{{'5', 1}}));
    RecordingBrowser* browser = Record();
    ProcessAll();
    ASSERT_EQ(browser->pushes.size(), 1u);
    EXPECT_EQ(browser->pushes[0].first, "H: 1");
    EXPECT_EQ(browser->pushes[0].second, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(browser->urls, (std::vector<std::string>{"http://example.invalid/a"}));
}

TEST_F(DeviceTest, KeysAreRefusedWithTheOwnWindowInEveryState) {
    ASSERT_TRUE(SimUIUseNative());
    Bridge().windowUsedResult = 1;
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    SimDeviceInitialize();
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    EXPECT_TRUE(KeyboardMessages().empty());
}

// The native UI on, but no window in this process (a console front end):
// the host's keys take the window's way through the command queue.
TEST_F(DeviceTest, KeysWithoutTheWindowGoTheWindowsWay) {
    ASSERT_TRUE(SimUIUseNative());
    SimDeviceInitialize();
    EXPECT_EQ(SimDeviceSetKeyState(0x105, 1), 0);
    EXPECT_EQ(SimDeviceSetKeyState(5, 0), 0);
    EXPECT_TRUE(KeyboardMessages().empty()) << "queued, not posted directly";
    EXPECT_EQ(CCommManager_QueueLength(), 2u);
    ProcessAll();
    EXPECT_EQ(KeyboardMessages(), (std::vector<std::pair<SimWord, std::uint16_t>>{{'5', 1}, {'5', 0}}));
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    EXPECT_EQ(SimDeviceSetKeyState(5, 1), 0);
    EXPECT_EQ(CCommManager_QueueLength(), 0u);
}

TEST_F(DeviceTest, RefusedPowerOnShutsTheDeviceDown) {
    Bridge().initInstanceResult = 0;
    SimDeviceInitialize();
    SimDevicePowerOn();
    EXPECT_EQ(Bridge().states, (std::vector<int>{1, 3}));
}

TEST_F(DeviceTest, PropertiesAreStoredBeforeTheBrowserExists) {
    // Running, but no browser registered yet: stored, never fatal.
    DeviceStateSet(SIM_DEVICE_RUNNING);
    EXPECT_EQ(SimDeviceSetProperty("title", "Early"), 0);
    EXPECT_EQ(SimConfigGet()->GetString("title"), "Early");
    EXPECT_EQ(SimDeviceSetProperty("no such property", "x"), -1);
}

TEST_F(DeviceTest, DisplayReportsOnlyWithoutTheOwnWindow) {
    const std::uint8_t frame[] = {'a', 0, 'b'};
    ASSERT_TRUE(SimUIUseNative());
    Bridge().windowUsedResult = 1;
    EXPECT_TRUE(SimWindowShowsDisplay());
    EXPECT_EQ(SimHostLcdInitialized(128, 128), 1);
    EXPECT_EQ(SimHostLcdChanged(8, frame, sizeof frame), 1);
    EXPECT_TRUE(Bridge().lcdInits.empty());
    // The native UI on, but this process shows no window (a console front
    // end, or no display): the host gets the display.
    Bridge().windowUsedResult = 0;
    EXPECT_FALSE(SimWindowShowsDisplay());
    EXPECT_EQ(SimHostLcdInitialized(128, 144), 0);
    EXPECT_EQ(SimHostLcdChanged(8, frame, 1), 0);
    WithoutOwnWindow();
    EXPECT_EQ(SimHostLcdInitialized(128, 160), 0);
    EXPECT_EQ(SimHostLcdChanged(8, frame, sizeof frame), 0);
    EXPECT_EQ(Bridge().lcdInits, (std::vector<std::pair<int, int>>{{128, 144}, {128, 160}}));
    ASSERT_EQ(Bridge().lcdFrames.size(), 2u);
    EXPECT_EQ(Bridge().lcdFrames[1].size(), 3u);  // zero bytes included
}

TEST_F(DeviceTest, NotificationsCopyTheirArguments) {
    SimBrowserManagerGet()->AddBrowser(0);
    char url[] = "http://example.invalid/a\tb\x01";
    const char headers[] = "Accept: */*";
    const std::uint8_t body[] = {1, 2, 3};
    SimHttpRequestReport(url, 8, headers, std::strlen(headers), body, sizeof body);
    // The caller's URL is changed too.
    EXPECT_STREQ(url, "http://example.invalid/a b ");
    SimHttpResponseReport(0x10000 + 404, "http://example.invalid/r", "http://other.invalid/", nullptr, nullptr,
                          "X: 1", 4, nullptr, 7, 1);
    Browser_Push_Received("text/plain", "UTF-8", "H: 1 and more", 4, body, sizeof body, "Received");
    const SimWindowSize size{200, 300};
    Property_Changed(kPropertyWindowSize, &size);
    const SimWindowPoint point{10, 20};
    Property_Changed(kPropertyWindowLocation, &point);
    EXPECT_EQ(Property_Changed("device.window.other", &point), -1);
    Notify_Debug_View(1);
    SimBrowserContextVarChanged(reinterpret_cast<const std::uint16_t*>(u"name"), nullptr);

    ASSERT_EQ(Bridge().queued.size(), 7u);
    const auto* request = Bridge().RecordAt<SimRequestRecord>(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->url, url);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->headers, headers);
    EXPECT_EQ(request->body, (std::vector<std::uint8_t>{1, 2, 3}));
    const auto* response = Bridge().RecordAt<SimResponseRecord>(1);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->responseUrl, "http://example.invalid/r");  // the request URL in both fields
    EXPECT_EQ(response->contentType, "");
    EXPECT_EQ(response->contentEncoding, "ISO-8859-1");
    EXPECT_TRUE(response->body.empty());
    const auto* push = Bridge().RecordAt<SimPushRecord>(2);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->headers, "H: 1");
    const auto* sized = Bridge().RecordAt<SimPropertyRecord>(3);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->size.width, 200);
    EXPECT_EQ(sized->size.height, 300);
    const auto* located = Bridge().RecordAt<SimPropertyRecord>(4);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->location.x, 10);
    EXPECT_EQ(located->location.y, 20);
    const auto* debugView = Bridge().RecordAt<SimFlagRecord>(5);
    ASSERT_NE(debugView, nullptr);
    EXPECT_EQ(debugView->flag, 1);
    const auto* variable = Bridge().RecordAt<SimContextVarRecord>(6);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->value, " ");
    // The variable hook also sent message 10 to the UI peer.
    PhoneMessageSeen message;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
    EXPECT_EQ(message.id, 10);
    EXPECT_EQ(message.b, " ");
}

TEST_F(DeviceTest, ARecordThatCannotBeQueuedIsFreed) {
    Bridge().pushResult = -1;
    const long before = SimHostRecordsLive();
    EXPECT_EQ(Device_Warning("lost"), -1);
    EXPECT_EQ(Browser_History_Pushed("http://example.invalid/"), -1);
    EXPECT_EQ(SimHostRecordsLive(), before);
    ASSERT_EQ(Bridge().traces.size(), 2u);
    EXPECT_EQ(Bridge().traces[0], "Device_Warning : Error : Could not push request!\n");
}

TEST_F(DeviceTest, HttpMethodNames) {
    const std::pair<int, const char*> cases[] = {{8, "POST"},     {10, "HEAD"},   {12, "PUT"}, {14, "TRACE"},
                                                 {16, "OPTIONS"}, {18, "DELETE"}, {0, "GET"},  {9, "GET"}};
    for (const auto& [code, name] : cases) EXPECT_STREQ(SimHttpMethodName(code), name) << code;
}

TEST_F(DeviceTest, HistoryPushSendsMessageTwelveAndQueuesTheUrl) {
    SimBrowserManagerGet()->AddBrowser(0);
    SimBrowserHistoryPushed(reinterpret_cast<const std::uint16_t*>(u"http://example.invalid/h"));
    PhoneMessageSeen message;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
    EXPECT_EQ(message.id, 12);
    EXPECT_EQ(message.a, "http://example.invalid/h");
    EXPECT_EQ(message.b, "12");
    const auto* pushed = Bridge().RecordAt<SimTextRecord>(0);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->text, "http://example.invalid/h");
    EXPECT_EQ(Bridge().queued[0].callback, SimHostCallback::BrowserHistoryPushed);
}

TEST_F(DeviceTest, HistoryPushReportsTheWholeUrlWithCharactersAboveAsciiEscaped) {
    SimBrowserManagerGet()->AddBrowser(0);
    // Past the first character above ASCII, and longer than 512 characters.
    const std::u16string path(600, u'a');
    const std::u16string url = u"http://h/\u00e9\u4e2d%41/" + path;
    SimBrowserHistoryPushed(reinterpret_cast<const std::uint16_t*>(url.c_str()));
    const std::string expected = "http://h/%C3%A9%E4%B8%AD%41/" + std::string(600, 'a');
    PhoneMessageSeen message;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
    EXPECT_EQ(message.a, expected);
    const auto* pushed = Bridge().RecordAt<SimTextRecord>(0);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->text, expected);
}

TEST_F(DeviceTest, VibrationOnlyOnceThePhoneHasStarted) {
    SimVibraSet(1);
    EXPECT_EQ(DevicePhoneStarted(), 0);
    EXPECT_EQ(DevicePhoneStarted(), 1);
    SimVibraSet(1);
    EXPECT_EQ(Bridge().vibrations, (std::vector<int>{1}));
}

TEST_F(DeviceTest, OnlyHttpTrafficIsCounted) {
    const std::pair<const char*, int> cases[] = {{"http://example.invalid/", 1},
                                                 {"HTTP://example.invalid/", 1},
                                                 {"https://example.invalid/", 0},
                                                 {"file:///tmp/a.wml", 0},
                                                 {"http:/", 0}};
    for (const auto& [text, counted] : cases) {
        SimStatusCountersResetForTest();
        std::string url = text;
        SimHttpRequestReport(url.data(), 0, nullptr, 0, nullptr, 0);
        SimHttpResponseReport(200, text, text, "text/plain", nullptr, nullptr, 0, nullptr, 0, 0);
        EXPECT_EQ(SimCounterGet(SimCounterSet::Browser, 0), counted) << text;
        EXPECT_EQ(SimCounterGet(SimCounterSet::Browser, 1), counted) << text;
    }
    SimHttpResponseReport(200, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(SimCounterGet(SimCounterSet::Browser, 1), 0);
}

TEST(CodeTableTest, CharsetNames) {
    const std::pair<int, const char*> cases[] = {
        {2026, "Big5"},   {4, "ISO-8859-1"},  {12, "ISO-8859-9"},       {17, "Shift_JIS"}, {3, "US-ASCII"},
        {106, "UTF-8"},   {1000, "ISO-10646-UCS-2"}, {253, "Undefined"}, {254, "Unknown"}, {0, ""},
        {13, ""},         {-1, ""}};
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(SimCodeTableLookup(SimCharsetTable, SIM_CHARSET_ROWS, code), name) << code;
}

TEST(CodeTableTest, ContentTypesAreTheWellKnownCodesWithTheirGaps) {
    const std::set<int> absent = {10, 22, 55, 56, 57, 58, 60};
    std::set<int> codes;
    for (const SimCodeName& row : SimContentTypeTable) {
        ASSERT_NE(row.name, nullptr);
        EXPECT_NE(row.name[0], '\0') << row.code;
        EXPECT_TRUE(codes.insert(row.code).second) << "duplicate " << row.code;
    }
    for (int code = 0; code <= 62; ++code) {
        const char* name = SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, code);
        EXPECT_EQ(name[0] == '\0', absent.count(code) == 1) << code;
    }
    const std::pair<int, const char*> cases[] = {
        {0, "*/*"},
        {8, "text/vnd.wap.wml"},
        {14, "multipart/byteranges"},
        {20, "application/vnd.wap.wmlc"},
        {33, "image/vnd.wap.wbmp"},
        {40, "text/xml"},
        {46, "application/vnd.wap.sic"},
        {52, "application/vnd.wap.sia"},
        {53, "text/vnd.wap.connectivity.xml"},
        {54, "application/vnd.wap.connectivity.wbxml"},
        {59, "text/xml"},
        {61, "text/css"},
        {62, "application/vnd.wap.mms-message"},
        {63, ""},
        {-1, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, code), name) << code;
    EXPECT_STREQ(SimCodeTableLookup(nullptr, 3, 0), "");
}

TEST(PushHeadersTest, BinaryHeadersBecomeCompactLines) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        const char* text;
    };
    const Case cases[] = {
        {"headers only", {0xAF, 0x84}, "X-Wap-Application-Id:4\n"},
        {"content type first", {0xAE, 0xAF, 0x84}, "Content-Type:application/vnd.wap.sic\nX-Wap-Application-Id:4\n"},
        {"text field",
         {'X', '-', 'A', 0, ' ', ' ', 'v', ' ', 'a', ':', 'b', 0},
         "X-A:v a:b\n"},
        // Headers only, nothing converts; with its content-type value the
        // unknown field is dropped.
        {"undecodable", {0xAE, 0xFF}, "Content-Type:application/vnd.wap.sic\n"},
        {"truncated text", {'X', '-', 'A'}, ""},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        char text[256] = "untouched";
        std::size_t length = 99;
        SimPushHeadersToText(c.block.data(), c.block.size(), text, sizeof text, &length);
        EXPECT_STREQ(text, c.text) << c.what;
        EXPECT_EQ(length, std::strlen(c.text)) << c.what;
    }
    // A short output keeps what fits.
    const std::uint8_t block[] = {0xAF, 0x84};
    char small[5];
    std::size_t length = 0;
    SimPushHeadersToText(block, sizeof block, small, sizeof small, &length);
    EXPECT_STREQ(small, "X-Wa");
    EXPECT_EQ(length, 4u);
}

TEST_F(DeviceTest, ReceivedPushGoesToThePeerAndTheHost) {
    const std::uint8_t block[] = {0xAE, 0xAF, 0x84};
    const std::uint8_t data[] = {9, 0, 8};
    EXPECT_EQ(SimPushReportReceived(block, sizeof block, data, sizeof data), 0);
    const std::string headers = "Content-Type:application/vnd.wap.sic\nX-Wap-Application-Id:4\n";
    PhoneMessageSeen message;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
    EXPECT_EQ(message.id, 103);
    EXPECT_EQ(message.a, "application/vnd.wap.sic\n");  // charset 0 has no name
    EXPECT_EQ(message.b, headers);
    EXPECT_EQ(message.c, std::string("\x09\x00\x08", 3));
    const auto* push = Bridge().RecordAt<SimPushRecord>(0);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(Bridge().queued[0].callback, SimHostCallback::BrowserPushReceived);
    EXPECT_EQ(push->contentType, "application/vnd.wap.sic");
    EXPECT_EQ(push->contentEncoding, "ISO-8859-1");
    EXPECT_EQ(push->headers, headers);
    EXPECT_EQ(push->data, (std::vector<std::uint8_t>{9, 0, 8}));
    EXPECT_EQ(push->messageType, "Received");

    // A push without a content-type value is not reported.
    EXPECT_EQ(SimPushReportReceived(block, 0, data, sizeof data), -1);
    EXPECT_EQ(Bridge().queued.size(), 1u);
}

TEST_F(DeviceTest, MmsPushIsReportedWithCodeSixtyTwo) {
    static const char kMms[] = "application/vnd.wap.mms-message";
    const auto* block = reinterpret_cast<const std::uint8_t*>(kMms);
    const std::uint8_t pdu[] = {0x8C, 0x82};
    SimPushReportReceived(block, sizeof kMms, pdu, sizeof pdu);
    // Without its terminator the text is read as a binary content type:
    // 'a' & 0x7F is code 97, which has no name.
    SimPushReportReceived(block, sizeof kMms - 1, pdu, sizeof pdu);
    ASSERT_EQ(Bridge().queued.size(), 2u);
    EXPECT_EQ(Bridge().RecordAt<SimPushRecord>(0)->contentType, "application/vnd.wap.mms-message");
    EXPECT_EQ(Bridge().RecordAt<SimPushRecord>(0)->headers, "Content-Type:application/vnd.wap.mms-message\n");
    EXPECT_EQ(Bridge().RecordAt<SimPushRecord>(1)->contentType, "");
}

TEST_F(DeviceTest, SentPushDropsEmptyData) {
    const std::uint8_t data[] = {1};
    SimPushReport(3, 106, nullptr, 0, data, 0, "Sent");
    SimPushReport(3, 106, nullptr, 0, nullptr, 5, "Sent");
    for (int i = 0; i < 2; ++i) {
        PhoneMessageSeen message;
        ASSERT_TRUE(NextPhoneMessage(Peer(), &message));
        EXPECT_EQ(message.id, 103);
        EXPECT_EQ(message.a, "text/plain\nUTF-8");
        EXPECT_EQ(message.c, "");
        const auto* push = Bridge().RecordAt<SimPushRecord>(i);
        ASSERT_NE(push, nullptr);
        EXPECT_TRUE(push->data.empty());
        EXPECT_EQ(push->headers, "");
        EXPECT_EQ(push->contentEncoding, "ISO-8859-1");
        EXPECT_EQ(push->messageType, "Sent");
    }
}

// The message store as the phone-services table reaches it, registered
// over the table in use while it lives (that table back afterwards).
std::vector<int> g_store_kinds;
std::vector<std::vector<std::uint8_t>> g_store_pdus;
class RecordingStore {
public:
    RecordingStore() : before_(SimPhone()) {
        g_store_kinds.clear();
        g_store_pdus.clear();
        SimPhoneServices table = before_;
        table.messageStoreOpen = [] { return true; };
        table.messageStoreReceive = [](int kind, const std::uint8_t* pdu, std::size_t length) {
            g_store_kinds.push_back(kind);
            g_store_pdus.emplace_back(pdu, pdu + length);
            return 7;
        };
        SimPhoneServicesRegister(&table);
    }
    ~RecordingStore() { SimPhoneServicesRegister(&before_); }
    std::vector<int>& kinds = g_store_kinds;
    std::vector<std::vector<std::uint8_t>>& pdus = g_store_pdus;

private:
    SimPhoneServices before_;
};

TEST(MmsForwardTest, PdusReachTheStoreAsRetrievedMessages) {
    std::uint8_t sendRequest[] = {0x8C, 0x80, 0x98};
    EXPECT_EQ(SimMmsPushForward(sendRequest, sizeof sendRequest), 0);  // no store yet
    EXPECT_EQ(sendRequest[1], 0x80);
    RecordingStore store;
    std::uint8_t notification[] = {0x8C, 0x82};
    std::uint8_t single[] = {0x80};
    EXPECT_EQ(SimMmsPushForward(sendRequest, sizeof sendRequest), 7);
    EXPECT_EQ(SimMmsPushForward(notification, sizeof notification), 7);
    EXPECT_EQ(SimMmsPushForward(single, sizeof single), 7);
    EXPECT_EQ(store.kinds, (std::vector<int>{32, 32, 32}));
    ASSERT_EQ(store.pdus.size(), 3u);
    EXPECT_EQ(store.pdus[0], (std::vector<std::uint8_t>{0x8C, 0x84, 0x98}));
    EXPECT_EQ(sendRequest[1], 0x84);
    EXPECT_EQ(store.pdus[1], (std::vector<std::uint8_t>{0x8C, 0x82}));
    EXPECT_EQ(store.pdus[2], (std::vector<std::uint8_t>{0x80}));
}

TEST(FileUrlTest, MapsFileUrlsToPaths) {
    struct Case {
        const char* url;
        const char* path;  // null: refused
    };
    const Case cases[] = {
        {"file:///home/a/b.wml", "/home/a/b.wml"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file:///my%20dir/p%C3%A4ge.wml", "/my dir/p\xC3\xA4ge.wml"},
        {"file:///a%2fb", "/a/b"},
        {"file:///a%00b", nullptr},
        {"file:///a%4", nullptr},
        {"file:///a%", nullptr},
        {"file:///a%zz", nullptr},
        {"file:///a%g1", nullptr},
        {"http://example.invalid/", nullptr},
        {"file://relative", nullptr},
    };
    for (const Case& c : cases) {
        char path[64] = "untouched";
        const bool ok = SimFileUrlToPath(path, sizeof path, c.url);
        EXPECT_EQ(ok, c.path != nullptr) << c.url;
        EXPECT_STREQ(path, c.path ? c.path : "") << c.url;
    }
    char small[4];
    EXPECT_FALSE(SimFileUrlToPath(small, sizeof small, "file:///abcd"));
    EXPECT_EQ(SimHexDigitValue('g'), -1);
    EXPECT_EQ(SimHexDigitValue('F'), 15);
}

}  // namespace
