// The erase requests: one location, every message matching a status mask,
// or the parts of a concatenated message.
#include <cstring>

#include "kmf_msg.h"
#include "mtc.h"
#include "os_mem.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_memories.h"

namespace {

// One location ends after its erase; matching and parts go on until the iterator is exhausted or
// an erase fails.
constexpr std::uint8_t kModeOne = 1, kModeMatching = 2, kModeParts = 3;

SMSMemoryEraseReq* Er(void* obj) { return static_cast<SMSMemoryEraseReq*>(obj); }

// Must bypass the object's own class: Done is this class's RQ_RESUME and calls this function, so a
// plain send would recurse.
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// ---- The operation handler ----

struct EraseH {
    OocObject base;
    // The erase request that made this handler; it gets both calls below.
    void* owner;
};
// The memory asks here which location to erase; the request answers from its current item.
OocWord HOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_send0(static_cast<EraseH*>(obj)->owner, MRQ_LOCATION);
}
// Passes itself and the result to the request's RQ_RESUME. Done frees the handler there, so obj
// must not be used after this send.
OocWord HDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(static_cast<EraseH*>(obj)->owner, RQ_RESUME, ooc_ptr(obj), a1);
}
const OocEvent kEraseHEvents[] = {{OPH_GET_OPERAND, HOperand}, {OPH_DONE, HDone}, {0, nullptr}};

// ---- SMSMemoryEraseReq ----

OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // Chooses one of the three modes and the iterator for it. a1 must point to a record; a2 not 0
    // asks for the whole concatenated message.
    SMSMemoryEraseReq* r = Er(obj);
    const auto* rec = ooc_as<const SmsEraseRecord>(a1);
    // The parent's start runs before the new iterator is stored in the request.
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    mtc_idle_task_alive_set();
    r->concatenated = a2 ? 1 : 0;
    r->location = 0;
    r->parts = 0;
    r->memory = rec->memory;
    if (rec->location != 0) {
        SmsLocationRecord where{rec->location, rec->memory, rec->folder};
        // The key below is made from where as it stands after this call, while r->location and the
        // iterators use the location as it was asked for.
        ooc_send1(obj, MRQ_RESOLVE, ooc_ptr(&where));
        const SmsConcatKey key{where.location, where.memory, 0};
        SmsConcatParts parts{};
        // A message the table does not know as concatenated falls through to the erase of one
        // location.
        if (r->concatenated && ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) == 1) {
            r->mode = kModeParts;
            // Counts the filled places: locations 3, 7, 0 give 2 parts.
            for (std::uint16_t l : parts.location) r->parts = static_cast<std::uint8_t>(r->parts + (l != 0));
            // Set here because Item leaves it alone in this mode: the indication names the
            // location asked for, not that of the last part.
            r->location = rec->location;
            void* it = sms_iter_new(&SMSMemoryConcatIter_Class, 0, 0);
            if (it) ooc_send2(it, CI_SET_PARTS, ooc_ptr(&parts), rec->folder);
            r->mreq.iterator = it;
        } else {
            r->mode = kModeOne;
            void* it = sms_iter_new(&SMSMemoryFindIter_Class, rec->memory, rec->folder);
            if (it) ooc_send1(it, IT_RESET, rec->location);
            r->mreq.iterator = it;
        }
    } else {
        r->mode = kModeMatching;
        void* it = sms_iter_new(&SMSMemoryCritIter_Class, rec->memory, rec->folder);
        if (it) {
            ooc_send2(it, IT_RESET, rec->mask, SMS_TYPE_ANY);
            // The request's value for any folder is turned into the one the iterator uses; other
            // folders pass unchanged.
            static_cast<SMSMemoryCritIter*>(it)->selection.folder =
                rec->erase_folder == SMS_FOLDER_SELECT_ANY ? SMS_FOLDER_NONE : rec->erase_folder;
        }
        r->mreq.iterator = it;
    }
    return 0;
}

