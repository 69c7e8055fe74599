#include "wim_simdeleg.h"

#include <cstring>

#include "SimTrace.h"
#include "wimi_wm_card.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "wim_pemba.h"

namespace {

// Traces of the delegate: 0xD4 << 16 | state << 8 | step.
constexpr std::uint32_t kTrace = 0xD40000;
enum : std::uint8_t { kTraceEvent = 1, kTraceState = 2, kTraceSend = 3, kTraceDrop = 4 };

// Services and statuses of the card reader.
constexpr std::uint8_t kServiceApdu = 0x4F;
constexpr std::uint8_t kServiceOpen = 0x51;
constexpr std::uint8_t kStatusOk = 0x3D;
constexpr std::uint8_t kStatusWaitCard = 0xFB;
constexpr std::uint8_t kStatusNoCard = 0x40;

struct WimSimDelegObject {
    ConnLayer cl;
    void* client;
    WimiEvent* head;  // events not handled yet, oldest first
    WimiEvent* tail;
    std::uint8_t readerId;
    std::uint8_t state;
    std::uint8_t idle;
};

const std::uint16_t kIndications[] = {0xFFFF, WIM_CARDREAD_USABLE_KEY, WIM_CARDREAD_GONE_KEY, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

WimSimDelegObject* Self(void* o) { return static_cast<WimSimDelegObject*>(o); }

void Trace(const WimSimDelegObject* d, std::uint8_t step) {
    mon_trace_id(kTrace | static_cast<std::uint32_t>(d->state) << 8 | step);
}

void Report(WimSimDelegObject* d, std::uint16_t id, OocWord a2 = 0, OocWord a3 = 0) {
    if (d->client) ooc_send(d->client, id, ooc_ptr(d), a2, a3);
}

std::uint16_t SlotOf(const WimiEvent* e) { return static_cast<std::uint16_t>(e->a2 >> 16); }

// What an event carries goes with it: the APDU of a send, the payload of a
// message.
void FreeEvent(WimiEvent* e) {
    if (!e) return;
    if (e->id == WIM_SIM_DELEG_SEND) wim_pemba_free(reinterpret_cast<void*>(e->a3));
    if (e->id == CL_MESSAGE_IN) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(e->a2));
    wim_pemba_free(e);
}

void Drop(WimSimDelegObject* d, WimiEvent* e) {
    Trace(d, kTraceDrop);
    FreeEvent(e);
}

// A send answered at once with code 1; other events dropped.
void Reject(WimSimDelegObject* d, WimiEvent* e) {
    if (e->id == WIM_SIM_DELEG_SEND) {
        const OocWord slot = SlotOf(e);
        FreeEvent(e);
        Report(d, WIM_SIM_DELEG_DATA, slot << 16, WIM_SIM_DELEG_CODE_REFUSED);
        return;
    }
    Drop(d, e);
}

// The event, the queue and the registration go, the client hears 0x6220,
// then the object goes. Nothing of it is touched afterwards.
void Close(WimSimDelegObject* d, WimiEvent* e) {
    FreeEvent(e);
    while (WimiEvent* q = d->head) {
        d->head = q->next;
        FreeEvent(q);
    }
    d->tail = nullptr;
    if (d->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    Report(d, WIM_SIM_DELEG_CLOSED);
    ooc_send0(d, OOC_DELETE);
}

void SendOpen(WimSimDelegObject* d) {
    std::uint8_t* m = CM_KMFMes_Alloc(9);
    if (!m) return;
    std::memset(m, 0, 9);
    m[1] = WIM_CARDREAD_REQ;
    m[2] = kServiceOpen;
    m[3] = d->readerId;
    Trace(d, kTraceSend);
    if (CM_ComMgr_SendToResource(WIM_CARDREAD_RESOURCE, d, m) != 0)
        SimDebugPrintf("WIMSimDeleg: no card reader for the open");
}

// The APDU as one request; its buffer is freed after copying. False when no
// message could be had (the client then hears code 1).
bool SendApdu(WimSimDelegObject* d, WimiEvent* e) {
    const auto slot = static_cast<std::uint8_t>(SlotOf(e));
    const auto length = static_cast<std::uint16_t>(e->a2);
    auto* apdu = reinterpret_cast<std::uint8_t*>(e->a3);
    std::uint8_t* m = CM_KMFMes_Alloc(length + 9u);
    if (!m) return false;
    std::memset(m, 0, length + 9u);
    m[0] = slot;
    m[1] = WIM_CARDREAD_REQ;
    m[2] = kServiceApdu;
    m[3] = d->readerId;
    m[4] = 1;
    m[6] = static_cast<std::uint8_t>(length >> 8);
    m[7] = static_cast<std::uint8_t>(length);
    if (apdu && length) std::memcpy(m + 8, apdu, length);
    Trace(d, kTraceSend);
    if (CM_ComMgr_SendToResource(WIM_CARDREAD_RESOURCE, d, m) != 0)
        SimDebugPrintf("WIMSimDeleg: no card reader for an APDU");
    return true;
}

// ---- Messages of the card reader ----

enum class Msg { Other, OpenAnswer, ApduAnswer, Usable, Gone };

struct Incoming {
    Msg kind = Msg::Other;
    std::uint8_t transaction = 0;
    std::uint8_t status = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
};

bool In(std::uint8_t v, std::initializer_list<std::uint8_t> set) {
    for (std::uint8_t s : set)
        if (v == s) return true;
    return false;
}

Incoming Classify(const WimiEvent* e) {
    Incoming in;
    if (e->id != CL_MESSAGE_IN) return in;
    const auto* p = reinterpret_cast<const std::uint8_t*>(e->a2);
    const auto key = static_cast<std::uint16_t>(e->a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (n < 4) return in;
    in.payload = p;
    in.length = n;
    in.transaction = p[0];
    in.status = p[3];
    switch (key) {
        case WIM_CARDREAD_ANSWER_KEY:
            if (p[2] == kServiceOpen) in.kind = Msg::OpenAnswer;
            if (p[2] == kServiceApdu) in.kind = Msg::ApduAnswer;
            break;
        case WIM_CARDREAD_USABLE_KEY:
            if (p[2] == 5 && p[3] == 11) in.kind = Msg::Usable;
            break;
        case WIM_CARDREAD_GONE_KEY:
            if (p[2] == 5 && In(p[3], {4, 5, 6, 7, 9, 10, 12})) in.kind = Msg::Gone;
            break;
        default:
            break;
    }
    return in;
}

std::uint8_t FailureCode(std::uint8_t status) {
    if (In(status, {0x0F, 0x3E, 0x41})) return WIM_SIM_DELEG_CODE_REFUSED;
    if (In(status, {0x0E, 0x40})) return WIM_SIM_DELEG_CODE_NO_CARD;
    return WIM_SIM_DELEG_CODE_FAILED;
}

// The reader's answer to the client: the response (a buffer of its own)
// with 0x3D, else a failure code.
void Deliver(WimSimDelegObject* d, const Incoming& in) {
    const OocWord slot = in.transaction;
    if (in.status != kStatusOk) {
        Report(d, WIM_SIM_DELEG_DATA, slot << 16, FailureCode(in.status));
        return;
    }
    const std::uint16_t length =
        in.length >= 6 ? static_cast<std::uint16_t>(in.payload[4] << 8 | in.payload[5]) : 0;
    if (length == 0 || in.length < 6u + length) {
        // No response, or a response longer than the message: nothing to hand
        // on as data.
        SimDebugPrintf("WIMSimDeleg: answer of %u bytes announces %u response bytes", in.length, length);
        Report(d, WIM_SIM_DELEG_DATA, slot << 16, WIM_SIM_DELEG_CODE_FAILED);
        return;
    }
    auto* buffer = static_cast<std::uint8_t*>(wim_pemba_malloc(length));
    if (!buffer) {
        Report(d, WIM_SIM_DELEG_DATA, slot << 16, WIM_SIM_DELEG_CODE_REFUSED);
        return;
    }
    std::memcpy(buffer, in.payload + 6, length);
    Report(d, WIM_SIM_DELEG_DATA, slot << 16 | length, ooc_ptr(buffer));
}

// ---- The state machine ----

// Handles one event in the current state; true when the delegate is gone.
bool Handle(WimSimDelegObject* d, WimiEvent* e) {
    if (d->state == WIM_SIM_NEW) d->state = WIM_SIM_CLOSED;
    Trace(d, kTraceEvent);
    const Incoming in = Classify(e);
    const std::uint16_t id = e->id;
    const bool close = id == WIM_SIM_DELEG_CLOSE;
    const bool send = id == WIM_SIM_DELEG_SEND;
    // The indications that most states share.
    auto usable = [&] {
        FreeEvent(e);
        d->state = WIM_SIM_OPEN;
        Report(d, WIM_SIM_DELEG_CHANNEL, WIM_SIM_DELEG_USABLE);
        return false;
    };
    auto gone = [&] {
        FreeEvent(e);
        d->state = WIM_SIM_NO_CARD;
        Report(d, WIM_SIM_DELEG_CHANNEL, WIM_SIM_DELEG_CARD_GONE);
        return false;
    };
    switch (d->state) {
        case WIM_SIM_CLOSED:
            if (id == WIM_SIM_DELEG_OPEN) {
                FreeEvent(e);
                d->state = WIM_SIM_OPENING;
                SendOpen(d);
                return false;
            }
            if (close) {
                Close(d, e);
                return true;
            }
            Drop(d, e);
            return false;
        case WIM_SIM_OPENING:
            if (in.kind == Msg::OpenAnswer) {
                FreeEvent(e);
                if (in.status == kStatusOk) {
                    d->state = WIM_SIM_OPEN;
                    Report(d, WIM_SIM_DELEG_CHANNEL, WIM_SIM_DELEG_USABLE);
                } else if (in.status == kStatusWaitCard) {
                    d->state = WIM_SIM_WAITING_CARD;
                } else {
                    d->state = WIM_SIM_NO_CARD;
                    Report(d, WIM_SIM_DELEG_LOST);
                }
                return false;
            }
            if (close) {
                FreeEvent(e);
                d->state = WIM_SIM_CLOSING_OPENING;
                Report(d, WIM_SIM_DELEG_LOST);
                return false;
            }
            Drop(d, e);
            return false;
        case WIM_SIM_WAITING_CARD:
            if (in.kind == Msg::Usable) return usable();
            if (in.kind == Msg::Gone) {
                FreeEvent(e);
                d->state = WIM_SIM_NO_CARD;
                Report(d, WIM_SIM_DELEG_LOST);
                return false;
            }
            if (close) {
                Close(d, e);
                return true;
            }
            Drop(d, e);
            return false;
        case WIM_SIM_NO_CARD:
            if (in.kind == Msg::Usable) return usable();
            if (send) {
                const OocWord slot = SlotOf(e);
                FreeEvent(e);
                Report(d, WIM_SIM_DELEG_DATA, slot << 16, WIM_SIM_DELEG_CODE_NO_CARD);
                return false;
            }
            if (close) {
                Close(d, e);
                return true;
            }
            Drop(d, e);
            return false;
        case WIM_SIM_OPEN:
            if (send) {
                const OocWord slot = SlotOf(e);
                const bool sent = SendApdu(d, e);
                FreeEvent(e);
                if (sent)
                    d->state = WIM_SIM_APDU_SENT;
                else
                    Report(d, WIM_SIM_DELEG_DATA, slot << 16, WIM_SIM_DELEG_CODE_REFUSED);
                return false;
            }
            if (in.kind == Msg::Usable) return usable();
            if (in.kind == Msg::Gone) return gone();
            if (close) {
                Close(d, e);
                return true;
            }
            Reject(d, e);
            return false;
        case WIM_SIM_APDU_SENT:
            if (in.kind == Msg::ApduAnswer || (in.kind == Msg::OpenAnswer && in.status == kStatusNoCard)) {
                // An open answer of 0x40 says the card is gone; every APDU
                // answer ends the exchange (one the reader does not name
                // among its results is delivered as a failure, so the core
                // never waits for an answer that has come).
                d->state = in.kind == Msg::OpenAnswer ? WIM_SIM_NO_CARD : WIM_SIM_OPEN;
                Deliver(d, in);
                FreeEvent(e);
                return false;
            }
            if (in.kind == Msg::Usable) return usable();
            if (in.kind == Msg::Gone) return gone();
            if (close) {
                FreeEvent(e);
                d->state = WIM_SIM_CLOSING_APDU;
                return false;
            }
            Reject(d, e);
            return false;
        case WIM_SIM_CLOSING_OPENING:
            // The reader's answer to what is outstanding (the open) ends it.
            if (in.kind == Msg::OpenAnswer || in.kind == Msg::ApduAnswer) {
                Report(d, WIM_SIM_DELEG_LOST);
                Close(d, e);
                return true;
            }
            Reject(d, e);
            return false;
        case WIM_SIM_CLOSING_APDU:
            if (in.kind == Msg::OpenAnswer || in.kind == Msg::ApduAnswer) {
                Deliver(d, in);
                Close(d, e);
                return true;
            }
            Drop(d, e);
            return false;
        default:
            Drop(d, e);
            return false;
    }
}

// Queues the event and, when the machine rests, runs the queue to its end.
// An event that comes while the machine runs (a client's answer to a
// report) waits its turn, so no handler runs inside another.
void Take(WimSimDelegObject* d, WimiEvent* e) {
    e->next = nullptr;
    if (d->tail)
        d->tail->next = e;
    else
        d->head = e;
    d->tail = e;
    if (!d->idle) return;
    d->idle = 0;
    while (WimiEvent* next = d->head) {
        d->head = next->next;
        if (!d->head) d->tail = nullptr;
        if (Handle(d, next)) return;
    }
    d->idle = 1;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

OocWord Open(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    WimSimDelegObject* d = Self(o);
    WimiEvent* e = wimi_event_new(id, 0, 0, 0);
    if (!e) {
        Report(d, WIM_SIM_DELEG_LOST);
        return 0;
    }
    Take(d, e);
    return 0;
}

OocWord CloseEvent(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    WimSimDelegObject* d = Self(o);
    WimiEvent* e = wimi_event_new(id, 0, 0, 0);
    if (!e) {
        if (d->idle) Close(d, nullptr);
        return 0;
    }
    Take(d, e);
    return 0;
}

OocWord SendEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WimSimDelegObject* d = Self(o);
    WimiEvent* e = wimi_event_new(id, a1, a2, a3);
    if (!e) {
        wim_pemba_free(reinterpret_cast<void*>(a3));
        Report(d, WIM_SIM_DELEG_DATA, (a2 >> 16) << 16, WIM_SIM_DELEG_CODE_REFUSED);
        return 0;
    }
    Take(d, e);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    WimSimDelegObject* d = Self(o);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key != WIM_CARDREAD_ANSWER_KEY && key != WIM_CARDREAD_USABLE_KEY && key != WIM_CARDREAD_GONE_KEY) {
        SimDebugPrintf("WIMSimDeleg: message 0x%04x ignored", key);
        CM_KMFMes_Free(payload);
        return 0;
    }
    // An indication belongs to the communication manager while it is handed
    // to its subscribers; a queued event keeps a copy of its own.
    std::uint8_t* own = CM_KMFMes_Keep(payload);
    if (!own) return 0;
    WimiEvent* e = wimi_event_new(id, a1, ooc_ptr(own), a3);
    if (!e) {
        CM_KMFMes_Free(own);
        return 0;
    }
    Take(d, e);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn},
                            {WIM_SIM_DELEG_SEND, SendEvent},
                            {OOC_CONSTRUCT, Construct},
                            {WIM_SIM_DELEG_OPEN, Open},
                            {WIM_SIM_DELEG_CLOSE, CloseEvent},
                            {0, nullptr}};

}  // namespace

