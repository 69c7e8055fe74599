#include "sms_req.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_trace.h"
#include "sms_memories.h"

namespace {

SMSReq* g_head = nullptr;
// Set while a run loop steps the queue: a request run from inside it (by a
// completion or a step) joins the queue and is run by that loop.
bool g_running = false;

SMSReq* Rq(void* obj) { return static_cast<SMSReq*>(obj); }

void Leave(SMSReq* r) {
    for (SMSReq** link = &g_head; *link; link = &(*link)->next) {
        if (*link == r) {
            *link = r->next;
            break;
        }
    }
    r->next = nullptr;
}

bool Queued(SMSReq* r) {
    for (SMSReq* q = g_head; q; q = q->next)
        if (q == r) return true;
    return false;
}

// ---- SMSReq ----

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    SMSReq* r = Rq(obj);
    r->next = nullptr;
    r->owner = ooc_as<void>(a2);
    r->state = RQ_STATE_NEW;
    r->step = 0;
    r->result = 0;
    r->refs = 1;
    return ooc_ptr(obj);
}

OocWord Delete(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSReq* r = Rq(obj);
    if (r->refs > 1) {
        --r->refs;
        return 0;
    }
    r->refs = 0;
    return ooc_send_super(&SMSReq_Class, obj, id, a1, a2, a3);
}

OocWord Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Leave(Rq(obj));
    return 0;
}

OocWord Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSReq* r = Rq(obj);
    if (!Queued(r)) {
        SMSReq** tail = &g_head;
        while (*tail) tail = &(*tail)->next;
        *tail = r;
    }
    if (g_head != r || g_running) return 0;
    g_running = true;
    while (r) {
        if (r->state == RQ_STATE_NEW) r->result = 0;
        r->step = RQ_STEP_RUNNING;
        while (r->state != RQ_STATE_DONE && r->state != RQ_STATE_FAILED && r->step != RQ_STEP_WAITING) {
            ooc_send0(r, RQ_STEP);
            r->step = r->step == RQ_STEP_RUNNING ? RQ_STEP_WAITING : RQ_STEP_RUNNING;
        }
        if (r->state != RQ_STATE_DONE && r->state != RQ_STATE_FAILED) break;  // waits for an answer
        Leave(r);
        if (r->owner) ooc_send0(r, r->state == RQ_STATE_DONE ? RQ_COMPLETED : RQ_FAILED);
        else ooc_send0(r, OOC_DELETE);
        r = g_head;
    }
    g_running = false;
    return 0;
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord IsKind(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send1(obj, OOC_IS_KIND_OF, a1);
}

OocWord Resume(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSReq* r = Rq(obj);
    if (r->step == RQ_STEP_RUNNING) {
        r->step = RQ_STEP_RESUMED;
        return 0;
    }
    return ooc_send0(obj, RQ_RUN);
}

OocWord Result(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (auto* out = ooc_as<std::uint8_t>(a1)) *out = Rq(obj)->result;
    return Rq(obj)->result;
}

OocWord QueueHead(void*, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&g_head); }

OocWord Completed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (void* owner = Rq(obj)->owner) ooc_send1(owner, RQ_COMPLETED, Rq(obj)->result);
    return 0;
}

OocWord Failed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (void* owner = Rq(obj)->owner) ooc_send1(owner, RQ_FAILED, 0);
    return 0;
}

const OocEvent kReqEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_DELETE, Delete},       {OOC_FINALIZE, Finalize},
    {RQ_RUN, Run},              {RQ_STEP, Zero},            {RQ_IS_KIND, IsKind},
    {RQ_RESUME, Resume},        {RQ_RESULT, Result},        {RQ_QUEUE_HEAD, QueueHead},
    {RQ_COMPLETED, Completed},  {RQ_FAILED, Failed},        {0, nullptr},
};

// ---- SMSMemoryReq ----

SMSMemoryReq* Mrq(void* obj) { return static_cast<SMSMemoryReq*>(obj); }

void DropIterator(SMSMemoryReq* m) {
    if (m->iterator) ooc_send0(m->iterator, OOC_DELETE);
    m->iterator = nullptr;
}

