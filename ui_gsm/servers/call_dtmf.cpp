/*
 * Sends the DTMF digits of a call to the network one at a time, either as a whole string or as
 * tones that a requester starts and stops. The request functions check a message and pass it as an
 * event to the one static sender, which must first be set up by call_dtmf_create. Add puts digits
 * in a ring, Next takes them out, and the network's answers move the state on until the ring is
 * empty. Results return as reports, which the two report functions turn into replies and
 * indications. An adopted requester reference has one owner: whoever takes it nulls the source.
 */
#include "call_dtmf.h"

#include <cstring>
#include <initializer_list>

#include "call_server.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kavo_cs_call.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

CallDtmfSender g_sender;

// ---- What the sender uses outside itself ----

// Whether the reports go to a CallServer, whose sends the replies and
// indications then take.
bool g_call_server_sends = false;

void DefaultIndicate(void* server, std::uint8_t* msg) {
    // The cast holds only because call_dtmf_create sets the flag after IsCallServer has walked the
    // object's class chain; another kind of object takes the other branch.
    if (g_call_server_sends) call_server_indicate(static_cast<CallServer*>(server), msg);
    else CM_ComMgr_SendInd(server, msg);
}
void DefaultReply(void* server, void* requester, std::uint8_t* msg) {
    if (g_call_server_sends) call_server_reply(static_cast<CallServer*>(server), requester, msg);
    else ConnLayer_SendWithResource(requester, server, CALL_RESOURCE, msg);
}

CallDtmfPort g_port = {kavo_cs_dtmf_start, kavo_cs_dtmf_stop, CM_Timer_Create, CM_Timer_Start, CM_Timer_Delete,
                       DefaultIndicate,    DefaultReply};

void ToneStart() { g_port.tone_start(); }
void ToneStop() { g_port.tone_stop(); }

// ---- Lists and the ring ----

CallDtmfNode* NodeNew(const CallDtmfInfo& info) {
    auto* n = static_cast<CallDtmfNode*>(os_block_alloc(sizeof(CallDtmfNode)));
    if (!n) return nullptr;
    // The copy takes the proxy pointer along without a duplicate, so a caller whose append
    // succeeds must null its own proxy, or the same reference would be released twice.
    n->info = info;
    n->next = nullptr;
    return n;
}

bool Append(CallDtmfNode*& first, CallDtmfNode*& last, const CallDtmfInfo& info) {
    CallDtmfNode* n = NodeNew(info);
    // On failure the list and `info` are untouched, so the caller still owns the proxy and has to
    // answer or release it.
    if (!n) return false;
    if (last) last->next = n;
    else first = n;
    last = n;
    return true;
}

// Takes the first node off a list (the caller frees it).
CallDtmfNode* PopFirst(CallDtmfNode*& first, CallDtmfNode*& last) {
    CallDtmfNode* n = first;
    if (!n) return nullptr;
    first = n->next;
    // Without this, `last` would point at the node the caller is about to free, and the next
    // Append would link onto it.
    if (!first) last = nullptr;
    return n;
}

// A node goes; a requester reference it still holds (a request that never
// got its answer) is given back.
void NodeFree(CallDtmfNode* n) {
    if (!n) return;
    if (n->info.proxy) ooc_send0(n->info.proxy, CL_RELEASE);
    os_block_dealloc(n);
}

// Next position in the ring, wrapping to 0 after DTMF_LAST_POSITION. Equal read and write
// positions mean empty, so one position stays unused: with write at the last position and read at
// 0, Advance(write) gives 0 and the ring counts as full.
std::uint8_t Advance(std::uint8_t position) {
    return position >= DTMF_LAST_POSITION ? 0 : static_cast<std::uint8_t>(position + 1);
}

bool IsToneStart(const CallDtmfNode* n) { return n && n->info.message == CALL_DTMF_TONE_START_REQ; }
bool IsString(const CallDtmfNode* n) { return n && n->info.message == CALL_DTMF_SEND_REQ; }

// ---- Reports to the call server ----

