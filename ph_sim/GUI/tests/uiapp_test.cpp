// The application's start without the window, its settings store, the
// window services and the window's pixels of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "SimDevice.h"
#include "SimulationStart.h"
#include "UIApp.h"
#include "UIWindow.h"
#include "host/settings.h"
#include "host_bridge_fake.h"
#include "sim_test_env.h"

namespace {

class UIAppTest : public SimTestEnv {
protected:
    // WindowServices sets a view that lives on its own stack. It is unset here, before the base's
    // teardown, so that nothing later calls through it.
    void TearDown() override {
        CUIApp_SetView(nullptr);
        SimTestEnv::TearDown();
    }
};

TEST_F(UIAppTest, SettingsStoreDefaultsAndValues) {
    // Starting values that are not the defaults show that the load writes both.
    int x = -1, y = -1;
    CUIApp_LoadWindowPos(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 0);
    // A position far off or negative comes back as it was saved, not clamped.
    CUIApp_SaveWindowPos(5000, -30);
    CUIApp_LoadWindowPos(&x, &y);
    EXPECT_EQ(x, 5000);
    EXPECT_EQ(y, -30);
    // Stored where the host layer keeps the emulator's key.
    EXPECT_EQ(host::registry_read(kUIAppRegistryKey, "WindowLeft"), "5000");

    double sx = 0, sy = 0;
    CUIApp_LoadScale(&sx, &sy);
    EXPECT_EQ(sx, 0.5);
    // The unreadable text shows that the save replaces what was there; the scale is stored with
    // six decimals.
    CUIApp_RegistryWrite("ScaleMultX_str", "abc");
    CUIApp_SaveScale(1.0, 0.5);
    EXPECT_EQ(CUIApp_RegistryRead("ScaleMultX_str", ""), "1.000000");
    // Only Y is spoilt after the save: X still loads as the saved 1.0, and Y as 0.5.
    CUIApp_RegistryWrite("ScaleMultY_str", "abc");
    CUIApp_LoadScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 0.5);

    // A value of 300 characters is not handed back, not even cut short: the read gives the
    // caller's default.
    CUIApp_RegistryWrite("language", std::string(300, 'x').c_str());
    EXPECT_EQ(CUIApp_RegistryRead("language", "American_English"), "American_English");
    // Eight bytes hold seven characters and the terminator, so the profile read cuts the value to
    // "proxy.i".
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

// Counts the two calls WindowServices checks; the other overrides do nothing.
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
    // The default passed is the opposite of the expected value, so only a stored "Off" passes.
    // This part runs before the test sets its view.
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
    // The two mode changes together refresh the settings pages once.
    EXPECT_EQ(view.refreshes, 1);
    UIDebugViewsShowing(1);
    EXPECT_EQ(view.checks, 1);
    EXPECT_EQ(CUIApp_RegistryRead("DiagnosticsWindow", "Off"), "On");
}

TEST_F(UIAppTest, StartWithoutTheWindowReturnsAtOnceAndTheSimulationRuns) {
    WriteIni("[UI]\nUIUseNative=OFF\n");
    // The bridge exists before the start so that it can record the device states, which the test
    // then waits for.
    FakeHostBridge bridge;
    SimDeviceResetForTest();
    SimulationStartResetForTest();
    EXPECT_TRUE(CUIApp_InitInstance());
    // An assertion rather than an expectation: without a reported state, states[0] below would not
    // exist.
    ASSERT_TRUE(bridge.WaitStates(1));
    EXPECT_EQ(bridge.states[0], SIM_DEVICE_RUNNING);
    EXPECT_EQ(SimIsPhoneStarted(), 1);
}

// A depth-12 frame painted from its raw words gives the pixels of its colour
// image: every 16-bit word, at the light factors of levels 1 to 3 (level 3
// past 255, where the bytes wrap), with the table built again on a change.
TEST(WindowFramePixels, RawWordsPaintAsTheImage) {
    std::vector<std::uint8_t> raw(256 * 256 * 2), image(256 * 256 * 3);
    for (unsigned c = 0; c < 65536; ++c) {
        raw[2 * c] = static_cast<std::uint8_t>(c);
        raw[2 * c + 1] = static_cast<std::uint8_t>(c >> 8);
        // Word c is the pixel at column c % 256 of row c / 256 from the top, while the image keeps
        // its rows bottom-up. For c = 0x1234 that is column 52 of row 18, stored in row 237, with
        // blue 68, green 51 and red 34; the top four bits are not used.
        std::uint8_t* p = &image[((255 - c / 256) * 256 + c % 256) * 3];
        p[0] = static_cast<std::uint8_t>((c & 0xF) * 17);
        p[1] = static_cast<std::uint8_t>(((c >> 4) & 0xF) * 17);
        p[2] = static_cast<std::uint8_t>(((c >> 8) & 0xF) * 17);
    }
    UIFrameInfo from_image{12, 256, 256, image.data(), nullptr};
    UIFrameInfo from_raw{12, 256, 256, nullptr, raw.data()};
    UIFrameColours colours;
    // The last 0.7 comes after 1.3 with the same `colours`, so a table left over from another
    // factor would show.
    for (double factor : {0.7, 1.0, 1.3, 0.7}) {
        // Each row has 260 words for 256 pixels. The four spare ones start as 7 in both buffers,
        // so a painter that alone writes past its row fails the comparison.
        std::vector<std::uint32_t> fast(256 * 260, 7), reference(256 * 260, 7);
        UIFramePixelsFromRaw12(from_raw, factor, colours, fast.data(), 260);
        UIFramePixelsFromImage(from_image, factor, reference.data(), 260);
        EXPECT_EQ(fast, reference) << factor;
    }
    // Rows whose width leaves words after the last eight.
    for (int w : {1, 7, 9, 13}) {
        const int h = 3;
        std::vector<std::uint8_t> small(static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel i = y * w + x takes word i * 331, which spreads the few pixels over many
                // colours. Pixel 10 takes word 3310, at column 238 of row 12. The operators go
                // left to right, so the remainder comes before the division by 256.
                const std::uint8_t* p = &image[((255 - (y * w + x) * 331 % 65536 / 256) * 256 + (y * w + x) * 331 % 256) * 3];
                // The small image is bottom-up too, so row y goes to row h - 1 - y.
                std::memcpy(&small[((h - 1 - y) * w + x) * 3], p, 3);
            }
        std::vector<std::uint8_t> small_raw(static_cast<std::size_t>(w) * h * 2);
        // The same words in top-down order, so both frames hold one picture.
        for (int i = 0; i < w * h; ++i) std::memcpy(&small_raw[2 * i], &raw[2 * (i * 331 % 65536)], 2);
        UIFrameInfo image_info{12, w, h, small.data(), nullptr};
        UIFrameInfo raw_info{12, w, h, nullptr, small_raw.data()};
        std::vector<std::uint32_t> fast(static_cast<std::size_t>(w + 2) * h, 7), reference(fast.size(), 7);
        // Two spare words a row catch a write past the width, which painting in groups of eight
        // could make at these widths.
        UIFramePixelsFromRaw12(raw_info, 1.3, colours, fast.data(), w + 2);
        UIFramePixelsFromImage(image_info, 1.3, reference.data(), w + 2);
        EXPECT_EQ(fast, reference) << w;
    }
}

}  // namespace
