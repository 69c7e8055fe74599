/*
 * Runs the phone window: draws the skin, keys and LCD into a back buffer, turns mouse, PC-key and
 * wheel input into key events for the runtime, and serves calls from the runtime's threads.
 * Handlers and services enter g_entry shared; setting, closing and clearing the window enter it
 * exclusively, so the view is not deleted under a caller. Pixels have their own lock, g_paint,
 * taken after the entry where both are needed. Timer and widget work from other threads goes
 * through Qt's event queue. UIWindowStart fixes the order: application, frame, services, layout,
 * show, simulation thread, message loop, then teardown.
 */
#include "UIWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <sys/resource.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimFrameBitmap.h"
#include "SimTrace.h"
#include "SimulationStart.h"
#include "UIApp.h"
#include "UISettings.h"
#include "UIStatus.h"
#include "UINavigate.h"
#include "UIView.h"
#include "host/thread.h"

namespace {

using namespace std::chrono_literals;

// Upper limit of shared entries held at one time. Nested entries count too: ToggleSize holds one
// while FitView moves the frame, and the resulting moveEvent takes another.
constexpr int kEntryCount = 20;

// ---- Entry lock: every handler, service and view pass runs inside it ----
class EntryLock {
public:
    // A waiting exclusive caller is not considered here, so a thread that already holds a shared
    // entry can take a nested one while Close waits. Blocking newcomers in favour of the waiter
    // would make that thread and the waiter wait for each other.
    bool EnterShared() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !exclusive_ && shared_ < kEntryCount; });
        ++shared_;
        return true;
    }
    // Waits without a time limit until the last shared entry is gone. The entry does not know its
    // owner: a thread that asks for it while holding a shared entry, or asks for a shared one
    // while holding this, waits for itself.
    bool EnterExclusive() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !exclusive_ && shared_ == 0; });
        exclusive_ = true;
        return true;
    }
    void Leave(bool exclusive) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (exclusive) exclusive_ = false;
        else --shared_;
        // Wakes all waiters because they wait for different conditions. A single wake-up could go
        // to an exclusive caller that still sees shared entries, while a shared caller that could
        // go on sleeps.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int shared_ = 0;
    bool exclusive_ = false;
};

EntryLock g_entry;
// Set once, by Close, while it holds the exclusive entry. No shared holder is inside at that
// moment, so the answer a shared guard gave stays true until the guard goes. It is atomic because
// OnWindowThread, UIWindowCloseRequest and ShakeStep read it without an entry.
std::atomic<bool> g_closing{false};
// Guards the back buffer, the display bitmap and the drawing.
std::timed_mutex g_paint;
// The open window's parts; set and cleared on the window's thread under
// the exclusive entry.
PhoneView* g_view = nullptr;
MainFrame* g_frame = nullptr;
std::atomic<UIWindowHook> g_startHook{nullptr};
std::atomic<UIKeySink> g_keySink{nullptr};
std::atomic<UIKeySink> g_charSink{nullptr};

// A shared guard; false (nothing to do) while the view is closing.
class ViewEntryGuard {
public:
    explicit ViewEntryGuard(bool exclusive = false) : exclusive_(exclusive) {
        ok_ = exclusive ? g_entry.EnterExclusive() : g_entry.EnterShared();
    }
    ~ViewEntryGuard() {
        if (ok_) g_entry.Leave(exclusive_);
    }
    // False means the window is closing, not that the entry was refused: the entry is still held
    // and the destructor gives it back. Callers must keep the guard as a named local for the whole
    // of their work.
    explicit operator bool() const { return ok_ && !g_closing.load(); }
    // A copy would leave the same entry twice and bring the shared count below the number of real
    // holders.
    ViewEntryGuard(const ViewEntryGuard&) = delete;
    ViewEntryGuard& operator=(const ViewEntryGuard&) = delete;

private:
    bool exclusive_;
    bool ok_ = false;
};

