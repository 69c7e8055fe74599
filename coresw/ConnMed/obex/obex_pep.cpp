// The pipe end point of an OBEX session (ObxSvrPEP and its machine
// ObexPEPState), and the session machines that create the pipe
// (ObexPipeCreate) and start an infrared client connection
// (ObxIRClientConnect).
#include "obex_pep.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_pipe.h"
#include "irda_mm.h"
#include "kmf_msg.h"
#include "obex_sm.h"
#include "obex_stk.h"
#include "zn.h"

namespace {

// PepMessageIn compares these, and kEnableDone below, with the KMF_MESSAGE_ID byte of each
// incoming message.
constexpr std::uint8_t kPipeData = 0x20, kConnect = 0x40, kDisconnect = 0x42, kEnable = 0x46, kStatus = 0x60;
// The link layer's answer to the server's enable operation.
constexpr std::uint8_t kEnableDone = 0x05;
// PcFrameSize passes this number with the enable request, and EnableDone accepts an answer only if
// byte 0 carries it.
constexpr std::uint8_t kEnableTransaction = 0xFE;
constexpr std::uint8_t kSubBlockPipe = 5;
// Values of byte 4 of a status message; they decide whether Status reads bytes 7-8 as a frame size
// or byte 7 as a flow state.
constexpr std::uint8_t kStatusFrameSize = 1, kStatusFlow = 0;
// The values sent and received in byte 7 of a flow message. On receipt, Status also takes 0 as go.
constexpr std::uint8_t kFlowStop = 1, kFlowGo = 2;
constexpr std::uint8_t kEndPointType = 5;
constexpr std::uint16_t kRetryTicks = 2;
constexpr std::uint8_t kStatusBytes = 9;  // through the 16-bit frame size at 7-8

// Trace items of the end point.
constexpr std::uint32_t kTrDropped = OBEX_TRACE_PEP | 0x01, kTrStranger = OBEX_TRACE_PEP | 0x02,
                        kTrSend = OBEX_TRACE_PEP | 0x03, kTrSent = OBEX_TRACE_PEP | 0x04,
                        kTrWait = OBEX_TRACE_PEP | 0x05, kTrFrameSize = OBEX_TRACE_PEP | 0x06,
                        kTrNoFrameSize = OBEX_TRACE_PEP | 0x07, kTrRetry = OBEX_TRACE_PEP | 0x08;

ObxSvrPEP* PepOf(void* obj) { return static_cast<ObxSvrPEP*>(obj); }
ObxSvrKMF* KmfOf(void* obj) { return static_cast<ObxSvrKMF*>(obj); }

// Null when the end point has no instance or no session is found for it, so callers test the
// result before they use it.
ObexSession* SessionOf(const ObxSvrPEP* pep) {
    return pep->instance ? obex_session_of_instance(pep->instance) : nullptr;
}

// Passes an event to whichever session machine is active at the moment; without an active machine
// the event is lost without a trace.
void ToActive(ObexInstance* instance, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (instance && instance->kmf.active) ooc_send(instance->kmf.active, event, a1, a2, a3);
}

std::uint8_t* Payload(OocWord w) { return ooc_as<std::uint8_t>(w); }

// A status indication (sub-block 5) from the server's end point on `handle`.
void StatusSend(std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7) {
    std::uint8_t* p = CM_KMFMes_Alloc(kStatusBytes);
    if (!p) {
        SimTraceWrite("obex_pep: no memory for a pipe status indication");
        return;
    }
    // Clearing first makes the bytes not set below, such as 5, 6 and 8, go out with a known value.
    std::memset(p, 0, kStatusBytes);
    p[3] = kSubBlockPipe;
    p[4] = byte4;
    p[7] = byte7;
    cm_pipe_msg_header_build(OBEX_OBJECT, 0, handle, p);
}

// Waits on timer 81 before the next send attempt.
void WaitAndRetry(ObxSvrPEP* pep) {
    // The session's wait holds the timer number, which lets SendReset recognise a pending retry.
    // Packet, position and remaining length stay untouched, so the next OBEX_PEP_SEND goes on at
    // the same byte.
    if (ObexSession* s = SessionOf(pep)) s->wait = OBEX_PEP_SEND_TIMER;
    os_timer_start(OBEX_PEP_SEND_TIMER, kRetryTicks);
    obex_trace_u16(kTrWait, pep->left, 0);
}

// Drops the packet in progress together with its pending retry. The flow state, the frame size and
// release_after_send are left as they are.
void SendReset(ObxSvrPEP* pep) {
    obex_buf_free(reinterpret_cast<void**>(&pep->send_buffer));
    pep->send_buffer = nullptr;
    pep->send_position = nullptr;
    pep->left = 0;
    // A retry that was waiting for the flow has nothing left to send.
    if (ObexSession* s = SessionOf(pep); s && s->wait == OBEX_PEP_SEND_TIMER)
        obex_session_wait_end(s, OBEX_PEP_SEND_TIMER);
}

// ---- ObexPEPState actions (obj: the end point) ----

// P: the pipe is connected.
OocWord ActConnect(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ObxSvrPEP* pep = PepOf(obj);
    std::uint8_t* p = Payload(a1);
    // The handle is taken before cm_pipe_resp_41 gets the message, which from then on is the
    // answer. The result 1 tells PepMessageIn that the message is used up and must not be freed
    // there.
    pep->pipe_handle = p[2];
    cm_pipe_resp_41(p, 0);
    return 1;
}

// Returns 1 like ActConnect, because the request itself is turned into the answer.
OocWord ActEnable(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    cm_pipe_resp_47(Payload(a1), 0);
    return 1;
}

// Q: the frame size the peer's end point reports.
OocWord ActFrameSize(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Reads bytes 7 and 8 without a length check of its own; Status sends the event only for
    // messages of at least 9 bytes. The result 0 leaves the message to PepMessageIn, which frees
    // it.
    ObxSvrPEP* pep = PepOf(obj);
    const std::uint8_t* p = Payload(a1);
    if (p[3] != kSubBlockPipe || p[4] != kStatusFrameSize) return 0;
    const bool was_unknown = pep->frame_size == 0;
    // The high byte comes first: bytes 0x02 and 0x00 give 512.
    pep->frame_size = static_cast<std::uint16_t>(p[7] << 8 | p[8]);
    obex_trace_u16(kTrFrameSize, pep->frame_size, 0);
    // Only the state PC_WaitFrameSzInd lists this event, so a later change of the frame size does
    // not start the enable step again.
    if (pep->instance) ooc_send(&pep->instance->kmf.machines[OBEX_SM_PIPE_CREATE], OBEX_EV_FRAME_SIZE, 0, 0, 0);
    // A packet held back for want of a frame size goes out now.
    if (was_unknown && pep->frame_size != 0 && pep->left != 0) {
        // This is the same session message that ActSend posts after each part. ActSend started no
        // timer when it held the packet back, so without this message nothing here would set the
        // sending going again.
        if (ObexSession* s = SessionOf(pep)) obex_self_send(s->id, 0xFB);
    }
    return 0;
}

OocWord ActData(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ObxSvrPEP* pep = PepOf(obj);
    const std::uint8_t* p = Payload(a1);
    const std::uint16_t length = CM_KMFMes_GetLength(p);
    // The first three bytes are the pipe's own, so a message of 10 bytes hands 7 to the stack and
    // one of 3 hands over nothing. PepMessageIn frees the message once the machine returns, so the
    // pointer is good only during this call.
    if (length > 3 && pep->instance) obex_stk_receive(&pep->instance->stk, p + 3, length - 3u);
    return 0;
}

// R: the pipe service disconnects the end point.
OocWord ActDisconnect(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ObxSvrPEP* pep = PepOf(obj);
    // The active machine hears of the closing first, while the handle and the unsent packet are
    // still in place.
    ToActive(pep->instance, OBEX_EV_PIPE_CLOSED);
    cm_pipe_resp_43(Payload(a1), 0);
    SendReset(pep);
    // With no handle, FromPeer turns status messages away and obex_pep_status_send does nothing
    // until the next connect sets a new one.
    pep->pipe_handle = OBEX_NO_PIPE;
    pep->report_when_sent = 0;
    return 1;
}

// S: sends the next part of the packet (arguments: packet, length, reset).
OocWord ActSend(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // One event serves three uses: a new packet with its length, a call without a packet to
    // continue the current one, and a reset. Each call sends at most one part, so a long packet
    // needs a series of OBEX_PEP_SEND events.
    ObxSvrPEP* pep = PepOf(obj);
    if (a3) {
        SendReset(pep);
        return 0;
    }
    auto* packet = ooc_as<std::uint8_t>(a1);
    const auto length = static_cast<std::uint16_t>(a2);
    if (packet && length != 0) {
        // A packet handed over while another is still going out replaces it.
        if (pep->send_buffer && pep->send_buffer != packet) obex_buf_free(reinterpret_cast<void**>(&pep->send_buffer));
        // From here the end point owns the packet: send_buffer keeps the start for freeing, while
        // send_position moves on with each accepted part.
        pep->send_buffer = packet;
        pep->send_position = packet;
        pep->left = length;
        obex_trace_u16(kTrSend, length, 0);
    } else if (packet && packet != pep->send_buffer) {
        // A packet of length 0 has nothing to send but was still handed over, so it is freed here,
        // unless it is the very buffer now going out.
        obex_buf_free(reinterpret_cast<void**>(&packet));
    }
    ObexSession* s = SessionOf(pep);
    if (pep->left != 0) {
        // A stop from the peer takes effect between parts. The timer brings the send back to look
        // at the flag again, since Status only changes the flag and starts no send.
        if (pep->flow_stopped) {
            WaitAndRetry(pep);
            return 0;
        }
        if (pep->frame_size == 0) {
            // Nothing goes out until the pipe has reported its frame size.
            obex_trace(kTrNoFrameSize);
            return 0;
        }
        // With 1000 bytes left and a frame size of 512, the first call sends 512 and the next one
        // the remaining 488.
        const std::uint16_t n = pep->left < pep->frame_size ? pep->left : pep->frame_size;
        // Three bytes are kept free in front of the data for the pipe's own fields, matching the
        // offset that ActData skips on receipt.
        std::uint8_t* m = CM_KMFMes_AllocNoWait(3u + n);
        if (!m) {
            SimTraceWrite("obex_pep: no memory for pipe data; retried");
            WaitAndRetry(pep);
            return 0;
        }
        // The part is copied, so the packet itself stays whole and the same bytes can be sent
        // again if the pipe refuses the message.
        std::memcpy(m + 3, pep->send_position, n);
        if (cm_pipe_pep_msg_20(OBEX_OBJECT, 0, pep->pipe_handle, m) != ZN_OK) {
            // The link layer has freed the message; the same part goes again.
            obex_trace(kTrRetry);
            WaitAndRetry(pep);
            return 0;
        }
        // Position and remaining length move only after the pipe has accepted the part; moving
        // them earlier would lose data on a retry.
        pep->send_position += n;
        pep->left = static_cast<std::uint16_t>(pep->left - n);
        if (pep->left == 0) {
            if (s) s->wait = OBEX_WAIT_NONE;
            if (pep->release_after_send) {
                // A go owed to the peer is held until the whole packet is out; clearing the flag
                // makes it go only once.
                StatusSend(pep->pipe_handle, kStatusFlow, kFlowGo);
                pep->release_after_send = 0;
            }
            obex_buf_free(reinterpret_cast<void**>(&pep->send_buffer));
            pep->send_buffer = nullptr;
            pep->send_position = nullptr;
            obex_trace(kTrSent);
        }
        // Posted after the last part too: the report of a finished packet is made only by a later
        // OBEX_PEP_SEND that finds nothing left.
        if (s) obex_self_send(s->id, 0xFB);
        return 0;
    }
    if (pep->report_when_sent) {
        // The flag is cleared before the event goes out, so a new request made while the active
        // machine handles it is not wiped out.
        pep->report_when_sent = 0;
        ToActive(pep->instance, OBEX_EV_DATA_SENT);
    }
    return 0;
}

// Only notes the wish. The report follows on the next OBEX_PEP_SEND that finds nothing left, even
// if the packet was already out when this event came.
OocWord ActReportWhenSent(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    PepOf(obj)->report_when_sent = 1;
    return 0;
}

constexpr OocTransition kPepAny[] = {{0, 0, nullptr}};
// The second column is the next state, counted as in kPepStates. A pipe that connects already
// enabled goes straight to state 3 and skips the enable request.
constexpr OocTransition kPepDisconnected[] = {
    {OBEX_PEP_CONNECT_DISABLED, 2, ActConnect}, {OBEX_PEP_CONNECT_ENABLED, 3, ActConnect}, {0, 0, nullptr}};
// Data and send events are not listed here: nothing passes before the pipe is enabled, and
// PepDefault frees a packet handed over too early.
constexpr OocTransition kPepConDisabled[] = {{OBEX_PEP_ENABLE, 3, ActEnable},
                                             {OBEX_PEP_FRAME_SIZE, 2, ActFrameSize},
                                             {OBEX_PEP_DISCONNECT, 1, ActDisconnect},
                                             {0, 0, nullptr}};
constexpr OocTransition kPepConEnabled[] = {{OBEX_PEP_FRAME_SIZE, 3, ActFrameSize},
                                            {OBEX_PEP_DATA, 3, ActData},
                                            {OBEX_PEP_SEND, 3, ActSend},
                                            {OBEX_PEP_REPORT_SENT, 3, ActReportWhenSent},
                                            {OBEX_PEP_DISCONNECT, 1, ActDisconnect},
                                            {0, 0, nullptr}};
// The position in this array is the state number, and kPepNames must keep the same order. Entry 0
// belongs to no single state, and its name is that of the machine.
const OocTransition* const kPepStates[] = {kPepAny, kPepDisconnected, kPepConDisabled, kPepConEnabled, nullptr};
const char* const kPepNames[] = {"ObexPEPState", "Disconnected", "ConDisabled", "ConEnabled"};

// ---- ObxSvrPEP ----

OocWord PepConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ObxSvrPEP_Class, obj, id, a1, a2, a3);
    ObxSvrPEP* pep = PepOf(obj);
    // The machine gets the end point as its object, which is what the actions receive as obj.
    OocStateMachine_New(&pep->machine, pep, &obex_pep_table);
    pep->instance = ooc_as<ObexInstance>(a3);
    pep->send_buffer = nullptr;
    pep->send_position = nullptr;
    pep->left = 0;
    // Zero means not yet known; ActSend holds packets back until ActFrameSize has stored another
    // value.
    pep->frame_size = 0;
    pep->pipe_handle = OBEX_NO_PIPE;
    pep->report_when_sent = 0;
    pep->flow_stopped = 0;
    pep->release_after_send = 0;
    return ooc_ptr(obj);
}

