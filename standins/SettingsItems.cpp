#include "SettingsItems.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {
std::mutex g_lock;
std::map<std::uint32_t, std::vector<std::uint8_t>>& Items() {
    static std::map<std::uint32_t, std::vector<std::uint8_t>> items;
    return items;
}
}  // namespace

int settings_item_access(int operation, std::uint8_t* request) {
    if (!request) return 1;
    std::uint32_t item;
    std::uint16_t length;
    std::memcpy(&item, request, sizeof item);
    std::memcpy(&length, request + 6, sizeof length);
    if (length > SETTINGS_ITEM_MAX) return 1;
    std::lock_guard<std::mutex> lock(g_lock);
    auto& items = Items();
    if (operation == SETTINGS_OP_READ) {
        auto it = items.find(item);
        if (it == items.end() || it->second.size() != length) return 1;
        std::memcpy(request + SETTINGS_REQUEST_DATA, it->second.data(), length);
        return 0;
    }
    if (operation == SETTINGS_OP_WRITE) {
        items[item].assign(request + SETTINGS_REQUEST_DATA, request + SETTINGS_REQUEST_DATA + length);
        return 0;
    }
    return 1;
}

void settings_items_clear_for_test() {
    std::lock_guard<std::mutex> lock(g_lock);
    Items().clear();
}
