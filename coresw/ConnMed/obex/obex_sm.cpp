// The session machines of an OBEX session: the session machine that follows
// the OBEX connection, and the procedure machines of the operations (client
// and server connect, server and client put, disconnect sent and received,
// server get, set path, device information). The pipe-create and infrared
// client machines live with the pipe end point.
#include "obex_sm.h"

#include "obex_devinfo.h"
#include "obex_pep.h"
#include "obex_stk.h"

namespace {

// Trace ids of the session object's actions (component 0xF6).
enum : std::uint32_t {
    // Only the first value is written out and the rest count up from it, so T_ACT_A is 0x0102 and
    // T_ACT_O is 0x010F. A new name put in the middle shifts every id after it in the traces.
    T_TO_SESSION = 0x0100,
    T_START,
    T_ACT_A,
    T_ACT_B,
    T_ACT_C,
    T_ACT_D,
    T_ACT_E,
    T_ACT_F,
    T_ACT_G,
    T_ACT_H,
    T_ACT_J,
    T_ACT_K,
    T_ACT_L,
    T_ACT_M,
    T_ACT_N,
    T_ACT_O,
};

// The cast is unchecked, so the object given to an action must be the ObxSvrKMF itself, not a
// member or a neighbour of it.
ObxSvrKMF* Kmf(void* obj) { return static_cast<ObxSvrKMF*>(obj); }
ObxSvrSTK* Stk(ObxSvrKMF* kmf) { return &kmf->instance->stk; }
ObxSvrPEP* Pep(ObxSvrKMF* kmf) { return &kmf->instance->pep; }
// Gives 0 when the session object has no session. Messages built at such a moment carry session id
// 0, and a held abort code goes to slot 0 of g_abort_code.
std::uint8_t SessionId(ObxSvrKMF* kmf) {
    const ObexSession* s = obex_session_of(kmf);
    return s ? s->id : 0;
}

// The session machine (not the active one) gets an event.
void ToSessionMachine(ObxSvrKMF* kmf, std::uint16_t event, OocWord a1) {
    // The machine is picked by its index and kmf->active is left alone, so a procedure machine can
    // report its end while it is still the active one.
    ooc_send(&kmf->machines[OBEX_SM_KMF_STATE], event, a1, 0, 0);
}

// The wait on OS timer 82 ends (the timer stops when no other session
// waits on it); any other wait state simply becomes 0.
void WaitNone(ObxSvrKMF* kmf) {
    // With no session there is no wait state to clear, and timer 82 is not touched either.
    ObexSession* s = obex_session_of(kmf);
    if (!s) return;
    if (s->wait == OBEX_VERSIT_IND_TIMER)
        obex_session_wait_end(s, OBEX_VERSIT_IND_TIMER);
    else
        s->wait = OBEX_WAIT_NONE;
}

// Wait state 82 and OS timer 82 for `ticks`, while the user is to answer.
void WaitUser(ObxSvrKMF* kmf, std::uint16_t ticks) {
    // The wait state is what marks this session as a user of the shared timer. The timer itself is
    // started even when there is no session.
    if (ObexSession* s = obex_session_of(kmf)) s->wait = OBEX_VERSIT_IND_TIMER;
    os_timer_start(OBEX_VERSIT_IND_TIMER, ticks);
}

void Respond(ObxSvrKMF* kmf, std::uint8_t code) { obex_send_response(Stk(kmf), code); }

// Has to be asked for before the response is handed to the stack. The states that follow wait for
// OBEX_EV_DATA_SENT, and without this request they would go on waiting.
void ReportWhenSent(ObxSvrKMF* kmf) { ooc_send(Pep(kmf), OBEX_PEP_REPORT_SENT, 0, 0, 0); }

// The header set's items by selection: every header, or every header but the
// body (the body then stays in the set). `count` receives the item count.
ObexHeaderItem* TakeItems(ObxSvrKMF* kmf, std::uint8_t selection, unsigned* count) {
    // Four headers with a body among them give 3 for OBEX_SELECT_NO_BODY and 4 for
    // OBEX_SELECT_ALL. A set that holds just the body gives 0, and then no array is made.
    unsigned n = obex_header_set_count(kmf->headers);
    if (selection == OBEX_SELECT_NO_BODY && kmf->headers->body && n) --n;
    *count = n;
    // The caller owns the array and gives it back with obex_items_free. The result can be null
    // while the count is not 0, so the callers set their count to 0 on null; otherwise a message
    // would announce items it does not have.
    return n ? obex_header_set_to_items(n, kmf->headers, selection) : nullptr;
}

// A standard-layout message from the header set's items: to the user (reply,
// the user's transaction) or to the subscribers (indication).
void SendStd(ObxSvrKMF* kmf, std::uint8_t message, bool indication, std::uint8_t selection, std::uint8_t byte3,
             std::uint8_t byte5) {
    // The record starts out zeroed, so the head bytes that are not set below, such as head[4] and
    // head[6], stay 0.
    ObexStdRec rec{};
    unsigned count = 0;
    rec.items = TakeItems(kmf, selection, &count);
    if (!rec.items) count = 0;
    rec.head[0] = indication ? OBEX_IND_TRANSACTION : kmf->user_transaction;
    rec.head[1] = message;
    rec.head[2] = SessionId(kmf);
    rec.head[3] = byte3;
    rec.head[5] = byte5;
    rec.head[7] = static_cast<std::uint8_t>(count);
    std::uint8_t* msg = obex_std_pack(message, &rec);
    // The items are freed before the message is sent, and also when packing gave nothing, so the
    // packed message must not point into them. Without a message the function returns silently and
    // the caller learns nothing of it.
    obex_items_free(rec.items, count);
    if (!msg) return;
    if (indication)
        obex_ind_send(msg);
    else
        obex_user_send(kmf, nullptr, msg);
}

// A short-layout indication (no items).
void SendShortInd(ObxSvrKMF* kmf, std::uint8_t message) {
    ObexShortRec rec{};
    rec.head[0] = OBEX_IND_TRANSACTION;
    rec.head[1] = message;
    rec.head[2] = SessionId(kmf);
    if (std::uint8_t* msg = obex_short_pack(message, &rec)) obex_ind_send(msg);
}

// A status reply to the user, who is then released.
void ReplyAndRelease(ObxSvrKMF* kmf, std::uint8_t message, std::uint8_t byte3) {
    // The reply comes first because the release lets go of the user it is meant for.
    obex_reply_status(kmf, nullptr, message, byte3);
    obex_user_release(kmf);
}

// Whether the header set's Name is the root (a single slash).
bool NameIsRoot(const ObxSvrKMF* kmf) {
    // A missing header set or a missing Name counts as "not the root".
    const ObexText* n = kmf->headers ? kmf->headers->name : nullptr;
    // The first element is the length and the text starts at index 1. Lengths 1 with "/" and 2
    // with "/" and a closing 0 are both the root, while "/a" is not. Index 2 is read only when the
    // length is above 1.
    return n && n[0] >= 1 && n[1] == '/' && (n[0] == 1 || n[2] == 0);
}

// The service code of the connect indication from the session's service kind.
std::uint8_t ServiceCode(std::uint8_t service) {
    // Kinds 2, 3 and 4 share code 25. A kind not listed gives 255, and so does a missing session,
    // for which SvrConIndicate passes 0xFF.
    switch (service) {
        case 0: return 20;
        case 1: return 27;
        case 2:
        case 3:
        case 4: return 25;
        case 5: return 4;
        default: return 255;
    }
}

// ---- Actions (obj: the session object; a1..a3 the event's arguments) ----
#define ACTION(name) OocWord name(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3)
#define UNUSED_ARGS (void)a1, (void)a2, (void)a3

// ActA to ActO only adapt the shared obex_act_ functions to the signature the transition tables
// need. The event parameter has no name in ACTION, so an action cannot tell which event ran it: it
// must learn the difference from its arguments, or the table must name another action.
ACTION(ActA) {
    UNUSED_ARGS;
    obex_act_back_to_connected(Kmf(obj));
    return 0;
}
ACTION(ActB) {
    (void)a2, (void)a3;
    // The argument travels on to obex_act_answer_abort, where 256 selects OBEX_PROC_NONE and other
    // values select OBEX_PROC_CONNECTED.
    obex_act_answer_abort(Kmf(obj), a1);
    return 0;
}
ACTION(ActC) {
    (void)a2, (void)a3;
    obex_act_tell_user_and_abort(Kmf(obj), a1);
    return 0;
}
ACTION(ActD) {
    UNUSED_ARGS;
    obex_act_peer_gone(Kmf(obj));
    return 0;
}
ACTION(ActE) {
    UNUSED_ARGS;
    obex_act_remove_pipe(Kmf(obj));
    return 0;
}
ACTION(ActF) {
    UNUSED_ARGS;
    obex_act_closed(Kmf(obj));
    return 0;
}
ACTION(ActG) {
    UNUSED_ARGS;
    obex_act_abort_done(Kmf(obj));
    return 0;
}
ACTION(ActH) {
    UNUSED_ARGS;
    obex_act_remove_session(Kmf(obj));
    return 0;
}
ACTION(ActJ) {
    UNUSED_ARGS;
    obex_act_put_data_to_user(Kmf(obj));
    return 0;
}
ACTION(ActK) {
    (void)a2, (void)a3;
    obex_act_put_refuse(Kmf(obj), a1);
    return 0;
}
ACTION(ActL) {
    (void)a2, (void)a3;
    obex_act_put_headers_result(Kmf(obj), a1);
    return 0;
}
ACTION(ActM) {
    (void)a2, (void)a3;
    obex_act_put_data_result(Kmf(obj), a1);
    return 0;
}
ACTION(ActN) {
    UNUSED_ARGS;
    obex_act_get_indication(Kmf(obj));
    return 0;
}
ACTION(ActO) {
    (void)a2, (void)a3;
    obex_act_setpath_answer(Kmf(obj), a1);
    return 0;
}

// ---- ObexKMFState ----
ACTION(KmfStartPipeCreate) {
    // The event goes straight to the pipe-create machine and kmf->active does not change. The
    // session machine stays in Idle meanwhile, where it also lists the ready and failed results.
    ooc_send(&Kmf(obj)->machines[OBEX_SM_PIPE_CREATE], OBEX_EV_START, a1, a2, a3);
    return 0;
}
ACTION(KmfPutNoConnection) {
    UNUSED_ARGS;
    // The session machine stays in Idle. The pipe is dropped and the session machine is made the
    // active one again, so no procedure machine is left in charge.
    obex_act_remove_pipe(Kmf(obj));
    obex_sm_to_session(Kmf(obj));
    return 0;
}
ACTION(KmfEnterIrClient) {
    // The KmfEnter actions are the entry actions of the session states. Each hands control to a
    // procedure machine through obex_sm_start, which makes it active and sends the start event.
    // Control comes back through obex_sm_to_session, and the session state is left by an event
    // such as OBEX_EV_OPERATION_END.
    return obex_sm_start(Kmf(obj), OBEX_SM_IR_CLIENT_CONNECT, OBEX_EV_START, a1, a2, a3);
}
ACTION(KmfEnterClientCon) { return obex_sm_start(Kmf(obj), OBEX_SM_CLIENT_CON, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterSvrCon) { return obex_sm_start(Kmf(obj), OBEX_SM_SVR_CON, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterDiscRec) { return obex_sm_start(Kmf(obj), OBEX_SM_DISC_REC, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterDiscSent) { return obex_sm_start(Kmf(obj), OBEX_SM_DISC_SENT, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterClntPut) { return obex_sm_start(Kmf(obj), OBEX_SM_CLNT_PUT, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterSvrPut) { return obex_sm_start(Kmf(obj), OBEX_SM_SVR_PUT, OBEX_EV_START, a1, a2, a3); }
ACTION(KmfEnterSvrGet) {
    ObxSvrKMF* kmf = Kmf(obj);
    // The Name has to be tested here, because the machine's first action, obex_act_get_indication,
    // resets the header set. The root start event leads to a state of its own, where a user
    // time-out is answered with the root listing instead of "not found".
    return obex_sm_start(kmf, OBEX_SM_SVR_GET, NameIsRoot(kmf) ? OBEX_EV_START_ROOT : OBEX_EV_START, a1, a2, a3);
}
ACTION(KmfEnterSetPath) {
    ObxSvrKMF* kmf = Kmf(obj);
    // The two start events run the same indication but lead to different wait states: on a user
    // time-out a change to the root is granted and any other path is refused.
    return obex_sm_start(kmf, OBEX_SM_SET_PATH, NameIsRoot(kmf) ? OBEX_EV_START_SETPATH_ROOT : OBEX_EV_START_SETPATH,
                         a1, a2, a3);
}
ACTION(KmfEnterDevInfo) {
    // Argument 1 asks for the capability object and any other value for the device information.
    // The choice is kept as the machine's state until the data is complete.
    return obex_sm_start(Kmf(obj), OBEX_SM_DEV_INFO, a1 == 1 ? OBEX_EV_START_CAPABILITY : OBEX_EV_START_DEVINFO, a1,
                         a2, a3);
}
// ServerPut's end: with argument 1 the user hears "put done".
ACTION(KmfPutEnd) {
    (void)a2, (void)a3;
    ObxSvrKMF* kmf = Kmf(obj);
    // Argument 1 also comes from obex_act_put_refuse, so the user hears 0x15 and is released after
    // a refusal too. Argument 2 after a time-out and 0 after an abort end the put without this
    // reply.
    if (a1 == 1) ReplyAndRelease(kmf, 0x15, 100);
    obex_act_back_to_connected(kmf);
    return 0;
}
// ServerGet's end: with argument 1 and a user, "get done".
ACTION(KmfGetEnd) {
    (void)a2, (void)a3;
    ObxSvrKMF* kmf = Kmf(obj);
    // Argument 1 comes, for example, from SvrGetUnexpectedMore and SvrGetNoData, where the user
    // has taken part. A time-out sends 2 and an answered abort sends 0, so neither produces this
    // reply.
    if (a1 == 1 && kmf->user) ReplyAndRelease(kmf, 0x1F, 100);
    obex_act_back_to_connected(kmf);
    return 0;
}

// ---- ObxClientCon ----
ACTION(ClientConSend) {
    UNUSED_ARGS;
    obex_send_connect_request(Stk(Kmf(obj)));
    return 0;
}
ACTION(ClientConResult) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // 0x20 is the OBEX Success code without the final bit, so the comparison relies on the code
    // byte being stored with its top bit clear. It is read before the headers are turned into
    // items.
    const bool ok = kmf->headers->code == 0x20;
    ObexConnectRec rec{};
    unsigned count = 0;
    rec.items = TakeItems(kmf, OBEX_SELECT_ALL, &count);
    if (!rec.items) count = 0;
    rec.transaction = kmf->user_transaction;
    rec.message = 0x03;
    rec.session = SessionId(kmf);
    rec.value1 = 1000;
    rec.value2 = 1000;
    // The user always gets a 0x03 message if it can be packed, with result 100 for a connection
    // and 101 for a refusal. The headers of the peer's answer travel along in both cases.
    rec.result = ok ? 100 : 101;
    rec.count = static_cast<std::uint8_t>(count);
    std::uint8_t* msg = obex_connect_pack(0x03, &rec);
    obex_items_free(rec.items, count);
    if (msg) obex_user_send(kmf, nullptr, msg);
    obex_user_release(kmf);
    // OBEX_EV_CONNECTED is sent after a refusal too, as it is the event that takes the session
    // machine out of ClientConnect. The pipe is removed in that case, and a pipe-closed event then
    // leads from Connected to Idle.
    kmf->procedure = ok ? OBEX_PROC_CONNECTED : OBEX_PROC_NONE;
    if (!ok) obex_act_remove_pipe(kmf);
    ToSessionMachine(kmf, OBEX_EV_CONNECTED, 0);
    return 0;
}

void AbortCodeBack(ObxSvrKMF* kmf);

// ---- ObxSvrCon ----
ACTION(SvrConIndicate) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    ObexConnectRec rec{};
    unsigned count = 0;
    rec.items = TakeItems(kmf, OBEX_SELECT_ALL, &count);
    if (!rec.items) count = 0;
    const ObexSession* s = obex_session_of(kmf);
    rec.transaction = OBEX_IND_TRANSACTION;
    rec.message = 0x04;
    rec.session = SessionId(kmf);
    rec.service = ServiceCode(s ? s->service : 0xFF);
    rec.value1 = 1000;
    rec.value2 = 1000;
    rec.count = static_cast<std::uint8_t>(count);
    std::uint8_t* msg = obex_connect_pack(0x04, &rec);
    obex_items_free(rec.items, count);
    if (msg) obex_ind_send(msg);
    // The user has 100 ticks to answer. When they run out, kScWait accepts the connection exactly
    // as if the user had agreed.
    WaitUser(kmf, 100);
    return 0;
}
ACTION(SvrConAccept) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // The connect response takes its code from the header set, so OK is written there before the
    // send. The report is requested before the send as well, because the next state does nothing
    // until OBEX_EV_DATA_SENT arrives.
    kmf->headers->code = OBEX_RSP_OK;
    ReportWhenSent(kmf);
    kmf->procedure = OBEX_PROC_CONNECTED;
    obex_send_connect_response(Stk(kmf));
    return 0;
}
ACTION(SvrConAbortAfterUser) {
    (void)a1, (void)a2, (void)a3;
    ObxSvrKMF* kmf = Kmf(obj);
    // The held code must be back in the header set before the abort is answered, since the
    // response is built from it. Argument 256 puts the stack at OBEX_PROC_NONE, because the
    // Connect was never completed, and the operation end then takes the session machine from
    // Connect to Idle.
    WaitNone(kmf);
    obex_sm_to_session(kmf);
    AbortCodeBack(kmf);
    obex_act_tell_user_and_abort(kmf, 256);
    return 0;
}
ACTION(SvrConSent) {
    UNUSED_ARGS;
    // The session machine hears of the connection only now, when the response has left, and not
    // when the user agreed.
    ToSessionMachine(Kmf(obj), OBEX_EV_CONNECTED, 0);
    return 0;
}

// ---- ObxSvrPut ----
ACTION(SvrPutIndicate) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The indication carries the headers without the body. A body that came with the first packet
    // has to stay in the set until the user accepts it, when obex_act_put_data_to_user delivers it
    // in a 0x13 message; resetting the set here would lose it. With no body there is nothing to
    // keep.
    const bool body = kmf->headers->body != nullptr;
    SendStd(kmf, 0x11, true, OBEX_SELECT_NO_BODY, 0, 0);
    if (!body) obex_header_set_reset(kmf->headers);
    WaitUser(kmf, 50);
    return 0;
}
ACTION(SvrPutContinue) {
    UNUSED_ARGS;
    Respond(Kmf(obj), OBEX_RSP_CONTINUE);
    return 0;
}
ACTION(SvrPutTimeout) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // No answer in time counts as a refusal. The end is reported with argument 2, so KmfPutEnd
    // sends no "put done".
    Respond(kmf, OBEX_RSP_FORBIDDEN);
    kmf->procedure = OBEX_PROC_CONNECTED;
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 2);
    return 0;
}
ACTION(SvrPutLast) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    Respond(kmf, OBEX_RSP_OK);
    // Argument 1 makes KmfPutEnd tell the user that the put is done and release it.
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
    return 0;
}
// The peer's Abort (or unexpected request) while the user is still to
// answer: its code is kept by session id until the abort is answered, since
// the user's answer that comes first may change the header set's code byte
// (a put response without data sets it to Continue).
std::uint8_t g_abort_code[256];

