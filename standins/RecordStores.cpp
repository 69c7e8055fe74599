/*
 * Appends each call's report value to a mutex-guarded list, which readers get as a copy.
 */
#include "RecordStores.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<int> g_calls;
}  // namespace

void rms_close_all(int report) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back(report);
}

std::vector<int> rms_close_all_calls() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_calls;
}
