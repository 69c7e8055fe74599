// The read requests: one message, or the parts of a concatenated message,
// optionally marking them read.
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_reqs.h"
#include "sms_memories.h"
#include "sms_stored_msg.h"

namespace {

constexpr std::uint8_t kModeOne = 1, kModeParts = 2;

SMSMemoryReadReq* Rr(void* obj) { return static_cast<SMSMemoryReadReq*>(obj); }
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

void Release(SMSMemoryReadReq* r) {
    for (auto*& sm : r->read) {
        if (sm) ooc_send0(sm, OOC_DELETE);
        sm = nullptr;
    }
}

// ---- The operation handler ----

struct ReadH {
    OocObject base;
    void* owner;
};
OocWord HOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_send0(static_cast<ReadH*>(obj)->owner, MRQ_LOCATION);
}
OocWord HDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    return ooc_send(static_cast<ReadH*>(obj)->owner, RQ_RESUME, ooc_ptr(obj), a1, a2);
}
const OocEvent kReadHEvents[] = {{OPH_GET_OPERAND, HOperand}, {OPH_DONE, HDone}, {0, nullptr}};

// ---- SMSMemoryReadReq ----

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Release(Rr(obj));
    return ooc_send_super(&SMSMemoryReadReq_Class, obj, id, a1, a2, a3);
}

OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryReadReq* r = Rr(obj);
    const auto* rec = ooc_as<const SmsLocationRecord>(a1);
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    Release(r);
    r->mark = static_cast<std::uint8_t>(a2);
    r->concatenated = a3 ? 1 : 0;
    r->parts = 0;
    r->index = 0;
    r->memory = rec ? rec->memory : 0;
    r->folder = rec ? rec->folder : 0;
    std::memset(r->positions, 0, sizeof r->positions);
    std::memset(r->memories, 0, sizeof r->memories);
    void* it = nullptr;
    if (rec && rec->location) {
        SmsLocationRecord where = *rec;
        ooc_send1(obj, MRQ_RESOLVE, ooc_ptr(&where));
        const SmsConcatKey key{where.location, where.memory, 0};
        SmsConcatParts parts{};
        if (r->concatenated && ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) == 1) {
            r->mode = kModeParts;
            for (std::uint16_t l : parts.location) r->parts = static_cast<std::uint8_t>(r->parts + (l != 0));
            it = sms_iter_new(&SMSMemoryConcatIter_Class, 0, 0);
            if (it) ooc_send2(it, CI_SET_PARTS, ooc_ptr(&parts), rec->folder);
        } else {
            r->mode = kModeOne;
            it = sms_iter_new(&SMSMemoryFindIter_Class, rec->memory, rec->folder);
            if (it) ooc_send1(it, IT_RESET, rec->location);
        }
    } else if (rec) {
        r->mode = kModeOne;
        it = sms_iter_new(&SMSMemoryCritIter_Class, rec->memory, rec->folder);
        if (it) ooc_send2(it, IT_RESET, SMS_MASK_UNREAD, SMS_TYPE_ANY);
    }
    r->mreq.iterator = it;
    return 0;
}

// The part slot of the current item: the concatenated iterator's part, else 0.
std::uint8_t Slot(SMSMemoryReadReq* r) {
    if (r->mode != kModeParts || !r->mreq.iterator) return 0;
    const auto cursor = static_cast<const SMSMemoryConcatIter*>(r->mreq.iterator)->cursor;
    return static_cast<std::uint8_t>(cursor ? cursor - 1 : 0);
}

OocWord Location(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryReadReq* r = Rr(obj);
    if (r->mode == kModeParts) {
        const auto* it = static_cast<const SMSMemoryConcatIter*>(r->mreq.iterator);
        return it ? it->it.location : 0;
    }
    return ooc_method_find(&SMSMemoryReq_Class, MRQ_LOCATION)(obj, MRQ_LOCATION, 0, 0, 0);
}

OocWord Item(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryReadReq* r = Rr(obj);
    const std::uint8_t slot = Slot(r);
    r->item_memory = ooc_as<void>(a1);
    r->memories[slot] = static_cast<std::uint8_t>(ooc_send0(r->item_memory, MM_GET_ID));
    r->positions[slot] = r->mode == kModeParts ? static_cast<std::uint16_t>(a2)
                                               : static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
    auto* h = static_cast<ReadH*>(os_block_alloc(sizeof(ReadH)));
    if (!h) {
        r->mreq.req.result = MM_RESULT_FAILURE;
        r->mreq.req.state = RQ_STATE_DONE;
        return Resume(obj);
    }
    h->base.cls = &SMSMemoryReadReqH_Class;
    h->owner = obj;
    return ooc_send1(r->item_memory, MM_READ, ooc_ptr(h));
}

OocWord Done(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryReadReq* r = Rr(obj);
    if (!a1) return Resume(obj);
    os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    const std::uint8_t slot = Slot(r);
    if (r->read[slot]) ooc_send0(r->read[slot], OOC_DELETE);
    r->read[slot] = nullptr;
    auto* sm = ooc_as<StoredMessage>(a3);
    if (a2 == MM_RESULT_DONE && sm) {
        ooc_send0(sm, SM_ADD_REF);
        r->read[slot] = sm;
        if (r->mark == 1) ooc_send1(sm, SM_MARK_READ, ooc_ptr(r->item_memory));
    }
    if (r->mode == kModeOne || ++r->index >= r->parts) r->mreq.req.state = RQ_STATE_DONE;
    return Resume(obj);
}

