#include "simatk_sms_routines.h"

#include <mutex>

#include "SmsServer.h"
#include "cm_timer.h"
#include "os_hw.h"
#include "sim_simulator_if.h"
#include "simatk_app.h"
#include "simatk_text_deleg.h"
#include "wdp_sms.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::mutex g_lock;
std::vector<Bytes> g_requests;
std::uint8_t g_kind = 0, g_cause = 0;
Bytes g_reply;
std::uint32_t g_ms = 0;
std::uint32_t g_ticks_left = 0;

}  // namespace

std::uint16_t ReadSmsRequests(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    for (const SmsStandinSeen& s : sms_standin_seen())
        if (s.key == (SMS_RESOURCE << 8 | SMS_SEND_REQ)) g_requests.push_back(s.bytes);
    return 1;
}

std::vector<Bytes> SmsRequestsRead() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void SmsFailureSet(std::uint8_t kind, std::uint8_t cause) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_kind = kind;
    g_cause = cause;
}

std::uint16_t ApplySmsFailure(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
    sms_standin_fail_next(1, g_kind, g_cause);
    return 1;
}

void CallControlReplySet(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_reply = reply;
}

std::uint16_t StoreCallControlReply(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
    return sim_simulator_if_call_control_reply(static_cast<std::uint32_t>(g_reply.size()), g_reply.data()) == SIM_OK
               ? 1
               : 0;
}

std::uint16_t AlphaShown(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_lock);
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