void ReportEvent(CallDtmfSender* s, std::uint8_t event, std::uint8_t digit, CallDtmfInfo* info) {
    // `info` goes by pointer, not as a copy: call_dtmf_report_event answers through its proxy and
    // nulls it in place, which keeps NodeFree from releasing it again. Without a call server
    // nothing is reported and NodeFree gives the reference back.
    if (s->call_server) ooc_send(s->call_server, CALL_DTMF_REPORT_EVENT, event, digit, ooc_ptr(info));
}
void ReportStatus(CallDtmfSender* s, std::uint8_t status, CallDtmfInfo* info) {
    if (s->call_server) ooc_send(s->call_server, CALL_DTMF_REPORT_STATUS, status, ooc_ptr(info), 0);
}

// ---- The sender's steps ----

void Next(CallDtmfSender* s);

// Drops everything and goes idle. Strings get no answer here, so callers report a string's status
// first, while its node still exists. Tone starts without an answer and waiting tone stops are
// answered on the way out.
void Reset(CallDtmfSender* s) {
    if (s->digits) os_block_dealloc(s->digits);
    s->digits = nullptr;
    s->read_pos = s->write_pos = 0;
    if (s->pause_timer) g_port.timer_delete(s->pause_timer);
    s->pause_timer = 0;
    // After DTMF_STATE_STOP_ASKED the stop is already on its way, so none is asked for again. Its
    // late answer finds the sender without a request or in another state and is ignored by
    // ToneStopped.
    if (s->state == DTMF_STATE_START_ASKED || s->state == DTMF_STATE_TONE_ON) ToneStop();
    s->state = DTMF_STATE_IDLE;
    bool first = true;
    while (CallDtmfNode* n = PopFirst(s->requests_first, s->requests_last)) {
        // `answered` speaks only for the head of the list. With tone 5 started and tone 7 queued,
        // 5 has had its answer and is freed silently, while 7 is reported cancelled with digit 0,
        // as it never became the current digit.
        const bool answered = first && s->answered;
        if (IsToneStart(n) && !answered) ReportEvent(s, CALL_DTMF_EVENT_CANCELLED, first ? s->current_digit : 0, &n->info);
        NodeFree(n);
        first = false;
    }
    while (CallDtmfNode* n = PopFirst(s->stops_first, s->stops_last)) {
        ReportEvent(s, CALL_DTMF_EVENT_STOP_REFUSED, 0, &n->info);
        NodeFree(n);
    }
    // The count mirrors stops waiting for a tone; a leftover would make the first tone of a later
    // request stop as soon as it started.
    s->stop_count = 0;
    s->answered = 0;
}

// The string or the tones are through: a string that has not had its
// answer gets status 1, then the sender is reset.
void Finish(CallDtmfSender* s) {
    CallDtmfNode* current = s->requests_first;
    if (IsString(current) && !s->answered) {
        ReportStatus(s, CALL_DTMF_STATUS_SENT, &current->info);
        s->answered = 1;
    }
    Reset(s);
}

std::uint16_t PauseTicks(const CallDtmfNode* request) {
    // The request's pause in seconds becomes ticks, widened first so the product is not cut off.
    // Only two lengths come out: an exact match with the short one gives the short one, and any
    // other value gives the long one.
    const std::uint32_t ticks = request ? static_cast<std::uint32_t>(request->info.pause) * DTMF_TICKS_PER_SECOND : 0;
    return ticks == DTMF_PAUSE_SHORT_TICKS ? DTMF_PAUSE_SHORT_TICKS : DTMF_PAUSE_LONG_TICKS;
}

// Takes the next digit from the ring and starts its tone or pause. It is entered from Add when
// idle, after a stopped tone, after a pause and through CALL_DTMF_EV_NEXT.
void Next(CallDtmfSender* s) {
    // The flag belongs to the request being worked on. It has to be clear before Finish, which
    // reports a string as sent only when no answer has gone out.
    s->answered = 0;
    // Nothing left (a string that ends with a pause): the end as after the
    // last tone.
    if (!s->digits || s->read_pos == s->write_pos) {
        Finish(s);
        return;
    }
    const std::uint16_t pause = PauseTicks(s->requests_first);
    s->current_digit = static_cast<std::uint8_t>(s->digits[s->read_pos]);
    // The position moves on before the digit is sent, so ToneStopped can tell the last digit by
    // read and write being equal. Reports use the copy in `current_digit`.
    s->read_pos = Advance(s->read_pos);
    if (s->current_digit == 'p') {
        if (s->pause_timer) g_port.timer_delete(s->pause_timer);
        s->pause_timer = g_port.timer_create(CM_TIMER_ONESHOT, DTMF_PAUSE_TIMER_USER, s);
        s->state = DTMF_STATE_PAUSE;
        if (s->pause_timer) {
            // The sender now waits for TimerExpiry. For "1p2" the tone of 2 is thus asked for only
            // when the pause after 1 has run out.
            g_port.timer_start(s->pause_timer, pause);
            return;
        }
        // No timer to be had: the pause is skipped.
        Next(s);
        return;
    }
    // The state is set after this call, so the port's tone_start must deliver its answer as a
    // later event. An answer from inside the call would find another state, and ToneStarted would
    // stop the tone.
    ToneStart();
    s->state = DTMF_STATE_START_ASKED;
}

