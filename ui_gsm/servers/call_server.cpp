// The call server of resource 0x01 (call_server.h).
#include "call_server.h"

#include <cstdio>
#include <cstring>

#include "call_dtmf.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "os.h"
#include "os_mem.h"

// Slot i of the server's transactions belongs to the message id at position i, so changing the
// order here moves the stored numbers. The last position is not searched by the store and take
// functions.
const std::uint8_t call_srv_tid_ids[CALL_SRV_TID_SLOTS] = {0x01, 0x08, 0x10, 0x22, 0x24, 0x26,
                                                           0x28, 0x2A, 0x2C, 0x06, 0x55, 0x00};
const std::uint16_t call_srv_ui_events[] = {CALL_SRV_EV_NETWORK, CALL_SRV_EV_AUDIO, CALL_SRV_EV_SLOT_IDLE, 0};
const std::uint16_t call_srv_indications[] = {0xFFFF, 0x0A02, 0};

namespace {

// The semaphore that guards the call table against the network's call id
// allocation from its own task.
constexpr os_sem_id kCallTableSem = 36;

// Trace components: received requests, sent messages, indications of other
// servers, network call events, creation.
constexpr std::uint32_t kTraceRequest = 0xBB0000;
constexpr std::uint32_t kTraceSent = 0xBC0000;
constexpr std::uint32_t kTraceOther = 0xBD0000;
constexpr std::uint32_t kTraceNetwork = 0xBE0000;
constexpr std::uint32_t kTraceCreated = 0xBF0000;

// ---- The network and the port ----

const CallServerNetwork kSimulation = {cs_sim_call_release, cs_sim_call_clear,   cs_sim_request_answer,
                                       cs_sim_cycle_answer, kavo_cs_call_select, cs_sim_call_connected};
const CallServerNetwork* g_network = &kSimulation;

void FwIndicate(CallServer* s, std::uint8_t* msg) { CM_ComMgr_SendInd(s, msg); }
void FwReply(CallServer* s, void* requester, std::uint8_t* msg) {
    ConnLayer_SendWithResource(requester, s, CALL_SRV_RESOURCE, msg);
}
std::uint32_t FwTimerCreate(CallServer* s, std::uint8_t user) { return CM_Timer_Create(CM_TIMER_ONESHOT, user, s); }
void FwTimerStart(std::uint32_t handle, std::uint16_t ticks) { CM_Timer_Start(handle, ticks); }
void FwTimerDelete(std::uint32_t handle) { CM_Timer_Delete(handle); }
const CallServerPort kFramework = {FwIndicate, FwReply, FwTimerCreate, FwTimerStart, FwTimerDelete};
const CallServerPort* g_port = &kFramework;

// Null here selects the sender from call_dtmf_sender, see Dtmf.
void* g_dtmf = nullptr;
// When set, this handler gets the four DTMF requests instead of call_dtmf_request and takes over
// the message and the requester's reference.
CallServerDtmfHandler g_dtmf_handler = nullptr;
// The id allocated last, kept across allocations.
std::uint8_t g_last_id = 0;

// ---- Small helpers ----

void Trace(std::uint32_t id, const std::uint8_t* data, std::uint32_t length) {
    // At most 8 bytes are traced, however long the message is; without data the trace number goes
    // out alone.
    if (data && length) mon_trace(length > 8 ? 8 : length, id, data);
    else mon_trace_id(id);
}

// The zeroing is relied on: callers fill in only the bytes they need, and an unset transaction
// reads as 0. Null when no memory is left, which each caller checks.
std::uint8_t* NewMsg(std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    return m;
}

// The trace number of a message the server sends.
std::uint32_t SentNumber(std::uint8_t id) {
    // The position in this table is the trace number, so a new id belongs at the end to keep the
    // existing numbers.
    static const std::uint8_t kIds[] = {CALL_TERMINATED_RESP, CALL_RELEASE_RESP,  CALL_RELEASE_IND,
                                        CALL_AUDIO_IND,       CALL_SERVER_STATUS_IND, CALL_OPERATION_IND,
                                        CALL_STATUS_RESP,     CALL_HOLD_RESP,     CALL_RETRIEVE_RESP,
                                        CALL_SWAP_RESP,       CALL_CONFERENCE_RESP, CALL_SPLIT_RESP,
                                        CALL_TRANSFER_RESP,   CALL_RELEASING_IND, CALL_COMMON_MSG};
    for (std::uint32_t i = 0; i < sizeof kIds; ++i) {
        if (kIds[i] == id) return i;
    }
    return 0x18;
}

void Indicate(CallServer* s, std::uint8_t* msg) {
    // Accepting null lets callers pass a freshly built message straight in; when memory ran out,
    // nothing is sent.
    if (!msg) return;
    Trace(kTraceSent | SentNumber(msg[1]), msg, call_server_payload_length(msg));
    g_port->indicate(s, msg);
}

// {transaction, id, b2, b3}
std::uint8_t* Msg4(std::uint8_t transaction, std::uint8_t id, std::uint8_t b2, std::uint8_t b3) {
    std::uint8_t* m = NewMsg(4);
    if (m) m[0] = transaction, m[1] = id, m[2] = b2, m[3] = b3;
    return m;
}

bool ValidId(std::uint32_t id) { return id >= CALL_ID_MIN && id <= CALL_ID_MAX; }

// The range check comes before the table access, so an id out of range gives null just like an
// empty slot.
CallServerCall* Call(CallServer* s, std::uint32_t id) { return ValidId(id) ? s->calls[id] : nullptr; }
// These look up the call behind an id field on each use. The result can be null although the field
// is set, since deleting a call leaves the field alone; AfterRelease and call_server_state_copy
// bring it up to date.
CallServerCall* Active(CallServer* s) { return Call(s, s->active_call); }
CallServerCall* Held(CallServer* s) { return Call(s, s->held_call); }
CallServerCall* Waiting(CallServer* s) { return Call(s, s->waiting_call); }

// The DTMF sender: the one set, else the one beside the call server once it
// is made.
void* Dtmf() {
    if (g_dtmf) return g_dtmf;
    CallDtmfSender* sender = call_dtmf_sender();
    // The sender object exists before it is made; its class pointer tells whether it can take
    // events yet.
    return sender->base.cls ? sender : nullptr;
}

void DtmfStop() {
    if (void* d = Dtmf()) ooc_send(d, CALL_DTMF_EV_STOP, 0, 0, 0);
}

// Takes the field by reference and zeroes it, so a second deletion does nothing and tests for a
// running timer stay correct.
void TimerDelete(std::uint16_t& handle) {
    if (handle) g_port->timer_delete(handle);
    handle = 0;
}

// A count-prefixed block (count byte, then the bytes) copied; null for null.
std::uint8_t* CountedCopy(const std::uint8_t* text) {
    if (!text) return nullptr;
    // The count does not include itself: a count of 2 gives a block of 3 bytes.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(1u + text[0]));
    if (copy) std::memcpy(copy, text, 1u + text[0]);
    return copy;
}

// Takes ownership of the block passed in and frees the one held before; null just drops the old
// one.
void SavedDiagnosticSet(CallServer* s, std::uint8_t* diagnostic) {
    if (s->saved_diagnostic) os_block_dealloc(s->saved_diagnostic);
    s->saved_diagnostic = diagnostic;
}

// Frees the record of a network call event with the texts it owns.
void NetRecordFree(std::uint32_t code, void* record) {
    if (!record) return;
    // NetworkEvent calls this once its handler is done. A handler that needs a text for longer
    // must copy it, as CountedCopy does for diagnostics.
    switch (code) {
    case CS_CODE_RELEASED: os_block_dealloc(static_cast<CsReleaseRecord*>(record)->text); break;
    case CS_CODE_DISCONNECT: os_block_dealloc(static_cast<CsDisconnectRecord*>(record)->text); break;
    case CS_CODE_CLEARED: os_block_dealloc(static_cast<CsClearRecord*>(record)->text); break;
    case CS_CODE_INCOMING: {
        auto* r = static_cast<CsIncomingCallRecord*>(record);
        os_block_dealloc(r->number);
        os_block_dealloc(r->name);
        os_block_dealloc(r->extra);
        break;
    }
    default: break;  // the other records hold their texts in their own block
    }
    os_block_dealloc(record);
}

// Hands the server itself a release complete (code 9) for the call with
// cause 0 and no diagnostic.
void SelfReleaseComplete(CallServer* s, std::uint8_t id) {
    // Uses the same path as a release complete from the network, so the call is deleted and
    // answered in NetCleared. The receiving handler frees the record, and the caller must not
    // touch the call afterwards.
    auto* r = static_cast<CsClearRecord*>(os_block_alloc(sizeof(CsClearRecord)));
    if (!r) return;
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->call_id = id;
    ooc_send(s, CALL_SRV_EV_NETWORK, CS_CODE_CLEARED, id, ooc_ptr(r));
}

// ---- Release ----

void AfterRelease(CallServer* s, std::uint8_t id, std::uint32_t event, std::uint8_t old_state);
void Retrieve(CallServer* s, void* requester, std::uint8_t transaction, bool automatic);

// Tells the clients that a release has begun, then takes one of three ways: a guarded call that
// the network has let go is completed locally, another call already releasing is released at the
// network, and any other call is cleared under a timer.
void ReleaseOne(CallServer* s, CallServerCall* c, std::uint8_t transaction, std::uint8_t cause) {
    // Copied because the call may be deleted before this function ends.
    const std::uint8_t id = c->call_id;
    call_server_tid_store(s, CALL_RELEASE_REQ, transaction);
    // Defaults for causes not listed below. Cause 0x84, for example, is reported as 0x82 with
    // progress 0x44, while 0x98 keeps 0x85 and changes only the progress to 0x11.
    std::uint8_t ind_cause = 0x85, progress = 0x10;
    switch (cause) {
    case 0x82:
    case 0x84: ind_cause = 0x82, progress = 0x44; break;
    case 0x98: progress = 0x11; break;
    case 0xAB: ind_cause = 0xAB; break;
    default: break;
    }
    if (std::uint8_t* m = NewMsg(8)) {
        m[1] = CALL_RELEASE_IND, m[2] = id, m[3] = ind_cause, m[4] = progress;
        Indicate(s, m);
    }
    if (c->state == CALL_STATE_RELEASING) {
        // The request ends the wait that the guard timer measures; left running, it could end a
        // call a second time.
        TimerDelete(s->guard_timer);
        if (c->sub_state == CALL_SUB_GUARDED) {
            SelfReleaseComplete(s, id);  // the record may be gone after this
        } else {
            g_network->release(&id);
            c->pending = CALL_OP_RELEASE;
        }
        return;
    }
    // The first request clears the call and starts the timer. Further ones while it runs send
    // nothing now and are saved up as retries for ReleaseTimerExpired.
    if (!c->release_timer) {
        g_network->clear(&id);
        const std::uint32_t h = g_port->timer_create(s, id);
        if (h) g_port->timer_start(h, CALL_SRV_RELEASE_TICKS);
        c->release_timer = static_cast<std::uint16_t>(h);
    } else {
        ++c->release_retries;
    }
    if (id == s->active_call) DtmfStop();
    // This mark makes NetReleased finish with a release response rather than with a termination by
    // the network.
    c->pending = CALL_OP_RELEASE;
}

void ReleaseTimerExpired(CallServerCall* c) {
    // Each expiry spends one saved retry. After two repeated requests the first two expiries clear
    // the call again and the third deletes the timer, after which a new request starts from the
    // beginning.
    if (!c->release_retries) {
        TimerDelete(c->release_timer);
        return;
    }
    const std::uint8_t id = c->call_id;
    g_network->clear(&id);
    --c->release_retries;
    g_port->timer_start(c->release_timer, CALL_SRV_RELEASE_TICKS);
}

// The start of a release by the network: CALL_RELEASING_IND, under the guard
// timer for sub-state 0x10. `diagnostic` is count-prefixed (or null).
void ReleaseIndication(CallServer* s, CallServerCall* c, std::uint8_t cause, std::uint8_t additional,
                       const std::uint8_t* diagnostic) {
    // A call without a releasing sub-state is left as it is and reported to no one; NetDisconnect
    // uses this for calls with another operation under way.
    if (c->sub_state == CALL_SUB_NONE) return;
    if (c->sub_state == CALL_SUB_GUARDED) {
        // There is one guard timer and one saved cause for the whole server, so an older guarded
        // call must be ended before they are taken over.
        if (s->guard_timer) {
            // The older releasing call; the call itself may be releasing
            // already (a disconnect after the network's release).
            for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
                if (s->calls[i] && s->calls[i] != c && s->calls[i]->state == CALL_STATE_RELEASING) {
                    call_server_terminate(s, i, s->guard_cause);
                    break;
                }
            }
            TimerDelete(s->guard_timer);
        }
        // Set after the loop above, because the older call is terminated with the previous cause.
        s->guard_cause = cause;
        const std::uint32_t h = g_port->timer_create(s, CALL_SRV_GUARD_USER);
        if (h) g_port->timer_start(h, CALL_SRV_GUARD_TICKS);
        s->guard_timer = static_cast<std::uint16_t>(h);
    }
    c->previous_state = c->state;
    c->state = CALL_STATE_RELEASING;
    const std::uint32_t n = diagnostic ? diagnostic[0] : 0;
    // The fixed part is 7 bytes: six before the diagnostic and one after it, which stays 0.
    if (std::uint8_t* m = NewMsg(7 + n)) {
        m[1] = CALL_RELEASING_IND, m[2] = c->call_id, m[3] = cause, m[4] = additional;
        m[5] = static_cast<std::uint8_t>(n);
        if (n) std::memcpy(m + 6, diagnostic + 1, n);
        Indicate(s, m);
    }
    // Kept for the termination message, which may be sent long after the event's record has been
    // freed.
    SavedDiagnosticSet(s, CountedCopy(diagnostic));
}

