// The overwrite request and the internal handlers of a full write.
#include "sms_overwrite_req.h"

#include <cstring>

#include "os_mem.h"
#include "sms_mem_events.h"
#include "sms_mem_trace.h"
#include "sms_memories.h"
#include "sms_stored_msg.h"
#include "sms_ui_params.h"

namespace {

SMSMemoryOverwriteReq* Ow(void* obj) { return static_cast<SMSMemoryOverwriteReq*>(obj); }
// Looks up RQ_RESUME in SMSReq_Class and calls it directly, so an override in a class below it is
// not used. WriteDone and EraseDone end with this once state and substate say what comes next.
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// The first memory of the list with `id` (the phone memory comes before the
// templates memory), or null.
void* MemoryOf(std::uint8_t id) {
    for (void* const* m = mm_list(); *m; ++m)
        if (ooc_send0(*m, MM_GET_ID) == id) return *m;
    // Null makes NextPart pass over the part, so that MM_ERASE is not sent without a memory.
    return nullptr;
}

// A reply record of a full store: result 3 and both status sub-blocks.
void FullRecord(std::uint8_t* record, const SmsMemStatusSb* phone, const SmsMemStatusSb* sim) {
    // The whole buffer of SMS_MEM_WRITE_REPLY_MAX bytes is cleared first, so a caller may pass an
    // uninitialised stack buffer, and bytes not set below go out as 0.
    std::memset(record, 0, SMS_MEM_WRITE_REPLY_MAX);
    record[1] = SMS_MEM_WRITE_RESP;
    record[2] = MM_RESULT_FULL;
    record[11] = 2;
    std::memcpy(record + SMS_MEM_REPLY_FIXED_LENGTH, phone, SMS_MEM_STATUS_SB_LENGTH);
    std::memcpy(record + SMS_MEM_REPLY_FIXED_LENGTH + SMS_MEM_STATUS_SB_LENGTH, sim, SMS_MEM_STATUS_SB_LENGTH);
}

// ---- The operation handlers ----

struct OpH {
    // Must stay the first member: the handler travels as a plain object pointer and is cast back
    // to OpH.
    OocObject base;
    // The overwrite request, not owned. It has to outlive the handler, because both events go
    // through it.
    void* owner;
};

OocWord WriteOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // The memory is handed just the handler and gets the message through this event. No reference
    // is added, so the request's own one must last until the write is done.
    return ooc_ptr(Ow(static_cast<OpH*>(obj)->owner)->message);
}
OocWord WriteHDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // OWR_WRITE_DONE frees this handler, so obj must not be used after the send. The erase handler
    // below works the same way.
    return ooc_send2(static_cast<OpH*>(obj)->owner, OWR_WRITE_DONE, ooc_ptr(obj), a1);
}
OocWord EraseOperand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const SMSMemoryOverwriteReq* r = Ow(static_cast<OpH*>(obj)->owner);
    // The place is read when the memory asks for it, so `next` must not move while an erase runs.
    // With others = 2, next = 1 gives other_location[1] and next = 2 gives 0, which is no place.
    return r->next < r->others ? r->other_location[r->next] : 0;
}
OocWord EraseHDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(static_cast<OpH*>(obj)->owner, OWR_ERASE_DONE, ooc_ptr(obj), a1);
}
const OocEvent kWriteHEvents[] = {{OPH_GET_OPERAND, WriteOperand}, {OPH_DONE, WriteHDone}, {0, nullptr}};
const OocEvent kEraseHEvents[] = {{OPH_GET_OPERAND, EraseOperand}, {OPH_DONE, EraseHDone}, {0, nullptr}};

OpH* NewOpH(const OocClass* cls, void* owner) {
    // No constructor runs for this block, so both fields are set by hand. WriteDone or EraseDone
    // returns it with os_block_dealloc; on null, Step ends the request with MM_RESULT_FAILURE.
    auto* h = static_cast<OpH*>(os_block_alloc(sizeof(OpH)));
    if (!h) return nullptr;
    h->base.cls = cls;
    h->owner = owner;
    return h;
}

// ---- SMSMemoryOverwriteReq ----

void DropMessage(SMSMemoryOverwriteReq* r) {
    if (r->message) ooc_send0(r->message, OOC_DELETE);
    // Cleared so that a later call, such as the one from Finalize, does not give the same
    // reference back twice.
    r->message = nullptr;
}