// Queues one digit (a2) for call a1, with the request in a3. Returns 1 when the digit is in the
// ring and 0 when it was dropped; whether `info->proxy` is still set tells the caller who has to
// answer the requester.
OocWord Add(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CallDtmfSender*>(o);
    auto* info = ooc_as<CallDtmfInfo>(a3);
    if (!HOST_CHECK(info != nullptr)) return 0;
    s->call_id = static_cast<std::uint8_t>(a1);
    // The ring is allocated with the first digit and freed by Reset, so an idle sender that has
    // been reset holds no buffer.
    if (!s->digits) {
        s->digits = static_cast<char*>(os_block_alloc(DTMF_BUFFER_SIZE));
        s->read_pos = s->write_pos = 0;
        if (!s->digits) return 0;
        std::memset(s->digits, 0, DTMF_BUFFER_SIZE);
    }
    const bool tone_start = info->message == CALL_DTMF_TONE_START_REQ;
    // A full ring would write over a digit not yet sent: the digit is not
    // taken (a tone start hears that it was cancelled).
    if (Advance(s->write_pos) == s->read_pos) {
        if (tone_start) ReportEvent(s, CALL_DTMF_EVENT_CANCELLED, static_cast<std::uint8_t>(a2), info);
        return 0;
    }
    // A string has one node for all its digits, while each tone start has its own. For the string
    // "123", digit 1 appends the node and 2 and 3 only enter the ring.
    if (tone_start || !s->requests_first) {
        if (!Append(s->requests_first, s->requests_last, *info)) return 0;
        info->proxy = nullptr;  // the node holds the requester's reference now
    }
    s->digits[s->write_pos] = static_cast<char>(a2);
    s->write_pos = Advance(s->write_pos);
    // Only an idle sender is started here; otherwise the digit waits until the running tone or
    // pause reaches Next.
    if (s->state == DTMF_STATE_IDLE) Next(s);
    return 1;
}

OocWord NextEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Next(static_cast<CallDtmfSender*>(o));
    return 0;
}

bool SameObject(void* a, void* b) {
    if (!a || !b) return false;
    // Two proxies can stand for one requester, so the addresses they report are compared rather
    // than the proxy pointers.
    return ooc_send0(a, CL_ADDRESS) == ooc_send0(b, CL_ADDRESS);
}

OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* s = static_cast<CallDtmfSender*>(o);
    auto* info = ooc_as<CallDtmfInfo>(a3);
    CallDtmfNode* current = s->requests_first;
    const bool idle = s->state == DTMF_STATE_IDLE;
    // With an info, only the requester that sent the string can stop it; with a null info any
    // string is stopped.
    const bool applies = !idle && IsString(current) && (!info || SameObject(info->proxy, current->info.proxy));
    if (applies) {
        // The report needs the node, so it comes before Reset. The STOPPED status answers the
        // requester of the string through the proxy kept in that node.
        ReportStatus(s, CALL_DTMF_STATUS_STOPPED, &current->info);
        s->answered = 1;
    }
    // A call without info also ends tones, though the result is then 0: 1 is returned only when a
    // string was stopped.
    if (applies || (!idle && !info)) Reset(s);
    return applies ? 1 : 0;
}

