// The WAP connection settings in permanent memory on a data folder of the
// benchmark's own:
//   BM_BareReadSet: WapSett_ReadSet of the active set, the baseline;
//   BM_DelegateExchange: the loader delegate's exchange with the settings
//     server (registration, active set read, set read, unregistration; the
//     set read answer parsed by the delegate's reader), straight into the
//     server's message-in (counter bare_ratio: how many times the bare
//     read's time an exchange takes).
// Run by hand; the ratio is what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "bookmark_store.h"
#include "cm_connlayer.h"
#include "http_delegate_settings.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"

namespace {

using Clock = std::chrono::steady_clock;

WAP_CONNServer g_server;
CLProxy g_sender;
std::vector<std::uint8_t> g_answer;
double g_bare_seconds = 0;  // per read, from the baseline

void Keep(const std::uint8_t* p, std::uint32_t n, bool indication) {
    if (!indication) g_answer.assign(p, p + n);
}

// One request; the answer's message id.
std::uint8_t Ask(std::initializer_list<std::uint8_t> request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::copy(request.begin(), request.end(), m);
    zn_resource_set(m - KMF_HEADER_SIZE, WAP_CONN_RESOURCE);
    g_answer.clear();
    WAP_CONNServer_Deliver(&g_server, &g_sender, m, static_cast<std::uint16_t>(WAP_CONN_RESOURCE << 8 | m[1]));
    return g_answer.size() > 1 ? g_answer[1] : 0;
}

void BM_BareReadSet(benchmark::State& state) {
    const auto start = Clock::now();
    for (auto _ : state) {
        WapSettingSet* set = nullptr;
        if (WapSett_ReadSet(WAPSETT_TYPE_BROWSER, WAPSETT_ACTIVE_SET, &set) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(set);
        WapSett_Free(set);
    }
    g_bare_seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareReadSet);

void BM_DelegateExchange(benchmark::State& state) {
    const auto start = Clock::now();
    for (auto _ : state) {
        bool ok = Ask({0, WAP_CONN_REGISTER_REQ, 0}) == WAP_CONN_REGISTER_OK_RESP &&
                  Ask({0, WAP_CONN_ACTIVE_SET_READ_REQ}) == WAP_CONN_ACTIVE_SET_READ_OK_RESP;
        const std::uint8_t active = g_answer.size() > 2 ? g_answer[2] : 0;
        ok = ok && Ask({0, WAP_CONN_SETTING_SET_READ_REQ, active}) == WAP_CONN_SETTING_SET_READ_OK_RESP;
        HttpDelegateSettings s{};
        ok = ok && http_delegate_settings_read(&s, g_answer.data(), static_cast<std::uint32_t>(g_answer.size()));
        auto* record = static_cast<HttpDelegateSettings*>(os_block_alloc(sizeof(HttpDelegateSettings)));
        *record = s;
        http_delegate_settings_free(&record);
        ok = Ask({0, WAP_CONN_UNREGISTER_REQ}) == WAP_CONN_UNREGISTER_OK_RESP && ok;
        if (!ok) state.SkipWithError("exchange failed");
    }
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    if (g_bare_seconds > 0) state.counters["bare_ratio"] = seconds / g_bare_seconds;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelegateExchange);

}  // namespace

int main(int argc, char** argv) {
    std::string folder = (std::filesystem::temp_directory_path() / "r740-wapset-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    if (!pmm_started()) return 1;
    WapSett_Init();
    BookmarkStore_Init();
    CLProxy_Init(&g_sender, &CLProxyBitBucket_Class, 0x40, 0, 0, 0);
    WAP_CONNServer_InitDetached(&g_server, Keep);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pmm_stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
