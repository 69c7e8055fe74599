#include "HwSimulationStart.h"

#include <mutex>
#include <string>

namespace {
std::mutex lock;
std::string starts;

void record(const char* name) {
    std::lock_guard<std::mutex> guard(lock);
    if (!starts.empty()) starts += ' ';
    starts += name;
}
}  // namespace

void kavo_hook_states_init() { record("kavo_hook_states_init"); }
void kavo_media_module_init() { record("kavo_media_module_init"); }
void kavo_lights_init() { record("kavo_lights_init"); }
void kavo_vexo_link_init() { record("kavo_vexo_link_init"); }
void kavo_ui_functionkey_init() { record("kavo_ui_functionkey_init"); }

const char* hw_simulation_starts() {
    static thread_local std::string copy;
    std::lock_guard<std::mutex> guard(lock);
    copy = starts;
    return copy.c_str();
}
