// The write request: a message stored at the given place, at the place of a
// message it replaces, or at a free place; the other stored parts of its
// concatenated message take its status and folder; the subscribers are
// warned when five places or fewer are left. A full store makes room by
// overwriting an old message when the message settings allow it, and
// otherwise answers full with the memories' figures.
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_mem_reqs.h"
#include "sms_move_req.h"
#include "sms_mem_state.h"
#include "sms_memories.h"
#include "sms_overwrite_req.h"
#include "sms_phone_memory.h"
#include "sms_sim_memory.h"
#include "sms_stored_msg.h"

namespace {

constexpr std::uint8_t kModeGiven = 1, kModeReplace = 2, kModeFree = 3;

SMSMemoryWriteReq* Wr(void* obj) { return static_cast<SMSMemoryWriteReq*>(obj); }
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// ---- The operation handler ----

struct WriteH {
    OocObject base;
    void* owner;
};
OocWord HOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(Wr(static_cast<WriteH*>(obj)->owner)->message);
}
OocWord HDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(static_cast<WriteH*>(obj)->owner, RQ_RESUME, ooc_ptr(obj), a1);
}
const OocEvent kWriteHEvents[] = {{OPH_GET_OPERAND, HOperand}, {OPH_DONE, HDone}, {0, nullptr}};

// ---- SMSMemoryWriteReq ----

void DropMessage(SMSMemoryWriteReq* r) {
    if (r->message) ooc_send0(r->message, OOC_DELETE);
    r->message = nullptr;
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DropMessage(Wr(obj));
    return ooc_send_super(&SMSMemoryWriteReq_Class, obj, id, a1, a2, a3);
}

OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryWriteReq* r = Wr(obj);
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    DropMessage(r);
    auto* sm = ooc_as<StoredMessage>(a1);
    r->memory = static_cast<std::uint8_t>(a2);
    r->position = 0;
    if (!sm) return 0;
    ooc_send0(sm, SM_ADD_REF);
    r->message = sm;
    ooc_send1(sm, SM_SET_FOLDER, a3);
    void* it = nullptr;
    if (sm->location) {
        r->mode = kModeGiven;
        it = sms_iter_new(&SMSMemoryFindIter_Class, r->memory, static_cast<std::uint8_t>(a3));
        if (it) ooc_send1(it, IT_RESET, sm->location);
    } else {
        r->mode = kModeReplace;
        it = sms_iter_new(&SMSMemorySearchIter_Class, r->memory, static_cast<std::uint8_t>(a3));
        if (it) ooc_send1(it, IT_RESET, ooc_ptr(sm->message));
    }
    r->mreq.iterator = it;
    return 0;
}

OocWord Item(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    void* memory = ooc_as<void>(a1);
    void* it = r->mreq.iterator;
    if (ooc_send(memory, MM_ACCEPTS, ooc_send0(it, IT_GET_SELECTOR), ooc_send0(it, IT_GET_FOLDER),
                 r->message->status) != 1) {
        ooc_send0(it, IT_SKIP_MEMORY);
        return Resume(obj);
    }
    auto* h = static_cast<WriteH*>(os_block_alloc(sizeof(WriteH)));
    if (!h) {
        r->mreq.req.result = MM_RESULT_FAILURE;
        r->mreq.req.state = RQ_STATE_DONE;
        return Resume(obj);
    }
    h->base.cls = &SMSMemoryWriteReqH_Class;
    h->owner = obj;
    r->position = static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
    ooc_send1(r->message, SM_SET_LOCATION, a2);
    return ooc_send1(memory, MM_WRITE, ooc_ptr(h));
}

OocWord Done(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    if (!a1) return Resume(obj);
    os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    r->mreq.req.state = RQ_STATE_DONE;
    return Resume(obj);
}

