// A MIDlet's HTTP GETs of 64 KiB per second through the phone's own HTTP
// stack (HttpConnection, the connection natives, the Java content loader,
// the HTTP loader delegate, the HTTP server, the socket server) beside the
// same GET made straight through an HTTP loader delegate from the same phone
// task, in the same run, against one server on 127.0.0.1. Items per second
// are GETs; the ratio of the two is what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "SimBrowserManager.h"
#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "SimStatusCounters.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "conn_client_task.h"
#include "fs.h"
#include "group_starter.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "cm_group.h"
#include "jam.h"
#include "jam_jad.h"
#include "jam_memory.h"
#include "java_api_ops.h"
#include "java_display.h"
#include "kvm_port.h"
#include "loopback_script_server.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "tasks.h"
#include "ui_natives.h"
#include "wap_conn_script.h"
#include "zn.h"

namespace {

namespace fsys = std::filesystem;

// 64 KiB of the letters a to z over and over: byte 25 is 'z', byte 26 is 'a' again. The MIDlet's
// source holds the length as the literal 65536, so the two have to change together; LoaderEvent
// takes it from here.
const std::string kBody = [] {
    std::string b(65536, 0);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
    return b;
}();
// Both benchmarks use this count, so that their times per iteration can be divided by each other.
constexpr int kGets = 8;  // GETs per iteration
constexpr int kWaitMs = 120000;

// ---- The server ----

loader_test::ScriptServer g_server;
// Zero until StartPhoneOnce has started the server; Url is of use only after that.
std::uint16_t g_port = 0;

// no-store keeps the answer out of caches, so that each GET fetches the body from the server
// again. Content-Length marks the end of the body without the connection having to close. The
// request is not looked at: whatever the path, the answer is the same.
std::string Answer(const loader_test::Request&) {
    return "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
}

std::string Url() { return "http://127.0.0.1:" + std::to_string(g_port) + "/big"; }

// ---- The MIDlet: GETs one after the other, each read to its end ----

const char* const kMidlet = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Gets extends MIDlet implements Runnable {
    protected void startApp() { new Thread(this).start(); }
    protected void pauseApp() {}
    protected void destroyApp(boolean unconditional) {}

    public void run() {
        String url = getAppProperty("Url");
        byte[] buffer = new byte[4096];
        try {
            for (;;) {
                HttpConnection c = (HttpConnection) Connector.open(url);
                InputStream in = c.openInputStream();
                int total = 0;
                for (int n; (n = in.read(buffer, 0, buffer.length)) > 0;) total += n;
                int code = c.getResponseCode();
                c.close();
                if (code != 200 || total != 65536) {
                    System.out.println("gets got " + code + " with " + total + " bytes");
                    break;
                }
            }
        } catch (IOException e) {
            System.out.println("gets failed " + e);
        }
        notifyDestroyed();
    }
}
)";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The suite's JAR built by the JDK; empty on an error.
std::string BuildJar(const fsys::path& dir) {
    // An error here is not checked by itself: without the folder javac fails, and the empty result
    // tells the caller.
    std::error_code ec;
    fsys::create_directories(dir / "classes", ec);
    // The unnamed streams close at the end of their statements, so both files are on disk before
    // the tools run.
    std::ofstream(dir / "Gets.java") << kMidlet;
    std::ofstream(dir / "manifest.mf") << "MIDlet-Name: Gets\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                                       << "MIDlet-1: Gets, , Gets\n";
    const std::string jdk = JAVA_HTTP_BENCH_JDK;
    // The phone's class library takes the place of the JDK's own classes, so the source compiles
    // against the API the VM offers. The output is discarded; only the exit status is used.
    const std::string javac = jdk + "/javac -nowarn -Xlint:-options -source 7 -target 7 -bootclasspath " +
                              Quote(JAVA_HTTP_BENCH_CLASSLIB) + " -d " + Quote((dir / "classes").string()) + " " +
                              Quote((dir / "Gets.java").string()) + " > /dev/null 2>&1";
    const std::string jar = jdk + "/jar cfm " + Quote((dir / "s.jar").string()) + " " +
                            Quote((dir / "manifest.mf").string()) + " -C " + Quote((dir / "classes").string()) + " .";
    // The jar tool runs only after a good compile. An empty result does not stop the phone from
    // booting: the bare GETs need no MIDlet, and BM_GetsOfAMidlet checks for it.
    if (std::system(javac.c_str()) != 0 || std::system(jar.c_str()) != 0) return {};
    return ReadFile((dir / "s.jar").string());
}