ACTION(AbortHeld) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The index is one byte wide and the array has 256 entries, so every session id has its own
    // slot. A later abort of the same session overwrites the earlier code.
    g_abort_code[SessionId(kmf)] = kmf->headers->code;
    return 0;
}
// Valid only after AbortHeld has run for this session; otherwise the slot holds 0 or the code of
// an earlier abort. The tables keep to this, as the actions that call it belong to the MTAbort
// states and AbortHeld is the way into those.
void AbortCodeBack(ObxSvrKMF* kmf) { kmf->headers->code = g_abort_code[SessionId(kmf)]; }

// The user's answer in an MTAbort state: C with the held code.
ACTION(AbortAfterUser) {
    (void)a2, (void)a3;
    ObxSvrKMF* kmf = Kmf(obj);
    // The code is restored first, because obex_act_tell_user_and_abort ends in a response made
    // from it.
    AbortCodeBack(kmf);
    obex_act_tell_user_and_abort(kmf, a1);
    return 0;
}
// A user time-out in an MTAbort state: the abort is answered now (B; the
// wait on timer 82 has run out).
ACTION(AbortOnTimeout) {
    (void)a2, (void)a3;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    AbortCodeBack(kmf);
    // The user has not answered, so this goes to obex_act_answer_abort directly and the 0x23 reply
    // is left out.
    obex_act_answer_abort(kmf, a1);
    return 0;
}