// With parts the current location is read from the iterator itself, or is 0 without one; the other
// modes use the parent's answer.
OocWord Location(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    if (Er(obj)->mode == kModeParts) {
        const auto* it = static_cast<const SMSMemoryConcatIter*>(Er(obj)->mreq.iterator);
        return it ? it->it.location : 0;
    }
    return ooc_method_find(&SMSMemoryReq_Class, MRQ_LOCATION)(obj, MRQ_LOCATION, 0, 0, 0);
}

// Starts the erase of one item. The outcome comes back through the handler h, so the memory and
// the location are noted in the request before MM_ERASE is sent.
OocWord Item(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSMemoryEraseReq* r = Er(obj);
    if (r->mode != kModeParts) r->location = static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
    r->item_memory = ooc_as<void>(a1);
    // One handler for each item, allocated here and freed in Done.
    auto* h = static_cast<EraseH*>(os_block_alloc(sizeof(EraseH)));
    if (!h) {
        r->mreq.req.result = MM_RESULT_FAILURE;
        r->mreq.req.state = RQ_STATE_DONE;
        return Resume(obj);
    }
    // The block is raw memory, so the class and the owner must both be set before it is used as an
    // object.
    h->base.cls = &SMSMemoryEraseReqH_Class;
    h->owner = obj;
    return ooc_send1(ooc_as<void>(a1), MM_ERASE, ooc_ptr(h));
}

// The erase's end (handler, result); without a handler only the resume.
OocWord Done(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryEraseReq* r = Er(obj);
    if (!a1) return Resume(obj);
    // Plain deallocation matches the plain allocation in Item; the handler owns nothing else.
    os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    if (a2 == MM_RESULT_DONE && r->item_memory) {
        // The erased location also leaves the table of parts. This comes before Resume, while
        // Location still gives the item just erased.
        const SmsConcatKey key{static_cast<std::uint16_t>(Location(obj, 0, 0, 0, 0)),
                               static_cast<std::uint8_t>(ooc_send0(r->item_memory, MM_GET_ID)), 0};
        ooc_send1(sms_concat_table(), CT_REMOVE, ooc_ptr(&key));
    }
    // A failure ends the run in every mode: if the second of three matching messages fails, the
    // third is not tried and the request keeps that failure.
    if (a2 != MM_RESULT_DONE || r->mode == kModeOne) r->mreq.req.state = RQ_STATE_DONE;
    return Resume(obj);
}

// Running out is an error when one location was wanted, as it was not found. For the other modes
// it is the normal end, even if nothing matched.
OocWord Exhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryEraseReq* r = Er(obj);
    r->mreq.req.result = r->mode == kModeOne ? MM_RESULT_BAD_LOCATION : MM_RESULT_DONE;
    // Item left the last erased position here; 0 stands in the indication for an erase by mask.
    if (r->mode == kModeMatching) r->location = 0;
    r->mreq.req.state = RQ_STATE_DONE;
    return 0;
}

// Announces a successful erase, then lets SMSReq complete the request. The location goes high byte
// first, 0x0105 as 0x01, 0x05. A failed run sends no indication.
OocWord Completed(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryEraseReq* r = Er(obj);
    if (r->mreq.req.result == MM_RESULT_DONE) {
        SmsMemErasedInd ind{};
        ind.id = SMS_MEM_ERASED_IND;
        ind.location[0] = static_cast<std::uint8_t>(r->location >> 8);
        ind.location[1] = static_cast<std::uint8_t>(r->location);
        ind.memory = r->memory;
        sms_memory_ind_send_bytes(reinterpret_cast<const std::uint8_t*>(&ind), sizeof ind);
    }
    return ooc_method_find(&SMSReq_Class, id)(obj, id, a1, a2, a3);
}

const OocEvent kEraseEvents[] = {
    {MRQ_START, Start},    {MRQ_LOCATION, Location}, {MRQ_ITEM, Item},           {RQ_RESUME, Done},
    {MRQ_EXHAUSTED, Exhausted}, {RQ_COMPLETED, Completed}, {0, nullptr},
};

// ---- The KMF handlers ----