// ---- The phone task: the loader client of the bare GETs and the VM ----

constexpr os_task_id kUi = 28;
// One task holds the VM, the loader client of the bare GETs and the scripted settings server, so
// both measurements share the same message loop and priority.
constexpr os_task_id kJavaTask = 29;
constexpr os_task_id kApplProt = 37;
constexpr os_timer_id kTick = 3;
constexpr os_timer_id kPortFlashTimer = 160;  // the port's; its expiry only wakes the task
// The word GroupsDone sends to the Java task; g_client is started with the same value to know it
// by.
constexpr SimWord kGroupsDone = 1000;
constexpr std::uint16_t kWapConnObject = 0x3C;
constexpr os_timer_id kClientTimers = 136;
loader_test::ConnClientTask g_client("BenchJavaHttp", "BENCH_JAVA_HTTP", kClientTimers);

// Laid out as an object of the phone's class system, with the class pointer first. The single
// instance is static, so nothing here allocates or frees it.
struct Loader {
    const OocClass* cls;
    HTTPLoaderDelegate* delegate;
    int answered;
    bool bad;
};
// Counts an answer whether it is good or bad, since BareGets waits for the count to move and would
// hang on an uncounted one. The length is checked before the response is freed, which is this
// handler's duty.
OocWord LoaderEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    auto* l = static_cast<Loader*>(o);
    if (id == PM_HTTPDELEGATE_LOAD_RESP) {
        auto* r = ooc_as<HTTP_Delegate_Response>(a1);
        if (a3 != 1 || !r || r->bodyLength != kBody.size()) l->bad = true;
        http_delegate_response_free(r);
        ++l->answered;
    }
    return 0;
}
// The handler is entered under OOC_DEFAULT and not under one event, which is why it tests the id
// itself. The empty entry closes the table.
const OocEvent kLoaderEvents[] = {{OOC_DEFAULT, LoaderEvent}, {0, nullptr}};
const OocClass kLoaderClass = {&kLoaderClass, &Object_Class, kLoaderEvents, 1, sizeof(Loader), "BenchJavaLoader"};
Loader g_loader{&kLoaderClass, nullptr, 0, false};

// The MIDlet runs without the Java server: the natives' state wait sees a
// running suite.
bool StateWait(JavaApiCallback, void*, int* state) {
    if (state) *state = 2;
    return false;
}
// Filled by position: StateWait has to stay in the second slot.
const eldric_ui::JavaApiOps kOps = {nullptr, StateWait, nullptr, nullptr, nullptr, nullptr};

enum Command { kNone, kStartMidlet, kStopMidlet, kBareGets };
std::atomic<int> g_command{kNone};
host::Semaphore g_done(0, 1);
// Posted once, when the Java task has finished its set-up and is about to enter its loop.
host::Semaphore g_ready(0, 1);
// The responses count that ends a wait; 0 none. The MIDlet's first GET is
// armed by the Java task when it has started the MIDlet, so that the end of
// the MIDlet before never ends that wait.
std::atomic<std::int32_t> g_target{0};
std::atomic<bool> g_ended{false};
// Set by a bad answer, a suite that does not install or a MIDlet that does not start. It stays set
// until BM_GetsOfAMidlet clears it, and while set it ends a wait for responses.
std::atomic<bool> g_failed{false};
bool g_stopping = false;  // a stop was taken and waits for the MIDlet's end (Java task only)
std::string g_jar;
std::uint16_t g_app = 0;

