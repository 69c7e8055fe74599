/*
 * Manages HTTP connections, their sockets and the transactions on them, driven by calls from the
 * core and by the network callbacks in kNifCallbacks. Links, connections, sockets and transactions
 * are state machines (NwlEvent, ConnEvent, ScktEvent, TransEvent) that start the next network
 * operation or tell the core. A request goes through DispatchTrans to a usable socket or into a
 * queue that ReadyToSend serves. The objects hang in lists under g_mgr, and a deletion may call
 * back into the core, so pointers are checked against those lists before further use. HTTP_CM_Init
 * must run first.
 */
#include "http_cm.h"

#include <cstring>
#include <initializer_list>

#include "http_clock.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "http_trace.h"

namespace {

// ---- Records ----

struct CM_NWL {
    // Handed by address to HTTP_NIF_NetworkLinkOpen, and the key by which LinkByRef finds the
    // link.
    void* lRef;
    void* appCtx;
    HttpConnSettings* settings;
    HTTP_List* closing;  // socket descriptors (as words) whose close is awaited
    // Starts at 1. NwlEvent overwrites it when the opening is refused, and the link's connections
    // are deleted with it when the link goes.
    std::uint32_t status;
    std::uint32_t state;  // 0 null, 1 opening, 2 open, 3 waiting for sockets, 4 closing
    // Set by HTTP_CM_CloseConnsByAppCtx and called in state 4, when the link's own close is
    // reported, just before the record is freed.
    std::uint32_t (*closeDone)(void* appCtx, std::uint32_t status);
    std::uint32_t (*linkStatus)(void* appCtx, std::uint32_t status);
    // Makes NwlRemoval take effect once: a failed opening delists the link early, and NwlFree
    // comes to the same step again.
    bool removed;
};

struct CM_Trans;

// One network socket of a connection. The first transaction on it is the one whose response is
// due, the last the one sent most recently; with pipelining these can differ.
struct CM_Sckt {
    std::uint32_t scktId;
    std::uint16_t port;
    HTTP_NIF_Address peer;
    HTTP_NIF_Address target;
    std::uint16_t targetPort;
    std::uint8_t secure;
    std::uint8_t pipelining;
    HTTP_List* trans;  // of CM_Trans, in order of sending
    std::uint32_t state;  // 0 null, 1 waiting for the descriptor, 2 connecting, 3 ready, 4 securing, 5 secure
    // Passed to HTTP_NIF_SecureClose. It starts at 1, takes the caller's value in
    // HTTP_CM_CloseConnection and becomes 0 after SecureStatusCb.
    std::uint8_t secureClose;
    HTTP_CM_Conn* conn;
    std::uint32_t status;
    // Set when the socket must take no new work while earlier transactions on it still finish.
    // HTTP_CM_TransactionDone deletes it after the last one.
    std::uint8_t closing;
    // Set at the start of ScktDelete, so that a callback which leads back to the same socket does
    // not delete it twice.
    std::uint8_t dying;
    // Tells whether scktId holds a descriptor. A new record has 0 there, which a lookup by number
    // could take for a real one.
    std::uint8_t hasId;
    std::uint32_t carried;  // transactions sent on it so far
};

// One request and its response. It sits in its connection's pending queue (connOwner set) or on a
// socket (scktOwner set). After TransDetach it has no owner, and the code that detached it must
// place it again or delete it.
struct CM_Trans {
    void* trId;
    HTTP_CM_Conn* connOwner;  // while in the pending queue
    CM_Sckt* scktOwner;       // while on a socket
    const HTTP_CM_Callbacks* cb;
    // Owned copy of the current part, kept after sending so that a retry can start again from byte
    // 0.
    std::uint8_t* request;
    std::uint32_t requestLength;
    std::uint32_t sent;
    std::uint8_t cont;
    std::uint8_t* lastData;
    // Used in two ways: the length to ask for before a receive, and the length of lastData once
    // bytes have come.
    std::uint32_t lastLength;
    // 0 null, 1 waiting to be sent, 2 sending, 3 part sent with more to follow, 4 sent whole, 5
    // receiving, 6 data delivered, 7 waiting to be sent again, 8 being sent again.
    std::uint32_t state;
    // Remembers a receive that was asked for too early. ScktSendCb starts it when the request is
    // out, HTTP_CM_TransactionDone when the transaction comes to the front of its socket.
    std::uint8_t recvAsked;
    std::uint32_t status;
    std::uint8_t pipelining;
    // Counts the starts from state 1 or 7; ScktSendCb gives up once it has reached 3.
    std::uint8_t attempts;
    std::uint8_t receivedAny;
    std::uint8_t whole;     // the request came in one part: it can be sent again
    std::uint8_t onReused;  // sent on a socket that had carried another request
    std::uint8_t resent;    // sent once more after a close that left it unanswered
};

}  // namespace

// Connection to one host and port, with its sockets and the queue of transactions that have no
// socket yet. The core holds pointers to it, so the entry points pass them through Live, which
// refuses a record that has been delisted.
struct HTTP_CM_Conn {
    HTTP_NIF_Address peer;
    std::uint8_t hasPeer;
    std::uint16_t port;
    void* appCtx;
    std::uint8_t secure;
    // The host behind the peer, looked up for HTTP_CM_Secure and used in the handshake on the
    // socket that is already connected.
    HTTP_NIF_Address target;
    std::uint16_t targetPort;
    const HTTP_CM_Callbacks* cb;
    HTTP_List* sockets;
    HTTP_List* pending;
    std::uint32_t state;  // 0 null, 1 idle, 2 resolving, 3 creating socket, 4 connecting, 5 ready
    char* host;
    char* targetHost;
    CM_NWL* link;
    HTTP_NIF_HostResult* lookup;
    std::uint8_t pipelining;
    std::uint8_t persistent;
    // When 0, DispatchTrans adds no socket beside a live one, though it still adds one when none
    // is live. HTTP_CM_Secure clears it.
    std::uint8_t newSockets;
    std::uint32_t status;
    void* ctx;
    // Marks a short-lived record that HTTP_CM_GetConnection makes to resolve a name. It stays out
    // of the connection count and reports through getConn.
    std::uint8_t lookupOnly;
    std::uint8_t dying;
    std::uint32_t lastUse;
    std::uint32_t useOrder;  // tells uses within one second of the clock apart
};