const OocClass WIMSimDeleg_Class = {&WIMSimDeleg_Class, &ConnLayer_Class, kEvents, 5, sizeof(WimSimDelegObject),
                                    "WIMSimDeleg"};

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WIMSimDeleg_Class, o, id, a1, a2, a3);
    WimSimDelegObject* d = Self(o);
    d->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->client = reinterpret_cast<void*>(a2);
    d->readerId = static_cast<std::uint8_t>(a3);
    d->head = d->tail = nullptr;
    d->state = WIM_SIM_NEW;
    d->idle = 1;
    return ooc_ptr(o);
}

}  // namespace

void* wim_sim_deleg_create(void* client, std::uint8_t readerId) {
    void* d = ooc_new(&WIMSimDeleg_Class, nullptr, ooc_ptr(client), readerId);
    if (!d) return nullptr;
    // Outside a task with a communication manager (the server's tests) it
    // stays unregistered: no reader can answer it there.
    if (!CM_ComMgr_Instance() || CM_ComMgr_Register(d, 0, 0) == 0)
        SimDebugPrintf("WIMSimDeleg: not registered, no card reader answers");
    if (Self(d)->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) {
        CM_ComMgr_SetSubscriptions(d, kSubscriptions);
        CM_ComMgr_SetReady(d);
    }
    return d;
}

std::uint8_t wim_sim_deleg_state(const void* delegate) {
    return delegate ? static_cast<const WimSimDelegObject*>(delegate)->state : 0;
}
