// The peer of the WBXML document readers' benchmarks: libwbxml2 decoding
// the same bytes into its tree, once per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <wbxml/wbxml.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// libwbxml2's tree, exported by the library but not by its headers.
struct WBXMLTree_s;
extern "C" WBXMLError wbxml_tree_from_wbxml(WB_UTINY* wbxml, WB_ULONG wbxml_len, WBXMLLanguage lang,
                                            WBXMLCharsetMIBEnum charset, WBXMLTree_s** tree);
extern "C" void wbxml_tree_destroy(WBXMLTree_s* tree);

namespace bench {

// An XML document compiled to WBXML by libwbxml2 (the benchmarks' inputs);
// a document it refuses ends the run.
inline std::vector<std::uint8_t> Libwbxml2Compile(const std::string& xml) {
    WBXMLConvXML2WBXML* conv = nullptr;
    if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) std::abort();
    WB_UTINY* wbxml = nullptr;
    WB_ULONG length = 0;
    if (wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(const_cast<char*>(xml.data())),
                                 static_cast<WB_ULONG>(xml.size()), &wbxml, &length) != WBXML_OK)
        std::abort();
    wbxml_conv_xml2wbxml_destroy(conv);
    std::vector<std::uint8_t> out(wbxml, wbxml + length);
    std::free(wbxml);
    return out;
}

// Counts the decodes as items and the document's size as "bytes"; the
// seconds one decode took go to *seconds when any ran.
inline void Libwbxml2Tree(benchmark::State& state, std::vector<std::uint8_t> bytes, double* seconds) {
    std::int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        WBXMLTree_s* tree = nullptr;
        if (wbxml_tree_from_wbxml(bytes.data(), static_cast<WB_ULONG>(bytes.size()), WBXML_LANG_UNKNOWN,
                                  WBXML_CHARSET_UNKNOWN, &tree) != WBXML_OK) {
            state.SkipWithError("libwbxml2 refused the document");
            break;
        }
        wbxml_tree_destroy(tree);
        ++n;
    }
    if (n)
        *seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(n);
    state.SetItemsProcessed(n);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace bench