void End(SMSMemoryOverwriteReq* r, std::uint8_t result) {
    // Errors end in RQ_STATE_DONE too. The state stops the loop in Run, while the result decides
    // which reply Completed builds.
    r->mreq.req.result = result;
    r->mreq.req.state = RQ_STATE_DONE;
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DropMessage(Ow(obj));
    return ooc_send_super(&SMSMemoryOverwriteReq_Class, obj, id, a1, a2, a3);
}

// Asks every memory that serves (`memory`, the message's folder) for its
// oldest message of `folder` that may give up its place. The time value is
// shared, so a later memory takes over only with an older message.
void Choose(SMSMemoryOverwriteReq* r, std::uint8_t memory, std::uint8_t message_folder, std::uint8_t folder,
            std::uint32_t* time) {
    for (void* const* m = mm_list(); *m; ++m) {
        if (ooc_send(*m, MM_ACCEPTS, memory, message_folder, 0) != 1) continue;
        std::uint16_t location = 0;
        // Memory and location change together, as a location means nothing without its memory. A
        // memory that finds nothing leaves the earlier choice in place.
        if (ooc_send(*m, MM_FIND_OLDEST, ooc_ptr(time), ooc_ptr(&location), folder) == 1 && location != 0) {
            r->memory = *m;
            r->location = location;
        }
    }
}

// (stored message, rule, memory id of the write)
OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    // The parent's start is called by class, since sending MRQ_START to this object would lead
    // back here.
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    auto* sm = ooc_as<StoredMessage>(a1);
    // The new reference comes before the old one is dropped. If the request is given the message
    // it already holds, the other order could delete it in between.
    if (sm) ooc_send0(sm, SM_ADD_REF);
    DropMessage(r);
    r->message = sm;
    r->memory = nullptr;
    r->part_memory = nullptr;
    r->location = 0;
    r->substate = OWR_WRITE;
    r->others = 0;
    r->next = 0;
    r->removed = 0;
    if (!sm) return 0;
    const auto folder = static_cast<std::uint8_t>(ooc_send0(sm, SM_GET_FOLDER));
    const auto memory = static_cast<std::uint8_t>(a3);
    std::uint32_t time = 0;
    switch (a2) {
    case SMS_OVERWRITE_INBOX: Choose(r, memory, folder, SMS_FOLDER_INBOX, &time); break;
    case SMS_OVERWRITE_OUTBOX: Choose(r, memory, folder, SMS_FOLDER_OUTBOX, &time); break;
    // The inbox is a fallback and does not compete on age: if the outbox offers a message from
    // May, it is taken even when the inbox holds one from March.
    case SMS_OVERWRITE_OUTBOX_INBOX:
        Choose(r, memory, folder, SMS_FOLDER_OUTBOX, &time);
        if (!r->memory) Choose(r, memory, folder, SMS_FOLDER_INBOX, &time);
        break;
    // Any other rule, SMS_OVERWRITE_NONE included, leaves memory null, and Step then ends with
    // MM_RESULT_FULL.
    default: break;
    }
    return 0;
}

// Takes the next other part whose memory is listed; false when none is left.
bool NextPart(SMSMemoryOverwriteReq* r) {
    // `next` stays on the part that was found, because EraseOperand and EraseDone read it there;
    // EraseDone moves it on. If others is 3 and the memory of part 0 is not listed, this returns
    // with next = 1.
    for (; r->next < r->others; ++r->next) {
        r->part_memory = MemoryOf(r->other_memory[r->next]);
        if (r->part_memory) return true;
        SMS_STORE_TRACE("*** sms store: part at %u of memory %u left, the memory is not listed\n",
                        r->other_location[r->next], r->other_memory[r->next]);
    }
    return false;
}

