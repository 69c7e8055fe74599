// The service inbox's SI reader beside libwbxml2's decoder on the same
// documents, compiled by libwbxml2's encoder when the program starts:
//   BM_Libwbxml2SiTree/<doc>: wbxml_tree_from_wbxml and its destruction, the
//     peer;
//   BM_SiParse/<doc>: InboxSi_Parse and the record's strings freed (counter
//     peer_ratio: how many times the peer's time one parse takes).
// Documents: "short" a link with a text, "full" every attribute with an info
// item, "long" the longest href, si-id and text the inbox keeps (255, 255 and
// 160 characters), "table" strings the encoder put into the string table.
// Items are documents.
#include <benchmark/benchmark.h>

#include <wbxml/wbxml.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "inbox_parse.h"
#include "libwbxml2_tree_peer.h"
#include "os_mem.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" "
           "\"http://www.wapforum.org/DTD/si.dtd\">\n<si>" +
           body + "</si>\n";
}

constexpr int kDocs = 4;
const char* const kNames[kDocs] = {"short", "full", "long", "table"};

struct Docs {
    std::vector<std::uint8_t> bytes[kDocs];
    Docs() {
        bytes[0] = bench::Libwbxml2Compile(Document("<indication href=\"http://www.xyz.com/news.wml\">News</indication>"));
        bytes[1] = bench::Libwbxml2Compile(Document(
            "<indication href=\"http://www.xyz.com/ppaid/123/abc.wml\" created=\"2003-12-25T10:11:12Z\" "
            "si-expires=\"2004-01-02T10:20:30Z\" si-id=\"mail-42\" action=\"signal-high\">You have 4 new emails"
            "</indication><info><item class=\"x\">From: Alice</item><item class=\"y\">From: Bob</item></info>"));
        bytes[2] = bench::Libwbxml2Compile(Document("<indication href=\"http://" + std::string(248, 'h') + "\" si-id=\"" +
                                    std::string(255, 'i') + "\" created=\"2003-12-25T10:11:12Z\">" +
                                    std::string(160, 't') + "</indication>"));
        bytes[3] = bench::Libwbxml2Compile(Document("<indication si-id=\"weather\" href=\"http://weather/\">weather</indication>"
                                    "<info><item class=\"weather\">weather</item></info>"));
    }
};

const Docs& Get() {
    static const Docs docs;
    return docs;
}

double g_peer_seconds[kDocs] = {};

void BM_Libwbxml2SiTree(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    state.SetLabel(kNames[index]);
    bench::Libwbxml2Tree(state, Get().bytes[index], &g_peer_seconds[index]);
}

void BM_SiParse(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t>& bytes = Get().bytes[index];
    state.SetLabel(kNames[index]);
    std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        InboxSi si;
        if (!InboxSi_Parse(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &si)) {
            state.SkipWithError("the reader rejected the document");
            break;
        }
        for (ucs2_char* s : {si.href, si.siId, si.text})
            if (s) os_block_dealloc(s);
        ++n;
    }
    state.SetItemsProcessed(n);
    if (n && g_peer_seconds[index] > 0)
        state.counters["peer_ratio"] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n) / g_peer_seconds[index];
}

BENCHMARK(BM_Libwbxml2SiTree)->DenseRange(0, kDocs - 1);
BENCHMARK(BM_SiParse)->DenseRange(0, kDocs - 1);

}  // namespace