namespace {

// Root of the module's lists. A connection is in connections when it holds a place and in pending
// while it waits for one; lookups sit in connections without taking a place.
struct ConnMgrObj {
    HTTP_List* connections;
    HTTP_List* pending;
    std::uint32_t options;
    HTTP_List* links;
    const HTTP_CM_Callbacks* cb;
};

ConnMgrObj* g_mgr = nullptr;
std::uint32_t g_useCounter = 0;
// While a new connection takes the place of an evicted one, the place is not
// offered to a waiting connection.
bool g_placeTaken = false;

#define CM_TRACE(...) HTTP_Trace(0, __VA_ARGS__)

// The memory is filled with zero bytes, so a new record starts in state 0 with null pointers. No
// constructor runs, so T must be a plain record. Null when the allocation fails.
template <class T>
T* NewZeroed() {
    void* p = HTTP_Mem_Alloc(sizeof(T));
    if (p) std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

// Returns 1 when the item was appended, 3 when the list is missing or no node can be had. On 3 the
// caller still has to dispose of the item.
std::uint32_t ListAdd(HTTP_List* list, void* item) {
    if (!list) return 3;
    HTTP_ListNode* n = HTTP_List_NewNode(item);
    if (!n) return 3;
    HTTP_List_Append(list, n);
    return 1;
}

// Returns 1 when the item was found and unlinked, 0 otherwise. The item itself is left to the
// caller.
std::uint32_t ListRemove(HTTP_List* list, const void* item) {
    if (!list) return 0;
    HTTP_ListNode* n = HTTP_List_FindItem(list, item);
    if (!n) return 0;
    // A walk's cursor that stands on the node moves on first.
    if (list->cursor == n) list->cursor = n->next;
    HTTP_List_Remove(list, n);
    HTTP_List_DeleteNode(n);
    return 1;
}

bool InList(HTTP_List* list, const void* item) { return list && HTTP_List_FindItem(list, item) != nullptr; }

// A snapshot of a list's items, for walks whose steps may change the list.
struct Snapshot {
    // Up to 64 items need no allocation; a list of 70 takes heap room for 70 pointers. If that
    // allocation fails, the walk covers the first 64.
    void* items[64];
    unsigned count = 0;
    void** heap = nullptr;
    // Copies pointers, not objects. Where a step of the walk can free a later item, the walker
    // must look it up in its list before touching it.
    explicit Snapshot(HTTP_List* list) {
        const std::uint32_t n = list ? HTTP_List_Count(list) : 0;
        void** out = items;
        if (n > 64) {
            heap = static_cast<void**>(HTTP_Mem_Alloc(n * sizeof(void*)));
            out = heap ? heap : items;
        }
        const unsigned room = heap ? n : 64;
        for (HTTP_ListNode* x = list ? HTTP_List_Head(list) : nullptr; x && count < room; x = x->next) {
            out[count++] = x->item;
        }
    }
    ~Snapshot() { HTTP_Mem_Free(&heap); }
    void* operator[](unsigned i) const { return heap ? heap[i] : items[i]; }
};

// The order of the tests matters: membership in the list is settled before dying is read, so a
// pointer to a freed connection is not followed. A connection that still waits in g_mgr->pending
// is not live either.
bool Live(const HTTP_CM_Conn* c) { return g_mgr && c && InList(g_mgr->connections, c) && !c->dying; }

// ---- Forward declarations ----
void ConnDelete(HTTP_CM_Conn* c, std::uint32_t stat);
void ConnEvent(HTTP_CM_Conn* c, int evt);
void ScktDelete(CM_Sckt* s, std::uint32_t stat);
void TransDelete(CM_Trans* t, std::uint32_t stat);
std::uint32_t TransSend(CM_Trans* t);
std::uint32_t TransRecv(CM_Trans* t);
std::uint32_t ScktSendTrans(CM_Sckt* s, CM_Trans* t);
std::uint32_t DispatchTrans(HTTP_CM_Conn* c, CM_Trans* t, CM_Sckt** out, bool fresh = false);
void ReadyToSend(HTTP_CM_Conn* c, CM_Sckt* s);
void StartPending();
void NwlDelete(CM_NWL* l, std::uint32_t stat);
void NwlEvent(CM_NWL* l, int evt);
HTTP_CM_Conn* FindBySocket(std::uint32_t id, CM_Sckt** out);
void YieldIfWaiting(HTTP_CM_Conn* c);
bool Live(const HTTP_CM_Conn* c);

// ---- Transactions ----

void TransDetach(CM_Trans* t) {
    // Leaves the transaction without an owner and out of reach of FindByTrans. To save it from a
    // socket's end it must be detached first, since ScktDelete deletes what is still on the
    // socket's list.
    if (t->scktOwner) ListRemove(t->scktOwner->trans, t);
    if (t->connOwner) ListRemove(t->connOwner->pending, t);
    t->scktOwner = nullptr;
    t->connOwner = nullptr;
}

// Event of the transaction machine; the result.
std::uint32_t TransEvent(CM_Trans* t, int evt) {
    CM_TRACE("HTTP_CM_Trans::ESM tr=%p, evt=%X, st=%X \n", static_cast<void*>(t), evt, t->state);
    const HTTP_CM_Callbacks* cb = t->cb;
    auto response = [&](std::uint32_t status) {
        // The buffer passes to the core: lastData is cleared before the call so that TransDelete
        // does not free it as well. Without a callback it is freed here.
        std::uint8_t* data = t->lastData;
        const std::uint32_t len = data ? t->lastLength : 0;
        t->lastData = nullptr;
        if (cb && cb->response) cb->response(t->trId, data, len, status);
        else HTTP_Mem_Free(&data);
    };
    // Events: 0 created, 1 send, 2 receive, 3 sent to the end, 4 data received, 5 end. Result 0
    // means that the same operation is already under way, 23 that a request has been sent whole.
    switch (t->state) {
        case 0:
            if (evt == 0) t->state = 1;
            return 1;
        case 1:
            if (evt == 1) {
                ++t->attempts;
                t->state = 2;
            } else if (evt == 5) {
                t->state = 0;
                // Nothing has been sent yet, so the end is told through the request callback, and
                // in this state with status 20 as well.
                if (cb && cb->request) cb->request(t->trId, t->status);
            }
            return 1;
        case 2:
            if (evt == 1) return 0;
            if (evt == 3) {
                CM_TRACE("HTTP_CM_Trans::RecvCb tr=%p trId=%p \n", static_cast<void*>(t), t->trId);
                // With cont set, state 3 waits for the next part from HTTP_CM_Request; otherwise
                // state 4 is ready to receive. The state changes before the callback because the
                // core may call back in from there.
                t->state = t->cont ? 3 : 4;
                if (cb && cb->request) cb->request(t->trId, 1);
                return t->cont ? 1 : 23;
            }
            if (evt == 5) {
                t->state = 0;
                // Status 20 ends a transaction in this state without a report to the core.
                if (t->status != 20 && cb && cb->request) cb->request(t->trId, t->status);
            }
            return 1;
        case 3:
            if (evt == 1) t->state = 2;
            // The core hears nothing when the end comes in this state; states 4 and 6 end silently
            // too.
            if (evt == 5) t->state = 0;
            return 1;
        case 4:
            if (evt == 2) t->state = 5;
            if (evt == 5) t->state = 0;
            return 1;
        case 5:
            if (evt == 2) return 0;
            if (evt == 4) {
                CM_TRACE("HTTP_CM_Trans::RecvCb tr=%p trId=%p \n", static_cast<void*>(t), t->trId);
                // State 6 is set before the callback because the core may ask for the next piece
                // from inside it, and event 2 then takes 6 back to 5.
                t->state = 6;
                response(t->status);
            } else if (evt == 5) {
                t->state = 0;
                if (t->status != 20) response(t->status);
            }
            return 1;
        case 6:
            if (evt == 2) t->state = 5;
            if (evt == 5) t->state = 0;
            return 1;
        case 7:
            // States 7 and 8 serve a repeated request. The core had its request callback the first
            // time, so a finished send is not reported again and a failure goes through the
            // response callback.
            if (evt == 1) {
                ++t->attempts;
                t->state = 8;
            } else if (evt == 5) {
                t->state = 0;
                if (t->status != 20) response(t->status);
            }
            return 1;
        case 8:
            if (evt == 1) return 0;
            if (evt == 3) {
                t->state = t->cont ? 3 : 4;
                return t->cont ? 1 : 23;
            }
            if (evt == 5) {
                t->state = 0;
                if (t->status != 20) response(t->status);
            }
            return 1;
        default: return 1;
    }
}

// The new transaction is in state 1 with no owner and no data: the caller sets the request, then
// queues or sends it. Null when memory is short.
CM_Trans* TransNew(void* trId, const HTTP_CM_Callbacks* cb) {
    auto* t = NewZeroed<CM_Trans>();
    if (!t) return nullptr;
    t->trId = trId;
    t->cb = cb;
    CM_TRACE("HTTP_CM_Trans_New: tr=%p, trId=%p \n", static_cast<void*>(t), trId);
    TransEvent(t, 0);
    return t;
}

// Ends a transaction and frees it; the pointer is invalid on return. It leaves its lists before
// event 5, so that a callback can no longer find it by trId, and status is set earlier still
// because event 5 reports it.
void TransDelete(CM_Trans* t, std::uint32_t stat) {
    if (!t) return;
    t->status = stat;
    TransDetach(t);
    TransEvent(t, 5);
    HTTP_Mem_Free(&t->request);
    HTTP_Mem_Free(&t->lastData);
    HTTP_Mem_Free(&t);
}

// Takes ownership of data and frees the part held before. sent returns to 0 because it counts
// within the current part.
void TransSetRequest(CM_Trans* t, std::uint8_t* data, std::uint32_t length, std::uint8_t cont, std::uint8_t pl) {
    HTTP_Mem_Free(&t->request);
    t->request = data;
    t->requestLength = length;
    t->cont = cont;
    t->pipelining = pl;
    t->sent = 0;
}

// Sends `length` bytes from `at` of the request on the owner socket.
std::uint32_t SendBytes(CM_Trans* t, std::uint32_t at, std::uint32_t length) {
    // The network layer gets a copy, so the request itself stays available for another try. A zero
    // length still allocates one byte.
    CM_Sckt* s = t->scktOwner;
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length ? length : 1));
    if (!copy) return 3;
    if (length) std::memcpy(copy, t->request + at, length);
    const std::uint32_t st = HTTP_NIF_Send(s->scktId, copy, length);
    // A refused send brings the socket down, and ScktDelete deletes the transactions listed on it.
    if (st != 1) ScktDelete(s, st);
    return st;
}

std::uint32_t TransSend(CM_Trans* t) {
    CM_TRACE("HTTP_CM_Trans_Send: tr=%p trId=%p \n", static_cast<void*>(t), t->trId);
    if (TransEvent(t, 1) != 1) return 0;  // already sending: nothing more goes out
    const std::uint32_t st = SendBytes(t, 0, t->requestLength);
    if (st == 3 && t->scktOwner) {
        TransDelete(t, 3);
    }
    return st;
}

// Needs scktOwner set and the wanted length in lastLength. A refused receive deletes the socket
// and the transactions on it.
std::uint32_t TransRecv(CM_Trans* t) {
    CM_TRACE("HTTP_CM_Trans_Recv: tr=%p trId=%p\n", static_cast<void*>(t), t->trId);
    TransEvent(t, 2);
    CM_Sckt* s = t->scktOwner;
    const std::uint32_t st = HTTP_NIF_Receive(s->scktId, t->lastLength);
    if (st != 1) ScktDelete(s, st);
    return st;
}

// ---- Sockets ----

CM_Trans* FirstTrans(CM_Sckt* s) {
    // The head is the transaction whose response comes next, since HTTP/1.x answers arrive in the
    // order of the requests. Null on an idle socket.
    HTTP_ListNode* n = s->trans ? HTTP_List_Head(s->trans) : nullptr;
    return n ? static_cast<CM_Trans*>(n->item) : nullptr;
}
CM_Trans* LastTrans(CM_Sckt* s) {
    HTTP_ListNode* n = s->trans ? HTTP_List_Tail(s->trans) : nullptr;
    return n ? static_cast<CM_Trans*>(n->item) : nullptr;
}
// States 4 to 6: the request is out to its end, whether or not the answer has begun. State 3 is
// left out because more parts follow, and another request must not slip in between.
bool SentWhole(const CM_Trans* t) { return t->state >= 4 && t->state <= 6; }
bool ScktLive(const CM_Sckt* s) { return !s->closing && !s->dying; }
// Ready (state 3 plain, 5 secure) and with no request half sent. Others may still await their
// answers here, so code that wants an idle socket also tests FirstTrans.
bool ScktAvailable(CM_Sckt* s) {
    if (!ScktLive(s) || (s->state != 3 && s->state != 5)) return false;
    CM_Trans* last = LastTrans(s);
    return !last || SentWhole(last);
}

// Events: 0 created, 1 descriptor received, 2 connected, 3 handshake with the target wanted, 4
// secured, 5 secure session ended. An event that does not fit the state is ignored. The socket may
// be gone on return, since event 5 deletes it and a send from ReadyToSend can fail.
void ScktEvent(CM_Sckt* s, int evt) {
    CM_TRACE("HTTP_CM_Sckt::ESM sckt=%p, evt=%X, st=%X \n", static_cast<void*>(s), evt, s->state);
    HTTP_CM_Conn* c = s->conn;
    switch (s->state) {
        case 0:
            if (evt == 0) s->state = 1;
            break;
        case 1:
            if (evt == 1) {
                s->state = 2;
                HTTP_NIF_Connect(s->scktId, &s->peer, s->port);
            }
            break;
        case 2:
            if (evt == 2) {
                // A secure socket shakes hands with its peer before it may carry requests. A plain
                // one is ready now and takes the oldest queued transaction.
                if (s->secure) {
                    s->state = 4;
                    HTTP_NIF_Secure(s->scktId, &s->peer, s->port);
                } else {
                    s->state = 3;
                    ReadyToSend(c, s);
                }
            }
            break;
        case 3:
            // A socket that is already connected becomes secure toward the host behind its peer,
            // so the handshake gets target where the direct case above passes peer.
            if (evt == 3) {
                s->state = 4;
                HTTP_NIF_Secure(s->scktId, &s->target, s->targetPort);
            }
            break;
        case 4:
            if (evt == 4) {
                s->state = 5;
                ReadyToSend(c, s);
            }
            break;
        case 5:
            if (evt == 5) {
                // Back in state 3, so that ScktDelete closes the descriptor directly instead of
                // asking for a secure close of a session that has ended.
                s->state = 3;
                ScktDelete(s, s->status);
            }
            break;
        default: break;
    }
}