void GuardExpired(CallServer* s) {
    // Deleted first, so that a guard started while the call is being ended is not removed by
    // mistake.
    TimerDelete(s->guard_timer);
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
        CallServerCall* c = s->calls[i];
        if (c && c->state == CALL_STATE_RELEASING && c->sub_state == CALL_SUB_GUARDED) {
            call_server_terminate(s, i, s->guard_cause);
            return;
        }
    }
}

// Whether the call is the held call while the active call is outgoing.
bool HeldBesideOutgoing(CallServer* s, std::uint8_t id) {
    const CallServerCall* a = Active(s);
    return id == s->held_call && a && a->state == CALL_STATE_OUTGOING;
}

// Chooses how a release by the network ends: shown for a while under the guard timer, completed as
// the user's own release, or terminated at once.
void NetReleased(CallServer* s, std::uint8_t id, CsReleaseRecord* r) {
    CallServerCall* c = Call(s, id);
    if (!c) return;
    // The network's record has no diagnostic byte of its own.
    c->diagnostic = 0;
    c->audio_ready = 0;
    // The call is already shown as releasing; the guard timer or a release request will end it.
    if (c->state == CALL_STATE_RELEASING && c->sub_state == CALL_SUB_GUARDED) return;
    const std::uint8_t cause = r ? r->cause : 0;
    const std::uint8_t* diagnostic = r ? r->text : nullptr;
    // Only a plain call gets the guarded display: no operation pending, no waiting call, not in a
    // conference, not incoming, not held beside an outgoing call, and with the network's cause
    // allowed to be shown. In other cases the remaining calls need the line at once.
    if (c->state != CALL_STATE_RELEASING && c->pending == CALL_OP_NONE && !Waiting(s) && !c->multiparty &&
        c->state != CALL_STATE_INCOMING && !HeldBesideOutgoing(s, id) && s->network_cause_flag == 1) {
        c->sub_state = CALL_SUB_GUARDED;
        ReleaseIndication(s, c, cause, 0, diagnostic);
        return;
    }
    // Must come before the termination, which reads the saved diagnostic into its message.
    SavedDiagnosticSet(s, CountedCopy(diagnostic));
    if (c->pending == CALL_OP_RELEASE) SelfReleaseComplete(s, id);
    else call_server_terminate(s, id, cause);
}

// Decides whether to release at once or leave the connection up for the network to end. With a
// progress value, no other operation and no second call involved, no release is sent and the later
// release from the network terminates the call.
void NetDisconnect(CallServer* s, std::uint8_t id, CsDisconnectRecord* r) {
    CallServerCall* c = Call(s, id);
    if (!c) return;
    if (id != s->active_call) c->active_flag = 0;
    const std::uint8_t progress = r ? r->progress : 0;
    // An answer in progress on the active call does not count as a conflicting operation.
    const bool answering_active = c->pending == CALL_OP_ANSWER && id == s->active_call;
    const bool complex = c->multiparty || Waiting(s) || HeldBesideOutgoing(s, id);
    if (progress == 0 || (c->pending != CALL_OP_NONE && !answering_active) || complex) {
        c->audio_ready = 0;
        g_network->release(&id);
        // Three outcomes after the release is sent: a plain call is shown under the guard timer,
        // an incoming one is shown without it, and the rest are marked as disconnecting with no
        // sub-state, so the call below reports nothing and the network's release terminates them.
        if (c->pending == CALL_OP_NONE && !complex && c->state != CALL_STATE_INCOMING) {
            c->sub_state = CALL_SUB_GUARDED;
        } else if (c->state == CALL_STATE_INCOMING) {
            c->sub_state = CALL_SUB_RELEASED_AT_ONCE;
        } else {
            c->pending = CALL_OP_DISCONNECT;
            c->sub_state = CALL_SUB_NONE;
        }
    } else {
        c->sub_state = CALL_SUB_RELEASED_AT_ONCE;
    }
    ReleaseIndication(s, c, r ? r->cause : 0, progress, r ? r->text : nullptr);
}

