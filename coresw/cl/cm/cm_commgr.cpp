#include "cm_commgr.h"

#include <cstdio>
#include <cstring>

#include "host/fatal.h"
#include "os.h"
#include "os_fast_trace.h"
#include "os_mem.h"

#define CM_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

struct CM_QueueNode {
    std::uint8_t* header;
    CM_QueueNode* next;
};

namespace {

const CM_ComMgrInstance* g_bound[OS_TASK_AMOUNT];

// ---- Queue node pool, shared by all tasks ----

constexpr unsigned kPoolNodes = 50;
CM_QueueNode g_nodes[kPoolNodes];
CM_QueueNode* g_free_nodes = nullptr;
bool g_pool_ready = false;
std::uint16_t g_nodes_in_use = 0;

bool FromPool(const CM_QueueNode* n) { return n >= g_nodes && n < g_nodes + kPoolNodes; }

CM_QueueNode* NodeTake() {
    os_int_lock();
    if (!g_pool_ready) {
        for (unsigned i = 0; i < kPoolNodes; ++i) g_nodes[i].next = i + 1 < kPoolNodes ? &g_nodes[i + 1] : nullptr;
        g_free_nodes = g_nodes;
        g_pool_ready = true;
    }
    CM_QueueNode* n = g_free_nodes;
    if (n) g_free_nodes = n->next;
    const std::uint16_t in_use = ++g_nodes_in_use;
    os_int_unlock();
    if (!n) n = static_cast<CM_QueueNode*>(os_block_alloc(sizeof(CM_QueueNode)));
    fast_mon_raw_trace(2, 33, &in_use);
    return n;
}

void NodeGive(CM_QueueNode* n) {
    if (!FromPool(n)) {
        os_block_dealloc(n);
        os_int_lock();
        --g_nodes_in_use;
        os_int_unlock();
        return;
    }
    os_int_lock();
    n->next = g_free_nodes;
    g_free_nodes = n;
    --g_nodes_in_use;
    os_int_unlock();
}

const CM_ComMgrInstance* Inst() {
    const os_task_id t = os_running_task_get();
    return t < OS_TASK_AMOUNT ? g_bound[t] : nullptr;
}

const CM_ComMgrInstance& CheckedInst() {
    const CM_ComMgrInstance* inst = Inst();
    HOST_ASSERT(inst != nullptr && "cm_inst != NULL");
    return *inst;
}

OocWord Placeholder(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocHandler MessageInHandler(void* obj) {
    return reinterpret_cast<OocHandler>(ooc_send1(obj, OOC_FIND_METHOD, CL_MESSAGE_IN));
}

bool ListHas(const std::uint16_t* list, std::uint16_t key) {
    for (const std::uint16_t* p = list; *p; ++p) {
        if (*p == key) return true;
    }
    return false;
}

// Whether the record's indication lists (those beginning with 0xFFFF) name the key.
bool Subscribed(const CM_ComMgrRecord& rec, std::uint16_t key) {
    if (!rec.subscriptions) return false;
    for (const std::uint16_t* const* l = rec.subscriptions; *l; ++l) {
        if ((*l)[0] == 0xFFFF && ListHas(*l + 1, key)) return true;
    }
    return false;
}

void Enqueue(const CM_ComMgrInstance& inst, std::uint8_t* h) {
    CM_QueueNode* n = NodeTake();
    if (!n) {
        kmf_block_free(h);
        return;
    }
    n->header = h;
    CM_ComMgrDyn& d = *inst.dyn;
    if (!d.queue_tail) {
        n->next = n;
    } else {
        n->next = d.queue_tail->next;
        d.queue_tail->next = n;
    }
    d.queue_tail = n;
}

std::uint8_t* Dequeue(const CM_ComMgrInstance& inst) {
    CM_ComMgrDyn& d = *inst.dyn;
    if (!d.queue_tail) return nullptr;
    CM_QueueNode* head = d.queue_tail->next;
    if (head == d.queue_tail) {
        d.queue_tail = nullptr;
    } else {
        d.queue_tail->next = head->next;
    }
    std::uint8_t* h = head->header;
    NodeGive(head);
    return h;
}

}  // namespace

// ---- Binding and registration ----

void CM_ComMgr_Init(const CM_ComMgrInstance* instance) {
    const os_task_id t = os_running_task_get();
    HOST_ASSERT(t < OS_TASK_AMOUNT);
    g_bound[t] = instance;
    CM_ComMgrDyn& d = *instance->dyn;
    while (Dequeue(*instance)) {
    }
    d = CM_ComMgrDyn{};
}

const CM_ComMgrInstance* CM_ComMgr_Instance() { return Inst(); }

std::uint8_t* CM_ComMgr_CurrentIndication() {
    const CM_ComMgrInstance* inst = Inst();
    return inst ? inst->dyn->current_indication : nullptr;
}

std::uint16_t CM_ComMgr_Register(void* object, std::uint16_t number, std::uint8_t resource) {
    const CM_ComMgrInstance& inst = CheckedInst();
    CM_ComMgrDyn& d = *inst.dyn;
    auto* cl = static_cast<ConnLayer*>(object);
    if (resource != 0 && zn_name_add(resource, inst.ComMgr_Dev, number, 0) != 0) return 0;
    cl->app_index = COMMMGR_NOT_REGISTERED_INDEX;
    std::uint16_t* taken = nullptr;
    if (number == 0) {
        for (std::uint16_t* p = inst.numbers; p && *p; ++p) {
            if ((*p & 0xFC00) == 0) {
                taken = p;
                break;
            }
        }
        if (!taken) return 0;
        *taken |= 0x8000;
        number = *taken & 0x3FF;
        // The resource's name follows the number actually taken.
        if (resource != 0) zn_name_add(resource, inst.ComMgr_Dev, number, 0);
    }
    // A refused registration gives back the dynamic number it took.
    const auto refuse = [taken] {
        if (taken) *taken &= 0x3FF;
        return std::uint16_t{0};
    };
    if (!CM_CHECK(d.ComMgr_Count < inst.ComMgr_Max, "cm_dynData->ComMgr_Count < cm_inst->ComMgr_Max")) return refuse();
    unsigned j = COMMMGR_NOT_REGISTERED_INDEX;
    for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
        const CM_ComMgrRecord& r = inst.list[i];
        if (r.appl) {
            if (r.appl == object) {
                cl->app_index = static_cast<std::uint8_t>(i);
                CM_CHECK(false, "object registered twice");
                return refuse();
            }
            if (number != 0 && r.object == number) {
                CM_CHECK(false, "duplicate object number");
                return refuse();
            }
        } else if (j == COMMMGR_NOT_REGISTERED_INDEX) {
            j = i;
        }
    }
    if (!CM_CHECK(j != COMMMGR_NOT_REGISTERED_INDEX, "j!=COMMMGR_NOT_REGISTERED_INDEX")) return refuse();
    CM_ComMgrRecord& rec = inst.list[j];
    rec.appl = object;
    rec.subscriptions = nullptr;
    rec.state = CM_ConnLayer_Stopped;
    rec.object = number;
    if (d.current_indication) {
        rec.msg_in = Placeholder;
        d.flags |= 2;
    } else {
        rec.msg_in = MessageInHandler(object);
    }
    cl->object = number;
    cl->resource = resource;
    cl->app_index = static_cast<std::uint8_t>(j);
    ++d.ComMgr_Count;
    return number;
}

