// The emulator window's test harness under the offscreen platform: every
// power-on runs in a child process of its own (one window per process); the
// checks run on the window's thread once the window is shown, then close
// it. The helpers see the phone's display in the window, press the keys of
// its keyboard matrix and run routines inside the phone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "SimCommManager.h"
#include "SimDevice.h"
#include "SimFrameBitmap.h"
#include "SimStatusCounters.h"
#include "SimulationStart.h"
#include "UIApp.h"
#include "UISettings.h"
#include "UINavigate.h"
#include "UIStatus.h"
#include "UIView.h"
#include "UIWindow.h"
#include "child_checks.h"
#include "kbd_server.h"
#include "ui_event_recorder.h"
#include "host/fatal.h"
#include "host/settings.h"
#include "host/thread.h"
#include "host_bridge_fake.h"
#include "kavo_kbd.h"
#include "kavo_kxp.h"
#include "kavo_lights.h"
#include "kavo_phone_main.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "phone_display_routines.h"
#include "sim_test_env.h"
#include "simatk_routines.h"
#include "test_sim_server_routines.h"

namespace window_test {


// ---- a depth-12 frame and its reader ----
struct TestFrame {
    int depth = 12;
    int width = 128;
    int height = 128;
    std::vector<std::uint8_t> image;  // blue green red, rows bottom-up
};

// The 12-bit pixel at (x, y), top-down: 4 bits each of red, green, blue.
inline int Pixel12(int x, int y) { return (((x * 7 + y) & 0xF) << 8) | (((x + y * 3) & 0xF) << 4) | ((x ^ y) & 0xF); }

inline TestFrame MakeFrame() {
    TestFrame frame;
    frame.image.resize(128 * 128 * 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int p = Pixel12(x, y);
            std::uint8_t* out = &frame.image[static_cast<std::size_t>(((127 - y) * 128 + x) * 3)];
            out[0] = static_cast<std::uint8_t>((p & 0xF) * 17);
            out[1] = static_cast<std::uint8_t>(((p >> 4) & 0xF) * 17);
            out[2] = static_cast<std::uint8_t>(((p >> 8) & 0xF) * 17);
        }
    return frame;
}

inline bool ReadTestFrame(const void* frame, UIFrameInfo* info) {
    const auto* f = static_cast<const TestFrame*>(frame);
    info->depth = f->depth;
    info->width = f->width;
    info->height = f->height;
    info->image = f->image.data();
    return true;
}

// The expected colour of frame pixel (x, y) at a light factor.
// The same picture as the runtime's frame bitmap holds it: the phone's raw
// depth-12 frame, converted by the bitmap.
struct RuntimeFrame {
    SimFrameBitmap* bitmap = SimFrameBitmapCreate(128, 128, 12);
    RuntimeFrame() {
        std::vector<std::uint8_t> raw(128 * 128 * 2);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const int p = Pixel12(x, y);
                raw[static_cast<std::size_t>((y * 128 + x) * 2)] = static_cast<std::uint8_t>(p & 0xFF);
                raw[static_cast<std::size_t>((y * 128 + x) * 2 + 1)] = static_cast<std::uint8_t>(p >> 8);
            }
        SimFrameBitmapStore(bitmap, raw.data());
    }
    ~RuntimeFrame() { SimFrameBitmapDestroy(bitmap); }
};

inline QRgb Expected(int x, int y, double factor) {
    const int p = Pixel12(x, y);
    const auto c = [&](int v) { return static_cast<int>(v * 17 * factor); };
    return qRgb(c((p >> 8) & 0xF), c((p >> 4) & 0xF), c(p & 0xF));
}

// ---- recorded keys ----
inline std::mutex g_keyLock;
inline std::vector<std::pair<int, int>> g_keys, g_chars;
inline void RecordKey(int key, int pressed) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_keys.emplace_back(key, pressed);
}
inline void RecordChar(int code, int pressed) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_chars.emplace_back(code, pressed);
}
inline std::vector<std::pair<int, int>> TakeKeys() {
    std::lock_guard<std::mutex> lock(g_keyLock);
    return std::exchange(g_keys, {});
}
inline std::vector<std::pair<int, int>> TakeChars() {
    std::lock_guard<std::mutex> lock(g_keyLock);
    return std::exchange(g_chars, {});
}

// ---- the child's scenario ----
inline std::function<void()> g_scenario;
inline FakeHostBridge* g_bridge = nullptr;

inline std::string Hex(QRgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", c & 0xFFFFFF);
    return text;
}

