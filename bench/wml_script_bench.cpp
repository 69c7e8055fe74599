// A WMLScript call from the WML user agent, on the browser's two tasks: the
// script proxy on the UI task starts the unit (run request 300), the engine
// on QN_WAE1_TASK runs it, and every request of the script and every pause
// is an rzx message through the dispatch table and back.
//
//   BM_GetVar_Messages      WMLBrowser.getVar calls per second; each call is
//                           two messages (200 to the user agent, 201 back)
//   BM_Loop10k_Messages     a loop of 10,000 instructions run through the
//                           script handler: it pauses every 400
//                           instructions and goes on after the user agent's
//                           continue answer (305, 306)
//   BM_Loop10k_EngineOnly   the same unit on the engine alone, in the same
//                           run: the interpreter resumed in place after
//                           each pause, no message sent
//
// Read BM_Loop10k_Messages against BM_Loop10k_EngineOnly as a ratio: what
// the handler's 25 round trips add to 10,000 instructions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Tessaly.h"
#include "bench_kernel_tables.h"
#include "browser_ui_loop.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/sync.h"
#include "os.h"
#include "rz_browser_application.h"
#include "rz_wae.h"
#include "rz_wml_scrproxy.h"
#include "rzx_mem_ujx.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"
#include "rzx_string.h"
#include "unit_reader.h"
#include "wml_script_bench.h"
#include "zn.h"

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kWae = 39;

constexpr int kGetVars = 500;       // getVar calls of a run
constexpr int kLoopRounds = 1666;   // 2 + 6 a round + 4: 10,002 instructions
constexpr int kLoopInstructions = 2 + 6 * kLoopRounds + 4;

const char kSource[] = R"(
extern function vars(n) {
    var i;
    for (i = 0; i < n; i++) {
        WMLBrowser.getVar("x");
    }
}

extern function spin(n) {
    var i;
    for (i = 0; i < n; i++) {
    }
}
)";

using Bytes = std::vector<std::uint8_t>;

const Bytes& Unit() {
    static const Bytes unit = [] {
        WMLS_Startup();
        tessaly_test::Result r = tessaly_test::compile(kSource);
        if (r.rc != 0) std::fprintf(stderr, "Tessaly refused the units: %d\n", r.rc);
        return r.unit;
    }();
    return unit;
}

RZ_Ucs2* Dup(const std::string& ascii) {
    std::u16string wide(ascii.begin(), ascii.end());
    return RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(wide.c_str()));
}

// ---- The page's side: the proxy's host tables ----

host::Semaphore finished(0, 1);
std::atomic<RZ_Word> finish_status{0};

RZ_Status_t GetVar(void*, const RZ_Ucs2*, RZ_Ucs2** value) {
    *value = Dup("v");
    return *value ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}
RZ_Status_t SetVar(void*, const RZ_Ucs2*, const RZ_Ucs2*) { return RZ_STAT_SUCCESS; }
RZ_Status_t Go(void*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Object_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t Plain(void*) { return RZ_STAT_SUCCESS; }
const RZ_ScrProxy_BrowserApi_t kBrowserApi = {GetVar, SetVar, Go, Plain, Plain, Plain};

RZ_Status_t Started(void*, RZ_Word) { return RZ_STAT_SUCCESS; }
RZ_Status_t Finished(void*, RZ_Word status, RZ_Word) {
    finish_status.store(status);
    finished.post();
    return RZ_STAT_SUCCESS;
}
const RZ_ScrProxy_ListenerApi_t kListenerApi = {Started, Finished};

RZ_Status_t NoAlert(void*, const RZ_Ucs2*, RZ_Word, RZ_ScrProxy_Reply_f) { return RZ_STAT_SUCCESS; }
RZ_Status_t NoConfirm(void*, const RZ_Ucs2*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Word, RZ_ScrProxy_Reply_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t NoPrompt(void*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Word, RZ_ScrProxy_Reply_f) { return RZ_STAT_SUCCESS; }
const RZ_ScrProxy_DlgApi_t kDlgApi = {NoAlert, NoConfirm, NoPrompt};
RZ_Status_t ErrorNote(void*, RZ_Uint32, RZ_Word, RZ_ScrProxy_Reply_f) { return RZ_STAT_SUCCESS; }
const RZ_ScrProxy_ErrorApi_t kErrorApi = {ErrorNote};

RZ_Status_t GoOn() { return 1; }
const RZ_ScrProxy_AppApi_t kAppApi = {GoOn};

// ---- The UI task ----

std::string pending_call;           // set before the request, read by the UI task
bool engine_only = false;           // likewise
RZ_ScrProxy_t* proxy = nullptr;     // UI task only
std::int64_t engine_slices = 0;     // the engine-only run's slices, UI task

// The call on the engine alone, on the UI task (where the engine is entered
// too).
void RunEngineOnly() {
    const bool ok = WmlScriptBenchEngineRun(Unit(), pending_call, &engine_slices);
    Finished(nullptr, ok ? RZ_STAT_SUCCESS : 0, 0);
}

// A new proxy in the WAE context and the run request of the unit's call.
void StartScript() {
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    if (proxy) {
        RZ_Wae_ClearScriptProxy(wae);
        RZ_ScrProxy_Delete(proxy);
    }
    proxy = RZ_ScrProxy_New();
    const Bytes& unit = Unit();
    auto* content = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(unit.size())));
    RZ_Ucs2* url = Dup("http://127.0.0.1/bench.wmlsc#" + pending_call);
    RZ_Ucs2* referer = Dup("http://127.0.0.1/bench.wml");
    RZ_Status_t status = proxy && content && url && referer ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    if (status == RZ_STAT_SUCCESS)
        status = RZ_ScrProxy_Init(proxy, nullptr, &kBrowserApi, &kListenerApi, &kDlgApi, nullptr, &kAppApi, &kErrorApi);
    if (status == RZ_STAT_SUCCESS) status = RZ_Wae_SetScriptProxy(wae, proxy);
    if (status == RZ_STAT_SUCCESS) {
        RZ_Mem_Memcpy(content, unit.data(), static_cast<RZ_Uint32>(unit.size()));
        status = RZ_ScrProxy_RunScript(proxy, url, nullptr, referer, content, static_cast<RZ_Uint32>(unit.size()), 106);
        if (status == RZ_STAT_SUCCESS) content = nullptr;  // the run request's now
    }
    RZ_Mem_Free(content);
    RZ_Str_Delete(url);
    RZ_Str_Delete(referer);
    if (status != RZ_STAT_SUCCESS) Finished(nullptr, 0, 0);
}

