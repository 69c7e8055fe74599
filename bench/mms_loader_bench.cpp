// An m-retrieve-conf of 46,080 bytes (made by the MMS codec) fetched through
// the transport engine's MMS URL loader on running tasks (socket server,
// HTTP server, the loader's delegate in the client task) beside libcurl
// fetching the same bytes from the same loopback server in the same run.
// The figure to read is the ratio phone_over_curl.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_curl.h"
#include "engine_heap.h"
#include "mms_pdu_samples.h"
#include "mms_url_loader.h"
#include "net_phone.h"
#include "net_phone_bench_main.h"
#include "os_mem.h"
#include "page_client.h"
#include "page_server.h"
#include "pmm.h"
#include "wapsett_store.h"

namespace {

constexpr std::size_t kMessageBytes = 46080;

// Benchmarks sets these before the run, because a benchmark function receives only its State.
// g_message is both the body the server sends and the reference the listener compares with.
netphone::PageServer* g_server = nullptr;
MmsUrlLoader* g_loader = nullptr;
CURL* g_curl = nullptr;
std::string g_message;

// An m-retrieve-conf of one text part whose body makes the PDU exactly
// `bytes` long; empty when no body length does.
std::string RetrieveConfOf(std::size_t bytes) {
    const auto encoded = [](std::uint32_t part) {
        MmsMessage* m = mms_samples::RetrieveConf(false, 1, part);
        std::vector<std::uint8_t> octets = mms_samples::Encode(*m, false).octets;
        delete m;
        return octets;
    };
    // One trial encoding gives the octets around the body. The overhead can grow with the body,
    // since MMS lengths are written in 7-bit groups: 1,000 takes two octets, 46,000 takes three.
    const std::size_t overhead = encoded(1000).size() - 1000;
    // Tries nine body lengths around the estimate to absorb that growth. With an overhead of 150,
    // they run from 45,926 to 45,934.
    for (std::size_t part = bytes - overhead - 4; part <= bytes - overhead + 4; ++part) {
        const std::vector<std::uint8_t> octets = encoded(static_cast<std::uint32_t>(part));
        if (octets.size() == bytes) return std::string(octets.begin(), octets.end());
    }
    return {};
}

// The active MMS set: a GPRS set without proxy.
bool StoreMmsSet() {
    constexpr std::uint8_t kSet = 4;
    if (WapSett_SetActiveSet(WAPSETT_TYPE_MMS, kSet) != 0 ||
        WapSett_WriteSetState(WAPSETT_TYPE_MMS, kSet, WAPSETT_BEARER_GPRS) != 0)
        return false;
    WapSettingSet* set = nullptr;
    // The set is read, changed in one field and written back, so its other settings stay as
    // stored.
    if (WapSett_ReadSet(WAPSETT_TYPE_MMS, kSet, &set) != 0) return false;
    set->noProxy = 1;
    return WapSett_WriteSet(WAPSETT_TYPE_MMS, kSet, set) == 0;
}

struct Heard : UrlLoaderListener {
    bool done = false;
    std::size_t length = 0;
    std::uint8_t code = 0;
    void stopped() override {}
    void loaded(std::uint8_t c, std::uint8_t* body, std::uint32_t n) override {
        code = c;
        // A null body or differing octets give 0. A correct but truncated body keeps its short
        // length, which then fails the caller's comparison with kMessageBytes.
        length = body && std::memcmp(body, g_message.data(), std::min<std::size_t>(n, g_message.size())) == 0 ? n : 0;
        // The listener owns the body it is handed, so it frees the block here once compared.
        if (body) os_block_dealloc(body);
        done = true;
    }
    void bearer_lost() override {}
} g_heard;

ucs2_char* Url(const std::string& url) {
    auto* text = static_cast<ucs2_char*>(engine_alloc((url.size() + 1) * sizeof(ucs2_char)));
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended when widened.
    for (std::size_t i = 0; i < url.size(); ++i) text[i] = static_cast<unsigned char>(url[i]);
    text[url.size()] = 0;
    return text;
}

// One message through the loader: its length when it came whole.
std::size_t PhoneGet(const std::string& url) {
    // Clears the last result first; a leftover done would end the poll at once. The object stays
    // at the same address, so the loader's listener pointer remains good.
    g_heard = Heard{};
    g_loader->load(0, Url(url), nullptr, 0, nullptr);
    if (!netphone::poll([] { return g_heard.done; })) return 0;
    return g_heard.code == MmsUrlLoader::kLoaded ? g_heard.length : 0;
}

template <class F>
double SecondsOf(F work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RetrieveConf46080(benchmark::State& state) {
    const std::string url = "http://127.0.0.1:" + std::to_string(g_server->port) + "/retrieve";
    constexpr int kPerRound = 8;
    double phone = 0, curl = 0;
    for (auto _ : state) {
        bool whole = true;
        phone += SecondsOf([&] {
            // The fetch stands left of the && so that it still runs after an earlier failure,
            // keeping eight fetches in each timed round.
            for (int i = 0; i < kPerRound; ++i) whole = PhoneGet(url) == kMessageBytes && whole;
        });
        curl += SecondsOf([&] {
            for (int i = 0; i < kPerRound; ++i) whole = bench::CurlGet(g_curl, url) == kMessageBytes && whole;
        });
        if (!whole) {
            state.SkipWithError("a message did not arrive whole");
            return;
        }
    }
    const double messages = static_cast<double>(state.iterations()) * kPerRound;
    state.counters["phone_messages_per_s"] = messages / phone;
    state.counters["curl_messages_per_s"] = messages / curl;
    // This divides seconds, not rates: 0.4 s against 0.1 s gives 4, so a larger figure means a
    // slower loader.
    state.counters["phone_over_curl"] = phone / curl;
}
// Real time is used because the loader's work runs on other tasks, which the calling thread's CPU
// time would miss. Five iterations of eight make 40 messages a side.
BENCHMARK(BM_RetrieveConf46080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Benchmarks() {
    g_message = RetrieveConfOf(kMessageBytes);
    if (g_message.size() != kMessageBytes) return;
    netphone::PageServer server;
    // The same URL is fetched each time, so no-store keeps a cache from answering in place of the
    // server.
    server.Answer("/retrieve", "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                               "Cache-Control: no-store\r\nContent-Length: " +
                                   std::to_string(kMessageBytes) + "\r\n\r\n" + g_message);
    server.Start();
    g_server = &server;
    pmm_init();
    if (!netphone::UsePacketSet() || !StoreMmsSet()) return;
    g_loader = new MmsUrlLoader;
    g_loader->set_listener(&g_heard);
    g_curl = curl_easy_init();
    if (g_loader && g_curl) benchmark::RunSpecifiedBenchmarks();
    curl_easy_cleanup(g_curl);
    g_loader->stop(1);
    // Stopping finishes asynchronously: the loader is deleted only after its delegate has gone or
    // the poll has given up, and the server outlasts both.
    netphone::poll([] { return g_loader->delegate() == nullptr; });
    delete g_loader;
    pmm_stop();
    server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return RunOnNetPhone(argc, argv, Benchmarks);
}
