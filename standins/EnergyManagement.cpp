/*
 * Logs the two start-up steps by name and answers the battery check from a scripted queue. The
 * queue and the check counter share one mutex, so a test may set or read them while another task
 * runs the check.
 */
#include "EnergyManagement.h"

#include <deque>
#include <mutex>

#include "BoardCallLog.h"

namespace {
std::mutex guard;
std::deque<std::uint8_t> answers;
unsigned checks = 0;
}  // namespace

void em_adc_init() { board_call_log("em_adc_init"); }
void em_battery_startup_precharge() { board_call_log("em_battery_startup_precharge"); }

std::uint8_t em_battery_startup_check() {
    std::lock_guard<std::mutex> lock(guard);
    ++checks;
    // With the answers {2, 4} three checks give 2, 4 and 1, and the counter stands at 3.
    if (answers.empty()) return 1;
    const std::uint8_t answer = answers.front();
    answers.pop_front();
    return answer;
}

void em_standin_battery_answers(const std::vector<std::uint8_t>& list) {
    std::lock_guard<std::mutex> lock(guard);
    // A new list replaces answers not yet used; the counter goes on.
    answers.assign(list.begin(), list.end());
}

unsigned em_standin_battery_checks() {
    std::lock_guard<std::mutex> lock(guard);
    return checks;
}

void em_standin_reset() {
    std::lock_guard<std::mutex> lock(guard);
    answers.clear();
    checks = 0;
}
