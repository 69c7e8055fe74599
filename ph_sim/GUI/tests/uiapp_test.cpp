// The application's start without the window, its settings store and the
// window services.
#include <gtest/gtest.h>

#include "SimDevice.h"
#include "SimulationStart.h"
#include "UIApp.h"
#include "host/settings.h"
#include "host_bridge_fake.h"
#include "sim_test_env.h"

namespace {

class UIAppTest : public SimTestEnv {
protected:
    void TearDown() override {
        CUIApp_SetView(nullptr);
        SimTestEnv::TearDown();
    }
};

TEST_F(UIAppTest, SettingsStoreDefaultsAndValues) {
    int x = -1, y = -1;
    CUIApp_LoadWindowPos(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 0);
    CUIApp_SaveWindowPos(5000, -30);
    CUIApp_LoadWindowPos(&x, &y);
    EXPECT_EQ(x, 5000);
    EXPECT_EQ(y, -30);
    // Stored where the host layer keeps the emulator's key.
    EXPECT_EQ(host::registry_read(kUIAppRegistryKey, "WindowLeft"), "5000");

    double sx = 0, sy = 0;
    CUIApp_LoadScale(&sx, &sy);
    EXPECT_EQ(sx, 0.5);
    CUIApp_RegistryWrite("ScaleMultX_str", "abc");
    CUIApp_SaveScale(1.0, 0.5);
    EXPECT_EQ(CUIApp_RegistryRead("ScaleMultX_str", ""), "1.000000");
    CUIApp_RegistryWrite("ScaleMultY_str", "abc");
    CUIApp_LoadScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 0.5);

    CUIApp_RegistryWrite("language", std::string(300, 'x').c_str());
    EXPECT_EQ(CUIApp_RegistryRead("language", "American_English"), "American_English");
    char buffer[8];
    CUIApp_WriteProfileString("HttpProxy", "proxy.invalid:8080");
    CUIApp_GetProfileString("HttpProxy", buffer, sizeof buffer, "");
    EXPECT_STREQ(buffer, "proxy.i");
    EXPECT_EQ(CUIApp_InstallDirGet(), "");
}

TEST_F(UIAppTest, WindowTitleCarriesTheTitleProperty) {
    EXPECT_EQ(CUIApp_WindowTitle(), "Velto R740 SDK");
    SimConfigSetProperty("title", "Test");
    EXPECT_EQ(CUIApp_WindowTitle(), "(Test) Velto R740 SDK");
}

class CountingView : public UIView {
public:
    int refreshes = 0;
    int checks = 0;
    void VibrationSet(int) override {}
    void StatusNumberSet(int, int) override {}
    void StatusItemUpdate(int, int) override {}
    void DisplayInit(int, int) override {}
    void DisplayFrame(const void*, float) override {}
    int ShowSettings() override { return 0; }
    void SettingsPagesRefresh() override { ++refreshes; }
    void DiagnosticsMenuCheck(bool) override { ++checks; }
    int InstanceIdSet(std::int64_t) override { return 0; }
};

TEST_F(UIAppTest, WindowServices) {
    UIDebugViewsShowing(0);
    EXPECT_EQ(CUIApp_RegistryRead("DiagnosticsWindow", "On"), "Off");
    UIProxySet("proxy.invalid:3128");
    UIProxyEnabledSet(1);
    EXPECT_EQ(UIProxyGet(), "proxy.invalid:3128");
    EXPECT_EQ(UIProxyEnabledGet(), 1);
    UIProxyEnabledSet(0);
    EXPECT_EQ(UIProxyEnabledGet(), 0);
    EXPECT_EQ(UIGatewayAddress(), 0);

    CountingView view;
    CUIApp_SetView(&view);
    UIConnectionModeChanged("Secure_Connection_Less");
    UIConnectionModeChanged("other");
    EXPECT_EQ(view.refreshes, 1);
    UIDebugViewsShowing(1);
    EXPECT_EQ(view.checks, 1);
    EXPECT_EQ(CUIApp_RegistryRead("DiagnosticsWindow", "Off"), "On");
}

TEST_F(UIAppTest, StartWithoutTheWindowReturnsAtOnceAndTheSimulationRuns) {
    WriteIni("[UI]\nUIUseNative=OFF\n");
    FakeHostBridge bridge;
    SimDeviceResetForTest();
    SimulationStartResetForTest();
    EXPECT_TRUE(CUIApp_InitInstance());
    ASSERT_TRUE(bridge.WaitStates(1));
    EXPECT_EQ(bridge.states[0], SIM_DEVICE_RUNNING);
    EXPECT_EQ(SimIsPhoneStarted(), 1);
}

}  // namespace