OocWord Exhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    void* it = r->mreq.iterator;
    const auto folder = static_cast<std::uint8_t>(it ? ooc_send0(it, IT_GET_FOLDER) : 0);
    switch (r->mode) {
    case kModeGiven:
        r->mreq.req.result = MM_RESULT_BAD_LOCATION;
        r->mreq.req.state = RQ_STATE_DONE;
        return 0;
    case kModeReplace: {
        ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
        void* free_places = sms_iter_new(&SMSMemoryCritIter_Class, r->memory, folder);
        if (free_places) {
            ooc_send2(free_places, IT_RESET, SMS_MASK_FREE, SMS_TYPE_ANY);
            static_cast<SMSMemoryCritIter*>(free_places)->selection.folder = SMS_FOLDER_NONE;
        }
        r->mreq.iterator = free_places;
        r->mode = kModeFree;
        return 0;
    }
    default: {
        std::uint8_t result = SMS_MEM_BAD_FOLDER;
        for (void* const* m = mm_list(); *m; ++m) {
            if (ooc_send(*m, MM_ACCEPTS, r->memory, folder, 0) == 1) {
                result = MM_RESULT_FULL;
                break;
            }
        }
        r->mreq.req.result = result;
        r->mreq.req.state = RQ_STATE_DONE;
        return 0;
    }
    }
}

// The first memory of the list with `id` (the phone memory comes before the
// templates memory), or null.
void* MemoryOf(std::uint8_t id) {
    for (void* const* m = mm_list(); *m; ++m)
        if (ooc_send0(*m, MM_GET_ID) == id) return *m;
    return nullptr;
}

// The message class that is kept on the SIM card.
constexpr OocWord kSimSpecificClass = 2;

// The reply record goes to the owner, which may delete this request.
OocWord Tell(void* obj) {
    SMSMemoryWriteReq* r = Wr(obj);
    r->mreq.req.result = r->reply[2];
    if (!r->mreq.req.owner) return 0;
    return ooc_send2(r->mreq.req.owner, RQ_COMPLETED, r->reply[2], ooc_ptr(r->reply));
}

void Record(SMSMemoryWriteReq* r, std::uint8_t result) {
    std::memset(r->reply, 0, sizeof r->reply);
    r->reply[1] = SMS_MEM_WRITE_RESP;
    r->reply[2] = result;
}

// A full store with its figures: result 3 and both status sub-blocks.
OocWord FullWithFigures(void* obj, const SmsMemStatusSb* phone, const SmsMemStatusSb* sim) {
    SMSMemoryWriteReq* r = Wr(obj);
    r->phone = *phone;
    r->sim = *sim;
    Record(r, MM_RESULT_FULL);
    r->reply[11] = 2;
    std::memcpy(r->reply + SMS_MEM_REPLY_FIXED_LENGTH, &r->phone, SMS_MEM_STATUS_SB_LENGTH);
    std::memcpy(r->reply + SMS_MEM_REPLY_FIXED_LENGTH + SMS_MEM_STATUS_SB_LENGTH, &r->sim, SMS_MEM_STATUS_SB_LENGTH);
    return Tell(obj);
}

// Room by the message settings: an overwrite of an old message when they
// allow one, else the answer full with the memories' figures. The overwrite
// or the memory status ends this request (WRQ_OVERWRITTEN, WRQ_FULL_STATUS).
OocWord RoomByRule(void* obj) {
    SMSMemoryWriteReq* r = Wr(obj);
    const std::uint8_t rule = sms_overwrite_rule();
    if (rule != SMS_OVERWRITE_NONE) {
        if (void* h = ooc_new(&cSMSMemoryOverwriteReqH_Class.cls, nullptr, ooc_ptr(obj), 0)) {
            ooc_send(h, MRQ_START, ooc_ptr(r->message), rule, r->memory);
            return ooc_send0(h, RQ_RUN);
        }
    } else if (void* h = ooc_new(&cSMSMemoryWriteReqStatH_Class.cls, nullptr, ooc_ptr(obj), 0)) {
        ooc_send0(h, MRQ_START);
        return ooc_send0(h, RQ_RUN);
    }
    SmsMemStatusSb phone{}, sim{};
    sms_mem_status_fill(&phone, &sim);
    return FullWithFigures(obj, &phone, &sim);
}

