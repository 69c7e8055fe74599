#include "isbc.h"

#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "zn.h"

namespace {

constexpr std::uint32_t kVersionReplySize = 137;
constexpr std::size_t kCommentLimit = 127;

ISBC* S(void* o) { return static_cast<ISBC*>(o); }
IHandler* H(void* o) { return static_cast<IHandler*>(o); }

std::uint8_t payload_byte(const std::uint8_t* m, std::uint32_t at) {
    return m && kmf_payload_available(m) > at ? m[at] : 0;
}

// ---- Lists ----

bool data_is(const void* key, const void* data) { return key == data; }

// ---- Pending records ----

std::uint8_t kind_of(const SbcPending* p) { return p->flags & SBC_KIND_MASK; }

SbcPending* pending_add(ISBC* s, void* owner, SbcFunction answer, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                        std::uint8_t flags) {
    auto* p = static_cast<SbcPending*>(os_block_alloc(sizeof(SbcPending)));
    if (!p) return nullptr;
    *p = SbcPending{owner, answer, a, b, c, static_cast<std::uint8_t>((s->mode & 3) | flags)};
    if (!sbc_list_append(&s->pending, p)) {
        os_block_dealloc(p);
        return nullptr;
    }
    return p;
}

// The first lock entry with `lock_id`, in list order: its holder.
SbcPending* lock_first(ISBC* s, std::uint8_t lock_id) {
    for (SbcListNode* n = s->pending; n; n = n->next) {
        auto* p = static_cast<SbcPending*>(n->data);
        if (kind_of(p) == SBC_KIND_LOCK && p->a == lock_id) return p;
    }
    return nullptr;
}

void pending_remove(ISBC* s, SbcPending* p) {
    sbc_list_remove(&s->pending, nullptr, p);
    os_block_dealloc(p);
}

// Hands the lock to the next queued entry: a notice to the server's own
// resource wakes its owner.
void lock_pass_on(ISBC* s, std::uint8_t lock_id) {
    SbcPending* next = lock_first(s, lock_id);
    if (!next) return;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0;
    m[1] = SBC_LOCK_NOTICE_ID;
    m[2] = lock_id;
    m[3] = 3;
    next->flags = static_cast<std::uint8_t>((next->flags & 3) | SBC_KIND_LOCK | SBC_LOCK_NOTIFIED);
    ConnLayer_SendWithResource(s, s, s->cl.resource, m);
}

// Removes every record of `owner`, passing on the locks it held.
void pending_drop_owner(ISBC* s, void* owner) {
    std::uint8_t passed[256];
    unsigned count = 0;
    for (SbcListNode* n = s->pending; n;) {
        auto* p = static_cast<SbcPending*>(n->data);
        n = n->next;
        if (p->owner != owner) continue;
        if (kind_of(p) == SBC_KIND_LOCK && (p->flags & (SBC_LOCK_HOLDER | SBC_LOCK_NOTIFIED)) && count < 256)
            passed[count++] = p->a;
        pending_remove(s, p);
    }
    for (unsigned i = 0; i < count; ++i) lock_pass_on(s, passed[i]);
}

// ---- Dispatch ----

struct Found {
    void* handler = nullptr;
    SbcFunction function = nullptr;
    bool answered = false;  // an answer function took the message
};

Found find_handler(ISBC* s, void* proxy, std::uint8_t* m, std::uint16_t key) {
    Found f;
    s->mode = 0;
    if (key == (s->cl.resource << 8 | SBC_LOCK_NOTICE_ID)) {
        SbcPending* p = lock_first(s, payload_byte(m, 2));
        if (!p) return f;
        p->flags = static_cast<std::uint8_t>((p->flags & 3) | SBC_KIND_LOCK | SBC_LOCK_HOLDER);
        s->mode = static_cast<std::uint8_t>((p->flags & 3) + SBC_MODE_LOCK);
        f.handler = p->owner;
        return f;
    }
    const PbReqRoute* route = nullptr;
    if (s->routes && s->routes->routes) {
        for (const PbReqRoute* r = s->routes->routes; r->handler; ++r) {
            if (r->key == key) {
                route = r;
                break;
            }
        }
    }
    if (route) {
        s->mode = route->type;
        if (route->type == SBC_ROUTE_FUNCTION) {
            f.function = reinterpret_cast<SbcFunction>(const_cast<void*>(route->handler));
            f.handler = reinterpret_cast<void*>(f.function);
            return f;
        }
        if (route->type == SBC_ROUTE_PERSISTENT) {
            for (SbcListNode* n = s->pending; n; n = n->next) {
                auto* p = static_cast<SbcPending*>(n->data);
                if (kind_of(p) == SBC_KIND_PERSISTENT && p->owner && ooc_class_of(p->owner) == route->handler) {
                    IHandler* h = H(p->owner);
                    h->sender = proxy;
                    h->message = m;
                    s->mode = static_cast<std::uint8_t>(s->mode + SBC_MODE_AWAITED);
                    f.handler = h;
                    return f;
                }
            }
        }
        f.handler = ooc_new(static_cast<const OocClass*>(route->handler), nullptr, ooc_ptr(proxy), ooc_ptr(m));
        return f;
    }
    // An answer to one of the handlers' own requests.
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    const std::uint8_t tid = payload_byte(m, 0);
    const std::uint8_t id = payload_byte(m, 1);
    for (SbcListNode* n = s->pending; n; n = n->next) {
        auto* p = static_cast<SbcPending*>(n->data);
        if (kind_of(p) != SBC_KIND_AWAITED) continue;
        if (!(p->a == resource || (p->flags & SBC_ANY_RESOURCE))) continue;
        if (!(p->b == tid || (p->flags & SBC_ANY_TRANSACTION))) continue;
        if (!(p->c == id || (p->flags & SBC_ANY_MESSAGE))) continue;
        f.handler = p->owner;
        if (p->answer) {
            p->answer(proxy, m, key);
            f.answered = true;
        } else if (p->owner) {
            H(p->owner)->sender = proxy;
            H(p->owner)->message = m;
        }
        s->mode = static_cast<std::uint8_t>((p->flags & 3) + SBC_MODE_AWAITED);
        pending_remove(s, p);
        return f;
    }
    return f;
}

// Ends a handler's step; answers whether the dispatched message was freed.
bool finish_step(ISBC* s, IHandler* h, std::int16_t r, std::uint8_t* dispatched) {
    bool freed = false;
    if (r > SBC_STEP_DONE) {
        if (s->mode == SBC_ROUTE_PER_REQUEST && h->requester) {
            h->requester = ooc_as<void>(ooc_send0(h->requester, CL_DUPLICATE));
            h->requester_kept = h->requester ? 1 : 0;
        } else if (!h->requester_kept) {
            // A persistent handler takes no reference: the framework's proxy
            // of its first request is gone once that dispatch ends.
            h->requester = nullptr;
        }
        if (h->message) {
            freed = h->message == dispatched;
            CM_KMFMes_Free(h->message);
            h->message = nullptr;
            h->sender = nullptr;
        }
        if (s->mode == SBC_ROUTE_PERSISTENT) pending_add(s, h, nullptr, 0, 0, 0, SBC_KIND_PERSISTENT);
        return freed;
    }
    // Only a reference the handler took is given back.
    if (h->requester && h->requester_kept) ooc_send0(h->requester, CL_RELEASE);
    h->requester = nullptr;
    h->requester_kept = 0;
    pending_drop_owner(s, h);
    ooc_send0(h, OOC_DELETE);
    s->current = nullptr;
    return false;
}

// ---- ISBC events ----


OocWord Isbc_Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&ISBC_Class, o, id, a1, a2, a3);
    ISBC* s = S(o);
    s->routes = ooc_as<const SbcRouteTable>(a2);
    s->pending = nullptr;
    s->current = nullptr;
    s->next_tid = 1;
    s->mode = 0;
    std::memset(s->version, 0, sizeof s->version);
    s->comment = nullptr;
    if (s->routes && s->routes->header[6] && s->routes->header[7]) {
        if (CM_ComMgr_Register(o, s->routes->header[7], s->routes->header[6]) != 0) {
            s->mode = 1;
            if (a3) CM_ComMgr_SetSubscriptions(o, ooc_as<const std::uint16_t* const>(a3));
        }
    }
    return ooc_ptr(o);
}

