#include "simatk_call_routines.h"

#include <mutex>

#include "kavo_cs_ss.h"
#include "call_dtmf.h"
#include "call_server.h"
#include "kavo_cs_call.h"
#include "cm_timer.h"
#include "os_hw.h"
#include "os.h"
#include "simatk_app.h"
#include "simatk_call_module.h"
#include "simatk_routines.h"
#include "tasks.h"
#include "ussd_apps.h"

namespace {

std::mutex g_call_lock;
std::vector<NetworkSetup> g_setups;
const CallServerNetwork* g_simulation = nullptr;
CallServerNetwork g_watched;

// The digits of the set-up's number in BCD {octets that follow, TON/NPI,
// digits two to an octet, the first in the low half, 0xF after an odd
// count}.
std::string Digits(const std::uint8_t* bcd) {
    std::string out;
    if (!bcd || bcd[0] < 1) return out;
    static const char kDigit[] = "0123456789*#pw?";
    for (std::uint8_t i = 2; i <= bcd[0]; ++i)
        for (const int half : {bcd[i] & 0xF, bcd[i] >> 4})
            if (half != 0xF) out += kDigit[half];
    return out;
}

void Select(const CsCallSetupRecord* setup) {
    if (setup) {
        NetworkSetup s;
        s.number = Digits(reinterpret_cast<const std::uint8_t*>(setup->number));
        s.presentation = setup->presentation;
        s.call_type = setup->call_type;
        s.at_ms = os_hw_time_ms_get();
        std::lock_guard<std::mutex> guard(g_call_lock);
        g_setups.push_back(s);
    }
    g_simulation->select(setup);
}

std::vector<NetworkTone> g_tones;

void ToneStart() {
    const CallDtmfSender* sender = call_dtmf_sender();
    NetworkTone t;
    t.at_ms = os_hw_time_ms_get();
    if (sender) {
        t.digit = static_cast<char>(sender->current_digit);
        if (sender->digits)
            for (std::size_t i = 0; i < sender->write_pos && i < DTMF_BUFFER_SIZE; ++i) t.given += sender->digits[i];
    }
    {
        std::lock_guard<std::mutex> guard(g_call_lock);
        g_tones.push_back(t);
    }
    kavo_cs_dtmf_start();
}

std::vector<CallIndication> g_indications;
const CallServerPort* g_port = nullptr;
CallServerPort g_watched_port;

void Indicate(CallServer* server, std::uint8_t* msg) {
    if (msg) {
        std::lock_guard<std::mutex> guard(g_call_lock);
        g_indications.push_back({msg[1], os_hw_time_ms_get()});
    }
    g_port->indicate(server, msg);
}

CallServer* PhoneCallServer() {
    simatk_call_module* module = simatk_call_module_get();
    return module ? &module->base.base : nullptr;
}

// The UI task's OS timers that carry its framework timer lists
// (DUNMOR_UI_TIMER_1 to the low-power DUNMOR_UI_REGEVE_TIMER), and the
// UI events that hand out their expiries on the UI task.
constexpr std::uint16_t kUiListTimerFirst = 112, kUiListTimerLast = 120;

// Steps the UI task's framework timer `handle` to its end when it is the
// next of its list to expire: the list's OS timer is stopped and its expiry
// posted to the UI task, which expires the list's first timer and runs the
// OS timer again for the next one (the list's time moves on to the stepped
// timer's end). The check and the stop run with the interrupts locked: no
// expiry and no other task comes between them.
bool StepUiTimer(std::uint32_t handle) {
    const std::uint16_t os = CM_Timer_OsTimerOf(handle);
    if (os < kUiListTimerFirst || os > kUiListTimerLast) return false;
    os_irq_disable();
    const std::uint32_t left = CM_Timer_Remaining(handle);
    const bool first = os_timer_records[os].state == OS_TIMER_RUNNING && left != 0 && left == os_timer_read(os);
    if (first) os_timer_stop(os);
    os_irq_enable();
    return first && ui_event_post(static_cast<std::uint16_t>(UI_EVENT_TIMER_FIRST + (os - kUiListTimerFirst))) == 1;
}

}  // namespace

std::uint16_t WatchCallSetups(KavoNOS_RPCMsg*) {
    if (!g_simulation) {
        g_simulation = &call_server_network();
        g_watched = *g_simulation;
        g_watched.select = Select;
    }
    call_server_network_set(&g_watched);
    if (!g_port) {
        g_port = &call_server_port();
        g_watched_port = *g_port;
        g_watched_port.indicate = Indicate;
    }
    call_server_port_set(&g_watched_port);
    CallDtmfPort tones{};
    tones.tone_start = ToneStart;
    call_dtmf_port_set(&tones);
    return 1;
}