CM_ComMgrRecord* CM_ComMgr_Record(void* object) {
    const CM_ComMgrInstance* inst = Inst();
    if (!inst) return nullptr;
    const std::uint8_t i = static_cast<ConnLayer*>(object)->app_index;
    if (i == COMMMGR_NOT_REGISTERED_INDEX || i >= inst->ComMgr_Max || inst->list[i].appl != object) return nullptr;
    return &inst->list[i];
}

std::uint16_t CM_ComMgr_Unregister(void* object) {
    const CM_ComMgrInstance& inst = CheckedInst();
    CM_ComMgrRecord* rec = CM_ComMgr_Record(object);
    if (!CM_CHECK(rec != nullptr, "unregistering an object that is not registered")) return 0;
    const std::uint16_t index = static_cast<ConnLayer*>(object)->app_index;
    // Drop the object's waiting local messages.
    CM_ComMgrDyn& d = *inst.dyn;
    if (d.queue_tail) {
        CM_QueueNode* prev = d.queue_tail;
        CM_QueueNode* n = prev->next;
        const CM_QueueNode* stop = d.queue_tail;
        bool last;
        do {
            last = n == stop;
            CM_QueueNode* next = n->next;
            if (kmf_queue_receiver(n->header) == index) {
                kmf_block_free(n->header);
                if (n == prev) {
                    d.queue_tail = nullptr;
                    NodeGive(n);
                    break;
                }
                prev->next = next;
                if (n == d.queue_tail) d.queue_tail = prev;
                NodeGive(n);
            } else {
                prev = n;
            }
            n = next;
        } while (!last);
    }
    for (std::uint16_t* p = inst.numbers; p && *p; ++p) {
        if ((*p & 0x3FF) == rec->object) {
            *p &= 0x3FF;
            break;
        }
    }
    if (rec->subscriptions) d.flags |= 1;
    *rec = CM_ComMgrRecord{};
    --d.ComMgr_Count;
    static_cast<ConnLayer*>(object)->app_index = COMMMGR_NOT_REGISTERED_INDEX;
    return 0;
}