OocWord Isbc_Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ISBC* s = S(o);
    if (s->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    while (s->pending) {
        auto* first = static_cast<SbcPending*>(sbc_list_remove(&s->pending, SBC_MATCH_FIRST, nullptr));
        void* owner = first->owner;
        for (SbcListNode* n = s->pending; n;) {
            auto* p = static_cast<SbcPending*>(n->data);
            n = n->next;
            if (p->owner == owner) pending_remove(s, p);
        }
        // A function's records have no object behind them.
        const bool is_object = owner && owner != s->current && (first->flags & 3) != SBC_ROUTE_FUNCTION;
        if (is_object) {
            IHandler* h = H(owner);
            if (h->requester && h->requester_kept) ooc_send0(h->requester, CL_RELEASE);
            h->requester = nullptr;
            ooc_send0(h, OOC_DELETE);
        }
        os_block_dealloc(first);
    }
    return ooc_send_super(&ISBC_Class, o, id, a1, a2, a3);
}

OocWord Isbc_MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ISBC* s = S(o);
    void* proxy = ooc_as<void>(a1);
    auto* m = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!m) return 0;
    const Found f = find_handler(s, proxy, m, key);
    s->current = f.handler;
    bool freed = false;
    if (!f.handler) {
        if (!f.answered) sbc_unhandled(s, proxy, m, key);
    } else if ((s->mode & 3) == SBC_ROUTE_FUNCTION) {
        // A function's own answers were taken by their answer functions.
        if (s->mode == SBC_ROUTE_FUNCTION) f.function(proxy, m, key);
    } else {
        IHandler* h = H(f.handler);
        const std::int16_t r = ihandler_run(h, key);
        h->step = r;
        freed = finish_step(s, h, r, m);
    }
    s->current = nullptr;
    if (!freed) CM_KMFMes_Free(m);
    return 0;
}