// Finishes a release that this side asked for. The answer carries the transaction stored by
// ReleaseOne, or 0 when there was none.
void NetCleared(CallServer* s, std::uint8_t id, CsClearRecord* r) {
    CallServerCall* c = Call(s, id);
    if (!c) return;
    // Read before the deletion, which frees the call.
    const bool member = c->multiparty != 0;
    const std::uint8_t old_state = c->state;
    ooc_send1(s, CALL_SRV_EV_DELETE, id);
    const std::uint8_t* diagnostic = r ? r->text : nullptr;
    const std::uint32_t n = diagnostic ? diagnostic[0] : 0;
    if (std::uint8_t* m = NewMsg(6 + n)) {
        m[0] = call_server_tid_take(s, CALL_RELEASE_REQ);
        m[1] = CALL_RELEASE_RESP, m[2] = id, m[3] = r ? r->zero : 0;
        m[4] = static_cast<std::uint8_t>(n);
        if (n) std::memcpy(m + 5, diagnostic + 1, n);
        Indicate(s, m);
    }
    if (!member) {
        AfterRelease(s, id, CS_CODE_CLEARED, old_state);
    } else {
        // When a conference member leaves, the rest keep their places. Copying the first member's
        // state also ends the conference if that member is now alone and moves the active or held
        // id off the deleted call.
        const std::uint8_t first = call_server_first_member(s);
        if (first != CALL_SRV_NO_MEMBER) ooc_send1(s, CALL_SRV_EV_STATE_COPY, first);
    }
}

bool OutgoingOrReleasing(std::uint8_t state) {
    return state == CALL_STATE_OUTGOING || state == CALL_STATE_ALERTING || state == CALL_STATE_RELEASING;
}

// Runs after the call has been deleted and decides what takes its place: a waiting call, a request
// put off earlier, or the held call.
void AfterRelease(CallServer* s, std::uint8_t id, std::uint32_t event, std::uint8_t old_state) {
    if (id == s->active_call) {
        DtmfStop();
        s->active_call = 0;
    }
    if (id == s->held_call) s->held_call = 0;
    bool handled = false;
    if (CallServerCall* w = Waiting(s); w && !Active(s)) {
        CallDeferredRequest r{};
        // Taking removes the request from the queue, so one that is not an answer is put back at
        // the front to keep its turn.
        if (call_server_defer_take(s, &r)) {
            if (r.request && call_server_payload_length(r.request) >= 2 && r.request[1] == CALL_ANSWER_REQ) {
                // The flag marks the replayed request as the server's own: MessageIn then keeps
                // the requester's reference and a refused hold goes to an internal event.
                s->internal_dispatch = 1;
                ooc_send(s, CL_MESSAGE_IN, ooc_ptr(r.requester), ooc_ptr(r.request), r.key);
                s->internal_dispatch = 0;
                handled = true;
            } else {
                call_server_defer(s, true, r);
            }
        } else if (w->state == CALL_STATE_WAITING && !Held(s)) {
            // With nothing active or held, the waiting call becomes the active one and is treated
            // as a normal incoming call.
            s->active_call = w->call_id;
            w->previous_state = w->state;
            w->state = CALL_STATE_INCOMING;
        }
    }
    // A replayed answer already decides the next active call, and a forced release asks for the
    // held call to stay held.
    if (!handled && !s->forced_release) {
        const CallServerCall* h = Held(s);
        if (h && h->pending == CALL_OP_NONE) {
            // After a release by the user, a call held to make room for a new one comes back if
            // that new call was still being set up or releasing, and a call held otherwise comes
            // back if the ended call was in another state, such as active. After a release by the
            // network, only a call held for a new one comes back.
            const bool held_for_new = h->sub_state == CALL_SUB_HELD_FOR_NEW;
            const bool busy_before = OutgoingOrReleasing(old_state);
            if ((event == CS_CODE_CLEARED && held_for_new == busy_before) ||
                (event == CS_CODE_RELEASED && held_for_new)) {
                Retrieve(s, nullptr, 0, true);
            }
        }
    }
    if (id == s->waiting_call) s->waiting_call = 0;
    // The request applies to one release; the next starts without it.
    s->forced_release = 0;
}

// ---- Operations ----

// The response {transaction, id, call id, result}: a refusal goes to the
// requester; one the server asked of itself ends at the server.
void Refuse(CallServer* s, void* requester, std::uint8_t transaction, std::uint8_t resp, std::uint8_t call_id,
            std::uint8_t result, bool automatic) {
    // An automatic operation has no requester, so its refusal is dropped.
    if (automatic) return;
    std::uint8_t* m = Msg4(transaction, resp, call_id, result);
    if (!m) return;
    if (resp == CALL_HOLD_RESP && s->internal_dispatch) {
        // The handler of this event takes over the message and has to free it.
        ooc_send1(s, CALL_SRV_EV_INTERNAL_HOLD_REFUSED, ooc_ptr(m));
        return;
    }
    call_server_reply(s, requester, m);
}

// Results from the network go out as indications with the stored transaction. Taking it clears the
// slot, so an answer nobody asked for carries 0.
void Respond(CallServer* s, std::uint8_t req, std::uint8_t resp, std::uint8_t call_id, std::uint8_t result) {
    Indicate(s, Msg4(call_server_tid_take(s, req), resp, call_id, result));
}

// Needs a held call with nothing pending, and an active slot that is empty or releasing.
// AfterRelease calls it with no requester and transaction 0 to bring a held call back by itself.
void Retrieve(CallServer* s, void* requester, std::uint8_t transaction, bool automatic) {
    CallServerCall* h = Held(s);
    const CallServerCall* a = Active(s);
    if (!h || h->state != CALL_STATE_HELD || (a && a->state != CALL_STATE_RELEASING)) {
        Refuse(s, requester, transaction, CALL_RETRIEVE_RESP, s->held_call, CALL_OP_RESULT_FAILED, automatic);
        return;
    }
    if (h->pending != CALL_OP_NONE) {
        Refuse(s, requester, transaction, CALL_RETRIEVE_RESP, s->held_call, CALL_OP_RESULT_PENDING, automatic);
        return;
    }
    // Stored only once the request is accepted; a refused request must not overwrite the
    // transaction of one still waiting for the network.
    call_server_tid_store(s, CALL_RETRIEVE_REQ, transaction);
    g_network->request(CALL_RETRIEVE_REQ, h->call_id);
    h->pending = CALL_OP_RETRIEVE;
    h->sub_state = CALL_SUB_NONE;
}

// Both calls are marked as pending, and the ids change places only when the network confirms in
// SwapDone. Until then a failure can be undone by clearing the marks.
void Swap(CallServer* s, void* requester, std::uint8_t transaction) {
    CallServerCall* a = Active(s);
    CallServerCall* h = Held(s);
    if (!a || a->state != CALL_STATE_ACTIVE || !h || h->state != CALL_STATE_HELD) {
        Refuse(s, requester, transaction, CALL_SWAP_RESP, s->active_call, CALL_OP_RESULT_FAILED, false);
        return;
    }
    if (a->pending != CALL_OP_NONE) {
        Refuse(s, requester, transaction, CALL_SWAP_RESP, s->active_call, CALL_OP_RESULT_PENDING, false);
        return;
    }
    call_server_tid_store(s, CALL_SWAP_REQ, transaction);
    g_network->request(CALL_SWAP_REQ, a->call_id);
    a->pending = h->pending = CALL_OP_SWAP;
    a->sub_state = h->sub_state = CALL_SUB_NONE;
    DtmfStop();
}

// The request names the active call to the network, while a refusal repeats the id from the
// requester's message.
void Conference(CallServer* s, void* requester, std::uint8_t transaction, std::uint8_t call_id) {
    CallServerCall* a = Active(s);
    CallServerCall* h = Held(s);
    if (!a || !h) {
        Refuse(s, requester, transaction, CALL_CONFERENCE_RESP, call_id, CALL_OP_RESULT_FAILED, false);
        return;
    }
    call_server_tid_store(s, CALL_CONFERENCE_REQ, transaction);
    g_network->request(CALL_CONFERENCE_REQ, a->call_id);
    a->pending = h->pending = CALL_OP_CONFERENCE;
}