std::vector<NetworkSetup> NetworkSetups() {
    std::lock_guard<std::mutex> guard(g_call_lock);
    return g_setups;
}

std::vector<NetworkTone> NetworkTones() {
    std::lock_guard<std::mutex> guard(g_call_lock);
    return g_tones;
}

std::vector<CallIndication> CallIndications() {
    std::lock_guard<std::mutex> guard(g_call_lock);
    return g_indications;
}

std::uint32_t PhoneMs() { return os_hw_time_ms_get(); }

std::uint16_t ReleaseGuardTicks(KavoNOS_RPCMsg*) {
    const CallServer* server = PhoneCallServer();
    return server && server->guard_timer ? static_cast<std::uint16_t>(CM_Timer_Remaining(server->guard_timer)) : 0;
}

std::uint16_t StepReleaseGuard(KavoNOS_RPCMsg*) {
    const CallServer* server = PhoneCallServer();
    return server && server->guard_timer && StepUiTimer(server->guard_timer) ? 1 : 0;
}

std::uint16_t StepDurationInTheRedialWait(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    if (!a || a->state != 29 || a->redial_steps >= 100 || !a->call_timer) return 0;
    return StepUiTimer(a->call_timer) ? 1 : 0;
}

std::uint16_t RedialWaitState(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    if (!a) return 0xFFFF;
    return static_cast<std::uint16_t>((a->state & 0xFF) << 8 | a->redial_steps);
}

std::uint16_t CallDurationLeft(KavoNOS_RPCMsg*) {
    const ujx2_simatkApplication* a = ToolkitApp();
    if (!a || !a->call_timer) return 0xFFFF;
    const std::uint64_t left = std::uint64_t{CM_Timer_Remaining(a->call_timer)} * 5 + a->call_duration_left;
    return static_cast<std::uint16_t>(left > 0xFFFE ? 0xFFFE : left);
}

namespace {
std::mutex g_ussd_lock;
UssdDialogueSeen g_ussd;
}  // namespace

std::uint16_t UssdViewerShown(KavoNOS_RPCMsg*) {
    const ussd_delegApplication* d = ussd_deleg_current();
    if (!d) return 0;
    UssdDialogueSeen seen;
    seen.seen = true;
    seen.dcs = d->start.coding;
    for (std::size_t i = 0; i < sizeof d->start.text.ascii && d->start.text.ascii[i]; ++i)
        seen.text += d->start.text.ascii[i];
    for (std::size_t i = 0; i < USSD_STRING_MAX && d->display[i]; ++i)
        seen.shown += d->display[i] < 0x80 ? static_cast<char>(d->display[i]) : '?';
    {
        std::lock_guard<std::mutex> guard(g_ussd_lock);
        g_ussd = seen;
    }
    const auto* viewer = static_cast<const PanelApp*>(d->viewer);
    return d->state == USSD_ST_VIEWER && viewer && viewer->handle != 0 ? 1 : 0;
}

std::uint16_t UssdDialogueExists(KavoNOS_RPCMsg*) { return ussd_deleg_current() ? 1 : 0; }

UssdDialogueSeen UssdSeen() {
    std::lock_guard<std::mutex> guard(g_ussd_lock);
    return g_ussd;
}

namespace {

// The network's answers on their way to the SS server: one for each request
// the SS server took to the network (its information texts aside).
std::mutex g_served_lock;
std::vector<SsRequestServed> g_served;

void Served(std::uint16_t key, std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(g_served_lock);
    g_served.push_back({key, std::move(bytes)});
}
void TapResult(std::uint8_t operation, std::uint16_t ss_code, const SsResultRecord*) {
    Served(0x0601, {operation, static_cast<std::uint8_t>(ss_code >> 8), static_cast<std::uint8_t>(ss_code)});
}
void TapError(std::uint8_t error, const void*) { Served(0x0601, {error}); }
void TapUssd(const UssdRecord* r) { Served(0x0605, {r ? r->dcs : std::uint8_t{0}}); }
void TapInfo(const std::uint8_t*) {}
void TapNotify(const SsNotifyRecord*) {}
const SsSimTap kTap = {TapResult, TapError, TapUssd, TapInfo, TapNotify};
const bool g_tapped = [] {
    ss_sim_tap_set(&kTap);
    return true;
}();

}  // namespace

std::vector<SsRequestServed> SsRequestsServed() {
    std::lock_guard<std::mutex> guard(g_served_lock);
    return g_served;
}