// A packet still going out when the session goes is freed with it.
OocWord PepFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ObxSvrPEP* pep = PepOf(obj);
    // The buffer is released before the base class finalizes the object, while its fields can
    // still be read.
    obex_buf_free(reinterpret_cast<void**>(&pep->send_buffer));
    pep->send_buffer = nullptr;
    pep->send_position = nullptr;
    pep->left = 0;
    return ooc_send_super(&ObxSvrPEP_Class, obj, id, a1, a2, a3);
}

// A status indication is taken only from the session's peer end point and
// for the end point's own pipe.
bool FromPeer(const ObxSvrPEP* pep, const std::uint8_t* p) {
    const ObexSession* s = SessionOf(pep);
    // The message header lies directly in front of the payload, so the sender is read by stepping
    // back from p.
    const std::uint8_t* h = p - KMF_HEADER_SIZE;
    return s && zn_sdev(h) == s->peer_device && static_cast<std::uint8_t>(zn_sobj(h)) == s->peer_object &&
           p[2] == pep->pipe_handle && pep->pipe_handle != OBEX_NO_PIPE;
}

void Status(ObxSvrPEP* pep, std::uint8_t* p, std::uint16_t length) {
    // Five bytes are needed to read bytes 3 and 4 below. The length is tested first, before the
    // sender is looked at.
    if (length < 5 || !FromPeer(pep, p)) {
        obex_trace(kTrStranger);
        SimTraceWrite("obex_pep: pipe status from no peer of the session dropped");
        return;
    }
    if (p[3] != kSubBlockPipe) return;
    if (p[4] == kStatusFrameSize) {
        // The size fills bytes 7 and 8, so 9 bytes are the least; the flow state below ends at
        // byte 7 and needs only 8.
        if (length < 9) {
            SimTraceWrite("obex_pep: frame size without its value dropped");
            return;
        }
        ooc_send(&pep->machine, OBEX_PEP_FRAME_SIZE, ooc_ptr(p), 0, 0);
    } else if (p[4] == kStatusFlow) {
        if (length < 8) {
            SimTraceWrite("obex_pep: flow control without its state dropped");
            return;
        }
        // Values other than stop, 0 and go leave the flow as it was.
        if (p[7] == kFlowStop) pep->flow_stopped = 1;
        else if (p[7] == 0 || p[7] == kFlowGo) pep->flow_stopped = 0;
    }
}

