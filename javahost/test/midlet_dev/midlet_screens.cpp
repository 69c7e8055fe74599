// A MIDlet's screens as the user sees them: a suite compiled and packed by
// the JDK at test time, opened from the host as a bare JAR, shows a Form
// with a title and two commands (the title over the Java area, the
// commands' labels on the soft keys), and its left soft key brings a Canvas
// with two commands (their labels under the canvas). While the canvas
// shows, the MIDP status window's KVM heap figures (status items 11 to 13)
// show the heap the MIDlet holds; its right soft key ends it, back at idle.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "SimStatusCounters.h"
#include "UIApp.h"
#include "host_probe.h"
#include "midlet_dev/midlet_dev.h"

extern char** environ;

namespace midlet_dev {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The MIDlet: a Form titled "Screens" with "Next" (left soft key) and
// "Quit" (right); "Next" shows a Canvas with "Back" and "Stop". It keeps
// 8 KB of its own while it runs, so that the heap it holds shows.
constexpr const char* kSource = R"(import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class Screens extends MIDlet implements CommandListener {
    private final Command next = new Command("Next", Command.SCREEN, 1);
    private final Command quit = new Command("Quit", Command.EXIT, 2);
    private final Command back = new Command("Back", Command.BACK, 1);
    private final Command stop = new Command("Stop", Command.STOP, 2);
    private Form form;
    private Canvas canvas;
    private byte[][] kept;

    protected void startApp() {
        if (form != null) {
            return;
        }
        kept = new byte[8][1024];
        form = new Form("Screens");
        form.append("A form with a title and two commands.");
        form.addCommand(next);
        form.addCommand(quit);
        form.setCommandListener(this);
        canvas = new Canvas() {
            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
                g.setColor(0x0000C0);
                g.fillRect(8, 8, getWidth() - 16, 24);
                g.setColor(0xC00000);
                g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);
            }
        };
        canvas.addCommand(back);
        canvas.addCommand(stop);
        canvas.setCommandListener(this);
        Display.getDisplay(this).setCurrent(form);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    public void commandAction(Command c, Displayable d) {
        if (c == next) {
            Display.getDisplay(this).setCurrent(canvas);
        } else if (c == back) {
            Display.getDisplay(this).setCurrent(form);
        } else {
            kept = null;
            notifyDestroyed();
        }
    }
}
)";

constexpr const char* kManifest =
    "MIDlet-Name: Screens\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-1: Screens, , Screens\n"
    "MicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n";

// Runs `args` (the program first, no shell) and waits at most two minutes
// for it; true when it ended with status 0.
bool Run(std::ostringstream& problems, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        problems << "could not start " << args[0] << "\n";
        return false;
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 || std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            problems << args[0] << " did not end within two minutes\n";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the child, not synchronising the phone
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problems << args[0] << " failed (status " << status << ")\n";
        return false;
    }
    return true;
}

// The suite compiled against the phone's class library and packed with its
// manifest: the JAR's path in `dir`, empty when a step failed.
std::string PackSuite(std::ostringstream& problems, const std::string& dir) {
    const std::string jdk = Env("R740_JDK_BIN"), classlib = Env("R740_CLASSLIB_DIR");
    if (jdk.empty() || classlib.empty()) {
        problems << "R740_JDK_BIN or R740_CLASSLIB_DIR is not set\n";
        return "";
    }
    std::filesystem::create_directories(dir + "/classes");
    std::ofstream(dir + "/Screens.java") << kSource;
    std::ofstream(dir + "/m.mf") << kManifest;
    if (!Run(problems, {jdk + "/javac", "-nowarn", "-Xlint:-options", "-source", "7", "-target", "7",
                        "-bootclasspath", classlib, "-d", dir + "/classes", dir + "/Screens.java"}))
        return "";
    const std::string jar = dir + "/screens.jar";
    if (!Run(problems, {jdk + "/jar", "cfm", jar, dir + "/m.mf", "-C", dir + "/classes", "."})) return "";
    return jar;
}