using browser_bench::kUiLoop;

void ui_task() {
    zn_init();
    CM_TaskLoop_Init(kUiLoop);
    // Starts QN_WAE1_TASK; the user agent and the engine register their
    // handlers.
    RZ_Browser_Application_Create(RZ_BROWSER_APPLICATION_OBJECT);
    for (;;) {
        CM_ComMgr_DrainLocalQueue();
        const SimWord w = os_msg_receive();
        if (w == bench::kRequestWord) {
            if (engine_only) {
                RunEngineOnly();
            } else {
                StartScript();
            }
        } else {
            CM_TaskLoop_Handle(kUiLoop, w);
        }
    }
}

void idle_entry() {
    bench::RequestInterruptInstall();
    os_task_resume(kUi);
    os_idle_loop();
}

void StartKernelOnce() {
    bench::StartKernelOnce(65536, 16, [](bench::KernelTables& t) {
        t.task(kUi, "UI_TASK", ui_task, 100);
        t.task(kWae, "QN_WAE1_TASK", QN_WAE1_TASK_entry, 126);
        t.task(OS_IDLE_TASK, "OS_IDLE_TASK", idle_entry, 255);
        t.timer(RZ_OSU_UI_DISPATCHER_TIMER) = {OS_TIMER_FLAG_MESSAGE, kUi, {0, 0},
                                               OS_TIMER_MSG_BASE + RZ_OSU_UI_DISPATCHER_TIMER};
        t.timer(RZ_OSU_WAE_DISPATCHER_TIMER) = {OS_TIMER_FLAG_MESSAGE, kWae, {0, 0},
                                                OS_TIMER_MSG_BASE + RZ_OSU_WAE_DISPATCHER_TIMER};
    });
}

// One call through the proxy (or on the engine alone) to its end; false
// when it did not end well.
bool RunOnUi(const std::string& call, bool engine) {
    pending_call = call;
    engine_only = engine;
    bench::Request(kUi);
    finished.wait();
    return finish_status.load() == RZ_STAT_SUCCESS;
}

void OnUi(benchmark::State& state, const std::string& call, std::int64_t items, bool engine) {
    if (Unit().empty()) {
        state.SkipWithError("no unit");
        return;
    }
    // The handler's messages go to the dispatch table unless the engine
    // runs alone.
    WmlScriptBenchMessagesOn();
    StartKernelOnce();
    for (auto _ : state) {
        if (!RunOnUi(call, engine)) {
            state.SkipWithError("the script did not finish with success");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_GetVar_Messages(benchmark::State& state) {
    OnUi(state, "vars(" + std::to_string(kGetVars) + ")", kGetVars, false);
    state.SetLabel("items = getVar calls (two messages each)");
}
BENCHMARK(BM_GetVar_Messages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Loop10k_Messages(benchmark::State& state) {
    OnUi(state, "spin(" + std::to_string(kLoopRounds) + ")", kLoopInstructions, false);
    state.SetLabel("items = instructions");
}
BENCHMARK(BM_Loop10k_Messages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Loop10k_EngineOnly(benchmark::State& state) {
    OnUi(state, "spin(" + std::to_string(kLoopRounds) + ")", kLoopInstructions, true);
    state.counters["slices"] = static_cast<double>(engine_slices);
    state.SetLabel("items = instructions");
}
BENCHMARK(BM_Loop10k_EngineOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
