// Page fetches through the HTTP loader delegate on running tasks (socket
// server, HTTP server, SSL pass-through, a client task) beside libcurl
// fetching the same pages from the same loopback server in the same run:
// 64 KiB and 1 MiB pages, small pages over a kept connection per second,
// and the median and 99th percentile of a 100-byte page's latency. The
// figures to read are the ratios phone_over_curl.
//
// The benchmarks run inside the phone's client task; the pages say
// "no-store" so that the fetch path is measured, not the cache's storage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_curl.h"
#include "cm_commgr.h"
#include "http_delegate.h"
#include "net_phone.h"
#include "net_phone_bench_main.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"

namespace {

using netphone::Event;
using netphone::LoaderClient;

netphone::PageServer* g_server = nullptr;
LoaderClient g_client;
SimWord g_handle = 0;
CURL* g_curl = nullptr;

std::string Url(const char* path) { return "http://127.0.0.1:" + std::to_string(g_server->port) + path; }

std::string Page(std::size_t bytes) {
    std::string body(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) body[i] = static_cast<char>('a' + i * 7 % 26);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nCache-Control: no-store\r\nContent-Length: " +
           std::to_string(bytes) + "\r\n\r\n" + body;
}

// One page through the delegate; its body length (0 when it failed).
std::size_t PhoneGet(const std::string& url) {
    const SimWord h = ++g_handle;
    netphone::Load(g_client, url, h);
    if (!netphone::poll([h] { return netphone::Answered(g_client, h); })) return 0;
    const std::vector<Event> ev = netphone::EventsOf(g_client, h);
    g_client.events.clear();
    return ev.back().a3 == 1 ? ev.back().body.size() : 0;
}

// The same page through libcurl over its kept connection.
std::size_t CurlGet(const std::string& url) { return bench::CurlGet(g_curl, url); }

template <class F>
double SecondsOf(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pages of `bytes` per second through the phone and through libcurl.
void PagesBeside(benchmark::State& state, const char* path, std::size_t bytes, int pagesPerRound) {
    const std::string url = Url(path);
    double phone = 0, curl = 0;
    for (auto _ : state) {
        bool whole = true;
        phone += SecondsOf([&] {
            for (int i = 0; i < pagesPerRound; ++i) whole = PhoneGet(url) == bytes && whole;
        });
        curl += SecondsOf([&] {
            for (int i = 0; i < pagesPerRound; ++i) whole = CurlGet(url) == bytes && whole;
        });
        if (!whole) {
            state.SkipWithError("a page did not arrive whole");
            return;
        }
    }
    const double pages = static_cast<double>(state.iterations()) * pagesPerRound;
    state.counters["phone_pages_per_s"] = pages / phone;
    state.counters["curl_pages_per_s"] = pages / curl;
    state.counters["phone_over_curl"] = phone / curl;
}

void BM_Get64KiB(benchmark::State& state) { PagesBeside(state, "/64k", 64 << 10, 4); }
BENCHMARK(BM_Get64KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Get1MiB(benchmark::State& state) { PagesBeside(state, "/1m", 1 << 20, 1); }
BENCHMARK(BM_Get1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SmallKeepAliveGets(benchmark::State& state) { PagesBeside(state, "/small", 100, 50); }
BENCHMARK(BM_SmallKeepAliveGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Latency of a 100-byte page: median and 99th percentile of each side.
void BM_HundredBytePageLatency(benchmark::State& state) {
    const std::string url = Url("/small");
    std::vector<double> phone, curl;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            phone.push_back(SecondsOf([&] { PhoneGet(url); }) * 1e6);
            curl.push_back(SecondsOf([&] { CurlGet(url); }) * 1e6);
        }
    }
    auto at = bench::Percentile;
    state.counters["phone_median_us"] = at(phone, 50);
    state.counters["curl_median_us"] = at(curl, 50);
    state.counters["phone_p99_us"] = at(phone, 99);
    state.counters["curl_p99_us"] = at(curl, 99);
    state.counters["median_phone_over_curl"] = at(phone, 50) / at(curl, 50);
    state.counters["p99_phone_over_curl"] = at(phone, 99) / at(curl, 99);
}
BENCHMARK(BM_HundredBytePageLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Benchmarks() {
    netphone::PageServer server;
    server.Answer("/64k", Page(64 << 10));
    server.Answer("/1m", Page(1 << 20));
    server.Answer("/small", Page(100));
    server.Start();
    g_server = &server;
    pmm_init();
    if (!netphone::UsePacketSet()) return;  // the settings server and its store
    g_client.cls = &loader_test::kLoaderClientClass;
    g_client.delegate = http_delegate_new(&g_client, loader_test::BrowserSettings());
    g_curl = curl_easy_init();
    if (g_client.delegate && g_curl) benchmark::RunSpecifiedBenchmarks();
    curl_easy_cleanup(g_curl);
    ooc_send0(g_client.delegate, PM_HTTPDELEGATE_SHUTDOWN);
    netphone::poll([] { return g_client.delegate == nullptr; });
    pmm_stop();
    server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return RunOnNetPhone(argc, argv, Benchmarks);
}