// Four waits of 40 ms with 10 ms between, then a last one.
bool PaintLock() {
    // Gives up after about 240 ms (5 x 40 ms of waiting and 4 x 10 ms of pauses), so a painter can
    // fail to get the lock and callers must test the result before they touch the pixels.
    for (int i = 0; i < 4; ++i) {
        if (g_paint.try_lock_for(40ms)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return g_paint.try_lock_for(40ms);
}
// Holds g_paint for a scope when ok is true. The mutex is not recursive, so no second guard may be
// opened inside the scope; PaintKey and PaintDisplay therefore take no lock and expect the caller
// to hold it.
struct PaintGuard {
    bool ok = PaintLock();
    ~PaintGuard() {
        if (ok) g_paint.unlock();
    }
};

// The runtime's frame bitmap. Called by the display port while it holds its
// own lock: nothing here may call back into the display port.
bool RuntimeFrameReader(const void* frame, UIFrameInfo* info) {
    // Fills the frame's size and exactly one pixel source: raw words for depth 12 when the bitmap
    // has them, otherwise the colour image. The result is false when neither pointer is there, and
    // PaintLCD then drops the frame.
    const auto* bitmap = static_cast<const SimFrameBitmap*>(frame);
    info->depth = SimFrameBitmapDepth(bitmap);
    info->width = static_cast<int>(SimFrameBitmapWidth(bitmap));
    info->height = static_cast<int>(SimFrameBitmapHeight(bitmap));
    // A depth-12 frame is painted from its raw words: its image stays
    // unconverted.
    info->raw12 = info->depth == 12 ? SimFrameBitmapRaw(bitmap) : nullptr;
    info->image = info->raw12 ? nullptr : SimFrameBitmapColourImage(bitmap);
    return info->image != nullptr || info->raw12 != nullptr;
}
std::atomic<UIFrameReader> g_frameReader{RuntimeFrameReader};

// Sends a key change (pressed 1, released 0) to the sink when one is set, which keeps it from the
// runtime's queue. The sink is loaded once into a local, so a concurrent UIKeySinkSet cannot turn
// it null between the test and the call.
void QueueKey(int key, int pressed) {
    if (UIKeySink sink = g_keySink.load()) sink(key, pressed);
    else SimKeyQueue(key, pressed, 0);
}
void QueueChar(int code, int pressed) {
    if (UIKeySink sink = g_charSink.load()) sink(code, pressed);
    else SimCharQueue(code, pressed);
}

// The application while its message loop may take posted work; cleared on
// the window's thread before the application goes.
std::mutex g_appLock;
// Read and written under g_appLock. Posting happens under the same lock, so the application cannot
// be destroyed between the null test and the post.
QApplication* g_app = nullptr;

// Runs `fn` on the window's thread: at once when already there, else posted
// (waiting for it when `wait` is set). Work posted while the application
// ends is dropped, and a waiting caller is released. False when there is no
// window to run it.
template <typename Fn>
bool OnWindowThread(bool wait, Fn fn) {
    // Shared by the caller and the token's deleter, since a caller that does not wait returns
    // before the task has run and its stack is gone by then.
    struct Completion {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto completion = std::make_shared<Completion>();
    {
        std::unique_lock<std::mutex> lock(g_appLock);
        // The result tells whether the work was accepted, not whether it ran: a posted task can
        // still be dropped when the application ends. Tasks also test the entry guard themselves,
        // since closing may begin between the post and the run.
        if (!g_app || g_closing.load()) return false;
        if (QThread::currentThread() == g_app->thread()) {
            // The lock is released first because fn may come back to OnWindowThread, and g_appLock
            // is not recursive.
            lock.unlock();
            fn();
            return true;
        }
        // Every copy of the task shares the token; the last one to go,
        // whether the task ran or was dropped, releases the caller.
        std::shared_ptr<void> token(nullptr, [completion](void*) {
            std::lock_guard<std::mutex> guard(completion->lock);
            completion->finished = true;
            completion->done.notify_all();
        });
        // The local token dies at the end of this block, so the posted task holds the remaining
        // copies. If the token lived on through the wait below, its deleter could not run and the
        // caller would wait for itself.
        QMetaObject::invokeMethod(g_app, [token, fn] { fn(); }, Qt::QueuedConnection);
    }
    // g_appLock is already free here. The window's thread needs it to clear g_app, and must be
    // able to do so while a caller is waiting.
    if (wait) {
        std::unique_lock<std::mutex> guard(completion->lock);
        completion->done.wait(guard, [&] { return completion->finished; });
    }
    return true;
}

// PC keys: {virtual key, shift flag, key id}.
struct PcKey {
    int vk;
    int shift;
    int keyId;
};
// The first matching row wins. Several PC keys may share a phone key: 0x78, 0x7A and 0x0D (F9, F11
// and Enter) all give key id 25. The shift flag must match as well and is 0 in each row, so a PC
// key pressed with Shift gives no phone key from here.
constexpr PcKey kPcKeys[] = {
    {0x78, 0, 25}, {0x7A, 0, 25}, {0x0D, 0, 25}, {0x7B, 0, 26}, {0x08, 0, 26}, {0x26, 0, 23},
    {0x28, 0, 24}, {0x25, 0, 27}, {0x27, 0, 28}, {0x6F, 0, 14}, {0x6D, 0, 15}, {0x6E, 0, 11},
    {0x6A, 0, 12}, {0x60, 0, 10}, {0x61, 0, 1},  {0x62, 0, 2},  {0x63, 0, 3},  {0x64, 0, 4},
    {0x65, 0, 5},  {0x66, 0, 6},  {0x67, 0, 7},  {0x68, 0, 8},  {0x69, 0, 9},  {0x79, 0, 29},
};

// The virtual key of a Qt key event, 0 when it has none in the table.
int VirtualKey(const QKeyEvent* event) {
    // Qt gives keypad digits the same key codes as the main row, and the modifier tells them
    // apart. Keypad 5 becomes 0x60 + 5 = 0x65 and then key id 5, while the main row's 5 returns 0
    // and reaches the runtime as a character instead.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Slash: return 0x6F;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 0x6E;
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Enter: return 0x0D;
        // Keypad keys without a case here, such as the arrows sent with NumLock off, go on to the
        // general switch, which maps them like the ordinary arrows.
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_F9: return 0x78;
    case Qt::Key_F10: return 0x79;
    case Qt::Key_F11: return 0x7A;
    case Qt::Key_F12: return 0x7B;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Right: return 0x27;
    default: return 0;
    }
}

// Wheel travel not yet turned into a key press; it carries over between events and is used on the
// window's thread.
int g_wheelSum = 0;
// Counts frame moves up to 2 and stays there, so the window size is reported once.
int g_moves = 0;

// The services that the runtime's threads call; they outlive the window.
class ViewServices : public UIView {
public:
    // Posted because Vibrate starts and stops a QTimer, which must happen on the thread the timer
    // belongs to.
    void VibrationSet(int on) override {
        OnWindowThread(false, [on] {
            ViewEntryGuard guard;
            if (guard && g_view) g_view->Vibrate(on != 0);
        });
    }
    void StatusNumberSet(int item, int number) override {
        ViewEntryGuard guard;
        if (guard && g_view) g_view->StatusNumberSet(item, number);
    }
    void StatusItemUpdate(int item, int value) override {
        ViewEntryGuard guard;
        if (guard && g_view) g_view->StatusItemUpdate(item, value);
    }
    void DisplayInit(int width, int height) override {
        ViewEntryGuard guard;
        if (guard && g_view) g_view->DisplayInit(width, height);
    }
    void DisplayFrame(const void* frame, float light) override {
        // Close holds the exclusive entry throughout SimShutdown. A frame that comes once the
        // device is down leaves here instead of waiting for that entry.
        if (DeviceIsShutDown()) return;
        ViewEntryGuard guard;
        if (guard && g_view) g_view->PaintLCD(frame, light);
    }
    int ShowSettings() override {
        // No entry held while waiting: the window's thread may be closing.
        auto result = std::make_shared<int>(0);
        // Blocks the calling thread until the task has run or was dropped. A dropped task leaves
        // the result at 0.
        OnWindowThread(true, [result] {
            ViewEntryGuard guard;
            if (guard && g_view) *result = g_view->ShowSettings();
        });
        return *result;
    }
    void SettingsPagesRefresh() override {
        OnWindowThread(false, [] {
            ViewEntryGuard guard;
            if (guard && g_view) g_view->Settings()->LoadPages();
        });
    }
    void DiagnosticsMenuCheck(bool shown) override {
        OnWindowThread(false, [shown] {
            ViewEntryGuard guard;
            if (guard && g_view) g_view->DiagnosticsMenuCheck(shown);
        });
    }
    int InstanceIdSet(std::int64_t id) override {
        auto result = std::make_shared<int>(0);
        OnWindowThread(true, [result, id] {
            ViewEntryGuard guard;
            if (guard && g_frame) *result = g_frame->SetInstanceId(id);
        });
        return *result;
    }
};
ViewServices g_services;

void StartSimulationThread() {
    // The handle is local to this function, so the thread is detached to run on after the return.
    host::Thread thread;
    if (thread.start("SimulationThread", [] { SimulationThread(); })) thread.detach();
}

// A message box in the window's place when the emulator does not start.
void UIWindowNoticeShow(const char* text) {
    // Needs an application of its own and runs a nested message loop until the box is closed, so
    // it belongs where UIWindowStart has no application running.
    if (!UIWindowWanted()) return;
    static int argc = 1;
    static char name[] = "R740";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(CUIApp_WindowTitle().c_str()), QString::fromUtf8(text),
                    QMessageBox::Ok);
    // Scripted runs close it after a while, as they close the window.
    if (const char* after = std::getenv("R740_WINDOW_CLOSE_MS"); after && std::atoi(after) > 0)
        QTimer::singleShot(std::atoi(after), &box, [&box] { box.accept(); });
    box.exec();
}

// The constructor of the static object below registers the window functions before main runs, so
// linking this source in is enough to provide a window. The two setters must therefore work during
// static initialisation, before other sources' objects are sure to exist.
struct Install {
    Install() {
        CUIApp_SetWindowRun(UIWindowStart);
        CUIApp_SetWindowNotice(UIWindowNoticeShow);
    }
};
Install g_install;

}  // namespace

