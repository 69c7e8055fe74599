// Small pages through the browser's loader (its phone HTTP loader client,
// that client's own HTTPLoaderDelegate, the HTTP server, the socket server)
// beside bare delegate loads of the same page from the same loopback server
// in the same run. The figure to read is loader_over_delegate: what the
// loader, the loader client and the URL responses add per page.
//
// The benchmarks run inside the phone's client task; the page says
// "no-store" so that the fetch path is measured, not the cache's storage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "http_delegate.h"
#include "net_phone.h"
#include "net_phone_bench_main.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "rz_hed_loader.h"

namespace {

using netphone::Event;
using netphone::LoaderClient;

netphone::PageServer* g_server = nullptr;
LoaderClient g_bare;
SimWord g_handle = 0;
RZ_HED_Loader_t* g_loader = nullptr;

// The load recipient: counts the pages that arrived whole.
struct Counter {
    RZ_Object_Core_t core;
    RZ_Object_Core_t recipient;
    int delivered;
    int whole;
};
Counter* g_counter = nullptr;
constexpr std::size_t kPageBytes = 100;

RZ_Status_t ProcessLoad(RZ_Object_t*, RZ_Status_t status, RZ_Uint16, RZ_HED_UrlResponse_t* response,
                        RZ_HED_UrlRequest_t*, RZ_Word) {
    ++g_counter->delivered;
    RZ_Buffer* body = response ? RZ_HED_UrlResponse_GetBody(response) : nullptr;
    if (status == RZ_STAT_SUCCESS && body && body->length == kPageBytes) ++g_counter->whole;
    return RZ_STAT_FAILURE;  // the loader deletes request and response
}
const RZ_HED_ILoadRecipient_Class_t kRecipient = {
    {{RZ_Class(&RZ_HED_ILoadRecipient_Class), RZ_Object_Core_QuerySecondary}, offsetof(Counter, recipient)},
    ProcessLoad};
const RZ_Object_Class_t* const kInterfaces[] = {RZ_Class(&kRecipient), nullptr};
const RZ_Object_DynamicClass_t kCounter = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kInterfaces}, sizeof(Counter), nullptr,
    nullptr};

std::string Url() { return "http://127.0.0.1:" + std::to_string(g_server->port) + "/small"; }

std::string Page() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nContent-Length: " +
           std::to_string(kPageBytes) + "\r\n\r\n" + std::string(kPageBytes, 'p');
}

// One page through the loader; whether it arrived whole.
bool LoaderGet(RZ_Text_Abstract_t* url) {
    const int before = g_counter->delivered, wholeBefore = g_counter->whole;
    RZ_Uint16 id = 0;
    if (RZ_HED_Loader_StartLoad(g_loader, url, RZ_HED_REASON_USER, &g_counter->recipient, 0, &id) != RZ_STAT_SUCCESS)
        return false;
    if (!netphone::poll([before] { return g_counter->delivered > before; })) return false;
    return g_counter->whole > wholeBefore;
}

// The same page straight through a delegate.
bool BareGet(const std::string& url) {
    const SimWord h = ++g_handle;
    netphone::Load(g_bare, url, h);
    if (!netphone::poll([h] { return netphone::Answered(g_bare, h); })) return false;
    const std::vector<Event> ev = netphone::EventsOf(g_bare, h);
    g_bare.events.clear();
    return ev.back().a3 == 1 && ev.back().body.size() == kPageBytes;
}

template <class F>
double SecondsOf(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SmallPagesThroughTheLoader(benchmark::State& state) {
    constexpr int kPagesPerRound = 20;
    const std::string url = Url();
    std::u16string wide(url.begin(), url.end());
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), 0);
    double loader = 0, bare = 0;
    for (auto _ : state) {
        bool whole = true;
        loader += SecondsOf([&] {
            for (int i = 0; i < kPagesPerRound; ++i) whole = LoaderGet(text) && whole;
        });
        bare += SecondsOf([&] {
            for (int i = 0; i < kPagesPerRound; ++i) whole = BareGet(url) && whole;
        });
        if (!whole) {
            state.SkipWithError("a page did not arrive whole");
            break;
        }
    }
    RZ_Object_Delete(text);
    const double pages = static_cast<double>(state.iterations()) * kPagesPerRound;
    state.counters["loader_pages_per_s"] = pages / loader;
    state.counters["delegate_pages_per_s"] = pages / bare;
    state.counters["loader_over_delegate"] = loader / bare;
}
BENCHMARK(BM_SmallPagesThroughTheLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Benchmarks() {
    netphone::PageServer server;
    server.Answer("/small", Page());
    server.Start();
    g_server = &server;
    pmm_init();
    wap_conn_server_create(netphone::kWapConnObject);
    CM_ComMgr_SetReady(CM_ComMgr_FindServer(WAP_CONN_RESOURCE));
    wap_conn_standin_script(netphone::PacketSetWithoutProxy());
    g_bare.cls = &loader_test::kLoaderClientClass;
    g_bare.delegate = http_delegate_new(&g_bare, loader_test::BrowserSettings());
    g_loader = RZ_HED_Loader_New();
    g_counter = static_cast<Counter*>(RZ_Object_New(&kCounter));
    if (g_bare.delegate && g_loader && g_counter) benchmark::RunSpecifiedBenchmarks();
    RZ_Object_Delete(g_loader);
    RZ_Object_Delete(g_counter);
    ooc_send0(g_bare.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    netphone::poll([] { return g_bare.delegate == nullptr; });
    netphone::poll([] { return g_server->open.load() == 0; });
    pmm_stop();
    server.Stop();
}

}  // namespace

int main(int argc, char** argv) { return RunOnNetPhone(argc, argv, Benchmarks); }