// The link layer's answer to the enable operation of the pipe-create machine.
void EnableDone(ObxSvrPEP* pep, const std::uint8_t* p, std::uint16_t length) {
    // The answer counts only if it comes from object 0 of an own device (the two lowest device
    // bits are ignored), carries the transaction of the request and has 0 in byte 3. Anything else
    // is passed over, and the pipe-create machine goes on waiting.
    const std::uint8_t* h = p - KMF_HEADER_SIZE;
    if (length < 4 || zn_sobj(h) != 0 || (zn_sdev(h) & 0xFC) != ZN_DEV_OWN || p[0] != kEnableTransaction ||
        p[3] != 0 || !pep->instance)
        return;
    // The wait is set before the event, since PcEnabled runs inside the call below and what it
    // sets off should find the new wait.
    if (ObexSession* s = SessionOf(pep)) s->wait = OBEX_WAIT_CLIENT_CONNECT_REQ;
    ooc_send(&pep->instance->kmf.machines[OBEX_SM_PIPE_CREATE], OBEX_EV_PIPE_ENABLED, ooc_ptr(p), 0, 0);
}

// Takes over the message in argument 2. It is freed on every path except one: when an action
// returns 1, the message has become the answer and belongs to the pipe service.
OocWord PepMessageIn(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ObxSvrPEP* pep = PepOf(obj);
    std::uint8_t* p = Payload(a2);
    if (!p) return 0;
    const std::uint16_t length = CM_KMFMes_GetLength(p);
    // Later code reads byte 2, the pipe handle, without asking again, so shorter messages stop
    // here.
    if (length < 3) {
        SimTraceWrite("obex_pep: short pipe message dropped");
        CM_KMFMes_Free(p);
        return 0;
    }
    // The connect, disconnect and enable requests become their answers when
    // the machine takes them; otherwise they are dropped.
    std::uint16_t event = 0;
    switch (p[KMF_MESSAGE_ID]) {
        case kConnect:
            // A fourth byte other than 0 means the pipe is already enabled; a message too short to
            // have that byte counts as not enabled.
            event = length >= 4 && p[3] != 0 ? OBEX_PEP_CONNECT_ENABLED : OBEX_PEP_CONNECT_DISABLED;
            break;
        case kDisconnect: event = OBEX_PEP_DISCONNECT; break;
        case kEnable: event = OBEX_PEP_ENABLE; break;
        // This case and the next two leave event at 0, so the message is freed at the end and none
        // of their handlers may keep a pointer into it.
        case kStatus: Status(pep, p, length); break;
        case kPipeData: ooc_send(&pep->machine, OBEX_PEP_DATA, ooc_ptr(p), 0, 0); break;
        case kEnableDone: EnableDone(pep, p, length); break;
        default: break;
    }
    // ActConnect, ActEnable and ActDisconnect return 1. Any other result means the state did not
    // take the request, and it is logged and freed below.
    if (event != 0 && ooc_send(&pep->machine, event, ooc_ptr(p), 0, 0) == 1) return 1;
    if (event != 0) {
        obex_trace_u8(kTrDropped, p[KMF_MESSAGE_ID], 0);
        SimTraceWrite("obex_pep: pipe request in a state that does not take it dropped");
    }
    CM_KMFMes_Free(p);
    return 0;
}

