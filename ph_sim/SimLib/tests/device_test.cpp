// Device state, host calls, notifications and file URLs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CommManager.h"
#include "KeyMap.h"
#include "SimBrowserManager.h"
#include "SimDevice.h"
#include "SimulationStart.h"
#include "UrlLoading.h"
#include "host_bridge_fake.h"
#include "sim_test_env.h"

namespace {

class DeviceTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        SimDeviceResetForTest();
        SimulationStartResetForTest();
        SimBrowserManagerGet()->ResetForTest();
        CommManagerResetForTest();
        SimLoadUrlResetForTest();
        SimKeyPostResetForTest();
        bridge_ = std::make_unique<FakeHostBridge>();
    }
    void TearDown() override {
        bridge_.reset();
        SimBrowserManagerGet()->ResetForTest();
        SimTestEnv::TearDown();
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
    // The runtime's shutdown reports 3 and the host call reports it again.
    EXPECT_EQ(Bridge().states, (std::vector<int>{1, 1, 3, 3}));
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_EQ(SimDeviceInitialize(), 1);
    EXPECT_EQ(SimDevicePowerOn(), 1);
    EXPECT_EQ(SimDeviceShutdown(), 1);
    EXPECT_EQ(Bridge().states.size(), 4u);
    EXPECT_EQ(Bridge().initInstances, 0);
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_TRUE(DeviceIsShutDown());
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
    EXPECT_EQ(SimKeyPostCount(), 0u);
    EXPECT_TRUE(CommManagerPushes().empty());
    EXPECT_TRUE(SimLoadUrlCalls().empty());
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
    EXPECT_EQ(Bridge().showSettings, 1);
    EXPECT_EQ(Bridge().debugViews, (std::vector<int>{1}));
    EXPECT_EQ(SimKeyPostCount(), 1u);
    ASSERT_EQ(CommManagerPushes().size(), 1u);
    EXPECT_EQ(CommManagerPushes()[0].first, "H: 1");
    EXPECT_EQ(SimLoadUrlCalls(), (std::vector<std::string>{"http://example.invalid/a"}));
}

TEST_F(DeviceTest, KeysAreRefusedWithTheOwnWindowInEveryState) {
    ASSERT_TRUE(SimUIUseNative());
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    SimDeviceInitialize();
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    EXPECT_EQ(SimDeviceSetKeyState(1, 1), -1);
    EXPECT_EQ(SimKeyPostCount(), 0u);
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
    EXPECT_EQ(SimHostLcdInitialized(128, 128), 1);
    EXPECT_EQ(SimHostLcdChanged(8, frame, sizeof frame), 1);
    EXPECT_TRUE(Bridge().lcdInits.empty());
    WithoutOwnWindow();
    EXPECT_EQ(SimHostLcdInitialized(128, 160), 0);
    EXPECT_EQ(SimHostLcdChanged(8, frame, sizeof frame), 0);
    EXPECT_EQ(Bridge().lcdInits, (std::vector<std::pair<int, int>>{{128, 160}}));
    ASSERT_EQ(Bridge().lcdFrames.size(), 1u);
    EXPECT_EQ(Bridge().lcdFrames[0].size(), 3u);  // zero bytes included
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
    ASSERT_EQ(CommManagerUiMessages().size(), 1u);
    EXPECT_EQ(CommManagerUiMessages()[0].id, 10);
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
    ASSERT_EQ(CommManagerUiMessages().size(), 1u);
    EXPECT_EQ(CommManagerUiMessages()[0].id, 12);
    EXPECT_EQ(CommManagerUiMessages()[0].a, "http://example.invalid/h");
    EXPECT_EQ(CommManagerUiMessages()[0].b, "12");
    const auto* pushed = Bridge().RecordAt<SimTextRecord>(0);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->text, "http://example.invalid/h");
    EXPECT_EQ(Bridge().queued[0].callback, SimHostCallback::BrowserHistoryPushed);
}

TEST_F(DeviceTest, VibrationOnlyOnceThePhoneHasStarted) {
    SimVibraSet(1);
    EXPECT_EQ(DevicePhoneStarted(), 0);
    EXPECT_EQ(DevicePhoneStarted(), 1);
    SimVibraSet(1);
    EXPECT_EQ(Bridge().vibrations, (std::vector<int>{1}));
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