void CM_ComMgr_SetSubscriptions(void* object, const std::uint16_t* const* lists) {
    CM_ComMgrRecord* rec = CM_ComMgr_Record(object);
    if (!CM_CHECK(rec != nullptr, "rec->appl == appl")) return;
    rec->subscriptions = lists;
    CheckedInst().dyn->flags |= 1;
}

void CM_ComMgr_SetReady(void* object) {
    CM_ComMgrRecord* rec = CM_ComMgr_Record(object);
    if (!CM_CHECK(rec != nullptr, "rec->appl == entity")) return;
    rec->state = CM_ConnLayer_Ready;
}

// ---- Finding objects ----

CM_ComMgrRecord* cm_record_find(std::uint16_t number) {
    const CM_ComMgrInstance& inst = CheckedInst();
    for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
        if (inst.list[i].appl && inst.list[i].object == number) return &inst.list[i];
    }
    if (zn_object_task(zn_address_make(inst.ComMgr_Dev & 0xFC, number & 0x3FF)) !=
        os_running_task_get()) {
        return nullptr;
    }
    if (!CM_CHECK(number != 0, "obj") || !CM_CHECK(inst.start != nullptr, "list!=NULL")) return nullptr;
    const CM_StartEntry* e = inst.start;
    for (; e->create; ++e) {
        if (e->object == number && (e->flags & 1)) break;
    }
    if (!e->create) return nullptr;
    e->create(number);
    for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
        CM_ComMgrRecord& r = inst.list[i];
        if (!r.appl || r.object != number) continue;
        CM_CHECK(r.state != CM_ConnLayer_StoppedWait, "pClient->state != CM_ConnLayer_StoppedWait");
        r.state = CM_ConnLayer_Ready;
        ooc_send0(r.appl, CL_START);
        CM_CHECK(r.state == CM_ConnLayer_Ready, "pClient->state == CM_ConnLayer_Ready");
        return &r;
    }
    return nullptr;
}

void* CM_ComMgr_ObjectByAddress(zn_address address) {
    const std::uint8_t device = static_cast<std::uint8_t>(address >> 8 & 0xFC);
    const std::uint16_t number = address & 0x3FF;
    if (device == ZN_DEV_OWN) {
        const CM_ComMgrInstance* inst = Inst();
        if (inst) {
            for (unsigned i = 0; i < inst->ComMgr_Max; ++i) {
                if (inst->list[i].appl && inst->list[i].object == number) return inst->list[i].appl;
            }
            if (zn_object_task(address) == os_running_task_get()) {
                if (CM_ComMgrRecord* r = cm_record_find(number)) return r->appl;
            }
        }
    }
    auto* p = static_cast<CLProxy*>(os_block_alloc(sizeof(CLProxy)));
    if (!p) return nullptr;
    CLProxy_Init(p, &CLProxy_Class, number, 0, 0, device);
    return p;
}

void* CM_ComMgr_FindServer(std::uint8_t resource) {
    const zn_address a = zn_name_query(resource);
    if (a == 0) return nullptr;
    void* obj = CM_ComMgr_ObjectByAddress(a);
    if (obj && CL_IsProxy(obj)) static_cast<CLProxy*>(obj)->resource = resource;
    return obj;
}

void* CM_ComMgr_NewProxy(std::uint8_t device, std::uint8_t resource) {
    auto* p = static_cast<CLProxy*>(os_block_alloc(sizeof(CLProxy)));
    if (p) CLProxy_Init(p, &CLProxy_Class, 0, resource, 0, device);
    return p;
}

// ---- Sending ----

void cm_trace(std::uint8_t code, const std::uint8_t* h) {
    const CM_ComMgrInstance* inst = Inst();
    if (inst && inst->dyn->trace && (inst->dyn->trace_mask & code)) inst->dyn->trace(code, h, h + KMF_HEADER_SIZE);
}

