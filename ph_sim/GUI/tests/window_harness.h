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
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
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

// ---- the child's bounds ----
// CTest ends a case after 240 s (TIMEOUT in CMakeLists.txt), and a death
// test's child killed with its parent shows nothing of what it noted. So
// every wait below is bounded, and so is their sum: a child still running
// after g_childBoundMs ends itself with its failures so far and what it was
// waiting for. (The harness's own case shortens them.)
inline int g_childBoundMs = 180000;
inline int g_waitBoundMs = 60000;
constexpr int kHostCallBoundMs = 10000;

// What the child waits for at the moment, the outermost first. Waits are
// made on the window's thread only, so they nest.
inline std::mutex g_waitsLock;
inline std::vector<std::string> g_waits;

class Waiting {
public:
    explicit Waiting(std::string what) {
        std::lock_guard<std::mutex> lock(g_waitsLock);
        g_waits.push_back(std::move(what));
    }
    ~Waiting() {
        std::lock_guard<std::mutex> lock(g_waitsLock);
        g_waits.pop_back();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// The waits, and the check of the scenario begun last (a wait's own call
// names no line: the scenario is an argument of EXPECT_EXIT).
inline std::string WaitingFor() {
    std::lock_guard<std::mutex> lock(g_waitsLock);
    std::string text;
    for (const std::string& w : g_waits) text += (text.empty() ? "" : "; within it ") + w;
    return (text.empty() ? "nothing the harness knows of" : text) + " (" + LastCheckText() + ")";
}

// Ends the child at once with the failures so far and `why`: a thread still
// runs what was waited for (with the caller's frame), so the scenario cannot
// go on, and the leak check would only list what that thread holds.
[[noreturn]] inline void AbandonChild(const std::string& why) {
    const std::string text = FailuresText() + "FAILED " + why + "\n";
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(2, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::_exit(1);
}

// The bound of the whole child (above), on a thread of its own.
inline void StartChildBound() {
    const int bound = g_childBoundMs;
    std::thread([bound] {
        std::this_thread::sleep_for(std::chrono::milliseconds(bound));
        AbandonChild("the case did not end within " + std::to_string(bound / 1000) + " s, waiting for " +
                     WaitingFor());
    }).detach();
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
    {
        Waiting waiting("the scenario");
        g_scenario();
    }
    Waiting waiting("the window's close and the simulation's shutdown");
    UIWindowFrame()->close();
}

// Runs on a thread of its own, as the runtime's tasks do; the window's
// thread waits for it. A call that has not returned within the wait bound
// (a minute) ends the child.
template <typename Fn>
inline void OnRuntimeThread(Fn fn) {
    struct Call {
        std::mutex lock;
        std::condition_variable returned;
        bool done = false;
    };
    auto call = std::make_shared<Call>();
    Waiting waiting("a call on a runtime thread");
    std::thread thread([call, &fn] {
        fn();
        std::lock_guard<std::mutex> lock(call->lock);
        call->done = true;
        call->returned.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(call->lock);
        if (!call->returned.wait_for(lock, std::chrono::milliseconds(g_waitBoundMs), [&] { return call->done; }))
            AbandonChild("the call on a runtime thread did not return within " +
                         std::to_string(g_waitBoundMs / 1000) + " s (" + LastCheckText() + ")");
    }
    thread.join();
}

// Handles the window's events that are due, then pauses a millisecond: a
// wait that only handled events would return at once with none due and
// take a whole core from the phone's threads it waits for.
inline void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A host thread whose call waits for the window's thread: the window keeps
// handling events until the call has returned. True once it has; a call
// that has not within 10 s ends the child.
template <typename Fn>
inline bool OnHostThreadPumping(Fn fn) {
    std::atomic<bool> done{false};
    Waiting waiting("a call on a host thread");
    std::thread thread([&] {
        fn();
        done.store(true);
    });
    QDeadlineTimer deadline(kHostCallBoundMs);
    while (!done.load() && !deadline.hasExpired()) PumpEvents();
    if (!done.load()) AbandonChild("the call on a host thread did not return within 10 s (" + LastCheckText() + ")");
    thread.join();
    return true;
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
    Waiting waiting("a condition");
    QDeadlineTimer deadline(g_waitBoundMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        PumpEvents();
    }
    return true;
}

// Runs a routine inside the phone (on KAVORPC_TASK) from a host thread while
// the window keeps handling events; its result. A routine that has not
// returned within the wait bound is a failure of its own, and the result is
// KAVO_RPC_FAILED (the gateway may wait for the phone without end: its
// thread is left to it).
inline std::uint16_t InPhone(KavoNOS_RPCFunction routine) {
    struct Call {
        std::atomic<bool> done{false};
        std::uint16_t result = KAVO_RPC_FAILED;
    };
    auto call = std::make_shared<Call>();
    Waiting waiting("a routine in the phone");
    std::thread caller([call, routine] {
        call->result = KavoNOS_RPC(routine, 0, 0, 0);
        call->done.store(true);
    });
    if (!PumpUntil([&] { return call->done.load(); })) {
        caller.detach();
        NoteFailure("the routine in the phone did not return within " + std::to_string(g_waitBoundMs / 1000) +
                    " s (" + LastCheckText() + ")");
        return KAVO_RPC_FAILED;
    }
    caller.join();
    return call->result;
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
    Waiting waiting("the LCD to show " + name);
    PumpUntil([&] { return GoldenMismatch(LcdShown(view), name, false, folder).empty(); });
    return GoldenMismatch(LcdShown(view), name, true, folder);
}

// As LcdBecomes, but gives up early once `stop` holds (the mismatch then,
// its image not kept).
template <typename Stop>
inline std::string LcdBecomesUnless(PhoneView* view, const std::string& name, Stop stop,
                                    const std::string& folder = R740_GOLDEN_DIR) {
    Waiting waiting("the LCD to show " + name);
    PumpUntil([&] { return GoldenMismatch(LcdShown(view), name, false, folder).empty() || stop(); });
    // A wait given up is no image to keep.
    return GoldenMismatch(LcdShown(view), name, !stop(), folder);
}

// Whether the UI task comes to rest: an update cycle run for an ignored
// event flushes nothing, twice in a row (the services open their panels one
// after another while the phone starts).
inline bool UiAtRest() {
    Waiting waiting("the UI task to come to rest");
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

// Whether the phone has drawn the last of its start-up on the idle screen.
// The SIM server sends the indication that the card's information is read
// once the card's start-up job has read the card's files, at a time of its
// own (after the registration on a loaded machine; while the phone's start
// is not complete it holds a copy of it back until it is); the operator
// name application then reads the card's services and the names again
// and redraws the name lines, with the UI task at rest while it waits for
// the answers. So: the indication sent (queued for the UI task), the UI
// task at rest (it has taken the indication), the name application done
// with its reads, and the UI task at rest again (the redraw flushed).
inline bool StartUpDrawn() {
    Waiting waiting("the card's information on the idle screen");
    if (!PumpUntil([] { return (InPhone(CardInformationShown) & kCardInformationSent) != 0; })) return false;
    if (!UiAtRest()) return false;
    if (!PumpUntil([] { return InPhone(CardInformationShown) == (kCardInformationSent | kOperatorNamesIdle); }))
        return false;
    return UiAtRest();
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
        if (::chdir(dir.c_str()) != 0) NoteFailure("no scratch folder");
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

    StartChildBound();
    std::optional<Waiting> waiting;
    waiting.emplace("the power-on with the window");
    const bool started = CUIApp_InitInstance();
    waiting.reset();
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
    waiting.emplace("the child's end");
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
    Waiting waiting("the registered idle screen");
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
// two scans is one long press). The key is pressed only once the keypad is
// ready for it (KeypadReady): the release of the key before sends a notice
// of its own, and a press during the scan it brings is lost. False when the
// key is not in the matrix, the keypad was not ready, `taken` never held or
// the release was not seen. `pressing` runs right before the press, once the
// keypad is ready.
template <typename Pred, typename Pressing = void (*)()>
inline bool MatrixKeyUntil(std::uint16_t key, Pred taken, Pressing pressing = [] {}) {
    char name[8];
    std::snprintf(name, sizeof name, "%04x", key);
    Waiting waiting("key 0x" + std::string(name) + " of the matrix");
    for (std::uint8_t scan = 1; scan < 26; ++scan) {
        if (kbd_key_of_scan(scan) != key) continue;
        SimHandle port = SimulatorKeyHandle[(scan - 1) / 5][(scan - 1) % 5];
        if (!PumpUntil([] { return InPhone(KeypadReady) == 1; })) return false;
        pressing();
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
// is not in the matrix or the LCD stayed. The picture the change is told
// from is the one of the moment of the press: a redraw while the keypad
// got ready is not the key's.
inline bool MatrixKey(PhoneView* view, std::uint16_t key) {
    QImage before;
    return MatrixKeyUntil(
        key, [&] { return LcdShown(view) != before; }, [&] { before = LcdShown(view); });
}

// `key` on the keyboard matrix held until the LCD shows the golden picture
// `name` (the phone has taken the key and answered it), then released.
// A list's frame may change while the key is down (its scroll bar), so the
// change alone does not tell that the key was seen; and a note shown for
// its own time may be gone once a released key has been seen up.
inline bool KeyShows(PhoneView* view, std::uint16_t key, const std::string& name) {
    return MatrixKeyUntil(key, [&] { return GoldenMismatch(LcdShown(view), name, false).empty(); });
}

// The LCD between the status icons and the soft key row: what a note
// shows, without what may change around it while it is up (the signal
// icon, the soft keys of what lies behind it).
inline QImage LcdNoteArea(PhoneView* view) { return LcdShown(view).copy(0, 20, 128, 80); }

// As KeyShows, for a note: the golden is the LCD's note area.
inline bool KeyShowsNote(PhoneView* view, std::uint16_t key, const std::string& name) {
    return MatrixKeyUntil(key, [&] { return GoldenMismatch(LcdNoteArea(view), name, false).empty(); });
}

// The first indication of the call server with that message id the test's
// subscriber heard from the `from`th on, within a minute; empty when none
// came.
inline std::vector<std::uint8_t> InCallHears(std::uint8_t id, std::size_t from = 0) {
    Waiting waiting("the call server's indication " + std::to_string(id));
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
