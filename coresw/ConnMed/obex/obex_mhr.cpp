// The OBEX server's message handler: the registered object 0x2A on resource
// 0x36. Every message that reaches the server comes through here and is
// turned into an event of the session it concerns; the sends the session
// parts make to their users go out from here too.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_pipe.h"
#include "irda_mm.h"
#include "obex_devinfo.h"
#include "obex_pep.h"
#include "obex_server.h"
#include "obex_sm.h"
#include "os_mem.h"
#include "zn.h"

namespace {

enum : std::uint32_t {
    kTrConstruct = OBEX_TRACE_MHR | 1,
    kTrFinalize = OBEX_TRACE_MHR | 2,
    kTrMessageIn = OBEX_TRACE_MHR | 3,
    kTrDropped = OBEX_TRACE_MHR | 4,
    kTrUserSend = OBEX_TRACE_MHR | 5,
    kTrIndSend = OBEX_TRACE_MHR | 6,
    kTrSelfSend = OBEX_TRACE_MHR | 7,
    kTrPipeRemove = OBEX_TRACE_MHR | 8,
    kTrReplay = OBEX_TRACE_MHR | 9,
};

constexpr std::uint8_t kMediaControl = 0xD7;
constexpr std::uint8_t kNameResource = 0xDB;
constexpr std::uint8_t kNotSupported = 1;
constexpr std::uint8_t kReplyDone = 100;

// The server banner (54 characters and its terminating zero) and the
// version bytes of the common version reply.
constexpr char kBanner[] = "R740 OBEX server: IrMC object exchange over IrDA, R740";
static_assert(sizeof kBanner == 55, "the banner is 54 characters and its zero");
constexpr std::uint8_t kVersion[6] = {7, 5, 0, 3, 1, 16};
constexpr std::uint32_t kVersionReplySize = 137;

// Subscription keys have a resource in the high byte and a message id in the low byte: 0xDB03 and
// 0xDB04 are messages 0x03 and 0x04 of resource 0xDB, the two that Names() acts on. A further name
// indication needs both a key here and a branch there. The list ends with 0.
const std::uint16_t kNameKeys[] = {0xFFFF, 0xDB03, 0xDB04, 0};
const std::uint16_t* const kSubscriptions[] = {kNameKeys, nullptr};

ObxSvrMHr* Self() { return &obex_server()->handler; }

// ---- Small helpers ----

void Drop(const char* why, std::uint16_t key, std::uint8_t* payload) {
    SimTraceWritef("obex: message 0x%04X dropped: %s", static_cast<unsigned>(key), why);
    obex_trace_u16(kTrDropped, key, 0);
    CM_KMFMes_Free(payload);
}

OocWord MachineSend(OocStateMachine* m, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    // A machine whose class pointer is still null has nothing to dispatch on, so the event is
    // swallowed and 0 comes back, the same value a caller gets for a missing session.
    if (m == nullptr || m->cls == nullptr) return 0;
    return ooc_send(m, id, a1, a2, a3);
}

ObxSvrKMF* KmfOf(ObexSession* s) { return s != nullptr && s->instance != nullptr ? &s->instance->kmf : nullptr; }

// Sends the event to whichever machine the session has active at that moment, so the same request
// can act differently as the session moves on. Machine() below picks a fixed machine by index
// instead.
OocWord Active(ObexSession* s, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    ObxSvrKMF* kmf = KmfOf(s);
    return kmf != nullptr ? MachineSend(kmf->active, id, a1, a2, a3) : 0;
}

OocWord Machine(ObexSession* s, unsigned index, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    ObxSvrKMF* kmf = KmfOf(s);
    return kmf != nullptr ? MachineSend(&kmf->machines[index], id, a1, a2, a3) : 0;
}

ObexSession* SessionById(std::uint8_t id) {
    for (ObexSession* s = Self()->sessions; s != nullptr; s = s->next) {
        if (s->id == id) return s;
    }
    return nullptr;
}

ObexSession* SessionByPipe(std::uint8_t handle) {
    for (ObexSession* s = Self()->sessions; s != nullptr; s = s->next) {
        if (s->pipe_handle == handle) return s;
    }
    return nullptr;
}

// The request's header items into the session's header set (every request
// that carries items has the standard head).
void StoreItems(ObxSvrKMF* kmf, const std::uint8_t* payload, std::uint32_t length) {
    // Without a header set there is nowhere to keep the values, so the payload is not even
    // unpacked.
    if (kmf->headers == nullptr) return;
    ObexStdRec rec{};
    // Unpacking needs the full 8-byte standard head, while the callers check for 3 to 5 bytes. A
    // shorter request therefore stores nothing here, yet its event is still sent. On failure the
    // record holds no items, so there is nothing to free.
    if (!obex_std_unpack(payload, length, &rec)) {
        SimTraceWrite("obex: header items of a request do not fit its message; none stored");
        return;
    }
    const unsigned count = obex_rec_count(&rec);
    // The set gets its own copies of the values, which is why the items can be freed right after.
    // A field that is already filled keeps its old value, so a second body is not taken while the
    // first is still in the set; only the UCS-2 name and description replace what is there.
    if (count != 0 && rec.items != nullptr) obex_header_set_from_items(kmf->headers, count, rec.items);
    obex_items_free(rec.items, count);
}

// An 8-byte common message (0xF0) answer to the sender.
void CommonAnswer(void* to, std::uint8_t resource, std::uint8_t tid, std::uint8_t sub, std::uint8_t b3,
                  std::uint8_t b4, std::uint8_t b5) {
    // When no block is free the sender simply gets no answer; the request itself is still freed by
    // the caller.
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (m == nullptr) return;
    std::memset(m, 0, 8);
    m[0] = tid;
    m[1] = KMF_COMMON_MESSAGE;
    m[2] = sub;
    m[3] = b3;
    m[4] = b4;
    m[5] = b5;
    ooc_send(to, CL_SEND_WITH_RESOURCE, ooc_ptr(Self()), resource, ooc_ptr(m));
}

void NotSupported(void* to, std::uint8_t resource, const std::uint8_t* p, std::uint8_t b5) {
    // The answer names the refused message in byte 3. For example, message 0x30 with transaction
    // 0x07 is answered with 07 F0 01 30 00 00 and two zero bytes; an unknown common sub-message
    // 0x15 gives 07 F0 01 F0 00 15, with the sub-message in byte 5.
    CommonAnswer(to, resource, p[0], kNotSupported, p[1], 0, b5);
}

void VersionReply(void* to, std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(kVersionReplySize);
    if (m == nullptr) return;
    // The fields fill 3 head bytes, 6 version bytes, 1 length byte and 55 banner bytes, 65 in all.
    // The other 72 of the 137 bytes go out as the zeros written here.
    std::memset(m, 0, kVersionReplySize);
    m[0] = tid;
    m[1] = KMF_COMMON_MESSAGE;
    m[2] = 3;
    std::memcpy(m + 3, kVersion, sizeof kVersion);
    // The length byte counts the terminating zero too, so it is 55 for the 54-character banner.
    m[9] = sizeof kBanner;
    std::memcpy(m + 10, kBanner, sizeof kBanner);
    ooc_send(to, CL_SEND_WITH_RESOURCE, ooc_ptr(Self()), OBEX_RESOURCE, ooc_ptr(m));
}

// A name of the name service's indications that names an OBEX end point of
// an infrared peer: byte 10 of the payload 5 with the service kind in byte
// 9, or the IrDA media module's own form D9 05 00 00, whose service kind is
// byte 10 (0).
bool ObexEndPoint(const std::uint8_t* p, std::uint8_t* service) {
    // Reads as far as byte 10, so the caller must have checked the length first. This form is
    // tested first and wins if both match. With D9 05 00 00 in bytes 8 to 11, byte 10 is 0, the
    // first test fails and the second one returns service 0.
    if (p[10] == 5) {
        *service = p[9];
        return true;
    }
    if (p[8] == CM_PIPE_RESOURCE && p[9] == 5) {
        *service = p[10];
        return true;
    }
    return false;
}

// ---- Requests of resource 0x36 ----

void Connect(void* sender, std::uint8_t* p, std::uint32_t n) {
    ObxSvrMHr* h = Self();
    const std::uint8_t type = p[2];
    // A client request creates its session at once. The session then advances through its wait
    // state: the media module's reply to the open command, the name indication of the peer, the
    // pipe connect request and the enabled pipe each look for, or leave behind, the state the next
    // step needs.
    if (type == OBEX_KIND_CLIENT) {
        ObexSession* s = obex_session_new(OBEX_KIND_CLIENT);
        if (s == nullptr) return;
        ObxSvrKMF* kmf = KmfOf(s);
        // The media module's reply carries no session id that is read here; MediaControl() finds
        // the session by this wait state, so it is set before the event that starts the opening.
        s->wait = OBEX_WAIT_CLIENT_OPEN;
        obex_user_take(kmf, sender);
        StoreItems(kmf, p, n);
        // The status reply copies this transaction into its byte 0 and, with no explicit receiver,
        // goes to the user just taken. Both must be in place before the reply is made.
        kmf->user_transaction = p[0];
        obex_reply_status(kmf, nullptr, 0x02, kReplyDone);
        Active(s, OBEX_EV_IR_CLIENT_REQ, ooc_ptr(p), ooc_ptr(s));
        return;
    }
    if (type != 0x19) return;  // other connection types are ignored
    // Bytes 3 and 4 hold the peer's device and object, so five bytes must be there before the
    // session search reads them.
    if (n < 5) {
        SimTraceWrite("obex: connect request of type 0x19 without its peer address; dropped");
        return;
    }
    ObexSession* s = h->sessions;
    // A session matches only when its pipe to that peer has been enabled, since Pipe() sets this
    // wait state on message 0x07. A session for the same peer that is still connecting is passed
    // over, and the request is saved instead.
    while (s != nullptr && !(s->peer_device == p[3] && s->peer_object == p[4] && s->wait == OBEX_WAIT_CLIENT_CONNECT_REQ))
        s = s->next;
    if (s != nullptr) {
        ObxSvrKMF* kmf = KmfOf(s);
        // The saved requester belongs to the saved request only: a request
        // that comes in fresh keeps its own sender as the user.
        if (sender == h && h->saved_requester != nullptr) {
            obex_user_release(kmf);
            kmf->user = h->saved_requester;
            h->saved_requester = nullptr;
        } else {
            obex_user_take(kmf, sender);
        }
        StoreItems(kmf, p, n);
        kmf->user_transaction = p[0];
        obex_reply_status(kmf, nullptr, 0x02, kReplyDone);
        Active(s, OBEX_EV_CLIENT_REQ, ooc_ptr(p), ooc_ptr(s));
        return;
    }
    // There is room for one waiting request. A replay clears this pointer before it calls in, so a
    // replayed request that still finds no session can be saved again.
    if (h->saved_connect != nullptr) {
        SimTraceWrite("obex: a second connect request of type 0x19 while one waits; dropped");
        return;
    }
    // Kept (link header and payload) until the pipe to that peer is enabled.
    const std::uint8_t* header = p - KMF_HEADER_SIZE;
    // The copy keeps a link header in front of the payload because the replay passes it through
    // the normal entry, which measures the payload and finally frees it like any received message.
    auto* copy = static_cast<std::uint8_t*>(kmf_block_alloc(KMF_HEADER_SIZE + n, true));
    if (copy == nullptr) return;
    std::memcpy(copy, header, KMF_HEADER_SIZE + n);
    // The length field counts two bytes of the header besides the payload, so 12 payload bytes are
    // stored as 14. It is rewritten because n may have been bounded by the block rather than by
    // the header that was copied.
    zn_length_set(copy, static_cast<std::uint16_t>(n + 2));
    h->saved_connect = copy + KMF_HEADER_SIZE;
    // A replayed request keeps the requester it was saved with.
    if (h->saved_requester == nullptr) h->saved_requester = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
}

// Ends the session's wait on timer 82 when it is waiting on it (another
// wait state is not the user's answer's to end).
void EndUserWait(ObexSession* s) {
    if (s->wait == OBEX_VERSIT_IND_TIMER) obex_session_wait_end(s, OBEX_VERSIT_IND_TIMER);
}

void Request(void* sender, std::uint16_t key, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t msg = static_cast<std::uint8_t>(key);
    // The id comes from the key, not from payload byte 1. Every path below either frees the
    // payload itself or leaves through Drop(), which frees it.
    if (msg == KMF_COMMON_MESSAGE) {
        if (n < 3) return Drop("common message without its sub-message", key, p);
        switch (p[2]) {
            // Sub-message 1 is the refusal that NotSupported() sends. It is taken in silence,
            // because refusing a refusal could keep two parties answering each other.
            case 1: break;
            case 2: VersionReply(sender, p[0]); break;
            case 0x12: CommonAnswer(sender, OBEX_RESOURCE, p[0], 0x13, 4, 0x13, 0); break;
            default: NotSupported(sender, OBEX_RESOURCE, p, p[2]); break;
        }
        CM_KMFMes_Free(p);
        return;
    }
    if (msg == 0xFA) {
        obex_devinfo_wanted(p[0]);
        CM_KMFMes_Free(p);
        return;
    }
    // In messages 0xFA and 0xFB byte 0 is a session id, as obex_self_send() writes it, and not a
    // transaction number. The session may have gone since the message was sent, in which case
    // nothing is done.
    if (msg == 0xFB) {
        ObexSession* s = SessionById(p[0]);
        if (s != nullptr) MachineSend(&s->instance->pep.machine, OBEX_PEP_SEND);
        CM_KMFMes_Free(p);
        return;
    }
    if (msg == 0x01) {
        if (n < 3) return Drop("connect request without its type", key, p);
        Connect(sender, p, n);
        CM_KMFMes_Free(p);
        return;
    }
    static constexpr std::uint8_t kKnown[] = {0x05, 0x07, 0x0B, 0x0D, 0x0F, 0x12, 0x14, 0x1C, 0x1E, 0x20, 0x25};
    // Ids outside this list are refused before a session is looked up, so the sender gets an
    // answer even when byte 2 names no session. A new case in the switch below must be added here
    // too, or it is never reached.
    if (std::memchr(kKnown, msg, sizeof kKnown) == nullptr) {
        NotSupported(sender, OBEX_RESOURCE, p, 0);
        CM_KMFMes_Free(p);
        return;
    }
    // The rest name their session in byte 2; some read bytes 3 and 4.
    const std::uint32_t need = msg == 0x1E ? 5 : (msg == 0x0F || msg == 0x12 || msg == 0x14 || msg == 0x25) ? 4 : 3;
    if (n < need) return Drop("request shorter than its head", key, p);
    ObexSession* s = SessionById(p[2]);
    if (s == nullptr) return Drop("no session with that id", key, p);
    ObxSvrKMF* kmf = KmfOf(s);
    switch (msg) {
        case 0x05:
            kmf->user_transaction = p[0];
            EndUserWait(s);
            StoreItems(kmf, p, n);
            // The answer goes to the sender of this message; the session's registered user is left
            // as it was.
            obex_reply_status(kmf, sender, 0x06, kReplyDone);
            Active(s, OBEX_EV_USER_CONNECT_RESP);
            break;
        case 0x07:
            obex_user_release(kmf);
            obex_user_take(kmf, sender);
            kmf->user_transaction = p[0];
            Active(s, OBEX_EV_USER_DISCONNECT);
            break;
        case 0x0B:
            kmf->user_transaction = p[0];
            obex_reply_status(kmf, sender, 0x0C, kReplyDone);
            Active(s, OBEX_EV_USER_DISCONNECT_RESP);
            break;
        case 0x0D:
            kmf->user_transaction = p[0];
            obex_user_take(kmf, sender);
            StoreItems(kmf, p, n);
            Active(s, OBEX_EV_USER_PUT_REQ);
            break;
        case 0x0F:
            kmf->user_transaction = p[0];
            // The flag outlives this message: the answers 0x12 and 0x14 read it later to tell the
            // last piece of an object from one with more to follow.
            kmf->final = p[3];
            obex_user_take(kmf, sender);
            StoreItems(kmf, p, n);
            Active(s, OBEX_EV_USER_PUT_DATA);
            break;
        case 0x12:
            kmf->user_transaction = p[0];
            obex_user_take(kmf, sender);
            EndUserWait(s);
            // Three outcomes: 0x77 in byte 3 refuses and is passed on with the event; otherwise a
            // body already held, or a set final flag, means there is data to deliver now; with
            // neither, the response code 0x90 is set and the accept event is sent.
            if (p[3] == 0x77) {
                Active(s, OBEX_EV_USER_PUT_REFUSE, p[3]);
            } else if ((kmf->headers != nullptr && kmf->headers->body != nullptr) || kmf->final) {
                Active(s, OBEX_EV_USER_PUT_ACCEPT_DATA);
            } else {
                if (kmf->headers != nullptr) kmf->headers->code = 0x90;
                Active(s, OBEX_EV_USER_PUT_ACCEPT);
            }
            break;
        case 0x14:
            // Byte 3 equal to 0x73 means the data was taken, and the stored final flag decides
            // between the last-piece event and the ordinary one. Another value is handed on as the
            // reason of the failure. The stored user and transaction stay unchanged.
            if (p[3] == 0x73) {
                Active(s, kmf->final ? OBEX_EV_USER_PUT_LAST_TAKEN : OBEX_EV_USER_PUT_DATA_TAKEN);
            } else {
                Active(s, OBEX_EV_USER_PUT_DATA_FAILED, p[3]);
            }
            break;
        case 0x1C:
            kmf->user_transaction = p[0];
            obex_user_take(kmf, sender);
            EndUserWait(s);
            StoreItems(kmf, p, n);
            if (kmf->headers != nullptr) kmf->headers->code = 0xA0;
            Active(s, OBEX_EV_USER_GET_RESP);
            break;
        case 0x1E:
            kmf->final = p[3];
            kmf->user_transaction = p[0];
            // Items are stored for 0x78 and 0x64 only; another value reports that there is nothing
            // to send. With either of the two, a final flag of exactly 1 marks the last piece, so
            // 0 or 2 both count as more to come.
            if (p[4] == 0x78 || p[4] == 0x64) {
                StoreItems(kmf, p, n);
                Active(s, kmf->final == 1 ? OBEX_EV_USER_GET_LAST : OBEX_EV_USER_GET_DATA);
            } else {
                Active(s, OBEX_EV_USER_GET_NONE);
            }
            break;
        case 0x20:
            kmf->user_transaction = p[0];
            obex_user_release(kmf);
            obex_user_take(kmf, sender);
            // With no receiver given, the reply goes to the session's user, which the two lines
            // above have just changed to the sender of this request. It goes out before the event
            // is sent.
            obex_reply_short(kmf, nullptr, 0x21);
            Active(s, OBEX_EV_USER_ABORT);
            break;
        case 0x25:
            kmf->user_transaction = p[0];
            obex_reply_status(kmf, sender, 0x26, kReplyDone);
            EndUserWait(s);
            StoreItems(kmf, p, n);
            // Sent to the set-path machine by index, whichever machine is active at the time.
            Machine(s, OBEX_SM_SET_PATH, OBEX_EV_USER_SETPATH_RESP, p[3]);
            break;
        default: break;
    }
    CM_KMFMes_Free(p);
}

// ---- Pipe messages ----

// The message goes on to the session's pipe end point, which owns it then.
void ToPep(ObexSession* s, void* sender, std::uint8_t* p, std::uint16_t key) {
    ObxSvrPEP* pep = &s->instance->pep;
    // Without a constructed end point nobody would take the payload over, so it is freed here.
    // Either way the caller must not touch it afterwards.
    if (pep->cls == nullptr) return Drop("the session has no pipe end point", key, p);
    ooc_send(pep, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(p), key);
}

void Pipe(void* sender, std::uint16_t key, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t msg = static_cast<std::uint8_t>(key);
    // The create reply is judged by its result in byte 3 and so needs four bytes; the other
    // messages name their pipe in byte 2 and need three.
    if (n < (msg == 0x01 ? 4u : 3u)) return Drop("pipe message shorter than its head", key, p);
    ObxSvrMHr* h = Self();
    ObexSession* next = nullptr;
    switch (msg) {
        case 0x01:
            for (ObexSession* s = h->sessions; s != nullptr; s = next) {
                // The next pointer is read before the event is sent, so the walk does not depend
                // on the session still being there afterwards.
                next = s->next;
                // The create reply is matched by session id in byte 0, since the session has no
                // pipe handle to be found by yet. The other messages here use the handle in byte
                // 2.
                if (s->id != p[0]) continue;
                if (p[3] != 0) {
                    Active(s, OBEX_EV_PIPE_CREATE_FAILED, p[3]);
                } else {
                    Machine(s, OBEX_SM_PIPE_CREATE, OBEX_EV_PIPE_CREATED, ooc_ptr(p));
                }
            }
            break;
        case 0x03:
        case 0x62:
            if (ObexSession* s = SessionByPipe(p[2])) {
                // The session is only marked, and the handler's flag records that there is removal
                // work. Nothing is taken out of the list while the message is being handled.
                s->wait = OBEX_WAIT_REMOVE;
                h->removal_pending = 1;
            }
            break;
        case 0x07:
            for (ObexSession* s = h->sessions; s != nullptr; s = next) {
                next = s->next;
                if (s->pipe_handle != p[2]) continue;
                // From here a connect request of type 0x19 for this peer can find the session. The
                // state is set before the event, so it already holds if the machine's reaction
                // brings such a request in.
                s->wait = OBEX_WAIT_CLIENT_CONNECT_REQ;
                Machine(s, OBEX_SM_PIPE_CREATE, OBEX_EV_PIPE_ENABLED);
            }
            break;
        case 0x40: {
            ObexSession* s = obex_session_find(OBEX_WAIT_PIPE_CONNECT);
            if (s == nullptr) return Drop("pipe connect request without a session waiting for one", key, p);
            // The handle is stored first because later pipe messages find their session by it.
            s->pipe_handle = p[2];
            ToPep(s, sender, p, key);
            s->wait = OBEX_WAIT_NONE;
            // ToPep() has passed on or freed the payload, so this returns past the free at the end
            // of the function.
            return;
        }
        default: {
            ObexSession* s = SessionByPipe(p[2]);
            if (s == nullptr) return Drop("pipe message for no session", key, p);
            ToPep(s, sender, p, key);
            return;
        }
    }
    CM_KMFMes_Free(p);
}

// ---- Media control of the IrDA media module ----

void MediaControl(std::uint16_t key, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t msg = static_cast<std::uint8_t>(key);
    if (msg == 0x04) {
        // The start request's reply: open the OBEX-type client service.
        std::uint8_t* c = CM_KMFMes_Alloc(5);
        if (c != nullptr) {
            std::memset(c, 0, 5);
            c[3] = 0x0C;
            c[4] = 0x04;
            (void)irda_mm_command_send(Self(), 0xFE, 0x14, ZN_DEV_OWN, c);
        }
    } else if (msg == 0x0A) {
        if (n < 5) return Drop("media command reply shorter than its result", key, p);
        if (ObexSession* s = obex_session_find(OBEX_WAIT_CLIENT_OPEN)) {
            // Byte 3 names the command and byte 4 its result. 0C fails the session whatever its
            // result, 0D 02 fails it too, and 0D 00 goes on to wait for the peer.
            if (p[3] == 0x0C || (p[3] == 0x0D && p[4] != 0)) {
                s->wait = OBEX_WAIT_NONE;
                Active(s, OBEX_EV_IR_CLIENT_FAILED);
            } else if (p[3] == 0x0D) {
                // The wait field holds the timer's own number here, so the same value serves to
                // start the timer, to find the session and to end the wait when the peer's name
                // appears.
                s->wait = OBEX_CLIENT_CONNECT_TIMER;
                os_timer_start(OBEX_CLIENT_CONNECT_TIMER, 600);
            }
        }
    }
    CM_KMFMes_Free(p);
}

// ---- Name service indications ----

void Names(std::uint16_t key, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t msg = static_cast<std::uint8_t>(key);
    if (msg != 0x03 && msg != 0x04) return CM_KMFMes_Free(p);
    // The device and object of the peer are bytes 12 and 13, so 14 bytes cover each read below,
    // including those in ObexEndPoint().
    if (n < 14) return Drop("name indication shorter than its entry", key, p);
    std::uint8_t service = 0;
    if (!ObexEndPoint(p, &service)) return CM_KMFMes_Free(p);
    ObxSvrMHr* h = Self();
    if (msg == 0x03) {
        // A session whose client opening is waiting for a peer takes this end point. With none
        // waiting, the peer came on its own and gets a new session of the peer kind. Ending the
        // wait first keeps the timer from later acting on a session that has moved on.
        ObexSession* s = obex_session_find(OBEX_CLIENT_CONNECT_TIMER);
        if (s != nullptr) {
            obex_session_wait_end(s, OBEX_CLIENT_CONNECT_TIMER);
        } else {
            s = obex_session_new(OBEX_KIND_PEER);
        }
        if (s != nullptr) {
            s->wait = OBEX_WAIT_PIPE_CONNECT;
            s->peer_device = p[12];
            s->peer_object = p[13];
            s->service = service;
            Active(s, OBEX_EV_PEER_END_POINT);
        }
    } else {
        ObexSession* next = nullptr;
        for (ObexSession* s = h->sessions; s != nullptr; s = next) {
            next = s->next;
            // A session already waiting for its pipe's removal is skipped, so a repeated
            // indication does not send a second removal request.
            if (s->peer_device == p[12] && s->peer_object == p[13] && s->wait != OBEX_WAIT_PIPE_REMOVE)
                obex_pipe_remove(s);
        }
    }
    CM_KMFMes_Free(p);
}

// ---- ObxSvrMHr ----

OocWord MhrConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrConstruct);
    ooc_send_super(&ObxSvrMHr_Class, o, id, a1, a2, a3);
    auto* self = static_cast<ObxSvrMHr*>(o);
    self->owner = ooc_as<ObexServer>(a3);
    // Marked as unregistered before the attempt, so that the finalizer can tell from this field
    // whether there is a registration to undo.
    self->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    const std::uint16_t number = CM_ComMgr_Register(self, OBEX_OBJECT, OBEX_RESOURCE);
    self->link_address = zn_address_make(ZN_DEV_OWN, OBEX_OBJECT);
    if (number != 0) {
        CM_ComMgr_SetSubscriptions(self, kSubscriptions);
    } else {
        SimTraceWrite("obex: the server's registration failed");
    }
    self->sessions = nullptr;
    self->saved_connect = nullptr;
    self->saved_requester = nullptr;
    self->removal_pending = 0;
    return 1;
}

