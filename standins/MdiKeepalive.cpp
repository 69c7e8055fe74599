#include "MdiKeepalive.h"

#include <atomic>

namespace {
std::atomic<unsigned long> g_sent{0};
}

void mdi_keepalive_send(std::uint8_t on) {
    if (on) g_sent.fetch_add(1);
}

unsigned long mdi_keepalive_count() { return g_sent.load(); }
