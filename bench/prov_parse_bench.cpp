// The provisioning document parser beside libwbxml2's decoder on the same
// documents, compiled by libwbxml2's encoder when the program starts:
//   BM_Libwbxml2Tree/<doc>: wbxml_tree_from_wbxml and its destruction, the
//     peer;
//   BM_ProvParse/<doc>: WapParser_Parse (the tiny DOM and every record) and
//     WapParser_FreeDoc (counter peer_ratio: how many times the peer's time
//     one parse takes).
// Documents: "browsing" one logical proxy through a data call, "mixed" a
// browsing and an MMS application with their proxy, access points,
// authentication and resources, "large" twelve logical proxies with two
// physical proxies each and their access points. Items are documents.
#include <benchmark/benchmark.h>

#include <wbxml/wbxml.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "libwbxml2_tree_peer.h"
#include "os_mem.h"
#include "prov_parser.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both strings go into the XML unescaped, so names and values must not hold quotes, ampersands or
// angle brackets.
std::string P(const std::string& n, const std::string& v) { return "<parm name=\"" + n + "\" value=\"" + v + "\"/>"; }
std::string C(const std::string& t, const std::string& b) {
    return "<characteristic type=\"" + t + "\">" + b + "</characteristic>";
}

// An access point, either packet data with an APN or a dialled number with a modem call type and
// speed; both kinds carry the same PAP login.
std::string Nap(const std::string& id, bool gprs) {
    return C("NAPDEF", P("NAPID", id) + P("NAME", "Access " + id) +
                           (gprs ? P("NAP-ADDRESS", "internet." + id + ".example") + P("NAP-ADDRTYPE", "APN") +
                                       P("BEARER", "GSM-GPRS")
                                 : P("NAP-ADDRESS", "+491234567") + P("BEARER", "GSM-CSD") + P("CALLTYPE", "ANALOG-MODEM") +
                                       P("LINKSPEED", "9600")) +
                           C("NAPAUTHINFO", P("AUTHTYPE", "PAP") + P("AUTHNAME", "user") + P("AUTHSECRET", "secret")));
}

// Physical proxy i points at the access point named id + "nap" + i, so the caller has to add Nap
// entries under those names: Logical("px", 1) needs "pxnap0".
std::string Logical(const std::string& id, int physical) {
    std::string body = P("PROXY-ID", id) + P("NAME", "Proxy " + id) + P("STARTPAGE", "http://home.example/" + id) +
                       C("PORT", P("PORTNBR", "9201") + P("SERVICE", "CO-WSP"));
    for (int i = 0; i < physical; ++i) {
        const std::string n = std::to_string(i);
        body += C("PXPHYSICAL", P("PHYSICAL-PROXY-ID", id + "-" + n) + P("PXADDR", "10.0." + n + ".1") +
                                    P("PXADDRTYPE", "IPV4") + P("TO-NAPID", id + "nap" + n));
    }
    return C("PXLOGICAL", body);
}

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE wap-provisioningdoc PUBLIC \"-//WAPFORUM//DTD PROV 1.0//EN\" "
           "\"http://www.wapforum.org/DTD/prov.dtd\">\n<wap-provisioningdoc>" +
           body + "</wap-provisioningdoc>\n";
}

// The array order is the benchmark's argument and must match kNames: 0 browsing, 1 mixed, 2 large.
struct Docs {
    std::vector<std::uint8_t> bytes[3];
    Docs() {
        bytes[0] = bench::Libwbxml2Compile(Document(Logical("px", 1) + Nap("pxnap0", false)));
        bytes[1] = bench::Libwbxml2Compile(Document(
            Logical("px", 1) + Nap("pxnap0", true) +
            C("APPLICATION", P("APPID", "w2") + P("NAME", "Browser") + P("TO-PROXY", "px") +
                                 C("APPAUTH", P("AAUTHLEVEL", "APPSRV") + P("AAUTHTYPE", "BASIC")) +
                                 C("RESOURCE", P("URI", "http://start.example/") + "<parm name=\"STARTPAGE\"/>")) +
            C("APPLICATION", P("APPID", "w4") + P("TO-PROXY", "px") + P("ADDR", "http://mms.example/")) +
            C("BOOTSTRAP", P("NAME", "Operator") + P("PROVURL", "http://prov.example/"))));
        std::string large;
        // Each round adds one proxy group with its two access points, one dialled and one packet:
        // for i = 3 these are px3, px3nap0 and px3nap1, the names that Logical refers to.
        for (int i = 0; i < 12; ++i) {
            const std::string id = "px" + std::to_string(i);
            large += Logical(id, 2) + Nap(id + "nap0", false) + Nap(id + "nap1", true);
        }
        bytes[2] = bench::Libwbxml2Compile(Document(large));
    }
};

// The documents are compiled at the first call and shared by both benchmarks afterwards.
const Docs& Get() {
    static const Docs docs;
    return docs;
}

const char* const kNames[3] = {"browsing", "mixed", "large"};
// Seconds of the peer for each document, handed to the peer's run by address and read by
// BM_ProvParse; an entry stays zero as long as the peer has not run for that document.
double g_peer_seconds[3] = {};

void BM_Libwbxml2Tree(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    state.SetLabel(kNames[index]);
    bench::Libwbxml2Tree(state, Get().bytes[index], &g_peer_seconds[index]);
}

void BM_ProvParse(benchmark::State& state) {
    const auto index = static_cast<std::size_t>(state.range(0));
    // Fetched before the clock starts, so that a first call's compilation does not count as
    // parsing time.
    const std::vector<std::uint8_t>& bytes = Get().bytes[index];
    state.SetLabel(kNames[index]);
    std::int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ProvConnDoc* doc = WapParser_Parse(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if (!doc) {
            state.SkipWithError("the parser rejected the document");
            // Leaves before the free and the count, so a null document is never released and n
            // holds successful parses only.
            break;
        }
        WapParser_FreeDoc(doc);
        ++n;
    }
    state.SetItemsProcessed(n);
    // Without a peer time or a finished parse there is nothing to divide by, and the counter is
    // left out. With 100 parses in 2 ms, one takes 20 microseconds; beside a peer time of 40 the
    // ratio is 0.5.
    if (n && g_peer_seconds[index] > 0)
        state.counters["peer_ratio"] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n) / g_peer_seconds[index];
}

// Registered ahead of the parser because benchmarks run in order of registration by default, and
// the parser's ratio needs the peer's time.
BENCHMARK(BM_Libwbxml2Tree)->DenseRange(0, 2);
BENCHMARK(BM_ProvParse)->DenseRange(0, 2);

}  // namespace