// Every other event goes to the machine. A packet handed over in a state
// that does not send is freed: the end point owns it from the send on.
OocWord PepDefault(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ObxSvrPEP* pep = PepOf(obj);
    // ActSend returns 0, so -1 can be told apart as the result of a send that no action took.
    const OocWord r = ooc_send(&pep->machine, id, a1, a2, a3);
    if (id == OBEX_PEP_SEND && r == static_cast<OocWord>(-1)) {
        auto* packet = ooc_as<std::uint8_t>(a1);
        // The buffer still in progress is spared, as the end point goes on using it through
        // send_buffer.
        if (packet && packet != pep->send_buffer) {
            obex_trace(kTrDropped);
            obex_buf_free(reinterpret_cast<void**>(&packet));
        }
    }
    return r;
}

const OocEvent kPepEvents[] = {
    {OOC_CONSTRUCT, PepConstruct}, {OOC_FINALIZE, PepFinalize}, {CL_MESSAGE_IN, PepMessageIn}, {OOC_DEFAULT, PepDefault}, {0, nullptr}};

// ---- ObexPipeCreate actions (obj: the session object) ----

OocWord PcCreate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const ObexSession* s = obex_session_of(KmfOf(obj));
    if (!s) return 0;
    // Both ends of the pipe are named by device, object and type: the session's peer on one side,
    // this server's object on the other.
    const cm_pipe_pep peer{s->peer_device, s->peer_object, kEndPointType};
    const cm_pipe_pep own{ZN_DEV_OWN, OBEX_OBJECT, kEndPointType};
    cm_pipe_req_00(OBEX_OBJECT, s->id, 0, &peer, &own);
    return 0;
}