// The socket copies the connection's peer, port and secure flag as they stand now. The descriptor
// comes later through NewSocketCb, which looks for the socket in the connection's list, so it must
// be listed by then; AddSocket does that. Null with the status set when it fails.
CM_Sckt* ScktNew(HTTP_CM_Conn* c, std::uint8_t pipelining, std::uint32_t* status) {
    auto* s = NewZeroed<CM_Sckt>();
    if (!s || !(s->trans = HTTP_List_New())) {
        HTTP_Mem_Free(&s);
        *status = 3;
        return nullptr;
    }
    s->port = c->port;
    s->peer = c->peer;
    s->secure = c->secure;
    s->pipelining = pipelining;
    s->secureClose = 1;
    s->conn = c;
    *status = HTTP_NIF_NewSocket(c->link ? c->link->lRef : nullptr, 0, 0, s);
    if (*status != 1) {
        HTTP_List_Delete(s->trans);
        HTTP_Mem_Free(&s);
        return nullptr;
    }
    ScktEvent(s, 0);
    return s;
}

// Closes the descriptor, ends the transactions still on the socket with stat and frees the record.
// The pointer is invalid on return.
void ScktDelete(CM_Sckt* s, std::uint32_t stat) {
    if (!s || s->dying) return;
    CM_TRACE("HTTP_CM_Sckt_Delete: sckt=%p, stat=%X \n", static_cast<void*>(s), stat);
    s->dying = 1;
    HTTP_CM_Conn* c = s->conn;
    bool closeSent = false;
    // Status 28 is what HTTP_CM_Destroy passes: no close is sent then. A socket without a
    // descriptor has nothing to close.
    if (stat != 28 && s->hasId) {
        // In states 4 and 5 the secure close goes first; SecureCloseCb closes the descriptor
        // itself afterwards.
        if (s->state == 4 || s->state == 5) HTTP_NIF_SecureClose(s->scktId, s->secureClose);
        else HTTP_NIF_Close(s->scktId);
        closeSent = true;
    }
    // Delisted before its transactions end, so that their callbacks no longer meet this socket.
    if (c) ListRemove(c->sockets, s);
    while (CM_Trans* t = FirstTrans(s)) TransDelete(t, stat);
    HTTP_List_Delete(s->trans);
    // The connection's socket-deletion function: the close is awaited by the link.
    if (closeSent && c && c->link && c->link->closing) {
        // The descriptor is stored plus one, so descriptor 0 becomes 1 and not a null item.
        // CloseCb builds the same key.
        ListAdd(c->link->closing, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s->scktId) + 1));
    }
    HTTP_Mem_Free(&s);
}

// An idle socket is freed at once, so the pointer must not be used after this call.
void ScktMarkClosing(CM_Sckt* s) {
    s->closing = 1;
    if (!FirstTrans(s)) ScktDelete(s, 20);
}

// Returns 0 and changes nothing when the socket cannot take the transaction, so a queued one stays
// in its queue. On other results than 1 the transaction may already be deleted.
std::uint32_t ScktSendTrans(CM_Sckt* s, CM_Trans* t) {
    if (s->state != 3 && s->state != 5) return 0;
    CM_Trans* last = LastTrans(s);
    // Without pipelining a socket holds one transaction at a time. last == t is the case of a
    // further part of the same request, which must pass this test and the next.
    if (!s->pipelining && last && last != t) return 0;
    if (last && last != t && !SentWhole(last)) return 0;
    if (!InList(s->trans, t)) {
        const std::uint32_t st = ListAdd(s->trans, t);
        if (st != 1) {
            TransDelete(t, st);
            return st;
        }
        // Read before the count goes up: the first transaction finds carried at 0 and is not
        // marked, the second finds 1 and counts as sent on a reused socket.
        t->onReused = s->carried > 0;
        ++s->carried;
    }
    if (t->connOwner) ListRemove(t->connOwner->pending, t);
    t->connOwner = nullptr;
    t->scktOwner = s;
    return TransSend(t);
}

std::uint32_t ScktRecvTrans(CM_Sckt* s, CM_Trans* t, std::uint32_t length) {
    if (s->state != 3 && s->state != 5) return 0;
    t->recvAsked = 1;
    t->lastLength = length;
    // A transaction behind others just leaves its wish in recvAsked and lastLength, as the bytes
    // that come next belong to the one in front.
    if (FirstTrans(s) != t) return 1;
    return TransRecv(t);
}

// A transaction off its socket back to the connection for another start.
void Redispatch(HTTP_CM_Conn* c, CM_Trans* t, bool fresh = false) {
    CM_Sckt* s = nullptr;
    // Result 1 names a socket that can send now, 25 puts the transaction at the end of the queue,
    // and another value ends it with that status. The transaction must be detached beforehand.
    const std::uint32_t r = DispatchTrans(c, t, &s, fresh);
    if (r == 1) {
        ScktSendTrans(s, t);
    } else if (r == 25) {
        if (ListAdd(c->pending, t) != 1) {
            TransDelete(t, 3);
            return;
        }
        t->connOwner = c;
    } else {
        TransDelete(t, r);
    }
}

void ScktSendCb(CM_Sckt* s, std::uint32_t bytes, std::uint32_t status) {
    // A new request goes out after the one before it is sent whole, so a send report belongs to
    // the last transaction on the socket.
    CM_Trans* t = LastTrans(s);
    if (!t || SentWhole(t)) return;
    HTTP_CM_Conn* c = s->conn;
    if (status == 45 || (status == 1 && bytes == 0)) {
        // The first start makes attempts 1, so failures at 1 and 2 lead to another start, and a
        // failure at 3 ends the transaction with status 0.
        if (t->attempts < 3) {
            // Taken off first, because ScktMarkClosing deletes a socket it finds empty. One that
            // still holds earlier transactions lives on until they are done.
            TransDetach(t);
            t->sent = 0;
            // Back to its start (a resend stays a resend: the core was told of the request).
            t->state = t->state == 8 ? 7 : 1;
            ScktMarkClosing(s);
            Redispatch(c, t);
        } else {
            TransDelete(t, 0);
            ScktMarkClosing(s);
        }
        return;
    }
    if (status != 1) {
        TransDelete(t, status);
        ScktMarkClosing(s);
        return;
    }
    // Counted in every state: a resend that did not count would repeat its bytes for ever.
    t->sent += bytes;
    // For a request of 1000 bytes with 400 reported, the remaining 600 go out from offset 400. The
    // transaction stays in its sending state until the last byte is counted.
    if (t->sent < t->requestLength) {
        SendBytes(t, t->sent, t->requestLength - t->sent);
        return;
    }
    // The descriptor is copied because s may be freed during the callback, and reading it from s
    // afterwards would touch freed memory.
    const std::uint32_t id = s->scktId;
    TransEvent(t, 3);
    // The core may have ended the transaction or the socket meanwhile.
    CM_Sckt* still = nullptr;
    // The same pointer under the same descriptor shows that s still stands, and its list shows
    // that t does.
    if (!FindBySocket(id, &still) || still != s || !InList(s->trans, t)) return;
    if (t->state >= 4 && t->state <= 6) {
        // A receive asked for during the send starts now, provided that no other response is due
        // on this socket.
        if (FirstTrans(s) == t && HTTP_List_Count(s->trans) == 1 && t->recvAsked && (t->state == 4 || t->state == 6)) {
            TransRecv(t);
        }
        // With pipelining the next queued request may follow before this one is answered.
        if (s->pipelining && InList(c->sockets, s)) ReadyToSend(c, s);
    }
}

// A request that got no byte of answer before the server closed (or reset)
// its socket goes once more, on a new socket, when that socket had carried
// other requests before (a server's keep-alive time-out) and the request is
// held whole; a second such close is reported.
bool MayResend(const CM_Trans* t) {
    return t->onReused && t->whole && !t->resent && !t->receivedAny && SentWhole(t);
}

// The caller has detached the transaction. State 7 sends a later failure through the response
// callback, as the core already knows of the request. When the connection is no longer live, the
// transaction ends with 24.
void Resend(HTTP_CM_Conn* c, CM_Trans* t) {
    t->resent = 1;
    t->state = 7;
    t->sent = 0;
    if (Live(c)) Redispatch(c, t, true);
    else TransDelete(t, 24);
}

void ScktReceiveCb(CM_Sckt* s, std::uint8_t* data, std::uint32_t len, std::uint32_t status) {
    CM_Trans* t = FirstTrans(s);
    // Bytes that arrive with no transaction on the socket are dropped.
    if (!t) {
        HTTP_Mem_Free(&data);
        return;
    }
    HTTP_CM_Conn* c = s->conn;
    // Zero bytes with status 1 mean that the server closed. After earlier bytes that is reported
    // as the end of the response; with none received it is treated further down as a close without
    // an answer.
    if (status == 1 && (len > 0 || t->receivedAny)) {
        t->receivedAny = 1;
        // The transaction owns a piece until the response callback takes it, so one not yet handed
        // over is freed before it is replaced.
        HTTP_Mem_Free(&t->lastData);
        t->lastData = data;
        t->lastLength = len;
        t->status = 1;
        if (len > 0) {
            TransEvent(t, 4);
            return;
        }
        // The server closed after the response: the end is reported, the socket
        // goes, and with it the transaction (delivered: it reports nothing more).
        const std::uint32_t id = s->scktId;
        TransEvent(t, 4);
        // The core may have ended the transaction or the socket meanwhile.
        CM_Sckt* still = nullptr;
        if (!FindBySocket(id, &still) || still != s || !InList(s->trans, t)) return;
        HTTP_CM_Conn* c2 = s->conn;
        // Detached so that ScktDelete does not end it with 24. It ends quietly with 20 once the
        // socket is gone.
        TransDetach(t);
        // Requests sent behind it (pipelined) got no answer on this socket.
        HTTP_List* again = HTTP_List_Count(s->trans) ? HTTP_List_New() : nullptr;
        if (again) {
            Snapshot behind(s->trans);
            // Those that may be sent again are set aside in the second list. The rest stay on the
            // socket and end with 24 when it goes.
            for (unsigned i = 0; i < behind.count; ++i) {
                auto* b = static_cast<CM_Trans*>(behind[i]);
                if (MayResend(b) && ListAdd(again, b) == 1) TransDetach(b);
            }
        }
        ScktDelete(s, 24);
        TransDelete(t, 20);
        // These start after the old socket has gone, so that it no longer counts toward the
        // connection's socket limit when a new one is wanted.
        while (HTTP_ListNode* n = again ? HTTP_List_RemoveHead(again) : nullptr) {
            auto* b = static_cast<CM_Trans*>(n->item);
            HTTP_List_DeleteNode(n);
            Resend(c2, b);
        }
        if (again) HTTP_List_Delete(again);
        // With its response complete the connection may be idle, and then a waiting one can have
        // its place.
        if (Live(c2)) YieldIfWaiting(c2);
        return;
    }
    HTTP_Mem_Free(&data);
    // Closed or reset before any answer. A reset reaches us as 45 (a dead
    // socket) or, through the SSL server's socket status map, as 40 (the
    // peer reset the connection): a kept socket the server dropped meanwhile
    // gets the request once more either way.
    if (status == 1 || status == 45 || status == 40) {
        if (MayResend(t)) {
            // Detached before the socket goes, or ScktDelete would end it. The connection was read
            // from the socket earlier because the socket is freed here.
            TransDetach(t);
            ScktDelete(s, 24);
            Resend(c, t);
        } else {
            // A plain close by the server ends the transactions with 24, a reset with 0.
            ScktDelete(s, status == 1 ? 24 : 0);
        }
        return;
    }
    ScktDelete(s, status);
}