OocWord Isbc_ResponseSend(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!a1) {
        CM_KMFMes_Free(m);
        return 1;
    }
    return ConnLayer_SendResponse(ooc_as<void>(a1), o, m);
}

OocWord Isbc_RequestSend(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ISBC* s = S(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    const auto resource = static_cast<std::uint8_t>(a1);
    auto answer = reinterpret_cast<SbcFunction>(a3);
    const std::uint8_t tid = s->next_tid;
    m[0] = tid;
    if (answer != SBC_NO_ANSWER &&
        !pending_add(s, s->current, answer, resource, tid, 0, SBC_KIND_AWAITED | SBC_ANY_MESSAGE))
        return 0;
    if (id == SBC_REQUEST_SEND_LINK) {
        std::uint8_t* h = m - KMF_HEADER_SIZE;
        zn_media_set(h, 0);
        zn_rdev_set(h, ZN_DEV_OWN);
        zn_sender_set(h, zn_address_make(static_cast<std::uint8_t>(ZN_DEV_OWN | ((s->cl.object >> 8) & 3)),
                                         static_cast<std::uint8_t>(s->cl.object)));
        zn_resource_set(h, resource);
        h[offsetof(KMF_HEADER, receiver_obj)] = 0;
        if (zn_send(h) != ZN_OK) CM_KMFMes_Free(m);
    } else {
        CM_ComMgr_SendToResource(resource, o, m);
    }
    s->next_tid = static_cast<std::uint8_t>(s->next_tid % 255 + 1);
    return 1;
}

OocWord Isbc_IndicationSend(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    m[0] = 0;
    CM_ComMgr_SendInd(o, m);
    return 0;
}

OocWord Isbc_MessageExpect(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    ISBC* s = S(o);
    const auto any = static_cast<std::uint8_t>((((a1 | a2 | a3) >> 8) << 4) & 0x70);
    return pending_add(s, s->current, nullptr, static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a3),
                       static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(SBC_KIND_AWAITED | any))
               ? 1
               : 0;
}

OocWord Isbc_Lock(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ISBC* s = S(o);
    const auto lock_id = static_cast<std::uint8_t>(a1);
    SbcPending* first = lock_first(s, lock_id);
    switch (a2) {
        case SBC_LOCK_TEST: return first && first->owner == s->current ? 1 : 0;
        case SBC_LOCK_ACQUIRE:
            if (first) {
                pending_add(s, s->current, nullptr, lock_id, 0, 0, SBC_KIND_LOCK | SBC_LOCK_QUEUED);
                return 0;
            }
            return pending_add(s, s->current, nullptr, lock_id, 0, 0, SBC_KIND_LOCK | SBC_LOCK_HOLDER) ? 1 : 0;
        case SBC_LOCK_TRY:
            if (first) return 0;
            return pending_add(s, s->current, nullptr, lock_id, 0, 0, SBC_KIND_LOCK | SBC_LOCK_HOLDER) ? 1 : 0;
        case SBC_LOCK_RELEASE:
        case SBC_LOCK_RELEASE_2:
            if (!first || first->owner != s->current) return 0;
            pending_remove(s, first);
            lock_pass_on(s, lock_id);
            return 1;
        default: HOST_ASSERT(!"Wrong state"); return 0;
    }
}