void Split(CallServer* s, void* requester, std::uint8_t transaction, std::uint8_t call_id) {
    CallServerCall* c = Call(s, call_id);
    const CallServerCall* a = Active(s);
    // The held place must be free, because SplitDone moves the remaining members there.
    if (!c || !c->multiparty || !a || !a->multiparty || Held(s)) {
        Refuse(s, requester, transaction, CALL_SPLIT_RESP, call_id, CALL_OP_RESULT_FAILED, false);
        return;
    }
    call_server_tid_store(s, CALL_SPLIT_REQ, transaction);
    g_network->request(CALL_SPLIT_REQ, c->call_id);
    c->pending = CALL_OP_SPLIT;
}

// Unlike a swap, this also accepts an active call that is still alerting at the other end.
void Transfer(CallServer* s, void* requester, std::uint8_t transaction) {
    CallServerCall* a = Active(s);
    CallServerCall* h = Held(s);
    if (!h || !a || (a->state != CALL_STATE_ACTIVE && a->state != CALL_STATE_ALERTING)) {
        // A refused transfer names no call.
        Refuse(s, requester, transaction, CALL_TRANSFER_RESP, 0, CALL_OP_RESULT_FAILED, false);
        return;
    }
    call_server_tid_store(s, CALL_TRANSFER_REQ, transaction);
    g_network->request(CALL_TRANSFER_REQ, a->call_id);
    a->pending = h->pending = CALL_OP_TRANSFER;
    a->sub_state = h->sub_state = CALL_SUB_NONE;
}

void SetState(CallServerCall* c, std::uint8_t state) {
    c->previous_state = c->state;
    c->state = state;
}

// The call id a response names: the event's when it names a call, else the
// call concerned (the network gives no id for some answers).
std::uint8_t EventId(std::uint8_t event_id, std::uint8_t concerned) {
    return ValidId(event_id) ? event_id : concerned;
}

// Confirms a hold. If an old held call is still there, which the request allows while it is
// releasing, its id moves to the active place.
void HoldDone(CallServer* s, std::uint8_t event_id) {
    CallServerCall* a = Active(s);
    if (!a) return;
    const std::uint8_t id = a->call_id;
    SetState(a, CALL_STATE_HELD);
    a->pending = CALL_OP_NONE;
    const std::uint8_t former_held = s->held_call;
    s->active_call = 0;
    if (CallServerCall* f = Call(s, former_held)) {
        s->active_call = former_held;
        f->previous_state = CALL_STATE_ACTIVE;
    }
    s->held_call = id;
    // Sent after state and ids are set, so that for a conference the other members take over the
    // held state.
    ooc_send1(s, CALL_SRV_EV_STATE_COPY, id);
    Respond(s, CALL_HOLD_REQ, CALL_HOLD_RESP, EventId(event_id, id), CALL_OP_RESULT_DONE);
}

// The reverse of HoldDone: the held call becomes active, and a call still in the active place
// moves to the held one.
void RetrieveDone(CallServer* s, std::uint8_t event_id) {
    CallServerCall* h = Held(s);
    if (!h) return;
    const std::uint8_t id = h->call_id;
    SetState(h, CALL_STATE_ACTIVE);
    h->pending = CALL_OP_NONE;
    const std::uint8_t former_active = s->active_call;
    s->held_call = 0;
    if (CallServerCall* f = Call(s, former_active); f && former_active != id) {
        s->held_call = former_active;
        f->previous_state = CALL_STATE_HELD;
    }
    s->active_call = id;
    ooc_send1(s, CALL_SRV_EV_STATE_COPY, id);
    Respond(s, CALL_RETRIEVE_REQ, CALL_RETRIEVE_RESP, EventId(event_id, id), CALL_OP_RESULT_DONE);
}

// With call 1 active and call 2 held, the ids become 2 active and 1 held before the states are
// copied. Either side may be a conference, so the copy is sent for both.
void SwapDone(CallServer* s) {
    CallServerCall* a = Active(s);
    CallServerCall* h = Held(s);
    if (!a || !h) return;
    s->active_call = h->call_id;
    s->held_call = a->call_id;
    SetState(h, CALL_STATE_ACTIVE);
    SetState(a, CALL_STATE_HELD);
    a->pending = h->pending = CALL_OP_NONE;
    ooc_send1(s, CALL_SRV_EV_STATE_COPY, h->call_id);
    ooc_send1(s, CALL_SRV_EV_STATE_COPY, a->call_id);
    Respond(s, CALL_SWAP_REQ, CALL_SWAP_RESP, s->active_call, CALL_OP_RESULT_DONE);
}

void ConferenceDone(CallServer* s, std::uint8_t event_id) {
    CallServerCall* a = Active(s);
    CallServerCall* h = Held(s);
    if (!a || !h) return;
    // Read before both flags are set below; afterwards it could not be told whether the held side
    // was already a conference.
    const bool held_member = h->multiparty != 0;
    SetState(a, CALL_STATE_ACTIVE);
    SetState(h, CALL_STATE_ACTIVE);
    a->multiparty = h->multiparty = 1;
    a->pending = h->pending = CALL_OP_NONE;
    // Other members of a held conference are still in the held state and get the active one here.
    if (held_member) ooc_send1(s, CALL_SRV_EV_STATE_COPY, h->call_id);
    s->held_call = 0;
    Respond(s, CALL_CONFERENCE_REQ, CALL_CONFERENCE_RESP, EventId(event_id, a->call_id), CALL_OP_RESULT_DONE);
}

// For members 1, 2 and 3 with 2 split off, call 2 becomes active, call 1 takes the held place, and
// call 3 gets the held state through the copy.
void SplitDone(CallServer* s, std::uint8_t event_id) {
    CallServerCall* c = Call(s, event_id);
    // The network's answer may not name the right call, so the one marked with a pending split is
    // searched for instead.
    if (!c || c->pending != CALL_OP_SPLIT) {
        c = nullptr;
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX && !c; ++i) {
            if (s->calls[i] && s->calls[i]->pending == CALL_OP_SPLIT) c = s->calls[i];
        }
    }
    if (!c) return;
    s->active_call = c->call_id;
    // Has to be cleared before the first member is looked up, or the split call itself could be
    // found.
    c->multiparty = 0;
    c->pending = CALL_OP_NONE;
    SetState(c, CALL_STATE_ACTIVE);
    const std::uint8_t first = call_server_first_member(s);
    if (CallServerCall* m = Call(s, first)) {
        s->held_call = first;
        SetState(m, CALL_STATE_HELD);
        ooc_send1(s, CALL_SRV_EV_STATE_COPY, first);
    }
    Respond(s, CALL_SPLIT_REQ, CALL_SPLIT_RESP, s->active_call, CALL_OP_RESULT_DONE);
}

// Only answers the request. Both calls keep their pending mark, so when the network releases them
// they are terminated without the guarded display.
void TransferDone(CallServer* s, std::uint8_t event_id) {
    Respond(s, CALL_TRANSFER_REQ, CALL_TRANSFER_RESP, EventId(event_id, s->active_call), CALL_OP_RESULT_DONE);
}

void OperationFailed(CallServer* s, std::uint8_t event_id) {
    CallServerCall* c = Call(s, event_id);
    // A rejection without a usable id is put down to the active call, or to the held one when
    // nothing is active.
    if (!ValidId(event_id)) c = Active(s) ? Active(s) : Held(s);
    if (!c) return;
    // The last field marks operations that set the pending mark on both the active and the held
    // call, so both have to be cleared on failure.
    struct Row {
        std::uint8_t pending, req, resp;
        bool both;
    };
    static const Row kRows[] = {
        {CALL_OP_RETRIEVE, CALL_RETRIEVE_REQ, CALL_RETRIEVE_RESP, false},
        {CALL_OP_SWAP, CALL_SWAP_REQ, CALL_SWAP_RESP, true},
        {CALL_OP_CONFERENCE, CALL_CONFERENCE_REQ, CALL_CONFERENCE_RESP, true},
        {CALL_OP_SPLIT, CALL_SPLIT_REQ, CALL_SPLIT_RESP, false},
        {CALL_OP_HOLD, CALL_HOLD_REQ, CALL_HOLD_RESP, false},
        {CALL_OP_TRANSFER, CALL_TRANSFER_REQ, CALL_TRANSFER_RESP, true},
    };
    for (const Row& row : kRows) {
        if (row.pending != c->pending) continue;
        Respond(s, row.req, row.resp, c->call_id, CALL_OP_RESULT_FAILED);
        if (row.both) {
            if (CallServerCall* a = Active(s)) a->pending = CALL_OP_NONE;
            if (CallServerCall* h = Held(s)) h->pending = CALL_OP_NONE;
        }
        break;
    }
    // Cleared for operations outside the table too; those get no response.
    c->pending = CALL_OP_NONE;
}