// The pipe is created (argument: the answer): its frame size is asked.
OocWord PcCreated(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ObexSession* s = obex_session_of(KmfOf(obj));
    const std::uint8_t* p = Payload(a1);
    // The handle comes from the answer, because the end point's own pipe_handle is filled in only
    // by ActConnect. That is why the variant with an explicit handle is used.
    if (s && p) obex_pep_status_send_on(s, p[2], kStatusFrameSize, 0);
    return 0;
}

// The frame size is known: the peer is stopped until the pipe is enabled.
OocWord PcFrameSize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ObxSvrKMF* kmf = KmfOf(obj);
    ObxSvrPEP* pep = &kmf->instance->pep;
    // The stop goes out before the enable request, so the peer is already held when the pipe
    // opens; PcEnabled lifts it again.
    obex_pep_status_send(pep, kStatusFlow, kFlowStop);
    cm_pipe_req_04(OBEX_OBJECT, kEnableTransaction, pep->pipe_handle, 1);
    return 0;
}

OocWord PcEnabled(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ObxSvrKMF* kmf = KmfOf(obj);
    // The peer is released first, then the active machine learns that the pipe can be used; in
    // ObxIRClientConnect this starts the client connection.
    obex_pep_status_send(&kmf->instance->pep, kStatusFlow, kFlowGo);
    if (kmf->active) ooc_send(kmf->active, OBEX_EV_PIPE_READY, 0, 0, 0);
    // A connect request saved while the pipe was not ready is taken up now, after the active
    // machine has had its event.
    if (ObxSvrMHr* mhr = obex_mhr(); mhr && mhr->saved_connect) obex_saved_connect_replay();
    return 0;
}