// ---- Public hooks ----

void UIFrameReaderSet(UIFrameReader reader) { g_frameReader.store(reader ? reader : RuntimeFrameReader); }
// A null sink gives that kind of event back to the runtime's queue. The two sinks are stored one
// after the other, so an event in between may see one new and one old sink.
void UIKeySinkSet(UIKeySink keys, UIKeySink chars) {
    g_keySink.store(keys);
    g_charSink.store(chars);
}
void UIWindowSetStartHook(UIWindowHook hook) { g_startHook.store(hook); }
MainFrame* UIWindowFrame() { return g_frame; }
PhoneView* UIWindowView() { return g_view; }

QSize UIScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(640, 480);
}

QRect UIScreenAvailable() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// An "off" setting, in either letter case, wins over everything else. Otherwise one non-empty
// variable of the three is enough, so a run with QT_QPA_PLATFORM=offscreen opens a window without
// a real display.
bool UIWindowWanted() {
    const char* window = std::getenv("R740_WINDOW");
    if (window && ::strcasecmp(window, "off") == 0) return false;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Can be called from any thread. Without an application the request is dropped; UIWindowStart
// covers that case by testing DeviceIsShutDown just before its message loop.
void UIWindowCloseRequest() {
    // Always queued: the caller may be inside a handler of the window.
    std::lock_guard<std::mutex> lock(g_appLock);
    if (!g_app || g_closing.load()) return;
    QMetaObject::invokeMethod(
        g_app,
        [] {
            // No entry guard here: close() leads to PhoneView::Close, which takes the exclusive
            // entry and would wait forever for a shared one held by this same thread.
            if (g_frame) g_frame->close();
        },
        Qt::QueuedConnection);
}

// With a window this returns after the window has closed. Without one it returns at once, with the
// simulation running on its own thread.
bool UIWindowStart() {
    if (!UIWindowWanted()) {
        SimTrace("UIWindowStart: no display for the window, running without it");
        StartSimulationThread();
        return true;
    }
    // QApplication keeps references to argc and argv, so they must stay valid for as long as it
    // lives; static storage ensures that.
    static int argc = 1;
    static char name[] = "R740";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    {
        std::lock_guard<std::mutex> lock(g_appLock);
        g_app = &app;
    }

    int x = 0, y = 0;
    CUIApp_LoadWindowPos(&x, &y);
    const QSize screen = UIScreenSize();
    // Brings a stored position back onto the screen. On a 1920 wide screen x = 1900 is above 1870
    // and becomes 1820, while 1870 stays. The tests for negative values come last, so a screen
    // narrower than 100 still gives 0.
    if (x > screen.width() - 50) x = screen.width() - 100;
    if (y > screen.height() - 50) y = screen.height() - 100;
    if (x < 0) x = 0;
    if (y < 0) y = 0;

    {
        auto* frame = new MainFrame();
        // The frame must survive its own closing: the pointers are cleared first, under the
        // exclusive entry, and then it is deleted below.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        std::uint8_t onTop = 0;
        if (SimPropertyGetBool("ontop", &onTop) == 0 && onTop) frame->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        {
            ViewEntryGuard guard(true);
            g_frame = frame;
            g_view = frame->View();
        }
        // The services are handed over once g_view is set, and the simulation thread starts after
        // Layout. DisplayInit and PaintLCD draw nothing on the view before a layout is done, so
        // starting the thread earlier would lose its first output.
        CUIApp_SetView(&g_services);
        frame->move(x, y);
        frame->View()->Layout();
        frame->show();
        StartSimulationThread();
        // Zero-delay timers fire once the message loop runs, so the hook sees a window that is
        // already laid out and shown.
        if (UIWindowHook hook = g_startHook.load()) QTimer::singleShot(0, frame, hook);
        // Scripted runs (smoke tests) close the window after a while.
        if (const char* after = std::getenv("R740_WINDOW_CLOSE_MS"); after && *after && std::atoi(after) >= 0)
            QTimer::singleShot(std::atoi(after), frame, [frame] { frame->close(); });
        // A shutdown that came before the window could take it closes it now.
        if (DeviceIsShutDown()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
        app.exec();
        {
            // Waits for service calls still inside the view to leave. Later calls find null
            // pointers, which makes the delete below possible while the runtime's threads are
            // still running.
            ViewEntryGuard guard(true);
            g_frame = nullptr;
            g_view = nullptr;
        }
        delete frame;
    }
    {
        std::lock_guard<std::mutex> lock(g_appLock);
        // Must come before app is destroyed at the end of this function. Tasks still queued then
        // go with it, and their tokens release the callers waiting in OnWindowThread.
        g_app = nullptr;
    }
    return true;
}

// ---- Main frame ----

MainFrame::MainFrame() {
    view_ = new PhoneView(this);
    // The large skin is taller than many screens: the window shows what fits
    // and scrolls the rest.
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    // The keyboard focus stays with the view, which handles the phone keys; the scroll area would
    // otherwise take arrow keys for scrolling.
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidget(view_);
    setCentralWidget(area_);
    // The frame takes the size its layout asks for and cannot be resized by hand. Its size changes
    // through FitView, which sets a fixed size on the scroll area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Open...", [this] { view_->OnOpen(); });
    file->addSeparator();
    file->addAction("E&xit", [this] { close(); });
    QMenu* tools = menuBar()->addMenu("&Tools");
    QAction* diagnostics = tools->addAction("&Diagnostics", [this] { view_->ToggleDiagnostics(); });
    diagnostics->setCheckable(true);
    QAction* status = tools->addAction("&MIDP Status", [this] { view_->ToggleStatusWindow(); });
    status->setCheckable(true);
    tools->addAction("&Settings...", [this] { view_->ShowSettings(); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Release Notes", [this] { ShowDocument(CUIApp_ShowReleaseNotes); });
    help->addAction("&User Guide", [this] { ShowDocument(CUIApp_ShowUserGuide); });
    help->addAction("&About...", [this] { UIAboutShow(this); });
    QAction* resize = new QAction("&Resize", this);
    resize->setShortcut(QKeySequence("Ctrl+R"));
    connect(resize, &QAction::triggered, this, [this] { view_->ToggleSize(); });
    // The action is in no menu; adding it to the frame is what makes its shortcut work.
    addAction(resize);
    view_->SetMenuActions(status, diagnostics);

    SetTitle(CUIApp_WindowTitle());
    view_->setFocus();
}

void MainFrame::ShowDocument(bool (*show)(std::string* why)) {
    std::string why;
    // A true result means the document was opened. Otherwise the function has put the reason into
    // why, which becomes the message.
    if (show(&why)) return;
    // Says why nothing opens; the window runs on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(CUIApp_WindowTitle()),
                                QString::fromStdString(why), QMessageBox::Ok, this);
    box->setObjectName("documentMissing");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainFrame::SetTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    Property_Changed(kPropertyWindowTitle, title.c_str());
}

// A title set in the configuration wins, and the call then changes nothing. Otherwise id 3 gives
// "(3) " before the window title. An id of 0 keeps the prefix of an earlier call, or shows no
// prefix if there was none.
int MainFrame::SetInstanceId(std::int64_t id) {
    char title[256] = "";
    if (SimPropertyGetString("title", title, sizeof title) == 0 && title[0] != '\0') return 0;
    if (id != 0) instance_ = std::to_string(id) + ") ";
    std::string text = instance_.empty() ? std::string() : "(" + instance_;
    text += CUIApp_WindowTitle();
    SetTitle(text);
    return 0;
}

void MainFrame::showEvent(QShowEvent* event) {
    SetTitle(CUIApp_WindowTitle());
    QMainWindow::showEvent(event);
    // From here on moves are measured from the place where the window came up.
    last_ = geometry().topLeft();
    // The window manager's frame is known once the window shows.
    QTimer::singleShot(0, this, [this] { FitView(); });
}

// Shows the whole view when it fits and otherwise cuts the area to the available part of the
// screen, with room for the scroll bars. Layout calls it for a new size, and showEvent calls it
// again when the decorations can be measured.
void MainFrame::FitView() {
    const QSize view = view_->size();
    const QRect available = UIScreenAvailable();
    // The frame's decorations, as far as the window system has told them.
    const int decorationWidth = std::max(0, frameGeometry().width() - geometry().width());
    const int decorationHeight = std::max(0, frameGeometry().height() - geometry().height());
    const int menu = menuBar() ? menuBar()->sizeHint().height() : 0;
    const int maxWidth = std::max(1, available.width() - decorationWidth);
    const int maxHeight = std::max(1, available.height() - decorationHeight - menu);
    QSize shown = view;
    if (shown.height() > maxHeight) {
        shown.setHeight(maxHeight);
        // The vertical bar takes its width from the viewport. Without the extra width it would
        // cover part of the view and bring in a horizontal bar as well.
        shown.rwidth() += area_->verticalScrollBar()->sizeHint().width();
    }
    if (shown.width() > maxWidth) {
        shown.setWidth(maxWidth);
        // The horizontal bar needs height in the same way, but the result may not pass maxHeight,
        // since the first test may already have used all of it.
        shown.rheight() = std::min(maxHeight, shown.height() + area_->horizontalScrollBar()->sizeHint().height());
    }
    // Fixing a size sets minimum and maximum alike, so both are compared. An unchanged size causes
    // no new layout of the frame.
    if (area_->minimumSize() != shown || area_->maximumSize() != shown) {
        area_->setFixedSize(shown);
        adjustSize();
    }
    // Keep the frame on the screen's available part.
    QRect rect = frameGeometry();
    // Right and bottom are corrected before left and top. For a frame larger than the available
    // part the last two win, so its top left corner with the title bar and menu stays in sight.
    if (rect.right() > available.right()) rect.moveRight(available.right());
    if (rect.bottom() > available.bottom()) rect.moveBottom(available.bottom());
    if (rect.left() < available.left()) rect.moveLeft(available.left());
    if (rect.top() < available.top()) rect.moveTop(available.top());
    if (rect.topLeft() != frameGeometry().topLeft()) move(rect.topLeft());
}

void MainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    ViewEntryGuard guard;
    if (!guard) return;
    const QRect rect = frameGeometry();
    CUIApp_SaveWindowPos(rect.left(), rect.top());
    if (isMinimized()) return;
    const QPoint now = geometry().topLeft();
    // last_ starts at -5000, which marks that no position is known yet, so the first placement
    // does not drag the status window along. Afterwards it follows by the difference: from (100,
    // 80) to (130, 75) gives (30, -5).
    if (last_.x() > -4999 && view_->Status()) view_->Status()->Follow(now.x() - last_.x(), now.y() - last_.y());
    last_ = now;
    const SimWindowPoint point{rect.left(), rect.top()};
    Property_Changed(kPropertyWindowLocation, &point);
    // The second move reports the frame's size, once. The counter then rests at 2 and the
    // condition stays false.
    if (g_moves >= 0 && g_moves < 2 && ++g_moves == 2) {
        const SimWindowSize size{rect.width(), rect.height()};
        Property_Changed(kPropertyWindowSize, &size);
    }
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // Shuts the simulation down before the window goes, on this thread. Callers of close() must
    // not hold an entry, since Close takes the exclusive one.
    view_->Close();
    event->accept();
}

// ---- Phone view ----

PhoneView::PhoneView(QWidget* parent) : QWidget(parent) {
    double x = 0.5, y = 0.5;
    CUIApp_LoadScale(&x, &y);
    // Two scales are accepted, 0.5 and 1.0. Any other stored value becomes 0.5, and y follows x,
    // so a stored pair of 1.0 and 0.5 gives 1.0 for both.
    if (x != 0.5 && x != 1.0) x = 0.5;
    if (y != x) y = x;
    scaleX_ = x;
    scaleY_ = y;
    for (int i = 0; i < uiskin::kKeyCount; ++i) keys_[i].keyId = uiskin::kKeys[i].keyId;
    skin_ = uiskin::DrawSkin();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before a paint, so paintEvent has to cover the strip that
    // shaking leaves free.
    setAttribute(Qt::WA_OpaquePaintEvent);
    shake_ = new QTimer(this);
    shake_->setInterval(25);
    connect(shake_, &QTimer::timeout, this, [this] { ShakeStep(); });
    sheet_ = std::make_unique<SettingsSheet>(this);
    sheet_->LoadSettings();
    status_ = std::make_unique<StatusWin>(this);
}

PhoneView::~PhoneView() {
    // Does nothing if closeEvent has already run the sequence; otherwise the shutdown happens
    // here, while the view's members still exist.
    Close();
    std::lock_guard<std::timed_mutex> lock(g_paint);
    display_ = QImage();
}

void PhoneView::SetScale(double x, double y) {
    std::lock_guard<std::timed_mutex> lock(g_paint);
    scaleX_ = x;
    scaleY_ = y;
}

// The scaled edges are truncated, and right and bottom are exclusive. QRect's corner form includes
// its last point, hence the - 1: a right edge of 401 at scale 0.5 gives 200, so the last column is
// 199.
QRect PhoneView::LcdRect() const {
    const int l = static_cast<int>(uiskin::kLcdLeft * scaleX_), t = static_cast<int>(uiskin::kLcdTop * scaleY_);
    const int r = static_cast<int>(uiskin::kLcdRight * scaleX_), b = static_cast<int>(uiskin::kLcdBottom * scaleY_);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// Rebuilds everything that depends on the scale: the clean skin, the back buffer, the key regions
// and the surround. SetScale only stores the numbers, so a change of scale needs this call after
// it.
void PhoneView::Layout() {
    QRect oldFrame;
    {
        PaintGuard paint;
        if (!paint.ok) return;
        const int w = static_cast<int>(uiskin::kSkinWidth * scaleX_);
        const int h = static_cast<int>(uiskin::kSkinHeight * scaleY_);
        clean_ = skin_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
        // clean_ stays untouched as the source for repainting; keys and display are drawn into
        // composed_. Both are RGB32, which the painting code relies on when it treats a pixel as 4
        // bytes.
        composed_ = clean_.copy();
        setFixedSize(w, h);
        // Taken before FitView changes the window, so that AfterLayout can be told the old frame.
        // The first layout has no old frame and leaves the rectangle empty, which skips that call.
        if (!firstLayout_ && window()) oldFrame = window()->frameGeometry();
        firstLayout_ = false;
        CUIApp_SaveScale(scaleX_, scaleY_);
        for (int i = 0; i < uiskin::kKeyCount; ++i) {
            const QPolygonF poly = uiskin::ToWindow(uiskin::KeyPolygon(i), scaleX_, scaleY_);
            keys_[i].region = QRegion(poly.toPolygon(), Qt::OddEvenFill);
            keys_[i].bounds = keys_[i].region.boundingRect();
            PaintKey(i, false);
        }
        surround_ = QRegion(uiskin::ToWindow(uiskin::SurroundPolygon(), scaleX_, scaleY_).toPolygon(), Qt::OddEvenFill);
        PaintDisplay(true, false);
        layoutDone_ = true;
    }
    // The frame takes the view's size, up to the screen's available height.
    if (auto* frame = dynamic_cast<MainFrame*>(window())) frame->FitView();
    update();
    if (!oldFrame.isEmpty() && status_) status_->AfterLayout(oldFrame);
}

void PhoneView::ToggleSize() {
    ViewEntryGuard guard;
    if (!guard) return;
    // 0.5 is exact in binary, so the comparison is reliable. Any scale other than 0.5 switches to
    // 0.5.
    const bool large = scaleX_ == 0.5;
    SetScale(large ? 1.0 : 0.5, large ? 1.0 : 0.5);
    sheet_->SetDisplaySize(large ? 1 : 0);
    Layout();
    sheet_->LoadPages();
}

void PhoneView::Close() {
    ViewEntryGuard guard(true);
    // The first caller does the work; a second one, such as the destructor after closeEvent,
    // returns at once. Setting the flag under the exclusive entry means that guards waiting for
    // this entry come out false.
    if (g_closing.exchange(true)) return;
    vibrating_ = false;
    offset_ = 0;
    if (shake_) shake_->stop();
    SimShutdown();
    ::setpriority(PRIO_PROCESS, 0, 0);
    std::this_thread::sleep_for(500ms);
}

QImage PhoneView::Composed() const {
    std::lock_guard<std::timed_mutex> lock(g_paint);
    return composed_.copy();
}
QImage PhoneView::Clean() const {
    std::lock_guard<std::timed_mutex> lock(g_paint);
    return clean_.copy();
}
QRect PhoneView::KeyRect(int entry) const { return keys_.at(static_cast<std::size_t>(entry)).bounds; }
int PhoneView::KeyState(int entry) const { return keys_.at(static_cast<std::size_t>(entry)).state; }

// Posted, because PaintLCD and DisplayInit may run on a runtime thread while update() belongs to
// the window's thread. The area covers the rectangle both shifted and unshifted, with the offset
// read when the task runs.
void PhoneView::ShowRect(const QRect& rect) {
    QMetaObject::invokeMethod(this, [this, rect] { update(rect.translated(offset_, 0).united(rect)); },
                              Qt::QueuedConnection);
}

void PhoneView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!layoutDone_) return;
    PaintGuard paint;
    if (!paint.ok) return;
    (void)event;
    painter.drawImage(QPoint(offset_, 0), composed_);
    // An offset of 1 leaves column 0 free, and an offset of -1 leaves the last column free; both
    // are filled with white.
    if (offset_ > 0) painter.fillRect(QRect(0, 0, offset_, height()), Qt::white);
    if (offset_ < 0) painter.fillRect(QRect(width() + offset_, 0, -offset_, height()), Qt::white);
}

// Key painting: state 0 the clean skin, 1 lighter, 2 and 3 darker.
void PhoneView::PaintKey(int entry, bool show) {
    Key& key = keys_[static_cast<std::size_t>(entry)];
    const QRect b = key.bounds.intersected(composed_.rect());
    if (key.state == 0) {
        // Restores the whole bounding rectangle row by row, which needs no region test because it
        // copies the untouched skin.
        for (int y = b.top(); y <= b.bottom(); ++y)
            std::memcpy(composed_.scanLine(y) + b.left() * 4, clean_.constScanLine(y) + b.left() * 4,
                        static_cast<std::size_t>(b.width()) * 4);
    } else {
        // A fixed-point factor with 256 as one: 1.2 gives 307 and 0.8 gives 204.
        const unsigned f = static_cast<unsigned>((key.state == 1 ? double(1.2f) : double(0.8f)) * 256);
        for (int y = b.top(); y <= b.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(composed_.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(clean_.constScanLine(y));
            for (int x = b.left(); x <= b.right(); ++x)
                if (key.region.contains(QPoint(x, y))) out[x] = uiskin::ScalePixel(in[x], f);
        }
    }
    if (show) ShowRect(key.bounds);
}

// Draws the display, or the loading text while there is no display bitmap yet, into the back
// buffer. The caller holds g_paint. When the light has changed, the surround is shaded first and
// the repainted area grows to cover it.
void PhoneView::PaintDisplay(bool lightChanged, bool show) {
    const QRect lcd = LcdRect();
    QRect shown = lcd;
    if (display_.isNull()) {
        QPainter p(&composed_);
        QFont font("DejaVu Sans");
        font.setStyleHint(QFont::SansSerif);
        font.setBold(true);
        // Qt accepts no pixel size below 1, so a very small scale is held there. At scale 0.5 the
        // size is 10.
        font.setPixelSize(std::max(1, static_cast<int>(20 * scaleY_)));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(lcd, Qt::AlignCenter, QString("Loading Velto %1 ...").arg(kModelName));
    } else {
        if (lightChanged) {
            // Level 1 gives 0.7 x 256, truncated to 179, and level 2 gives 256, the skin's own
            // brightness. PaintLCD uses the same formula for the display's pixels, so surround and
            // display change together.
            const unsigned f = static_cast<unsigned>(((level_ - 1) * 0.3 + 0.7) * 256);
            const QRect b = surround_.boundingRect().intersected(composed_.rect());
            const int l = lcd.left(), t = lcd.top(), r = lcd.right() + 1, bo = lcd.bottom() + 1;
            for (int y = b.top(); y <= b.bottom(); ++y) {
                auto* out = reinterpret_cast<QRgb*>(composed_.scanLine(y));
                const auto* in = reinterpret_cast<const QRgb*>(clean_.constScanLine(y));
                for (int x = b.left(); x <= b.right(); ++x) {
                    // Skips pixels inside the display, which are drawn after this loop anyway. The
                    // first row and column of the display count as outside here and are covered by
                    // that later drawing, so the surround must come first.
                    const bool outsideLcd = x <= l || x >= r || y <= t || y >= bo;
                    if (outsideLcd && surround_.contains(QPoint(x, y))) out[x] = uiskin::ScalePixel(in[x], f);
                }
            }
            shown = b;
        }
        // A plain row copy needs equal sizes, 4-byte pixels in both images and a target rectangle
        // inside the back buffer. If one of these fails, the painter scales and clips instead.
        if (lcd.size() == display_.size() && composed_.rect().contains(lcd) &&
            display_.format() == QImage::Format_RGB32 && composed_.format() == QImage::Format_RGB32) {
            // Unscaled: the painter would copy the rows as they are.
            const std::size_t bytes = static_cast<std::size_t>(lcd.width()) * 4;
            const auto to_stride = static_cast<std::size_t>(composed_.bytesPerLine());
            const auto from_stride = static_cast<std::size_t>(display_.bytesPerLine());
            std::uint8_t* to = composed_.bits() + static_cast<std::size_t>(lcd.top()) * to_stride +
                               static_cast<std::size_t>(lcd.left()) * 4;
            const std::uint8_t* from = display_.constBits();
            for (int y = 0; y < lcd.height(); ++y, to += to_stride, from += from_stride) std::memcpy(to, from, bytes);
        } else {
            QPainter p(&composed_);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(lcd, display_);
        }
    }
    if (show) ShowRect(shown);
}

void PhoneView::DisplayInit(int width, int height) {
    // The first call, whatever its size, posts the start of the status window. It is posted
    // because this may be a runtime thread and widgets belong to the window's thread.
    if (!statusStarted_) {
        statusStarted_ = true;
        QMetaObject::invokeMethod(this, [this] { StartStatus(); }, Qt::QueuedConnection);
    }
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    {
        PaintGuard paint;
        if (!paint.ok) return;
        display_ = QImage(width, height, QImage::Format_RGB32);
        // Black until the first frame arrives, and it also replaces the loading text in the back
        // buffer.
        display_.fill(Qt::black);
        if (layoutDone_) PaintDisplay(false, true);
    }
    // After the paint scope, so g_paint is not held during calls into the status window.
    SetBacklightState(backlight_);
    SetVibrationState(vibrating_);
}

// Converts an image of 3-byte pixels, blue first, whose rows are stored bottom up without padding:
// output row 0 reads input row h - 1. The stride counts 32-bit pixels, not bytes. Truncation and
// the 0xFF mask must stay the same as in UIFramePixelsFromRaw12, so that both paths give equal
// colours.
void UIFramePixelsFromImage(const UIFrameInfo& info, double factor, std::uint32_t* out, int stride) {
    const int w = info.width, h = info.height;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = info.image + static_cast<std::size_t>(h - 1 - y) * w * 3;
        std::uint32_t* row = out + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x, in += 3) {
            const int b = static_cast<int>(in[0] * factor), g = static_cast<int>(in[1] * factor),
                      r = static_cast<int>(in[2] * factor);
            row[x] = qRgb(r & 0xFF, g & 0xFF, b & 0xFF);
        }
    }
}