// ---- Connections ----

CM_Sckt* ConnSocketById(HTTP_CM_Conn* c, std::uint32_t id) {
    for (HTTP_ListNode* n = c->sockets ? HTTP_List_Head(c->sockets) : nullptr; n; n = n->next) {
        auto* s = static_cast<CM_Sckt*>(n->item);
        if (s->hasId && s->scktId == id && !s->dying) return s;
    }
    return nullptr;
}

// The connection and socket of a descriptor.
HTTP_CM_Conn* FindBySocket(std::uint32_t id, CM_Sckt** out) {
    *out = nullptr;
    // Null when no live socket has the descriptor, which is how a late callback for a deleted
    // socket comes to nothing.
    if (!g_mgr) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(g_mgr->connections); n; n = n->next) {
        auto* c = static_cast<HTTP_CM_Conn*>(n->item);
        if (c->dying) continue;
        if (CM_Sckt* s = ConnSocketById(c, id)) {
            *out = s;
            return c;
        }
    }
    return nullptr;
}

// Finds a socket by its pointer, for NewSocketCb, when no descriptor is known yet. The pointer is
// looked up in the lists before use, as the socket may have been deleted while its creation was
// under way.
HTTP_CM_Conn* FindBySocketObject(const void* sckt) {
    if (!g_mgr) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(g_mgr->connections); n; n = n->next) {
        auto* c = static_cast<HTTP_CM_Conn*>(n->item);
        if (!c->dying && InList(c->sockets, sckt)) return c;
    }
    return nullptr;
}

// The connection holding a transaction; the transaction and whether it is queued.
HTTP_CM_Conn* FindByTrans(const void* trId, CM_Trans** out, bool* queued) {
    *out = nullptr;
    // On each connection the sockets are searched before the queue, and the first transaction with
    // the id wins. Connections that still wait for a place are not searched.
    if (!g_mgr) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(g_mgr->connections); n; n = n->next) {
        auto* c = static_cast<HTTP_CM_Conn*>(n->item);
        if (c->dying) continue;
        for (HTTP_ListNode* s = HTTP_List_Head(c->sockets); s; s = s->next) {
            auto* sk = static_cast<CM_Sckt*>(s->item);
            if (sk->dying) continue;
            for (HTTP_ListNode* x = HTTP_List_Head(sk->trans); x; x = x->next) {
                if (static_cast<CM_Trans*>(x->item)->trId == trId) {
                    *out = static_cast<CM_Trans*>(x->item);
                    *queued = false;
                    return c;
                }
            }
        }
        for (HTTP_ListNode* x = HTTP_List_Head(c->pending); x; x = x->next) {
            if (static_cast<CM_Trans*>(x->item)->trId == trId) {
                *out = static_cast<CM_Trans*>(x->item);
                *queued = true;
                return c;
            }
        }
    }
    return nullptr;
}

unsigned LiveSockets(const HTTP_CM_Conn* c) {
    unsigned n = 0;
    for (HTTP_ListNode* x = c->sockets ? HTTP_List_Head(c->sockets) : nullptr; x; x = x->next) {
        if (ScktLive(static_cast<CM_Sckt*>(x->item))) ++n;
    }
    return n;
}

// Returns 1 when the socket has been asked for and listed. It can carry requests later, after the
// callbacks for its creation, its connection and, if secure, its handshake.
std::uint32_t AddSocket(HTTP_CM_Conn* c, std::uint8_t pipelining) {
    std::uint32_t st = 0;
    CM_Sckt* s = ScktNew(c, pipelining, &st);
    if (!s) return st;
    st = ListAdd(c->sockets, s);
    if (st != 1) ScktDelete(s, 20);
    return st;
}

// `fresh`: the transaction waits for a socket of its own when one can be
// added, rather than going behind others on a socket already in use.
std::uint32_t DispatchTrans(HTTP_CM_Conn* c, CM_Trans* t, CM_Sckt** out, bool fresh) {
    *out = nullptr;
    // The result is 1 with a socket that can send now, 25 when the transaction must wait (the
    // caller queues it), or a failure status. Pipelining needs the consent of both the connection
    // and the request.
    const std::uint8_t pl = c->pipelining && t->pipelining;
    // With no live socket one is added whatever newSockets says. A fresh start adds one below the
    // limit and otherwise falls through to the sockets in use.
    if (LiveSockets(c) == 0 || (fresh && c->newSockets && LiveSockets(c) < HTTP_CM_MAX_SOCKETS)) {
        const std::uint32_t st = AddSocket(c, pl);
        if (st != 1) return st;
        CM_TRACE("HTTP_CM_Conn::DispatchTrans: res=pendQ, conn=%p, tr=%p \n", static_cast<void*>(c),
                 static_cast<void*>(t));
        return 25;
    }
    if (pl && c->persistent) {
        CM_Sckt* best = nullptr;
        std::uint32_t fewest = 0;
        for (HTTP_ListNode* x = HTTP_List_Head(c->sockets); x; x = x->next) {
            auto* s = static_cast<CM_Sckt*>(x->item);
            if (!s->pipelining || !ScktAvailable(s)) continue;
            const std::uint32_t n = HTTP_List_Count(s->trans);
            // With loads of 2, 1 and 1 the second socket wins: the fewest transactions, and the
            // earlier one on a tie.
            if (!best || n < fewest) {
                best = s;
                fewest = n;
            }
        }
        if (best) {
            CM_TRACE("HTTP_CM_Conn::DispatchTrans: res=pl, conn=%p, tr=%p, sckt=%p \n", static_cast<void*>(c),
                     static_cast<void*>(t), static_cast<void*>(best));
            *out = best;
            return 1;
        }
    }
    if (c->persistent) {
        for (HTTP_ListNode* x = HTTP_List_Head(c->sockets); x; x = x->next) {
            auto* s = static_cast<CM_Sckt*>(x->item);
            // Here the socket must be empty as well as ready, since the request may not go behind
            // another one.
            if (ScktAvailable(s) && !FirstTrans(s)) {
                CM_TRACE("HTTP_CM_Conn::DispatchTrans: res=pers, conn=%p\n", static_cast<void*>(c));
                *out = s;
                return 1;
            }
        }
    }
    if (!c->newSockets) return 25;
    if (LiveSockets(c) >= HTTP_CM_MAX_SOCKETS) return 25;
    // The new socket will send the head of the queue when it is ready, which can be an older
    // transaction than this one.
    const std::uint32_t st = AddSocket(c, pl);
    if (st != 1) return st;
    CM_TRACE("HTTP_CM_Conn::DispatchTrans: res=New||sckt->pendQ, conn=%p\n", static_cast<void*>(c));
    return 25;
}

// Offers the socket to the oldest queued transaction. ScktSendTrans takes it off the queue, or
// leaves it there when the socket cannot take it; with an empty queue the socket stays idle.
void ReadyToSend(HTTP_CM_Conn* c, CM_Sckt* s) {
    HTTP_ListNode* n = c->pending ? HTTP_List_Head(c->pending) : nullptr;
    if (!n) return;
    auto* t = static_cast<CM_Trans*>(n->item);
    ScktSendTrans(s, t);
}

void ReportNewConn(HTTP_CM_Conn* c, std::uint32_t status) {
    if (c->cb && c->cb->newConn) c->cb->newConn(c, c->ctx, c->appCtx, status);
}

void LookupOnlyCompare(HTTP_CM_Conn* c);

// Events: 0 created, 1 start the lookup, 2 address known, 3 socket created, 4 connected, 5 end.
// The connection may be deleted on return, for instance when the lookup cannot be sent.
void ConnEvent(HTTP_CM_Conn* c, int evt) {
    CM_TRACE("HTTP_CM_Conn::ESM: conn=%p, evt=%X, st=%X \n", static_cast<void*>(c), evt, c->state);
    if (evt == 5) {
        const std::uint32_t was = c->state;
        // The report depends on how far the connection came: newConn with the failure status
        // before it was ready, connClosed afterwards. Status 20 and lookups stay silent.
        c->state = 0;
        if (c->status == 20 || c->lookupOnly) return;
        if (was >= 1 && was <= 4) ReportNewConn(c, c->status);
        else if (was == 5 && c->cb && c->cb->connClosed) c->cb->connClosed(c, c->status);
        return;
    }
    switch (c->state) {
        case 0:
            if (evt == 0) c->state = 1;
            return;
        case 1:
            if (evt == 1) {
                c->state = 2;
                // A lookup that cannot be sent fails the connection with its status.
                const std::uint32_t st = HTTP_NIF_GetHostByName(c->host, c->link ? c->link->lRef : nullptr, c);
                if (st != 1) {
                    if (c->lookupOnly) LookupOnlyCompare(c);
                    else ConnDelete(c, st);
                }
                return;
            }
            break;
        case 2:
            if (evt == 2) {
                c->state = 3;
                const std::uint32_t st = AddSocket(c, c->pipelining);
                if (st != 1) {
                    // The record is not deleted here: it stays listed in state 0, which ConnIdle
                    // accepts as idle, so it can be evicted.
                    c->state = 0;
                    ReportNewConn(c, st);
                }
                return;
            }
            break;
        case 3:
            if (evt == 3) c->state = 4;
            return;
        case 4:
            if (evt == 4) {
                // Set before the report, because HTTP_CM_Request dispatches to a socket in state 5
                // and merely queues in the others.
                c->state = 5;
                ReportNewConn(c, c->status);
            }
            return;
        case 5:
            // In state 5 an address answers the lookup that HTTP_CM_Secure began, and the
            // handshake runs on the connection's first socket. Events 3 and 4, raised by sockets
            // added later, have no effect here.
            if (evt == 2) {
                HTTP_ListNode* n = HTTP_List_Head(c->sockets);
                if (n) {
                    auto* s = static_cast<CM_Sckt*>(n->item);
                    s->target = c->target;
                    s->targetPort = c->targetPort;
                    ScktEvent(s, 3);
                }
            }
            return;
        default: break;
    }
}

