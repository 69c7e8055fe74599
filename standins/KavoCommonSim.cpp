#include "KavoCommonSim.h"

#include <atomic>

#include "atk_test_scripts.h"
#include "kavo_kxp.h"

namespace {
std::atomic<unsigned> runs[KAVO_FUNCTION_KEYS];

template <unsigned N>
void count_run() {
    runs[N].fetch_add(1);
}

void nothing() {}
}  // namespace

#define K4(n) &count_run<n>, &count_run<n + 1>, &count_run<n + 2>, &count_run<n + 3>
const KavoFunctionKeyAction kavo_functionkey_table[KAVO_FUNCTION_KEYS] = {
    K4(0),
    &count_run<4>, atk_test_key_next_folder, atk_test_key_next_script, &count_run<7>,
    K4(8),  K4(12), K4(16),
    kavo_charger_toggle, &count_run<21>, &count_run<22>, kavo_accessory_toggle,
    nothing, &count_run<25>, &count_run<26>, &count_run<27>,
    &count_run<28>, &count_run<29>, kavo_kxp_event4_toggle, &count_run<31>,
    K4(32), K4(36), K4(40), K4(44),
    &count_run<48>, &count_run<49>, nullptr, nullptr,
};
#undef K4

void kavo_common_sim_init() { kavo_kxp_init(); }
void kavo_common_sim_start() {}
void kavo_common_sim_phone_ready() {}

unsigned kavo_functionkey_runs(unsigned key) { return key < KAVO_FUNCTION_KEYS ? runs[key].load() : 0; }
