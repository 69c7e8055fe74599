// Stand-in for the energy-management field write (the driver comes later).
#include "HwKxpBitsWrite.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<HwKxpWrite> g_log;
}  // namespace

void hw_kxp_bits_write(std::uint32_t register_and_mask, std::uint16_t value) {
    std::lock_guard<std::mutex> g(g_lock);
    g_log.push_back({register_and_mask, value});
}

std::vector<HwKxpWrite> hw_kxp_standin_log() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_log;
}

void hw_kxp_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_log.clear();
}