void OperationRequest(CallServer* s, const std::uint8_t* p) {
    const std::uint8_t id = p[2], op = p[3];
    // A request that names neither the active call nor the alias for it is dropped without an
    // answer.
    if (!Active(s) || (id != s->active_call && id != CALL_ID_ACTIVE)) return;
    // Operations 1 and 8 go to the network as 2, operation 5 as 1, and others as 5; the clients
    // are told the original value below.
    g_network->operation(op == 1 || op == 8 ? 2 : op == 5 ? 1 : 5);
    call_server_tid_store(s, CALL_OPERATION_REQ, p[0]);
    Indicate(s, Msg4(0, CALL_OPERATION_IND, s->active_call, op));
}

// Sends one fixed-size block per call, in order of call id. The message size comes from the count,
// so the loop must visit exactly the calls counted.
void StatusReply(CallServer* s, void* requester, std::uint8_t transaction) {
    const unsigned count = call_server_call_count(s);
    std::uint8_t* m = NewMsg(CALL_SB_STATUS_LEN * count + 4);
    if (!m) return;
    m[0] = transaction, m[1] = CALL_STATUS_RESP, m[2] = static_cast<std::uint8_t>(count), m[3] = 0xFF;
    std::uint8_t* at = m + 4;
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
        const CallServerCall* c = s->calls[i];
        if (!c) continue;
        // Zeroed so that the unused ends of the name and number fields go out as zeros.
        CallSbStatus sb{};
        sb.id = CALL_SB_STATUS, sb.length = CALL_SB_STATUS_LEN;
        sb.call_id = c->call_id, sb.sequence = c->sequence, sb.state = c->state;
        sb.previous_state = c->previous_state, sb.release_code = c->sub_state, sb.call_mode = c->call_mode;
        sb.multiparty = c->multiparty, sb.number_attribute = c->caller_number_attribute;
        // Longer texts are cut to the block's field; a missing text has length 0 and is not
        // copied.
        sb.name_length = c->name ? (c->name_length > CALL_SB_STATUS_NAME_MAX ? CALL_SB_STATUS_NAME_MAX
                                                                            : c->name_length)
                                 : 0;
        sb.number_length = c->number ? (c->number_length > CALL_SB_STATUS_NUMBER_MAX ? CALL_SB_STATUS_NUMBER_MAX
                                                                                  : c->number_length)
                                     : 0;
        if (sb.name_length) std::memcpy(sb.name, c->name, sb.name_length * sizeof(ucs2_char));
        if (sb.number_length) std::memcpy(sb.number, c->number, sb.number_length * sizeof(ucs2_char));
        sb.reserved = 0, sb.from_network = c->from_network, sb.record_flag = c->active_flag;
        // The struct must not be larger than the step used for each call, or the last copy would
        // pass the end of the message.
        std::memcpy(at, &sb, sizeof sb);
        at += CALL_SB_STATUS_LEN;
    }
    call_server_reply(s, requester, m);
}

// The network server's status: the network cause flag and the network code.
void NetworkServerStatus(CallServer* s, const std::uint8_t* p, std::uint32_t length) {
    // Reset for each status, so the flag stays set only while the newest message supports it.
    s->network_cause_flag = 0;
    if (length < 4) return;
    const unsigned count = p[3];
    std::uint32_t at = 4;
    for (unsigned i = 0; i < count && at + 2 <= length; ++i) {
        const std::uint8_t id = p[at], sb_length = p[at + 1];
        // Checked before the contents are read. A length below 2 does not even cover the block's
        // own header, and a length of 0 would keep the loop in place.
        if (sb_length < 2 || at + sb_length > length) {
            std::fprintf(stderr, "call server: network status sub-block beyond its message dropped\n");
            return;
        }
        if (id == 0 && sb_length > 2 && p[at + 2] <= 1) s->network_cause_flag = 1;
        // Copies bytes 8 to 10 of the block, which therefore needs a length of at least 11.
        if (id == 9 && sb_length > 10) std::memcpy(s->network_code, p + at + 8, 3);
        at += sb_length;
    }
}

// The trace number of a received request.
std::uint32_t RequestNumber(std::uint8_t id) {
    // The position gives the trace number, as in SentNumber.
    static const std::uint8_t kIds[] = {CALL_RELEASE_REQ, CALL_OPERATION_REQ, CALL_STATUS_REQ,  CALL_HOLD_REQ,
                                        CALL_RETRIEVE_REQ, CALL_SWAP_REQ,     CALL_CONFERENCE_REQ, CALL_SPLIT_REQ,
                                        CALL_TRANSFER_REQ, CALL_DTMF_SEND_REQ, CALL_DTMF_STOP_REQ,
                                        CALL_DTMF_TONE_START_REQ, CALL_DTMF_TONE_STOP_REQ, CALL_COMMON_MSG};
    for (std::uint32_t i = 0; i < sizeof kIds; ++i) {
        if (kIds[i] == id) return i;
    }
    return 0x12;
}

void NotSupported(CallServer* s, void* requester, const std::uint8_t* p, std::uint32_t length) {
    // A "not supported" message is not answered with another one; otherwise two servers could send
    // it back and forth without end.
    if (length >= 2 && p[1] == CALL_COMMON_MSG && length >= 3 && p[2] == CALL_COMMON_NOT_SUPPORTED) return;
    if (std::uint8_t* m = call_msg_not_supported_pack(p, length)) call_server_reply(s, requester, m);
}

// ---- Event handlers ----

CallServer* Self(void* o) { return static_cast<CallServer*>(o); }

// The server owns the message and a reference to the requester: unless a branch takes them over,
// both are given up at the end. Requests are checked for length before their fields are read, so
// the functions called here may read those bytes without checking again.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    CallServer* s = Self(o);
    void* requester = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p) return 0;
    const std::uint32_t length = call_server_payload_length(p);
    // A message replayed by the server itself keeps the requester's reference.
    bool keep_reference = s->internal_dispatch != 0;
    if ((key >> 8) == CALL_SRV_RESOURCE) {
        Trace(kTraceRequest | RequestNumber(static_cast<std::uint8_t>(key)), p, length);
    } else {
        Trace(kTraceOther | (key == 0x0A02 ? 0 : 4), p, length);
    }
    // The shortest payload each request is read to.
    auto fits = [length](std::uint32_t need) { return length >= need; };
    switch (key) {
    case 0x0100 | CALL_RELEASE_REQ:
        if (fits(4)) call_server_release_request(s, requester, p);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_OPERATION_REQ:
        if (fits(4)) OperationRequest(s, p);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_STATUS_REQ:
        // The reference is kept after a status request whether or not the message was long enough
        // to be answered.
        keep_reference = true;
        if (fits(2)) StatusReply(s, requester, p[0]);
        break;
    case 0x0100 | CALL_HOLD_REQ:
        if (fits(2)) call_server_hold_request(s, requester, p);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_RETRIEVE_REQ:
        if (fits(2)) Retrieve(s, requester, p[0], false);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_SWAP_REQ:
        if (fits(2)) Swap(s, requester, p[0]);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_CONFERENCE_REQ:
        if (fits(3)) Conference(s, requester, p[0], p[2]);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_SPLIT_REQ:
        if (fits(3)) Split(s, requester, p[0], p[2]);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_TRANSFER_REQ:
        if (fits(2)) Transfer(s, requester, p[0]);
        else NotSupported(s, requester, p, length);
        break;
    case 0x0100 | CALL_DTMF_SEND_REQ:
    case 0x0100 | CALL_DTMF_STOP_REQ:
    case 0x0100 | CALL_DTMF_TONE_START_REQ:
    case 0x0100 | CALL_DTMF_TONE_STOP_REQ:
        if (g_dtmf_handler) {
            g_dtmf_handler(s, requester, p, key);  // the message and the reference are its own now
            return 0;
        } else {
            const CallServerCall* a = Active(s);
            // A small copy of what the DTMF code needs to know about the active call; null is
            // passed when there is none.
            const CallDtmfActiveCall active = {a ? a->call_id : std::uint8_t{0}, a ? a->call_mode : std::uint8_t{0},
                                               a ? a->audio_ready : std::uint8_t{0}};
            call_dtmf_request(key, s, requester, p, length, a ? &active : nullptr);
            keep_reference = keep_reference || call_dtmf_keeps_requester(key);
        }
        break;
    case 0x0100 | CALL_COMMON_MSG:
        if (length >= 3 && p[2] == CALL_COMMON_SERVER_INFO_REQ) {
            if (std::uint8_t* m = call_msg_server_info_pack(p[0])) call_server_reply(s, requester, m);
        } else {
            NotSupported(s, requester, p, length);
        }
        break;
    case 0x0A02: NetworkServerStatus(s, p, length); break;
    default:
        // Unknown requests to this resource are answered, while unknown messages from other
        // servers are ignored.
        if ((key >> 8) == CALL_SRV_RESOURCE) NotSupported(s, requester, p, length);
        break;
    }
    CM_KMFMes_Free(p);
    // The internal flag is tested again here, so a handler that sets it during the request also
    // keeps the reference.
    if (!keep_reference && !s->internal_dispatch && requester) ooc_send0(requester, CL_RELEASE);
    return 0;
}