// The window's part of the window services while the check runs: it keeps
// the status items the MIDP status window shows and passes every call on to
// the view that was there before.
class StatusItems : public UIView {
public:
    void Before(UIView* before) { before_ = before; }
    void VibrationSet(int on) override {
        if (UIView* b = before_.load()) b->VibrationSet(on);
    }
    void StatusNumberSet(int item, int number) override {
        if (UIView* b = before_.load()) b->StatusNumberSet(item, number);
    }
    void StatusItemUpdate(int item, int value) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            items_[item] = value;
        }
        changed_.notify_all();
        if (UIView* b = before_.load()) b->StatusItemUpdate(item, value);
    }
    void DisplayInit(int width, int height) override {
        if (UIView* b = before_.load()) b->DisplayInit(width, height);
    }
    void DisplayFrame(const void* frame, float light) override {
        if (UIView* b = before_.load()) b->DisplayFrame(frame, light);
    }
    int ShowSettings() override {
        UIView* b = before_.load();
        return b ? b->ShowSettings() : 0;
    }
    void SettingsPagesRefresh() override {
        if (UIView* b = before_.load()) b->SettingsPagesRefresh();
    }
    void DiagnosticsMenuCheck(bool shown) override {
        if (UIView* b = before_.load()) b->DiagnosticsMenuCheck(shown);
    }
    int InstanceIdSet(std::int64_t id) override {
        UIView* b = before_.load();
        return b ? b->InstanceIdSet(id) : 0;
    }

    // The KVM heap figures as the window shows them (-1 for an item not
    // shown).
    struct Heap {
        int size, free, used;
    };
    // Whether the heap figures come to show at least `used` bytes in use
    // (with a size and free bytes they add up to) within `ms`; `shown` gets
    // the figures as they were then, or at the end of the wait.
    bool HeapUsedReaches(int used, int ms, Heap& shown) {
        std::unique_lock<std::mutex> lock(lock_);
        const auto item = [&](int id) {
            const auto it = items_.find(id);
            return it == items_.end() ? -1 : it->second;
        };
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            shown = {item(SIM_ITEM_JAVA_HEAP_SIZE), item(SIM_ITEM_JAVA_HEAP_FREE), item(SIM_ITEM_JAVA_HEAP_USED)};
            return shown.used >= used && shown.size > 0 && shown.free >= 0 && shown.free + shown.used == shown.size;
        });
    }

private:
    std::atomic<UIView*> before_{nullptr};
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, int> items_;
};

// The MIDlet holds 8 KB of arrays of its own besides its classes and
// screens: the heap in use is at least that while it runs.
constexpr int kHeldBytes = 8 * 1024;

void HeapShown(std::ostringstream& problems, StatusItems& items) {
    StatusItems::Heap heap{-1, -1, -1};
    if (!items.HeapUsedReaches(kHeldBytes, kWaitMs, heap)) {
        problems << "MIDP status while the MIDlet runs: KVM heap used " << heap.used << " (size " << heap.size
                 << ", free " << heap.free << "), not the " << kHeldBytes
                 << " bytes or more the MIDlet holds with a size and free bytes that add up\n";
        return;
    }
    std::printf("MIDP status while the canvas shows: KVM heap size %d, used %d, free %d\n", heap.size, heap.used,
                heap.free);
}

}  // namespace

void CheckScreens(std::ostringstream& problems) {
    char dir_template[] = "/tmp/r740-screens-XXXXXX";
    const char* made = ::mkdtemp(dir_template);
    if (!made) {
        problems << "no folder for the screens suite\n";
        return;
    }
    const std::string dir = made;
    const std::string jar = PackSuite(problems, dir);
    if (jar.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return;
    }

    // The view stays for the process: a phone task may still be inside it
    // when the one before comes back.
    static StatusItems items;
    UIView* before = CUIApp_GetView();
    items.Before(before);
    CUIApp_SetView(&items);

    // The Form: its title above the Java area, "Next" and "Quit" on the
    // soft keys.
    bool quit = false;
    host_probe::Load(problems, "file://" + jar);
    if (Shows(problems, "screens_form.png")) {
        // "Next": the Canvas, with "Back" and "Stop" under it.
        host_probe::Press(host_probe::kKeyLeftSoft);
        if (Shows(problems, "screens_canvas.png")) HeapShown(problems, items);
        // "Back" brings the Form again; its "Quit" ends the MIDlet.
        host_probe::Press(host_probe::kKeyLeftSoft);
        if (Shows(problems, "screens_form.png")) {
            host_probe::Press(host_probe::kKeyRightSoft);
            quit = true;
        }
    }
    // Back at idle (the End key ends the MIDlet when it was not quit).
    if (!quit) host_probe::Press(host_probe::kKeyEnd);
    const std::string registered = Env("R740_MIDLET_DEV_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    if (slash != std::string::npos)
        host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);

    CUIApp_SetView(before);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace midlet_dev