// Makes the record with its own copy of the name but lists it nowhere: the caller must put it in
// connections or pending, or delete it. g_mgr must exist. Sockets are reused and added by default,
// and pipelining is off until HTTP_CM_SetAttributes turns it on.
HTTP_CM_Conn* ConnNew(void* ctx, void* appCtx, const char* host, std::uint16_t port, std::uint8_t secure,
                      CM_NWL* link, std::uint8_t lookupOnly) {
    auto* c = NewZeroed<HTTP_CM_Conn>();
    if (!c) return nullptr;
    c->sockets = HTTP_List_New();
    c->pending = HTTP_List_New();
    // Leading and trailing spaces are not part of the name.
    const char* h = host ? host : "";
    while (*h == ' ') ++h;
    std::size_t len = std::strlen(h);
    while (len && h[len - 1] == ' ') --len;
    // For " host " the length is 4 once the spaces are gone, and 5 bytes hold it with its
    // terminator. A null or blank name gives an empty string.
    c->host = static_cast<char*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(len + 1)));
    if (!c->sockets || !c->pending || !c->host) {
        if (c->sockets) HTTP_List_Delete(c->sockets);
        if (c->pending) HTTP_List_Delete(c->pending);
        HTTP_Mem_Free(&c->host);
        HTTP_Mem_Free(&c);
        return nullptr;
    }
    std::memcpy(c->host, h, len);
    c->host[len] = 0;
    c->ctx = ctx;
    c->appCtx = appCtx;
    c->port = port;
    c->secure = secure;
    c->link = link;
    c->lookupOnly = lookupOnly;
    c->cb = g_mgr->cb;
    c->persistent = 1;
    c->newSockets = 1;
    c->lastUse = static_cast<std::uint32_t>(HTTP_Time_Now());
    c->useOrder = ++g_useCounter;
    CM_TRACE("HTTP_CM_Conn_New: conn=%p, host=%s, port=%d \n", static_cast<void*>(c), c->host, port);
    ConnEvent(c, 0);
    return c;
}

// Ends the queued transactions, then the sockets with theirs, then tells the core through event 5
// and frees the record. dying is set first, so Live refuses the connection to callbacks on the way
// and a nested deletion returns at once.
void ConnDelete(HTTP_CM_Conn* c, std::uint32_t stat) {
    if (!c || c->dying) return;
    CM_TRACE("HTTP_CM_Conn_Delete: conn=%p, stat=%X \n", static_cast<void*>(c), stat);
    c->dying = 1;
    while (HTTP_ListNode* n = HTTP_List_Head(c->pending)) TransDelete(static_cast<CM_Trans*>(n->item), stat);
    HTTP_List_Delete(c->pending);
    c->pending = nullptr;
    while (HTTP_ListNode* n = HTTP_List_Head(c->sockets)) ScktDelete(static_cast<CM_Sckt*>(n->item), stat);
    HTTP_List_Delete(c->sockets);
    c->sockets = nullptr;
    HTTP_NIF_HostResult_Free(c->lookup);
    c->lookup = nullptr;
    HTTP_Mem_Free(&c->host);
    HTTP_Mem_Free(&c->targetHost);
    bool wasCounted = false;
    if (g_mgr) {
        // A lookup, or a connection that was still waiting, held no place, so its deletion starts
        // no other connection.
        wasCounted = ListRemove(g_mgr->connections, c) == 1 && !c->lookupOnly;
        ListRemove(g_mgr->pending, c);
    }
    // Event 5 reads the status to choose its report, and it runs before the free because the core
    // is handed the pointer.
    c->status = stat;
    ConnEvent(c, 5);
    HTTP_Mem_Free(&c);
    // A place among the five is free: the oldest waiting connection starts.
    if (wasCounted && stat != 28 && !g_placeTaken) StartPending();
}

// The connections that use up the HTTP_CM_MAX_CONNECTIONS places. Lookups share the list but are
// left out.
unsigned CountedConnections() {
    unsigned n = 0;
    for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->connections); x; x = x->next) {
        auto* c = static_cast<HTTP_CM_Conn*>(x->item);
        if (!c->lookupOnly && !c->dying) ++n;
    }
    return n;
}

// Idle: ready (or failed before its first socket) with no transaction queued
// and no socket holding a transaction or still being set up.
bool ConnIdle(HTTP_CM_Conn* c) {
    if (c->lookupOnly || c->dying) return false;
    if (c->state >= 1 && c->state <= 4) return false;
    if (!HTTP_List_IsEmpty(c->pending)) return false;
    for (HTTP_ListNode* x = HTTP_List_Head(c->sockets); x; x = x->next) {
        auto* s = static_cast<CM_Sckt*>(x->item);
        if (s->closing) continue;
        if (FirstTrans(s) || (s->state != 3 && s->state != 5)) return false;
    }
    return true;
}

// Deletes one idle connection with status 27 and tells whether a place came free. Of two last used
// in the same second with orders 5 and 7, the one with 5 goes. Callers set g_placeTaken around the
// call, or ConnDelete would give the place to a waiting connection.
bool EvictIdleConnection() {
    HTTP_CM_Conn* victim = nullptr;
    for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->connections); x; x = x->next) {
        auto* c = static_cast<HTTP_CM_Conn*>(x->item);
        if (!ConnIdle(c)) continue;
        // The least recently used goes first, also among uses within one second.
        if (!victim || c->lastUse < victim->lastUse ||
            (c->lastUse == victim->lastUse && c->useOrder < victim->useOrder)) {
            victim = c;
        }
    }
    if (!victim) return false;
    ConnDelete(victim, 27);
    return true;
}

// Starts the lookup if the link is open. Otherwise the connection stays in state 1, and NwlEvent
// starts it when the link opens.
void StartConn(HTTP_CM_Conn* c) {
    if (c->link && c->link->state == 2 && c->state == 1) ConnEvent(c, 1);
}

void StartPending() {
    if (!g_mgr || !g_mgr->pending) return;
    // The count is taken anew on every round, since a start can fail at once and free its place
    // again.
    while (!HTTP_List_IsEmpty(g_mgr->pending) && CountedConnections() < HTTP_CM_MAX_CONNECTIONS) {
        HTTP_ListNode* n = HTTP_List_RemoveHead(g_mgr->pending);
        auto* c = static_cast<HTTP_CM_Conn*>(n->item);
        HTTP_List_DeleteNode(n);
        if (ListAdd(g_mgr->connections, c) != 1) {
            // The connection is in neither list at this point, so ConnDelete does not start this
            // loop a second time.
            ConnDelete(c, 3);
            continue;
        }
        StartConn(c);
    }
}

// A connection that has turned idle gives its place to a waiting one.
void YieldIfWaiting(HTTP_CM_Conn* c) {
    if (!g_mgr || !g_mgr->pending || HTTP_List_IsEmpty(g_mgr->pending)) return;
    if (CountedConnections() < HTTP_CM_MAX_CONNECTIONS) {
        StartPending();
        return;
    }
    // The deletion frees the place, and ConnDelete then starts the oldest waiting connection. The
    // caller must not use the connection after this.
    if (Live(c) && ConnIdle(c)) ConnDelete(c, 27);
}

// Family 1 compares 16 bytes, another family the first 4.
bool SameAddress(const HTTP_NIF_Address& a, const HTTP_NIF_Address& b) {
    return a.family == b.family && std::memcmp(a.bytes, b.bytes, a.family == 1 ? 16 : 4) == 0;
}

// Looks for a connection to the first address found, with the same port, application context and
// secure flag, and gives it to getConn. A failed lookup, or no such connection, gives null.
void LookupOnlyCompare(HTTP_CM_Conn* lc) {
    HTTP_CM_Conn* match = nullptr;
    if (lc->lookup && lc->lookup->count) {
        const HTTP_NIF_Address& first = lc->lookup->entries[0];
        for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->connections); x; x = x->next) {
            auto* c = static_cast<HTTP_CM_Conn*>(x->item);
            if (c->lookupOnly || c->dying || !c->hasPeer) continue;
            if (SameAddress(c->peer, first) && c->port == lc->port && c->appCtx == lc->appCtx &&
                c->secure == lc->secure) {
                match = c;
                break;
            }
        }
    }
    // Copied out because ConnDelete frees the lookup. getConn comes last, when this function has
    // no more use for the lists that the core may change from it.
    void* ctx = lc->ctx;
    void* appCtx = lc->appCtx;
    const HTTP_CM_Callbacks* cb = lc->cb;
    ConnDelete(lc, 20);
    if (cb && cb->getConn) cb->getConn(match, ctx, appCtx);
}

// ---- Network links ----

void NwlRemoval(CM_NWL* l) {
    if (l->removed) return;
    l->removed = true;
    if (g_mgr) ListRemove(g_mgr->links, l);
}

// Frees the record at once and forgets the socket closes it still awaited.
void NwlFree(CM_NWL* l) {
    if (l->closing) {
        while (HTTP_ListNode* n = HTTP_List_RemoveHead(l->closing)) HTTP_List_DeleteNode(n);
        HTTP_List_Delete(l->closing);
    }
    NwlRemoval(l);
    HTTP_Mem_Free(&l);
}

void NwlDeleteConnections(CM_NWL* l, std::uint32_t stat) {
    if (!g_mgr) return;
    // Connections that wait for a place belong to a link too. One deletion can free or move
    // others, so each pointer must be found in a list before it is read.
    for (HTTP_List* list : {g_mgr->connections, g_mgr->pending}) {
        Snapshot snap(list);
        for (unsigned i = 0; i < snap.count; ++i) {
            auto* c = static_cast<HTTP_CM_Conn*>(snap[i]);
            if ((InList(g_mgr->connections, c) || InList(g_mgr->pending, c)) && !c->dying && c->link == l) {
                ConnDelete(c, stat);
            }
        }
    }
}

// Guards callbacks that carry a link pointer: a link that has been freed is no longer listed.
bool NwlLive(const CM_NWL* l) { return g_mgr && InList(g_mgr->links, l); }