OocWord ToneStopEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* s = static_cast<CallDtmfSender*>(o);
    auto* info = ooc_as<CallDtmfInfo>(a3);
    if (!HOST_CHECK(info != nullptr)) return 0;
    if (s->state == DTMF_STATE_IDLE || !IsToneStart(s->requests_first)) {
        ReportEvent(s, CALL_DTMF_EVENT_STOP_REFUSED, 0, info);
        return 0;
    }
    // Here the stop is acted on at once, so the count goes down and the append below brings it
    // back: 0, -1, 0. In DTMF_STATE_START_ASKED it goes from 0 to 1 instead, and ToneStarted sees
    // that 1, stops the tone and returns it to 0.
    if (s->state == DTMF_STATE_TONE_ON) {
        ToneStop();
        s->state = DTMF_STATE_STOP_ASKED;
        --s->stop_count;
    }
    // The node stays until the network confirms the stop, since ToneStopped answers this requester
    // with the STOPPED event.
    if (Append(s->stops_first, s->stops_last, *info)) {
        info->proxy = nullptr;
        ++s->stop_count;
    } else {
        ReportEvent(s, CALL_DTMF_EVENT_STOP_REFUSED, 0, info);
    }
    return 1;
}

OocWord IsIdle(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return static_cast<CallDtmfSender*>(o)->state == DTMF_STATE_IDLE ? 1 : 0;
}

OocWord ToneStarted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    CallDtmfNode* current = s->requests_first;
    if (!current || s->state != DTMF_STATE_START_ASKED) {
        // No tone is expected, for example when the start is confirmed after a reset, so it is
        // switched off again.
        ToneStop();
        return 0;
    }
    ReportEvent(s, CALL_DTMF_EVENT_STARTED, s->current_digit, &current->info);
    const bool tone_start = IsToneStart(current);
    // For a tone start the STARTED report is the reply itself. A string gets only an indication
    // per digit and keeps its proxy for the final status.
    if (tone_start) s->answered = 1;
    // A tone stays on until its requester stops it. String digits, and tones whose stop came
    // before this confirmation, fall through and are stopped straight away.
    if (tone_start && s->stop_count <= 0) {
        s->state = DTMF_STATE_TONE_ON;
        return 0;
    }
    ToneStop();
    s->state = DTMF_STATE_STOP_ASKED;
    if (s->stop_count > 0) --s->stop_count;
    return 0;
}

OocWord ToneStopped(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    CallDtmfNode* current = s->requests_first;
    // Only a stop asked of the network is answered so; in any other state
    // this is the late answer to a stop asked before a reset.
    if (!current || s->state != DTMF_STATE_STOP_ASKED) return 0;
    ReportEvent(s, CALL_DTMF_EVENT_STOPPED, s->current_digit, s->stops_first ? &s->stops_first->info : nullptr);
    // The finished tone start and its stop leave as a pair, so the next tone start becomes the
    // head before Next runs. A string's node stays for its remaining digits.
    if (IsToneStart(current)) {
        NodeFree(PopFirst(s->requests_first, s->requests_last));
        NodeFree(PopFirst(s->stops_first, s->stops_last));
        s->answered = 0;
    }
    if (s->read_pos == s->write_pos) Finish(s);
    else Next(s);
    return 0;
}

OocWord ToneNotSent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    CallDtmfNode* current = s->requests_first;
    // Only a tone start asked of the network is refused so.
    if (!current || s->state != DTMF_STATE_START_ASKED) return 0;
    if (IsString(current) && !s->answered) {
        ReportStatus(s, CALL_DTMF_STATUS_FAILED, &current->info);
        s->answered = 1;
    }
    // Set to idle before Reset, which would otherwise ask the network to stop a tone that never
    // started. A refused tone start is then reported cancelled by Reset.
    s->state = DTMF_STATE_IDLE;
    Reset(s);
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    // The id is compared because an expiry may belong to a pause that was already deleted; acting
    // on it would skip ahead in the string.
    if (!s->pause_timer || static_cast<std::uint32_t>(a1) != s->pause_timer) return 0;  // not the running pause
    g_port.timer_delete(s->pause_timer);
    s->pause_timer = 0;
    if (s->state == DTMF_STATE_PAUSE) Next(s);
    return 0;
}

OocWord NetString(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (!payload) return 0;
    if (!s->call_server) {
        // The payload belongs to this handler, so it is freed when there is no call server to pass
        // it on to.
        CM_KMFMes_Free(payload);
        return 0;
    }
    // The sender names itself as requester, so the answer to this string comes back to AnswerIn.
    return ooc_send(s->call_server, CL_MESSAGE_IN, ooc_ptr(s), ooc_ptr(payload), 0x0100 | CALL_DTMF_SEND_REQ);
}

