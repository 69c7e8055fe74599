#include "ime_heap.h"

#include <cstdlib>

namespace {
thread_local long t_fail_after = -1;
thread_local long t_live = 0;

bool refused() {
    if (t_fail_after < 0) return false;
    if (t_fail_after == 0) return true;
    --t_fail_after;
    return false;
}
}  // namespace

void* ime_malloc(std::size_t bytes) {
    if (refused()) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) ++t_live;
    return p;
}

void* ime_calloc(std::size_t bytes) {
    if (refused()) return nullptr;
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (p) ++t_live;
    return p;
}

void ime_free(void* block) {
    if (!block) return;
    --t_live;
    std::free(block);
}

void ime_heap_fail_after(long count) { t_fail_after = count; }

long ime_heap_live() { return t_live; }
