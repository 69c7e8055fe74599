#include "IrdaStack.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<std::uint32_t> g_codes;
std::vector<std::pair<std::string, std::uint16_t>> g_inputs;
}  // namespace

void irda_kavo_rpc(std::uint32_t code) {
    // Notified under the lock: a waiter that returns has seen the notify end.
    std::lock_guard<std::mutex> g(g_lock);
    g_codes.push_back(code);
    g_arrived.notify_all();
}

bool irda_standin_wait_codes(std::size_t count, unsigned ms) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_arrived.wait_for(g, std::chrono::milliseconds(ms), [count] { return g_codes.size() >= count; });
}

void irda_data_input(char* text, std::uint16_t length, std::uint16_t channel) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_inputs.emplace_back(std::string(text, length), channel);
    }
    std::free(text);
}

std::vector<std::uint32_t> irda_standin_codes() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_codes;
}

std::vector<std::pair<std::string, std::uint16_t>> irda_standin_inputs() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_inputs;
}

void irda_standin_clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_codes.clear();
    g_inputs.clear();
}