// As the requester of a network string the sender gets its answer: it has
// no use for it.
OocWord AnswerIn(void*, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    // The message is in a3 for CL_SEND_WITH_RESOURCE and in a2 for the other two events.
    auto* msg = ooc_as<std::uint8_t>(id == CL_SEND_WITH_RESOURCE ? a3 : a2);
    if (msg) CM_KMFMes_Free(msg);
    return 0;
}

// The object is static: deletion only unregisters it.
OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<CallDtmfSender*>(o);
    if (s->base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return 0;
}

// Stop serves three events. Sent without an info, each of them ends whatever is running, tones
// included.
const OocEvent kEvents[] = {
    {CALL_DTMF_EV_ADD, Add},
    {CALL_DTMF_EV_NEXT, NextEvent},
    {CALL_DTMF_EV_STOP, Stop},
    {CALL_DTMF_EV_RESET, Stop},
    {CL_DEACTIVATE, Stop},
    {CALL_DTMF_EV_TONE_STOP, ToneStopEvent},
    {CALL_DTMF_EV_IS_IDLE, IsIdle},
    {CS_DTMF_STARTED_EVENT, ToneStarted},
    {CS_DTMF_REJECTED_EVENT, ToneNotSent},
    {CS_DTMF_STOPPED_EVENT, ToneStopped},
    {CALL_DTMF_EV_NET_STRING, NetString},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {CL_SEND_REQUEST, AnswerIn},
    {CL_SEND_RESPONSE, AnswerIn},
    {CL_SEND_WITH_RESOURCE, AnswerIn},
    {OOC_DELETE, Delete},
    {0, nullptr},
};

// ---- The call server's side ----

bool IsDtmfCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == 'p' || (c >= 'A' && c <= 'D');
}

bool ModeAllowsDtmf(std::uint8_t mode) { return mode == 5 || mode == 6 || mode == 11 || mode == 2 || mode == 4; }
// The same modes as ModeAllowsDtmf except 11. A string refused in mode 11, even just because the
// sender is busy, therefore gets CALL_CAUSE_NO_DTMF, while in mode 5 it gets
// CALL_CAUSE_DTMF_FAILED.
bool ModeBusyCause(std::uint8_t mode) { return mode == 5 || mode == 6 || mode == 2 || mode == 4; }

void Release(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

// A reply to the requester through its proxy; without a requester the
// message goes.
void Reply(void* server, void* requester, std::uint8_t* msg) {
    if (!msg) return;
    if (!requester) {
        CM_KMFMes_Free(msg);
        return;
    }
    g_port.reply(server, requester, msg);
}

std::uint8_t* Short(std::initializer_list<std::uint8_t> bytes) {
    // Holds at most eight bytes, and the loop does not check; the longest message built here has
    // five.
    std::uint8_t image[8] = {};
    std::uint32_t n = 0;
    for (std::uint8_t b : bytes) image[n++] = b;
    return call_msg_pack1(n, image);
}

void SendResp(void* server, void* requester, std::uint8_t transaction, std::uint8_t status, std::uint8_t cause) {
    Reply(server, requester, Short({transaction, CALL_DTMF_SEND_RESP, status, cause}));
}
void ToneResp(void* server, void* requester, std::uint8_t transaction, std::uint8_t digit, std::uint8_t event,
              std::uint8_t cause) {
    Reply(server, requester, Short({transaction, CALL_DTMF_TONE_RESP, digit, event, cause}));
}
void Indicate(void* server, std::uint8_t* msg) {
    if (msg) g_port.indicate(server, msg);
}

// Whether the object is a CallServer (of its class or one derived from it).
bool IsCallServer(const void* o) {
    if (!o) return false;
    for (const OocClass* c = ooc_class_of(o); c; c = c->super) {
        if (c == &CallServer_Class) return true;
    }
    return false;
}

// The requester of a request whose answer comes later: the reference the
// call server hands over is given back and one of the DTMF side's own is
// taken (the one handed over may be a proxy that lives only as long as the
// dispatch).
void* Adopt(void* requester) {
    if (!requester) return nullptr;
    void* own = ooc_as<void>(ooc_send0(requester, CL_DUPLICATE));
    // Released only after the duplicate is taken, as the proxy may not outlive its last reference.
    // The result can be null, in which case Reply frees the message instead of sending it.
    ooc_send0(requester, CL_RELEASE);
    return own;
}

void NotSupported(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length) {
    Reply(server, requester, call_msg_not_supported_pack(payload, length));
}

}  // namespace

