// Small pages through the browser's loader (its phone HTTP loader client,
// that client's own HTTPLoaderDelegate, the HTTP server, the socket server)
// beside bare delegate loads of the same page from the same loopback server
// in the same run. The figure to read is loader_over_delegate: what the
// loader, the loader client and the URL responses add per page.
//
// A compiled WML deck (written by xml2wbxml) the same way: the document
// root's load of the deck to its first card completed by the WML content
// handler, beside bare delegate loads of the same deck; the median and the
// 99th percentile of each, and deck_over_delegate of the medians. And in
// that deck: card switches (to the second card and back) beside redisplays
// of one card (RZ_Wml_ShowCard), switch_over_redisplay the figure to read.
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

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "rz_hed_documentroot.h"
#include "rz_wae.h"
#include "rz_wbxml_dictionary.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_decoder.h"
#include "rz_wml_nav.h"
#include "rz_wml_render.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"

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
    // The loader's very first page includes its delegate's settings
    // exchange and context: shown on its own.
    static double first = -1;
    for (auto _ : state) {
        bool whole = true;
        loader += SecondsOf([&] {
            for (int i = 0; i < kPagesPerRound; ++i) {
                if (first < 0) {
                    first = SecondsOf([&] { whole = LoaderGet(text) && whole; });
                    continue;
                }
                whole = LoaderGet(text) && whole;
            }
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
    state.counters["first_loader_page_ms"] = 1000 * first;
}
BENCHMARK(BM_SmallPagesThroughTheLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- A WML deck ----

// Two cards: the first with a line, a link to the second and an options
// entry; the second with a line.
const char kDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml><card id=\"c1\" title=\"First card\"><do type=\"options\" label=\"Next\"><go href=\"#c2\"/></do>"
    "<p>A deck from the PC.</p><p><a href=\"#c2\" accesskey=\"1\">Second card</a></p></card>"
    "<card id=\"c2\" title=\"Second card\"><p>The second card.</p></card></wml>\n";
std::string g_deck;  // compiled; empty when xml2wbxml failed

std::string CompiledDeck() {
    char folder[] = "/tmp/r740-wmlbench-XXXXXX";
    if (!::mkdtemp(folder)) return {};
    const std::string text = std::string(folder) + "/deck.wml", out = std::string(folder) + "/deck.wmlc";
    std::ofstream(text) << kDeck;
    std::string bytes;
    if (std::system((std::string(R740_XML2WBXML) + " -v 1.3 -o " + out + " " + text + " > /dev/null 2>&1").c_str()) == 0) {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(text.c_str());
    std::remove(out.c_str());
    ::rmdir(folder);
    return bytes;
}

std::string Deck() {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.wmlc\r\nCache-Control: no-store\r\nContent-Length: " +
           std::to_string(g_deck.size()) + "\r\n\r\n" + g_deck;
}

std::string DeckUrl(int n) { return "http://127.0.0.1:" + std::to_string(g_server->port) + (n % 2 ? "/a.wmlc" : "/b.wmlc"); }

// The root's WML handler whose first card is complete (its elements added).
RZ_Wml1x_ContentHandler_t* CardShown(RZ_HED_DocumentRoot_t* root, RZ_Wml1x_ContentHandler_t* before) {
    if (!root->childNode || root->loading) return nullptr;
    RZ_Wml_Interp_t* interp = RZ_Wml1x_GetInterpreter(root->childNode);
    if (!interp || !interp->elementTable) return nullptr;
    auto* handler = static_cast<RZ_Wml1x_ContentHandler_t*>(interp->browser_app);
    return handler != before && handler->lastId > 0 ? handler : nullptr;
}

// The deck through the document root; whether its first card came.
bool DeckLoad(RZ_HED_DocumentRoot_t* root, const std::string& url) {
    RZ_Wml1x_ContentHandler_t* before =
        root->childNode && RZ_Wml1x_GetInterpreter(root->childNode)
            ? static_cast<RZ_Wml1x_ContentHandler_t*>(RZ_Wml1x_GetInterpreter(root->childNode)->browser_app)
            : nullptr;
    std::u16string wide(url.begin(), url.end());
    RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
    const bool started = text && RZ_HED_DocumentRoot_StartLoad(root, &root->super, text, RZ_HED_REASON_USER, 0) ==
                                     RZ_STAT_SUCCESS;
    if (text) RZ_Object_Delete(text);
    return started && netphone::poll([root, before] { return CardShown(root, before) != nullptr; });
}

bool BareDeck(const std::string& url) {
    const SimWord h = ++g_handle;
    netphone::Load(g_bare, url, h);
    if (!netphone::poll([h] { return netphone::Answered(g_bare, h); })) return false;
    const std::vector<Event> ev = netphone::EventsOf(g_bare, h);
    g_bare.events.clear();
    return ev.back().a3 == 1 && ev.back().body.size() == g_deck.size();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

void BM_DeckLoadToItsCard(benchmark::State& state) {
    constexpr int kDecksPerRound = 25;
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    if (!root || g_deck.empty()) {
        state.SkipWithError(root ? "xml2wbxml wrote no deck" : "no document root");
        if (root) RZ_Object_Delete(root);
        return;
    }
    std::vector<double> deck, bare;
    int n = 0;
    for (auto _ : state) {
        bool shown = true;
        for (int i = 0; i < kDecksPerRound && shown; ++i, ++n) {
            const std::string url = DeckUrl(n);
            deck.push_back(SecondsOf([&] { shown = DeckLoad(root, url); }));
            bare.push_back(SecondsOf([&] { shown = BareDeck(url) && shown; }));
        }
        if (!shown) {
            state.SkipWithError("a deck did not show its card");
            break;
        }
    }
    RZ_Object_Delete(root);
    state.counters["deck_median_ms"] = 1000 * Percentile(deck, 0.5);
    state.counters["deck_p99_ms"] = 1000 * Percentile(deck, 0.99);
    state.counters["delegate_median_ms"] = 1000 * Percentile(bare, 0.5);
    state.counters["delegate_p99_ms"] = 1000 * Percentile(bare, 0.99);
    state.counters["deck_over_delegate"] = Percentile(deck, 0.5) / std::max(Percentile(bare, 0.5), 1e-9);
}
BENCHMARK(BM_DeckLoadToItsCard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Whether the current card's id ends in `last` (a navigation that failed
// reports its error and answers success).
bool CardIs(RZ_Wml_Interp_t* interp, char16_t last) {
    RZ_Ucs2* name = nullptr;
    if (!interp->decoder || RZ_Wml_Decoder_GetCardName(interp->decoder, &name) != RZ_STAT_SUCCESS || !name) return false;
    std::size_t n = 0;
    while (name[n]) ++n;
    const bool is = n > 0 && name[n - 1] == last;
    RZ_Mem_Free(name);
    return is;
}

void BM_CardSwitchesBesideRedisplays(benchmark::State& state) {
    constexpr int kPerRound = 50;
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    if (!root || g_deck.empty() || !DeckLoad(root, DeckUrl(1))) {
        state.SkipWithError("the deck did not show its card");
        if (root) RZ_Object_Delete(root);
        return;
    }
    RZ_Wml_Interp_t* interp = RZ_Wml1x_GetInterpreter(root->childNode);
    const std::u16string second = u"#c2", first = u"#c1";
    double switches = 0, redisplays = 0;
    for (auto _ : state) {
        bool ok = true;
        switches += SecondsOf([&] {
            for (int i = 0; i < kPerRound; ++i) {
                const std::u16string& to = i % 2 ? first : second;
                ok = RZ_Wml_NavigateInDeck(interp, RZ_WML_TASK_GO, false, reinterpret_cast<const RZ_Ucs2*>(to.c_str())) ==
                         RZ_STAT_SUCCESS &&
                     CardIs(interp, to.back()) && ok;
            }
        });
        redisplays += SecondsOf([&] {
            for (int i = 0; i < kPerRound; ++i) ok = RZ_Wml_ShowCard(interp, false) == RZ_STAT_SUCCESS && ok;
        });
        if (!ok) {
            state.SkipWithError("a switch or a redisplay failed");
            break;
        }
    }
    RZ_Object_Delete(root);
    const double count = static_cast<double>(state.iterations()) * kPerRound;
    state.counters["switches_per_s"] = count / switches;
    state.counters["redisplays_per_s"] = count / redisplays;
    state.counters["switch_over_redisplay"] = switches / redisplays;
}
BENCHMARK(BM_CardSwitchesBesideRedisplays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void Benchmarks() {
    netphone::PageServer server;
    server.Answer("/small", Page());
    RZ_WBXML_Dictionary_registerBrowserDictionaries();
    // The WAE context, as the browser application makes it.
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, RZ_Wae_New());
    g_deck = CompiledDeck();
    server.Answer("/a.wmlc", Deck());
    server.Answer("/b.wmlc", Deck());
    server.Start();
    g_server = &server;
    pmm_init();
    if (!netphone::UsePacketSet()) return;  // the settings server and its store
    g_bare.cls = &loader_test::kLoaderClientClass;
    g_bare.delegate = http_delegate_new(&g_bare, loader_test::BrowserSettings());
    // The settings server takes one registration at a time and answers a
    // second with "try again", which a delegate retries only after 2000
    // ticks (10 s). The bare delegate's exchange is over once it has
    // answered a load: only then does the loader's delegate register, so
    // that its first page is not measured behind that wait.
    if (!BareGet(Url())) return;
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