OocWord MhrFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrFinalize);
    auto* self = static_cast<ObxSvrMHr*>(o);
    if (self->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(self);
    (void)id;
    (void)a1;
    (void)a2;
    (void)a3;
    return 1;
}

OocWord MhrMessageIn(void* handler, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key) {
    return obex_mhr_message_in(handler, id, proxy, payload, key);
}

// The class record below gives the number of entries without the closing empty one, 3 here; an
// added event must change both.
const OocEvent kMhrEvents[] = {
    {OOC_CONSTRUCT, MhrConstruct}, {OOC_FINALIZE, MhrFinalize}, {CL_MESSAGE_IN, MhrMessageIn}, {0, nullptr}};

}  // namespace

const OocClass ObxSvrMHr_Class = {&ObxSvrMHr_Class, &ConnLayer_Class, kMhrEvents, 3, sizeof(ObxSvrMHr),
                                  "ObxSvrMHr"};

OocWord obex_mhr_message_in(void*, std::uint16_t, OocWord proxy, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    void* sender = ooc_as<void>(proxy);
    const auto k = static_cast<std::uint16_t>(key);
    obex_trace_u16(kTrMessageIn, k, 0);
    if (p == nullptr) return 0;
    // Bounded by the block the message came in as much as by its header.
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) {
        Drop("message without a message id", k, p);
        return 0;
    }
    const std::uint8_t resource = static_cast<std::uint8_t>(k >> 8);
    // The payload belongs to this function's branches: the four handlers free it or pass it on
    // themselves, while the last two branches free it here.
    switch (resource) {
        case OBEX_RESOURCE: Request(sender, k, p, n); break;
        case CM_PIPE_RESOURCE: Pipe(sender, k, p, n); break;
        case kMediaControl: MediaControl(k, p, n); break;
        case kNameResource: Names(k, p, n); break;
        case OBEX_INFO_RESOURCE:
            obex_devinfo_answer(p, n);
            CM_KMFMes_Free(p);
            break;
        default:
            // A common message of another resource is nobody's request here:
            // answering it could start a loop of answers.
            if (p[1] != KMF_COMMON_MESSAGE) NotSupported(sender, resource, p, 0);
            CM_KMFMes_Free(p);
            break;
    }
    return 0;
}