// ---- ObxClntPut ----
ACTION(ClntPutStart) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The procedure is set before anything is sent. Steps 0 and 1 of the put both go out here, and
    // step 2 is sent by ClntPutData each time the user supplies data.
    kmf->procedure = OBEX_PROC_PUT_HEADERS;
    obex_send_put(Stk(kmf), 0);
    obex_send_put(Stk(kmf), 1);
    return 0;
}
ACTION(ClntPutData) {
    UNUSED_ARGS;
    obex_send_put(Stk(Kmf(obj)), 2);
    return 0;
}
ACTION(ClntPutAbort) {
    UNUSED_ARGS;
    // Sending the Abort does not end the operation. The machine moves to WaitPutAbortResp, where
    // whichever put response comes next completes the abort through ActG.
    obex_send_abort(Stk(Kmf(obj)));
    return 0;
}
ACTION(ClntPutDisconnect) {
    UNUSED_ARGS;
    // The session machine is told instead of the pipe being removed at once. It goes from
    // ClientPut to DisconnectSent, whose entry action starts the machine that sends a proper OBEX
    // Disconnect.
    ToSessionMachine(Kmf(obj), OBEX_EV_CLIENT_PUT_DISCONNECT, 0);
    return 0;
}

// ---- ObxDiscSent ----
ACTION(DiscSentStart) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The user gets a first 0x08 message before the Disconnect goes out, and the closing 0x09
    // follows only when the pipe has closed. The 80 ticks bound the wait for the peer's response.
    obex_reply_short(kmf, nullptr, 0x08);
    obex_send_disconnect(Stk(kmf));
    os_timer_start(OBEX_CLIENT_DISCONNECT_TIMER, 80);
    return 0;
}
ACTION(DiscSentDone) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // Runs for the peer's response and for the time-out alike; in both cases the pipe is removed.
    // The user is not released here, because DiscSentClosed still has to send the final reply.
    if (ObexSession* s = obex_session_of(kmf)) obex_session_wait_end(s, OBEX_CLIENT_DISCONNECT_TIMER);
    obex_act_remove_pipe(kmf);
    kmf->procedure = OBEX_PROC_NONE;
    return 0;
}
ACTION(DiscSentClosed) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The every-state list brings the closed pipe here whichever state the machine is in, so a
    // pipe that breaks before the peer responds also ends with 0x09 and a released user.
    ReplyAndRelease(kmf, 0x09, 100);
    obex_stk_reset(Stk(kmf), OBEX_PROC_NONE);
    ToSessionMachine(kmf, OBEX_EV_PIPE_CLOSED, 0);
    return 0;
}

