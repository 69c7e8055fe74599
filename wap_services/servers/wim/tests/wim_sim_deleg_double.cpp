/*
 * Implements the delegate class WIMSimDeleg with handlers that work from process-wide atomics
 * instead of a card reader. Construction stores the client and counts the object, an open sends
 * the client the channel result set at that moment, and a close uncounts and deletes the object
 * before it tells the client. Blocks given to a send are freed and counted. Tests read the
 * counters and set the channel result through the standin functions.
 */
#include "wim_sim_deleg_double.h"

#include <atomic>

#include "wim_pemba.h"

namespace {

struct WimSimDelegObject {
    const OocClass* cls;
    void* client;
    std::uint8_t readerId;
};

std::atomic<int> g_alive{0};
std::atomic<int> g_dropped{0};
std::atomic<std::uint8_t> g_channel{WIM_SIM_DELEG_REFUSED};

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* d = static_cast<WimSimDelegObject*>(o);
    d->client = reinterpret_cast<void*>(a2);
    d->readerId = static_cast<std::uint8_t>(a3);
    ++g_alive;
    return ooc_ptr(o);
}

OocWord Open(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<WimSimDelegObject*>(o);
    if (d->client) ooc_send2(d->client, WIM_SIM_DELEG_CHANNEL, ooc_ptr(d), g_channel.load());
    return 0;
}

OocWord Send(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    wim_pemba_free(reinterpret_cast<void*>(a3));
    ++g_dropped;
    return 0;
}

// Reports the close and goes; the client may delete itself on the report, so
// nothing of either is touched after it.
OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<WimSimDelegObject*>(o);
    // Read out first, because OOC_DELETE below ends the object that holds it.
    void* client = d->client;
    --g_alive;
    ooc_send0(d, OOC_DELETE);
    if (client) ooc_send1(client, WIM_SIM_DELEG_CLOSED, ooc_ptr(o));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {WIM_SIM_DELEG_SEND, Send},
                            {WIM_SIM_DELEG_OPEN, Open},
                            {WIM_SIM_DELEG_CLOSE, Close},
                            {0, nullptr}};

}  // namespace

// The 4 counts the handlers in kEvents without the closing {0, nullptr} row, so a handler added
// there has to raise it.
const OocClass WIMSimDeleg_Class = {&WIMSimDeleg_Class, &Object_Class, kEvents, 4, sizeof(WimSimDelegObject),
                                    "WIMSimDeleg"};

void* wim_sim_deleg_create(void* client, std::uint8_t readerId) {
    return ooc_new(&WIMSimDeleg_Class, nullptr, ooc_ptr(client), readerId);
}

int wim_sim_deleg_standin_alive() { return g_alive.load(); }
int wim_sim_deleg_standin_dropped() { return g_dropped.load(); }
void wim_sim_deleg_standin_reset() {
    g_alive = 0;
    g_dropped = 0;
    g_channel = WIM_SIM_DELEG_REFUSED;
}

void wim_sim_deleg_standin_channel(std::uint8_t result) { g_channel = result; }
