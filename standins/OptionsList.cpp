/*
 * Registers one static object that copies each list it is sent into a log for tests. The object
 * takes events only after options_list_create has constructed, registered and readied it. The log
 * and the open counter share one mutex, so tests may read them from another thread.
 */
#include "OptionsList.h"

#include <mutex>

#include "cm_commgr.h"

namespace {

struct OptionsList {
    ConnLayer base;
};
OptionsList g_list;
std::mutex g_lock;
std::vector<OptionsListShown> g_shown;
std::uint32_t g_opened = 0;

OocWord Show(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* const* strings = ooc_as<const std::uint16_t* const>(a1);
    OptionsListShown shown{{}, static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3)};
    // Each string is copied up to its zero terminator, so the log does not depend on the sender's
    // memory afterwards; a count of 0 touches no pointer.
    for (std::uint32_t i = 0; i < shown.count; ++i)
        shown.strings.emplace_back(reinterpret_cast<const char16_t*>(strings[i]));
    std::lock_guard<std::mutex> lock(g_lock);
    g_shown.push_back(shown);
    return 1;
}

const OocEvent kEvents[] = {{0x4291, Show}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(OptionsList), "OptionsList"};

}  // namespace

void options_list_create(std::uint16_t object) {
    ooc_new(&kClass, &g_list, 0, 0);
    CM_ComMgr_Register(&g_list, object, 0);
    CM_ComMgr_SetReady(&g_list);
}

std::vector<OptionsListShown> options_list_shown() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_shown;
}

void RZ_UJXOptionList_Open() {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_opened;
}

std::uint32_t options_list_opened() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_opened;
}