// Events: 0 open, 1 opened, 2 close, 3 no socket close awaited any more, 4 closed or lost, 5
// opening failed. The link may be freed on return.
void NwlEvent(CM_NWL* l, int evt) {
    CM_TRACE("HTTP_CM_NWL::ESM nwl=%p, evt=%X, st=%X \n", static_cast<void*>(l), evt, l->state);
    switch (l->state) {
        case 0:
            if (evt == 0) {
                l->state = 1;
                const std::uint32_t st = HTTP_NIF_NetworkLinkOpen(&l->lRef, l->settings, l);
                // The failure is just noted here; NwlNew reads the status and frees the link.
                if (st != 1) l->status = st;
            }
            return;
        case 1:
            if (evt == 1) {
                l->state = 2;
                // Connections made while the link was opening have waited in state 1 and start
                // now. A start may delete connections, hence the copy and the Live test.
                Snapshot snap(g_mgr->connections);
                for (unsigned i = 0; i < snap.count; ++i) {
                    auto* c = static_cast<HTTP_CM_Conn*>(snap[i]);
                    if (Live(c) && c->link == l && c->state == 1) ConnEvent(c, 1);
                }
            } else if (evt == 2) {
                // Connections wait in state 1 while the link opens, so no socket exists yet whose
                // close must be awaited, and state 3 is skipped.
                l->state = 4;
                NwlDeleteConnections(l, l->status);
                HTTP_NIF_NetworkLinkClose(l->lRef, l);
            } else if (evt == 5) {
                // Delisted first, so that LinkOf does not find this link when the core asks for a
                // new connection from a callback.
                NwlRemoval(l);
                NwlDeleteConnections(l, l->status);
                NwlFree(l);
            }
            return;
        case 2:
            if (evt == 2) {
                // The link closes after its sockets. CloseCb raises event 3 when the last awaited
                // close arrives; when none is awaited it is raised here.
                l->state = 3;
                NwlDeleteConnections(l, l->status);
                if (HTTP_List_IsEmpty(l->closing)) NwlEvent(l, 3);
            } else if (evt == 4) {
                // The link is already gone, so its record is freed without waiting for socket
                // closes.
                NwlDeleteConnections(l, l->status);
                NwlFree(l);
            }
            return;
        case 3:
            if (evt == 3) {
                l->state = 4;
                HTTP_NIF_NetworkLinkClose(l->lRef, l);
            } else if (evt == 4) {
                NwlFree(l);
            }
            return;
        case 4:
            if (evt == 4) {
                if (l->closeDone) l->closeDone(l->appCtx, 1);
                NwlFree(l);
            }
            return;
        default: return;
    }
}

// Lists the link before opening it, because NetworkLinkOpenCb drops a link it cannot find. A
// returned link is usually still in state 1: the opening has begun, and its outcome comes through
// that callback.
CM_NWL* NwlNew(void* appCtx, HttpConnSettings* settings, std::uint32_t* status) {
    auto* l = NewZeroed<CM_NWL>();
    if (!l || !(l->closing = HTTP_List_New())) {
        HTTP_Mem_Free(&l);
        *status = 3;
        return nullptr;
    }
    l->appCtx = appCtx;
    l->settings = settings;
    l->linkStatus = g_mgr->cb ? g_mgr->cb->linkStatus : nullptr;
    l->status = 1;
    if (ListAdd(g_mgr->links, l) != 1) {
        HTTP_List_Delete(l->closing);
        HTTP_Mem_Free(&l);
        *status = 3;
        return nullptr;
    }
    NwlEvent(l, 0);
    *status = l->status;
    if (*status != 1) {
        NwlFree(l);
        return nullptr;
    }
    return l;
}

// Status 28 frees the link and its connections at once. Another status takes the ordered way
// through event 2, and the record then lives until the closes are reported.
void NwlDelete(CM_NWL* l, std::uint32_t stat) {
    if (!l) return;
    l->status = stat;
    if (stat == 28) {
        NwlDeleteConnections(l, 28);
        NwlFree(l);
        return;
    }
    NwlEvent(l, 2);
}

CM_NWL* LinkOf(void* appCtx) {
    for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->links); x; x = x->next) {
        auto* l = static_cast<CM_NWL*>(x->item);
        // A link that is closing (states 3 and 4) is passed over, so a new connection for the same
        // context gets a new link.
        if (l->appCtx == appCtx && l->state < 3) return l;
    }
    return nullptr;
}

CM_NWL* LinkByRef(const void* lRef) {
    if (!g_mgr) return nullptr;
    for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->links); x; x = x->next) {
        auto* l = static_cast<CM_NWL*>(x->item);
        if (l->lRef == lRef) return l;
    }
    return nullptr;
}

void NwlStatusInd(CM_NWL* l, std::uint32_t stat) {
    // 46 reports that the link is gone, 47 starts its close from this side, and other values are
    // passed on to the core.
    if (stat == 46) {
        l->status = 46;
        NwlEvent(l, 4);
    } else if (stat == 47) {
        NwlDelete(l, 47);
    } else if (l->linkStatus) {
        l->linkStatus(l->appCtx, stat);
    }
}

// ---- Callbacks of the network interface layer ----

void NetworkLinkOpenCb(void* lRef, void* nwl, std::uint32_t status) {
    auto* l = static_cast<CM_NWL*>(nwl);
    if (!NwlLive(l)) return;
    // A reference that is not the one kept ends the link with status 0.
    if (lRef != l->lRef) {
        NwlDelete(l, 0);
    } else if (status == 1) {
        NwlEvent(l, 1);
    } else {
        l->status = status;
        NwlEvent(l, 5);
    }
}

// The reported close is handled as status 46, which in state 4 ends the wait and frees the link.
void NetworkCloseOpenCb(void*, void* nwl, std::uint32_t) {
    auto* l = static_cast<CM_NWL*>(nwl);
    if (NwlLive(l)) NwlStatusInd(l, 46);
}

void NwlStatusCb(void* lRef, std::uint32_t stat) {
    if (CM_NWL* l = LinkByRef(lRef)) NwlStatusInd(l, stat);
}

void GetHostByNameCb(HTTP_NIF_HostResult* result, void* conn, std::uint32_t status) {
    CM_TRACE("HTTP_CM::GetHostByNameCb: conn=%p, status=%u \n", conn, static_cast<unsigned>(status));
    auto* c = static_cast<HTTP_CM_Conn*>(conn);
    // The connection may have been deleted during the lookup. The result belongs to this function,
    // so it is freed on that way out.
    if (!Live(c)) {
        HTTP_NIF_HostResult_Free(result);
        return;
    }
    if (c->lookupOnly) {
        HTTP_NIF_HostResult_Free(c->lookup);
        // Kept for LookupOnlyCompare, which also deletes the connection, so nothing may touch it
        // after that call.
        c->lookup = status == 1 ? result : nullptr;
        if (status != 1) HTTP_NIF_HostResult_Free(result);
        LookupOnlyCompare(c);
        return;
    }
    if (status != 1 || !result || result->count == 0) {
        HTTP_NIF_HostResult_Free(result);
        // A success without an address counts as a failure and ends the connection with 0.
        ConnDelete(c, status == 1 ? 0 : status);
        return;
    }
    // In state 5 this answers HTTP_CM_Secure. It fills target and leaves peer as the address the
    // open socket is connected to.
    if (c->state == 5) {
        c->target = result->entries[0];
    } else {
        c->peer = result->entries[0];
        c->hasPeer = 1;
    }
    HTTP_NIF_HostResult_Free(c->lookup);
    HTTP_Mem_Free(&c->host);
    c->lookup = result;
    c->status = 1;
    ConnEvent(c, 2);
}

void NewSocketCb(void* sckt, std::uint32_t scktId, std::uint32_t status) {
    HTTP_CM_Conn* c = FindBySocketObject(sckt);
    if (!c) return;
    auto* s = static_cast<CM_Sckt*>(sckt);
    // When the connection's sole socket fails, the connection fails with it. With others listed,
    // that socket alone goes.
    if (status != 1 && HTTP_List_Count(c->sockets) < 2) {
        ConnDelete(c, status);
        return;
    }
    ConnEvent(c, 3);
    if (!Live(c) || !InList(c->sockets, s)) return;
    if (status == 1) {
        s->scktId = scktId;
        s->hasId = 1;
        ScktEvent(s, 1);
    } else {
        ScktDelete(s, status);
    }
}

void ConnectCb(std::uint32_t scktId, std::uint32_t status) {
    CM_Sckt* s = nullptr;
    HTTP_CM_Conn* c = FindBySocket(scktId, &s);
    if (!c) return;
    if (status != 1 && HTTP_List_Count(c->sockets) < 2) {
        ConnDelete(c, status);
        return;
    }
    c->status = status;
    // The socket moves before the connection does, so that a plain one can already carry a request
    // when newConn reaches the core.
    if (status == 1) ScktEvent(s, 2);
    else ScktDelete(s, status);
    if (Live(c)) ConnEvent(c, 4);
}

void SendCb(std::uint32_t scktId, std::uint32_t bytes, std::uint32_t status) {
    CM_Sckt* s = nullptr;
    if (FindBySocket(scktId, &s)) ScktSendCb(s, bytes, status);
}

void ReceiveCb(std::uint32_t scktId, std::uint8_t* data, std::uint32_t len, std::uint32_t status) {
    CM_TRACE("HTTP_CM::ReceiveCb: scktId = %X, len = %d, cbS = %X \n", static_cast<unsigned>(scktId),
             static_cast<int>(len), static_cast<unsigned>(status));
    CM_Sckt* s = nullptr;
    if (FindBySocket(scktId, &s)) ScktReceiveCb(s, data, len, status);
    else HTTP_Mem_Free(&data);
}

void SecureCb(std::uint32_t scktId, HTTP_NIF_SecInfo* info, std::uint32_t status) {
    CM_Sckt* s = nullptr;
    HTTP_CM_Conn* c = FindBySocket(scktId, &s);
    if (!c) {
        HTTP_NIF_SecInfo_Free(info);
        return;
    }
    if (status == 1) ScktEvent(s, 4);
    // The callback takes over info; without one it is freed here.
    if (c->cb && c->cb->secured) c->cb->secured(c, c->ctx, info, status);
    else HTTP_NIF_SecInfo_Free(info);
    // The secured callback has had the failing status, so the connection itself ends quietly with
    // 20. Live is asked first because the core may have closed it from the callback.
    if (status != 1 && Live(c)) ConnDelete(c, 20);
}

// Second step of the close begun in ScktDelete. It works from the descriptor alone, as the socket
// record has been freed by then.
void SecureCloseCb(std::uint32_t scktId, std::uint32_t) { HTTP_NIF_Close(scktId); }