OocWord Completed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    // A message that could not be made from the request fails as a
    // failure of the memory would.
    if (!r->message) r->mreq.req.result = MM_RESULT_FAILURE;
    if (r->mreq.req.result == MM_RESULT_BUSY) r->mreq.req.result = MM_RESULT_FULL;
    if (r->mreq.req.result == MM_RESULT_FULL) {
        // A class-2 message belongs on the card: a card message that may
        // leave it moves to the phone memory first, and the move's end
        // (WRQ_ROOM_MOVED) writes this one again. No reply until then.
        if (r->message && r->message->message &&
            ooc_send0(r->message->message, TM_GET_CLASS) == kSimSpecificClass) {
            void* sim = MemoryOf(SMS_MEMORY_SIM);
            const auto location = static_cast<std::uint16_t>(sim ? ooc_send0(sim, SIM_MM_MOVE_CANDIDATE) : 0);
            if (location && sms_move_for_room_start(obj, location)) return 0;
        }
        // Otherwise room by the message settings.
        return RoomByRule(obj);
    }
    Record(r, r->mreq.req.result);
    if (r->mreq.req.result == MM_RESULT_DONE) {
        r->reply[3] = r->memory;
        std::memcpy(r->reply + 4, &r->position, sizeof r->position);
        r->reply[6] = static_cast<std::uint8_t>(ooc_send0(r->message, SM_GET_FOLDER));
        r->reply[7] = r->message->status;
        OocWord free_places = 0;
        if (void* phone = MemoryOf(SMS_MEMORY_PHONE)) free_places += ooc_send0(phone, PMM_MM_FREE_PLACES);
        if (void* sim = MemoryOf(SMS_MEMORY_SIM)) free_places += ooc_send0(sim, SIM_MM_FREE_PLACES);
        if (free_places <= SMS_MEM_ALMOST_FULL_PLACES) sms_memory_ind_send(SMS_MEM_ALMOST_FULL_IND);
        // The other stored parts take this one's status and folder.
        void* written = ooc_as<void>(ooc_send0(r->mreq.iterator, IT_GET_MEMORY));
        const auto written_id = static_cast<std::uint8_t>(written ? ooc_send0(written, MM_GET_ID) : 0);
        const auto folder = static_cast<std::uint8_t>(ooc_send0(r->message, SM_GET_FOLDER));
        const SmsConcatKey key{r->message->location, written_id, 0};
        SmsConcatParts parts{};
        if (ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) == 1) {
            for (int i = 0; i < SMS_CONCAT_SLOTS; ++i) {
                if (parts.location[i] == 0 ||
                    (parts.location[i] == r->message->location && parts.memory[i] == written_id))
                    continue;
                if (void* m = mm_list_find(parts.memory[i], folder))
                    ooc_send(m, MM_SET_STATUS, parts.location[i], r->message->status, folder);
            }
        }
    }
    return Tell(obj);
}

// The move made for room has ended (sub-state, result, record): on success
// the message is written again, now into the card's inbox; otherwise the
// message settings decide.
OocWord RoomMoved(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    StoredMessage* sm = r->message;
    if (!sm) {
        Record(r, MM_RESULT_FAILURE);
        return Tell(obj);
    }
    if (a2 != MM_RESULT_DONE) return RoomByRule(obj);
    // A place found by a search before is looked for again: the move freed
    // another one.
    if (r->mode != kModeGiven) ooc_send1(sm, SM_SET_LOCATION, 0);
    ooc_send0(sm, SM_ADD_REF);
    ooc_send(obj, MRQ_START, ooc_ptr(sm), SMS_MEMORY_SIM, SMS_FOLDER_INBOX);
    ooc_send0(sm, OOC_DELETE);
    r->mreq.req.state = RQ_STATE_NEW;
    return ooc_send0(r->mreq.req.owner ? r->mreq.req.owner : obj, RQ_RUN);
}

// (phone sub-block, SIM sub-block)
OocWord FullStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* phone = ooc_as<const SmsMemStatusSb>(a1);
    const auto* sim = ooc_as<const SmsMemStatusSb>(a2);
    SmsMemStatusSb none{};
    return FullWithFigures(obj, phone ? phone : &none, sim ? sim : &none);
}

