#include "KavoCommonSim.h"

#include <atomic>

namespace {
std::atomic<unsigned> runs[KAVO_FUNCTION_KEYS];

template <unsigned N>
void count_run() {
    runs[N].fetch_add(1);
}
}  // namespace

#define K4(n) &count_run<n>, &count_run<n + 1>, &count_run<n + 2>, &count_run<n + 3>
const KavoFunctionKeyAction kavo_functionkey_table[KAVO_FUNCTION_KEYS] = {
    K4(0),  K4(4),  K4(8),  K4(12), K4(16), K4(20), K4(24), K4(28), K4(32), K4(36), K4(40), K4(44),
    &count_run<48>, &count_run<49>, nullptr, nullptr,
};
#undef K4

void kavo_common_sim_init() {}
void kavo_common_sim_start() {}
void kavo_common_sim_phone_ready() {}

unsigned kavo_functionkey_runs(unsigned key) { return key < KAVO_FUNCTION_KEYS ? runs[key].load() : 0; }
