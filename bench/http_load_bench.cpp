// Whole page loads through the HTTP loader delegate on running phone tasks:
// 100 loads of one page answered from the cache beside the same loads
// answered by a server on 127.0.0.1, in the same run. Items per second are
// loads; the ratio of the two is what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "group_starter.h"
#include "SimBrowserManager.h"
#include "SimConfig.h"
#include "SimulationStart.h"
#include "wap_conn_script.h"
#include "bench_kernel_tables.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "conn_client_task.h"
#include "http_delegate.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "loopback_script_server.h"
#include "pmm.h"
#include "simulation_ext_if.h"
#include "tasks.h"
#include "zn.h"

namespace {

constexpr int kLoads = 100;  // loads of one page per iteration
const std::string kBody(4096, 'b');

// ---- The server: the same body, to be kept a day or not at all ----

loader_test::ScriptServer g_server;
std::uint16_t g_port = 0;

std::string Answer(const loader_test::Request& r) {
    // Freshness counts from the Date a response carries.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return std::string("HTTP/1.1 200 OK\r\nDate: ") + date +
           "\r\nCache-Control: " + (r.path == "/cached" ? "max-age=86400" : "no-store") +
           "\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
}

void StartServer() {
    g_server.handler = Answer;
    g_server.Start();
    g_port = g_server.port;
}

// ---- The client task: a loader client that loads on request ----

constexpr os_task_id kUi = 28;
constexpr os_task_id kClientTask = 29;
constexpr os_task_id kApplProt = 37;
constexpr SimWord kGroupsDone = 1000;
constexpr std::uint16_t kWapConnObject = 0x3C;

constexpr os_timer_id kClientTimers = 136;
loader_test::ConnClientTask g_client("BenchLoadClient", "BENCH_CLIENT", kClientTimers);

// The loader client: counts the answers of its loads.
struct Loader {
    const OocClass* cls;
    HTTPLoaderDelegate* delegate;
    int answered;
    bool bad;
};
OocWord LoaderEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    auto* l = static_cast<Loader*>(o);
    if (id == PM_HTTPDELEGATE_LOAD_RESP) {
        auto* r = ooc_as<HTTP_Delegate_Response>(a1);
        if (a3 != 1 || r->bodyLength != kBody.size()) l->bad = true;
        http_delegate_response_free(r);
        ++l->answered;
    }
    return 0;
}
const OocEvent kLoaderEvents[] = {{OOC_DEFAULT, LoaderEvent}, {0, nullptr}};
const OocClass kLoaderClass = {&kLoaderClass, &Object_Class, kLoaderEvents, 1, sizeof(Loader), "BenchLoader"};
Loader g_loader{&kLoaderClass, nullptr, 0, false};

std::atomic<const char*> g_path{nullptr};
host::Semaphore g_done(0, 1);
host::Semaphore g_ready(0, 1);  // the client's loop runs and its interrupt is there
std::atomic<bool> g_failed{false};

void Handle(SimWord w) {
    g_client.Handle(w);
    CM_ComMgr_DrainLocalQueue();
}

void LoadAll(const char* path) {
    const std::string url = "http://127.0.0.1:" + std::to_string(g_port) + path;
    for (int i = 0; i < kLoads; ++i) {
        HTTP_Delegate_LoadRecord r{};
        r.url = HTTP_Str_Dup(url.c_str());
        std::uint32_t id = 0;
        const int before = g_loader.answered;
        ooc_send(g_loader.delegate, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), static_cast<SimWord>(i + 1), ooc_ptr(&id));
        CM_ComMgr_DrainLocalQueue();
        while (g_loader.answered == before) Handle(os_msg_receive());
    }
}

const std::uint32_t kGroups[] = {17, 18, 31};
void GroupsDone(const int*, unsigned) { os_msg_send_no_wait(kClientTask, kGroupsDone); }
int NoOther(SimWord) { return 0; }

void ClientTask() {
    pmm_init();  // before the loader's stores start, as the idle task does on the phone
    g_client.Start(kGroupsDone);
    wap_conn_script_create(kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));
    WapConnScript script;
    script.activeSet = 2;
    script.set.bearer = 3;
    script.set.text = "internet";
    wap_conn_script_answers(script);
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    *settings = HTTP_Delegate_ClientSettings{0x1234, 0, 255, 0, 0, 1, 0, 1, 0, 1, 4};
    g_loader.delegate = http_delegate_new(&g_loader, settings);
    g_ready.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w != bench::kRequestWord) {
            Handle(w);
            continue;
        }
        LoadAll(g_path.load());
        if (g_loader.bad) g_failed = true;
        g_done.post();
    }
}

void Idle() {
    bench::RequestInterruptInstall();
    for (os_task_id id : {kClientTask, kUi, kApplProt, CM_MTC_TASK}) os_task_resume(id);
    os_idle_loop();
}

std::uint8_t g_objects[0x140];

void StartPhoneOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-load-bench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        SimBrowserManagerGet()->SetProperty("WapIsCacheEnabled", "true");
        for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
        g_objects[kWapConnObject] = kClientTask;  // the scripted settings server
        zn_object_table_use(g_objects, sizeof g_objects);
        group_starter_configure({kGroups, 3, GroupsDone, NoOther});
        StartServer();
        bench::StartKernelOnce(65536, 32, [](bench::KernelTables& t) {
            t.task(kUi, "UI_TASK", UI_TASK_entry, 10);
            t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12);
            t.task(kClientTask, "BENCH_CLIENT", ClientTask, 14);
            t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20);
            t.task(OS_IDLE_TASK, "OS_IDLE_TASK", Idle, 255);
            const auto own = [&t](os_timer_id id, os_task_id owner) {
                t.timer(id).owner = owner;
                t.timer(id).flags = OS_TIMER_FLAG_MESSAGE;
            };
            for (os_timer_id id = 112; id <= 128; ++id) own(id, kUi);
            own(134, kApplProt);
            own(kClientTimers, kClientTask);
            t.sems[2] = {1, 0};
            t.sems[3] = {1, 0};
        });
        g_ready.wait();
        // One load of each fills the cache and opens the connection.
        for (const char* path : {"/cached", "/network"}) {
            g_path = path;
            bench::Request(kClientTask);
            g_done.wait();
        }
    });
}

// The seconds per iteration.
double Loads(benchmark::State& state, const char* path) {
    StartPhoneOnce();
    g_path = path;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::Request(kClientTask);
        g_done.wait();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (g_failed) state.SkipWithError("a load failed");
    state.SetItemsProcessed(state.iterations() * kLoads);
    state.SetLabel("items = loads of 4 KiB");
    return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

double g_cache_seconds = 0;

void BM_LoadsFromTheCache(benchmark::State& state) { g_cache_seconds = Loads(state, "/cached"); }
// Counter cache_speedup: how many times the cache's time the server's takes.
void BM_LoadsFromTheLoopbackServer(benchmark::State& state) {
    const double seconds = Loads(state, "/network");
    if (g_cache_seconds > 0) state.counters["cache_speedup"] = seconds / g_cache_seconds;
}

BENCHMARK(BM_LoadsFromTheCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadsFromTheLoopbackServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