// ---- Sends of the session parts ----

void obex_user_take(ObxSvrKMF* kmf, void* proxy) {
    if (kmf == nullptr || proxy == nullptr) return;
    // The new reference is made before the old one is released, because the proxy passed in may be
    // the very one the session holds.
    void* copy = ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE));
    obex_user_release(kmf);
    kmf->user = copy;
}

void obex_user_release(ObxSvrKMF* kmf) {
    if (kmf == nullptr || kmf->user == nullptr) return;
    void* user = kmf->user;
    // The field is cleared before the release is sent, so nothing reached through that call finds
    // a pointer to a proxy being let go.
    kmf->user = nullptr;
    ooc_send0(user, CL_RELEASE);
}

void obex_user_send(ObxSvrKMF* kmf, void* to, std::uint8_t* msg) {
    if (msg == nullptr) return;
    // An explicit receiver wins over the session's user. The message is given up by the caller in
    // either case: it is sent, or freed when there is nobody to send it to.
    void* target = to != nullptr ? to : (kmf != nullptr ? kmf->user : nullptr);
    obex_trace_u8(kTrUserSend, msg[1], 0);
    if (target == nullptr) {
        SimTraceWritef("obex: message 0x%02X has no user to go to; freed", msg[1]);
        CM_KMFMes_Free(msg);
        return;
    }
    ooc_send(target, CL_SEND_WITH_RESOURCE, ooc_ptr(Self()), OBEX_RESOURCE, ooc_ptr(msg));
}

