// The link layer's pipe controller (resource 0xD9): ten pipes between two
// end points each, created, supervised, operated on and removed in ZN_TASK;
// pipe data is forwarded at once in the sender's task.
#include <cstdio>
#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os.h"
#include "zn.h"

namespace {

constexpr unsigned kPipes = ZN_PIPE_COUNT;
constexpr os_timer_id kFirstTimer = 56;
constexpr std::uint16_t kAnswerTicks = 1000;  // 5 seconds
constexpr std::uint8_t kNoHandle = 255;

// Pipe states.
enum : std::uint8_t {
    kFree = 0,
    kCreating = 1,
    kCreated = 2,
    kConnecting = 4,
    kClosing = 5,
    kEnabling = 6,
    kResetting = 7,
    kRedirecting = 8,
};
// End-point connection states.
enum : std::uint8_t {
    kNone = 0,
    kConnectingEp = 1,
    kConnected = 2,
    kDisconnecting = 3,
    kResetAnswered = 5,
    kEnableRequested = 6,
};
// Operations being served.
enum : std::uint8_t { kOpRemove = 0, kOpCreate = 1, kOpReset = 2, kOpRedirect = 3, kOpEnable = 4 };
// Events.
enum : std::uint8_t {
    kEvCreate = 0,
    kEvConnectAnswer = 1,
    kEvRemove = 2,
    kEvDisconnectAnswer = 3,
    kEvEnable = 4,
    kEvResetAnswer = 5,
    kEvReset = 9,
    kEvEnableAnswer = 10,
    kEvListener = 11,
    kEvRedirect = 12,
    kEvRedirectAnswer = 14,
    kEvTimeout = 15,
};
// Causes for the requester.
constexpr std::uint8_t kCauseDone = 0, kCauseRemoved = 2, kCauseBadHandle = 4, kCauseNoRecord = 9,
                       kCauseTimeout = 8, kCauseRefused = 10, kCauseMalformed = 1;
// End-point error codes.
constexpr std::uint8_t kErrUnreachable = 1, kErrQueueFull = 6, kErrLost = 7, kErrNoAnswer = 8;
constexpr std::uint8_t kClosingLost = 17;

struct PipeEnd {
    std::uint8_t dev;  // device byte with object bits 9..8
    std::uint8_t obj;
    std::uint8_t conn;
    std::uint8_t enable;
    std::uint8_t type;
    std::uint8_t error;
};

struct Listener {
    std::uint8_t dev;
    std::uint8_t obj;
    bool used;
};

struct Pipe {
    std::uint8_t state;
    PipeEnd ep[2];
    std::uint8_t req_media, req_dev, req_obj, req_tid;
    std::uint8_t operation;
    std::uint8_t requested_state;
    std::uint8_t priority;
    std::uint8_t enabled;
    std::uint8_t cause;
    std::uint8_t closing_reason;
    std::uint8_t enable_mode;   // the mode of the message-4 operation
    PipeEnd redirect;           // the new end point of a redirection
    std::uint8_t redirect_slot; // the end point it replaces
    std::uint8_t redirect_answers;
    Listener listeners[4];
};

Pipe g_pipes[kPipes];

bool ValidHandle(std::uint8_t h) { return h < kPipes && g_pipes[h].state != kFree; }

// Payload bytes the message carries after its header.
std::uint32_t PayloadBytes(const std::uint8_t* m) { return zn_length(m) >= 2 ? zn_length(m) - 2u : 0u; }
bool Holds(const std::uint8_t* m, std::uint32_t header_bytes) {
    return PayloadBytes(m) + KMF_HEADER_SIZE >= header_bytes;
}

int RouteMode(const Pipe& p) { return p.priority == 2 ? 2 : 0; }

std::uint8_t ErrorOf(std::uint8_t cc) {
    switch (cc) {
        case ZN_OK: return 0;
        case ZN_FAIL_QUEUE_FULL: return kErrQueueFull;
        default: return kErrUnreachable;
    }
}

// A controller message: media, receiver, transaction id, message id and
// four bytes from byte 10.
std::uint8_t* Build(std::uint8_t media, std::uint8_t rdev, std::uint8_t robj, std::uint8_t tid, std::uint8_t id,
                    std::uint8_t b10, std::uint8_t b11 = 0, std::uint8_t b12 = 0, std::uint8_t b13 = 0) {
    std::uint8_t* m = kmf_message_new(KMF_HEADER_SIZE + 6, false, ZN_RES_PIPE, media);
    if (!m) return nullptr;
    zn_receiver_set(m, zn_address_make(rdev, robj));
    zn_sender_set(m, 0);
    zn_tid_set(m, tid);
    zn_msg_id_set(m, id);
    std::uint8_t* b = zn_body(m);
    b[0] = b10;
    b[1] = b11;
    b[2] = b12;
    b[3] = b13;
    return m;
}

std::uint8_t Route(std::uint8_t* m, int mode) {
    if (!m) return ZN_FAIL_NO_MEMORY;
    const std::uint8_t cc = zn_router_route_mode(m, mode);
    if (cc != ZN_OK) kmf_block_free(m);
    return cc;
}

std::uint8_t ToEnd(unsigned h, const PipeEnd& e, std::uint8_t id, std::uint8_t b11 = 0, std::uint8_t b12 = 0) {
    return Route(Build(0, e.dev, e.obj, 0, id, static_cast<std::uint8_t>(h), b11, b12), RouteMode(g_pipes[h]));
}

void ToRequester(const Pipe& p, std::uint8_t id, std::uint8_t handle) {
    Route(Build(p.req_media, p.req_dev, p.req_obj, p.req_tid, id, handle, p.cause, p.ep[0].error, p.ep[1].error),
          0);
}

// An answer to a request that could not be served, to its sender.
void Refuse(const std::uint8_t* m, std::uint8_t id, std::uint8_t handle, std::uint8_t cause) {
    Route(Build(zn_media(m), zn_sdev(m), static_cast<std::uint8_t>(zn_sobj(m)), zn_tid(m), id, handle, cause), 0);
}

void StartTimer(unsigned h) { os_timer_start(static_cast<os_timer_id>(kFirstTimer + h), kAnswerTicks); }
void StopTimer(unsigned h) { os_timer_stop(static_cast<os_timer_id>(kFirstTimer + h)); }

void Free(unsigned h) {
    StopTimer(h);
    g_pipes[h] = Pipe{};
}

bool Waiting(const Pipe& p, std::uint8_t conn) { return p.ep[0].conn == conn || p.ep[1].conn == conn; }

// Asks every connected end point to disconnect; one that cannot be reached
// is marked unreachable. True when any is now disconnecting.
bool DisconnectConnected(unsigned h) {
    bool any = false;
    for (PipeEnd& e : g_pipes[h].ep) {
        if (e.conn != kConnected) continue;
        const std::uint8_t cc = ToEnd(h, e, 0x42);
        if (cc == ZN_OK) {
            e.conn = kDisconnecting;
            any = true;
        } else {
            e.conn = kNone;
            e.error = kErrUnreachable;
        }
    }
    return any;
}

// The end of a closing: the record is freed and the requester answered by
// the operation that closed the pipe.
void CloseDone(unsigned h) {
    Pipe p = g_pipes[h];
    Free(h);
    if (p.closing_reason == kClosingLost) {
        ToRequester(p, 0x62, static_cast<std::uint8_t>(h));
        return;
    }
    switch (p.operation) {
        case kOpCreate: ToRequester(p, 0x01, kNoHandle); break;
        case kOpRemove: ToRequester(p, 0x03, static_cast<std::uint8_t>(h)); break;
        case kOpReset: ToRequester(p, 0x07, static_cast<std::uint8_t>(h)); break;
        case kOpRedirect: ToRequester(p, 0x09, static_cast<std::uint8_t>(h)); break;
        default: ToRequester(p, 0x05, static_cast<std::uint8_t>(h)); break;
    }
}

// Closes the pipe: connected end points are asked to disconnect; with none
// to wait for the closing ends at once.
void Close(unsigned h, std::uint8_t cause) {
    Pipe& p = g_pipes[h];
    p.cause = cause;
    StopTimer(h);
    if (DisconnectConnected(h)) {
        p.state = kClosing;
        StartTimer(h);
    } else {
        CloseDone(h);
    }
}

int EndOf(const Pipe& p, const std::uint8_t* m) {
    for (int i = 0; i < 2; ++i) {
        if (p.ep[i].dev == zn_sdev(m) && p.ep[i].obj == static_cast<std::uint8_t>(zn_sobj(m))) return i;
    }
    return -1;
}

std::uint8_t Result(const std::uint8_t* m) { return Holds(m, 12) ? zn_body(m)[1] : kErrUnreachable; }

void Listen(unsigned h, const std::uint8_t* m) {
    Pipe& p = g_pipes[h];
    std::uint8_t result = ZN_FAIL_REFUSED;
    for (const Listener& l : p.listeners) {
        if (l.used && l.dev == zn_sdev(m) && l.obj == static_cast<std::uint8_t>(zn_sobj(m))) result = ZN_OK;
    }
    if (result != ZN_OK) {
        for (Listener& l : p.listeners) {
            if (l.used) continue;
            l = {zn_sdev(m), static_cast<std::uint8_t>(zn_sobj(m)), true};
            result = ZN_OK;
            break;
        }
    }
    Refuse(m, 0x4B, static_cast<std::uint8_t>(h), result);
}

// Both end points connected: the pipe is created.
void Created(unsigned h) {
    Pipe& p = g_pipes[h];
    StopTimer(h);
    p.state = kCreated;
    p.enabled = p.requested_state == 1 ? 1 : 0;
    for (PipeEnd& e : p.ep) e.enable = p.enabled ? 7 : 0;
    p.cause = kCauseDone;
    ToRequester(p, 0x01, static_cast<std::uint8_t>(h));
    for (const PipeEnd& e : p.ep) ToEnd(h, e, 0x61);
}

// ---- Events by state ----

std::uint8_t Creating(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    if (ev != kEvCreate) return ZN_FAIL_REFUSED;
    Pipe& p = g_pipes[h];
    const std::uint8_t* b = zn_body(m);
    p.req_media = zn_media(m);
    p.req_dev = zn_sdev(m);
    p.req_obj = static_cast<std::uint8_t>(zn_sobj(m));
    p.req_tid = zn_tid(m);
    p.requested_state = b[0];
    p.priority = b[1];
    p.ep[0] = {b[2], b[3], kNone, 0, b[4], 0};
    p.ep[1] = {b[6], b[7], kNone, 0, b[8], 0};
    const std::uint8_t cc1 = ToEnd(h, p.ep[0], 0x40, p.requested_state, p.ep[1].type);
    p.ep[0].error = ErrorOf(cc1);
    std::uint8_t cc2 = ZN_FAIL_REFUSED;
    if (cc1 == ZN_OK) {
        p.ep[0].conn = kConnectingEp;
        cc2 = ToEnd(h, p.ep[1], 0x40, p.requested_state, p.ep[0].type);
        p.ep[1].error = ErrorOf(cc2);
    } else {
        p.ep[1].error = 0;
    }
    if (cc1 == ZN_OK && cc2 == ZN_OK) {
        p.ep[1].conn = kConnectingEp;
        p.state = kConnecting;
        StartTimer(h);
    } else if (cc1 == ZN_OK) {
        // The first end point is told to go again once it has answered.
        if (ToEnd(h, p.ep[0], 0x42) == ZN_OK) {
            p.ep[0].conn = kDisconnecting;
            p.cause = kCauseRefused;
            p.state = kClosing;
            StartTimer(h);
        } else {
            p.ep[0].conn = kNone;
            p.ep[0].error = kErrUnreachable;
            p.cause = kCauseRefused;
            CloseDone(h);
        }
    } else {
        p.cause = kCauseRefused;
        CloseDone(h);
    }
    return ZN_OK;
}

std::uint8_t Connecting(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    Pipe& p = g_pipes[h];
    switch (ev) {
        case kEvConnectAnswer: {
            const int i = EndOf(p, m);
            if (i < 0 || p.ep[i].conn != kConnectingEp) return ZN_FAIL_REFUSED;
            p.ep[i].error = Result(m);
            p.ep[i].conn = p.ep[i].error == 0 ? kConnected : kNone;
            if (Waiting(p, kConnectingEp)) return ZN_OK;
            if (p.ep[0].conn == kConnected && p.ep[1].conn == kConnected) {
                Created(h);
            } else {
                Close(h, kCauseRefused);
            }
            return ZN_OK;
        }
        case kEvRemove:
            p.operation = kOpRemove;
            for (PipeEnd& e : p.ep) {
                if (e.conn == kConnectingEp) e.conn = kConnected;  // its answer is no longer awaited
            }
            Close(h, kCauseRemoved);
            return ZN_OK;
        case kEvTimeout:
            for (PipeEnd& e : p.ep) {
                if (e.conn == kConnectingEp) {
                    e.conn = kNone;
                    e.error = kErrNoAnswer;
                }
            }
            Close(h, kCauseTimeout);
            return ZN_OK;
        case kEvListener: Listen(h, m); return ZN_OK;
        default: return ZN_FAIL_REFUSED;
    }
}

std::uint8_t Closing(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    Pipe& p = g_pipes[h];
    if (ev == kEvDisconnectAnswer) {
        const int i = EndOf(p, m);
        if (i < 0 || p.ep[i].conn != kDisconnecting) return ZN_FAIL_REFUSED;
        p.ep[i].conn = kNone;
        p.ep[i].error = Result(m);
    } else if (ev == kEvTimeout) {
        for (PipeEnd& e : p.ep) {
            if (e.conn == kDisconnecting) {
                e.conn = kNone;
                e.error = kErrNoAnswer;
            }
        }
    } else if (ev == kEvConnectAnswer) {
        // A late connect answer of an end point that was not asked to go.
        const int i = EndOf(p, m);
        if (i < 0 || p.ep[i].conn != kConnectingEp) return ZN_FAIL_REFUSED;
        p.ep[i].error = Result(m);
        p.ep[i].conn = kNone;
        if (p.ep[i].error == 0 && ToEnd(h, p.ep[i], 0x42) == ZN_OK) p.ep[i].conn = kDisconnecting;
    } else {
        return ZN_FAIL_REFUSED;
    }
    if (Waiting(p, kDisconnecting) || Waiting(p, kConnectingEp)) return ZN_OK;
    StopTimer(h);
    CloseDone(h);
    return ZN_OK;
}

// The end of an enable, reset or redirection: back to created, with the
// operation's response and notice.
void OperationDone(unsigned h, std::uint8_t response, std::uint8_t notice) {
    Pipe& p = g_pipes[h];
    StopTimer(h);
    p.state = kCreated;
    p.cause = kCauseDone;
    ToRequester(p, response, static_cast<std::uint8_t>(h));
    for (const PipeEnd& e : p.ep) ToEnd(h, e, notice);
}

// A time-out or a failed end point during an operation closes the pipe.
void OperationFailed(unsigned h, std::uint8_t waiting, std::uint8_t cause) {
    Pipe& p = g_pipes[h];
    for (PipeEnd& e : p.ep) {
        if (e.conn == waiting) {
            e.conn = cause == kCauseTimeout ? kNone : kConnected;
            if (cause == kCauseTimeout) e.error = kErrNoAnswer;
        }
    }
    Close(h, cause);
}

// Asks both end points with `id`; those asked wait in `conn`. False when
// one could not be asked (the pipe is then closed with cause 10).
bool AskBoth(unsigned h, std::uint8_t id, std::uint8_t conn, std::uint8_t b11) {
    Pipe& p = g_pipes[h];
    for (PipeEnd& e : p.ep) {
        const std::uint8_t cc = ToEnd(h, e, id, b11);
        if (cc != ZN_OK) {
            e.error = ErrorOf(cc);
            OperationFailed(h, conn, kCauseRefused);
            return false;
        }
        e.conn = conn;
    }
    StartTimer(h);
    return true;
}

std::uint8_t CreatedState(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    Pipe& p = g_pipes[h];
    switch (ev) {
        case kEvRemove: Close(h, kCauseRemoved); return ZN_OK;
        case kEvEnable:
            p.enable_mode = zn_body(m)[1];
            p.state = kEnabling;
            AskBoth(h, 0x46, kEnableRequested, p.enable_mode);
            return ZN_OK;
        case kEvReset:
            p.state = kResetting;
            AskBoth(h, 0x44, kResetAnswered, 0);
            return ZN_OK;
        case kEvRedirect: {
            if (!Holds(m, 20)) {
                Refuse(m, 0x09, static_cast<std::uint8_t>(h), kCauseMalformed);
                return ZN_OK;
            }
            const std::uint8_t* b = zn_body(m);
            int slot = -1;
            for (int i = 0; i < 2; ++i) {
                if (p.ep[i].dev == b[2] && p.ep[i].obj == b[3]) slot = i;
            }
            if (slot < 0) {
                p.cause = kCauseMalformed;
                ToRequester(p, 0x09, static_cast<std::uint8_t>(h));
                return ZN_OK;
            }
            p.redirect = {b[6], b[7], kConnectingEp, 0, b[8], 0};
            p.redirect_slot = static_cast<std::uint8_t>(slot);
            PipeEnd& old = p.ep[slot];
            const PipeEnd& other = p.ep[1 - slot];
            const std::uint8_t cc = ToEnd(h, p.redirect, 0x40, p.enabled, other.type);
            if (cc != ZN_OK) {
                p.redirect.error = ErrorOf(cc);
                p.cause = kCauseRefused;
                ToRequester(p, 0x09, static_cast<std::uint8_t>(h));
                return ZN_OK;
            }
            old.conn = ToEnd(h, old, 0x42) == ZN_OK ? kDisconnecting : kNone;
            p.state = kRedirecting;
            StartTimer(h);
            return ZN_OK;
        }
        case kEvListener: Listen(h, m); return ZN_OK;
        default: return ZN_FAIL_REFUSED;
    }
}

// Enabling (event 10) and resetting (event 5): every asked end point
// answers; a refusal closes the pipe.
std::uint8_t Asking(unsigned h, std::uint8_t ev, const std::uint8_t* m, std::uint8_t answer_ev, std::uint8_t conn) {
    Pipe& p = g_pipes[h];
    if (ev == kEvTimeout) {
        OperationFailed(h, conn, kCauseTimeout);
        return ZN_OK;
    }
    if (ev == kEvListener) {
        Listen(h, m);
        return ZN_OK;
    }
    if (ev != answer_ev) return ZN_FAIL_REFUSED;
    const int i = EndOf(p, m);
    if (i < 0 || p.ep[i].conn != conn) return ZN_FAIL_REFUSED;
    p.ep[i].error = Result(m);
    p.ep[i].conn = kConnected;
    if (p.ep[i].error != 0) p.cause = kCauseRefused;
    if (Waiting(p, conn)) return ZN_OK;
    if (p.cause == kCauseRefused) {
        Close(h, kCauseRefused);
        return ZN_OK;
    }
    if (p.state == kEnabling) {
        p.enabled = p.enable_mode;
        for (PipeEnd& e : p.ep) e.enable = p.enabled ? 7 : 0;
        OperationDone(h, 0x05, 0x64);
    } else {
        OperationDone(h, 0x07, 0x64);
    }
    return ZN_OK;
}

std::uint8_t Redirecting(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    Pipe& p = g_pipes[h];
    PipeEnd& old = p.ep[p.redirect_slot];
    switch (ev) {
        case kEvConnectAnswer:
            if (zn_sdev(m) != p.redirect.dev || static_cast<std::uint8_t>(zn_sobj(m)) != p.redirect.obj ||
                p.redirect.conn != kConnectingEp) {
                return ZN_FAIL_REFUSED;
            }
            p.redirect.error = Result(m);
            p.redirect.conn = p.redirect.error == 0 ? kConnected : kNone;
            break;
        case kEvDisconnectAnswer:
            if (EndOf(p, m) != p.redirect_slot || old.conn != kDisconnecting) return ZN_FAIL_REFUSED;
            old.conn = kNone;
            break;
        case kEvRedirectAnswer: ++p.redirect_answers; break;
        case kEvTimeout:
            if (old.conn == kDisconnecting) old.conn = kNone;
            if (p.redirect.conn == kConnectingEp) {
                p.redirect.conn = kNone;
                p.redirect.error = kErrNoAnswer;
            }
            break;
        case kEvListener: Listen(h, m); return ZN_OK;
        default: return ZN_FAIL_REFUSED;
    }
    if (old.conn == kDisconnecting || p.redirect.conn == kConnectingEp) return ZN_OK;
    StopTimer(h);
    old = p.redirect;
    if (old.conn != kConnected) {
        p.operation = kOpRedirect;
        Close(h, ev == kEvTimeout ? kCauseTimeout : kCauseRefused);
        return ZN_OK;
    }
    old.enable = p.enabled ? 7 : 0;
    OperationDone(h, 0x09, 0x65);
    return ZN_OK;
}

std::uint8_t Event(unsigned h, std::uint8_t ev, const std::uint8_t* m) {
    switch (g_pipes[h].state) {
        case kCreating: return Creating(h, ev, m);
        case kCreated: return CreatedState(h, ev, m);
        case kConnecting: return Connecting(h, ev, m);
        case kClosing: return Closing(h, ev, m);
        case kEnabling: return Asking(h, ev, m, kEvEnableAnswer, kEnableRequested);
        case kResetting: return Asking(h, ev, m, kEvResetAnswer, kResetAnswered);
        case kRedirecting: return Redirecting(h, ev, m);
        default: return ZN_FAIL_REFUSED;
    }
}

std::uint8_t Create(const std::uint8_t* m) {
    if (!Holds(m, 20)) {
        Refuse(m, 0x01, kNoHandle, kCauseMalformed);
        return ZN_OK;
    }
    for (unsigned h = 0; h < kPipes; ++h) {
        if (g_pipes[h].state != kFree) continue;
        g_pipes[h] = Pipe{};
        g_pipes[h].state = kCreating;
        g_pipes[h].operation = kOpCreate;
        return Event(h, kEvCreate, m);
    }
    Refuse(m, 0x01, kNoHandle, kCauseNoRecord);
    return ZN_OK;
}

// Sends a copy of the message to an address (the original is kept).
void CopyTo(const std::uint8_t* m, std::uint8_t dev, std::uint8_t obj, int mode) {
    const std::uint32_t total = zn_size(m);
    std::uint8_t* c = kmf_block_alloc(total, false);
    if (!c) return;
    std::memcpy(c, m, total);
    zn_receiver_set(c, zn_address_make(dev, obj));
    Route(c, mode);
}

std::uint8_t Broadcast(std::uint8_t* m, const Pipe& p) {
    const int mode = RouteMode(p);
    const int from = EndOf(p, m);
    for (int i = 0; i < 2; ++i) {
        if (i != from) CopyTo(m, p.ep[i].dev, p.ep[i].obj, mode);
    }
    for (const Listener& l : p.listeners) {
        if (l.used) CopyTo(m, l.dev, l.obj, mode);
    }
    for (const PipeEnd& e : p.ep) {
        if (e.dev == p.req_dev && e.obj == p.req_obj) {
            kmf_block_free(m);
            return ZN_OK;
        }
    }
    zn_receiver_set(m, zn_address_make(p.req_dev, p.req_obj));
    return zn_router_route_mode(m, mode);
}

}  // namespace