void CM_ComMgr_TraceSend(const std::uint8_t* h, const std::uint8_t*) { cm_trace(0x15, h); }
void CM_ComMgr_SetTraceCallback(CM_TraceCallback cb) { CheckedInst().dyn->trace = cb; }
void CM_ComMgr_SetTraceFlags(std::uint8_t mask) { CheckedInst().dyn->trace_mask = mask; }

void CM_ComMgr_PostLocal(std::uint8_t* h) { Enqueue(CheckedInst(), h); }

std::uint8_t CM_ComMgr_ZnSend(std::uint8_t* h) {
    cm_trace(0x19, h);
    const std::uint8_t cc = zn_send(h);
    if (const CM_ComMgrInstance* inst = Inst()) inst->dyn->last_zn_result = cc;
    CM_CHECK(cc != ZN_FAIL_ROUTER_OVERLOAD, "cc != ZN_FAIL_ROUTER_OVERLOAD");
    if (cc != ZN_OK) kmf_block_free(h);
    return cc;
}

std::uint8_t CM_ComMgr_LastZNError() { return CheckedInst().dyn->last_zn_result; }

// Whether `sender` is an object registered with another task's manager
// whose code runs in this task (the Java server's display hook runs in the
// UI task inside the widget's zone selection): its registration index means
// nothing here, so the local queue cannot name it.
namespace {
bool RegisteredElsewhere(const CM_ComMgrInstance& inst, void* sender) {
    if (!sender || CL_IsProxy(sender)) return false;
    const auto* cl = static_cast<const ConnLayer*>(sender);
    if (cl->app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    return cl->app_index >= inst.ComMgr_Max || inst.list[cl->app_index].appl != sender;
}
}  // namespace

int CM_ComMgr_SendToAddress(zn_address address, void* sender, std::uint8_t resource, std::uint8_t* msg) {
    const CM_ComMgrInstance& inst = CheckedInst();
    std::uint8_t* h = msg - KMF_HEADER_SIZE;
    const std::uint16_t s = sender ? static_cast<ConnLayer*>(sender)->object : 0;
    zn_media_set(h, 0);
    zn_receiver_set(h, address);
    zn_sender_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, s & 0x3FF));
    zn_resource_set(h, resource);
    // A sender of another task goes over the link with its address in the
    // header, as its own task would send it; the local queue would hand the
    // receiver whichever object of this task holds the sender's index.
    if (((address >> 8) & 0xFC) == (inst.ComMgr_Dev & 0xFC) && zn_object_task(address) == os_running_task_get() &&
        !RegisteredElsewhere(inst, sender)) {
        CM_ComMgrRecord* rec = cm_record_find(address & 0x3FF);
        if (!rec) {
            kmf_block_free(h);
            return -6;
        }
        cm_trace(0x15, h);
        kmf_queue_receiver_set(h, static_cast<std::uint16_t>(rec - inst.list));
        const std::uint16_t si =
            sender && !CL_IsProxy(sender) ? static_cast<ConnLayer*>(sender)->app_index : COMMMGR_NOT_REGISTERED_INDEX;
        kmf_queue_sender_set(h, si);
        Enqueue(inst, h);
        return 0;
    }
    return CM_ComMgr_ZnSend(h) == ZN_OK ? 0 : -6;
}

int CM_ComMgr_SendToResource(std::uint8_t resource, void* sender, std::uint8_t* msg) {
    const zn_address a = zn_name_query(resource);
    if (a == 0) {
        CM_KMFMes_Free(msg);
        return -6;
    }
    return CM_ComMgr_SendToAddress(a, sender, resource, msg);
}

int CM_ComMgr_SendBytesToResource(std::uint8_t resource, void* sender, std::initializer_list<std::uint8_t> bytes,
                                  std::uint32_t size) {
    const auto n = static_cast<std::uint32_t>(bytes.size() > size ? bytes.size() : size);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return -1;
    std::memset(m, 0, n);
    if (bytes.size()) std::memcpy(m, bytes.begin(), bytes.size());
    return CM_ComMgr_SendToResource(resource, sender, m);
}

int CM_ComMgr_SendToDevice(std::uint8_t device, std::uint8_t resource, void* sender, std::uint8_t* msg) {
    void* p = CM_ComMgr_NewProxy(device, resource);
    if (!p) {
        CM_KMFMes_Free(msg);
        return 6;
    }
    const auto cc = static_cast<int>(ooc_send2(p, CL_SEND_REQUEST, ooc_ptr(sender), ooc_ptr(msg)));
    ooc_send0(p, CL_RELEASE);
    return cc;
}

