// IrLAP's link state machine, IRDA_TASK's main loop: discovery, answering
// other stations' discovery, connection set-up as primary or secondary,
// normal response mode with one outstanding I-frame, disconnection,
// connectionless sending and the link test. The state number is where the
// task waits for its next event; an event its state does not name goes to
// the common handler and leaves the state as it is.
#include "irlap.h"

#include "irda_ftd.h"
#include "irda_mm.h"
#include "ircomm.h"
#include "irdial.h"
#include "irzn.h"
#include "SimTrace.h"
#include "irda_hal.h"
#include "irda_sir.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "irlmp.h"
#include "os.h"

// The machine's whole working state apart from the link record and the negotiated values. It is
// not private to this file: the receive side and tests reach it too.
irlap_state irlap_vars{};
// Optional; null means nobody listens. It sees an event before IrLMP does.
void (*irlap_lm_event_observer)(std::uint8_t event) = nullptr;

namespace {

// Timer expiries as IRDA_TASK events.
constexpr std::uint32_t EV_SLOT = IRDA_TIMER_MSG_BASE + IRDA_SLOT_TIMER;          // 208
constexpr std::uint32_t EV_FRAME = IRDA_TIMER_MSG_BASE + IRDA_FRAME_TIMER;        // 209
constexpr std::uint32_t EV_SENSE = IRDA_TIMER_MSG_BASE + IRDA_SENSE_TIMER;        // 210
constexpr std::uint32_t EV_POLL = IRDA_TIMER_MSG_BASE + IRDA_POLL_TIMER;          // 211
constexpr std::uint32_t EV_WATCHDOG = IRDA_TIMER_MSG_BASE + IRDA_WATCHDOG_TIMER;  // 212
constexpr std::uint32_t EV_SWITCH = IRDA_TIMER_MSG_BASE + IRDA_SWITCH_TIMER;      // 213

// Other events the machine names.
constexpr std::uint32_t EV_START = IRDA_MSG_START;
constexpr std::uint32_t EV_TX_DONE = IRDA_EV_TX_DELAY_DONE;
constexpr std::uint32_t EV_RX = IRDA_EV_RX_FRAME;
// The connected states that name 97 take it without doing anything, and the common handler does
// the same with 100. Elsewhere 97 falls to the common default.
constexpr std::uint32_t EV_97 = 97;
constexpr std::uint32_t EV_100 = 100;

// LM events of IrLMP's station control.
constexpr std::uint8_t LM_DISCOVERY_CONFIRM = 144;
constexpr std::uint8_t LM_CONNECT_IND = 145;
constexpr std::uint8_t LM_DISCONNECT_IND = 146;
constexpr std::uint8_t LM_CONNECT_CONFIRM = 147;
constexpr std::uint8_t LM_DATA_IND = 148;
constexpr std::uint8_t LM_UI_DATA_IND = 149;
constexpr std::uint8_t LM_DISCOVERY_STARTED = 152;

// Messages to the manager.
constexpr std::uint32_t MGR_LINK_LOST = 397;
constexpr std::uint32_t MGR_UI_QUEUE_EMPTY = 392;

constexpr std::uint16_t LINK_TEST_FRAMES = 1000;
// In force until a UA brings the negotiated poll time, and again after each link reset.
constexpr std::uint16_t F_TIMER_DEFAULT = 96;
constexpr std::uint16_t WATCHDOG_DEFAULT = 300;
// Shorter than the default watchdog of 300: a silent primary first turns the status off at 200
// ticks and only later costs the link.
constexpr std::uint16_t SECONDARY_FRAME_TICKS = 200;
constexpr std::uint16_t DISCONNECT_WAIT_TICKS = 200;

// States.
enum : std::uint16_t {
    // No link and no procedure under way. Discovery, connecting, connectionless sending and the
    // link test all start from here and come back here.
    S_NDM = 0,
    S_TEST_SENSE = 1,
    S_TEST = 2,
    S_TEST_END = 3,
    S_TEST_REPLY = 4,
    S_UI_SENSE = 6,
    S_START = 7,
    S_SECONDARY = 8,
    S_SECONDARY_RD = 9,
    S_DISC_RECEIVED = 10,
    S_DISC_UA_SENT = 11,
    // The primary alternates between this state, where the peer has the turn, and S_BETWEEN_POLLS,
    // where the turn is ours.
    S_POLL_SENT = 12,
    S_BETWEEN_POLLS = 13,
    S_DISC_SENT = 14,
    S_SNRM_SENT = 15,
    S_UA_RECEIVED = 16,
    S_DISCOVERY = 17,
    S_DISCOVERY_SENSE = 18,
    S_DISCOVERY_FINAL = 19,
    S_CONNECT_IND = 20,
    S_UA_SENDING = 21,
    S_INIT = 22,
};

irlap_state& v = irlap_vars;

void go(std::uint16_t state) { v.state = state; }

void lm(std::uint8_t event) {
    if (irlap_lm_event_observer != nullptr) irlap_lm_event_observer(event);
    irlmp_station_event(event);
}

// Does not wait, since the link machine must not block on a full queue; a message that finds no
// room is traced and dropped.
void manager(std::uint32_t message) {
    if (!os_msg_send_no_wait(IRDA_MGR_TASK, message)) SimTraceWritef("IrLAP: manager message %u lost", message);
}

// The link status for the media module, each only when it changes.
void status(std::uint8_t up) {
    // The marks are 2 and 3 so that a cleared last_status of 0 equals neither, and the first
    // report after start goes out whichever way it is.
    const std::uint8_t mark = up ? 3 : 2;
    if (v.last_status == mark) return;
    v.last_status = mark;
    irda_mm_status_ind(up);
}

void send(std::uint8_t kind) { irlap_frame_build(kind); }

// An I-frame has bit 0 of its control byte, the second byte, clear. A frame too short to have a
// control byte does not count as one.
bool is_information(const irda_frame* f) { return f->length >= 2 && (f->data[1] & 0x01) == 0; }

// Sends the queue's head: an I-frame stays queued until acknowledged, any
// other frame leaves the queue (the gate releases it once sent).
void send_queued() {
    // The I-frame is only peeked at because it may have to be repeated; ack_check() takes it off
    // the queue when the peer confirms it.
    irda_frame* f = irlap_txq_peek();
    if (f == nullptr) return;
    if (!is_information(f)) f = irlap_txq_get();
    irlap_frame_transmit(f);
}

void sense() {
    // Clears the traffic mark and listens for 116 to 167 ticks: the random byte divided by 5 adds
    // 0 to 51. The random part keeps two stations that start together from sending at the same
    // moment.
    v.sensed = 0;
    os_timer_start(IRDA_SENSE_TIMER, static_cast<std::uint16_t>(116 + (irlap_random() & 0xFF) / 5));
}

void stop_link_timers() {
    for (const os_timer_id t : {IRDA_SENSE_TIMER, IRDA_SLOT_TIMER, IRDA_POLL_TIMER, IRDA_FRAME_TIMER,
                                IRDA_MIN_TURN_TIMER, IRDA_WATCHDOG_TIMER, IRDA_SWITCH_TIMER})
        os_timer_stop(t);
}

void speed_9600() {
    irda_hal_speed_set(SIR_SPEED_9600);
    irlap_min_turnaround_set(0);
}

// Brings the link values back to their unconnected defaults and discards the frames still queued.
// It leaves the retry count, remote_busy and the disconnect flags alone; connection set-up clears
// those it needs.
void link_reset() {
    irlap_link.outstanding = 0;
    v.local_busy = 0;
    v.f_timer = F_TIMER_DEFAULT;
    v.link_mode = 2;
    irlap_params_default();
    irlap_txq_flush();
    irlap_txq_init();
    irda_hal_speed_reset();
    irlap_min_turnaround_set(0);
}

// Two ticks while there was recent traffic or fast polling is forced, otherwise the full f_timer.
// Each idle poll uses up one unit of fast_poll, so a quiet link slows down by itself.
std::uint16_t poll_interval() { return (v.fast_poll != 0 || v.continuous_fast_poll) ? 2 : v.f_timer; }

// The acknowledgement in a received N(R).
enum class Ack { ok, error };
// Compares the peer's N(R) with our V(S), modulo 8. With a frame outstanding and V(S) = 7, N(R) =
// 0 confirms it, N(R) = 7 asks for it again and anything else is an error. With nothing
// outstanding only N(R) = V(S) is valid.
Ack ack_check() {
    const std::uint8_t nr = irlap_link.nr & 7;
    const std::uint8_t vs = irlap_link.vs & 7;
    if (irlap_link.outstanding) {
        if (nr == ((vs + 1) & 7)) {
            // Frees the queue's head, which is the outstanding frame because send_queued() left it
            // there.
            irlap_frame_free(irlap_txq_get());
            irlap_link.vs = static_cast<std::uint8_t>((vs + 1) & 7);
            irlap_link.outstanding = 0;
            return Ack::ok;
        }
        // N(R) = V(S): the frame was not taken and is sent again.
        return nr == vs ? Ack::ok : Ack::error;
    }
    return nr == vs ? Ack::ok : Ack::error;
}

// Delivers a received I-frame that is in sequence.
bool receive_iframe() {
    // A frame out of sequence changes nothing: V(R) stays, nothing is delivered, and the caller
    // decides how to answer.
    if ((irlap_link.ns & 7) != (irlap_link.vr & 7)) return false;
    irlap_link.vr = static_cast<std::uint8_t>((irlap_link.vr + 1) & 7);
    v.fast_poll = IRLAP_FAST_POLL;
    lm(LM_DATA_IND);
    return true;
}

// Uses the turn the primary has given us: one queued frame if the peer can take it, otherwise RR
// or RNR. Both timers restart here, so they measure the time since the primary was last heard and
// answered.
void secondary_answer(bool without_data) {
    if (v.remote_busy || without_data || irlap_txq_peek() == nullptr) {
        send(v.local_busy ? IRLAP_RNR_RSP : IRLAP_RR_RSP);
    } else {
        v.fast_poll = IRLAP_FAST_POLL;
        send_queued();
    }
    os_timer_start(IRDA_WATCHDOG_TIMER, v.watchdog);
    os_timer_start(IRDA_FRAME_TIMER, SECONDARY_FRAME_TICKS);
    status(1);
}

void poll_command() { send(v.local_busy ? IRLAP_RNR_CMD : IRLAP_RR_CMD); }

// Opens a turn as primary with a queued frame or a plain poll. fast_poll is refilled by data and
// counted down only on polls with nothing to send; a busy peer leaves it as it is.
void primary_poll() {
    if (v.remote_busy) {
        poll_command();
    } else if (irlap_txq_peek() != nullptr) {
        v.fast_poll = IRLAP_FAST_POLL;
        send_queued();
    } else {
        poll_command();
        if (v.fast_poll != 0) --v.fast_poll;
    }
    os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
    v.retry = 0;
}

// DISC once the transmit queue has drained; until then the polls go on.
void primary_disconnect_step() {
    if (irlap_txq_count() == 0) {
        send(IRLAP_DISC_CMD);
        os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
        v.disconnect_requested = 0;
        v.watchdog_disconnect = 0;
        os_timer_stop(IRDA_WATCHDOG_TIMER);
        go(S_DISC_SENT);
        return;
    }
    os_timer_start(IRDA_POLL_TIMER, poll_interval());
    os_timer_start(IRDA_WATCHDOG_TIMER, DISCONNECT_WAIT_TICKS);
    go(S_BETWEEN_POLLS);
}

// Asks the primary to disconnect. A secondary cannot send DISC itself, so it repeats RD when
// polled and relies on the watchdog if the primary goes silent.
void secondary_rd_step() {
    send(IRLAP_RD_RSP);
    os_timer_start(IRDA_WATCHDOG_TIMER, v.watchdog);
    go(S_SECONDARY_RD);
}

// The secondary's way out. last_slot_seen returns to 127, above any slot number, so the next
// discovery heard starts a new round.
void disconnect_end() {
    link_reset();
    v.last_slot_seen = 127;
    lm(LM_DISCONNECT_IND);
    irda_mm_link_down();
    status(0);
    go(S_NDM);
}

// Ends a completed discovery and an abandoned one alike. A caller giving up clears the log first,
// so that IrLMP's confirm finds no devices.
void discovery_end() {
    os_timer_stop(IRDA_SLOT_TIMER);
    os_timer_stop(IRDA_SENSE_TIMER);
    v.link_mode = 2;
    lm(LM_DISCOVERY_CONFIRM);
    status(0);
    go(S_NDM);
}

// The low two flag bits select the round's number of slots.
std::uint8_t slot_count(std::uint8_t flags) {
    static const std::uint8_t counts[4] = {1, 6, 8, 16};
    return counts[flags & 3];
}

// Another station's discovery slot: answer once per round, in the first
// slot at or after our random one.
void answer_discovery() {
    // A slot number lower than the last one means a new round. Say slot 0 comes and 3 is drawn
    // from 6: slots 0 to 2 pass, 3 is answered, 4 and 5 are not. If 3 was missed, 4 is answered
    // instead.
    const std::uint8_t slot = irlap_rx.slot;
    if (slot < v.last_slot_seen) {
        v.answer_slot = static_cast<std::uint8_t>((irlap_random() % 65535) % slot_count(irlap_rx.disc_flags));
        v.answered = 0;
    }
    v.last_slot_seen = slot;
    // 0xFF marks the closing frame of a round, which gets no answer although it is above every
    // drawn slot.
    if (slot >= v.answer_slot && slot != 0xFF && !v.answered) {
        // The initiator may ask for new addresses when two stations share one; ours has to change
        // before the answer carries it.
        if (irlap_rx.disc_flags & 4) irlap_device_address_new(&irlap_own_address);
        send(IRLAP_XID_RSP);
        v.answered = 1;
    }
}

std::uint8_t connection_address() {
    // Doubling keeps bit 0 clear, as that bit of the address byte tells command from response.
    // Four values are moved on by 4: 0x00 becomes 0x04, and 0xFE wraps round to 0x02.
    auto a = static_cast<std::uint8_t>((irlap_random() & 0xFF) * 2);
    if (a == 0x00 || a == 0x7C || a == 0xC0 || a == 0xFE) a = static_cast<std::uint8_t>(a + 4);
    return a;
}

// The discovery-log entry of the peer we connect to (0xFF when none).
std::uint8_t connect_entry() {
    // Address 0 marks an unused entry, so a peer address of 0 finds nothing even in an empty log.
    for (std::uint8_t i = 0; i < IRLAP_DISCOVERY_ENTRIES; ++i)
        if (irlap_discovery_log[i].address != 0 && irlap_discovery_log[i].address == irlap_peer_address) return i;
    return 0xFF;
}

// The sense timer started here doubles as the time limit for the reply.
void test_frame_send() {
    send(IRLAP_TEST_CMD);
    irlap_test_sent_count();
    v.test_sent = irlap_count.test_sent;
    sense();
}

void test_errors_update() {
    irlap_test_missed_update();
    v.test_errors = irlap_count.test_missed;
}

bool is_command() { return irlap_rx.cr != 0; }

// Codes 1 to 31 stand for received frames; timers and requests have higher numbers.
bool is_frame_event(std::uint32_t e) { return e >= 1 && e <= 31; }

// Handles what the current state does not name. Only a reset, a start and the watchdog change the
// state here.
void common(std::uint32_t e) {
    switch (e) {
        case 0:
            break;
        case EV_RX:
            irda_hal_rx_process();
            break;
        // Leaves the machine in S_START, where it takes two start events to become usable again.
        case IRDA_EV_RESET:
            irlap_discovery_log_clear();
            go(S_START);
            break;
        case EV_100:
            break;
        case IRLAP_C_FFFF:
            irda_mm_start_complete();
            break;
        case EV_START:
            irlap_defaults_set();
            irlap_discovery_log_clear();
            link_reset();
            stop_link_timers();
            status(0);
            go(S_NDM);
            break;
        // The watchdog ran out in a state with no plan of its own for it: the link is given up
        // without a word to the peer, and every link timer is stopped so that no late expiry
        // reaches the idle state.
        case EV_WATCHDOG:
            manager(MGR_LINK_LOST);
            link_reset();
            v.last_slot_seen = 127;
            lm(LM_DISCONNECT_IND);
            irda_mm_link_down();
            status(0);
            stop_link_timers();
            go(S_NDM);
            break;
        default:
            // An unnamed event may be a received frame, and without this the receiver would stay
            // closed after it.
            irda_hal_rx_enable(1);
            break;
    }
}

// Each state's events; false sends the event to the common handler.
bool state_ndm(std::uint32_t e) {
    switch (e) {
        case IRLAP_C_XID_CMD:
            answer_discovery();
            return true;
        case IRLAP_C_XID_FINAL:
            // The round is over; with 127 stored, slot 0 of the next one counts as new. The
            // closing frame describes the initiator, which is why it goes into the log.
            v.last_slot_seen = 127;
            irlap_discovery_log_store();
            return true;
        case IRDA_EV_DISCOVER:
            // Discovery takes place at 9600 baud, so the speed is set before listening for others.
            speed_9600();
            sense();
            go(S_DISCOVERY_SENSE);
            return true;
        case IRDA_EV_CONNECT:
            // The primary chooses the connection address, and it must be in place before the SNRM
            // that proposes it is built.
            irlap_link.conn_address = connection_address();
            irlap_link.role = IRLAP_ROLE_PRIMARY;
            // The manager names the entry it connects to; a connection asked
            // for otherwise finds its peer's entry here.
            if (irlap_connect_entry >= IRLAP_DISCOVERY_ENTRIES ||
                irlap_discovery_log[irlap_connect_entry].address != irlap_peer_address)
                irlap_connect_entry = connect_entry();
            send(IRLAP_SNRM_CMD);
            os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
            go(S_SNRM_SENT);
            return true;
        // The peer's address, its proposed connection address and our role are stored before IrLMP
        // hears of the call, as its answer may come at any later event.
        case IRLAP_C_SNRM:
            irlap_peer_address = irlap_rx.peer_address;
            irlap_link.conn_address = irlap_rx.proposed_conn;
            irlap_link.role = IRLAP_ROLE_SECONDARY;
            lm(LM_CONNECT_IND);
            go(S_CONNECT_IND);
            return true;
        case IRLAP_C_TEST_CMD:
            send(IRLAP_TEST_RSP);
            return true;
        case IRLAP_C_UI_CMD:
            lm(LM_UI_DATA_IND);
            return true;
        case IRDA_EV_SEND_UI:
            sense();
            go(S_UI_SENSE);
            return true;
        case IRDA_EV_LINK_TEST:
            speed_9600();
            irlap_test_counters_reset();
            v.test_sent = v.test_replies = v.test_errors = 0;
            // Keeps the manager's idle timer from running out during the long test; S_TEST_END
            // starts it again.
            os_timer_stop(IRDA_MGR_IDLE_TIMER);
            sense();
            go(S_TEST_SENSE);
            return true;
        default:
            return false;
    }
}

// Sends at most one connectionless frame per listening period. If traffic was heard the frame is
// dropped, not put off.
bool state_ui_sense(std::uint32_t e) {
    if (e != EV_SENSE) return false;
    if (irlap_txq_peek() != nullptr) {
        if (v.sensed) {
            SimTraceWrite("IrLAP: medium busy, connectionless frame dropped");
            irlap_frame_free(irlap_txq_get());
        } else {
            v.fast_poll = IRLAP_FAST_POLL;
            irlap_frame_transmit(irlap_txq_get());
        }
    }
    // Further frames go through a new event to this same task, so each gets its own listening
    // period.
    if (irlap_txq_count() != 0) {
        os_msg_send_no_wait(IRDA_TASK, IRDA_EV_SEND_UI);
    } else {
        manager(MGR_UI_QUEUE_EMPTY);
    }
    go(S_NDM);
    return true;
}

// The link test: the next frame, or the end after the last.
void test_next() {
    if (irlap_count.test_sent < LINK_TEST_FRAMES) {
        test_frame_send();
        go(S_TEST);
    } else {
        sense();
        go(S_TEST_END);
    }
}

bool state_test(std::uint32_t e) {
    switch (v.state) {
        case S_TEST_SENSE:
            if (e != EV_SENSE) return false;
            test_frame_send();
            go(S_TEST);
            return true;
        case S_TEST:
            // No reply within the sense time: the miss is counted and the test carries on.
            if (e == EV_SENSE) {
                test_errors_update();
                test_next();
                return true;
            }
            if (e == IRLAP_C_TEST_RSP) {
                irlap_test_answered_count();
                v.test_replies = irlap_count.test_answered;
                // A pause of 20 ticks after the reply before the next frame. The sense timer may
                // still be running, but test_next() restarts it.
                os_timer_start(IRDA_SLOT_TIMER, 20);
                go(S_TEST_REPLY);
                return true;
            }
            return false;
        case S_TEST_REPLY:
            if (e != EV_SLOT) return false;
            test_errors_update();
            test_next();
            return true;
        case S_TEST_END:
            if (e != EV_SENSE) return false;
            os_timer_start(IRDA_MGR_IDLE_TIMER, 24000);
            link_reset();
            go(S_NDM);
            return true;
        default:
            return false;
    }
}

bool state_discovery(std::uint32_t e) {
    switch (v.state) {
        case S_DISCOVERY_SENSE:
            if (e != EV_SENSE && e != IRLAP_C_XID_CMD) return false;
            // Someone else is using the medium, so the discovery is given up before a frame is
            // sent, and an empty log is confirmed.
            if (e == IRLAP_C_XID_CMD || v.sensed) {
                irlap_discovery_log_clear();
                discovery_end();
                return true;
            }
            irlap_neg.slot_code = irlap_slot_code(v.slots);
            v.current_slot = 0;
            // Six slots have the indexes 0 to 5: the first command goes out here and five more on
            // slot timer expiries.
            v.last_slot_index = static_cast<std::uint8_t>(v.slots - 1);
            v.link_mode = 1;
            lm(LM_DISCOVERY_STARTED);
            send(IRLAP_XID_CMD);
            os_timer_start(IRDA_SLOT_TIMER, 20);
            // Responses arrive as later events of this task, so clearing after the first command
            // loses none.
            irlap_discovery_log_clear();
            go(S_DISCOVERY);
            return true;
        case S_DISCOVERY:
            if (e == IRLAP_C_XID_RSP) {
                irlap_discovery_log_store();
                return true;
            }
            if (e == EV_SLOT) {
                if (v.current_slot < v.last_slot_index) {
                    ++v.current_slot;
                    send(IRLAP_XID_CMD);
                    os_timer_start(IRDA_SLOT_TIMER, 20);
                } else {
                    // After the last slot the closing frame is sent, and one more slot time passes
                    // before the result is reported.
                    send(IRLAP_XID_FINAL);
                    os_timer_start(IRDA_SLOT_TIMER, 20);
                    go(S_DISCOVERY_FINAL);
                }
                return true;
            }
            // Two stations discover at once: the one that sees a higher address than its own gives
            // way, so only one of them goes on.
            if (e == IRLAP_C_XID_CMD && irlap_rx.peer_address > irlap_own_address) {
                irlap_discovery_log_clear();
                discovery_end();
                return true;
            }
            return false;
        case S_DISCOVERY_FINAL:
            if (e != EV_SLOT) return false;
            discovery_end();
            return true;
        default:
            return false;
    }
}

bool state_connecting(std::uint32_t e) {
    switch (v.state) {
        case S_SNRM_SENT:
            // SNRM is sent only once. If no UA comes within f_timer, the attempt ends as a
            // disconnection.
            if (e == EV_FRAME) {
                lm(LM_DISCONNECT_IND);
                irda_mm_link_down();
                link_reset();
                go(S_NDM);
                return true;
            }
            if (e == IRLAP_C_UA) {
                os_timer_stop(IRDA_FRAME_TIMER);
                // The order matters: the link record is cleared, the peer's parameters from the UA
                // are negotiated and applied, and only then are the timer and limits read from the
                // result.
                irlap_link_clear(&irlap_link);
                irlap_params_negotiate(&irlap_rx.peer);
                irlap_params_apply();
                v.f_timer = irlap_neg.poll_ticks;
                v.n1 = irlap_link.retry_limit;
                v.n2 = irlap_link.disconnect_count;
                os_timer_start(IRDA_SLOT_TIMER, 40);
                go(S_UA_RECEIVED);
                return true;
            }
            return false;
        case S_UA_RECEIVED:
            if (e != EV_SLOT) return false;
            v.retry = 0;
            // The first poll says RNR whatever local_busy holds, so the peer sends no data before
            // IrLMP has been told of the connection. Later polls follow local_busy.
            send(IRLAP_RNR_CMD);
            os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
            irlap_link.outstanding = 0;
            v.local_busy = v.remote_busy = 0;
            v.disconnect_requested = v.watchdog_disconnect = 0;
            lm(LM_CONNECT_CONFIRM);
            go(S_POLL_SENT);
            return true;
        case S_CONNECT_IND:
            if (e == IRDA_EV_ACCEPT) {
                irlap_params_negotiate(&irlap_rx.peer);
                // Must be set before the UA is sent, since the end of that transmission is what
                // moves the machine on from S_UA_SENDING.
                irda_hal_tx_notify_set(1);
                send(IRLAP_UA_PARAMS);
                v.link_mode = 2;
                go(S_UA_SENDING);
                return true;
            }
            // IrLMP declines the call. Nothing is sent; the caller's own timer ends its attempt.
            if (e == IRDA_EV_DISCONNECT) {
                lm(LM_DISCONNECT_IND);
                irda_mm_link_down();
                go(S_NDM);
                return true;
            }
            return false;
        case S_UA_SENDING:
            if (e != EV_TX_DONE) return false;
            irda_hal_tx_notify_set(0);
            // Applied only now that the UA has left, because the peer still expects the UA under
            // the old settings.
            irlap_params_apply();
            irlap_link_clear(&irlap_link);
            irlap_link.outstanding = 0;
            // The retry limits belong to the primary's polling; a secondary notices a lost link
            // through its watchdog.
            v.n1 = v.n2 = 0;
            v.local_busy = v.remote_busy = 0;
            v.disconnect_requested = v.watchdog_disconnect = 0;
            os_timer_start(IRDA_WATCHDOG_TIMER, 200);
            go(S_SECONDARY);
            return true;
        default:
            return false;
    }
}

bool s_frame_command(std::uint32_t e) {
    return e == IRLAP_C_RR_CMD || e == IRLAP_C_RNR_CMD || e == IRLAP_C_REJ_CMD || e == IRLAP_C_SREJ_CMD;
}
bool s_frame_response(std::uint32_t e) {
    return e == IRLAP_C_RR_RSP || e == IRLAP_C_RNR_RSP || e == IRLAP_C_REJ_RSP || e == IRLAP_C_SREJ_RSP;
}
bool xid_or_ui_command(std::uint32_t e) {
    return (e == IRLAP_C_XID_CMD || e == IRLAP_C_XID_FINAL || e == IRLAP_C_UI_CMD) && is_command();
}

// REJ and SREJ say nothing about readiness, so they leave the flag as it was.
void remote_busy_from(std::uint32_t e) {
    if (e == IRLAP_C_RR_CMD || e == IRLAP_C_RR_RSP) v.remote_busy = 0;
    if (e == IRLAP_C_RNR_CMD || e == IRLAP_C_RNR_RSP) v.remote_busy = 1;
}

bool state_secondary(std::uint32_t e) {
    // DISC is obeyed in both secondary states. Six ticks pass before the UA, and the watchdog is
    // stopped so that it cannot break in on the closing exchange.
    if (e == IRLAP_C_DISC) {
        os_timer_stop(IRDA_WATCHDOG_TIMER);
        os_timer_start(IRDA_SWITCH_TIMER, 6);
        go(S_DISC_RECEIVED);
        return true;
    }
    if (e == EV_WATCHDOG) {
        manager(MGR_LINK_LOST);
        disconnect_end();
        return true;
    }
    if (v.state == S_SECONDARY_RD) {
        // After a sequence error RD is repeated only for I-frames and SNRM. When our own side
        // asked to disconnect, S-frames and the other listed commands draw it too.
        const bool rd = e == IRLAP_C_SNRM_CONN || e == IRLAP_C_I_CMD || (e == IRLAP_C_SNRM && is_command()) ||
                        (v.disconnect_requested &&
                         (e == IRLAP_C_U_CMD || s_frame_command(e) || xid_or_ui_command(e)));
        if (!rd) return false;
        secondary_rd_step();
        return true;
    }
    switch (e) {
        case IRLAP_C_I_CMD: {
            // An impossible N(R) means the two sides disagree on what was sent. Numbering cannot
            // be repaired here, so the primary is asked to disconnect.
            if (ack_check() == Ack::error) {
                status(0);
                secondary_rd_step();
                return true;
            }
            const bool taken = receive_iframe();
            // After a frame out of sequence the answer carries no data of ours, only RR, whose
            // N(R) shows which frame is expected. If we are busy the queue may still be served.
            secondary_answer(!taken && !v.local_busy);
            return true;
        }
        case IRLAP_C_RR_CMD:
        case IRLAP_C_RNR_CMD:
        case IRLAP_C_REJ_CMD:
        case IRLAP_C_SREJ_CMD:
            if (ack_check() == Ack::error) {
                secondary_rd_step();
                return true;
            }
            remote_busy_from(e);
            secondary_answer(false);
            return true;
        case IRLAP_C_XID_CMD:
        case IRLAP_C_XID_FINAL:
        case IRLAP_C_UI_CMD:
            if (!is_command()) return false;
            send(v.local_busy ? IRLAP_RNR_RSP : IRLAP_RR_RSP);
            return true;
        case IRLAP_C_TEST_CONN:
            os_timer_start(IRDA_FRAME_TIMER, SECONDARY_FRAME_TICKS);
            send(IRLAP_TEST_RSP_CONN);
            os_timer_start(IRDA_WATCHDOG_TIMER, v.watchdog);
            return true;
        case IRLAP_C_U_CMD:
            send(IRLAP_RD_RSP);
            return true;
        // 200 ticks without a poll: the status goes off and the receiver is restarted, but the
        // link lives on until the watchdog expires.
        case EV_FRAME:
            status(0);
            irda_hal_rx_restart();
            return true;
        case IRLAP_C_SNRM:
            return true;
        case IRLAP_C_SNRM_CONN:
            status(0);
            secondary_rd_step();
            return true;
        // Sends nothing yet, as a secondary may speak only when polled; the next command draws the
        // RD.
        case IRDA_EV_DISCONNECT:
            v.disconnect_requested = 1;
            go(S_SECONDARY_RD);
            return true;
        case EV_97:
            return true;
        default:
            return false;
    }
}

bool state_secondary_disconnect(std::uint32_t e) {
    if (v.state == S_DISC_RECEIVED) {
        if (e != EV_SWITCH) return false;
        // The link is taken down only when the UA has gone out completely; resetting earlier would
        // change the speed under it.
        irda_hal_tx_notify_set(1);
        send(IRLAP_UA_RSP);
        go(S_DISC_UA_SENT);
        return true;
    }
    if (e != EV_TX_DONE) return false;
    irda_hal_tx_notify_set(0);
    disconnect_end();
    return true;
}

// The primary's end after too many unanswered polls; unlike the ordered ways out, it also tells
// the manager.
void link_lost() {
    manager(MGR_LINK_LOST);
    lm(LM_DISCONNECT_IND);
    irda_mm_link_down();
    link_reset();
    status(0);
    go(S_NDM);
}

bool state_primary(std::uint32_t e) {
    if (v.state == S_BETWEEN_POLLS) {
        switch (e) {
            case EV_POLL:
                primary_poll();
                status(1);
                go(S_POLL_SENT);
                return true;
            // The request is only noted here. The poll cycle goes on, and the next response or the
            // watchdog starts the disconnection.
            case IRDA_EV_DISCONNECT:
                os_timer_start(IRDA_WATCHDOG_TIMER, DISCONNECT_WAIT_TICKS);
                v.disconnect_requested = 1;
                return true;
            case EV_WATCHDOG:
                primary_disconnect_step();
                return true;
            case EV_97:
                return true;
            default:
                return false;
        }
    }
    // Poll sent, waiting for the response.
    if (e == EV_FRAME) {
        // With n2 = 6, six expiries repeat the poll and the seventh gives up. Any valid response
        // sets the count back to 0.
        if (v.retry >= v.n2) {
            link_lost();
            return true;
        }
        if (v.retry != v.n1) status(0);
        // The repeat is a plain poll even if an I-frame was lost: the N(R) in the answer shows
        // whether that frame has to be sent again.
        poll_command();
        ++v.retry;
        os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
        return true;
    }
    if (s_frame_response(e) || e == IRLAP_C_I_RSP) {
        v.retry = 0;
        // The acknowledgement is checked before the frame's data is used, so a response with an
        // impossible N(R) delivers nothing and leads straight to DISC.
        if (ack_check() == Ack::error) {
            send(IRLAP_DISC_CMD);
            os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
            go(S_DISC_SENT);
            return true;
        }
        os_timer_stop(IRDA_FRAME_TIMER);
        remote_busy_from(e);
        // An I-frame out of sequence is not asked for again; it makes the primary disconnect.
        if (e == IRLAP_C_I_RSP && !receive_iframe()) v.disconnect_requested = 1;
        os_timer_start(IRDA_POLL_TIMER, poll_interval());
        go(S_BETWEEN_POLLS);
        // Comes after the state and poll timer are set, since primary_disconnect_step() replaces
        // that state when it can send DISC at once.
        if (v.disconnect_requested || v.watchdog_disconnect) primary_disconnect_step();
        return true;
    }
    switch (e) {
        case IRLAP_C_RD:
        case IRLAP_C_FRMR:
            v.retry = 0;
            // The peer wants to end the link, so the frame it has not confirmed is dropped and
            // V(S) moves past it as if it had been.
            if (irlap_link.outstanding) {
                irlap_frame_free(irlap_txq_get());
                irlap_link.vs = static_cast<std::uint8_t>((irlap_link.vs + 1) & 7);
                irlap_link.outstanding = 0;
            }
            send(IRLAP_DISC_CMD);
            os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
            go(S_DISC_SENT);
            return true;
        case IRLAP_C_RR_CMD:
        case IRLAP_C_RNR_CMD:
        case IRLAP_C_REJ_CMD:
        case IRLAP_C_SREJ_CMD:
        case IRLAP_C_I_CMD:
            // A command where a response was due means the other side also acts as primary. The
            // link is dropped without sending DISC.
            lm(LM_DISCONNECT_IND);
            link_reset();
            status(0);
            go(S_NDM);
            return true;
        case IRLAP_C_XID_RSP:
        case IRLAP_C_UA:
        case IRLAP_C_RNRM:
        case IRLAP_C_DM:
        case IRLAP_C_UI_RSP:
        case IRLAP_C_U_RSP:
            // A response of the wrong kind uses up the peer's turn, so a new poll is sent at once
            // to keep the exchange going.
            if (is_command()) return false;
            poll_command();
            os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
            v.retry = 0;
            return true;
        case IRDA_EV_DISCONNECT:
            v.disconnect_requested = 1;
            return true;
        case EV_WATCHDOG:
            // The peer still has the turn, so the expiry is only noted and acted on after its next
            // response.
            v.watchdog_disconnect = 1;
            return true;
        case EV_97:
            return true;
        default:
            return false;
    }
}

bool state_disc_sent(std::uint32_t e) {
    if (e == EV_FRAME) {
        // The count is 0 on entry: three expiries repeat DISC and the fourth ends the link without
        // a UA.
        if (v.retry > 2) {
            link_reset();
            lm(LM_DISCONNECT_IND);
            irda_mm_link_down();
            status(0);
            go(S_NDM);
            return true;
        }
        send(IRLAP_DISC_CMD);
        ++v.retry;
        os_timer_start(IRDA_FRAME_TIMER, v.f_timer);
        return true;
    }
    if (e == IRLAP_C_UA) {
        os_timer_stop(IRDA_FRAME_TIMER);
        link_reset();
        lm(LM_DISCONNECT_IND);
        irda_mm_link_down();
        status(0);
        go(S_NDM);
        return true;
    }
    return false;
}

// Two start events are needed: the first leads from S_START to S_INIT, the second sets the
// defaults and opens the idle state. Other events go to the common handler meanwhile.
bool state_start(std::uint32_t e) {
    if (e != EV_START) return false;
    if (v.state == S_START) {
        go(S_INIT);
        return true;
    }
    irlap_defaults_set();
    link_reset();
    status(0);
    go(S_NDM);
    return true;
}

bool dispatch_state(std::uint32_t e) {
    switch (v.state) {
        case S_NDM:
            return state_ndm(e);
        case S_TEST_SENSE:
        case S_TEST:
        case S_TEST_END:
        case S_TEST_REPLY:
            return state_test(e);
        case S_UI_SENSE:
            return state_ui_sense(e);
        case S_START:
        case S_INIT:
            return state_start(e);
        case S_SECONDARY:
        case S_SECONDARY_RD:
            return state_secondary(e);
        case S_DISC_RECEIVED:
        case S_DISC_UA_SENT:
            return state_secondary_disconnect(e);
        case S_POLL_SENT:
        case S_BETWEEN_POLLS:
            return state_primary(e);
        case S_DISC_SENT:
            return state_disc_sent(e);
        case S_SNRM_SENT:
        case S_UA_RECEIVED:
        case S_CONNECT_IND:
        case S_UA_SENDING:
            return state_connecting(e);
        case S_DISCOVERY:
        case S_DISCOVERY_SENSE:
        case S_DISCOVERY_FINAL:
            return state_discovery(e);
        default:
            // A number outside the table cannot wait for anything, so the machine falls back to
            // idle and the common handler gets the event.
            SimTraceWritef("IrLAP: unknown state %u", v.state);
            go(S_NDM);
            return false;
    }
}

}  // namespace

