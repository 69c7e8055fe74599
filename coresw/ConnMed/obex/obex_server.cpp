// The OBEX server object, the per-session objects (instance and session
// object), the session list, the OBEX task's timer and sweep handling and the
// server's traces.
#include "obex_server.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "mon_trace.h"
#include "obex_devinfo.h"
#include "obex_sm.h"
#include "os_mem.h"

int (*obex_task_event_hook)(CM_SimpleEvent* block) = nullptr;

namespace {

ObexServer g_server{};

// Function numbers of the traces (bits 0..15).
enum : std::uint32_t {
    kTrCreate = OBEX_TRACE_CREATE | 1,
    kTrServerConstruct = OBEX_TRACE_SERVER | 1,
    kTrServerFinalize = OBEX_TRACE_SERVER | 2,
    kTrInstanceConstruct = OBEX_TRACE_SERVER | 3,
    kTrInstanceFinalize = OBEX_TRACE_SERVER | 4,
    kTrKmfConstruct = OBEX_TRACE_KMF | 1,
    kTrKmfFinalize = OBEX_TRACE_KMF | 2,
    kTrKmfDefault = OBEX_TRACE_KMF | 3,
    kTrSessionNew = OBEX_TRACE_MHR | 0x101,
    kTrSessionRemove = OBEX_TRACE_MHR | 0x102,
    kTrWaitEnd = OBEX_TRACE_MHR | 0x103,
    kTrSweep = OBEX_TRACE_TASK | 1,
    kTrTimer = OBEX_TRACE_TASK | 2,
};

// A class descriptor that its owner has filled (the parts of a session
// come from several sources; one still without its class is left out).
bool ClassDefined(const OocClass& c) { return c.classSelf != nullptr; }

// An event to a state machine that has been constructed.
OocWord MachineSend(OocStateMachine* m, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    if (m == nullptr || m->cls == nullptr) return 0;
    return ooc_send(m, id, a1, a2, a3);
}

// ---- ObexServer ----

OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrServerConstruct);
    ooc_send_super(&ObexServer_Class, o, id, a1, a2, a3);
    auto* self = static_cast<ObexServer*>(o);
    self->devinfo = nullptr;
    ooc_new(&ObxSvrMHr_Class, &self->handler, 0, ooc_ptr(self));
    return ooc_ptr(o);
}

OocWord ServerFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrServerFinalize);
    auto* self = static_cast<ObexServer*>(o);
    ooc_send0(&self->handler, OOC_FINALIZE);
    return ooc_send_super(&ObexServer_Class, o, id, a1, a2, a3);
}

const OocEvent kServerEvents[] = {{OOC_CONSTRUCT, ServerConstruct}, {OOC_FINALIZE, ServerFinalize}, {0, nullptr}};

// ---- ObexInstance ----

OocWord InstanceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrInstanceConstruct);
    ooc_send_super(&ObexInstance_Class, o, id, a1, a2, a3);
    auto* self = static_cast<ObexInstance*>(o);
    const OocWord me = ooc_ptr(self);
    // Each part gets the instance as its owner (second and third argument).
    if (ClassDefined(ObxSvrKMF_Class)) ooc_new(&ObxSvrKMF_Class, &self->kmf, me, me);
    if (ClassDefined(ObxSvrPEP_Class)) {
        ooc_new(&ObxSvrPEP_Class, &self->pep, me, me);
    } else {
        SimTraceWrite("obex: the pipe end point's class is not defined; the session has none");
    }
    if (ClassDefined(ObxSvrSTK_Class)) {
        ooc_new(&ObxSvrSTK_Class, &self->stk, me, me);
    } else {
        SimTraceWrite("obex: the packet layer's class is not defined; the session has none");
    }
    return me;
}

OocWord InstanceFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrInstanceFinalize);
    auto* self = static_cast<ObexInstance*>(o);
    if (self->stk.cls != nullptr) ooc_send0(&self->stk, OOC_FINALIZE);
    if (self->pep.cls != nullptr) ooc_send0(&self->pep, OOC_FINALIZE);
    if (self->kmf.cl.cls != nullptr) ooc_send0(&self->kmf, OOC_FINALIZE);
    return ooc_send_super(&ObexInstance_Class, o, id, a1, a2, a3);
}

const OocEvent kInstanceEvents[] = {
    {OOC_CONSTRUCT, InstanceConstruct}, {OOC_FINALIZE, InstanceFinalize}, {0, nullptr}};

// ---- ObxSvrKMF ----