void CloseCb(std::uint32_t scktId, std::uint32_t) {
    if (!g_mgr) return;
    void* key = reinterpret_cast<void*>(static_cast<std::uintptr_t>(scktId) + 1);
    Snapshot snap(g_mgr->links);
    for (unsigned i = 0; i < snap.count; ++i) {
        auto* l = static_cast<CM_NWL*>(snap[i]);
        if (!NwlLive(l) || ListRemove(l->closing, key) != 1) continue;
        // Event 3 has an effect in state 3. On an open link the last close just empties the list.
        if (HTTP_List_IsEmpty(l->closing)) NwlEvent(l, 3);
        return;
    }
}

// The secure session was ended from outside: event 5 drops that socket, the others get secureClose
// 0, and the connection ends with the reported status.
void SecureStatusCb(std::uint32_t scktId, std::uint32_t stat) {
    CM_Sckt* s = nullptr;
    HTTP_CM_Conn* c = FindBySocket(scktId, &s);
    if (!c) return;
    s->status = stat;
    ScktEvent(s, 5);
    for (HTTP_ListNode* x = c->sockets ? HTTP_List_Head(c->sockets) : nullptr; x; x = x->next) {
        static_cast<CM_Sckt*>(x->item)->secureClose = 0;
    }
    ConnDelete(c, stat);
}

// Entries are matched to the fields of HTTP_NIF_Callbacks by position. Several share a signature,
// such as ConnectCb and CloseCb, so a swap of those would still compile.
const HTTP_NIF_Callbacks kNifCallbacks = {NetworkLinkOpenCb, NetworkCloseOpenCb, GetHostByNameCb, NewSocketCb,
                                          ConnectCb,         SendCb,             ReceiveCb,       SecureCb,
                                          SecureCloseCb,     CloseCb,            NwlStatusCb,     SecureStatusCb};

void ClearList(HTTP_List*& list, void (*del)(void*, std::uint32_t), std::uint32_t stat) {
    if (!list) return;
    // The head is read anew on every round, since one deletion can take other items of the list
    // with it.
    while (HTTP_ListNode* n = HTTP_List_Head(list)) {
        void* item = n->item;
        // The delete function takes the item out; a node left behind goes here.
        del(item, stat);
        if (HTTP_List_Head(list) == n) ListRemove(list, item);
    }
    HTTP_List_Delete(list);
    // Null marks the list as gone; InList, ListAdd and ListRemove accept that.
    list = nullptr;
}

}  // namespace

// ---- Public operations ----

std::uint32_t HTTP_CM_Init(std::uint32_t options, const HTTP_CM_Callbacks* cbSet) {
    CM_TRACE("HTTP_CM_Init: options=%X, cbSet=%p \n", static_cast<unsigned>(options), static_cast<const void*>(cbSet));
    // A second call keeps the first options and callback set and returns 1.
    if (g_mgr) return 1;
    g_mgr = NewZeroed<ConnMgrObj>();
    if (!g_mgr) return 3;
    g_mgr->connections = HTTP_List_New();
    g_mgr->pending = HTTP_List_New();
    g_mgr->links = HTTP_List_New();
    g_mgr->options = options;
    // Kept by pointer, so the callback set must live as long as the manager.
    g_mgr->cb = cbSet;
    if (!g_mgr->connections || !g_mgr->pending || !g_mgr->links) {
        // Also fit for a half-made manager, as ClearList passes over a list that could not be
        // made.
        HTTP_CM_Destroy();
        return 3;
    }
    const std::uint32_t st = HTTP_NIF_Init(&kNifCallbacks);
    if (st != 1) {
        HTTP_CM_Destroy();
        return st;
    }
    return 1;
}

void HTTP_CM_Destroy() {
    if (!g_mgr) return;
    CM_TRACE("HTTP_CM_Destroy \n");
    // Links go first and take their connections with them; 28 frees them without waiting for
    // closes. The two walks that follow end what is left.
    ClearList(g_mgr->links, [](void* l, std::uint32_t s) { NwlDelete(static_cast<CM_NWL*>(l), s); }, 28);
    ClearList(g_mgr->connections, [](void* c, std::uint32_t s) { ConnDelete(static_cast<HTTP_CM_Conn*>(c), s); },
              28);
    ClearList(g_mgr->pending, [](void* c, std::uint32_t s) { ConnDelete(static_cast<HTTP_CM_Conn*>(c), s); }, 20);
    HTTP_NIF_Done();
    HTTP_Mem_Free(&g_mgr);
}

// Asks whether a connection to this host's address exists already; the answer comes through
// getConn. A secure request, or a context without a usable link, gets null there before this call
// returns.
std::uint32_t HTTP_CM_GetConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure) {
    CM_TRACE("HTTP_CM_GetConnection: ctx=%p, appCtx=%p, host=%s, port=%d, sec=%d \n", ctx, appCtx,
             host ? host : "", port, secure);
    if (!g_mgr) return 0;
    CM_NWL* l = secure ? nullptr : LinkOf(appCtx);
    if (!l) {
        if (g_mgr->cb && g_mgr->cb->getConn) g_mgr->cb->getConn(nullptr, ctx, appCtx);
        return 1;
    }
    HTTP_CM_Conn* c = ConnNew(ctx, appCtx, host, port, secure, l, 1);
    if (!c) return 3;
    // Listed so that GetHostByNameCb finds the lookup live. The connection limit does not hold for
    // it.
    const std::uint32_t st = ListAdd(g_mgr->connections, c);
    if (st != 1) {
        ConnDelete(c, 20);
        return st;
    }
    if (l->state == 2) {
        ConnEvent(c, 1);
    }
    return 1;
}

// Starts a connection, or queues it when the places are taken. 1 stands for both, and newConn
// brings the outcome. With both contexts null it tries instead to start the oldest waiting
// connection.
std::uint32_t HTTP_CM_NewConnection(void* ctx, void* appCtx, const char* host, std::uint16_t port,
                                    std::uint8_t secure, HttpConnSettings* settings) {
    CM_TRACE("HTTP_CM_NewConnection: appCtx=%p, Host=%s, Port=%d, sec=%d, set=%p \n", appCtx, host ? host : "",
             port, secure, static_cast<void*>(settings));
    if (!g_mgr) return 0;
    if (!ctx && !appCtx) {
        if (!g_mgr->pending || HTTP_List_IsEmpty(g_mgr->pending)) return 1;
        // Never a sixth: the waiting connection takes a free or an idle place only.
        if (CountedConnections() >= HTTP_CM_MAX_CONNECTIONS) {
            // Keeps ConnDelete from filling the freed place by itself, as the connection taken
            // from the queue below is to have it.
            g_placeTaken = true;
            const bool room = EvictIdleConnection();
            g_placeTaken = false;
            if (!room) return 1;
        }
        HTTP_ListNode* n = HTTP_List_RemoveHead(g_mgr->pending);
        auto* c = static_cast<HTTP_CM_Conn*>(n->item);
        HTTP_List_DeleteNode(n);
        const std::uint32_t st = ListAdd(g_mgr->connections, c);
        if (st != 1) {
            ConnDelete(c, 20);
            return st;
        }
        StartConn(c);
        return 1;
    }
    // The connections of one context share a link. The first makes it from settings; when a link
    // is there already, settings go unused.
    CM_NWL* l = LinkOf(appCtx);
    CM_NWL* made = nullptr;
    if (!l) {
        std::uint32_t st = 1;
        made = l = NwlNew(appCtx, settings, &st);
        if (!l) return st;
    }
    HTTP_CM_Conn* c = ConnNew(ctx, appCtx, host, port, secure, l, 0);
    if (!c) {
        // A link that was there before may serve other connections, so just the one made in this
        // call is undone.
        if (made) NwlDelete(made, 20);
        return 3;
    }
    std::uint32_t st;
    bool room = CountedConnections() < HTTP_CM_MAX_CONNECTIONS;
    if (!room) {
        g_placeTaken = true;
        room = EvictIdleConnection();
        g_placeTaken = false;
    }
    if (room) {
        st = ListAdd(g_mgr->connections, c);
        if (st == 1) {
            StartConn(c);
            return 1;
        }
    } else {
        // The list is null after HTTP_CM_FreePendingConnList and is made again here.
        if (!g_mgr->pending) g_mgr->pending = HTTP_List_New();
        st = ListAdd(g_mgr->pending, c);
        if (st == 1) return 1;
    }
    // Ended with the quiet status, since the caller learns of the failure from the result.
    ConnDelete(c, 20);
    if (made && NwlLive(made)) NwlDelete(made, 20);
    return st;
}

// Turns a ready connection into a secure one to a host behind its peer. It must have one socket
// with nothing on it; otherwise the result is 0. 1 means that the lookup has begun. ConnEvent then
// starts the handshake, and its outcome comes through secured with cCtx.
std::uint32_t HTTP_CM_Secure(HTTP_CM_Conn* conn, const char* host, std::uint16_t port, void* cCtx) {
    if (!Live(conn)) return 5;
    if (conn->state != 5) return 0;
    conn->secure = 1;
    if (HTTP_List_Count(conn->sockets) != 1) return 0;
    auto* s = static_cast<CM_Sckt*>(HTTP_List_Head(conn->sockets)->item);
    if (FirstTrans(s)) return 0;
    conn->ctx = cCtx;
    HTTP_Mem_Free(&conn->targetHost);
    conn->targetHost = HTTP_Str_Dup(host ? host : "");
    if (!conn->targetHost) return 3;
    conn->targetPort = port;
    conn->newSockets = 0;
    return HTTP_NIF_GetHostByName(conn->targetHost, conn->link ? conn->link->lRef : nullptr, conn);
}

std::uint32_t HTTP_CM_SetAttributes(HTTP_CM_Conn* conn, std::uint32_t attr) {
    if (!Live(conn)) return 5;
    // 0 turns both off, 1 turns both on, and 2 turns reuse on and leaves pipelining as it was.
    // Other values change nothing and still return 1.
    if (attr == 0) conn->persistent = conn->pipelining = 0;
    else if (attr == 1) conn->persistent = conn->pipelining = 1;
    else if (attr == 2) conn->persistent = 1;
    return 1;
}

std::uint32_t HTTP_CM_CloseConnection(HTTP_CM_Conn* conn, std::uint8_t graceful) {
    CM_TRACE("HTTP_CM_CloseConnection: conn=%p \n", static_cast<void*>(conn));
    // Null counts as closed already, while a pointer that is not live gives 5.
    if (!conn) return 1;
    if (!Live(conn)) return 5;
    for (HTTP_ListNode* x = HTTP_List_Head(conn->sockets); x; x = x->next) {
        static_cast<CM_Sckt*>(x->item)->secureClose = graceful;
    }
    // Status 1 is not a silent one: for a ready connection connClosed still reaches the core.
    ConnDelete(conn, 1);
    return 1;
}