namespace {
std::uint8_t SessionIdOf(ObxSvrKMF* kmf) {
    ObexSession* s = obex_session_of(kmf);
    return s != nullptr ? s->id : 0;
}
}  // namespace

void obex_reply_status(ObxSvrKMF* kmf, void* to, std::uint8_t message, std::uint8_t byte3) {
    std::uint8_t* m = CM_KMFMes_Alloc(OBEX_STANDARD_HEAD);
    if (m == nullptr) return;
    std::memset(m, 0, OBEX_STANDARD_HEAD);
    m[0] = kmf != nullptr ? kmf->user_transaction : 0;
    m[1] = message;
    // Byte 2 is 0 when the header data belongs to no session.
    m[2] = SessionIdOf(kmf);
    m[3] = byte3;
    obex_user_send(kmf, to, m);
}

void obex_reply_short(ObxSvrKMF* kmf, void* to, std::uint8_t message) {
    std::uint8_t* m = CM_KMFMes_Alloc(OBEX_SHORT_HEAD);
    if (m == nullptr) return;
    std::memset(m, 0, OBEX_SHORT_HEAD);
    m[0] = kmf != nullptr ? kmf->user_transaction : 0;
    m[1] = message;
    m[2] = SessionIdOf(kmf);
    obex_user_send(kmf, to, m);
}