// ActE, ActF and ActG only fit the shared session actions to the signature the tables need; ActE
// serves both machines below.
OocWord ActE(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    obex_act_remove_pipe(KmfOf(obj));
    return 0;
}
OocWord ActF(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    obex_act_closed(KmfOf(obj));
    return 0;
}
OocWord ActG(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    obex_act_abort_done(KmfOf(obj));
    return 0;
}

constexpr OocTransition kPcAny[] = {
    {OBEX_EV_USER_DISCONNECT, 0, ActE}, {OBEX_EV_PIPE_CLOSED, 0, ActF}, {0, 0, nullptr}};
// The states run 1, 2, 3, 4 and back to 1, each moved on by a single event: start, created, frame
// size, enabled. Back in state 1 the machine can create another pipe.
constexpr OocTransition kPcIdle[] = {{OBEX_EV_START, 2, PcCreate}, {0, 0, nullptr}};
constexpr OocTransition kPcWaitPipeCreate[] = {{OBEX_EV_PIPE_CREATED, 3, PcCreated}, {0, 0, nullptr}};
constexpr OocTransition kPcWaitFrameSzInd[] = {{OBEX_EV_FRAME_SIZE, 4, PcFrameSize}, {0, 0, nullptr}};
constexpr OocTransition kPcWaitPipeEnable[] = {{OBEX_EV_PIPE_ENABLED, 1, PcEnabled}, {0, 0, nullptr}};
const OocTransition* const kPcStates[] = {kPcAny, kPcIdle, kPcWaitPipeCreate, kPcWaitFrameSzInd, kPcWaitPipeEnable,
                                          nullptr};
const char* const kPcNames[] = {"ObexPipeCreate", "PC_Idle", "PC_WaitPipeCreate", "PC_WaitFrameSzInd",
                                "PC_WaitPipeEnable"};

// ---- ObxIRClientConnect actions ----

OocWord IrStart(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    (void)obj;
    irda_mm_start_request_send(obex_mhr(), 0x25, ZN_MEDIA_IRDA, 0);
    return 0;
}

OocWord IrPipeCreate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // The pipe-create machine runs alongside this one and reports back through PcEnabled, which
    // sends OBEX_EV_PIPE_READY to the active machine.
    ooc_send(&KmfOf(obj)->machines[OBEX_SM_PIPE_CREATE], OBEX_EV_START, 0, 0, 0);
    return 0;
}