// The handlers below only borrow the record. It is freed after the switch for each code, including
// those that no handler takes.
OocWord NetworkEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    CallServer* s = Self(o);
    const auto code = static_cast<std::uint32_t>(a1);
    const auto id = static_cast<std::uint8_t>(a2);
    void* record = ooc_as<void>(a3);
    const std::uint8_t head[2] = {static_cast<std::uint8_t>(code), id};
    // Codes outside 1 to 0x0F share the trace number 0x0F; the real code is in the traced bytes.
    Trace(kTraceNetwork | (code >= 1 && code <= 0x0F ? code : 0x0F), head, sizeof head);
    switch (code) {
    case CS_CODE_RELEASED: NetReleased(s, id, static_cast<CsReleaseRecord*>(record)); break;
    case CS_CODE_DISCONNECT: NetDisconnect(s, id, static_cast<CsDisconnectRecord*>(record)); break;
    case CS_CODE_CLEARED: NetCleared(s, id, static_cast<CsClearRecord*>(record)); break;
    case CS_CODE_ANSWER_24: RetrieveDone(s, id); break;
    case CS_CODE_ANSWER_2C: TransferDone(s, id); break;
    case CS_CODE_ANSWER_26: SwapDone(s); break;
    case CS_CODE_ANSWER_28: ConferenceDone(s, id); break;
    case CS_CODE_ANSWER_2A: SplitDone(s, id); break;
    case CS_CODE_REJECTED: OperationFailed(s, id); break;
    case CS_CODE_ANSWER_22: HoldDone(s, id); break;
    default: break;
    }
    NetRecordFree(code, record);
    return 0;
}

OocWord SlotIdle(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CallServer* s = Self(o);
    const CallServerCall* c = Call(s, static_cast<std::uint32_t>(a1));
    // Only a call that was allocated and not used since is removed; one that has left the new
    // state is kept.
    if (c && c->state == CALL_STATE_NEW) ooc_send1(s, CALL_SRV_EV_DELETE, c->call_id);
    return 0;
}

// The indication goes out even when no active call is there to take the flag.
OocWord AudioReady(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CallServer* s = Self(o);
    if (CallServerCall* a = Active(s)) a->audio_ready = 1;
    Indicate(s, Msg4(0, CALL_AUDIO_IND, s->active_call, 0));
    return 0;
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The security server's and the terminal state's state.
    if (std::uint8_t* m = Msg4(0, 0x11, 0, 0)) CM_ComMgr_SendToResource(8, o, m);
    if (std::uint8_t* m = Msg4(0, 0x07, 0, 0)) CM_ComMgr_SendToResource(7, o, m);
    return ooc_send1(o, CL_LIFECYCLE, 0);
}

// A handle that matches neither the guard nor a call's release timer is ignored, for instance one
// from a call deleted meanwhile.
OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CallServer* s = Self(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    // 0 stands for "no timer" in the fields compared below and would match an idle one.
    if (!handle) return 0;
    if (handle == s->guard_timer) {
        GuardExpired(s);
        return 0;
    }
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
        if (s->calls[i] && s->calls[i]->release_timer == handle) {
            ReleaseTimerExpired(s->calls[i]);
            return 0;
        }
    }
    return 0;
}

// This and the other Ev handlers only unpack the event's words and call the public function. The
// server sends itself events such as the deletion instead of calling directly, so a derived class
// can handle them first.
OocWord EvDelete(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    call_server_call_delete(Self(o), static_cast<std::uint8_t>(a1));
    return 0;
}
OocWord EvAlloc(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return call_server_call_alloc(Self(o)); }
OocWord EvRelease(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // The payload is read without a further check, so an event without one is ignored.
    if (a2) call_server_release_request(Self(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2));
    return 0;
}
OocWord EvStatusInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    call_server_status_ind(Self(o), static_cast<std::uint8_t>(a1));
    return 0;
}
OocWord EvHold(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a2) call_server_hold_request(Self(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2));
    return 0;
}
OocWord EvStateCopy(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    call_server_state_copy(Self(o), static_cast<std::uint8_t>(a1));
    return 0;
}
OocWord EvFirstMember(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return call_server_first_member(Self(o)); }
// The request is copied into the queue, so the caller's struct may be temporary. The result is 0
// when nothing was queued.
OocWord EvDefer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* r = ooc_as<CallDeferredRequest>(a2);
    return r && call_server_defer(Self(o), a1 != 0, *r) ? 1 : 0;
}
OocWord EvDeferTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* out = ooc_as<CallDeferredRequest>(a1);
    CallDeferredRequest r{};
    if (!call_server_defer_take(Self(o), &r)) return 0;
    if (out) *out = r;
    return 1;
}
OocWord EvNoCalls(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return call_server_call_count(Self(o)) == 0 ? 1 : 0;
}
OocWord EvTidStore(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    call_server_tid_store(Self(o), static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}
OocWord EvTidTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return call_server_tid_take(Self(o), static_cast<std::uint8_t>(a1));
}
// Without a derived class the refusal of an internal hold ends here.
OocWord EvInternalHoldRefused(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a1));
    return 0;
}

// The closing empty row is not counted in the class description below. Both network event ids lead
// to the same handler.
const OocEvent kEvents[] = {
    {CALL_SRV_EV_SLOT_IDLE, SlotIdle},
    {CALL_SRV_EV_NETWORK, NetworkEvent},
    {CALL_SRV_EV_AUDIO, AudioReady},
    {CL_MESSAGE_IN, MessageIn},
    {CL_START, Start},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {CALL_SRV_EV_DELETE, EvDelete},
    {CALL_SRV_EV_ALLOC, EvAlloc},
    {CALL_SRV_EV_NETWORK_BASE, NetworkEvent},
    {CALL_SRV_EV_RELEASE, EvRelease},
    {CALL_SRV_EV_STATUS_IND, EvStatusInd},
    {CALL_SRV_EV_HOLD, EvHold},
    {CALL_SRV_EV_STATE_COPY, EvStateCopy},
    {CALL_SRV_EV_FIRST_MEMBER, EvFirstMember},
    {CALL_SRV_EV_DEFER, EvDefer},
    {CALL_SRV_EV_DEFER_TAKE, EvDeferTake},
    {CALL_SRV_EV_NO_CALLS, EvNoCalls},
    {CALL_SRV_EV_TID_STORE, EvTidStore},
    {CALL_SRV_EV_TID_TAKE, EvTidTake},
    {CALL_SRV_EV_INTERNAL_HOLD_REFUSED, EvInternalHoldRefused},
    {0, nullptr},
};

const std::uint16_t* const kSubscriptions[] = {call_srv_ui_events, call_srv_indications, nullptr};

// The old text is freed before the new one is read, so the text passed in must not be the field's
// own. If memory runs out, the field ends up empty with length 0 and not with the old text.
void TextSet(ucs2_char*& field, std::uint8_t& length_field, const ucs2_char* text, std::uint8_t length) {
    if (field) os_block_dealloc(field);
    field = nullptr;
    length_field = 0;
    if (!text) return;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((length + 1u) * sizeof(ucs2_char)));
    if (!copy) return;
    if (length) std::memcpy(copy, text, length * sizeof(ucs2_char));
    copy[length] = 0;
    field = copy;
    length_field = length;
}

}  // namespace

const OocClass CallServer_Class = {&CallServer_Class, &ConnLayer_Class, kEvents,
                                   static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                   sizeof(CallServer), "CallServer"};

// ---- Seams ----