const OocClass CallDtmfSender_Class = {&CallDtmfSender_Class, &ConnLayer_Class, kEvents, 0, sizeof(CallDtmfSender),
                                       "Call Server dtmf class"};

CallDtmfSender* call_dtmf_sender() { return &g_sender; }

CallDtmfSender* call_dtmf_create(void* call_server) {
    CallDtmfSender* s = &g_sender;
    // The class pointer is set by an earlier call, so on the first call there is nothing to free.
    // On later calls the memory has to go before the memset wipes the pointers; requesters are
    // released without any report.
    if (s->base.cls == &CallDtmfSender_Class) {
        if (s->digits) os_block_dealloc(s->digits);
        if (s->pause_timer) g_port.timer_delete(s->pause_timer);
        while (CallDtmfNode* n = PopFirst(s->requests_first, s->requests_last)) NodeFree(n);
        while (CallDtmfNode* n = PopFirst(s->stops_first, s->stops_last)) NodeFree(n);
    }
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->base.cls = &CallDtmfSender_Class;
    s->base.object = 0;
    s->base.resource = CALL_RESOURCE;
    s->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    s->state = DTMF_STATE_IDLE;
    s->call_server = call_server;
    g_call_server_sends = IsCallServer(call_server);
    return s;
}

CallDtmfSender* call_dtmf_attach(CallServer* server) {
    CallDtmfSender* s = call_dtmf_create(server);
    // Without a server the sender is still set up afresh, but the call server side is given null
    // instead of it.
    call_server_dtmf_set(server ? s : nullptr);
    return s;
}

void call_dtmf_port_set(const CallDtmfPort* port) {
    const CallDtmfPort defaults = {kavo_cs_dtmf_start, kavo_cs_dtmf_stop, CM_Timer_Create, CM_Timer_Start,
                                   CM_Timer_Delete,    DefaultIndicate,   DefaultReply};
    // Starts from the defaults each time, so a port with some null members does not keep overrides
    // from an earlier call, and a null port restores everything.
    g_port = defaults;
    if (!port) return;
    if (port->tone_start) g_port.tone_start = port->tone_start;
    if (port->tone_stop) g_port.tone_stop = port->tone_stop;
    if (port->timer_create) g_port.timer_create = port->timer_create;
    if (port->timer_start) g_port.timer_start = port->timer_start;
    if (port->timer_delete) g_port.timer_delete = port->timer_delete;
    if (port->indicate) g_port.indicate = port->indicate;
    if (port->reply) g_port.reply = port->reply;
}