namespace {

#if defined(__x86_64__)
// One row of words, eight at a time: each byte's low 4 bits (blue in the low
// byte, red in the high one) and the low byte's high 4 bits (green) look up
// their colour bytes 16 at a time.
__attribute__((target("ssse3"))) int Raw12RowEights(const std::uint8_t* in, std::uint32_t* row, int w,
                                                   const UIFrameColours& colours) {
    const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours.level));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low_byte = _mm_set1_epi16(0x00FF);
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(0xFF00));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        const __m128i low = _mm_and_si128(words, nibble);
        // The 16-bit shift carries bits from the high byte into the low one. The mask removes them
        // and keeps each index within 0 to 15, the size of the table.
        const __m128i high = _mm_and_si128(_mm_srli_epi16(words, 4), nibble);
        const __m128i b = _mm_and_si128(_mm_shuffle_epi8(level, low), low_byte);
        // The shift by 8 moves green into place and pushes out the lookup made from the word's
        // unused top 4 bits.
        const __m128i g = _mm_slli_epi16(_mm_shuffle_epi8(level, high), 8);
        const __m128i r = _mm_srli_epi16(_mm_shuffle_epi8(level, low), 8);
        const __m128i bg = _mm_or_si128(b, g), ra = _mm_or_si128(r, alpha);
        // Each pair of 16-bit parts, green and blue below, alpha and red above, joins to one
        // 0xFFrrggbb pixel. The low halves give pixels 0 to 3, the high halves 4 to 7.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), _mm_unpackhi_epi16(bg, ra));
    }
    return x;
}

