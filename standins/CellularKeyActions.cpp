/*
 * Turns each call action into a fixed line of text that note appends to one shared list, so the
 * order of the lines is the order in which the actions took the lock. Nothing here empties the
 * list, so it grows while the program runs.
 */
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

void kavo_cs_mt_call_start() { note("mt_call_start"); }
void kavo_cs_call_network_event() { note("call_network_event 7"); }
void kavo_cs_call_network_clear() { note("call_network_clear"); }
void kavo_cs_call_connected() { note("call_connected"); }
void kavo_cs_call_release_next_cause() { note("call_release_next_cause"); }
void kavo_cs_call_release_next_cause_idle() { note("call_release_next_cause_idle"); }
void kavo_cs_call_end_active() { note("call_end_active"); }
void kavo_cs_ss_operation_reset() { note("ss_operation_reset"); }
void kavo_cs_ss_state_reset() { note("ss_state_reset"); }
void kavo_cs_ss_operation_perform() { note("ss_operation_perform"); }
void kavo_cs_flag_toggle() { note("flag_toggle"); }
void kavo_cs_caller_setting_toggle() { note("caller_setting_toggle"); }
void kavo_cs_network_state_toggle() { note("network_state_toggle"); }
std::vector<std::string> kavo_cs_actions_log() {
    // The copy is made under the lock, so the caller can read it while more actions are recorded.
    std::lock_guard<std::mutex> guard(lock);
    return actions;
}
