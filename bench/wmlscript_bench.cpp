// The WMLScript interpreter: interpreted instructions per second for an
// arithmetic loop, string building and library calls, each on the unit of
// our compiler (Tessaly, in-process) and on the unit of Kannel's wmlsc,
// beside the bare dispatch rate of a unit of CONST_0 and POP pairs in the
// same run. Read each as a ratio against the bare dispatch rate.
//
// A run is started as the script handler starts it and continued after
// every slice of 400 instructions until it finishes; the instructions of a
// run are counted from its slices (400 each, the last one counted whole).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script_handler_view.h"
#include "Tessaly.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "tool_run.h"
#include "unit_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loops of the kernels: each iteration a few dozen instructions.
const char kSource[] = R"(
extern function arith(n) {
    var s = 0, i;
    for (i = 0; i < n; i++) {
        s = (s + i * 3) % 1000 - (i & 7) + (i >> 2);
    }
    return s;
}

extern function strings(n) {
    var s = "", i;
    for (i = 0; i < n; i++) {
        s = s + "ab" + i;
        if (i % 16 == 15) s = "";
    }
    return s;
}

extern function library(n) {
    var r = 0, i;
    for (i = 0; i < n; i++) {
        r = Lang.abs(-i) + Lang.max(i, 3) + String.length("text") + Float.floor(2.5) + Lang.parseInt("12");
    }
    return r;
}
)";

constexpr int kIterations = 2000;  // loop iterations of a kernel run
constexpr int kPairs = 16000;      // CONST_0 POP pairs of the dispatch unit

void PutMb(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

// A unit of one extern function "f" without arguments: the pairs, then
// RETURN_ES.
Bytes DispatchUnit() {
    Bytes code;
    for (int i = 0; i < kPairs; ++i) {
        code.push_back(0x14);  // CONST_0
        code.push_back(0x37);  // POP
    }
    code.push_back(0x3B);  // RETURN_ES
    Bytes body;
    PutMb(body, 0);    // constants
    PutMb(body, 106);  // UTF-8
    PutMb(body, 0);    // pragmas
    body.push_back(1);  // functions
    body.push_back(1);  // names
    body.push_back(0);
    body.push_back(1);
    body.push_back('f');
    body.push_back(0);  // arguments
    body.push_back(0);  // locals
    PutMb(body, static_cast<std::uint32_t>(code.size()));
    body.insert(body.end(), code.begin(), code.end());
    Bytes unit{0x01};
    PutMb(unit, static_cast<std::uint32_t>(body.size()));
    unit.insert(unit.end(), body.begin(), body.end());
    return unit;
}

const Bytes& TessalyUnit() {
    static const Bytes unit = [] {
        WMLS_Startup();
        tessaly_test::Result r = tessaly_test::compile(kSource);
        if (r.rc != 0) std::fprintf(stderr, "Tessaly refused the kernels: %d\n", r.rc);
        return r.unit;
    }();
    return unit;
}

const Bytes& KannelUnit() {
    static const Bytes unit = [] {
        std::string error;
        Bytes u = tessaly_test::kannelCompile(kSource, &error);
        if (u.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        return u;
    }();
    return unit;
}

RZ_Ucs2* Dup(const std::string& ascii) {
    std::u16string wide(ascii.begin(), ascii.end());
    return RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(wide.c_str()));
}

// One run of the call to its end; the instructions it ran, 0 when it did
// not finish with success.
std::int64_t RunOnce(const Bytes& unit, const std::string& call) {
    script_handler_clear();
    RZ_Script_Ctx_SetState(SCR_STATE_RUNNING);
    RZ_Script_Run(Dup("http://example.com/bench.wmls#" + call), nullptr, Dup("http://example.com/deck.wml"),
                  unit.data(), static_cast<RZ_Uint32>(unit.size()), 106);
    std::int64_t slices = 1;
    while (RZ_Script_Ctx_GetState() == SCR_STATE_YIELDED) {
        script_handler_events().clear();
        RZ_Script_Resume();
        ++slices;
    }
    bool finished = false;
    for (const ScriptHandlerEvent& e : script_handler_events()) finished = finished || (e.type == 120 && e.code == 1);
    RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
    return finished ? slices * SCR_INSTRUCTION_SLICE : 0;
}

void Run(benchmark::State& state, const Bytes& unit, const std::string& call) {
    static const bool installed = [] {
        RZ_Script_InitLibraries();
        return true;
    }();
    (void)installed;
    if (unit.empty()) {
        state.SkipWithError("no unit (is Kannel's wmlsc installed?)");
        return;
    }
    std::int64_t instructions = 0;
    for (auto _ : state) {
        const std::int64_t n = RunOnce(unit, call);
        if (n == 0) {
            state.SkipWithError("the script did not finish");
            return;
        }
        instructions += n;
    }
    state.SetItemsProcessed(instructions);
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void BM_Dispatch_ConstPop(benchmark::State& state) {
    static const Bytes unit = DispatchUnit();
    Run(state, unit, "f()");
}
BENCHMARK(BM_Dispatch_ConstPop);

const std::string kArith = "arith(" + std::to_string(kIterations) + ")";
const std::string kStrings = "strings(" + std::to_string(kIterations) + ")";
const std::string kLibrary = "library(" + std::to_string(kIterations) + ")";

void BM_Arithmetic_Tessaly(benchmark::State& state) { Run(state, TessalyUnit(), kArith); }
void BM_Arithmetic_Wmlsc(benchmark::State& state) { Run(state, KannelUnit(), kArith); }
void BM_Strings_Tessaly(benchmark::State& state) { Run(state, TessalyUnit(), kStrings); }
void BM_Strings_Wmlsc(benchmark::State& state) { Run(state, KannelUnit(), kStrings); }
void BM_Library_Tessaly(benchmark::State& state) { Run(state, TessalyUnit(), kLibrary); }
void BM_Library_Wmlsc(benchmark::State& state) { Run(state, KannelUnit(), kLibrary); }
BENCHMARK(BM_Arithmetic_Tessaly);
BENCHMARK(BM_Arithmetic_Wmlsc);
BENCHMARK(BM_Strings_Tessaly);
BENCHMARK(BM_Strings_Wmlsc);
BENCHMARK(BM_Library_Tessaly);
BENCHMARK(BM_Library_Wmlsc);

}  // namespace
