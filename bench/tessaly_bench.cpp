// Compile speed of the WMLScript compiler (source bytes per second) on
// generated sources whose units fit the format's limits.
//
//   tessaly_bench --write-sources=DIR   writes the generated sources as
//                                       DIR/gen_<functions>.wmls and exits
//                                       (used by tessaly_vs_wmlsc.sh)
#include <benchmark/benchmark.h>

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
