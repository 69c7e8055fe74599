/*
 * Keeps two running totals, browser requests and browser responses, as separate atomics, so adding
 * and reading them from different threads needs no lock.
 */
#include "StatusCounters.h"

#include <atomic>

namespace {
std::atomic<int> g_requests{0};
std::atomic<int> g_responses{0};
}  // namespace

void SimBrowserRequestCount(int n) { g_requests.fetch_add(n); }
void SimBrowserResponseCount(int n) { g_responses.fetch_add(n); }

int StatusCountersBrowserRequests() { return g_requests.load(); }
int StatusCountersBrowserResponses() { return g_responses.load(); }

void StatusCountersResetForTest() {
    g_requests.store(0);
    g_responses.store(0);
}