void CM_ComMgr_SendIndWithResource(void* sender, std::uint8_t resource, std::uint8_t* msg) {
    const CM_ComMgrInstance& inst = CheckedInst();
    std::uint8_t* h = msg - KMF_HEADER_SIZE;
    auto* s = static_cast<ConnLayer*>(sender);
    zn_media_set(h, 0);
    zn_receiver_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, 0));
    zn_sender_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, s->object & 0x3FF));
    zn_resource_set(h, resource);
    cm_trace(0x25, h);
    std::uint8_t* back = zn_event_distribute(h, zn_address_make(inst.ComMgr_Dev & 0xFC, inst.ComMgr_Obj));
    if (!back) return;
    kmf_queue_receiver_set(back, 0xFF);
    kmf_queue_sender_set(back, s->app_index);
    Enqueue(inst, back);
}

void CM_ComMgr_SendInd(void* sender, std::uint8_t* msg) {
    CM_ComMgr_SendIndWithResource(sender, static_cast<ConnLayer*>(sender)->resource, msg);
}

int CM_ComMgr_Forward(void* receiver, void* sender, std::uint8_t resource, std::uint8_t* msg) {
    if (!CL_IsProxy(sender)) {
        return static_cast<int>(ooc_send(receiver, CL_SEND_WITH_RESOURCE, ooc_ptr(sender), resource, ooc_ptr(msg)));
    }
    const CM_ComMgrInstance& inst = CheckedInst();
    auto* sp = static_cast<CLProxy*>(sender);
    std::uint8_t* h = msg - KMF_HEADER_SIZE;
    const std::uint16_t r = static_cast<ConnLayer*>(receiver)->object;
    const std::uint8_t rdev = CL_IsProxy(receiver) ? static_cast<CLProxy*>(receiver)->zolari_device : inst.ComMgr_Dev;
    zn_media_set(h, static_cast<std::uint8_t>(sp->media | 0x80));
    zn_receiver_set(h, zn_address_make(rdev & 0xFC, r & 0x3FF));
    zn_sender_set(h, zn_address_make(sp->zolari_device & 0xFC, sp->object & 0x3FF));
    zn_resource_set(h, resource);
    return CM_ComMgr_ZnSend(h);
}

OocWord CM_ComMgr_BroadcastEvent(std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const CM_ComMgrInstance& inst = CheckedInst();
    for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
        const CM_ComMgrRecord& r = inst.list[i];
        if (!r.appl || !r.subscriptions) continue;
        for (const std::uint16_t* const* l = r.subscriptions; *l; ++l) {
            if ((*l)[0] != 0xFFFF && ListHas(*l, id)) {
                ooc_send(r.appl, id, a1, a2, a3);
                break;
            }
        }
    }
    return 0;
}

// ---- Delivery ----

void cm_undeliverable(std::uint8_t* h) {
    cm_trace(0x40, h);
    if (kmf_undeliverable_is(h)) return;
    if (std::uint8_t* n = kmf_undeliverable_make(h, 0)) CM_ComMgr_ZnSend(n);
}

void cm_deliver(CM_ComMgrRecord* rec, void* sender, std::uint8_t* h) {
    if (rec->state == CM_ConnLayer_Stopped) {
        cm_undeliverable(h);
        kmf_block_free(h);
        return;
    }
    cm_trace(0x1A, h);
    std::uint8_t* payload = h + KMF_HEADER_SIZE;
    if (kmf_undeliverable_is(h, KMF_NOTICE_REASON)) {
        ooc_send(rec->appl, CL_UNDELIVERABLE, ooc_ptr(sender), zn_body(h)[KMF_NOTICE_REASON],
                 static_cast<OocWord>(zn_resource(h) << 8 | zn_body(h)[KMF_NOTICE_MESSAGE_ID]));
        kmf_block_free(h);
        return;
    }
    rec->msg_in(rec->appl, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(payload), kmf_message_key(h));
}

