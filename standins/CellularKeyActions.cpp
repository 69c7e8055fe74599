#include "CellularKeyActions.h"

#include <mutex>

namespace {
std::mutex lock;
std::vector<std::string> actions;
void note(std::string line) {
    std::lock_guard<std::mutex> guard(lock);
    actions.push_back(std::move(line));
}
}  // namespace

void kavo_cs_network_release(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    note("network_release " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
}
void kavo_cs_ussd_notify(const char* text) { note(std::string("ussd ") + text); }
void kavo_cs_flag2_toggle() { note("flag2_toggle"); }
std::vector<std::string> kavo_cs_actions_log() {
    std::lock_guard<std::mutex> guard(lock);
    return actions;
}