OocWord Isbc_Unhandled(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ISBC* s = S(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(m);
    const std::uint8_t id = payload_byte(m, 1);
    const std::uint8_t sub = id == 0xF0 ? payload_byte(m, 2) : 0;
    if (id == 0xF0 && sub == 0x01) return 0;
    if (id == 0xF0 && sub == 0x02) {
        std::uint8_t* r = CM_KMFMes_Alloc(kVersionReplySize);
        if (!r) return 0;
        std::memset(r, 0, kVersionReplySize);
        r[0] = payload_byte(m, 0);
        r[1] = 0xF0;
        r[2] = 0x03;
        std::memcpy(r + 3, s->version, 6);
        if (s->comment) {
            const std::size_t len = std::strlen(s->comment);
            r[9] = static_cast<std::uint8_t>(len);
            std::memcpy(r + 10, s->comment, len + 1);
        }
        return sbc_response_send(o, ooc_as<void>(a1), r);
    }
    std::uint8_t count = 0;
    for (std::uint32_t i = 1; i < n && m[i] == 0xF2 && count < 255; ++i) ++count;
    std::uint8_t* r = CM_KMFMes_Alloc(8);
    if (!r) return 0;
    const std::uint8_t reply[8] = {payload_byte(m, 0), 0xF0, 0x01, id, count, sub, 0, 0};
    std::memcpy(r, reply, sizeof reply);
    return sbc_response_send(o, ooc_as<void>(a1), r);
}

// ---- IHandler events ----

OocWord Handler_Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&IHandler_Class, o, id, a1, a2, a3);
    IHandler* h = H(o);
    auto* m = ooc_as<std::uint8_t>(a3);
    h->requester = ooc_as<void>(a2);
    h->sender = ooc_as<void>(a2);
    h->message = m;
    h->contexts = nullptr;
    h->step = 0;
    h->requester_kept = 0;
    h->tid = payload_byte(m, 0);
    h->message_id = payload_byte(m, 1);
    return ooc_ptr(o);
}

OocWord Handler_Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    IHandler* h = H(o);
    while (h->contexts) {
        void* c = sbc_list_remove(&h->contexts, SBC_MATCH_FIRST, nullptr);
        if (c) ooc_send0(c, OOC_DELETE);
    }
    return ooc_send_super(&IHandler_Class, o, id, a1, a2, a3);
}

OocWord Handler_Run(void*, std::uint16_t, OocWord, OocWord, OocWord) { return SBC_STEP_DONE; }

bool class_is(const void* key, const void* data) { return ooc_class_of(data) == key; }

OocWord Handler_ContextGet(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    IHandler* h = H(o);
    const auto* cls = ooc_as<const OocClass>(a1);
    if (SbcListNode* n = sbc_list_find(h->contexts, class_is, cls)) return ooc_ptr(n->data);
    void* c = ooc_new(cls, nullptr, 0, 0);
    if (!c) return 0;
    if (!sbc_list_append(&h->contexts, c)) {
        ooc_send0(c, OOC_DELETE);
        return 0;
    }
    return ooc_ptr(c);
}

OocWord Handler_ContextSet(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    IHandler* h = H(o);
    const auto* cls = ooc_as<const OocClass>(a1);
    if (void* old = sbc_list_remove(&h->contexts, class_is, cls)) ooc_send0(old, OOC_DELETE);
    if (!a2 || !sbc_list_append(&h->contexts, ooc_as<void>(a2))) return 0;
    return a2;
}

// ---- SBCContext events ----

OocWord Context_Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SBCContext_Class, o, id, a1, a2, a3);
    const std::uint16_t size = ooc_class_of(o)->size;
    if (size > sizeof(void*)) std::memset(static_cast<std::uint8_t*>(o) + sizeof(void*), 0, size - sizeof(void*));
    return ooc_ptr(o);
}

const OocEvent kHandlerEvents[] = {
    {IHANDLER_RUN, Handler_Run},
    {OOC_CONSTRUCT, Handler_Construct},
    {OOC_FINALIZE, Handler_Finalise},
    {IHANDLER_CONTEXT_GET, Handler_ContextGet},
    {IHANDLER_CONTEXT_SET, Handler_ContextSet},
    {0, nullptr},
};

const OocEvent kContextEvents[] = {{OOC_CONSTRUCT, Context_Construct}, {0, nullptr}};

}  // namespace

namespace {
const OocEvent kIsbcEvents[] = {
    {CL_MESSAGE_IN, Isbc_MessageIn},
    {SBC_RESPONSE_SEND, Isbc_ResponseSend},
    {SBC_REQUEST_SEND, Isbc_RequestSend},
    {SBC_REQUEST_SEND_LINK, Isbc_RequestSend},
    {SBC_INDICATION_SEND, Isbc_IndicationSend},
    {SBC_MESSAGE_EXPECT, Isbc_MessageExpect},
    {SBC_LOCK, Isbc_Lock},
    {SBC_UNHANDLED, Isbc_Unhandled},
    {OOC_CONSTRUCT, Isbc_Construct},
    {OOC_FINALIZE, Isbc_Finalise},
    {0, nullptr},
};
}  // namespace