// Checks a string request and feeds its digits to the sender. The final reply comes later through
// call_dtmf_report_status; only refusals are answered here.
void call_dtmf_send_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                            const CallDtmfActiveCall* active) {
    requester = Adopt(requester);
    CallMsgRecord rec;
    std::memset(&rec, 0, sizeof rec);
    // A string of more digits than a request may carry is refused whole, as
    // one the call does not allow.
    const bool too_long = payload && length >= 3 && payload[2] > CALL_DTMF_MAX_DIGITS;
    if (!payload || length < 2 ||
        (!too_long && call_msg_unpack_fixed(CALL_DTMF_SEND_REQ, payload, length, &rec, 0) == 0)) {
        // The first two bytes are needed to answer at all; a shorter message is dropped and only
        // the reference is given back.
        if (payload && length >= 2) NotSupported(server, requester, payload, length);
        Release(requester);
        return;
    }
    const CallMsgDtmfSend& req = rec.dtmf_send;
    const std::uint8_t transaction = payload[0];
    CallDtmfSender* s = call_dtmf_sender();
    const bool idle = ooc_send0(s, CALL_DTMF_EV_IS_IDLE) != 0;
    // A too long string was never unpacked, so `rec` is still zeroed and must not be judged by its
    // digits; `too_long` therefore comes first. Unlike tones, a string needs an idle sender.
    const bool accepted = !too_long && active && active->audio_ready == 1 && ModeAllowsDtmf(active->call_mode) &&
                          idle && req.digit_count >= 1 && req.digit_count <= CALL_DTMF_MAX_DIGITS && req.digits &&
                          IsDtmfCharacter(static_cast<std::uint8_t>(req.digits[0]));
    if (!accepted) {
        const std::uint8_t cause =
            !active ? CALL_CAUSE_NO_ACTIVE_CALL
                    : (ModeBusyCause(active->call_mode) ? CALL_CAUSE_DTMF_FAILED : CALL_CAUSE_NO_DTMF);
        call_msg_texts_free(&rec);
        SendResp(server, requester, transaction, CALL_DTMF_STATUS_FAILED, cause);
        Release(requester);
        return;
    }
    ooc_send2(server, 0x42B4, CALL_DTMF_SEND_REQ, transaction);
    CallDtmfInfo info = {requester, transaction, CALL_DTMF_SEND_REQ, req.pause_selector};
    for (std::uint32_t i = 0; i < req.digit_count; ++i) {
        const auto c = static_cast<std::uint8_t>(req.digits[i]);
        // Only the first character was checked above, so a later invalid one cuts the string
        // short: "12x3" sends 1 and 2.
        if (!IsDtmfCharacter(c)) break;
        // The first digit taken moves the reference into the sender's node and nulls `info.proxy`.
        // It also starts sending at once, while the rest is still being added.
        ooc_send(s, CALL_DTMF_EV_ADD, active->call_id, c, ooc_ptr(&info));
    }
    // The first digit's request holds the reference; when it could not be
    // taken the string cannot be answered later.
    if (info.proxy) {
        SendResp(server, requester, transaction, CALL_DTMF_STATUS_FAILED, CALL_CAUSE_DTMF_FAILED);
        Release(requester);
    }
    // The digits belong to the record, so it is freed only after the loop has read them.
    call_msg_texts_free(&rec);
    Indicate(server, Short({0, CALL_DTMF_SENDING_IND, 0}));
}

void call_dtmf_stop_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                            const CallDtmfActiveCall* active) {
    if (!payload || length < 2) return;
    const std::uint8_t transaction = payload[0];
    if (!active) {
        SendResp(server, requester, transaction, CALL_DTMF_STATUS_FAILED, CALL_CAUSE_NO_ACTIVE_CALL);
        return;
    }
    // This requester is not adopted, matching call_dtmf_keeps_requester. The proxy is only lent to
    // Stop for comparison, so nothing is released here.
    CallDtmfInfo info = {requester, transaction, CALL_DTMF_STOP_REQ, 0};
    if (ooc_send(call_dtmf_sender(), CALL_DTMF_EV_STOP, 0, 0, ooc_ptr(&info)) == 0)
        SendResp(server, requester, transaction, CALL_DTMF_STATUS_FAILED, CALL_CAUSE_DTMF_FAILED);
}

void call_dtmf_tone_start_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                                  const CallDtmfActiveCall* active) {
    requester = Adopt(requester);
    if (!payload || length < 3) {
        if (payload && length >= 2) NotSupported(server, requester, payload, length);
        Release(requester);
        return;
    }
    const std::uint8_t transaction = payload[0];
    const std::uint8_t digit = payload[2];
    // The sender need not be idle, as tone starts queue up in it. 'p' is refused because a pause
    // has no tone to start or stop.
    const bool accepted = active && active->audio_ready == 1 && ModeAllowsDtmf(active->call_mode) &&
                          IsDtmfCharacter(digit) && digit != 'p';
    if (!accepted) {
        ToneResp(server, requester, transaction, digit, CALL_DTMF_EVENT_CANCELLED,
                 active ? CALL_CAUSE_NO_DTMF : CALL_CAUSE_NO_ACTIVE_CALL);
        Release(requester);
        return;
    }
    CallDtmfInfo info = {requester, transaction, CALL_DTMF_TONE_START_REQ, DTMF_PAUSE_TONE};
    ooc_send(call_dtmf_sender(), CALL_DTMF_EV_ADD, active->call_id, digit, ooc_ptr(&info));
    // Not taken (no memory): cancelled, as the sender would have said.
    if (info.proxy) {
        ToneResp(server, requester, transaction, digit, CALL_DTMF_EVENT_CANCELLED, CALL_CAUSE_DTMF_FAILED);
        Release(requester);
    }
}

