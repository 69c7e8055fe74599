// IRDA_TASK's events: its OS messages and timer expiries turned into events
// of the link state machine, the upper layers' work run on the way, and the
// stack's monitor traces.
#include "irda_tasks.h"

#include "irda_ftd.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irzn.h"
#include "irda_hal.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "mon_trace.h"
#include "os.h"
#include "tinytp.h"

namespace {

// Set between the HAL's transmit completion and the after-transmit delay's
// expiry, which arrive as the same message.
std::uint8_t delay_after_tx_running = 0;

// A constexpr function, so that its results can serve as case labels: IRDA_HAL_TIMER (32) gives
// 224.
constexpr std::uint32_t timer_msg(std::uint8_t timer) { return IRDA_TIMER_MSG_BASE + timer; }

}  // namespace

// Link requests (1 to 38) and the start message pass through unchanged. Work values are carried
// out here, in the calling task, and answer 0, so the caller must take 0 as "no event" and not as
// an error.
std::uint32_t irda_event_get() {
    const auto message = static_cast<std::uint32_t>(os_msg_receive());
    if ((message >= 1 && message <= IRDA_EV_LINK_TEST) || message == IRDA_MSG_START) return message;
    if (message >= IRDA_TIMER_MSG_BASE && message <= IRDA_TIMER_MSG_BASE + 163) return irda_timer_to_event(message);
    if (message >= IRDA_WORK_IRCOMM_FIRST && message <= IRDA_WORK_IRCOMM_LAST) {
        // The message value itself is IrCOMM's event character: 41 to 51 are ')' to '3'.
        ircomm_event(static_cast<char>(message));
        return 0;
    }
    switch (message) {
        case IRDA_WORK_IRDIAL_UP: irdial_uplink_send(); return 0;
        case IRDA_WORK_IRDIAL_DOWN: irdial_downlink_deliver(); return 0;
        case IRDA_WORK_LINK_MSG: irzn_send_segments(); return 0;
        case IRDA_WORK_TINYTP: tinytp_rxq_drain(); return 0;
        case IRDA_WORK_PIPE_TX: irda_mm_pipe_tx(); return 0;
        case IRDA_MSG_RX_DONE: return IRDA_EV_RX_FRAME;
        default: return 0;
    }
}

std::uint32_t irda_timer_to_event(std::uint32_t message) {
    switch (message) {
        case timer_msg(IRDA_MIN_TURN_TIMER): {
            // The gate opens first, whether or not a frame was held back for the turnaround, so
            // that the held frame below is sent with the gate open.
            irda_hal_tx_gate_set(1);
            irda_frame* held = irlap_waiting_frame_take();
            if (held == nullptr) return 0;
            const bool rr = held->kind == IRLAP_RR_CMD || held->kind == IRLAP_RR_RSP;
            // A held RR carries no data. If the peer can receive and a frame is queued, the queued
            // frame takes its place, and the RR is freed because it will not be sent. The peek
            // makes sure there is a replacement before the RR is given up.
            if (rr && !irlap_vars.remote_busy && irlap_txq_peek() != nullptr) {
                irlap_frame_free(held);
                held = irlap_txq_get();
                irlap_vars.fast_poll = IRLAP_FAST_POLL;
            }
            irlap_frame_transmit(held);
            return 0;
        }
        case timer_msg(IRDA_SLOT_TIMER):
        case timer_msg(IRDA_FRAME_TIMER):
        case timer_msg(IRDA_SENSE_TIMER):
        case timer_msg(IRDA_POLL_TIMER):
        case timer_msg(IRDA_WATCHDOG_TIMER):
        case timer_msg(IRDA_SWITCH_TIMER):
            // These expiries are link events under their own message value; the sense timer (18),
            // for example, arrives as 210.
            return message;
        case timer_msg(IRDA_DELAY_AFTER_TX_TIMER):
            // This message comes twice for each transmission. The first is the HAL's completion,
            // which starts the delay; the second is the delay's expiry, which yields the event.
            // The flag tells them apart, so a lost or additional message would swap their meaning.
            if (!delay_after_tx_running) {
                delay_after_tx_running = 1;
                os_timer_start(IRDA_DELAY_AFTER_TX_TIMER, 3);
                return 0;
            }
            delay_after_tx_running = 0;
            return IRDA_EV_TX_DELAY_DONE;
        case timer_msg(IRDA_ULTRA_TIMEOUT_TIMER): irlmp_connectionless_abort(); return 0;
        case timer_msg(IRDA_IRDIAL_DCE_TX_TIMER): irdial_downlink_deliver(); return 0;
        case timer_msg(IRDA_IRDIAL_TTP_TX_TIMER): irdial_uplink_send(); return 0;
        // '0' is 48 and '/' is 47, the same events that the work messages with these values raise.
        case timer_msg(IRDA_IRCOMM_DCE_TX_TIMER): ircomm_event('0'); return 0;
        case timer_msg(IRDA_IRCOMM_TTP_TX_TIMER): ircomm_event('/'); return 0;
        case timer_msg(IRDA_HAL_TIMER): irda_hal_timer(); return 0;
        case timer_msg(IRTA_TRY_TO_TRANSMIT_TIMER): irda_mm_pipe_retry(); return 0;
        case timer_msg(IRDA_FTD_TIMER):
            ftd_report_send();
            // The timer is started again at each expiry, which keeps the reports periodic.
            os_timer_start(IRDA_FTD_TIMER, 100);
            return 0;
        default: return 0;  // 223 and 225 among them
    }
}

void irda_trace(std::uint32_t id) { mon_trace_id(id); }

// The fixed-size variants send the value's bytes as they lie in memory.
void irda_trace_u8(std::uint32_t id, std::uint8_t value) { irda_trace_data(id, &value, sizeof value); }
void irda_trace_u16(std::uint32_t id, std::uint16_t value) { irda_trace_data(id, &value, sizeof value); }
void irda_trace_u32(std::uint32_t id, std::uint32_t value) { irda_trace_data(id, &value, sizeof value); }

void irda_trace_data(std::uint32_t id, const void* data, std::size_t length) {
    if (mon_trace_data_enabled(id) && data != nullptr && length > 0) {
        mon_trace_data_send(static_cast<std::uint32_t>(length), id, data);
    } else {
        // Without data, or with its data class disabled, the id is still traced, so the event
        // itself stays visible.
        mon_trace_id(id);
    }
}
