#include "KeyMap.h"

#include <atomic>

namespace {
std::atomic<unsigned> g_posts{0};
}

int SimKeyPost(std::uint8_t, int) {
    g_posts.fetch_add(1);
    return 0;
}

unsigned SimKeyPostCount() { return g_posts.load(); }
void SimKeyPostResetForTest() { g_posts.store(0); }