OocWord IrClientCon(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    obex_sm_start(KmfOf(obj), OBEX_SM_CLIENT_CON, OBEX_EV_START, 0, 0, 0);
    return 0;
}

// I: the client connection failed (argument 0: no peer in time, else the
// pipe's error).
OocWord IrFailed(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ObxSvrKMF* kmf = KmfOf(obj);
    ObexSession* s = obex_session_of(kmf);
    // Without memory the user gets no answer, but the release and the removal below still take
    // place.
    if (std::uint8_t* m = CM_KMFMes_Alloc(12)) {
        std::memset(m, 0, 12);
        m[0] = kmf->user_transaction;
        m[1] = 0x03;
        m[2] = s ? s->id : 0;
        // The answer goes out with session 0 when none is found. Byte 8 tells the causes apart: an
        // argument of 0 gives 105, any other value 101.
        m[8] = a1 != 0 ? 101 : 105;
        obex_user_send(kmf, nullptr, m);
    }
    // Comes after the answer, which still needs the user's transaction number and is sent through
    // the same kmf.
    obex_user_release(kmf);
    if (ObxSvrMHr* mhr = obex_mhr()) mhr->removal_pending = 1;
    if (s) s->wait = OBEX_WAIT_REMOVE;
    return 0;
}

constexpr OocTransition kIrAny[] = {{OBEX_EV_USER_DISCONNECT, 0, ActE}, {0, 0, nullptr}};
// A user abort returns the waiting states below to this one without an action. The answer still
// under way then arrives here, and ActG completes the abort.
constexpr OocTransition kIrIdle[] = {{OBEX_EV_START, 2, IrStart},           {OBEX_EV_IR_CLIENT_FAILED, 1, ActG},
                                     {OBEX_EV_PEER_END_POINT, 1, ActG},     {OBEX_EV_PIPE_READY, 1, ActG},
                                     {OBEX_EV_PIPE_CREATE_FAILED, 1, IrFailed}, {0, 0, nullptr}};
constexpr OocTransition kIrWaitDiscvResp[] = {{OBEX_EV_PEER_END_POINT, 3, IrPipeCreate},
                                              {OBEX_EV_IR_CLIENT_FAILED, 1, IrFailed},
                                              {OBEX_EV_USER_ABORT, 1, nullptr},
                                              {0, 0, nullptr}};
// Reached once the peer's end point is known; only a ready pipe leads on to the client connection,
// and all three events return the machine to idle.
constexpr OocTransition kIrWaitPipeCreated[] = {{OBEX_EV_PIPE_READY, 1, IrClientCon},
                                                {OBEX_EV_USER_ABORT, 1, nullptr},
                                                {OBEX_EV_PIPE_CREATE_FAILED, 1, IrFailed},
                                                {0, 0, nullptr}};
const OocTransition* const kIrStates[] = {kIrAny, kIrIdle, kIrWaitDiscvResp, kIrWaitPipeCreated, nullptr};
const char* const kIrNames[] = {"ObxIRClientConnect", "IRClientConIdle", "IRWaitDiscvResp", "IRWaitPipeCreated"};

}  // namespace

// The 4 is the number of entries in kPepEvents without the closing zero entry and must change with
// that table.
const OocClass ObxSvrPEP_Class = {&ObxSvrPEP_Class, &Object_Class, kPepEvents, 4, sizeof(ObxSvrPEP), "ObxSvrPEP"};
const OocStateTable obex_pep_table = {kPepStates, kPepNames};
const OocStateTable obex_pipe_create_table = {kPcStates, kPcNames};
const OocStateTable obex_ir_client_connect_table = {kIrStates, kIrNames};

// For a connected end point; without a pipe the call does nothing, so callers need not test the
// handle first.
void obex_pep_status_send(ObxSvrPEP* pep, std::uint8_t byte4, std::uint8_t byte7) {
    if (!pep || pep->pipe_handle == OBEX_NO_PIPE) return;
    StatusSend(pep->pipe_handle, byte4, byte7);
}

// For a pipe whose handle the end point has not stored yet. The session is only tested for null;
// the message is addressed by the handle alone.
void obex_pep_status_send_on(ObexSession* session, std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7) {
    if (!session || handle == OBEX_NO_PIPE) return;
    StatusSend(handle, byte4, byte7);
}