void zn_pipe_table_init() {
    for (Pipe& p : g_pipes) p = Pipe{};
}

std::uint8_t zn_pipe_route(std::uint8_t* m) {
    if (!Holds(m, 10)) return ZN_FAIL_REFUSED;
    const std::uint8_t id = zn_msg_id(m);
    if (id == 0x20 || id == 0x48 || id == 0x49 || id == 0x60) {
        if (!Holds(m, 11)) return ZN_FAIL_REFUSED;
        const std::uint8_t h = zn_body(m)[0];
        if (!ValidHandle(h)) return ZN_FAIL_REFUSED;
        const Pipe& p = g_pipes[h];
        if (id == 0x60) return Broadcast(m, p);
        if (id == 0x20 && !p.enabled) return ZN_FAIL_REFUSED;
        if (zn_robj(m) == 0) {
            const int from = EndOf(p, m);
            if (from < 0) return ZN_FAIL_REFUSED;
            zn_receiver_set(m, zn_address_make(p.ep[1 - from].dev, p.ep[1 - from].obj));
        }
        return zn_router_route_mode(m, RouteMode(p));
    }
    return os_msg_send_no_wait(OS_TASK_ID_ZN, reinterpret_cast<SimWord>(m)) ? ZN_OK : ZN_FAIL_ROUTER_OVERLOAD;
}

