// Compile speed of the WMLScript compiler (source bytes per second) on
// generated sources whose units fit the format's limits, and how compile
// time grows with the source.
//
//   tessaly_bench --write-sources=DIR   writes the generated sources as
//                                       DIR/gen_<functions>.wmls and exits
//                                       (used by tessaly_vs_wmlsc.sh)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tessaly.h"

namespace {

// A script of `functions` functions with loops, branches, library calls,
// local calls, strings and numbers; every function adds its own constants.
std::string generate(int functions) {
    std::string s = "use meta user agent \"bench\" \"1\";\n\n";
    for (int k = 0; k < functions; ++k) {
        const std::string n = std::to_string(k);
        s += (k == 0 ? "extern function f" : "function f") + n + "(count, limit) {\n";
        s += "    var i, text = \"label " + n + "\", total = " + std::to_string(1000 + k) + ";\n";
        s += "    for (i = 0; i < count; i++) {\n";
        s += "        if (i % 3 == 0) {\n";
        s += "            text = text + String.toString(i * " + std::to_string(7 + k) + ");\n";
        s += "        } else if (i > limit && isvalid text) {\n";
        s += "            total += Lang.abs(i - " + std::to_string(k * 3 + 1) + ");\n";
        s += "        } else {\n";
        s += "            total = total div 2 + " + std::to_string(k) + ".5;\n";
        s += "        }\n";
        s += "        while (total > 100000) { total = total / 3; if (total == 7) break; }\n";
        s += "    }\n";
        if (k > 0) s += "    total = total + f" + std::to_string(k - 1) + "(count - 1, limit);\n";
        s += "    return (typeof total == 0) ? total : String.length(text) + total;\n";
        s += "}\n\n";
    }
    return s;
}

const int kSizes[] = {4, 32, 96};

// One function of `statements` statements, one per line: "a = b + 1;" writes
// four bytes of code each, so the unit passes its size limit after about
// 8,000 of them; "a;" writes none, so the whole source is read.
std::string statements(int statements, bool withCode) {
    std::string s = "extern function f(a, b) {\n";
    const std::string line = withCode ? "    a = b + 1;\n" : "    a;\n";
    s.reserve(s.size() + line.size() * static_cast<size_t>(statements) + 2);
    for (int i = 0; i < statements; ++i) s += line;
    return s + "}\n";
}

double compileSeconds(const std::string& src, int expected, benchmark::State& state) {
    int unitLength = 0;
    unsigned char* unit = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int rc = WMLS_Encode(static_cast<int>(src.size()), src.data(), &unitLength, &unit, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != expected) state.SkipWithError("unexpected result code");
    WMLS_FreeBuffers(&unit, nullptr, nullptr);
    return seconds;
}

// Compile time against the source's length: 160,000 statements against
// 20,000 in the same run. The goal is a ratio of at most 10 ("ratio" below):
// time linear in the source, and a source that passes the size limit
// stopping there (argument 1: statements with code; 0: without).
void BM_StatementsRatio160kTo20k(benchmark::State& state) {
    WMLS_Startup();
    const bool withCode = state.range(0) != 0;
    const int expected = withCode ? WMLS_ERR_MEMORY : WMLS_OK;
    const std::string small = statements(20000, withCode);
    const std::string large = statements(160000, withCode);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += compileSeconds(small, expected, state);
        largeSeconds += compileSeconds(large, expected, state);
    }
    const double ratio = smallSeconds > 0 ? largeSeconds / smallSeconds : 0;
    state.counters["ratio"] = ratio;
    state.counters["within_goal"] = ratio <= 10.0 ? 1 : 0;
}
BENCHMARK(BM_StatementsRatio160kTo20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Compile(benchmark::State& state) {
    WMLS_Startup();
    const std::string src = generate(static_cast<int>(state.range(0)));
    int unitLength = 0;
    for (auto _ : state) {
        unsigned char* unit = nullptr;
        int rc = WMLS_Encode(static_cast<int>(src.size()), src.data(), &unitLength, &unit, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
        if (rc != 0) {
            state.SkipWithError("source does not compile");
            break;
        }
        benchmark::DoNotOptimize(unit);
        WMLS_FreeBuffers(&unit, nullptr, nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.counters["source_bytes"] = static_cast<double>(src.size());
    state.counters["unit_bytes"] = unitLength;
}
BENCHMARK(BM_Compile)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);

}  // namespace

int main(int argc, char** argv) {
    const char* flag = "--write-sources=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0) continue;
        const std::string dir = argv[i] + std::strlen(flag);
        for (int n : kSizes) {
            const std::string path = dir + "/gen_" + std::to_string(n) + ".wmls";
            const std::string src = generate(n);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(src.data(), 1, src.size(), f) != src.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
