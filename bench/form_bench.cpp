// The library's screens: a 20-item Form laid out and painted per second
// (each frame a StringItem's text changes, so the form lays all its items
// out again and paints the zone) beside a Canvas that draws the same texts
// at the same places per second, in the same run. Both MIDlets run as suites
// of the application manager in the Java task's loop, as the Java server
// runs them, on the display bridge with the speed delay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "SimStatusCounters.h"
#include "bench_kernel_tables.h"
#include "fs.h"
#include "gdi.h"
#include "host/sync.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "java_display.h"
#include "kvm_port.h"
#include "language_pack.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "ui_natives.h"

namespace {

namespace fs = std::filesystem;

constexpr os_task_id kJavaTask = 2;
constexpr os_timer_id kTick = 3;
constexpr int kFramesPerIteration = 20;

// Mode "form": a Form of 20 StringItems; each frame changes the first
// item's text (a new layout of every item) once the last frame's paint is
// done (callSerially runs after the repaint event). Mode "canvas": a Canvas
// drawing the same 20 texts where the form shows them, each paint asking
// for the next.
const char kMidlet[] = R"(
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class FormBench extends MIDlet implements Runnable {
    static final int ITEMS = 20;
    private Display display;
    private StringItem first;
    private int frame;

    static String text(int i) {
        return "Item " + i + " of the form";
    }

    protected void startApp() {
        display = Display.getDisplay(this);
        if ("canvas".equals(getAppProperty("Mode"))) {
            display.setCurrent(new TextCanvas());
            return;
        }
        Form f = new Form(null);
        for (int i = 0; i < ITEMS; i++) {
            StringItem s = new StringItem(null, text(i));
            if (i == 0) first = s;
            f.append(s);
        }
        display.setCurrent(f);
        display.callSerially(this);
    }

    public void run() {
        frame++;
        first.setText((frame & 1) != 0 ? "Item 0 of the form!" : text(0));
        display.callSerially(this);
    }

    protected void pauseApp() {
    }
    protected void destroyApp(boolean unconditional) {
    }
}

class TextCanvas extends Canvas {
    protected void paint(Graphics g) {
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(0x000000);
        Font f = Font.getDefaultFont();
        g.setFont(f);
        int y = 1;
        for (int i = 0; i < FormBench.ITEMS; i++) {
            g.drawString(FormBench.text(i), 2, y, Graphics.TOP | Graphics.LEFT);
            y += f.getHeight() + 1;
        }
        repaint();
    }
}
)";

enum Command { kNone, kStartForm, kStartCanvas, kStop };

host::Semaphore g_done(0, 1);
std::atomic<int> g_command{kNone};
std::atomic<std::uint32_t> g_target{0};  // repaint count that ends a wait; 0 none
std::string g_error;
std::string g_jar;
std::uint16_t g_app = 0;
bool g_ended = false;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The MIDlet compiled against the class library and packed by the JDK.
bool BuildSuite() {
    const fs::path dir = fs::path(FORM_BENCH_DATA) / "suite";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "classes", ec);
    std::ofstream(dir / "FormBench.java") << kMidlet;
    std::ofstream(dir / "manifest.mf") << "MIDlet-Name: FormBench\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                          "MIDlet-1: FormBench, , FormBench\n";
    const std::string jdk = FORM_BENCH_JDK;
    const std::string javac = jdk + "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath " +
                              Quote(FORM_BENCH_CLASSLIB) + " -d " + Quote((dir / "classes").string()) + " " +
                              Quote((dir / "FormBench.java").string()) + " > /dev/null 2>&1";
    const std::string jar = jdk + "/jar cfm " + Quote((dir / "s.jar").string()) + " " +
                            Quote((dir / "manifest.mf").string()) + " -C " + Quote((dir / "classes").string()) + " .";
    if (std::system(javac.c_str()) != 0 || std::system(jar.c_str()) != 0) return false;
    std::ifstream in(dir / "s.jar", std::ios::binary);
    g_jar.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !g_jar.empty();
}

bool Sink(std::uint16_t, int type, void* record) {
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
        if (type == JAM_NOTIFY_ENDED) g_ended = true;
        return true;
    }
    // As the Java widget does: a layout change selects the zone and brings
    // the MIDlet to the foreground.
    if (type == JAM_NOTIFY_LAYOUT && record) {
        java_display_zone_select(JAVA_DISPLAY_HANDLE,
                                 static_cast<std::uint32_t>(static_cast<const JamUiRecord*>(record)->word[0]));
        std::int32_t none = 0;
        if (g_app) jam_key_event(g_app, 4, &none);
    }
    os_block_dealloc(record);
    return true;
}