// (result, reply record)
OocWord Overwritten(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryWriteReq* r = Wr(obj);
    Record(r, static_cast<std::uint8_t>(a1));
    if (const auto* record = ooc_as<const std::uint8_t>(a2)) {
        std::memcpy(r->reply, record, sizeof r->reply);
        r->reply[2] = static_cast<std::uint8_t>(a1);
    }
    return Tell(obj);
}

const OocEvent kWriteEvents[] = {
    {OOC_FINALIZE, Finalize},   {MRQ_START, Start},           {MRQ_ITEM, Item},
    {RQ_RESUME, Done},          {MRQ_EXHAUSTED, Exhausted},   {RQ_COMPLETED, Completed},
    {WRQ_ROOM_MOVED, RoomMoved}, {WRQ_FULL_STATUS, FullStatus}, {WRQ_OVERWRITTEN, Overwritten},
    {0, nullptr},
};

// ---- The KMF handler ----

OocWord HMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    const std::size_t available = m ? kmf_payload_available(m) : 0;
    const std::size_t length = m ? sms_mem_msg_request_length(m, available, SMS_MEM_WRITE_REQ) : 0;
    std::vector<std::uint8_t> record(length ? length : SMS_MEM_FIXED_LENGTH);
    const bool ok = length && sms_mem_msg_unpack(m, available, SMS_MEM_WRITE_REQ, record.data(), record.size());
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, a1, 0, 0);
    StoredMessage* sm = sm_new();
    std::uint8_t memory = record[2];
    if (sm && ok && record[7] != 0 && record.size() > SMS_MEM_FIXED_LENGTH) {
        ooc_send1(sm, SM_SET_LOCATION, record[4] << 8 | record[5]);
        ooc_send1(sm, SM_SET_STATUS, record[6]);
        const std::uint8_t* first = record.data() + SMS_MEM_FIXED_LENGTH;
        const auto rest = static_cast<std::uint32_t>(record.size() - SMS_MEM_FIXED_LENGTH);
        ooc_send1(sm, SM_SET_TEXT_MESSAGE, ooc_ptr(sms_message_class_create(first, rest)));
        if (record[7] == 1 && first[0] == SMS_MEM_SB_LONG) memory = SMS_MEMORY_PHONE;
    }
    OocWord started = 0;
    if (sm && sm->message) started = ooc_send(sms_reqh_request(obj), MRQ_START, ooc_ptr(sm), memory, record[3]);
    if (sm) ooc_send0(sm, OOC_DELETE);
    return started;
}

// (result, reply record)
OocWord HCompleted(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    std::uint8_t reply[SMS_MEM_WRITE_REPLY_MAX] = {};
    if (const auto* record = ooc_as<const std::uint8_t>(a2)) std::memcpy(reply, record, sizeof reply);
    if (reply[11] > 2) reply[11] = 2;
    reply[0] = 0;
    reply[1] = SMS_MEM_WRITE_RESP;
    reply[2] = static_cast<std::uint8_t>(a1);
    if (reply[2] == MM_RESULT_DONE) {
        std::uint16_t location = 0;
        std::memcpy(&location, reply + 4, sizeof location);
        reply[4] = static_cast<std::uint8_t>(location >> 8);
        reply[5] = static_cast<std::uint8_t>(location);
    }
    std::uint8_t* m = sms_mem_msg_pack(SMS_MEM_WRITE_RESP, reply);
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(m), 0, 0);
}

const OocEvent kWriteKmfEvents[] = {{RQH_MESSAGE, HMessage}, {RQ_COMPLETED, HCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSMemoryWriteReqH_Class = {&SMSMemoryWriteReqH_Class, &Object_Class, kWriteHEvents, 2,
                                           sizeof(WriteH), "SMSMemoryWriteReqH"};
const OocClass SMSMemoryWriteReq_Class = {&SMSMemoryWriteReq_Class, &SMSMemoryReq_Class, kWriteEvents, 9,
                                          sizeof(SMSMemoryWriteReq), "SMSMemoryWriteReq"};
const SmsReqHClass cSMSKMFMemoryWriteReqH_Class = {
    {&cSMSKMFMemoryWriteReqH_Class.cls, &SMSKMFReqH_Class.cls, kWriteKmfEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemoryWriteReqH"},
    &SMSMemoryWriteReq_Class};