void cm_fan_out(void* sender, std::uint8_t* h) {
    const CM_ComMgrInstance& inst = CheckedInst();
    CM_ComMgrDyn& d = *inst.dyn;
    std::uint8_t* payload = h + KMF_HEADER_SIZE;
    const std::uint16_t key = kmf_message_key(h);
    d.current_indication = payload;
    const unsigned count = d.ComMgr_Count;
    unsigned passed = 0;
    for (unsigned i = 0; i < inst.ComMgr_Max && passed < count; ++i) {
        CM_ComMgrRecord& r = inst.list[i];
        if (!r.appl || r.state == CM_ConnLayer_Stopped) continue;
        ++passed;
        if (!Subscribed(r, key)) continue;
        zn_receiver_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, r.object & 0x3FF));
        cm_trace(0x2A, h);
        r.msg_in(r.appl, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(payload), key);
    }
    d.current_indication = nullptr;
    kmf_block_free(h);
    if (d.flags & 2) {
        d.flags &= static_cast<std::uint8_t>(~2);
        for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
            CM_ComMgrRecord& r = inst.list[i];
            if (r.appl && r.msg_in == Placeholder) r.msg_in = MessageInHandler(r.appl);
        }
    }
}

void CM_ComMgr_Dispatch(std::uint8_t* h) {
    const CM_ComMgrInstance& inst = CheckedInst();
    if (!kmf_length_valid(h)) {
        std::fprintf(stderr, "%s: message with a length beyond its block dropped\n", inst.name);
        kmf_block_free(h);
        return;
    }
    const std::uint16_t receiver = zn_robj(h);
    if (zn_resource(h) == ZN_RES_COMMGR && cm_group_handle(h)) return;
    CLProxy sender;
    CLProxy_Init(&sender, &CLProxyAuto_Class, zn_sobj(h), zn_resource(h), zn_media(h), zn_sdev(h));
    if (receiver == inst.ComMgr_Obj) {
        cm_fan_out(&sender, h);
        return;
    }
    CM_ComMgrRecord* rec = cm_record_find(receiver);
    if (!rec) {
        cm_undeliverable(h);
        kmf_block_free(h);
        return;
    }
    if (static_cast<ConnLayer*>(rec->appl)->resource == zn_resource(h)) sender.resource = 0;
    cm_deliver(rec, &sender, h);
}

unsigned CM_ComMgr_DrainLocalQueue() {
    const CM_ComMgrInstance& inst = CheckedInst();
    unsigned taken = 0;
    while (std::uint8_t* h = Dequeue(inst)) {
        ++taken;
        const std::uint16_t ri = kmf_queue_receiver(h);
        const std::uint16_t si = kmf_queue_sender(h);
        CLProxy bucket;
        void* sender;
        std::uint16_t snum = 0;
        if (si < inst.ComMgr_Max && inst.list[si].appl) {
            sender = inst.list[si].appl;
            snum = inst.list[si].object;
        } else {
            CLProxy_Init(&bucket, &CLProxyBitBucket_Class, 0, 0, 0, ZN_DEV_OWN);
            sender = &bucket;
        }
        zn_sender_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, snum & 0x3FF));
        if (ri == 0xFF) {
            zn_media_set(h, 0);
            zn_receiver_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, 0));
            cm_fan_out(sender, h);
            continue;
        }
        if (ri >= inst.ComMgr_Max || !inst.list[ri].appl) {
            kmf_block_free(h);
            continue;
        }
        CM_ComMgrRecord& rec = inst.list[ri];
        zn_media_set(h, 0);
        zn_receiver_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, rec.object & 0x3FF));
        cm_deliver(&rec, sender, h);
    }
    return taken;
}

void CM_ComMgr_UpdateSubscriptions() {
    const CM_ComMgrInstance& inst = CheckedInst();
    CM_ComMgrDyn& d = *inst.dyn;
    if (d.flags & 1) {
        d.flags &= static_cast<std::uint8_t>(~1);
        std::uint32_t now[8] = {};
        for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
            const CM_ComMgrRecord& r = inst.list[i];
            if (!r.appl || !r.subscriptions) continue;
            for (const std::uint16_t* const* l = r.subscriptions; *l; ++l) {
                if ((*l)[0] != 0xFFFF) continue;
                for (const std::uint16_t* k = *l + 1; *k; ++k) now[*k >> 13] |= 1u << (*k >> 8 & 31);
            }
        }
        if (std::memcmp(now, d.subscribed, sizeof now) != 0) {
            std::uint32_t removed[8], added[8];
            for (int w = 0; w < 8; ++w) {
                removed[w] = d.subscribed[w] & ~now[w];
                added[w] = now[w] & ~d.subscribed[w];
                d.subscribed[w] = now[w];
            }
            const zn_address self = zn_address_make(inst.ComMgr_Dev & 0xFC, inst.ComMgr_Obj);
            zn_event_unsubscribe_mask(removed, self);
            zn_event_subscribe_mask(added, self);
        }
    }
    cm_group_check();
}
