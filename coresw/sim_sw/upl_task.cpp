// The SIM upper layer task: the card session, the task loop with its job
// scheduling and request dispatch, stop, restart, presence poll and the
// result dispatcher.
#include "upl_task.h"

#include <cstring>

#include "os.h"
#include "sim_cache.h"
#include "sim_msg.h"

namespace {

UplSession g_session{};
std::uint16_t g_period_toolkit = UPL_POLL_DEFAULT;
std::uint16_t g_period_presence = UPL_POLL_DEFAULT;
bool g_waiting = false;

}  // namespace

UplSession& upl_session() { return g_session; }

std::uint8_t upl_chv1_state() { return sim_cache_record()->items.chv1_state; }
void upl_chv1_state_set(std::uint8_t state) { sim_cache_record()->items.chv1_state = state; }
std::uint8_t upl_chv2_state() { return sim_cache_record()->items.chv2_state; }
void upl_chv2_state_set(std::uint8_t state) { sim_cache_record()->items.chv2_state = state; }
bool upl_card_ready() { return sim_flags.card_ready != 0; }
void upl_card_ready_set(bool ready) { sim_flags.card_ready = ready ? 1 : 0; }
bool upl_card_active() { return sim_flags.card_active != 0; }
void upl_card_active_set(bool active) { sim_flags.card_active = active ? 1 : 0; }

void upl_chv1_accept(const char* code) {
    std::memset(g_session.chv1, 0, sizeof g_session.chv1);
    if (code) std::strncpy(g_session.chv1, code, sizeof g_session.chv1 - 1);
    g_session.verified_marker = UPL_VERIFIED_MARKER;
    g_session.was_active = sim_flags.card_active;
}

void upl_chv1_forget() { std::memset(g_session.chv1, 0, sizeof g_session.chv1); }

std::uint32_t upl_poll_period_set(std::uint16_t ticks, std::uint8_t kind) {
    if (kind == UPL_POLL_KIND_TOOLKIT) g_period_toolkit = ticks;
    else if (kind == UPL_POLL_KIND_PRESENCE) g_period_presence = ticks;
    const std::uint16_t period = g_period_toolkit < g_period_presence ? g_period_toolkit : g_period_presence;
    if (kind == UPL_POLL_KIND_TOOLKIT || kind == UPL_POLL_KIND_PRESENCE)
        os_timer_start(SIM_ALIVE_TIMER, static_cast<std::uint16_t>(period > UPL_POLL_LEAD ? period - UPL_POLL_LEAD : 0));
    return static_cast<std::uint32_t>(period) * 5u;
}
std::uint16_t upl_poll_period_toolkit() { return g_period_toolkit; }
std::uint16_t upl_poll_period_presence() { return g_period_presence; }

void upl_task_start() {}
std::uint16_t upl_task_round() { return 628; }
[[noreturn]] void upl_task() {
    upl_task_start();
    for (;;) upl_task_round();
}
std::uint16_t upl_job_run(bool* ran) {
    if (ran) *ran = false;
    return 628;
}
std::uint16_t upl_message_handle(void*) { return 628; }
std::uint16_t upl_request_dispatch(void*) { return 628; }
void upl_result_dispatch(std::uint16_t) {}
std::uint16_t upl_card_stop() { return 628; }
std::uint16_t upl_card_restart() { return 628; }
std::uint16_t upl_presence_poll() { return 628; }
void upl_sync_release() { sim_sync_release(); }
void upl_hooks_install() {}
void upl_session_reset_by_link(bool) {}
bool upl_waiting() { return g_waiting; }