OocWord Step(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Each call starts at most one memory operation, whose end comes back as OWR_WRITE_DONE or
    // OWR_ERASE_DONE. The write comes first, then one erase per call.
    SMSMemoryOverwriteReq* r = Ow(obj);
    if (r->mreq.req.state == RQ_STATE_NEW) r->mreq.req.state = RQ_STATE_RUNNING;
    if (r->mreq.req.state != RQ_STATE_RUNNING) return 0;
    // Start leaves memory null as well when it gets no message, so this test must come first;
    // otherwise the answer would be full instead of failure.
    if (!r->message) {
        End(r, MM_RESULT_FAILURE);
        return 0;
    }
    if (!r->memory) {
        End(r, MM_RESULT_FULL);
        return 0;
    }
    if (r->substate == OWR_ERASE) {
        OpH* h = NewOpH(&SMSMemoryOverwriteEraseH_Class, obj);
        if (!h) {
            End(r, MM_RESULT_FAILURE);
            return 0;
        }
        return ooc_send1(r->part_memory, MM_ERASE, ooc_ptr(h));
    }
    OpH* h = NewOpH(&SMSMemoryOverwriteWriteH_Class, obj);
    if (!h) {
        End(r, MM_RESULT_FAILURE);
        return 0;
    }
    // Set before MM_WRITE, as the phone memory writes to the location that the message itself
    // holds.
    ooc_send1(r->message, SM_SET_LOCATION, r->location);
    // The other stored parts of the message given up go with it. Its own
    // part record leaves the table while the new message is written; a
    // failed write puts it back.
    const auto id = static_cast<std::uint8_t>(ooc_send0(r->memory, MM_GET_ID));
    const SmsConcatKey key{r->location, id, 0};
    SmsConcatParts parts{};
    r->others = 0;
    r->next = 0;
    if (ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) == 1) {
        for (int s = 0; s < SMS_CONCAT_SLOTS; ++s) {
            // A slot with location 0 is empty. The place being overwritten is recognised by
            // location and memory together, since two memories can use the same number. Writing to
            // place 7 of memory 1, with parts at 7 and 8 of memory 1 and 7 of memory 2, leaves
            // others = 2.
            if (parts.location[s] == 0 || (parts.location[s] == r->location && parts.memory[s] == id)) continue;
            r->other_memory[r->others] = parts.memory[s];
            r->other_location[r->others] = parts.location[s];
            ++r->others;
        }
    }
    r->removed = 0;
    // The record is copied into `part` before it is removed, because WriteDone needs it for a
    // failed write. `removed` is set when both calls succeed, so nothing is added back that was
    // not taken out.
    if (ooc_send2(sms_concat_table(), CT_GET_PART, ooc_ptr(&key), ooc_ptr(&r->part)) == 1 &&
        ooc_send1(sms_concat_table(), CT_REMOVE, ooc_ptr(&key)) == 1)
        r->removed = 1;
    return ooc_send1(r->memory, MM_WRITE, ooc_ptr(h));
}

// (handler, result)
OocWord WriteDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    if (a1) os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    // A failed write ends the request before an erase has started, so the other parts of the old
    // message stay stored.
    if (a2 != MM_RESULT_DONE) {
        if (r->removed) ooc_send1(sms_concat_table(), CT_ADD, ooc_ptr(&r->part));
        r->removed = 0;
        End(r, static_cast<std::uint8_t>(a2));
    } else if (NextPart(r)) {
        // The state is still RQ_STATE_RUNNING, so the next Step goes to the erase branch and uses
        // the part_memory that NextPart has just set.
        r->substate = OWR_ERASE;
    } else {
        End(r, MM_RESULT_DONE);
    }
    return Resume(obj);
}

// (handler, result)
OocWord EraseDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    if (a1) os_block_dealloc(ooc_as<void>(a1));
    if (a2 != MM_RESULT_DONE) {
        End(r, static_cast<std::uint8_t>(a2));
        return Resume(obj);
    }
    // Built before `next` moves on. The table record goes after the memory has reported the erase
    // as done, so a part that is still stored stays in the table.
    const SmsConcatKey key{r->other_location[r->next], r->other_memory[r->next], 0};
    ooc_send1(sms_concat_table(), CT_REMOVE, ooc_ptr(&key));
    ++r->next;
    if (!NextPart(r)) End(r, MM_RESULT_DONE);
    return Resume(obj);
}

// Run: the overwrite is stepped here, never queued, until it waits for a
// memory or ends.
OocWord Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSReq* q = &Ow(obj)->mreq.req;
    if (q->state == RQ_STATE_NEW) q->result = 0;
    q->step = RQ_STEP_RUNNING;
    // If RQ_STEP leaves step at RUNNING, it becomes WAITING and the loop ends. If step was changed
    // during the call, it is set back to RUNNING and another step follows. A final state ends the
    // loop whatever step holds.
    while (q->state != RQ_STATE_DONE && q->state != RQ_STATE_FAILED && q->step != RQ_STEP_WAITING) {
        ooc_send0(obj, RQ_STEP);
        q->step = q->step == RQ_STEP_RUNNING ? RQ_STEP_WAITING : RQ_STEP_RUNNING;
    }
    if (q->state != RQ_STATE_DONE && q->state != RQ_STATE_FAILED) return 0;
    // The owner may delete this request: nothing is touched after.
    if (q->owner) ooc_send0(obj, q->state == RQ_STATE_DONE ? RQ_COMPLETED : RQ_FAILED);
    else ooc_send0(obj, OOC_DELETE);
    return 0;
}