OocWord MConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryReq_Class, obj, id, a1, a2, a3);
    Mrq(obj)->iterator = nullptr;
    return ooc_ptr(obj);
}

OocWord MFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DropIterator(Mrq(obj));
    return ooc_send_super(&SMSMemoryReq_Class, obj, id, a1, a2, a3);
}

OocWord MStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSReq* r = Rq(obj);
    if (r->state == RQ_STATE_NEW) r->state = RQ_STATE_RUNNING;
    if (r->state != RQ_STATE_RUNNING) return 0;
    void* memory = nullptr;
    std::uint16_t location = 0;
    if (ooc_send2(obj, MRQ_NEXT, ooc_ptr(&memory), ooc_ptr(&location)) == 1)
        return ooc_send2(obj, MRQ_ITEM, ooc_ptr(memory), location);
    ooc_send0(obj, MRQ_EXHAUSTED);
    return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0);
}

OocWord MStart(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    DropIterator(Mrq(obj));
    return 0;
}

OocWord MLocation(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    std::uint16_t location = 0;
    if (void* it = Mrq(obj)->iterator) ooc_send2(it, IT_GET_POSITION, 0, ooc_ptr(&location));
    return location;
}

OocWord MPosition(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    std::uint16_t position = 0;
    if (void* it = Mrq(obj)->iterator) ooc_send2(it, IT_GET_POSITION, ooc_ptr(&position), 0);
    return position;
}

OocWord MNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    void* it = Mrq(obj)->iterator;
    return it ? ooc_send2(it, IT_NEXT, a1, a2) : 0;
}

OocWord MExhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Rq(obj)->state = RQ_STATE_DONE;
    return 0;
}

// The card's memory: the first memory of the list with the SIM id.
void* SimMemory() {
    for (void* const* m = mm_list(); *m; ++m)
        if (ooc_send0(*m, MM_GET_ID) == SMS_MEMORY_SIM) return *m;
    return nullptr;
}

OocWord MResolve(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* rec = ooc_as<SmsLocationRecord>(a1);
    if (!rec) return 0;
    if (rec->folder >= SMS_FOLDER_FIXED) {
        rec->memory = SMS_MEMORY_PHONE;
        return 0;
    }
    if (rec->memory != SMS_MEMORY_ANY) return 0;
    void* sim = SimMemory();
    const auto places = static_cast<std::uint16_t>(sim ? ooc_send0(sim, MM_GET_PLACES) : 0);
    if (rec->location <= places) {
        rec->memory = SMS_MEMORY_SIM;
    } else {
        rec->memory = SMS_MEMORY_PHONE;
        rec->location = static_cast<std::uint16_t>(rec->location - places);
    }
    return 0;
}

const OocEvent kMemoryReqEvents[] = {
    {OOC_CONSTRUCT, MConstruct}, {OOC_FINALIZE, MFinalize},   {RQ_STEP, MStep},
    {MRQ_START, MStart},         {MRQ_ITEM, Zero},            {MRQ_LOCATION, MLocation},
    {MRQ_POSITION, MPosition},   {MRQ_NEXT, MNext},           {MRQ_EXHAUSTED, MExhausted},
    {MRQ_RESOLVE, MResolve},     {MRQ_ZERO, Zero},            {0, nullptr},
};

// ---- SMSReqH ----

const SmsReqHClass* HClass(const void* obj) { return reinterpret_cast<const SmsReqHClass*>(ooc_class_of(obj)); }

OocWord HNew(void* desc, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    const auto* cls = static_cast<const SmsReqHClass*>(desc);
    const std::uint32_t size = cls->cls.size + (cls->request ? cls->request->size : 0);
    void* block = os_block_alloc(size);
    if (!block) return 0;
    std::memset(block, 0, size);
    return ooc_method_find(&Object_Class, id)(desc, id, ooc_ptr(block), a2, a3);
}

OocWord HConstruct(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (const OocClass* request = HClass(obj)->request) ooc_new(request, sms_reqh_request(obj), ooc_ptr(obj), 0);
    return ooc_ptr(obj);
}

OocWord HDelete(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSReq* r = sms_reqh_request(obj);
    if (r->refs > 1) {
        --r->refs;
        return 0;
    }
    r->refs = 0;
    ooc_send0(obj, OOC_FINALIZE);
    os_block_dealloc(obj);
    return 0;
}