OocWord Message(void* obj, OocWord message, std::uint8_t id, bool concatenated) {
    auto* m = ooc_as<std::uint8_t>(message);
    std::uint8_t record[SMS_MEM_FIXED_LENGTH] = {};
    const bool ok = m && sms_mem_msg_unpack(m, kmf_payload_available(m), id, record, sizeof record);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    SmsEraseRecord erase{};
    if (ok && id == SMS_MEM_ERASE_SELECTION_REQ) {
        const auto* q = reinterpret_cast<const SmsMemEraseSelectionReq*>(record);
        // Location 0 leads Start to the matching mode; the mask lets any status through and
        // erase_folder narrows the choice.
        erase = SmsEraseRecord{0, q->folder, q->memory, SMS_MASK_ANY, q->erase_folder};
    } else if (ok) {
        const auto* q = reinterpret_cast<const SmsMemLocateReq*>(record);
        // option serves as the status mask, which Start uses when the location is 0.
        erase = SmsEraseRecord{static_cast<std::uint16_t>(q->location[0] << 8 | q->location[1]), q->folder, q->memory,
                               q->option, SMS_FOLDER_SELECT_ANY};
    }
    return ooc_send2(sms_reqh_request(obj), MRQ_START, ooc_ptr(&erase), concatenated ? 1 : 0);
}

// The reply is the short record with the request's result, packed before the parent's RQ_COMPLETED
// is called with it.
OocWord Reply(void* obj, std::uint8_t id) {
    std::uint8_t record[SMS_MEM_SHORT_LENGTH] = {0, id, sms_reqh_request(obj)->result, 0};
    std::uint8_t* message = sms_mem_msg_pack(id, record);
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(message), 0, 0);
}

OocWord SimpleMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_ERASE_REQ, false);
}
OocWord SimpleCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Reply(obj, SMS_MEM_ERASE_RESP); }
// Same path as the simple erase, but the flag makes Start look for the other parts.
OocWord ConcatMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_CONCAT_ERASE_REQ, true);
}
OocWord ConcatCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Reply(obj, SMS_MEM_CONCAT_ERASE_RESP);
}
OocWord ByTypeMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_ERASE_SELECTION_REQ, false);
}
OocWord ByTypeCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Reply(obj, SMS_MEM_ERASE_SELECTION_RESP);
}

const OocEvent kSimpleEvents[] = {{RQH_MESSAGE, SimpleMessage}, {RQ_COMPLETED, SimpleCompleted}, {0, nullptr}};
const OocEvent kConcatEvents[] = {{RQH_MESSAGE, ConcatMessage}, {RQ_COMPLETED, ConcatCompleted}, {0, nullptr}};
const OocEvent kByTypeEvents[] = {{RQH_MESSAGE, ByTypeMessage}, {RQ_COMPLETED, ByTypeCompleted}, {0, nullptr}};

}  // namespace

// Instances are made by hand in Item, so this size and the allocation there both follow EraseH.
const OocClass SMSMemoryEraseReqH_Class = {&SMSMemoryEraseReqH_Class, &Object_Class, kEraseHEvents, 2,
                                           sizeof(EraseH), "SMSMemoryEraseReqH"};
// The 6 is the number of handlers in kEraseEvents without the closing entry.
const OocClass SMSMemoryEraseReq_Class = {&SMSMemoryEraseReq_Class, &SMSMemoryReq_Class, kEraseEvents, 6,
                                          sizeof(SMSMemoryEraseReq), "SMSMemoryEraseReq"};

// The three handler classes share one request class and differ in the messages they read and the
// replies they send. Each table must hold two events.
#define R740_ERASE_HANDLER(name, events)                                                                          \
    const SmsReqHClass name##_Class = {                                                                           \
        {&name##_Class.cls, &SMSKMFReqH_Class.cls, events, 2, sizeof(SMSKMFReqH), #name}, &SMSMemoryEraseReq_Class}

R740_ERASE_HANDLER(cSMSKMFMemorySimpleEraseReqH, kSimpleEvents);
R740_ERASE_HANDLER(cSMSKMFMemoryConcatEraseReqH, kConcatEvents);
R740_ERASE_HANDLER(cSMSKMFMemoryEraseByTypeReqH, kByTypeEvents);