std::uint8_t zn_pipe_event(std::uint8_t* m) {
    if (!Holds(m, 10)) return ZN_FAIL_REFUSED;
    const std::uint8_t id = zn_msg_id(m);
    if (id == 0x00) return Create(m);
    const std::uint8_t h = Holds(m, 11) ? zn_body(m)[0] : kNoHandle;
    switch (id) {
        case 0x02:
        case 0x04:
        case 0x06:
        case 0x08: {
            const std::uint8_t response = static_cast<std::uint8_t>(id + 1);
            if (!ValidHandle(h)) {
                Refuse(m, response, h, id == 0x08 ? kCauseRemoved : kCauseBadHandle);
                return ZN_OK;
            }
            if (id == 0x04 && (!Holds(m, 12) || zn_body(m)[1] > 1)) {
                Refuse(m, response, h, kCauseMalformed);
                return ZN_OK;
            }
            Pipe& p = g_pipes[h];
            // Operations start from the created state; a remove also stops a creation.
            if (p.state != kCreated && !(id == 0x02 && p.state == kConnecting)) {
                Refuse(m, response, h, kCauseRefused);
                return ZN_OK;
            }
            p.req_media = zn_media(m);
            p.req_dev = zn_sdev(m);
            p.req_obj = static_cast<std::uint8_t>(zn_sobj(m));
            p.req_tid = zn_tid(m);
            static constexpr std::uint8_t kOps[] = {kOpRemove, kOpEnable, kOpReset, kOpRedirect};
            static constexpr std::uint8_t kEvs[] = {kEvRemove, kEvEnable, kEvReset, kEvRedirect};
            p.operation = kOps[id / 2 - 1];
            if (id == 0x08) p.redirect_answers = 0;
            return Event(h, kEvs[id / 2 - 1], m);
        }
        case 0x41:
        case 0x43:
        case 0x45:
        case 0x47:
        case 0x4D: {
            if (!ValidHandle(h)) return ZN_FAIL_REFUSED;
            std::uint8_t ev = kEvConnectAnswer;
            switch (id) {
                case 0x43: ev = kEvDisconnectAnswer; break;
                case 0x45: ev = kEvResetAnswer; break;
                case 0x47: ev = kEvEnableAnswer; break;
                case 0x4D: ev = kEvRedirectAnswer; break;
                default: break;
            }
            return Event(h, ev, m);
        }
        case 0x4A:
            if (!ValidHandle(h)) {
                Refuse(m, 0x4B, h, 4);
                return ZN_OK;
            }
            return Event(h, kEvListener, m);
        default: return ZN_FAIL_REFUSED;
    }
}