void Start(bool canvas) {
    const std::string jad = std::string("MIDlet-Name: FormBench\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                        "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: ") +
                            std::to_string(g_jar.size()) + "\nMode: " + (canvas ? "canvas" : "form") + "\n";
    const std::uint32_t suite =
        jam_suite_install(FS_APPLICATIONS, reinterpret_cast<const std::uint8_t*>(jad.data()),
                          static_cast<std::uint32_t>(jad.size()), reinterpret_cast<const std::uint8_t*>(g_jar.data()),
                          static_cast<std::uint32_t>(g_jar.size()));
    if (suite == JAM_NO_SUITE) {
        g_error = "the suite does not install";
        return;
    }
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    source->ops->SetFolder(source, suite);
    int result = 0;
    g_ended = false;
    g_app = jam_midlet_start(source, 500, "", &result);
    if (!g_app || !jam_midlet_start_event(g_app, JAVA_DISPLAY_HANDLE)) g_error = "the suite does not start";
}

void JavaTask() {
    std::error_code ec;
    fs::remove_all(fs::path(FORM_BENCH_DATA) / "pmm", ec);
    fs::create_directories(fs::path(FORM_BENCH_DATA) / "pmm", ec);
    SimConfigSetProperty("rundir", R740_RUN_DIR "/");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, (fs::path(FORM_BENCH_DATA) / "pmm").c_str(), 0);
    pmm_init();
    fs_content_preload();
    jam_mem_init(JAM_MEM_LIMIT);
    kvm_port_natives_source_set(eldric_ui_natives_add);
    jam_notify_sink_set(Sink);
    SimPaintDelaySet(0);
    if (java_display_test_open(JAVA_ZONE{0, 0, 128, 128}) != JAVA_DISPLAY_HANDLE) g_error = "no display bridge";
    for (;;) {
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        const std::uint32_t target = g_target.load();
        if (target && java_display_repaint_count() >= target) {
            g_target.store(0);
            g_done.post();
        }
        if (g_ended && g_app) {
            jam_midlet_exit(&g_app);
            g_app = 0;
            if (g_command.load() == kStop) g_done.post();
        }
        if (!kvm_port_started()) os_timer_start(kTick, 1);
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            jam_java_timer_expired(w);
            continue;
        }
        switch (g_command.load()) {
        case kStartForm:
        case kStartCanvas:
            Start(g_command.load() == kStartCanvas);
            if (!g_error.empty()) {
                g_target.store(0);
                g_done.post();
            }
            break;
        case kStop:
            if (g_app) {
                std::int32_t timeout = 500;
                jam_key_event(g_app, 6, &timeout);
            } else {
                g_done.post();
            }
            break;
        default: break;
        }
    }
}

void IdleEntry() {
    bench::RequestInterruptInstall();
    os_task_resume(kJavaTask);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(262144, 8, [](bench::KernelTables& t) {
        t.task(kJavaTask, "JAVA_TASK", JavaTask, 60);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", IdleEntry, 255);
        t.timer(kTick) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + kTick};
        for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot) {
            const auto id = static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot);
            t.timer(id) = {OS_TIMER_FLAG_MESSAGE, kJavaTask, {0, 0}, OS_TIMER_MSG_BASE + id};
        }
    });
}

// A command to the Java task; with `frames`, the wait ends once that many
// repaints more are done. False when the answer does not come in time.
bool Send(int command, std::uint32_t frames = 0) {
    if (frames) g_target.store(java_display_repaint_count() + frames);
    g_command.store(command);
    bench::Request(kJavaTask);
    if (g_done.wait(60000)) return true;
    g_target.store(0);
    return false;
}

// False when the frames do not come within a generous bound.
bool WaitFrames(std::uint32_t frames) {
    g_target.store(java_display_repaint_count() + frames);
    if (g_done.wait(60000)) return true;
    g_target.store(0);
    return false;
}

void Midlet(benchmark::State& state, bool canvas) {
    StartKernelOnce();
    if (g_jar.empty() && !BuildSuite()) {
        state.SkipWithError("the MIDlet does not compile");
        return;
    }
    g_error.clear();
    // Until its first frame.
    if (!Send(canvas ? kStartCanvas : kStartForm, 1) || !g_error.empty()) {
        state.SkipWithError(g_error.empty() ? "the MIDlet shows no frame" : g_error.c_str());
        Send(kStop);
        return;
    }
    for (auto _ : state) {
        if (!WaitFrames(kFramesPerIteration)) {
            state.SkipWithError("the MIDlet stopped showing frames");
            break;
        }
    }
    Send(kStop);
    const double frames = static_cast<double>(state.iterations()) * kFramesPerIteration;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetLabel(canvas ? "items = frames: a Canvas drawing the 20 texts, refreshed"
                          : "items = frames: a 20-item Form laid out and painted, refreshed");
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The baseline first: the ratio of the two rates is the form's cost.
void BM_CanvasSameTexts(benchmark::State& state) { Midlet(state, true); }
void BM_FormLayoutAndPaint(benchmark::State& state) { Midlet(state, false); }
BENCHMARK(BM_CanvasSameTexts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormLayoutAndPaint)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