// Runs one event to its end: first the current state, then the common handler if the state did not
// name it. It must not be entered again from inside a step, since both work on the same state.
void irlap_step(std::uint32_t event) {
    const std::uint16_t before = v.state;
    const bool named = dispatch_state(event);
    if (!named) {
        common(event);
    } else if (is_frame_event(event)) {
        // The frame has been dealt with: the next one may come in.
        irda_hal_rx_enable(1);
    }
    // Opens the receiver on every arrival in the idle state and after any event handled there, so
    // that a station without a link can hear others.
    if (v.state == S_NDM && (before != S_NDM || named)) irda_hal_rx_enable(1);
}

// Events are taken one at a time, which is why the state needs no lock within this task.
void irda_task() {
    v.state = S_START;
    for (;;) irlap_step(irda_event_get());
}

void IRDA_TASK_entry() { irda_task(); }

// Takes over the frame. The two IrLMP kinds wait in the queue for our turn on the link; the
// others, such as polls and UA, go out at once. Null is ignored.
void irlap_frame_dispatch(irda_frame* frame) {
    if (frame == nullptr) return;
    if (frame->kind == IRLAP_LM_FRAME || frame->kind == IRLAP_LM_SECONDARY) {
        irlap_txq_put(frame);
        return;
    }
    irlap_frame_transmit(frame);
}

void irlap_min_turnaround_set(std::uint16_t ticks) { v.min_turnaround = ticks; }

// Also draws a new device address, so the station is known by another address after each start.
void irlap_defaults_set() {
    v.slots = 6;
    irlap_neg.slot_code = irlap_slot_code(v.slots);
    irlap_device_address_new(&irlap_own_address);
    v.last_slot_seen = 127;
    irlap_params_default();
    v.f_timer = F_TIMER_DEFAULT;
    v.watchdog = WATCHDOG_DEFAULT;
    v.fast_poll = IRLAP_FAST_POLL;
}