void zn_pipe_msg(SimWord word) {
    if (word >= OS_TIMER_MSG_BASE && word < OS_TIMER_MSG_BASE + kFirstTimer + kPipes) {
        const auto timer = static_cast<unsigned>(word - OS_TIMER_MSG_BASE);
        if (timer >= kFirstTimer && g_pipes[timer - kFirstTimer].state != kFree) {
            Event(timer - kFirstTimer, kEvTimeout, nullptr);
        }
        return;
    }
    if (word >= OS_TIMER_MSG_BASE && word <= OS_TIMER_MSG_BASE + 163) {
        std::fprintf(stderr, "zn: timer %u is not a pipe's: ignored\n", static_cast<unsigned>(word - OS_TIMER_MSG_BASE));
        return;
    }
    auto* m = reinterpret_cast<std::uint8_t*>(word);
    zn_pipe_event(m);
    kmf_block_free(m);
}

void zn_pipe_device_lost(std::uint8_t device) {
    device &= 0xFC;
    for (unsigned h = 0; h < kPipes; ++h) {
        Pipe& p = g_pipes[h];
        if (p.state == kFree || p.operation == kOpRemove) continue;
        bool involved = (p.req_dev & 0xFC) == device;
        for (PipeEnd& e : p.ep) {
            if ((e.dev & 0xFC) != device) continue;
            involved = true;
            e.conn = kNone;
            e.error = kErrLost;
        }
        if (!involved) continue;
        const bool connected = p.ep[0].conn == kConnected || p.ep[1].conn == kConnected;
        if (!connected) {
            const Pipe copy = p;
            Free(h);
            if ((copy.req_dev & 0xFC) != device) {
                Pipe notice = copy;
                notice.cause = 0;
                ToRequester(notice, 0x62, static_cast<std::uint8_t>(h));
            }
            continue;
        }
        p.closing_reason = kClosingLost;
        Close(h, p.cause);
    }
}

bool zn_pipe_enabled_for_test(std::uint8_t handle) { return handle < kPipes && g_pipes[handle].enabled; }
std::uint8_t zn_pipe_state_for_test(std::uint8_t handle) { return handle < kPipes ? g_pipes[handle].state : 0; }