inline void RunScenarioHook() {
    g_scenario();
    UIWindowFrame()->close();
}

// Runs on a thread of its own, as the runtime's tasks do.
template <typename Fn>
inline void OnRuntimeThread(Fn fn) {
    std::thread(fn).join();
}

// A host thread whose call waits for the window's thread: the window keeps
// handling events until the call has returned (up to 10 s).
template <typename Fn>
inline bool OnHostThreadPumping(Fn fn) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        fn();
        done.store(true);
    });
    QDeadlineTimer deadline(10000);
    while (!done.load() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
    return done.load();
}

inline void Click(QWidget* view, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

inline void Key(QWidget* view, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(view, &release);
}

// ---- the phone's display in the window ----

// Keeps the window handling events until `done` holds, up to a minute.
template <typename Pred>
inline bool PumpUntil(Pred done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs a routine inside the phone (on KAVORPC_TASK) from a host thread while
// the window keeps handling events; its result.
inline std::uint16_t InPhone(KavoNOS_RPCFunction routine) {
    std::atomic<bool> done{false};
    std::uint16_t result = KAVO_RPC_FAILED;
    std::thread caller([&] {
        result = KavoNOS_RPC(routine, 0, 0, 0);
        done.store(true);
    });
    PumpUntil([&] { return done.load(); });
    caller.join();
    return result;
}

// The LCD rectangle at the default scale.
inline QImage LcdShown(PhoneView* view) {
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(67, 114, 128, 128);
}

inline bool AllBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) return false;
    return true;
}

// Compares with a golden PNG pixel by pixel; a mismatch writes the image
// shown beside it as <name>.actual.png (unless `keep` is false).
// The goldens are this folder's unless `folder` names another.
inline std::string GoldenMismatch(const QImage& shown, const std::string& name, bool keep = true,
                           const std::string& folder = R740_GOLDEN_DIR) {
    const std::string path = folder + "/" + name + ".png";
    const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    std::ostringstream why;
    if (golden.isNull()) {
        why << "no golden " << path;
    } else if (golden.size() != shown.size()) {
        why << "golden " << path << " is " << golden.width() << "x" << golden.height();
    } else {
        int bad = 0;
        QPoint first;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF) && bad++ == 0) first = {x, y};
        if (bad == 0) return "";
        why << bad << " pixels differ from " << path << ", first at (" << first.x() << "," << first.y() << "): "
            << Hex(shown.pixel(first)) << " instead of " << Hex(golden.pixel(first));
    }
    if (!keep) return why.str();
    const std::string actual = folder + "/" + name + ".actual.png";
    shown.save(QString::fromStdString(actual));
    why << "; the image shown is in " << actual;
    return why.str();
}

// Waits (a minute at most) until the LCD shows the golden picture; the
// mismatch at the end, or "".
inline std::string LcdBecomes(PhoneView* view, const std::string& name, const std::string& folder = R740_GOLDEN_DIR) {
    PumpUntil([&] { return GoldenMismatch(LcdShown(view), name, false, folder).empty(); });
    return GoldenMismatch(LcdShown(view), name, true, folder);
}

// Whether the UI task comes to rest: an update cycle run for an ignored
// event flushes nothing, twice in a row (the services open their panels one
// after another while the phone starts).
inline bool UiAtRest() {
    int quiet = 0;
    for (int round = 0; round < 400 && quiet < 2; ++round) {
        const unsigned long flushes = UiFlushes();
        const unsigned long cycles = UiUpdateCycles();
        if (InPhone(PostIgnoredUiEvent) != 1) return false;
        if (!PumpUntil([cycles] { return UiUpdateCycles() > cycles; })) return false;
        quiet = UiFlushes() == flushes ? quiet + 1 : 0;
    }
    return quiet == 2;
}

inline bool Running() {
    std::lock_guard<std::mutex> lock(g_bridge->lock);
    return std::find(g_bridge->states.begin(), g_bridge->states.end(), SIM_DEVICE_RUNNING) != g_bridge->states.end();
}

