// The test picture in the emulator window: the emulator powers on with its
// window under the offscreen platform (in a child process of its own), a
// routine run inside the phone through the RPC gateway draws the picture
// into the LCD's record and flushes it, and the window's LCD rectangle
// shows the golden picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimDisplayPort.h"
#include "SimHostBridge.h"
#include "SimulationStart.h"
#include "UIApp.h"
#include "UIView.h"
#include "UIWindow.h"
#include "colorscheme.h"
#include "gdi.h"
#include "golden.h"
#include "host/thread.h"
#include "host_bridge_fake.h"
#include "kavo_phone_main.h"
#include "kavo_rpc.h"
#include "sim_test_env.h"
#include "test_picture.h"

// Run by hand: Qt and fontconfig keep caches until the process ends. The
// test preset's options replace these and check for leaks with the
// suppressions of scripts/lsan.supp.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The LCD's place in the window's phone view at its small size.
constexpr int kLcdX = 67;
constexpr int kLcdY = 114;

std::string g_problem;
FakeHostBridge* g_bridge = nullptr;

// Runs in the phone on KAVORPC_TASK.
std::uint16_t DrawAndFlush(KavoNOS_RPCMsg*) {
    gdi_wrapper_startup();
    if (colorscheme_scheme_load(1) != 1 || !DrawTestPicture()) return 1;
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, nullptr);
    return 0;
}

// The light level the display port gives frames: the light indicator + 1
// while light is simulated, else 1.
float LightLevel() { return SimSimulateLight() ? static_cast<float>(SimLightIndicatorGet()) + 1.0f : 1.0f; }

// Pixels of the view's LCD rectangle that differ from the golden picture as
// the window shows a frame at the light level: each 8-bit component times
// (level - 1) x 0.3 + 0.7.
int Differences(const golden::Picture& expected, float level, QRgb* first_shown, QRgb* first_expected) {
    const QImage shown = UIWindowView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double factor = (level - 1) * 0.3 + 0.7;
    const auto c = [factor](int v) { return static_cast<int>(v * 17 * factor) & 0xFF; };
    int bad = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const std::uint16_t p = expected.pixels[static_cast<std::size_t>(y * 128 + x)];
            const QRgb want = qRgb(c((p >> 8) & 0xF), c((p >> 4) & 0xF), c(p & 0xF));
            const QRgb got = shown.pixel(kLcdX + x, kLcdY + y);
            if ((got & 0xFFFFFF) != (want & 0xFFFFFF) && bad++ == 0) {
                *first_shown = got;
                *first_expected = want;
            }
        }
    return bad;
}

void Scenario() {
    std::ostringstream problems;
    golden::Picture expected;
    if (!golden::ReadPng(golden::GoldenFolder() + "/picture_scheme1.png", &expected)) problems << "no golden; ";
    if (!g_bridge->WaitStates(1)) problems << "the phone did not report that it runs; ";

    // The display's initialisation, as the graphics task sends it.
    std::thread([] {
        const std::uint32_t init[3] = {SIM_DISPLAY_INIT, 128, 128};
        SimDisplayPortWrite(0, sizeof init, init);
    }).join();

    // The routine in the phone, from a host thread; the window keeps
    // handling events meanwhile.
    std::atomic<int> answer{-1};
    std::thread caller([&] { answer.store(KavoNOS_RPC(DrawAndFlush, 0, 0, 0)); });
    QDeadlineTimer call_deadline(60000);
    while (answer.load() < 0 && !call_deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    caller.join();
    if (answer.load() != 0) problems << "the routine in the phone answered " << answer.load() << "; ";

    // The frame reaches the window within a minute.
    int bad = -1;
    QRgb shown = 0, want = 0;
    QDeadlineTimer deadline(60000);
    while (expected.pixels.size() == 128u * 128u && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bad = Differences(expected, LightLevel(), &shown, &want);
        if (bad == 0) break;
        // A pause between looks leaves the cores to the phone's threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (bad != 0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%d LCD pixels differ from the golden picture at light level %.1f; the first shows #%06x for #%06x",
                      bad, static_cast<double>(LightLevel()), shown & 0xFFFFFF, want & 0xFFFFFF);
        problems << text;
    }
    g_problem = problems.str();
    UIWindowFrame()->close();
}

class WindowPicture : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("R740_HOME", R740_RUN_DIR, 0);  // the language pack's folder
        ::unsetenv("R740_WINDOW");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(WindowPicture, TheTestPictureDrawnInThePhoneShowsInTheWindow) {
    EXPECT_EXIT(
        {
            // The test's bridge records the device states; the display goes
            // to the window as the emulator library's bridge sends it.
            FakeHostBridge bridge;
            g_bridge = &bridge;
            static SimHostBridge to_window = SimHost();
            to_window.displayInit = UIDisplayInit;
            to_window.displayFrame = UIDisplayFrame;
            to_window.windowUsed = [] { return CUIApp_WindowUsed() ? 1 : 0; };
            SimHostBridgeRegister(&to_window);
            SimDeviceResetForTest();
            SimulationStartResetForTest();
            UIWindowSetStartHook(Scenario);
            SimPhoneEntrySet(kavo_phone_main);
            const bool started = CUIApp_InitInstance();
            if (!started) g_problem += "the start with the window failed; ";
            if (!g_problem.empty()) std::fprintf(stderr, "FAILED %s\n", g_problem.c_str());
            std::fflush(stderr);
            host::exit_now(g_problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