bool HaveSsse3() {
    // The processor is asked once; later rows read the stored answer.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

void UIFramePixelsFromRaw12(const UIFrameInfo& info, double factor, UIFrameColours& colours, std::uint32_t* out,
                            int stride) {
    // The tables are rebuilt when the factor differs from the one they were made for, so frames at
    // a steady light cost no multiplication. Equal levels give bit-equal factors, which makes the
    // exact comparison work. The caller must keep colours from being used by two threads; PaintLCD
    // does so with g_paint.
    if (colours.factor != factor) {
        // Each colour as the image path computes it from its bytes.
        for (int word = 0; word < 4096; ++word) {
            // A 4-bit part times 17 spreads 0 to 15 over 0 to 255. For the word 0x0F8 at factor
            // 0.7, blue is 8 x 17 = 136 and gives 95, green is 255 and gives 178, and red is 0.
            const int b = static_cast<int>((word & 0xF) * 17 * factor),
                      g = static_cast<int>(((word >> 4) & 0xF) * 17 * factor),
                      r = static_cast<int>(((word >> 8) & 0xF) * 17 * factor);
            colours.pixel[word] = qRgb(r & 0xFF, g & 0xFF, b & 0xFF);
        }
        for (int level = 0; level < 16; ++level)
            colours.level[level] = static_cast<std::uint8_t>(static_cast<int>(level * 17 * factor) & 0xFF);
        colours.factor = factor;
    }
    const int w = info.width, h = info.height;
    for (int y = 0; y < h; ++y) {
        // Raw rows are stored top down, unlike the image's rows, so there is no flip.
        const std::uint8_t* in = info.raw12 + static_cast<std::size_t>(y) * w * 2;
        std::uint32_t* row = out + static_cast<std::size_t>(y) * stride;
        int x = 0;
#if defined(__x86_64__)
        if (HaveSsse3()) x = Raw12RowEights(in, row, w, colours);
#endif
        // Two words a load (the frame's words are little-endian, as the
        // host's).
        static_assert(std::endian::native == std::endian::little);
        // The test on x + 1 keeps the 4-byte load within the row. A row of 21 pixels takes 16 by
        // eights, 4 as pairs and the last one alone below; without the vector path the pairs start
        // at 0.
        for (; x + 1 < w; x += 2) {
            std::uint32_t pair;
            std::memcpy(&pair, in + 2 * x, 4);
            // The low half of the pair is the left pixel. The mask drops the word's top 4 bits and
            // keeps the index below 4096.
            row[x] = colours.pixel[pair & 0xFFF];
            row[x + 1] = colours.pixel[(pair >> 16) & 0xFFF];
        }
        for (; x < w; ++x) row[x] = colours.pixel[(in[2 * x] | in[2 * x + 1] << 8) & 0xFFF];
    }
}

void PhoneView::PaintLCD(const void* frame, float level) {
    UIFrameInfo info;
    UIFrameReader reader = g_frameReader.load();
    // The reader runs before g_paint is taken, so whatever lock it needs is not nested inside the
    // paint lock.
    if (!frame || !reader || !reader(frame, &info)) return;
    bool backlightChange = false, backlightOn = false;
    {
        PaintGuard paint;
        // Leaves before level_ is stored. A light change that comes with a dropped frame is then
        // still seen as a change by the next frame.
        if (!paint.ok || display_.isNull() || !layoutDone_) return;
        const bool lightChanged = level != level_;
        level_ = level;
        // Level 2 and above count as lit, below that as dark: 2 gives 1, while 1.5 truncates to 0
        // and 0 is raised from -1 to 0.
        int n = static_cast<int>(level_ - 1);
        if (n < 0) n = 0;
        if (backlight_ != (n > 0)) {
            backlightChange = true;
            backlightOn = n > 0;
        }
        // The converters write info.width x info.height pixels straight into display_, so the
        // sizes must be equal. A frame of another size or depth leaves the last picture, which is
        // still redrawn with the new light.
        if ((info.depth == 8 || info.depth == 12) && info.width == display_.width() &&
            info.height == display_.height()) {
            const double factor = (level_ - 1) * 0.3 + 0.7;
            auto* out = reinterpret_cast<std::uint32_t*>(display_.scanLine(0));
            // Pixels per row, padding included: 960 bytes a line make 240.
            const int stride = static_cast<int>(display_.bytesPerLine() / 4);
            if (info.depth == 12 && info.raw12)
                UIFramePixelsFromRaw12(info, factor, colours_, out, stride);
            else if (info.image)
                UIFramePixelsFromImage(info, factor, out, stride);
        }
        PaintDisplay(lightChanged, true);
    }
    // Reported after g_paint is released. SetBacklightState also stores the new state, so the
    // report comes once per change and not with each frame.
    if (backlightChange) SetBacklightState(backlightOn);
}

void PhoneView::SetBacklightState(bool on) {
    backlight_ = on;
    if (!DeviceIsShutDown() && status_) status_->SetItemText(1, on ? "On" : "Off");
}

void PhoneView::SetVibrationState(bool on) {
    if (!DeviceIsShutDown() && status_) status_->SetItemText(2, on ? "On" : "Off");
}

void PhoneView::Vibrate(bool on) {
    // Acts on a change only; a repeated on or off leaves the timer and the offset alone.
    if (on && !vibrating_) {
        vibrating_ = true;
        SetVibrationState(true);
        offset_ = 1;
        shake_->start();
    } else if (!on && vibrating_) {
        vibrating_ = false;
        SetVibrationState(false);
        shake_->stop();
        offset_ = 0;
        update();
    }
}

void PhoneView::ShakeStep() {
    if (DeviceIsShutDown() || g_closing.load()) return;
    // Flips between 1 and -1 at each 25 ms tick, so a full shake takes 50 ms. Vibrate must have
    // set a nonzero offset first, as 0 would stay 0.
    offset_ = -offset_;
    update();
}

// Updates current_, the key under the pointer, and its highlight; true when the pointer has a key.
// It takes g_paint itself, so callers must not hold it.
bool PhoneView::HitTest(QPoint point) {
    if (current_ >= 0) {
        Key& key = keys_[static_cast<std::size_t>(current_)];
        // A key pressed with the mouse (state 2) stays current even when the pointer is dragged
        // off it, so the release still goes to the key that was pressed.
        if (key.region.contains(point) || key.state == 2) return true;
        if (key.state == 1) {
            PaintGuard paint;
            // Without the paint lock the key stays current and lit, and the next mouse move tries
            // again.
            if (!paint.ok) return false;
            key.state = 0;
            PaintKey(current_, true);
        }
        current_ = -1;
    }
    for (int i = 0; i < uiskin::kKeyCount; ++i) {
        if (!keys_[i].region.contains(point)) continue;
        current_ = i;
        // A key that already shows a press from the PC keyboard (state 3) becomes current but
        // keeps its look.
        if (keys_[i].state == 0) {
            PaintGuard paint;
            keys_[i].state = 1;
            if (paint.ok) PaintKey(i, true);
        }
        return true;
    }
    return false;
}

void PhoneView::mouseMoveEvent(QMouseEvent* event) {
    ViewEntryGuard guard;
    if (!guard) return;
    lastMouse_ = event->position().toPoint();
    setCursor(HitTest(lastMouse_) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PhoneView::mousePressEvent(QMouseEvent* event) {
    ViewEntryGuard guard;
    if (!guard || event->button() != Qt::LeftButton) return;
    lastMouse_ = event->position().toPoint();
    if (!HitTest(lastMouse_)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    Key& key = keys_[static_cast<std::size_t>(current_)];
    // A key already down from the PC keyboard (state 3) queues no second press.
    if (key.state == 0 || key.state == 1) {
        {
            PaintGuard paint;
            key.state = 2;
            if (paint.ok) PaintKey(current_, true);
        }
        QueueKey(key.keyId, 1);
        // The window's thread stays here, so the mouse release is handled later at the earliest
        // and the phone key is down for at least 50 ms.
        std::this_thread::sleep_for(50ms);
    }
}

void PhoneView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press of a double click; without the call that
    // click would be lost.
    mousePressEvent(event);
    std::this_thread::sleep_for(20ms);
}

void PhoneView::mouseReleaseEvent(QMouseEvent* event) {
    ViewEntryGuard guard;
    if (!guard || event->button() != Qt::LeftButton) return;
    lastMouse_ = event->position().toPoint();
    if (current_ >= 0 && keys_[static_cast<std::size_t>(current_)].state == 2) {
        Key& key = keys_[static_cast<std::size_t>(current_)];
        {
            PaintGuard paint;
            // Back to the highlight before HitTest runs below. In state 2 HitTest would hold on to
            // the key even if the pointer had left it.
            key.state = 1;
            if (paint.ok) PaintKey(current_, true);
        }
        QueueKey(key.keyId, 0);
        std::this_thread::sleep_for(10ms);
    }
    setCursor(HitTest(lastMouse_) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PhoneView::ShowPcKey(int keyId, bool pressed) {
    for (int i = 0; i < uiskin::kKeyCount; ++i) {
        if (keys_[i].keyId != keyId) continue;
        {
            PaintGuard paint;
            keys_[i].state = pressed ? 3 : 0;
            if (paint.ok) PaintKey(i, true);
        }
        // Finds the key under the resting pointer again, as no mouse event may follow. It comes
        // after the inner scope because HitTest takes g_paint itself.
        if (!pressed) HitTest(lastMouse_);
        return;
    }
}

void PhoneView::PcKeyPress(quint32 scanCode, int virtualKey, bool shift) {
    for (const PcKey& row : kPcKeys) {
        if (row.vk != virtualKey || row.shift != (shift ? 1 : 0)) continue;
        // An auto-repeated press queues the press again.
        QueueKey(row.keyId, 1);
        // One entry for each PC key that is down, so auto-repeat adds none and one release is
        // queued at the end. Scan codes identify the key when the platform gives them; 0 means
        // unknown, and then the virtual keys are compared.
        const bool known = std::any_of(held_.begin(), held_.end(), [&](const HeldKey& k) {
            return scanCode != 0 ? k.scanCode == scanCode : k.scanCode == 0 && k.virtualKey == virtualKey;
        });
        if (!known) held_.push_back({scanCode, virtualKey, row.keyId});
        ShowPcKey(row.keyId, true);
        return;
    }
}

// A release is matched with its press by the PC key's scan code: the
// symbol may have changed meanwhile (keypad 1 pressed as KP_1 and released
// as KP_End when NumLock changed, Shift pressed while the key is held).
// Without a scan code the virtual key matches.
void PhoneView::PcKeyRelease(quint32 scanCode, int virtualKey) {
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const HeldKey& k) {
        return scanCode != 0 ? k.scanCode == scanCode : k.scanCode == 0 && k.virtualKey == virtualKey;
    });
    if (held == held_.end()) return;
    const int keyId = held->keyId;
    // The key id is copied out first, since erasing ends the life of the entry that held points
    // to.
    held_.erase(held);
    QueueKey(keyId, 0);
    ShowPcKey(keyId, false);
}

void PhoneView::ReleaseHeldKeys() {
    // Empties held_ before the releases are queued. A key release that still arrives later finds
    // no entry and queues nothing more.
    for (const HeldKey& key : std::exchange(held_, {})) {
        QueueKey(key.keyId, 0);
        ShowPcKey(key.keyId, false);
    }
    // A key held with the mouse: its release may never come to this window.
    if (current_ >= 0 && keys_[static_cast<std::size_t>(current_)].state == 2) {
        Key& key = keys_[static_cast<std::size_t>(current_)];
        {
            PaintGuard paint;
            key.state = 0;
            if (paint.ok) PaintKey(current_, true);
        }
        QueueKey(key.keyId, 0);
        // With state 0 and no current key, a mouse release that does arrive later does not queue a
        // second release.
        current_ = -1;
    }
}

void PhoneView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    ViewEntryGuard guard;
    if (!guard) return;
    // Keys released while the window does not have the focus never reach it.
    ReleaseHeldKeys();
}

void PhoneView::keyPressEvent(QKeyEvent* event) {
    ViewEntryGuard guard;
    if (!guard) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A virtual key of 0 has no phone key. The text below is handled in either case, so keypad 1
    // sends both key id 1 and the character '1'.
    if (const int vk = VirtualKey(event)) PcKeyPress(event->nativeScanCode(), vk, shift);
    const QString text = event->text();
    if (text.size() == 1) {
        const int c = text.at(0).unicode();
        // Printable ASCII only, so Enter and Backspace stay plain keys. 'A' (65) is sent as
        // 0xA041, press and release together, since no later event is needed to end a character.
        if (c >= 32 && c <= 126) {
            QueueChar(0xA000 + c, 1);
            QueueChar(0xA000 + c, 0);
        }
    }
}

void PhoneView::keyReleaseEvent(QKeyEvent* event) {
    ViewEntryGuard guard;
    // Auto-repeat can send releases while the key is still down; taking one would let the phone
    // key go too early.
    if (!guard || event->isAutoRepeat()) return;
    PcKeyRelease(event->nativeScanCode(), VirtualKey(event));
}

void PhoneView::wheelEvent(QWheelEvent* event) {
    ViewEntryGuard guard;
    if (!guard) return;
    // Adds up the travel, because fine wheels and touchpads send small steps: four events of 30
    // make one key press. A notch of an ordinary wheel is 120.
    g_wheelSum += event->angleDelta().y();
    int entry = -1;
    if (g_wheelSum >= 120) entry = 2;
    else if (g_wheelSum <= -120) entry = 3;
    if (entry < 0) return;
    // The rest is dropped, so one event of 360 gives one press, not three.
    g_wheelSum = 0;
    Key& key = keys_[static_cast<std::size_t>(entry)];
    // Put back afterwards, so a key that was highlighted or held keeps its look.
    const int previous = key.state;
    QueueKey(key.keyId, 1);
    {
        PaintGuard paint;
        key.state = 3;
        if (paint.ok) PaintKey(entry, true);
    }
    // The phone key is down for 200 ms. g_paint is free meanwhile, so frames from the runtime can
    // still be drawn into the back buffer.
    std::this_thread::sleep_for(200ms);
    {
        PaintGuard paint;
        key.state = previous;
        if (paint.ok) PaintKey(entry, true);
    }
    QueueKey(key.keyId, 0);
}

int PhoneView::ShowSettings() { return sheet_->Show(); }

void PhoneView::OnOpen() {
    ViewEntryGuard guard;
    if (!guard) return;
    UINavigateOpen(this, [] { return !g_closing.load(); });
}

void PhoneView::ToggleStatusWindow() {
    if (status_) status_->Toggle(statusAction_);
}

void PhoneView::ToggleDiagnostics() {
    if (!diagnosticsAction_) return;
    // Qt has already switched the checkable action when its handler runs, so this is the new state
    // and not the one before the click.
    const bool nowOn = diagnosticsAction_->isChecked();
    CUIApp_RegistryWrite("DiagnosticsWindow", nowOn ? "On" : "Off");
    Notify_Debug_View(nowOn ? 1 : 0);
}

void PhoneView::DiagnosticsMenuCheck(bool shown) {
    // setChecked does not trigger the action, so ToggleDiagnostics is not called back and the
    // setting is not written again.
    if (diagnosticsAction_) diagnosticsAction_->setChecked(shown);
}

void PhoneView::StatusItemUpdate(int item, int value) {
    if (status_) status_->ItemUpdate(item, value);
}
void PhoneView::StatusNumberSet(int item, int number) {
    if (status_) status_->NumberSet(item, number);
}

// Runs once, on the window's thread, from the task that the first DisplayInit posts. The menu's
// tick is set by hand because Notify_Debug_View is called here without the menu.
void PhoneView::StartStatus() {
    if (status_) status_->Start(statusAction_);
    if (CUIApp_RegistryRead("DiagnosticsWindow", "On") == "On") {
        DiagnosticsMenuCheck(true);
        Notify_Debug_View(1);
    }
}