// Powers on with the window, runs `scenario` in it, and checks that the
// close shut the simulation down once. Exits the child with 0 on success.
// The phone software, when it runs, finds its files in `home`.
inline void PowerOnChild(std::function<void()> scenario, bool phone = false, const std::string& home = R740_RUN_DIR) {
    if (phone) {
        // The phone software boots on a fresh data folder.
        const std::string dir = std::getenv("R740_TEST_SCRATCH");
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        ::setenv("R740_HOME", home.c_str(), 1);
        if (::chdir(dir.c_str()) != 0) g_failures.push_back("no scratch folder");
        SimPhoneEntrySet(kavo_phone_main);
    }
    FakeHostBridge bridge;
    g_bridge = &bridge;
    // This process shows the window: the display goes to it.
    bridge.windowUsedResult = 1;
    if (phone) {
        bridge.displayInit = UIDisplayInit;
        bridge.displayFrame = UIDisplayFrame;
    }
    SimDeviceResetForTest();
    SimulationStartResetForTest();
    UIKeySinkSet(RecordKey, RecordChar);
    UIFrameReaderSet(ReadTestFrame);
    g_scenario = std::move(scenario);
    UIWindowSetStartHook(RunScenarioHook);

    const bool started = CUIApp_InitInstance();
    CHECK_THAT(started, "the start with the window returns true after the close");
    CHECK_THAT(SimShutdownCount() == 1, "one shutdown, got " << SimShutdownCount());
    CHECK_THAT(DeviceStateGet() == SIM_DEVICE_SHUT_DOWN, "device state 3 after the close");
    {
        std::lock_guard<std::mutex> lock(bridge.lock);
        int threes = 0;
        for (int s : bridge.states) threes += s == SIM_DEVICE_SHUT_DOWN;
        CHECK_THAT(threes == 1, "state 3 reported once, got " << threes);
    }
    // After the close the services do nothing.
    TestFrame frame = MakeFrame();
    UIDisplayFrame(&frame, 2.0f);
    UIVibrationSet(1);
    FinishChild();
}

class WindowTest : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::unsetenv("R740_WINDOW");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};


// The window's view once the phone has started in it, lit, at rest and on
// its registered idle screen; a failed step is recorded as the test's.
inline PhoneView* RegisteredIdleScreen() {
    UIFrameReaderSet(nullptr);
    UIKeySinkSet(nullptr, nullptr);
    PhoneView* view = UIWindowView();
    CHECK_THAT(PumpUntil(Running), "state 2 within a minute");
    CHECK_THAT(PumpUntil([] { return kavo_kxp_register(16) == 0x0007; }), "the boot switches both lights on");
    CHECK_THAT(UiAtRest(), "the UI task comes to rest on the idle screen");
    const std::string registered = LcdBecomes(view, "idle_registered");
    CHECK_THAT(registered.empty(), "the registered idle screen: " << registered);
    return view;
}

// A key of the keyboard matrix pressed through its port and held until
// `taken` holds (a minute at most), then released; the call returns once the
// keyboard server's scan has seen the key go up, so that the next press of
// the same key is a press of its own (a key let go and pressed again between
// two scans is one long press). False when the key is not in the matrix,
// `taken` never held or the release was not seen.
template <typename Pred>
inline bool MatrixKeyUntil(std::uint16_t key, Pred taken) {
    for (std::uint8_t scan = 1; scan < 26; ++scan) {
        if (kbd_key_of_scan(scan) != key) continue;
        SimHandle port = SimulatorKeyHandle[(scan - 1) / 5][(scan - 1) % 5];
        if (!kavo_input_port_set(port, 1)) return false;
        const bool held = PumpUntil(taken);
        const unsigned releases = kbd_keypad_releases();
        if (!kavo_input_port_set(port, 0)) return false;
        return PumpUntil([releases] { return kbd_keypad_releases() > releases; }) && held;
    }
    return false;
}

// A key of the matrix held until the LCD changes (the phone has taken it:
// every key below changes it), then released as above. False when the key
// is not in the matrix or the LCD stayed.
inline bool MatrixKey(PhoneView* view, std::uint16_t key) {
    const QImage before = LcdShown(view);
    return MatrixKeyUntil(key, [&] { return LcdShown(view) != before; });
}

// The first indication of the in-call screen with that message id heard
// from the `from`th on, within a minute; empty when none came.
inline std::vector<std::uint8_t> InCallHears(std::uint8_t id, std::size_t from = 0) {
    std::vector<std::uint8_t> found;
    PumpUntil([&] {
        const auto heard = InCallHeard();
        for (std::size_t i = from; i < heard.size(); ++i)
            if (heard[i].size() > 1 && heard[i][1] == id) {
                found = heard[i];
                return true;
            }
        return false;
    });
    return found;
}

inline bool TypeOnTheMatrix(PhoneView* view, const std::string& keys) {
    for (char c : keys)
        if (!MatrixKey(view, static_cast<std::uint8_t>(c))) return false;
    return true;
}

}  // namespace window_test