void call_dtmf_tone_stop_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                                 const CallDtmfActiveCall* active) {
    requester = Adopt(requester);
    if (!payload || length < 2) {
        Release(requester);
        return;
    }
    const std::uint8_t transaction = payload[0];
    if (!active) {
        ToneResp(server, requester, transaction, 0, CALL_DTMF_EVENT_STOP_REFUSED, CALL_CAUSE_NO_ACTIVE_CALL);
        Release(requester);
        return;
    }
    CallDtmfInfo info = {requester, transaction, CALL_DTMF_TONE_STOP_REQ, 0};
    ooc_send(call_dtmf_sender(), CALL_DTMF_EV_TONE_STOP, 0, 0, ooc_ptr(&info));
    // Answered at once (refused) or kept: either way the reference is gone
    // from `info`; anything left is ours to give back.
    Release(info.proxy);
}

bool call_dtmf_request(std::uint16_t key, void* server, void* requester, const std::uint8_t* payload,
                       std::uint32_t length, const CallDtmfActiveCall* active) {
    switch (key) {
    case 0x0100 | CALL_DTMF_SEND_REQ: call_dtmf_send_request(server, requester, payload, length, active); return true;
    case 0x0100 | CALL_DTMF_STOP_REQ: call_dtmf_stop_request(server, requester, payload, length, active); return true;
    case 0x0100 | CALL_DTMF_TONE_START_REQ:
        call_dtmf_tone_start_request(server, requester, payload, length, active);
        return true;
    case 0x0100 | CALL_DTMF_TONE_STOP_REQ:
        call_dtmf_tone_stop_request(server, requester, payload, length, active);
        return true;
    default: return false;
    }
}

bool call_dtmf_keeps_requester(std::uint16_t key) {
    // Has to name exactly the requests whose functions call Adopt, because Adopt releases the
    // reference it is handed.
    return key == (0x0100 | CALL_DTMF_SEND_REQ) || key == (0x0100 | CALL_DTMF_TONE_START_REQ) ||
           key == (0x0100 | CALL_DTMF_TONE_STOP_REQ);
}

OocWord call_dtmf_report_event(void* server, std::uint16_t, OocWord event, OocWord digit, OocWord info_word) {
    auto* info = ooc_as<CallDtmfInfo>(info_word);
    const auto e = static_cast<std::uint8_t>(event);
    const auto d = static_cast<std::uint8_t>(digit);
    // A string digit that stops has no stop request behind it, so `info` is null and the
    // indication carries transaction 0.
    const std::uint8_t transaction = info ? info->transaction : 0;
    const std::uint8_t cause =
        (e == CALL_DTMF_EVENT_STARTED || e == CALL_DTMF_EVENT_STOPPED || e == CALL_DTMF_EVENT_SUCCESS)
            ? CALL_CAUSE_DTMF_OK
            : CALL_CAUSE_DTMF_FAILED;
    Indicate(server, Short({transaction, CALL_DTMF_STATUS_IND, d, e, cause}));
    // String requests are left out: their proxy must survive the events of each digit until
    // call_dtmf_report_status uses it.
    if (info && (info->message == CALL_DTMF_TONE_START_REQ || info->message == CALL_DTMF_TONE_STOP_REQ) &&
        info->proxy) {
        ToneResp(server, info->proxy, transaction, d, e, cause);
        Release(info->proxy);
        // `info` may lie in one of the sender's nodes, and a proxy left there would be released a
        // second time by NodeFree.
        info->proxy = nullptr;
    }
    return 0;
}

OocWord call_dtmf_report_status(void* server, std::uint16_t, OocWord status, OocWord info_word, OocWord) {
    auto* info = ooc_as<CallDtmfInfo>(info_word);
    if (!info) return 0;
    const auto st = static_cast<std::uint8_t>(status);
    // The proxy is used up by the first status, so a string gets at most one final reply.
    if (info->proxy) {
        SendResp(server, info->proxy, info->transaction, st,
                 st == CALL_DTMF_STATUS_SENT ? CALL_CAUSE_DTMF_OK : CALL_CAUSE_DTMF_FAILED);
        Release(info->proxy);
        info->proxy = nullptr;
    }
    return 0;
}

OocWord call_dtmf_network_event(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The id is passed on unchanged, so the sender's own event table picks the handler, for
    // example ToneStarted for CS_DTMF_STARTED_EVENT.
    return ooc_send(call_dtmf_sender(), id, a1, a2, a3);
}