const OocClass ISBC_Class = {&ISBC_Class, &ConnLayer_Class, kIsbcEvents, 10, sizeof(ISBC), "ISBC"};
const OocClass IHandler_Class = {&IHandler_Class, &Object_Class, kHandlerEvents, 5, sizeof(IHandler), "IHandler"};
const OocClass SBCContext_Class = {&SBCContext_Class, &Object_Class, kContextEvents, 1, sizeof(SBCContext),
                                   "SBCContext"};

// ---- Method calls ----

OocWord sbc_response_send(void* server, void* requester, std::uint8_t* message) {
    return ooc_send2(server, SBC_RESPONSE_SEND, ooc_ptr(requester), ooc_ptr(message));
}

OocWord sbc_request_send(void* server, std::uint8_t resource, std::uint8_t* message, SbcFunction answer) {
    return ooc_send(server, SBC_REQUEST_SEND, resource, ooc_ptr(message), reinterpret_cast<OocWord>(answer));
}

OocWord sbc_request_send_link(void* server, std::uint8_t resource, std::uint8_t* message, SbcFunction answer) {
    return ooc_send(server, SBC_REQUEST_SEND_LINK, resource, ooc_ptr(message), reinterpret_cast<OocWord>(answer));
}

OocWord sbc_indication_send(void* server, std::uint8_t* message) {
    return ooc_send1(server, SBC_INDICATION_SEND, ooc_ptr(message));
}

OocWord sbc_message_expect(void* server, OocWord resource, OocWord message_id, OocWord tid) {
    return ooc_send(server, SBC_MESSAGE_EXPECT, resource, message_id, tid);
}

OocWord sbc_lock(void* server, std::uint8_t lock_id, std::uint8_t operation) {
    return ooc_send2(server, SBC_LOCK, lock_id, operation);
}

OocWord sbc_unhandled(void* server, void* requester, std::uint8_t* message, std::uint16_t key) {
    return ooc_send(server, SBC_UNHANDLED, ooc_ptr(requester), ooc_ptr(message), key);
}

void sbc_version_set(void* server, const std::uint8_t version[6], const char* comment) {
    HOST_ASSERT((!comment || std::strlen(comment) < kCommentLimit) && "!ver_comments||(strlen(ver_comments)<127)");
    ISBC* s = S(server);
    std::memcpy(s->version, version, sizeof s->version);
    s->comment = comment;
}

std::int16_t ihandler_run(void* handler, std::uint16_t key) {
    return static_cast<std::int16_t>(ooc_send1(handler, IHANDLER_RUN, key));
}

void* ihandler_context_get(void* handler, const OocClass* context_class) {
    return ooc_as<void>(ooc_send1(handler, IHANDLER_CONTEXT_GET, ooc_ptr(context_class)));
}

void* ihandler_context_set(void* handler, const OocClass* context_class, void* context) {
    return ooc_as<void>(ooc_send2(handler, IHANDLER_CONTEXT_SET, ooc_ptr(context_class), ooc_ptr(context)));
}

// ---- Lists ----

SbcListNode* sbc_list_append(SbcListNode** list, void* data) {
    auto* node = static_cast<SbcListNode*>(os_block_alloc(sizeof(SbcListNode)));
    if (!node) return nullptr;
    node->next = nullptr;
    node->data = data;
    SbcListNode** at = list;
    while (*at) at = &(*at)->next;
    *at = node;
    return node;
}

SbcListNode* sbc_list_find(SbcListNode* list, SbcMatch match, const void* key) {
    for (SbcListNode* n = list; n; n = n->next) {
        if (match == SBC_MATCH_FIRST) return n;
        if (match ? match(key, n->data) : data_is(key, n->data)) return n;
    }
    return nullptr;
}

void* sbc_list_remove(SbcListNode** list, SbcMatch match, const void* key) {
    for (SbcListNode** at = list; *at; at = &(*at)->next) {
        SbcListNode* n = *at;
        if (match == SBC_MATCH_FIRST || (match ? match(key, n->data) : data_is(key, n->data))) {
            *at = n->next;
            void* data = n->data;
            os_block_dealloc(n);
            return data;
        }
    }
    return nullptr;
}
