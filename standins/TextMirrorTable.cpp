#include "TextMirrorTable.h"

#include <atomic>

namespace {
std::atomic<unsigned long> g_calls{0};
}

void txl_mirror_table_init() { g_calls.fetch_add(1); }
unsigned long txl_mirror_table_init_count() { return g_calls.load(); }