OocWord KmfConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrKmfConstruct);
    ooc_send_super(&ObxSvrKMF_Class, o, id, a1, a2, a3);
    auto* self = static_cast<ObxSvrKMF*>(o);
    self->cl.object = 0;
    self->cl.resource = OBEX_RESOURCE;
    self->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    self->instance = ooc_as<ObexInstance>(a3 != 0 ? a3 : a2);
    for (unsigned i = 0; i < OBEX_SM_COUNT; ++i) {
        std::memset(static_cast<void*>(&self->machines[i]), 0, sizeof self->machines[i]);
        if (obex_kmf_tables[i] != nullptr) OocStateMachine_New(&self->machines[i], self, obex_kmf_tables[i]);
    }
    self->active = &self->machines[OBEX_SM_KMF_STATE];
    self->folder = obex_path_root_new();
    self->headers = static_cast<ObexHeaderSet*>(os_block_alloc(sizeof(ObexHeaderSet)));
    if (self->headers != nullptr) std::memset(static_cast<void*>(self->headers), 0, sizeof(ObexHeaderSet));
    self->user = nullptr;
    self->body_offset = 0;
    self->user_transaction = 0;
    self->procedure = 0;
    self->final = 0;
    return ooc_ptr(o);
}

OocWord KmfFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    obex_trace(kTrKmfFinalize);
    auto* self = static_cast<ObxSvrKMF*>(o);
    if (self->headers != nullptr) {
        obex_header_set_reset(self->headers);
        void* h = self->headers;
        obex_buf_free(&h);
        self->headers = nullptr;
    }
    obex_user_release(self);
    void* folder = self->folder;
    obex_buf_free(&folder);
    self->folder = nullptr;
    return ooc_send_super(&ObxSvrKMF_Class, o, id, a1, a2, a3);
}

// Every event the class does not handle goes to the active machine.
OocWord KmfDefault(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<ObxSvrKMF*>(o);
    if (self->active == nullptr || self->active->cls == nullptr) {
        obex_trace_u16(kTrKmfDefault, id, 0);
        return 0;
    }
    return ooc_send(self->active, id, a1, a2, a3);
}

const OocEvent kKmfEvents[] = {
    {OOC_CONSTRUCT, KmfConstruct}, {OOC_FINALIZE, KmfFinalize}, {OOC_DEFAULT, KmfDefault}, {0, nullptr}};

ObexSession* Last() {
    ObexSession* s = g_server.handler.sessions;
    while (s != nullptr && s->next != nullptr) s = s->next;
    return s;
}

}  // namespace

const OocClass ObexServer_Class = {&ObexServer_Class, &Object_Class, kServerEvents, 2, sizeof(ObexServer),
                                   "ObexServer"};
const OocClass ObexInstance_Class = {&ObexInstance_Class, &Object_Class, kInstanceEvents, 2, sizeof(ObexInstance),
                                     "ObexInstance"};
const OocClass ObxSvrKMF_Class = {&ObxSvrKMF_Class, &ConnLayer_Class, kKmfEvents, 3, sizeof(ObxSvrKMF),
                                  "ObxSvrKMF"};

void obex_server_create(std::uint16_t object) {
    obex_trace_u16(kTrCreate, object, 0);
    if (g_server.cls != nullptr) {
        SimTraceWrite("obex: the server exists already; second creation ignored");
        return;
    }
    ooc_new(&ObexServer_Class, &g_server, 0, 0);
}

ObexServer* obex_server() { return &g_server; }

ObxSvrMHr* obex_mhr() { return g_server.cls != nullptr ? &g_server.handler : nullptr; }

// ---- The session list ----

ObexSession* obex_session_new(std::uint8_t kind) {
    obex_trace_u8(kTrSessionNew, kind, 0);
    ObxSvrMHr& h = g_server.handler;
    auto* node = static_cast<ObexSession*>(os_block_alloc(sizeof(ObexSession)));
    if (node == nullptr) {
        SimTraceWrite("obex: no memory for a session node");
        return nullptr;
    }
    std::memset(static_cast<void*>(node), 0, sizeof *node);
    ObexSession* last = Last();
    node->id = last != nullptr ? static_cast<std::uint8_t>(last->id + 1) : 1;
    if (last == nullptr && g_server.devinfo == nullptr) g_server.devinfo = obex_devinfo_new();
    node->pipe_handle = OBEX_NO_PIPE;
    node->kind = kind;
    node->instance = static_cast<ObexInstance*>(ooc_new(&ObexInstance_Class, nullptr, 0, 0));
    if (node->instance == nullptr) {
        SimTraceWrite("obex: no memory for a session instance");
        os_block_dealloc(node);
        return nullptr;
    }
    if (last != nullptr) {
        last->next = node;
    } else {
        h.sessions = node;
    }
    return node;
}

void obex_session_remove(std::uint8_t id) {
    obex_trace_u8(kTrSessionRemove, id, 0);
    ObxSvrMHr& h = g_server.handler;
    for (ObexSession** link = &h.sessions; *link != nullptr; link = &(*link)->next) {
        ObexSession* s = *link;
        if (s->id != id) continue;
        *link = s->next;
        if (s->instance != nullptr) {
            ooc_send0(s->instance, OOC_FINALIZE);
            os_block_dealloc(s->instance);
        }
        os_block_dealloc(s);
        return;
    }
}

ObexSession* obex_session_find(std::uint8_t wait) {
    for (ObexSession* s = g_server.handler.sessions; s != nullptr; s = s->next) {
        if (s->wait == wait) return s;
    }
    return nullptr;
}