// The Java response counter, read by both threads. Waits use it relative to its present value, so
// it need not be reset between MIDlets.
std::int32_t Responses() { return SimCounterGet(SimCounterSet::Java, 1); }

// Both kinds of exit record are freed here, but only JAM_NOTIFY_ENDED marks the end; the loop in
// JavaTask then lets go of the MIDlet.
bool Sink(std::uint16_t, int type, void* record) {
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(static_cast<JamExitRecord*>(record));
        if (type == JAM_NOTIFY_ENDED) g_ended = true;
        return true;
    }
    os_block_dealloc(record);
    return true;
}

// The server's port is known only at run time, so the address reaches the MIDlet as the JAD
// property Url, which it reads with getAppProperty.
void StartMidlet() {
    const std::string jad = "MIDlet-Name: Gets\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\nMIDlet-Jar-URL: s.jar\n"
                            "MIDlet-Jar-Size: " + std::to_string(g_jar.size()) + "\nUrl: " + Url() + "\n";
    const std::uint32_t suite =
        jam_suite_install(FS_APPLICATIONS, reinterpret_cast<const std::uint8_t*>(jad.data()),
                          static_cast<std::uint32_t>(jad.size()), reinterpret_cast<const std::uint8_t*>(g_jar.data()),
                          static_cast<std::uint32_t>(g_jar.size()));
    if (suite == JAM_NO_SUITE) {
        g_failed = true;
        return;
    }
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    // The folder comes first, as the descriptor changed below is looked up through this source.
    // Both steps have to precede jam_midlet_start, which is given the source.
    source->ops->SetFolder(source, suite);
    // Its net access allowed: the loads go out without a consent query.
    java_header_set_fields(source->ops->FindFile(source, SIM_CLASS_PATH_FIND_DESCRIPTOR), 0, 0, 2, 0);
    int result = 0;
    g_ended = false;
    g_app = jam_midlet_start(source, 500, "", &result);
    if (!g_app || !jam_midlet_start_event(g_app, JAVA_DISPLAY_HANDLE)) g_failed = true;
}

// Offers a message first to the VM's timers and, when they do not take it, to the loader client.
// The local queue is drained in both cases, because either may have left work on it.
void Handle(SimWord w) {
    if (w == OS_TIMER_MSG_BASE + kTick || w == OS_TIMER_MSG_BASE + kPortFlashTimer) return;  // wake-ups only
    if (!jam_java_timer_expired(w)) g_client.Handle(w);
    CM_ComMgr_DrainLocalQueue();
}

// Runs the GETs one after the other, as the MIDlet does. It is called from inside the loop of
// JavaTask and pumps the messages itself, so no VM slice runs until the last answer is in.
void BareGets() {
    const std::string url = Url();
    for (int i = 0; i < kGets; ++i) {
        HTTP_Delegate_LoadRecord r{};
        r.url = HTTP_Str_Dup(url.c_str());
        r.loadType = 3;  // to the server, as the MIDlet's loads go
        std::uint32_t id = 0;
        // Read before the send, so that an answer given during the send or the drain is noticed
        // and the loop below does not wait for another.
        const int before = g_loader.answered;
        ooc_send(g_loader.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), static_cast<SimWord>(i + 1), ooc_ptr(&id));
        // The copy made for this request is released as soon as the send returns, with the
        // allocator it came from.
        HTTP_Mem_Free(&r.url);
        // Has to come before the first blocking receive: work left on the local queue sends no
        // message that would wake the task.
        CM_ComMgr_DrainLocalQueue();
        while (g_loader.answered == before) Handle(os_msg_receive());
    }
    if (g_loader.bad) g_failed = true;
}

