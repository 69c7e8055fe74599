/*
 * Gives out item 0's text through an atomic pointer; a name set is not copied, so it must stay
 * alive.
 */
#include "ProductInfo.h"

#include <atomic>
#include <cstring>

namespace {
constexpr const char* kDefaultName = "R740 Mobile";
std::atomic<const char*> g_name{kDefaultName};
}  // namespace

std::uint16_t prod_info_string_get(std::uint8_t item, const char** text) {
    if (item != 0) {
        *text = nullptr;
        return 0;
    }
    // Loaded once, so text and length belong to the same name.
    const char* name = g_name.load();
    *text = name;
    return static_cast<std::uint16_t>(std::strlen(name));
}

void prod_info_standin_name_set(const char* name) { g_name.store(name ? name : kDefaultName); }