OocWord HFinalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (HClass(obj)->request) ooc_send0(sms_reqh_request(obj), OOC_FINALIZE);
    return 0;
}

OocWord HEnd(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(obj, OOC_DELETE);
    return 0;
}

OocWord HForward(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (!HClass(obj)->request) return 0;
    return ooc_send(sms_reqh_request(obj), id, a1, a2, a3);
}

const OocEvent kHandlerEvents[] = {
    {OOC_NEW, HNew},        {OOC_CONSTRUCT, HConstruct}, {OOC_DELETE, HDelete}, {OOC_FINALIZE, HFinalize},
    {RQ_COMPLETED, HEnd},   {RQ_FAILED, HEnd},           {OOC_DEFAULT, HForward}, {0, nullptr},
};

// ---- SMSKMFReqH ----

SMSKMFReqH* Kh(void* obj) { return static_cast<SMSKMFReqH*>(obj); }

OocWord KConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSKMFReqH_Class.cls, obj, id, a1, a2, a3);
    Kh(obj)->proxy = a2 ? ooc_as<void>(ooc_send0(ooc_as<void>(a2), CL_DUPLICATE)) : nullptr;
    Kh(obj)->server = a3 ? ooc_as<void>(ooc_send0(ooc_as<void>(a3), CL_DUPLICATE)) : nullptr;
    Kh(obj)->tid = 0;
    return ooc_ptr(obj);
}

OocWord KFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (Kh(obj)->proxy) ooc_send0(Kh(obj)->proxy, CL_RELEASE);
    if (Kh(obj)->server) ooc_send0(Kh(obj)->server, CL_RELEASE);
    Kh(obj)->proxy = nullptr;
    Kh(obj)->server = nullptr;
    return ooc_send_super(&SMSKMFReqH_Class.cls, obj, id, a1, a2, a3);
}

OocWord KMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    if (m) {
        Kh(obj)->tid = m[0];
        CM_KMFMes_Free(m);
    }
    return 0;
}

void Reply(void* obj, std::uint8_t* reply) {
    if (reply) {
        reply[0] = Kh(obj)->tid;
        if (Kh(obj)->proxy) ConnLayer_SendResponse(Kh(obj)->proxy, Kh(obj)->server, reply);
        else CM_KMFMes_Free(reply);
    }
    ooc_send0(obj, OOC_DELETE);
}

OocWord KCompleted(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Reply(obj, ooc_as<std::uint8_t>(a1));
    return 0;
}

OocWord KFailed(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* reply = ooc_as<std::uint8_t>(a1);
    if (!reply) {
        reply = CM_KMFMes_Alloc(8);
        if (reply) {
            const std::uint8_t common[8] = {0, 0xF0, 0x01, 0, 0, 0, 0, 0};
            std::memcpy(reply, common, sizeof common);
        }
    }
    Reply(obj, reply);
    return 0;
}

const OocEvent kKmfEvents[] = {
    {OOC_CONSTRUCT, KConstruct}, {OOC_FINALIZE, KFinalize}, {RQH_MESSAGE, KMessage},
    {RQ_COMPLETED, KCompleted},  {RQ_FAILED, KFailed},      {0, nullptr},
};

}  // namespace

const OocClass SMSReq_Class = {&SMSReq_Class, &Object_Class, kReqEvents, 11, sizeof(SMSReq), "SMSReq"};
const OocClass SMSMemoryReq_Class = {&SMSMemoryReq_Class, &SMSReq_Class, kMemoryReqEvents, 11,
                                     sizeof(SMSMemoryReq), "SMSMemoryReq"};
const SmsReqHClass SMSReqH_Class = {
    {&SMSReqH_Class.cls, &Object_Class, kHandlerEvents, 7, sizeof(SMSReqH), "SMSReqH"}, nullptr};
const SmsReqHClass SMSKMFReqH_Class = {
    {&SMSKMFReqH_Class.cls, &SMSReqH_Class.cls, kKmfEvents, 5, sizeof(SMSKMFReqH), "SMSKMFReqH"}, nullptr};

SMSReq* sms_req_queue_head() { return g_head; }
