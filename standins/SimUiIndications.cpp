#include "SimUiIndications.h"

#include <mutex>

namespace {
std::mutex lock;
std::vector<std::pair<int, std::uint8_t>> seen;
void note(int kind, std::uint8_t status) {
    std::lock_guard<std::mutex> guard(lock);
    seen.emplace_back(kind, status);
}
}  // namespace

void ui_sim_init_status(std::uint8_t s) { note(0, s); }
void ui_sim_pin_verify_status(std::uint8_t s) { note(1, s); }
void ui_sim_pin_change_status(std::uint8_t s) { note(2, s); }
void ui_sim_pin_disable_status(std::uint8_t s) { note(3, s); }
void ui_sim_pin_enable_status(std::uint8_t s) { note(4, s); }
void ui_sim_unblock_status(std::uint8_t s) { note(5, s); }
void ui_sim_pin2_verify_status(std::uint8_t s) { note(6, s); }
void ui_sim_pin2_change_status(std::uint8_t s) { note(7, s); }
void ui_sim_pin2_unblock_status(std::uint8_t s) { note(8, s); }
void ui_sim_error(std::uint8_t s) { note(9, s); }
void ui_sim_info_init_status(std::uint8_t s) { note(10, s); }

std::vector<std::pair<int, std::uint8_t>> ui_sim_indications() {
    std::lock_guard<std::mutex> guard(lock);
    return seen;
}
