// The peer of the browser's page benchmarks: libxml2 reading the same HTML
// bytes into its document tree, once per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstdint>
#include <string>

namespace bench {

inline void Libxml2HtmlReadMemory(benchmark::State& state, const std::string& page) {
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        if (!doc) {
            state.SkipWithError("libxml2 does not read the page");
            break;
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

}  // namespace bench