const CallServerNetwork& call_server_network() { return *g_network; }
// Null restores the built-in simulation, so the pointer can be used without a test.
void call_server_network_set(const CallServerNetwork* network) { g_network = network ? network : &kSimulation; }
const CallServerPort& call_server_port() { return *g_port; }
void call_server_port_set(const CallServerPort* port) { g_port = port ? port : &kFramework; }
void call_server_dtmf_set(void* dtmf_sender) { g_dtmf = dtmf_sender; }
void* call_server_dtmf() { return Dtmf(); }
void call_server_dtmf_handler_set(CallServerDtmfHandler handler) { g_dtmf_handler = handler; }

// ---- Creation ----

void call_server_init(CallServer* server, const OocClass* cls) {
    // Overwrites the fields without freeing anything; use it on new or destroyed objects only.
    std::memset(static_cast<void*>(server), 0, sizeof *server);
    server->cl = ConnLayer{cls ? cls : &CallServer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    server->phase = CALL_PHASE_IDLE;
    // All 0xFF means that the network is not known yet.
    std::memset(server->network_code, 0xFF, sizeof server->network_code);
    // The first call then gets id 1.
    g_last_id = 0;
}

// Registration comes first because the steps after it need a registered object. If it fails,
// nothing else has been set up and the simulation is not pointed at this server.
bool call_server_create(CallServer* server, const OocClass* cls, std::uint16_t object) {
    call_server_init(server, cls);
    if (CM_ComMgr_Register(server, object, CALL_SRV_RESOURCE) == 0) return false;
    CM_ComMgr_SetSubscriptions(server, kSubscriptions);
    CM_ComMgr_SetReady(server);
    cs_sim_call_server_set(server);
    mon_trace_id(kTraceCreated);
    return true;
}

void call_server_destroy(CallServer* server) {
    // Detached first, so that the simulation sends no events to a server being taken apart.
    cs_sim_call_server_set(nullptr);
    TimerDelete(server->guard_timer);
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
        CallServerCall* c = server->calls[i];
        if (!c) continue;
        // Calls are removed directly and not through call_server_call_delete, which would send a
        // status indication and reset the DTMF sender once the last one is gone.
        server->calls[i] = nullptr;
        TimerDelete(c->release_timer);
        if (c->number) os_block_dealloc(c->number);
        if (c->name) os_block_dealloc(c->name);
        os_block_dealloc(c);
    }
    CallDeferredRequest r{};
    // The queue owns each request and a reference to its requester; both are given up here.
    while (call_server_defer_take(server, &r)) {
        if (r.request) CM_KMFMes_Free(r.request);
        if (r.requester) ooc_send0(r.requester, CL_RELEASE);
    }
    SavedDiagnosticSet(server, nullptr);
    if (server->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(server);
}

// ---- Sending ----

void call_server_indicate(CallServer* server, std::uint8_t* msg) { Indicate(server, msg); }

void call_server_reply(CallServer* server, void* requester, std::uint8_t* msg) {
    if (!msg) return;
    // Without a requester the message has no receiver and is freed, so the caller gives it up in
    // each case.
    if (!requester) {
        CM_KMFMes_Free(msg);
        return;
    }
    Trace(kTraceSent | SentNumber(msg[1]), msg, call_server_payload_length(msg));
    g_port->reply(server, requester, msg);
}

void call_server_refuse(CallServer* server, void* requester, std::uint8_t transaction, std::uint8_t call_id,
                        std::uint8_t cause) {
    // Uses the layout of the termination message, with the two last bytes left at 0: no diagnostic
    // and no sub-blocks.
    if (std::uint8_t* m = NewMsg(7)) {
        m[0] = transaction, m[1] = CALL_TERMINATED_RESP, m[2] = call_id, m[3] = CALL_CAUSE_TYPE_PHONE, m[4] = cause;
        call_server_reply(server, requester, m);
    }
}

void call_server_status_ind(CallServer* server, std::uint8_t value) {
    Indicate(server, Msg4(0, CALL_SERVER_STATUS_IND, value, 0));
}

// ---- The call table ----

CallServerCall* call_server_call(CallServer* server, std::uint8_t call_id) {
    // Resolves the special ids to one call: the active one, the lowest member of the conference,
    // or the lowest call present. Null when none fits.
    switch (call_id) {
    case CALL_ID_ACTIVE: return Active(server);
    case CALL_ID_MPTY: return Call(server, call_server_first_member(server));
    case CALL_ID_ALL:
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
            if (server->calls[i]) return server->calls[i];
        }
        return nullptr;
    default: return Call(server, call_id);
    }
}

// Returns 0 when no id or no memory is left. The semaphore must be released on each way out,
// because the network allocates ids from its own task.
std::uint8_t call_server_call_alloc(CallServer* server) {
    os_sem_reserve(kCallTableSem);
    std::uint8_t id = 0;
    for (std::uint8_t i = 1; i <= CALL_SRV_CALLS; ++i) {
        // The search starts after the id given out last and wraps around, so a freed id is not
        // reused at once. After id 2 it tries 3 first; after the highest id it begins again at 1,
        // and the last id itself comes last.
        const auto candidate = static_cast<std::uint8_t>((g_last_id + i - 1) % CALL_SRV_CALLS + 1);
        if (!server->calls[candidate]) {
            id = candidate;
            break;
        }
    }
    if (!id) {
        // Tells later checks that the refusal came from the full table; running out of memory
        // below does not set this bit.
        server->restriction |= CALL_RESTRICT_NO_ID;
        os_sem_release(kCallTableSem);
        return 0;
    }
    auto* c = static_cast<CallServerCall*>(os_block_alloc(sizeof(CallServerCall)));
    if (!c) {
        os_sem_release(kCallTableSem);
        return 0;
    }
    *c = CallServerCall{};
    c->call_id = id;
    c->active_flag = 1;
    server->calls[id] = c;
    // Updated only after the allocation succeeded, so a failed attempt does not use up an id.
    g_last_id = id;
    std::uint8_t sequence = 9;
    // The smallest number no current call uses: with 1 and 3 taken, the new call gets 2.
    for (std::uint8_t candidate = 1; candidate <= CALL_SRV_CALLS; ++candidate) {
        bool taken = false;
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX && !taken; ++i) {
            taken = server->calls[i] && server->calls[i]->sequence == candidate;
        }
        if (!taken) {
            sequence = candidate;
            break;
        }
    }
    c->sequence = sequence;
    os_sem_release(kCallTableSem);
    return id;
}

// The ids of the active, held and waiting call are not touched here. The caller has to follow up,
// through AfterRelease or a state copy, and must have read all it needs from the call beforehand.
void call_server_call_delete(CallServer* server, std::uint8_t call_id) {
    if (!ValidId(call_id) || !server->calls[call_id]) return;
    os_sem_reserve(kCallTableSem);
    CallServerCall* c = server->calls[call_id];
    server->calls[call_id] = nullptr;
    if (c->name) os_block_dealloc(c->name);
    if (c->number) os_block_dealloc(c->number);
    TimerDelete(c->release_timer);
    os_block_dealloc(c);
    os_sem_release(kCallTableSem);
    // Done after the semaphore is released, since it sends messages. When the last call goes, the
    // DTMF sender is reset and clients receive status 0.
    if (call_server_call_count(server) == 0) {
        if (void* d = Dtmf()) ooc_send0(d, CALL_DTMF_EV_RESET);
        call_server_status_ind(server, 0);
    }
}

void call_server_call_number_set(CallServerCall* call, const ucs2_char* text, std::uint8_t length) {
    TextSet(call->number, call->number_length, text, length);
}
void call_server_call_name_set(CallServerCall* call, const ucs2_char* text, std::uint8_t length) {
    TextSet(call->name, call->name_length, text, length);
}

unsigned call_server_call_count(const CallServer* server) {
    unsigned n = 0;
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) n += server->calls[i] ? 1 : 0;
    return n;
}

// Members have no order of their own; the lowest id speaks for the conference.
std::uint8_t call_server_first_member(const CallServer* server) {
    for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
        if (server->calls[i] && server->calls[i]->multiparty) return i;
    }
    return CALL_SRV_NO_MEMBER;
}