OocWord Tell(void* obj) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    if (!r->mreq.req.owner) return 0;
    // The result is taken from reply[2], so the reply must be complete by now. The owner may
    // delete the request in this call, hence callers return straight after it.
    return ooc_send2(r->mreq.req.owner, RQ_COMPLETED, r->reply[2], ooc_ptr(r->reply));
}

OocWord Completed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    const std::uint8_t result = r->mreq.req.result;
    // Reached when Step had no memory to write to or the write itself answered full. The reply
    // waits for a status request and is finished in Status, when OWR_STATUS arrives.
    if (result == MM_RESULT_FULL) {
        void* h = ooc_new(&cSMSMemoryOverwriteStatH_Class.cls, nullptr, ooc_ptr(obj), 0);
        if (h) {
            ooc_send0(h, MRQ_START);
            return ooc_send0(h, RQ_RUN);
        }
        // Without a handler the two sub-blocks are filled on the spot, so the owner still gets a
        // full record.
        SmsMemStatusSb phone{}, sim{};
        sms_mem_status_fill(&phone, &sim);
        FullRecord(r->reply, &phone, &sim);
        return Tell(obj);
    }
    std::memset(r->reply, 0, sizeof r->reply);
    r->reply[1] = SMS_MEM_WRITE_RESP;
    r->reply[2] = result;
    // Byte 3 is the memory id, the location starts at byte 4 in machine byte order, byte 6 is the
    // folder and byte 7 the status. After a failure memory or message can be null, and their bytes
    // stay 0.
    if (r->memory) r->reply[3] = static_cast<std::uint8_t>(ooc_send0(r->memory, MM_GET_ID));
    if (r->message) {
        std::memcpy(r->reply + 4, &r->message->location, sizeof r->message->location);
        r->reply[6] = static_cast<std::uint8_t>(ooc_send0(r->message, SM_GET_FOLDER));
        r->reply[7] = r->message->status;
    }
    return Tell(obj);
}

OocWord Failed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Ow(obj)->mreq.req.result = MM_RESULT_FAILURE;
    return Completed(obj, RQ_COMPLETED, 0, 0, 0);
}

// (result, record of a full store)
OocWord Status(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryOverwriteReq* r = Ow(obj);
    std::memset(r->reply, 0, sizeof r->reply);
    // Copies the size of the whole reply, so the record must be SMS_MEM_WRITE_REPLY_MAX long. Byte
    // 2 is set afterwards, so the result passed as an argument wins over the record's.
    if (const auto* record = ooc_as<const std::uint8_t>(a2)) std::memcpy(r->reply, record, sizeof r->reply);
    r->reply[2] = static_cast<std::uint8_t>(a1);
    return Tell(obj);
}

const OocEvent kOverwriteEvents[] = {
    {OOC_FINALIZE, Finalize},   {MRQ_START, Start},         {RQ_STEP, Step},     {RQ_RUN, Run},
    {OWR_WRITE_DONE, WriteDone}, {OWR_ERASE_DONE, EraseDone}, {RQ_COMPLETED, Completed},
    {RQ_FAILED, Failed},        {OWR_STATUS, Status},       {0, nullptr},
};

// ---- The internal handlers ----

SmsOwnedReqH* Oh(void* obj) { return static_cast<SmsOwnedReqH*>(obj); }

OocWord OwnedConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Three classes share this constructor, so the parent class is named outright. The owner is
    // stored before the parent's constructor runs.
    Oh(obj)->owner = ooc_as<void>(a2);
    return ooc_method_find(&SMSReqH_Class.cls, id)(obj, id, a1, a2, a3);
}

// The overwrite's end, to the write request (result, record).
OocWord OverwriteHCompleted(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // The owner is told before the deletion, because a2 can point into the reply buffer of the
    // overwrite request.
    if (void* owner = Oh(obj)->owner) ooc_send2(owner, WRQ_OVERWRITTEN, a1, a2);
    ooc_send0(obj, OOC_DELETE);
    return 0;
}
OocWord OverwriteHFailed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Lives on this stack, so the owner has to take what it needs during the call.
    std::uint8_t record[SMS_MEM_WRITE_REPLY_MAX] = {0, SMS_MEM_WRITE_RESP, MM_RESULT_FAILURE};
    return OverwriteHCompleted(obj, RQ_COMPLETED, MM_RESULT_FAILURE, ooc_ptr(record), 0);
}