// ---- ObxDiscRec ----
ACTION(DiscRecIndicate) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    SendShortInd(kmf, 0x0A);
    // The user's answer only sets the moment of the response: after 40 ticks without one the
    // Disconnect is answered with OK all the same.
    WaitUser(kmf, 40);
    return 0;
}
ACTION(DiscRecAnswer) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // The report is requested before the response is sent, as the pipe may be removed only after
    // OBEX_EV_DATA_SENT. Removing it earlier could cut off the response.
    ReportWhenSent(kmf);
    kmf->headers->code = OBEX_RSP_OK;
    obex_send_disconnect_response(Stk(kmf));
    return 0;
}

// ---- ObxSvrGet ----
ACTION(SvrGetResponse) {
    UNUSED_ARGS;
    // Serves the first response, the following pieces and the last one. Which of them it is shows
    // only in the next state of the transition: 5, 7 or 1.
    obex_send_get_response(Stk(Kmf(obj)));
    return 0;
}
ACTION(SvrGetTimeout) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // Any body still in the set is dropped before the refusal. Argument 2 keeps KmfGetEnd from
    // sending "get done" to a user that never answered.
    obex_buf_free(reinterpret_cast<void**>(&kmf->headers->body));
    Respond(kmf, OBEX_RSP_NOT_FOUND);
    kmf->procedure = OBEX_PROC_CONNECTED;
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 2);
    return 0;
}
ACTION(SvrGetRootListing) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // The listing is put in place and marked final before the send, so that obex_send_get_response
    // finds both. This lets a peer browse the root even when no user answers.
    obex_root_listing_set(kmf);
    kmf->final = 1;
    obex_send_get_response(Stk(kmf));
    return 0;
}
ACTION(SvrGetDataRequest) {
    UNUSED_ARGS;
    // Asks the user for the next piece. The user is not released, since its answer decides between
    // more data, the last piece and none.
    obex_reply_short(Kmf(obj), nullptr, 0x1D);
    return 0;
}
ACTION(SvrGetUnexpectedMore) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The user has already answered the get, so the operation ends with argument 1, and KmfGetEnd
    // sends "get done" and releases it.
    obex_buf_free(reinterpret_cast<void**>(&kmf->headers->body));
    Respond(kmf, OBEX_RSP_FORBIDDEN);
    kmf->procedure = OBEX_PROC_CONNECTED;
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
    return 0;
}
ACTION(SvrGetNoData) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    Respond(kmf, OBEX_RSP_BAD_REQUEST);
    // The stack goes back to the connected procedure, so the connection outlives a get for which
    // the user had no data.
    obex_stk_reset(Stk(kmf), OBEX_PROC_CONNECTED);
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
    return 0;
}

// ---- ObxSetPath ----
ACTION(SetPathIndicate) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // Only bit 1 of the flags counts here: flags 0x02 and 0x03 give 0xD9, flags 0x00 and 0x01 give
    // 0xD7.
    const std::uint8_t byte5 = (kmf->headers->flags & 0x02) ? 0xD9 : 0xD7;
    // The indication takes the headers with it; the resolved Name stays, to
    // become the current folder when the user agrees.
    ObexText* name = kmf->headers->name;
    // The copy is made before SendStd, while the Name is still whole: name[0] is its length and
    // name + 1 its text.
    ObexText* kept = name ? obex_text_new(name + 1, name[0]) : nullptr;
    SendStd(kmf, 0x24, true, OBEX_SELECT_ALL, 0, byte5);
    // The old Name is freed before the copy takes its place, so the header set owns exactly one.
    // If no copy could be made, the set is left as SendStd left it.
    if (kept) {
        obex_buf_free(reinterpret_cast<void**>(&kmf->headers->name));
        kmf->headers->name = kept;
    }
    WaitUser(kmf, 50);
    return 0;
}
ACTION(SetPathTimeout) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // A path other than the root is refused when the user stays silent, and kmf->folder is
    // unchanged. The Name kept by SetPathIndicate goes when ActA resets the header set.
    Respond(kmf, OBEX_RSP_NOT_FOUND);
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 2);
    return 0;
}
ACTION(SetPathRootTimeout) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    WaitNone(kmf);
    // The new text is made before the old one is freed, so kmf->folder does not end up pointing at
    // freed memory when none can be had.
    if (ObexText* root = obex_path_root_new()) {
        obex_buf_free(reinterpret_cast<void**>(&kmf->folder));
        kmf->folder = root;
    }
    Respond(kmf, OBEX_RSP_OK);
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
    return 0;
}

// ---- ObxDevInfo ----
ACTION(DevInfoWanted) {
    UNUSED_ARGS;
    ObxSvrKMF* kmf = Kmf(obj);
    // The data is asked for by a message to the server itself, and the answer arrives later as
    // OBEX_EV_DEVINFO_COMPLETE. Both kinds of request use this action; state 2 or 3 remembers
    // which object to send.
    obex_self_send(SessionId(kmf), 0xFA);
    return 0;
}
ACTION(DevInfoSend) {
    UNUSED_ARGS;
    obex_devinfo_send(Kmf(obj), false);
    return 0;
}
ACTION(CapabilitySend) {
    UNUSED_ARGS;
    obex_devinfo_send(Kmf(obj), true);
    return 0;
}

#undef ACTION
#undef UNUSED_ARGS

// Closes every transition list. An entry action also has event number 0, but it carries 1 and a
// function where this has 0 and null.
constexpr OocTransition kEnd{0, 0, nullptr};
#define ENTRY(fn) {0, 1, fn}

// Every-state lists shared by several machines.
const OocTransition kAnyEmpty[] = {kEnd};
// Entry 0 of a machine's state array is its every-state list. With this one, a user disconnect in
// the middle of a procedure removes the pipe without an OBEX Disconnect.
const OocTransition kAnyRemoveClose[] = {{OBEX_EV_USER_DISCONNECT, 0, ActE}, {OBEX_EV_PIPE_CLOSED, 0, ActF}, kEnd};
// For machines in which a user disconnect has no every-state entry.
const OocTransition kAnyClose[] = {{OBEX_EV_PIPE_CLOSED, 0, ActF}, kEnd};