// Sets up the client, the scripted connection settings, the Java side and the loader delegate, in
// this order, and then serves messages and commands for good. StartPhoneOnce sets the
// configuration it needs before the kernel boots.
void JavaTask() {
    pmm_init();
    g_client.Start(kGroupsDone);
    wap_conn_script_create(kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));
    WapConnScript script;
    script.activeSet = 2;
    script.set.bearer = 3;
    script.set.text = "internet";
    wap_conn_script_answers(script);
    fs_content_preload();
    jam_mem_init(JAM_MEM_LIMIT);
    kvm_port_natives_source_set(eldric_ui_natives_add);
    jam_notify_sink_set(Sink);
    eldric_ui::java_api_ops_set(&kOps);
    SimPaintDelaySet(0);
    java_display_test_open(JAVA_ZONE{0, 0, 128, 128});
    // Taken from the HTTP heap and handed to the delegate; nothing here frees it afterwards.
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    *settings = HTTP_Delegate_ClientSettings{};
    settings->wordB = 255;
    g_loader.delegate = http_delegate_new(&g_loader, settings);
    g_ready.post();
    for (;;) {
        if (os_msg_count_read() == 0) jam_run_vm_slice();
        const std::int32_t target = g_target.load();
        // The target is nonzero only while the benchmark waits for MIDlet responses; bare GETs and
        // stops post g_done themselves. An end or a failure also releases the wait, and the
        // benchmark reads the flags to tell which it was.
        if (target && (Responses() >= target || g_ended || g_failed)) {
            // Cleared before the post, since the woken benchmark thread may store the next target
            // at once.
            g_target.store(0);
            g_done.post();
        }
        if (g_ended && g_app) {
            jam_midlet_exit(&g_app);
            g_app = 0;
            if (g_stopping) {
                g_stopping = false;
                g_done.post();
            }
        }
        // While the port is not started, the tick makes sure that the receive below returns and
        // the loop gets to another slice.
        if (!kvm_port_started()) os_timer_start(kTick, 1);
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            Handle(w);
            continue;
        }
        switch (g_command.load()) {
            case kStartMidlet:
                StartMidlet();
                // A failed start is answered at once. A good one is answered by the check above
                // after one more response: with the counter at 16, the target is 17.
                if (g_failed) {
                    g_done.post();
                } else {
                    g_target.store(Responses() + 1);
                }
                break;
            case kStopMidlet:
                if (g_app) {
                    // The answer waits until jam_midlet_exit has run, so the next start finds
                    // g_app zero. Without a MIDlet there is no end to wait for and the post comes
                    // at once.
                    g_stopping = true;
                    std::int32_t timeout = 500;
                    jam_key_event(g_app, 6, &timeout);
                } else {
                    g_done.post();
                }
                break;
            case kBareGets:
                BareGets();
                g_done.post();
                break;
            default: break;
        }
    }
}

// The request interrupt is in place before any of the four tasks is resumed.
void Idle() {
    bench::RequestInterruptInstall();
    for (os_task_id id : {kJavaTask, kUi, kApplProt, CM_MTC_TASK}) os_task_resume(id);
    os_idle_loop();
}

const std::uint32_t kGroups[] = {17, 18, 31};
void GroupsDone(const int*, unsigned) { os_msg_send_no_wait(kJavaTask, kGroupsDone); }
int NoOther(SimWord) { return 0; }

// One task id for each object number, 320 in all; kWapConnObject has to stay below that.
std::uint8_t g_objects[0x140];

// A single slot holds the command, so the next one may go out only after this one was answered. On
// a timeout the target is dropped, so that a late response does not end a later wait.
bool Send(int command) {
    g_command.store(command);
    bench::Request(kJavaTask);
    if (g_done.wait(kWaitMs)) return true;
    g_target.store(0);
    return false;
}

void StartPhoneOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const fsys::path dir = fsys::path(JAVA_HTTP_BENCH_DATA);
        std::error_code ec;
        fsys::remove_all(dir, ec);
        fsys::create_directories(dir / "pmm", ec);
        g_jar = BuildJar(dir / "suite");
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, (dir / "pmm").c_str(), 0);
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        // Each object first gets its ordinary task from zn_object_task, then the one served by the
        // script is moved to the Java task. The table is a global because it stays in use after
        // this block.
        for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        g_objects[kWapConnObject] = kJavaTask;  // the scripted settings server
        zn_object_table_use(g_objects, sizeof g_objects);
        group_starter_configure({kGroups, 3, GroupsDone, NoOther});
        g_server.handler = Answer;
        g_server.Start();
        // Read after the server has started and before the kernel boots, so the Java task finds it
        // set.
        g_port = g_server.port;
        bench::StartKernelOnce(262144, 32, [](bench::KernelTables& t) {
            t.task(kUi, "UI_TASK", UI_TASK_entry, 10);
            t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12);
            t.task(kJavaTask, "BENCH_JAVA_HTTP", JavaTask, 14);
            t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20);
            t.task(OS_IDLE_TASK, "OS_IDLE_TASK", Idle, 255);
            // Sets only owner and flags and leaves the other fields as the table has them. A timer
            // without an owner here would not reach the loop of its task.
            const auto own = [&t](os_timer_id id, os_task_id owner) {
                t.timer(id).owner = owner;
                t.timer(id).flags = OS_TIMER_FLAG_MESSAGE;
            };
            for (os_timer_id id = 112; id <= 128; ++id) own(id, kUi);
            own(134, kApplProt);
            own(kClientTimers, kJavaTask);
            own(kTick, kJavaTask);
            own(kPortFlashTimer, kJavaTask);
            for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot)
                own(static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot), kJavaTask);
            t.sems[2] = {1, 0};
            t.sems[3] = {1, 0};
        });
        // Holds back the first benchmark until the delegate exists and the Java task can take
        // commands.
        g_ready.wait();
    });
}

// Seconds for one iteration of bare GETs; zero until that benchmark has run.
double g_bare_seconds = 0;

void BM_GetsThroughTheLoaderDelegate(benchmark::State& state) {
    StartPhoneOnce();
    // Untimed, so that opening the connection is not in the figures. If a GET fails here, g_failed
    // stays set and the first timed round reports it.
    Send(kBareGets);  // opens the connection
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!Send(kBareGets) || g_failed) {
            state.SkipWithError("a GET failed");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kGets);
    state.SetLabel("items = GETs of 64 KiB");
    if (state.iterations()) g_bare_seconds = total / static_cast<double>(state.iterations());
}

// Counter midlet_cost: how many times the bare GET's time the MIDlet's takes.
void BM_GetsOfAMidlet(benchmark::State& state) {
    StartPhoneOnce();
    if (g_jar.empty()) {
        state.SkipWithError("the MIDlet does not compile");
        return;
    }
    // A failure left by the bare GETs would otherwise end this benchmark before its first
    // response.
    g_failed = false;
    if (!Send(kStartMidlet) || g_failed || g_ended) {
        state.SkipWithError("the MIDlet's first GET does not come");
        Send(kStopMidlet);
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The MIDlet runs on without a command; moving the target is enough. From 17 responses the
        // wait ends at 25 or a little later, and the next one counts on from there.
        g_target.store(Responses() + kGets);
        if (!g_done.wait(kWaitMs) || g_ended || g_failed) {
            g_target.store(0);
            state.SkipWithError("the MIDlet stopped getting");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Send(kStopMidlet);
    state.SetItemsProcessed(state.iterations() * kGets);
    state.SetLabel("items = GETs of 64 KiB");
    // Left out when the bare benchmark has not run. For example 0.6 s over 3 iterations is 0.2 s
    // each, and beside 0.05 s for the bare GETs the cost is 4.
    if (state.iterations() && g_bare_seconds > 0)
        state.counters["midlet_cost"] = total / static_cast<double>(state.iterations()) / g_bare_seconds;
}

// Registered first so that g_bare_seconds is there for the MIDlet's ratio. Real time is used
// because the work is done on the phone's tasks while the benchmark's own thread sleeps.
BENCHMARK(BM_GetsThroughTheLoaderDelegate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetsOfAMidlet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
