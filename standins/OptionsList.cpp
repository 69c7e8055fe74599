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

OocWord Show(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* const* strings = ooc_as<const std::uint16_t* const>(a1);
    OptionsListShown shown{{}, static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3)};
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

// ---- The options-list dialog ----

#include <cstring>

namespace {

struct OptDeleg {
    const OocClass* cls;
    void* caller;
};
std::vector<OptDelegSeen> g_deleg_seen;
OptDeleg* g_open = nullptr;

OocWord DelegStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OptDelegSeen seen{};
    if (const auto* r = ooc_as<const OptListDelegStart>(a1)) std::memcpy(&seen.record, r, sizeof seen.record);
    std::lock_guard<std::mutex> lock(g_lock);
    g_deleg_seen.push_back(seen);
    g_open = static_cast<OptDeleg*>(o);
    return 1;
}

OocWord DelegClose(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_deleg_seen.empty()) g_deleg_seen.back().closed = true;
        if (g_open == o) g_open = nullptr;
    }
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kDelegEvents[] = {{OPT_DELEG_START, DelegStart}, {OPT_DELEG_CLOSE, DelegClose}, {0, nullptr}};
const OocClass kDelegClass = {&kDelegClass, &Object_Class, kDelegEvents, 2, sizeof(OptDeleg), "opt_delegApplication"};

}  // namespace

void* opt_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<OptDeleg*>(ooc_new(&kDelegClass, nullptr, 0, 0));
    if (d) d->caller = caller;
    return d;
}

std::vector<OptDelegSeen> opt_deleg_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_deleg_seen;
}

void opt_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_deleg_seen.clear();
}

bool opt_deleg_answer(std::uint16_t event, OocWord item) {
    OptDeleg* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
        g_open = nullptr;
    }
    if (!d) return false;
    void* caller = d->caller;
    ooc_send0(d, OOC_DELETE);
    ooc_send1(caller, event, item);
    return true;
}