// ObexKMFState: 1 Idle, 2 IRClientConnect, 3 ClientConnect, 4 Connect,
// 5 DisconnectReceived, 6 DisconnectSent, 7 Connected, 8 ClientPut,
// 9 ServerPut, 10 ServerGet, 11 SetPath, 12 SvrDevInfo.
enum : std::uint16_t { K_IDLE = 1, K_IR, K_CLIENT, K_CONNECT, K_DREC, K_DSENT, K_CONN, K_CPUT, K_SPUT, K_SGET, K_SPATH,
                       K_DEVINFO };
// In Idle OBEX_EV_CONNECT_DONE stands for a Connect from the peer and starts the server side. The
// client machine lists the same event as the answer to its own Connect, so its meaning depends on
// the active machine.
const OocTransition kKmfIdle[] = {{OBEX_EV_IR_CLIENT_REQ, K_IR, nullptr},
                                  {OBEX_EV_CLIENT_REQ, K_CLIENT, nullptr},
                                  {OBEX_EV_PEER_END_POINT, K_IDLE, KmfStartPipeCreate},
                                  {OBEX_EV_PIPE_READY, K_IDLE, nullptr},
                                  {OBEX_EV_PIPE_CREATE_FAILED, K_IDLE, ActH},
                                  {OBEX_EV_PUT_NO_CONNECTION, K_IDLE, KmfPutNoConnection},
                                  {OBEX_EV_CONNECT_DONE, K_CONNECT, nullptr},
                                  {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr},
                                  kEnd};
