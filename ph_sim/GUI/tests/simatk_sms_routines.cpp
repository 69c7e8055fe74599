/*
 * Passes data between test threads and routines run in the phone through variables under one lock,
 * and drives the simulated SMS network. CallControlReplySet has to come before
 * StoreCallControlReply, which hands over whatever is held. AlphaShown leaves a clock and timer
 * reading that AlphaTicksLeft and PhoneClockRead return later without refreshing it.
 */
#include "simatk_sms_routines.h"

#include <mutex>

#include "SimOS.h"
#include "cm_timer.h"
#include "os_hw.h"
#include "sim_simulator_if.h"
#include "simatk_app.h"
#include "simatk_text_deleg.h"
#include "sms_network_watch.h"
#include "sms_sim.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::mutex g_lock;
Bytes g_reply;
std::uint32_t g_ms = 0;
std::uint32_t g_ticks_left = 0;

}  // namespace

void SmsNetworkWatch() { sms_watch::Start(); }

std::vector<SmsSubmitted> SmsSubmits() {
    std::vector<SmsSubmitted> out;
    for (const sms_watch::Request& r : sms_watch::Of(SMS_LL_SUBMIT_REQ))
        out.push_back({sms_watch::Counted(r.first), sms_watch::Counted(r.second)});
    return out;
}

std::string SmsNetworkResultStep(int steps) {
    // A count of -2 writes 1 twice, 2 writes 0 twice, and 0 writes nothing and just names the
    // current result.
    const std::uint32_t value = steps < 0 ? 1 : 0;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) HWOutput(sms_sim_command_port, sizeof value, &value);
    return sms_sim_results[sms_sim_result_index()].name;
}

void CallControlReplySet(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_reply = reply;
}

std::uint16_t StoreCallControlReply(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The reply stays in g_reply, so a second run offers the same bytes again.
    return sim_simulator_if_call_control_reply(static_cast<std::uint32_t>(g_reply.size()), g_reply.data()) == SIM_OK
               ? 1
               : 0;
}

std::uint16_t AlphaShown(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Set before the early returns, so even a result of 0 refreshes the clock and clears ticks
    // from an earlier reading.
    g_ms = os_hw_time_ms_get();
    g_ticks_left = 0;
    simatkApplication* s = simatkApplication_get();
    if (!s) return 0;
    const auto* d = static_cast<const simatk_text_deleg_Instance*>(s->base.text_deleg);
    if (!d || d->state != SIMATK_TEXT_SHOWN || !s->base.alpha_proxy) return 0;
    g_ticks_left = d->timer ? CM_Timer_Remaining(d->timer) : 0;
    return 1;
}

std::uint32_t AlphaTicksLeft() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_ticks_left;
}

std::uint32_t PhoneClockRead() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_ms;
}