void obex_ind_send(std::uint8_t* msg) {
    if (msg == nullptr) return;
    obex_trace_u8(kTrIndSend, msg[1], 0);
    // Byte 0 is overwritten whatever the caller put there, so an indication carries the fixed
    // indication transaction.
    msg[0] = OBEX_IND_TRANSACTION;
    CM_ComMgr_SendIndWithResource(Self(), OBEX_RESOURCE, msg);
}

void obex_self_send(std::uint8_t session_id, std::uint8_t message) {
    obex_trace_u8(kTrSelfSend, message, 0);
    constexpr std::uint32_t kSize = 260;
    std::uint8_t* m = CM_KMFMes_Alloc(kSize);
    if (m == nullptr) return;
    std::memset(m, 0, kSize);
    // The message returns through Request(), where 0xFA and 0xFB read the session from byte 0.
    // Other ids treat that byte as a transaction, so this sender suits just those that expect a
    // session id.
    m[0] = session_id;
    m[1] = message;
    (void)CM_ComMgr_SendToResource(OBEX_RESOURCE, Self(), m);
}

void obex_pipe_remove(ObexSession* session) {
    if (session == nullptr) return;
    obex_trace_u8(kTrPipeRemove, session->id, 0);
    session->wait = OBEX_WAIT_PIPE_REMOVE;
    const ObxSvrPEP& pep = session->instance->pep;
    // The end point's handle is preferred. The session's own copy is used while the end point is
    // not constructed or has no pipe.
    const std::uint8_t handle = pep.cls != nullptr && pep.pipe_handle != OBEX_NO_PIPE ? pep.pipe_handle
                                                                                     : session->pipe_handle;
    (void)cm_pipe_req_02(OBEX_OBJECT, OBEX_IND_TRANSACTION, handle);
}

void obex_saved_connect_replay() {
    ObxSvrMHr* h = Self();
    std::uint8_t* p = h->saved_connect;
    if (p == nullptr) return;
    obex_trace(kTrReplay);
    // Cleared before the call, because Connect() may save the request anew and would otherwise
    // drop it as a second one. The requester is left in place for Connect() to use.
    h->saved_connect = nullptr;
    // Key 0x3601 is resource 0x36, message 0x01, so the copy runs through Request() to Connect()
    // and is freed there. Passing the handler as the sender is what marks it as a replay.
    obex_mhr_message_in(h, CL_MESSAGE_IN, ooc_ptr(h), ooc_ptr(p), 0x3601);
}
