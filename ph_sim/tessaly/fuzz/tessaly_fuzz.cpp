// libFuzzer target: any input is compiled; a produced unit must be well formed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Tessaly.h"
#include "unit_check.h"

// Aborting is how a bad result is reported, since libFuzzer records it as a crash together with
// the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static makes the library start once, at the first input, and stay started for the rest.
    static const int started = WMLS_Startup();
    if (started != 0 || size > 200000) return 0;
    int len = 0, mc = 0, hc = 0, line = 0, column = 0;
    unsigned char* unit = nullptr;
    char* meta = nullptr;
    char* equiv = nullptr;
    char name[33];
    int rc = WMLS_Encode(static_cast<int>(size), reinterpret_cast<const char*>(data), &len, &unit, &mc, &meta, &hc,
                         &equiv, &line, &column, name);
    // A unit has to exist exactly when the result is 0 or the warning 34.
    if ((rc == 0 || rc == WMLS_WARN_NAME_CUT) != (unit != nullptr)) std::abort();
    if (unit) {
        tessaly_test::Bytes bytes(unit, unit + len);
        try {
            std::string problem = tessaly_test::checkUnit(tessaly_test::parseUnit(bytes));
            if (!problem.empty()) {
                std::fprintf(stderr, "bad unit: %s\n", problem.c_str());
                std::abort();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bad unit: %s\n", e.what());
            std::abort();
        }
    }
    // Runs after failed compilations too, because the meta lists can come back without a unit.
    WMLS_FreeBuffers(&unit, &meta, &equiv);
    return 0;
}