std::uint32_t HTTP_CM_CloseConnsByAppCtx(void* appCtx) {
    CM_TRACE("HTTP_CM_CloseConnsByAppCtx: appCtx=%p \n", appCtx);
    if (!g_mgr) return 1;
    // With a usable link closeConnsDone comes later, when the link has closed; without one it
    // comes before this call returns.
    if (CM_NWL* l = LinkOf(appCtx)) {
        l->closeDone = g_mgr->cb ? g_mgr->cb->closeConnsDone : nullptr;
        NwlDelete(l, 8);
    } else if (g_mgr->cb && g_mgr->cb->closeConnsDone) {
        g_mgr->cb->closeConnsDone(appCtx, 1);
    }
    return 1;
}

std::uint32_t HTTP_CM_Request(HTTP_CM_Conn* conn, void* trId, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t cont, const std::uint8_t* pl) {
    CM_TRACE("HTTP_CM_Request: conn=%p, trId=%p, len=%d cont=%d pl=%d\n", static_cast<void*>(conn), trId,
             static_cast<int>(length), cont, pl ? *pl : 0);
    // The data is copied, so the caller may reuse its buffer after the call. A request without
    // bytes still gets an allocation of one byte.
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(length ? length : 1));
    if (!copy) return 3;
    if (length) std::memcpy(copy, data, length);
    if (!Live(conn)) {
        HTTP_Mem_Free(&copy);
        return 5;
    }
    const std::uint8_t pipelining = pl && *pl ? 1 : 0;
    conn->lastUse = static_cast<std::uint32_t>(HTTP_Time_Now());
    conn->useOrder = ++g_useCounter;
    CM_Trans* t = nullptr;
    bool queued = false;
    // An id already known on this connection means a further part of a request that was begun with
    // cont set.
    if (FindByTrans(trId, &t, &queued) == conn && t) {
        TransSetRequest(t, copy, length, cont, pipelining);
        t->whole = 0;  // a later part: the earlier ones are gone
        if (queued) return 1;
        return ScktSendTrans(t->scktOwner, t);
    }
    t = TransNew(trId, conn->cb);
    if (!t) {
        HTTP_Mem_Free(&copy);
        return 3;
    }
    TransSetRequest(t, copy, length, cont, pipelining);
    t->whole = cont ? 0 : 1;
    // Before state 5 there is no socket to choose, so the transaction waits in the queue for the
    // first one that becomes ready.
    if (conn->state == 5) {
        CM_Sckt* s = nullptr;
        const std::uint32_t r = DispatchTrans(conn, t, &s);
        if (r == 1) return ScktSendTrans(s, t);
        if (r != 25) {
            t->cb = nullptr;  // refused: the caller learns it from the result
            TransDelete(t, r);
            return r;
        }
        CM_TRACE("HTTP_CM_Conn::DispatchTrans: res=pendQ, conn=%p, tr=%p \n", static_cast<void*>(conn),
                 static_cast<void*>(t));
    } else {
        CM_TRACE("HTTP_CM_Conn_TransSend: pendQ, conn=%p, tr=%p \n", static_cast<void*>(conn), static_cast<void*>(t));
    }
    if (ListAdd(conn->pending, t) != 1) {
        t->cb = nullptr;
        TransDelete(t, 3);
        return 3;
    }
    t->connOwner = conn;
    return 1;
}

std::uint32_t HTTP_CM_Receive(void* trId, std::uint32_t length) {
    CM_Trans* t = nullptr;
    bool queued = false;
    if (!FindByTrans(trId, &t, &queued)) return 21;
    // Still queued: the wish and its length are kept, and ScktSendCb starts the receive once the
    // request is out.
    if (queued) {
        t->recvAsked = 1;
        t->lastLength = length;
        return 1;
    }
    return ScktRecvTrans(t->scktOwner, t, length);
}

// Ends a transaction the core has finished with and gives its socket to the next one on it or to a
// queued one. nextTrId receives the id now at the front of the socket, or null. One still in the
// queue is refused with 0, an unknown id with 21.
std::uint32_t HTTP_CM_TransactionDone(void* trId, void** nextTrId) {
    CM_TRACE("HTTP_CM_TransactionDone: trId=%p \n", trId);
    CM_Trans* t = nullptr;
    bool queued = false;
    HTTP_CM_Conn* c = FindByTrans(trId, &t, &queued);
    if (!c) return 21;
    if (queued) return 0;
    CM_Sckt* s = t->scktOwner;
    if (c->persistent) {
        TransDelete(t, 20);
        CM_Trans* next = FirstTrans(s);
        if (nextTrId) *nextTrId = next ? next->trId : nullptr;
        if (next) {
            // This receive was held back while the other response was due, so nobody else would
            // start it now.
            if (next->recvAsked && (next->state == 4 || next->state == 6)) TransRecv(next);
        } else if (!s->closing) {
            ReadyToSend(c, s);
        } else {
            ScktDelete(s, 20);
        }
    } else {
        // Without reuse the socket goes and takes the transaction with it.
        ScktDelete(s, 20);
    }
    if (!Live(c)) return 1;
    // The queue is walked from its oldest transaction until one can go.
    Snapshot snap(c->pending);
    for (unsigned i = 0; i < snap.count; ++i) {
        auto* q = static_cast<CM_Trans*>(snap[i]);
        // Sending may call the core, which can end other transactions or the connection, so both
        // are looked up before use.
        if (!Live(c) || !InList(c->pending, q)) continue;
        CM_Sckt* to = nullptr;
        const std::uint32_t r = DispatchTrans(c, q, &to);
        if (r == 1) {
            ScktSendTrans(to, q);
            // One transaction sent is enough. Result 25 leaves the transaction where it is, and
            // the walk tries the next.
            break;
        }
    }
    if (Live(c)) YieldIfWaiting(c);
    return 1;
}

namespace {

// A request whose method may be sent twice with the effect of once
// (RFC 9110's idempotent methods), read from its held request line.
bool Idempotent(const CM_Trans* t) {
    // The space after the name matters: it stops a longer method with the same beginning from
    // matching. For "PUT " a request needs at least 4 bytes, which is tested before the compare so
    // that it does not read past the end.
    static const char* const kMethods[] = {"GET ", "HEAD ", "OPTIONS ", "TRACE ", "PUT ", "DELETE "};
    if (!t->request) return false;
    for (const char* m : kMethods) {
        const std::size_t n = std::strlen(m);
        if (t->requestLength >= n && std::memcmp(t->request, m, n) == 0) return true;
    }
    return false;
}

// A transaction that was on the socket of a cancelled one, which took the
// socket with it: sent again on a new socket where its method allows it (held
// whole, no answer yet), else ended at once with the socket's status, told to
// the core whatever its state (its answer would never come).
void AfterCancelledNeighbour(HTTP_CM_Conn* c, CM_Trans* t) {
    if (t->whole && !t->resent && !t->receivedAny && Idempotent(t) && Live(c)) {
        // Sent whole, the request has been reported to the core, so it starts again in state 7.
        // Otherwise it returns to state 1 and is reported when its send completes.
        if (SentWhole(t)) {
            Resend(c, t);
        } else {
            t->sent = 0;
            t->state = 1;
            Redispatch(c, t, true);
        }
        return;
    }
    // In states 3, 4 and 6 event 5 reports nothing; state 5 makes it call the response callback
    // with status 8.
    if (t->state == 3 || t->state == 4 || t->state == 6) t->state = 5;  // the core awaits its answer
    TransDelete(t, 8);
}

}  // namespace

// A queued transaction just ends with 8. One on a socket takes the socket with it, since a request
// already on its way can be given up in no other manner here.
std::uint32_t HTTP_CM_TransCancel(void* trId) {
    CM_TRACE("HTTP_CM_TransCancel: trId=%p \n", trId);
    CM_Trans* t = nullptr;
    bool queued = false;
    HTTP_CM_Conn* c = FindByTrans(trId, &t, &queued);
    if (!c) return 21;
    if (queued) {
        TransDelete(t, 8);
    } else {
        // The others on the socket (pipelined with it) are not cancelled:
        // taken off before the socket goes.
        CM_Sckt* s = t->scktOwner;
        HTTP_List* others = HTTP_List_Count(s->trans) > 1 ? HTTP_List_New() : nullptr;
        if (others) {
            Snapshot on(s->trans);
            for (unsigned i = 0; i < on.count; ++i) {
                auto* o = static_cast<CM_Trans*>(on[i]);
                // When the second list or a node cannot be had, the neighbours stay on the socket
                // and end with 8 together with it.
                if (o != t && ListAdd(others, o) == 1) TransDetach(o);
            }
        }
        ScktDelete(s, 8);
        while (HTTP_ListNode* n = others ? HTTP_List_RemoveHead(others) : nullptr) {
            auto* o = static_cast<CM_Trans*>(n->item);
            HTTP_List_DeleteNode(n);
            AfterCancelledNeighbour(c, o);
        }
        if (others) HTTP_List_Delete(others);
    }
    if (Live(c)) YieldIfWaiting(c);
    return 1;
}

// True when no connection waits for a place, and also while there is no manager.
bool HTTP_CM_IsPendingConnection() { return !g_mgr || !g_mgr->pending || HTTP_List_IsEmpty(g_mgr->pending); }

// Ends the waiting connections quietly and leaves the list null until HTTP_CM_NewConnection needs
// it again.
void HTTP_CM_FreePendingConnList() {
    if (!g_mgr) return;
    ClearList(g_mgr->pending, [](void* c, std::uint32_t s) { ConnDelete(static_cast<HTTP_CM_Conn*>(c), s); }, 20);
}

// Lookups are counted apart because they share the list with connections but take no place.
// Without a manager the counts are zero.
HTTP_CM_Census HTTP_CM_GetCensus() {
    HTTP_CM_Census r{};
    if (!g_mgr) return r;
    for (HTTP_ListNode* x = HTTP_List_Head(g_mgr->connections); x; x = x->next) {
        if (static_cast<HTTP_CM_Conn*>(x->item)->lookupOnly) ++r.lookups;
        else ++r.connections;
    }
    r.pending = g_mgr->pending ? HTTP_List_Count(g_mgr->pending) : 0;
    r.links = HTTP_List_Count(g_mgr->links);
    return r;
}

// A pointer that is not live gives 0, the same as a connection without live sockets.
unsigned HTTP_CM_Conn_LiveSockets(const HTTP_CM_Conn* conn) { return Live(conn) ? LiveSockets(conn) : 0; }
std::uint32_t HTTP_CM_Conn_State(const HTTP_CM_Conn* conn) { return Live(conn) ? conn->state : 0; }