// Spreads one member's state, sub-state and pending operation to the rest of the conference, then
// repairs the active and held ids. For a call outside a conference only the repair is done.
void call_server_state_copy(CallServer* server, std::uint8_t call_id) {
    CallServerCall* c = Call(server, call_id);
    if (!c) return;
    if (c->multiparty) {
        bool other = false;
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
            CallServerCall* m = server->calls[i];
            if (!m || m == c || !m->multiparty) continue;
            other = true;
            m->previous_state = m->state;
            m->state = c->state;
            m->sub_state = c->sub_state;
            m->pending = c->pending;
        }
        // A conference of one is no conference any more, so the last member becomes a plain call.
        if (!other) c->multiparty = 0;
    }
    // An id that is set but leads to no call belonged to a deleted member. If call 1 was active
    // and ended, member 2 takes over the active place here.
    if (server->active_call && !Active(server) && c->state == CALL_STATE_ACTIVE) server->active_call = call_id;
    if (server->held_call && !Held(server) && c->state == CALL_STATE_HELD) server->held_call = call_id;
}

// ---- Transactions and deferred requests ----

void call_server_tid_store(CallServer* server, std::uint8_t message_id, std::uint8_t transaction) {
    // One transaction is kept per message id, so a newer request replaces the older one. Ids
    // missing from the table are ignored.
    for (std::uint8_t i = 0; i + 1 < CALL_SRV_TID_SLOTS; ++i) {
        if (call_srv_tid_ids[i] == message_id) {
            server->transactions[i] = transaction;
            return;
        }
    }
}

std::uint8_t call_server_tid_take(CallServer* server, std::uint8_t message_id) {
    for (std::uint8_t i = 0; i + 1 < CALL_SRV_TID_SLOTS; ++i) {
        if (call_srv_tid_ids[i] == message_id) {
            const std::uint8_t t = server->transactions[i];
            // Cleared so that it answers one message only; later ones get 0.
            server->transactions[i] = 0;
            return t;
        }
    }
    return 0;
}

// False means that nothing was queued and the request and the requester's reference still belong
// to the caller.
bool call_server_defer(CallServer* server, bool front, const CallDeferredRequest& request) {
    auto* n = static_cast<CallDeferredNode*>(os_block_alloc(sizeof(CallDeferredNode)));
    if (!n) return false;
    *n = CallDeferredNode{request.requester, request.request, request.key, nullptr};
    // With an empty queue both ends are the same, which also spares the walk below from a null
    // start.
    if (front || !server->deferred) {
        n->next = server->deferred;
        server->deferred = n;
        return true;
    }
    CallDeferredNode* last = server->deferred;
    while (last->next) last = last->next;
    last->next = n;
    return true;
}

// Hands the message and the requester's reference to the caller along with the entry, while the
// node itself is freed here.
bool call_server_defer_take(CallServer* server, CallDeferredRequest* out) {
    CallDeferredNode* n = server->deferred;
    if (!n) return false;
    if (out) *out = CallDeferredRequest{n->requester, n->request, n->key};
    server->deferred = n->next;
    os_block_dealloc(n);
    return true;
}

// ---- Requests ----

void call_server_release_request(CallServer* server, void* requester, const std::uint8_t* payload) {
    (void)requester;
    // Reads four bytes without checking; MessageIn tests the length first, and other senders of
    // the release event must do the same.
    const std::uint8_t transaction = payload[0];
    std::uint8_t id = payload[2];
    const std::uint8_t cause = payload[3];
    server->forced_release = 0;
    // The flag bit is removed before the id is compared. It keeps AfterRelease from bringing the
    // held call back by itself.
    if (id & CALL_ID_RELEASING) {
        server->forced_release = 1;
        id &= static_cast<std::uint8_t>(~CALL_ID_RELEASING);
    }
    if (id == CALL_ID_ACTIVE) {
        CallServerCall* a = Active(server);
        if (a && !a->multiparty) {
            ReleaseOne(server, a, transaction, cause);
            return;
        }
        // An active call that belongs to a conference means that the whole conference is released.
        id = CALL_ID_MPTY;
    }
    if (id == CALL_ID_MPTY) {
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
            // Looked up anew in each pass, since a release can complete at once and delete its
            // call.
            CallServerCall* c = server->calls[i];
            if (c && c->multiparty) ReleaseOne(server, c, transaction, 0x85);
        }
        return;
    }
    if (id == CALL_ID_ALL) {
        // When all calls go, the causes are reduced to two values: 0x86 is kept and the rest
        // become 0x85.
        const std::uint8_t all_cause = cause == 0x86 ? 0x86 : 0x85;
        for (std::uint8_t i = CALL_ID_MIN; i <= CALL_ID_MAX; ++i) {
            CallServerCall* c = server->calls[i];
            // A waiting call is left alone; AfterRelease may make it the incoming call once the
            // others are gone.
            if (!c || c->state == CALL_STATE_WAITING) continue;
            // During the emergency phase an outgoing call of mode 11 survives a release of all
            // calls.
            if (server->phase == CALL_PHASE_EMERGENCY && c->state == CALL_STATE_OUTGOING && c->call_mode == 11)
                continue;
            ReleaseOne(server, c, transaction, all_cause);
        }
        return;
    }
    if (CallServerCall* c = Call(server, id)) ReleaseOne(server, c, transaction, cause);
}

void call_server_hold_request(CallServer* server, void* requester, const std::uint8_t* payload) {
    const std::uint8_t transaction = payload[0];
    CallServerCall* a = Active(server);
    const CallServerCall* h = Held(server);
    // Needs an active call of mode 5 or 6 and a free held place; a held call that is already
    // releasing does not block it.
    if (!a || a->state != CALL_STATE_ACTIVE || (a->call_mode != 5 && a->call_mode != 6) ||
        (h && h->state != CALL_STATE_RELEASING)) {
        Refuse(server, requester, transaction, CALL_HOLD_RESP, server->active_call, CALL_OP_RESULT_FAILED, false);
        return;
    }
    if (a->pending != CALL_OP_NONE) {
        Refuse(server, requester, transaction, CALL_HOLD_RESP, server->active_call, CALL_OP_RESULT_PENDING, false);
        return;
    }
    call_server_tid_store(server, CALL_HOLD_REQ, transaction);
    g_network->request(CALL_HOLD_REQ, a->call_id);
    a->pending = CALL_OP_HOLD;
    a->sub_state = CALL_SUB_NONE;
    // The DTMF sender works on the active call, which is about to be held.
    DtmfStop();
}

// Ends a call from the network's side: deletes it, tells the clients why, and lets AfterRelease or
// the conference follow up. Set the saved diagnostic before calling, as it goes into the message
// and is freed here.
void call_server_terminate(CallServer* server, std::uint8_t call_id, std::uint8_t cause) {
    CallServerCall* c = Call(server, call_id);
    if (!c) return;
    std::uint8_t type = CALL_CAUSE_TYPE_NETWORK;
    // When the network's cause may not be shown, the clients get a neutral cause of the phone, and
    // the diagnostic is dropped with it.
    if (!server->network_cause_flag) {
        type = CALL_CAUSE_TYPE_PHONE;
        cause = CALL_CAUSE_HIDDEN;
        SavedDiagnosticSet(server, nullptr);
    }
    // Read before the deletion, after which the call's memory is gone.
    const bool member = c->multiparty != 0;
    const std::uint8_t old_state = c->state;
    const std::uint8_t diagnostic_byte = c->diagnostic;
    ooc_send1(server, CALL_SRV_EV_DELETE, call_id);
    const std::uint8_t* diagnostic = server->saved_diagnostic;
    const std::uint32_t n = diagnostic ? diagnostic[0] : 0;
    // Six bytes, the diagnostic, a count byte and one sub-block. With a diagnostic of 2 bytes the
    // count byte lies at offset 8.
    if (std::uint8_t* m = NewMsg(7 + n + CALL_SB_DIAGNOSTIC_LEN)) {
        m[1] = CALL_TERMINATED_RESP, m[2] = call_id, m[3] = type, m[4] = cause;
        m[5] = static_cast<std::uint8_t>(n);
        if (n) std::memcpy(m + 6, diagnostic + 1, n);
        std::uint8_t* sb = m + 6 + n;
        sb[0] = 1;  // the count
        sb[1] = CALL_SB_DIAGNOSTIC, sb[2] = CALL_SB_DIAGNOSTIC_LEN, sb[3] = diagnostic_byte;
        Indicate(server, m);
    }
    SavedDiagnosticSet(server, nullptr);
    if (!member) {
        AfterRelease(server, call_id, CS_CODE_RELEASED, old_state);
    } else {
        // The members left behind take over the ended call's place through the state copy; no held
        // or waiting call is brought forward.
        const std::uint8_t first = call_server_first_member(server);
        if (first != CALL_SRV_NO_MEMBER) ooc_send1(server, CALL_SRV_EV_STATE_COPY, first);
    }
}

std::uint32_t call_server_payload_length(const std::uint8_t* payload) {
    return payload ? kmf_payload_available(payload) : 0;
}
