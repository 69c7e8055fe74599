#include "MonitorServices.h"

#include <atomic>

#include "BoardCallLog.h"

namespace {
std::atomic<std::uint8_t> ppc_items[256];
}  // namespace

std::uint8_t mon_error_action_get(std::uint8_t key) {
    switch (key) {
        case 1: return 4;
        case 2:
        case 3: return 1;
        default: return 0;
    }
}


void mon_start() { board_call_log("mon_start"); }
void mon_data_restore() { board_call_log("mon_data_restore"); }
std::uint8_t mon_ppc_start() {
    board_call_log("mon_ppc_start");
    return 1;
}

std::uint8_t mon_ppc_item_reset(std::uint8_t item) {
    std::uint8_t value = ppc_items[item].load();
    while (value < 255 && !ppc_items[item].compare_exchange_weak(value, static_cast<std::uint8_t>(value + 1))) {
    }
    return 0;
}

std::uint8_t mon_ppc_item_decrement(std::uint8_t item) {
    std::uint8_t value = ppc_items[item].load();
    while (value > 0 && !ppc_items[item].compare_exchange_weak(value, static_cast<std::uint8_t>(value - 1))) {
    }
    return 0;
}

std::uint8_t mon_ppc_item_value(std::uint8_t item) { return ppc_items[item].load(); }
void mon_ppc_item_set_for_test(std::uint8_t item, std::uint8_t value) { ppc_items[item].store(value); }
void mon_ppc_items_clear_for_test() {
    for (auto& item : ppc_items) item.store(0);
}
