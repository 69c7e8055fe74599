// Memory reservations: PB_MEMORY_RESERVE_REQ, PB_MEMORY_RELEASE_REQ and the
// reservation timer's PB_RESERVE_TIMER_REQ. The three handlers are
// persistent: while one waits for its memory, further requests of its key
// reach the same object, which queues them and serves them in order.
#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_permem.h"
#include "pb_server.h"

namespace {

constexpr std::uint16_t kReserveKey = PB_RESOURCE << 8 | PB_MEMORY_RESERVE_REQ;
constexpr std::uint16_t kReleaseKey = PB_RESOURCE << 8 | PB_MEMORY_RELEASE_REQ;
constexpr std::uint16_t kTimerKey = PB_RESOURCE << 8 | PB_RESERVE_TIMER_REQ;

constexpr std::int16_t kTake = 4, kBracket = 5, kAnswer = 6;

// One request taken by the reserve or release handler.
struct Request {
    void* proxy;  // a kept reference of the sender, or null
    std::uint16_t requester;
    std::uint8_t tid;
    std::uint8_t memory;
    std::uint8_t parsed;
    std::uint8_t has_key;
    std::uint8_t key_sb[8];
};

struct ReserveHandler {
    PbHandler base;
    SbcListNode* queue;  // of Request, in arrival order
    Request* current;
    PbLogicalMemory* memory;
    std::uint8_t status;
};

// Parses the message being handled into a new queued request.
void Take(ReserveHandler* h) {
    IHandler* ih = &h->base.base;
    if (!ih->message) return;
    auto* r = static_cast<Request*>(os_block_alloc(sizeof(Request)));
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    r->proxy = pb_handler_take_sender(ih);
    r->requester = pb_requester_get(ih->sender);
    r->tid = ih->message[PB_HDR_TRANSACTION];
    if (kmf_msg_node* tree = pb_request_parse(ih->message)) {
        r->parsed = 1;
        r->memory = tree->header[PB_HDR_MEMORY];
        if (kmf_sb_node* sb = kmf_sb_find(tree, PB_SB_RESERVATION_KEY, nullptr)) {
            r->has_key = 1;
            std::memcpy(r->key_sb, kmf_sb_bytes(sb), sizeof r->key_sb);
        }
        kmf_msg_node_free(tree);
    }
    if (!sbc_list_append(&h->queue, r)) {
        pb_proxy_release(r->proxy);
        os_block_dealloc(r);
    }
}

void RequestDrop(Request* r) {
    if (!r) return;
    pb_proxy_release(r->proxy);
    os_block_dealloc(r);
}

bool Next(ReserveHandler* h) {
    h->current = static_cast<Request*>(sbc_list_remove(&h->queue, SBC_MATCH_FIRST, nullptr));
    h->memory = nullptr;
    h->status = PB_STATUS_OK;
    return h->current != nullptr;
}

bool KeyPasses(const PbLogicalMemory* m, const Request* r) {
    return r->has_key && m->reservation_key != 0 && pb_get16(r->key_sb + PB_RKEY_KEY) == m->reservation_key;
}

// The readiness lookup: the memory by id without acquiring; 1 when its
// access state is 0..250, 0x27 when it is not initialised.
std::uint8_t Readiness(std::uint8_t id, PbLogicalMemory** m) {
    const std::uint8_t status = pb_mem_by_id(id, PB_ACCESS_NONE_5, false, m);
    if (status != PB_STATUS_OK) return status;
    return (*m)->access <= PB_ACCESS_EXCLUSIVE ? PB_STATUS_OK : PB_STATUS_NOT_INITIALISED;
}

// After a release: the timer follows the first memory still reserved by its
// owner, else the first other reservation, else it stops.
void TimerFollow() {
    PbServerData* d = pb_server_data();
    if (d->timer_owner == 0) return;
    std::uint16_t other = 0;
    PbLogicalMemory* m = nullptr;
    for (std::uint8_t i = 0; pb_mem_by_index(i, PB_MEM_QUERY, &m) == PB_STATUS_OK && m; ++i) {
        if (m->reserver == d->timer_owner) return;
        if (m->reserver != 0 && other == 0) other = m->reserver;
    }
    if (other == 0) {
        d->timer_owner = 0;
        pb_reserve_timer_stop();
    } else {
        d->timer_owner = other;
        pb_reserve_timer_start();
    }
}

void TakeReserve(ReserveHandler* h) {
    Request* r = h->current;
    PbServerData* d = pb_server_data();
    PbLogicalMemory* m = h->memory;
    if (m->reserver != 0 && m->reserver != r->requester) {
        h->status = PB_STATUS_REFUSED;
        return;
    }
    if (m->access != PB_ACCESS_READY) {
        h->status = PB_STATUS_REFUSED;
        return;
    }
    m->reserver = r->requester;
    m->reservation_key = r->has_key ? pb_get16(r->key_sb + PB_RKEY_KEY) : 0;
    m->quiet = r->has_key ? r->key_sb[PB_RKEY_QUIET] : 0;
    if (d->timer_owner == 0) {
        d->timer_owner = r->requester;
        pb_reserve_timer_start();
    }
}

void TakeRelease(ReserveHandler* h) {
    Request* r = h->current;
    PbLogicalMemory* m = h->memory;
    if (m->reserver != 0 && m->reserver != r->requester && r->requester != PB_SERVER_OBJECT && !KeyPasses(m, r)) {
        h->status = PB_STATUS_RESERVED;
        return;
    }
    m->reserver = 0;
    m->reservation_key = 0;
    m->quiet = 0;
    pb_resort_trigger();
    pb_memory_released_send(m->id);
    TimerFollow();
}

std::int16_t Serve(ReserveHandler* h, std::uint16_t key, bool release) {
    IHandler* ih = &h->base.base;
    const std::uint16_t own = release ? kReleaseKey : kReserveKey;
    if (key == own) {
        Take(h);
        // A request that comes while another is being served waits its turn.
        if (ih->step >= kTake) return ih->step;
    }
    std::int16_t step = ih->step;
    if (step == 0) {
        if (!Next(h)) return SBC_STEP_DONE;
        step = kTake;
    }
    for (;;) {
        switch (step) {
        case kTake: {
            Request* r = h->current;
            if (!r->parsed) {
                h->status = PB_STATUS_BAD_REQUEST;
                step = kAnswer;
                break;
            }
            h->status = Readiness(r->memory, &h->memory);
            if (!h->memory) {
                step = kAnswer;
                break;
            }
            if (h->status == PB_STATUS_OK) {
                if (release) TakeRelease(h);
                else TakeReserve(h);
                if (h->status != PB_STATUS_OK) {
                    step = kAnswer;
                    break;
                }
            }
            step = kBracket;
            break;
        }
        case kBracket: {
            const OocWord r = ooc_send(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY,
                                       release ? PB_RECOVERY_NONE : PB_RECOVERY_RESERVATION, 1);
            if (r == PB_MEM_PENDING) return kBracket;
            step = kAnswer;
            break;
        }
        case kAnswer: {
            Request* r = h->current;
            const std::uint8_t answer_id = release ? PB_MEMORY_RELEASE_RESP : PB_MEMORY_RESERVE_RESP;
            if (r->requester != 0 && r->requester != PB_SERVER_OBJECT) {
                kmf_msg_node* node = h->status == PB_STATUS_OK
                                         ? pb_answer_node(r->tid, answer_id)
                                         : pb_status_answer(r->tid, release ? PB_MEMORY_RELEASE_REQ
                                                                            : PB_MEMORY_RESERVE_REQ,
                                                            h->status);
                pb_answer_send(r->proxy, node);
            } else {
                pb_watchdog();
            }
            RequestDrop(r);
            h->current = nullptr;
            if (!Next(h)) return SBC_STEP_DONE;
            step = kTake;
            break;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

OocWord ReserveRun(void* o, std::uint16_t, OocWord key, OocWord, OocWord) {
    return static_cast<OocWord>(Serve(static_cast<ReserveHandler*>(o), static_cast<std::uint16_t>(key), false));
}
OocWord ReleaseRun(void* o, std::uint16_t, OocWord key, OocWord, OocWord) {
    return static_cast<OocWord>(Serve(static_cast<ReserveHandler*>(o), static_cast<std::uint16_t>(key), true));
}

OocWord ReserveFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<ReserveHandler*>(o);
    RequestDrop(h->current);
    h->current = nullptr;
    while (h->queue) RequestDrop(static_cast<Request*>(sbc_list_remove(&h->queue, SBC_MATCH_FIRST, nullptr)));
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}

// ---- The reservation timer ----

struct TimerHandler {
    PbHandler base;
    PbLogicalMemory* memory;
    std::uint16_t next_owner;
    std::uint8_t index;
    std::uint8_t released;
};

constexpr std::int16_t kWalk = 4, kClose = 5, kEnd = 7;

OocWord TimerRun(void* o, std::uint16_t, OocWord key, OocWord, OocWord) {
    auto* h = static_cast<TimerHandler*>(o);
    IHandler* ih = &h->base.base;
    PbServerData* d = pb_server_data();
    // An expiry while the handler closes a bracket changes nothing: the walk
    // it is doing covers it.
    if (key == kTimerKey && ih->step >= kWalk) return ih->step;
    std::int16_t step = ih->step;
    if (step == 0) {
        // The expiry comes from the phonebook task's loop through the server
        // itself; the same message from anybody else is dropped.
        if (pb_requester_get(ih->sender) != PB_SERVER_OBJECT || pb_requester_device(ih->sender) != 0) {
            std::fprintf(stderr, "phonebook: reservation time-out from object 0x%X dropped\n",
                         pb_requester_get(ih->sender));
            return SBC_STEP_DONE;
        }
        h->index = 0;
        h->next_owner = 0;
        h->released = 0;
        step = d->timer_owner == 0 ? kEnd : kWalk;
    }
    for (;;) {
        switch (step) {
        case kWalk: {
            PbLogicalMemory* m = nullptr;
            if (pb_mem_by_index(h->index, PB_MEM_QUERY, &m) != PB_STATUS_OK || !m) {
                step = kEnd;
                break;
            }
            if (m->reserver == d->timer_owner) {
                m->reserver = 0;
                m->reservation_key = 0;
                m->quiet = 0;
                h->released = 1;
                pb_memory_released_send(m->id);
                h->memory = m;
                step = kClose;
            } else {
                if (m->reserver != 0 && h->next_owner == 0) h->next_owner = m->reserver;
                ++h->index;
            }
            break;
        }
        case kClose: {
            const OocWord r =
                ooc_send(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 1);
            if (r == PB_MEM_PENDING) return kClose;
            ++h->index;
            step = kWalk;
            break;
        }
        case kEnd:
            if (h->released) pb_resort_trigger();
            if (h->next_owner != 0) {
                d->timer_owner = h->next_owner;
                pb_reserve_timer_start();
            } else {
                d->timer_owner = 0;
                pb_reserve_timer_stop();
            }
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

const OocEvent kReserveEvents[] = {{IHANDLER_RUN, ReserveRun}, {OOC_FINALIZE, ReserveFinalise}, {0, nullptr}};
const OocEvent kReleaseEvents[] = {{IHANDLER_RUN, ReleaseRun}, {OOC_FINALIZE, ReserveFinalise}, {0, nullptr}};
const OocEvent kTimerEvents[] = {{IHANDLER_RUN, TimerRun}, {0, nullptr}};

}  // namespace

const OocClass PbHandlerMemoryReserve_Class = {&PbHandlerMemoryReserve_Class, &PbHandler_Class, kReserveEvents, 2,
                                               sizeof(ReserveHandler), "PbHandlerMemoryReserve"};
const OocClass PbHandlerMemoryRelease_Class = {&PbHandlerMemoryRelease_Class, &PbHandler_Class, kReleaseEvents, 2,
                                               sizeof(ReserveHandler), "PbHandlerMemoryRelease"};
const OocClass PbHandlerMemoryReleaseTimer_Class = {&PbHandlerMemoryReleaseTimer_Class, &PbHandler_Class,
                                                    kTimerEvents, 1, sizeof(TimerHandler),
                                                    "PbHandlerMemoryReleaseTimer"};