ObexSession* obex_session_of_instance(const ObexInstance* instance) {
    if (instance == nullptr) return nullptr;
    for (ObexSession* s = g_server.handler.sessions; s != nullptr; s = s->next) {
        if (s->instance == instance) return s;
    }
    return nullptr;
}

ObexInstance* obex_instance_by_id(std::uint8_t id) {
    for (ObexSession* s = g_server.handler.sessions; s != nullptr; s = s->next) {
        if (s->id == id) return s->instance;
    }
    return nullptr;
}

void obex_session_wait_end(ObexSession* session, os_timer_id timer) {
    obex_trace_u8(kTrWaitEnd, static_cast<std::uint8_t>(timer), 0);
    if (session == nullptr) return;
    session->wait = OBEX_WAIT_NONE;
    if (obex_session_find(static_cast<std::uint8_t>(timer)) == nullptr) (void)os_timer_stop(timer);
}

void obex_buf_free(void** buffer) {
    if (buffer == nullptr || *buffer == nullptr) return;
    os_block_dealloc(*buffer);
    *buffer = nullptr;
}

ObexText* obex_path_root_new() {
    auto* t = static_cast<ObexText*>(os_block_alloc(3 * sizeof(ObexText)));
    if (t == nullptr) return nullptr;
    t[0] = 2;
    t[1] = u'/';
    t[2] = 0;
    return t;
}

ObexSession* obex_session_of(const ObxSvrKMF* kmf) {
    return kmf != nullptr ? obex_session_of_instance(kmf->instance) : nullptr;
}

// ---- The task's side ----

void obex_timer_expired(std::uint16_t timer) {
    obex_trace_u16(kTrTimer, timer, 0);
    ObexSession* next = nullptr;
    for (ObexSession* s = g_server.handler.sessions; s != nullptr; s = next) {
        // A handler may change the list behind this node: step on first.
        next = s->next;
        ObexInstance* inst = s->instance;
        if (inst == nullptr) continue;
        switch (timer) {
            case OBEX_PEP_SEND_TIMER:
                if (s->wait == OBEX_PEP_SEND_TIMER) MachineSend(&inst->pep.machine, OBEX_PEP_SEND);
                break;
            case OBEX_VERSIT_IND_TIMER:
                if (s->wait == OBEX_VERSIT_IND_TIMER) MachineSend(inst->kmf.active, OBEX_EV_USER_TIMEOUT);
                break;
            case OBEX_CLIENT_CONNECT_TIMER:
                if (s->wait == OBEX_CLIENT_CONNECT_TIMER) MachineSend(inst->kmf.active, OBEX_EV_IR_CLIENT_FAILED);
                break;
            case OBEX_CLIENT_DISCONNECT_TIMER: MachineSend(inst->kmf.active, OBEX_EV_DISCONNECT_TIMEOUT); break;
            default: return;  // 85 and any other: nothing
        }
    }
}

void obex_removal_sweep() {
    ObxSvrMHr& h = g_server.handler;
    while (h.removal_pending) {
        ObexSession* s = obex_session_find(OBEX_WAIT_REMOVE);
        if (s == nullptr) {
            h.removal_pending = 0;
            break;
        }
        obex_trace_u8(kTrSweep, s->id, 0);
        obex_session_remove(s->id);
    }
    if (h.sessions == nullptr && g_server.devinfo != nullptr) {
        obex_devinfo_free(&g_server.devinfo);
        // The record is gone whatever the free did with the pointer.
        g_server.devinfo = nullptr;
    }
}

// ---- Traces ----

void obex_trace(std::uint32_t id) { mon_trace_id(id); }

void obex_trace_data(std::uint32_t id, const void* data, std::uint32_t length) {
    if (!mon_trace_data_enabled(id)) return;
    mon_trace_data_send(length < MON_TRACE_MAX_DATA ? length : MON_TRACE_MAX_DATA, id, data);
}

namespace {
void TraceValue(std::uint32_t id, const void* value, std::uint32_t length, std::uint8_t mode) {
    switch (mode) {
        case 0:
            if (mon_trace_enabled(id)) mon_trace_data_send(length, id, value);
            break;
        case 1:
            if (mon_trace_data_enabled(id)) mon_trace_data_send(length, id, value);
            break;
        default:
            if (mon_trace_data_enabled(id)) {
                mon_trace_data_send(length, id, value);
            } else if (mon_trace_enabled(id)) {
                mon_trace_data_send(0, id, nullptr);
            }
            break;
    }
}
}  // namespace

void obex_trace_u8(std::uint32_t id, std::uint8_t value, std::uint8_t mode) { TraceValue(id, &value, 1, mode); }
void obex_trace_u16(std::uint32_t id, std::uint16_t value, std::uint8_t mode) { TraceValue(id, &value, 2, mode); }
void obex_trace_u32(std::uint32_t id, std::uint32_t value, std::uint8_t mode) { TraceValue(id, &value, 4, mode); }
