// Linked ahead of the UI core, so that the text input's tests get this
// dialog in place of the real one.
#include "opt_deleg_double.h"

#include <cstring>

namespace {

struct OptDeleg {
    const OocClass* cls;
    void* caller;
};
std::vector<OptDelegSeen> g_seen;
OptDeleg* g_open = nullptr;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OptDelegSeen seen{};
    // The record starts zeroed, so a start without one still adds an entry, with nothing in it.
    if (const auto* r = ooc_as<const OptListDelegStart>(a1)) std::memcpy(&seen.record, r, sizeof seen.record);
    g_seen.push_back(seen);
    g_open = static_cast<OptDeleg*>(o);
    return 1;
}

OocWord Withdraw(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!g_seen.empty()) g_seen.back().closed = true;
    // Forgets the dialog before it is deleted, so that opt_deleg_answer cannot reach it; if a
    // different dialog is open, that one stays.
    if (g_open == o) g_open = nullptr;
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kEvents[] = {{OPT_DELEG_START, Start}, {OPT_DELEG_WITHDRAW, Withdraw}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(OptDeleg), "opt_delegApplication"};

}  // namespace

void* opt_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<OptDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (d) d->caller = caller;
    return d;
}

std::vector<OptDelegSeen> opt_deleg_seen() { return g_seen; }

void opt_deleg_reset() { g_seen.clear(); }

bool opt_deleg_answer(std::uint16_t event, OocWord item) {
    OptDeleg* d = g_open;
    // Cleared before the send, and the caller copied before the delete: the caller's handler may
    // start a new dialog, whose Start sets g_open again, and clearing it afterwards would lose
    // that dialog.
    g_open = nullptr;
    if (!d) return false;
    void* caller = d->caller;
    ooc_send0(d, OOC_DELETE);
    ooc_send1(caller, event, item);
    return true;
}