// The memory status of an overwrite that found no room, to the overwrite.
OocWord OverwriteStatHCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Also bound to RQ_FAILED: the overwrite is waiting for OWR_STATUS and must hear of the end
    // either way.
    const auto* st = reinterpret_cast<const SMSMemoryStatusReq*>(sms_reqh_request(obj));
    std::uint8_t record[SMS_MEM_WRITE_REPLY_MAX];
    FullRecord(record, &st->phone, &st->sim);
    if (void* owner = Oh(obj)->owner) ooc_send2(owner, OWR_STATUS, MM_RESULT_FULL, ooc_ptr(record));
    ooc_send0(obj, OOC_DELETE);
    return 0;
}

// The memory status of a full write, to the write request.
OocWord WriteStatHCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = reinterpret_cast<SMSMemoryStatusReq*>(sms_reqh_request(obj));
    // Both pointers lead into the status request, so the owner must use or copy the blocks before
    // it returns.
    if (void* owner = Oh(obj)->owner) ooc_send2(owner, WRQ_FULL_STATUS, ooc_ptr(&st->phone), ooc_ptr(&st->sim));
    ooc_send0(obj, OOC_DELETE);
    return 0;
}

const OocEvent kOverwriteHEvents[] = {
    {OOC_CONSTRUCT, OwnedConstruct}, {RQ_COMPLETED, OverwriteHCompleted}, {RQ_FAILED, OverwriteHFailed}, {0, nullptr}};
const OocEvent kOverwriteStatHEvents[] = {{OOC_CONSTRUCT, OwnedConstruct},
                                          {RQ_COMPLETED, OverwriteStatHCompleted},
                                          {RQ_FAILED, OverwriteStatHCompleted},
                                          {0, nullptr}};
const OocEvent kWriteStatHEvents[] = {{OOC_CONSTRUCT, OwnedConstruct},
                                      {RQ_COMPLETED, WriteStatHCompleted},
                                      {RQ_FAILED, WriteStatHCompleted},
                                      {0, nullptr}};

}  // namespace

std::uint8_t sms_overwrite_rule() {
    std::uint8_t inbox = 0, outbox = 0;
    // A setting that cannot be read counts as 0, and a value other than 1 is off: item 8 = 1 with
    // item 9 = 2 gives SMS_OVERWRITE_INBOX.
    if (!msg_sett_read(MSG_SETT_OVERWRITE_8, &inbox, 1)) inbox = 0;
    if (!msg_sett_read(MSG_SETT_OVERWRITE_9, &outbox, 1)) outbox = 0;
    if (inbox == 1 && outbox == 1) return SMS_OVERWRITE_OUTBOX_INBOX;
    if (inbox == 1) return SMS_OVERWRITE_INBOX;
    if (outbox == 1) return SMS_OVERWRITE_OUTBOX;
    return SMS_OVERWRITE_NONE;
}

// The number after the event table is its count of entries without the closing {0, nullptr}. It
// has to change with the table, here and in the classes below.
const OocClass SMSMemoryOverwriteWriteH_Class = {&SMSMemoryOverwriteWriteH_Class, &Object_Class, kWriteHEvents, 2,
                                                 sizeof(OpH), "SMSMemoryOverwriteWriteH"};
const OocClass SMSMemoryOverwriteEraseH_Class = {&SMSMemoryOverwriteEraseH_Class, &Object_Class, kEraseHEvents, 2,
                                                 sizeof(OpH), "SMSMemoryOverwriteEraseH"};
const OocClass SMSMemoryOverwriteReq_Class = {&SMSMemoryOverwriteReq_Class, &SMSMemoryReq_Class, kOverwriteEvents, 9,
                                              sizeof(SMSMemoryOverwriteReq), "SMSMemoryOverwriteReq"};
const SmsReqHClass cSMSMemoryOverwriteReqH_Class = {
    {&cSMSMemoryOverwriteReqH_Class.cls, &SMSReqH_Class.cls, kOverwriteHEvents, 3, sizeof(SmsOwnedReqH),
     "cSMSMemoryOverwriteReqH"},
    &SMSMemoryOverwriteReq_Class};
const SmsReqHClass cSMSMemoryOverwriteStatH_Class = {
    {&cSMSMemoryOverwriteStatH_Class.cls, &SMSReqH_Class.cls, kOverwriteStatHEvents, 3, sizeof(SmsOwnedReqH),
     "cSMSMemoryOverwriteStatH"},
    &SMSMemoryStatusReq_Class};
const SmsReqHClass cSMSMemoryWriteReqStatH_Class = {
    {&cSMSMemoryWriteReqStatH_Class.cls, &SMSReqH_Class.cls, kWriteStatHEvents, 3, sizeof(SmsOwnedReqH),
     "cSMSMemoryWriteReqStatH"},
    &SMSMemoryStatusReq_Class};