OocWord Exhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryReadReq* r = Rr(obj);
    if (r->mode == kModeOne || r->index == 0) r->mreq.req.result = MM_RESULT_BAD_LOCATION;
    r->mreq.req.state = RQ_STATE_DONE;
    return 0;
}

const OocEvent kReadEvents[] = {
    {OOC_FINALIZE, Finalize}, {MRQ_START, Start},         {MRQ_LOCATION, Location}, {MRQ_ITEM, Item},
    {RQ_RESUME, Done},        {MRQ_EXHAUSTED, Exhausted}, {0, nullptr},
};

// ---- The KMF handlers ----

std::uint8_t* ReplyOf(SMSMemoryReadReq* r, std::uint8_t id) {
    std::uint8_t fixed[SMS_MEM_REPLY_FIXED_LENGTH] = {0, id, r->mreq.req.result};
    int last = -1, first = -1;
    for (int i = 0; i < SMS_CONCAT_SLOTS; ++i) {
        if (!r->read[i] || !r->read[i]->message) continue;
        if (first < 0) first = i;
        last = i;
    }
    std::vector<std::uint8_t> body;
    if (r->mreq.req.result == 0 && first >= 0) {
        const StoredMessage* f = r->read[first];
        fixed[3] = f->status;
        fixed[4] = r->mode == kModeParts ? r->memories[first]
                   : r->folder == SMS_FOLDER_ANY ? r->memories[first]
                                                 : r->memory;
        fixed[5] = r->folder == SMS_FOLDER_ANY ? static_cast<std::uint8_t>(ooc_send0(r->read[first], SM_GET_FOLDER))
                                               : r->folder;
        fixed[6] = static_cast<std::uint8_t>(r->positions[first] >> 8);
        fixed[7] = static_cast<std::uint8_t>(r->positions[first]);
        for (int i = first; i <= last; ++i) {
            if (!r->read[i] || !r->read[i]->message) continue;
            const auto n = static_cast<std::size_t>(ooc_send0(r->read[i]->message, TM_GET_SIZE));
            const std::uint8_t kind = sms_message_class_of(r->read[i]->message)->record_kind;
            // A long picture sub-block is carried only as the last part's; a
            // part whose long one is not carried adds nothing to the count.
            if (kind == SMS_RECORD_PICTURE && i != last) continue;
            const std::size_t at = body.size();
            body.resize(at + n);
            ooc_send1(r->read[i]->message, TM_COPY_RECORD, ooc_ptr(body.data() + at));
            ++fixed[11];
        }
    }
    const std::size_t total = SMS_MEM_REPLY_FIXED_LENGTH + body.size();
    if (total > 0xFFFD) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(total));
    if (!m) return nullptr;
    std::memcpy(m, fixed, sizeof fixed);
    if (!body.empty()) std::memcpy(m + SMS_MEM_REPLY_FIXED_LENGTH, body.data(), body.size());
    return m;
}

OocWord Message(void* obj, OocWord message, std::uint8_t id, bool concatenated) {
    auto* m = ooc_as<std::uint8_t>(message);
    SmsMemLocateReq q{};
    if (m) sms_mem_msg_unpack(m, kmf_payload_available(m), id, reinterpret_cast<std::uint8_t*>(&q), sizeof q);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    const SmsLocationRecord rec{static_cast<std::uint16_t>(q.location[0] << 8 | q.location[1]), q.memory, q.folder};
    return ooc_send(sms_reqh_request(obj), MRQ_START, ooc_ptr(&rec), q.option, concatenated ? 1 : 0);
}

OocWord Completed(void* obj, std::uint8_t id) {
    std::uint8_t* m = ReplyOf(reinterpret_cast<SMSMemoryReadReq*>(sms_reqh_request(obj)), id);
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(m), 0, 0);
}

OocWord SimpleMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_READ_REQ, false);
}
OocWord SimpleCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Completed(obj, SMS_MEM_READ_RESP);
}
OocWord ConcatMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_CONCAT_READ_REQ, true);
}
OocWord ConcatCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Completed(obj, SMS_MEM_CONCAT_READ_RESP);
}

const OocEvent kSimpleEvents[] = {{RQH_MESSAGE, SimpleMessage}, {RQ_COMPLETED, SimpleCompleted}, {0, nullptr}};
const OocEvent kConcatEvents[] = {{RQH_MESSAGE, ConcatMessage}, {RQ_COMPLETED, ConcatCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSMemoryReadReqH_Class = {&SMSMemoryReadReqH_Class, &Object_Class, kReadHEvents, 2, sizeof(ReadH),
                                          "SMSMemoryReadReqH"};
const OocClass SMSMemoryReadReq_Class = {&SMSMemoryReadReq_Class, &SMSMemoryReq_Class, kReadEvents, 6,
                                         sizeof(SMSMemoryReadReq), "SMSMemoryReadReq"};
const SmsReqHClass cSMSKMFMemorySimpleReadReqH_Class = {
    {&cSMSKMFMemorySimpleReadReqH_Class.cls, &SMSKMFReqH_Class.cls, kSimpleEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemorySimpleReadReqH"},
    &SMSMemoryReadReq_Class};
const SmsReqHClass cSMSKMFMemoryConcatReadReqH_Class = {
    {&cSMSKMFMemoryConcatReadReqH_Class.cls, &SMSKMFReqH_Class.cls, kConcatEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemoryConcatReadReqH"},
    &SMSMemoryReadReq_Class};