const OocTransition kKmfIr[] = {ENTRY(KmfEnterIrClient), {OBEX_EV_CONNECTED, K_CONN, ActA}, kEnd};
const OocTransition kKmfClient[] = {ENTRY(KmfEnterClientCon), {OBEX_EV_CONNECTED, K_CONN, ActA},
                                    {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
// A Connect that the peer aborted ends without a connection (0xC04A from
// the abort's answer): back to Idle, where the peer's next Connect starts
// again.
const OocTransition kKmfConnect[] = {ENTRY(KmfEnterSvrCon), {OBEX_EV_CONNECTED, K_CONN, ActA},
                                     {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr},
                                     {OBEX_EV_OPERATION_END, K_IDLE, ActA}, kEnd};
const OocTransition kKmfDRec[] = {ENTRY(KmfEnterDiscRec), kEnd};
const OocTransition kKmfDSent[] = {ENTRY(KmfEnterDiscSent), kEnd};
// Operations start only from here, one at a time, and each comes back through
// OBEX_EV_OPERATION_END. An Abort with no operation running is answered on the spot and the state
// stays Connected.
const OocTransition kKmfConnected[] = {{OBEX_EV_USER_PUT_REQ, K_CPUT, nullptr},
                                       {OBEX_EV_PEER_PUT, K_SPUT, nullptr},
                                       {OBEX_EV_PEER_GET, K_SGET, nullptr},
                                       {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr},
                                       {OBEX_EV_PEER_ABORT, K_CONN, ActB},
                                       {OBEX_EV_USER_DISCONNECT, K_DSENT, nullptr},
                                       {OBEX_EV_PIPE_CLOSED, K_IDLE, ActF},
                                       {OBEX_EV_USER_ABORT, K_IDLE, ActG},
                                       {OBEX_EV_PEER_SETPATH, K_SPATH, nullptr},
                                       {OBEX_EV_PEER_DEVINFO, K_DEVINFO, nullptr},
                                       kEnd};
// ActA runs on both ways out, so the header set is empty before the next procedure. On the way to
// DisconnectSent it also frees the active place for the disconnect machine.
const OocTransition kKmfCPut[] = {ENTRY(KmfEnterClntPut), {OBEX_EV_OPERATION_END, K_CONN, ActA},
                                  {OBEX_EV_CLIENT_PUT_DISCONNECT, K_DSENT, ActA},
                                  {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
const OocTransition kKmfSPut[] = {ENTRY(KmfEnterSvrPut), {OBEX_EV_OPERATION_END, K_CONN, KmfPutEnd},
                                  {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
const OocTransition kKmfSGet[] = {ENTRY(KmfEnterSvrGet), {OBEX_EV_OPERATION_END, K_CONN, KmfGetEnd},
                                  {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
const OocTransition kKmfSPath[] = {ENTRY(KmfEnterSetPath), {OBEX_EV_OPERATION_END, K_CONN, ActA},
                                   {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
const OocTransition kKmfDevInfo[] = {ENTRY(KmfEnterDevInfo), {OBEX_EV_OPERATION_END, K_CONN, ActA},
                                     {OBEX_EV_PEER_DISCONNECT, K_DREC, nullptr}, kEnd};
// The position in this array is the state number used in the transitions and in the K_ names, with
// the every-state list at 0. A state put in the middle means renumbering them all, and the name
// array must keep the same order.
const OocTransition* const kKmfStates[] = {kAnyEmpty, kKmfIdle,  kKmfIr,   kKmfClient, kKmfConnect,
                                           kKmfDRec,  kKmfDSent, kKmfConnected, kKmfCPut, kKmfSPut,
                                           kKmfSGet,  kKmfSPath, kKmfDevInfo, nullptr};
const char* const kKmfNames[] = {"ObexKMFState", "Idle", "IRClientConnect", "ClientConnect", "Connect",
                                 "DisconnectReceived", "DisconnectSent", "Connected", "ClientPut", "ServerPut",
                                 "ServerGet", "SetPath", "SvrDevInfo"};
const OocStateTable kKmfTable{kKmfStates, kKmfNames};

// ObxClientCon: 1 ClientConIdle, 2 WaitStackConInd.
const OocTransition kCcIdle[] = {{OBEX_EV_START, 2, ClientConSend}, kEnd};
// The connect result ends the procedure whether the peer accepted or refused. A user abort here
// removes the pipe, or the session when there is no pipe yet.
const OocTransition kCcWait[] = {{OBEX_EV_CONNECT_DONE, 1, ClientConResult}, {OBEX_EV_USER_ABORT, 1, ActG},
                                 {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
const OocTransition* const kCcStates[] = {kAnyRemoveClose, kCcIdle, kCcWait, nullptr};
const char* const kCcNames[] = {"ObxClientCon", "ClientConIdle", "WaitStackConInd"};
const OocStateTable kCcTable{kCcStates, kCcNames};

// ObxSvrCon: 1 SvrConIdle, 2 WaitOBEXConnect, 3 WaitOBEXConnectMTAbort,
// 4 WaitPEPDataSent.
const OocTransition kScIdle[] = {{OBEX_EV_START, 2, SvrConIndicate}, kEnd};
const OocTransition kScWait[] = {{OBEX_EV_USER_CONNECT_RESP, 4, SvrConAccept},
                                 {OBEX_EV_USER_TIMEOUT, 4, SvrConAccept},
                                 {OBEX_EV_PEER_ABORT, 3, AbortHeld},
                                 {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                 kEnd};
// The peer's Abort is not answered until the user has replied or the time has run out, so a late
// user answer cannot be taken for one to the next request.
const OocTransition kScAbort[] = {{OBEX_EV_USER_CONNECT_RESP, 1, SvrConAbortAfterUser},
                                  {OBEX_EV_USER_TIMEOUT, 1, SvrConAbortAfterUser}, kEnd};
const OocTransition kScSent[] = {{OBEX_EV_DATA_SENT, 1, SvrConSent}, {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
const OocTransition* const kScStates[] = {kAnyRemoveClose, kScIdle, kScWait, kScAbort, kScSent, nullptr};
const char* const kScNames[] = {"ObxSvrCon", "SvrConIdle", "WaitOBEXConnect", "WaitOBEXConnectMTAbort",
                                "WaitPEPDataSent"};
const OocStateTable kScTable{kScStates, kScNames};

// ObxSvrPut: 1 SvrPutIdle, 2 WaitObexPutRespReq, 3 WaitObexPutMTAbort,
// 4 WaitObexPutReceived, 5 WaitObexPutDataResp.
const OocTransition kSpIdle[] = {{OBEX_EV_START, 2, SvrPutIndicate}, kEnd};
// The user can take the data that came with the first packet (to state 5), accept the headers
// alone (to state 4, after a Continue) or refuse. State 3 holds a peer Abort until the user has
// answered.
const OocTransition kSpRespReq[] = {{OBEX_EV_USER_PUT_ACCEPT_DATA, 5, ActJ},
                                    {OBEX_EV_USER_PUT_ACCEPT, 4, SvrPutContinue},
                                    {OBEX_EV_USER_PUT_REFUSE, 1, ActK},
                                    {OBEX_EV_USER_TIMEOUT, 1, SvrPutTimeout},
                                    {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                    {OBEX_EV_PEER_ABORT, 3, AbortHeld},
                                    kEnd};
const OocTransition kSpAbort[] = {{OBEX_EV_USER_PUT_ACCEPT_DATA, 1, AbortAfterUser},
                                  {OBEX_EV_USER_PUT_ACCEPT, 1, AbortAfterUser},
                                  {OBEX_EV_USER_TIMEOUT, 1, AbortOnTimeout},
                                  kEnd};
// While the peer is to send, nobody has to answer first, so an Abort is handled at once through
// ActC instead of being held.
const OocTransition kSpReceived[] = {{OBEX_EV_PEER_PUT_NEXT, 5, ActJ}, {OBEX_EV_PEER_ABORT, 1, ActC},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
const OocTransition kSpDataResp[] = {{OBEX_EV_USER_PUT_DATA_TAKEN, 4, SvrPutContinue},
                                     {OBEX_EV_USER_PUT_LAST_TAKEN, 1, SvrPutLast},
                                     {OBEX_EV_USER_PUT_DATA_FAILED, 1, ActK},
                                     {OBEX_EV_PEER_ABORT, 1, ActC},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                     kEnd};
const OocTransition* const kSpStates[] = {kAnyRemoveClose, kSpIdle, kSpRespReq, kSpAbort, kSpReceived, kSpDataResp,
                                          nullptr};
const char* const kSpNames[] = {"ObxSvrPut", "SvrPutIdle", "WaitObexPutRespReq", "WaitObexPutMTAbort",
                                "WaitObexPutReceived", "WaitObexPutDataResp"};
const OocStateTable kSpTable{kSpStates, kSpNames};

// ObxClntPut: 1 ClntPutIdle, 2 WaitObexPutHeadersResp, 3 WaitObexPutDataReq,
// 4 WaitObexPutResponse, 5 WaitPutAbortResp.
const OocTransition kCpAny[] = {{OBEX_EV_PIPE_CLOSED, 0, ActF}, {OBEX_EV_USER_DISCONNECT, 0, ClntPutDisconnect}, kEnd};
const OocTransition kCpIdle[] = {{OBEX_EV_START, 2, ClntPutStart}, kEnd};
// Accepted and refused headers run the same action. The next state differs here, and the result
// argument tells obex_act_put_headers_result whether to end the operation.
const OocTransition kCpHeaders[] = {{OBEX_EV_PEER_PUT_OK, 3, ActL},
                                    {OBEX_EV_PEER_PUT_REFUSED, 1, ActL},
                                    {OBEX_EV_USER_ABORT, 5, ClntPutAbort},
                                    {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                    kEnd};
const OocTransition kCpDataReq[] = {{OBEX_EV_USER_PUT_DATA, 4, ClntPutData}, {OBEX_EV_USER_ABORT, 5, ClntPutAbort},
                                    {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
// State 3 asks the user for more data after an intermediate OK. A final OK or a refusal returns
// the machine to idle.
const OocTransition kCpResponse[] = {{OBEX_EV_PEER_PUT_OK, 3, ActM},
                                     {OBEX_EV_PEER_PUT_FINAL_OK, 1, ActM},
                                     {OBEX_EV_PEER_PUT_REFUSED, 1, ActM},
                                     {OBEX_EV_USER_ABORT, 5, ClntPutAbort},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                     kEnd};
// A put response may already have been on its way when the Abort was sent, so each of the three
// kinds completes the abort.
const OocTransition kCpAbortResp[] = {{OBEX_EV_PEER_PUT_OK, 1, ActG},
                                      {OBEX_EV_PEER_PUT_FINAL_OK, 1, ActG},
                                      {OBEX_EV_PEER_PUT_REFUSED, 1, ActG},
                                      {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                      kEnd};
const OocTransition* const kCpStates[] = {kCpAny, kCpIdle, kCpHeaders, kCpDataReq, kCpResponse, kCpAbortResp,
                                          nullptr};
const char* const kCpNames[] = {"ObxClntPut", "ClntPutIdle", "WaitObexPutHeadersResp", "WaitObexPutDataReq",
                                "WaitObexPutResponse", "WaitPutAbortResp"};
const OocStateTable kCpTable{kCpStates, kCpNames};

// ObxDiscSent: 1 DiscSentIdle, 2 WaitStackDisc.
const OocTransition kDsAny[] = {{OBEX_EV_PIPE_CLOSED, 0, DiscSentClosed}, kEnd};
const OocTransition kDsIdle[] = {{OBEX_EV_START, 2, DiscSentStart}, kEnd};
// Response and time-out share one action, so a silent peer cannot hold up the disconnect.
const OocTransition kDsWait[] = {{OBEX_EV_DISCONNECT_RESP, 1, DiscSentDone},
                                 {OBEX_EV_DISCONNECT_TIMEOUT, 1, DiscSentDone}, kEnd};
const OocTransition* const kDsStates[] = {kDsAny, kDsIdle, kDsWait, nullptr};
const char* const kDsNames[] = {"ObxDiscSent", "DiscSentIdle", "WaitStackDisc"};
const OocStateTable kDsTable{kDsStates, kDsNames};

// ObxDiscRec: 1 DiscRecIdle, 2 WaitObexDiscInd, 3 WaitDataSent.
const OocTransition kDrIdle[] = {{OBEX_EV_START, 2, DiscRecIndicate}, kEnd};
const OocTransition kDrWait[] = {{OBEX_EV_USER_DISCONNECT_RESP, 3, DiscRecAnswer},
                                 {OBEX_EV_USER_TIMEOUT, 3, DiscRecAnswer}, kEnd};
const OocTransition kDrSent[] = {{OBEX_EV_DATA_SENT, 1, ActE}, kEnd};
const OocTransition* const kDrStates[] = {kAnyRemoveClose, kDrIdle, kDrWait, kDrSent, nullptr};
const char* const kDrNames[] = {"ObxDiscRec", "DiscRecIdle", "WaitObexDiscInd", "WaitDataSent"};
const OocStateTable kDrTable{kDrStates, kDrNames};

// ObxSvrGet: 1 SvrGetIdle, 2 WaitObexRespToGetInd, 3 WaitObexGetMTAbort,
// 4 WaitObexRespToGetIndRoot, 5 WaitObexGetReceived, 6 WaitObexGetDataResp,
// 7 WaitObexGetReq.
const OocTransition kSgIdle[] = {{OBEX_EV_START, 2, ActN}, {OBEX_EV_START_ROOT, 4, ActN}, kEnd};
// In contrast to the root state below, a time-out here ends the get with "not found".
const OocTransition kSgWait[] = {{OBEX_EV_USER_GET_RESP, 5, SvrGetResponse},
                                 {OBEX_EV_USER_TIMEOUT, 1, SvrGetTimeout},
                                 {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                 {OBEX_EV_PEER_ABORT, 3, AbortHeld},
                                 kEnd};
const OocTransition kSgAbort[] = {{OBEX_EV_USER_GET_RESP, 1, AbortAfterUser}, {OBEX_EV_USER_TIMEOUT, 1, AbortOnTimeout}, kEnd};
const OocTransition kSgWaitRoot[] = {{OBEX_EV_USER_GET_RESP, 5, SvrGetResponse},
                                     {OBEX_EV_USER_TIMEOUT, 1, SvrGetRootListing},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                     {OBEX_EV_PEER_ABORT, 3, AbortHeld},
                                     kEnd};
// After the first response the peer must go on with a final Get. One without the final mark is
// refused with Forbidden here, whereas in WaitObexGetReq it is treated as an abort.
const OocTransition kSgReceived[] = {{OBEX_EV_PEER_GET_FINAL, 6, SvrGetDataRequest},
                                     {OBEX_EV_PEER_GET_MORE, 1, SvrGetUnexpectedMore},
                                     {OBEX_EV_PEER_ABORT, 1, ActC},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                     kEnd};
const OocTransition kSgDataResp[] = {{OBEX_EV_USER_GET_DATA, 7, SvrGetResponse},
                                     {OBEX_EV_USER_GET_LAST, 1, SvrGetResponse},
                                     {OBEX_EV_USER_GET_NONE, 1, SvrGetNoData},
                                     {OBEX_EV_PEER_ABORT, 1, ActC},
                                     {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                     kEnd};
// States 6 and 7 alternate, a request by the peer and then data from the user, until the user
// sends the last piece or has none.
const OocTransition kSgReq[] = {{OBEX_EV_PEER_GET_FINAL, 6, SvrGetDataRequest},
                                {OBEX_EV_PEER_GET_MORE, 1, ActC},
                                {OBEX_EV_PEER_ABORT, 1, ActC},
                                {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                kEnd};
const OocTransition* const kSgStates[] = {kAnyClose, kSgIdle, kSgWait, kSgAbort, kSgWaitRoot,
                                          kSgReceived, kSgDataResp, kSgReq, nullptr};
const char* const kSgNames[] = {"ObxSvrGet", "SvrGetIdle", "WaitObexRespToGetInd", "WaitObexGetMTAbort",
                                "WaitObexRespToGetIndRoot", "WaitObexGetReceived", "WaitObexGetDataResp",
                                "WaitObexGetReq"};
const OocStateTable kSgTable{kSgStates, kSgNames};

// ObxSetPath: 1 SetPathIdle, 2 ServerSetPath, 3 ServerSetPathRoot,
// 4 WaitSetPathMTAbort.
const OocTransition kPathIdle[] = {{OBEX_EV_START_SETPATH, 2, SetPathIndicate},
                                   {OBEX_EV_START_SETPATH_ROOT, 3, SetPathIndicate}, kEnd};
const OocTransition kPathWait[] = {{OBEX_EV_USER_SETPATH_RESP, 1, ActO},
                                   {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                   {OBEX_EV_PEER_ABORT, 4, AbortHeld},
                                   {OBEX_EV_USER_TIMEOUT, 1, SetPathTimeout},
                                   kEnd};
// Differs from kPathWait only in the time-out action, which grants the change to the root.
const OocTransition kPathWaitRoot[] = {{OBEX_EV_USER_SETPATH_RESP, 1, ActO},
                                       {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                       {OBEX_EV_PEER_ABORT, 4, AbortHeld},
                                       {OBEX_EV_USER_TIMEOUT, 1, SetPathRootTimeout},
                                       kEnd};
const OocTransition kPathAbort[] = {{OBEX_EV_USER_SETPATH_RESP, 1, AbortAfterUser}, {OBEX_EV_USER_TIMEOUT, 1, AbortOnTimeout},
                                    kEnd};
const OocTransition* const kPathStates[] = {kAnyClose, kPathIdle, kPathWait, kPathWaitRoot, kPathAbort, nullptr};
const char* const kPathNames[] = {"ObxSetPath", "SetPathIdle", "ServerSetPath", "ServerSetPathRoot",
                                  "WaitSetPathMTAbort"};
const OocStateTable kPathTable{kPathStates, kPathNames};

// ObxDevInfo: 1 DevInfoIdle, 2 WaitDevInfoFull, 3 WaitDevInfoCapabilityFull.
const OocTransition kDiIdle[] = {{OBEX_EV_START_DEVINFO, 2, DevInfoWanted},
                                 {OBEX_EV_START_CAPABILITY, 3, DevInfoWanted},
                                 {OBEX_EV_PEER_ABORT, 1, ActB},
                                 {OBEX_EV_PEER_DISCONNECT, 1, ActD},
                                 kEnd};
// No user takes part in this machine, so a peer Abort is answered directly by ActB, with no held
// code and no message to a user.
const OocTransition kDiFull[] = {{OBEX_EV_DEVINFO_COMPLETE, 1, DevInfoSend}, {OBEX_EV_PEER_ABORT, 1, ActB},
                                 {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
const OocTransition kDiCap[] = {{OBEX_EV_DEVINFO_COMPLETE, 1, CapabilitySend}, {OBEX_EV_PEER_ABORT, 1, ActB},
                                {OBEX_EV_PEER_DISCONNECT, 1, ActD}, kEnd};
const OocTransition* const kDiStates[] = {kAnyClose, kDiIdle, kDiFull, kDiCap, nullptr};
const char* const kDiNames[] = {"ObxDevInfo", "DevInfoIdle", "WaitDevInfoFull", "WaitDevInfoCapabilityFull"};
const OocStateTable kDiTable{kDiStates, kDiNames};

#undef ENTRY

}  // namespace

// The order must follow the OBEX_SM_ numbers, which also index kmf->machines. The array size is
// fixed, so a table left out would compile, shift the later ones and leave a null at the end.
const OocStateTable* const obex_kmf_tables[OBEX_SM_COUNT] = {
    &kKmfTable, &obex_pipe_create_table, &obex_ir_client_connect_table, &kCcTable, &kScTable, &kSpTable,
    &kCpTable,  &kDsTable,               &kDrTable,                     &kSgTable, &kPathTable, &kDiTable};

// Makes the session machine active without sending it anything. The procedure machine's own state
// is not changed.
void obex_sm_to_session(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_TO_SESSION);
    kmf->active = &kmf->machines[OBEX_SM_KMF_STATE];
}

// Runs a procedure machine as the active one. An index out of range gives -1 and leaves the active
// machine as it was. The machine is made active before the event is sent, since its action may
// itself change kmf->active, as obex_act_peer_gone does, and a later assignment would undo that.
OocWord obex_sm_start(ObxSvrKMF* kmf, unsigned index, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(OBEX_TRACE_KMF | T_START);
    if (index >= OBEX_SM_COUNT) return static_cast<OocWord>(-1);
    kmf->active = &kmf->machines[index];
    return ooc_send(kmf->active, event, a1, a2, a3);
}

// The common end of a procedure. Resetting the header set also discards leftovers such as an
// unused Name, so anything still needed from it must be read before this call.
void obex_act_back_to_connected(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_A);
    obex_sm_to_session(kmf);
    obex_header_set_reset(kmf->headers);
}

// Answers with the code byte of the header set and the OBEX final bit: a stored 0x20 goes out as
// 0xA0. The set is reset only after that, as the code is read from it. Argument 256 leaves the
// stack without a connection and any other value leaves it connected.
void obex_act_answer_abort(ObxSvrKMF* kmf, OocWord arg) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_B);
    obex_send_response(Stk(kmf), static_cast<std::uint8_t>(kmf->headers->code | 0x80));
    obex_header_set_reset(kmf->headers);
    obex_stk_reset(Stk(kmf), arg == 256 ? OBEX_PROC_NONE : OBEX_PROC_CONNECTED);
    // Argument 0: an aborted operation, so no "done" reply follows.
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 0);
}

// A user that is taking part hears 0x23 and is released before the peer gets its answer. With no
// user this is the same as obex_act_answer_abort. The code byte must still be the peer's when this
// is called.
void obex_act_tell_user_and_abort(ObxSvrKMF* kmf, OocWord arg) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_C);
    if (kmf->user) {
        obex_reply_short(kmf, nullptr, 0x23);
        obex_user_release(kmf);
    }
    obex_act_answer_abort(kmf, arg);
}

// Only the two timer waits are ended here; another wait state, such as a pending removal, stays as
// it is. The session machine is made active before it gets the event, which takes it to
// DisconnectReceived, where the entry action starts the disconnect machine.
void obex_act_peer_gone(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_D);
    if (ObexSession* s = obex_session_of(kmf)) {
        if (s->wait == OBEX_VERSIT_IND_TIMER || s->wait == OBEX_CLIENT_DISCONNECT_TIMER) obex_session_wait_end(s, s->wait);
    }
    ooc_send(Pep(kmf), OBEX_PEP_SEND, 0, 0, 1);
    obex_sm_to_session(kmf);
    ooc_send(kmf->active, OBEX_EV_PEER_DISCONNECT, 0, 0, 0);
}

// Only asks for the removal. The stack and the active machine are left for the pipe-closed event
// to deal with, and without a session nothing happens.
void obex_act_remove_pipe(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_E);
    if (ObexSession* s = obex_session_of(kmf)) obex_pipe_remove(s);
}

// Tells the subscribers with 0x27 and sets the stack back to no connection. It neither changes the
// active machine nor releases a user.
void obex_act_closed(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_F);
    SendShortInd(kmf, 0x27);
    obex_stk_reset(Stk(kmf), OBEX_PROC_NONE);
}

// The user's abort is confirmed with 0x22 and costs the connection: an existing pipe is removed
// instead of going back to Connected. With no pipe there will be no closing to wait for, so the
// session itself is marked for removal.
void obex_act_abort_done(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_G);
    if (kmf->user) ReplyAndRelease(kmf, 0x22, 100);
    if (Pep(kmf)->pipe_handle == OBEX_NO_PIPE)
        obex_act_remove_session(kmf);
    else
        obex_act_remove_pipe(kmf);
}

// Nothing is freed here. The session is only marked through its wait state, and removal_pending
// shows that there is a marked session to look for, so callers may still use the session object
// afterwards.
void obex_act_remove_session(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_H);
    obex_stk_reset(Stk(kmf), OBEX_PROC_NONE);
    if (ObxSvrMHr* mhr = obex_mhr()) mhr->removal_pending = 1;
    if (ObexSession* s = obex_session_of(kmf)) s->wait = OBEX_WAIT_REMOVE;
}

// Byte 3 of the message carries kmf->final, so the user can tell the last piece from the others.
// The set is emptied for the peer's next packet.
void obex_act_put_data_to_user(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_J);
    SendStd(kmf, 0x13, false, OBEX_SELECT_ALL, kmf->final, 0);
    obex_header_set_reset(kmf->headers);
}

// The user's reason selects the code for the peer: 0x75 gives "not acceptable", 0x76 "bad
// request", 0x77 "too large", and everything else "forbidden". The connection stays, and argument
// 1 makes KmfPutEnd reply to the user and release it.
void obex_act_put_refuse(ObxSvrKMF* kmf, OocWord byte3) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_K);
    std::uint8_t code = OBEX_RSP_FORBIDDEN;
    switch (byte3) {
        case 0x75: code = OBEX_RSP_NOT_ACCEPTABLE; break;
        case 0x76: code = OBEX_RSP_BAD_REQUEST; break;
        case 0x77: code = OBEX_RSP_TOO_LARGE; break;
        default: break;
    }
    Respond(kmf, code);
    kmf->procedure = OBEX_PROC_CONNECTED;
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
}

// The user gets the result as the status byte and is released. Only 109 ends the operation; after
// any other result the session machine stays in ClientPut.
void obex_act_put_headers_result(ObxSvrKMF* kmf, OocWord result) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_L);
    ReplyAndRelease(kmf, 0x0E, static_cast<std::uint8_t>(result));
    if (result == 109) ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
}

// The operation ends only if the piece just answered was marked final. Before that, the session
// machine stays in ClientPut and the user's next data continues the put.
void obex_act_put_data_result(ObxSvrKMF* kmf, OocWord result) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_M);
    ReplyAndRelease(kmf, 0x10, static_cast<std::uint8_t>(result));
    if (kmf->final == 1) ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
}

// All headers go out with the indication, so the set can be reset at once and is free for the
// user's response. The user then has 50 ticks to answer.
void obex_act_get_indication(ObxSvrKMF* kmf) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_N);
    SendStd(kmf, 0x1B, true, OBEX_SELECT_ALL, 0, 0);
    obex_header_set_reset(kmf->headers);
    WaitUser(kmf, 50);
}

// With 0xDB or 0xDC the folder takes over the Name, and the pointer in the set is cleared so that
// the free below cannot hit the new folder. With any other result the Name is freed and the folder
// stays. The peer gets OK for 0xDB, Created for 0xDC and Forbidden otherwise.
void obex_act_setpath_answer(ObxSvrKMF* kmf, OocWord result) {
    obex_trace(OBEX_TRACE_KMF | T_ACT_O);
    ObexHeaderSet* h = kmf->headers;
    if ((result == 0xDB || result == 0xDC) && h->name) {
        obex_buf_free(reinterpret_cast<void**>(&kmf->folder));
        kmf->folder = h->name;
        h->name = nullptr;
    }
    obex_buf_free(reinterpret_cast<void**>(&h->name));
    Respond(kmf, result == 0xDB ? OBEX_RSP_OK : result == 0xDC ? OBEX_RSP_CREATED : OBEX_RSP_FORBIDDEN);
    ToSessionMachine(kmf, OBEX_EV_OPERATION_END, 1);
}
