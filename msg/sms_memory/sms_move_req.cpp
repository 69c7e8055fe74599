// The move requests: each part of a message read, written at a free place
// of the destination, then the source records erased; the copies erased
// again when a later part of a concatenated message finds no place.
#include "sms_move_req.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_concat.h"
#include "sms_mem_events.h"
#include "sms_mem_iter.h"
#include "sms_memories.h"
#include "sms_stored_msg.h"

namespace {

// kModeOne moves a single record in slot 0; kModeParts moves the parts of a concatenated message,
// each in the slot of its part.
constexpr std::uint8_t kModeOne = 1, kModeParts = 2;

SMSMemoryMoveReq* Mv(void* obj) { return static_cast<SMSMemoryMoveReq*>(obj); }
// Calls the method found from SMSReq_Class, not from the object's own class. Each step ends with
// it after setting the state, so that the request either goes on to the next item or finishes.
OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// Gives up the references taken in ReadDone. The slots are set to null, so calling it again, as
// Finalize may after an undo, releases nothing twice.
void ReleaseReads(SMSMemoryMoveReq* r) {
    for (auto*& sm : r->read) {
        if (sm) ooc_send0(sm, OOC_DELETE);
        sm = nullptr;
    }
}

// Ends the request with `result`.
void End(SMSMemoryMoveReq* r, std::uint8_t result) {
    r->mreq.req.result = result;
    r->mreq.req.state = RQ_STATE_DONE;
}

// ---- The operation handlers: each answers its memory's question and
// reports the end to its owner with an event of its own. ----

struct OpH {
    // A small go-between that the memory talks to during one operation. It lives from NewHandler
    // until the owner's done event, which frees it, so it must not be touched after that event is
    // sent.
    OocObject base;
    void* owner;
};
// The memory asks for its operand after the operation has started, so the owner's item_location
// must be set before MM_READ or MM_ERASE is sent.
OocWord HLocation(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_send0(static_cast<OpH*>(obj)->owner, MRQ_LOCATION);
}
OocWord HMessage(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // The message is looked up through slot at the time of asking; slot therefore must not change
    // while a write is pending.
    const SMSMemoryMoveReq* r = Mv(static_cast<OpH*>(obj)->owner);
    return ooc_ptr(r->read[r->slot]);
}
OocWord HReadDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // The handler puts itself first, and result and message move up one place: the owner sees
    // (handler, result, message).
    return ooc_send(static_cast<OpH*>(obj)->owner, MVRQ_READ_DONE, ooc_ptr(obj), a1, a2);
}
OocWord HWriteDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(static_cast<OpH*>(obj)->owner, MVRQ_WRITE_DONE, ooc_ptr(obj), a1);
}
OocWord HEraseDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_send2(static_cast<OpH*>(obj)->owner, MVRQ_ERASE_DONE, ooc_ptr(obj), a1);
}
const OocEvent kReadHEvents[] = {{OPH_GET_OPERAND, HLocation}, {OPH_DONE, HReadDone}, {0, nullptr}};
const OocEvent kWriteHEvents[] = {{OPH_GET_OPERAND, HMessage}, {OPH_DONE, HWriteDone}, {0, nullptr}};
const OocEvent kEraseHEvents[] = {{OPH_GET_OPERAND, HLocation}, {OPH_DONE, HEraseDone}, {0, nullptr}};

// A new operation handler of `cls` for `obj`; without memory the request
// ends with a failure and null is answered.
OpH* NewHandler(void* obj, const OocClass* cls) {
    // A plain block with no construction, so both fields must be filled in below. It is released
    // with os_block_dealloc, not with OOC_DELETE.
    auto* h = static_cast<OpH*>(os_block_alloc(sizeof(OpH)));
    if (!h) {
        End(Mv(obj), MM_RESULT_FAILURE);
        return nullptr;
    }
    h->base.cls = cls;
    h->owner = obj;
    return h;
}

// ---- SMSMemoryMoveReq ----

OocWord Construct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryMoveReq_Class, obj, id, a1, a2, a3);
    SMSMemoryMoveReq* r = Mv(obj);
    // Clears only what lies behind the inherited part, which the parent's construction has just
    // filled in.
    std::memset(reinterpret_cast<std::uint8_t*>(r) + sizeof(SMSMemoryReq), 0,
                sizeof(SMSMemoryMoveReq) - sizeof(SMSMemoryReq));
    r->sub_state = MV_READ;
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Messages are still held when a request goes away between reading and writing.
    ReleaseReads(Mv(obj));
    return ooc_send_super(&SMSMemoryMoveReq_Class, obj, id, a1, a2, a3);
}

// The end for a request without owner, which the framework deletes without
// its completion: the request to tell still learns the end.
OocWord Delete(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryMoveReq* r = Mv(obj);
    const SMSReq& q = r->mreq.req;
    // Limited to the last reference, no owner, an ended request and someone still to tell.
    // Completed clears tell, so a request that has already reported is not reported again from
    // here.
    if (q.refs <= 1 && !q.owner && r->tell && (q.state == RQ_STATE_DONE || q.state == RQ_STATE_FAILED))
        ooc_send0(obj, RQ_COMPLETED);
    return ooc_send_super(&SMSMemoryMoveReq_Class, obj, id, a1, a2, a3);
}

// Drops the iterator for a criteria iterator over the destination's free
// places.
void FreePlaces(void* obj) {
    SMSMemoryMoveReq* r = Mv(obj);
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    void* it = sms_iter_new(&SMSMemoryCritIter_Class, r->move.dest_memory, r->move.dest_folder);
    if (it) {
        // Free places are looked for under SMS_FOLDER_NONE, not under the destination folder;
        // whether a memory takes the message into its folder is asked separately in Item.
        ooc_send2(it, IT_RESET, SMS_MASK_FREE, SMS_TYPE_ANY);
        static_cast<SMSMemoryCritIter*>(it)->selection.folder = SMS_FOLDER_NONE;
    }
    r->mreq.iterator = it;
}

// Turns the request round to erase the copies already written. With parts in slots 0 to 2 and no
// place for slot 2, the copies of slots 0 and 1 go and all three sources stay, since no source is
// erased before the last write. The undo flag switches Next, ToErase and EraseDone to the
// destination arrays.
void StartUndo(SMSMemoryMoveReq* r) {
    r->sub_state = MV_ERASE;
    r->undo = 1;
    r->slot = 0;
    ReleaseReads(r);
}

// Whether slot `s` has a record to erase: the source record, or in an undo
// the copy written.
bool ToErase(const SMSMemoryMoveReq* r, int s) { return r->undo ? r->dest[s] && r->new_location[s] : !!r->source[s]; }

// Takes (move record, concatenated flag, object to tell). It clears all progress of an earlier run
// and picks the iterator for the reading phase.
OocWord Start(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryMoveReq* r = Mv(obj);
    ooc_method_find(&SMSMemoryReq_Class, MRQ_START)(obj, MRQ_START, 0, 0, 0);
    ReleaseReads(r);
    std::memset(r->source, 0, sizeof r->source);
    std::memset(r->source_location, 0, sizeof r->source_location);
    std::memset(r->dest, 0, sizeof r->dest);
    std::memset(r->new_location, 0, sizeof r->new_location);
    std::memset(r->name, 0, sizeof r->name);
    std::memset(&r->reply, 0, sizeof r->reply);
    r->item_memory = nullptr;
    r->item_location = r->position = r->last_location = 0;
    r->sub_state = MV_READ;
    r->slot = r->count = r->parts = 0;
    r->written = r->undo = 0;
    r->concatenated = a2 ? 1 : 0;
    r->tell = ooc_as<void>(a3);
    const auto* rec = ooc_as<const SmsMoveRecord>(a1);
    if (!rec) {
        std::memset(&r->move, 0, sizeof r->move);
        r->mode = kModeOne;
        return 0;
    }
    r->move = *rec;
    SmsLocationRecord where{rec->location, rec->memory, rec->folder};
    // Given by address so that the record can be adjusted; the table key below is built from
    // `where`, not from the caller's record.
    ooc_send1(obj, MRQ_RESOLVE, ooc_ptr(&where));
    const SmsConcatKey key{where.location, where.memory, 0};
    SmsConcatParts parts{};
    void* it = nullptr;
    // All three conditions are needed for a move by parts. A concatenated request for a location
    // of 0, or for one the table does not know, becomes the move of a single record.
    if (r->concatenated && rec->location &&
        ooc_send2(sms_concat_table(), CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key)) == 1) {
        r->mode = kModeParts;
        // A location of 0 marks a part that is not there: locations 5, 0 and 9 with zeros after
        // them count as 2 parts. ReadDone compares its count with this number to know when reading
        // is over.
        for (std::uint16_t l : parts.location) r->parts = static_cast<std::uint8_t>(r->parts + (l != 0));
        it = sms_iter_new(&SMSMemoryConcatIter_Class, 0, 0);
        if (it) ooc_send2(it, CI_SET_PARTS, ooc_ptr(&parts), rec->folder);
    } else {
        r->mode = kModeOne;
        r->parts = 1;
        it = sms_iter_new(&SMSMemoryFindIter_Class, rec->memory, rec->folder);
        if (it) ooc_send1(it, IT_RESET, rec->location);
    }
    r->mreq.iterator = it;
    return 0;
}

// The location of the operation in hand within its memory.
OocWord Location(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Mv(obj)->item_location; }

// In sub-state 104 the items are the part slots; else the iterator's.
OocWord Next(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryMoveReq* r = Mv(obj);
    // Reading and writing take their items from the iterator. Erasing goes by the slots, and since
    // only EraseDone moves past a slot with a record, asking again before then gives the same
    // record.
    if (r->sub_state != MV_ERASE) return ooc_send_super(&SMSMemoryMoveReq_Class, obj, id, a1, a2, a3);
    for (; r->slot < SMS_CONCAT_SLOTS; ++r->slot) {
        if (!ToErase(r, r->slot)) continue;
        if (auto* out = ooc_as<void*>(a1)) *out = r->undo ? r->dest[r->slot] : r->source[r->slot];
        if (auto* out = ooc_as<std::uint16_t>(a2))
            *out = r->undo ? r->new_location[r->slot] : r->source_location[r->slot];
        return 1;
    }
    return 0;
}

// The part slot of the item the iterator gave in sub-state 102.
std::uint8_t ReadSlot(const SMSMemoryMoveReq* r) {
    // The cast below holds only while reading in kModeParts, when the iterator is the
    // SMSMemoryConcatIter made in Start; FreePlaces later replaces it with another class.
    if (r->mode != kModeParts || !r->mreq.iterator) return 0;
    const auto cursor = static_cast<const SMSMemoryConcatIter*>(r->mreq.iterator)->cursor;
    // The cursor already stands one past the item given: cursor 3 means slot 2. Cursor 0 also
    // gives slot 0, which avoids a wrap to 255.
    return static_cast<std::uint8_t>(cursor ? cursor - 1 : 0);
}

// Starts one operation on the place (memory, location). The phone and templates memories finish
// within the call, so the done event can run before MM_READ, MM_WRITE or MM_ERASE returns;
// everything it uses must be set beforehand, and r is not touched afterwards.
OocWord Item(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryMoveReq* r = Mv(obj);
    void* memory = ooc_as<void>(a1);
    switch (r->sub_state) {
        case MV_READ: {
            r->slot = ReadSlot(r);
            r->source[r->slot] = memory;
            r->source_location[r->slot] = static_cast<std::uint16_t>(a2);
            r->item_memory = memory;
            r->item_location = static_cast<std::uint16_t>(a2);
            OpH* h = NewHandler(obj, &SMSMemoryMoveReqReadH_Class);
            // NewHandler has already ended the request with a failure; resuming lets it finish.
            if (!h) return Resume(obj);
            return ooc_send1(memory, MM_READ, ooc_ptr(h));
        }
        case MV_WRITE: {
            StoredMessage* sm = r->read[r->slot];
            void* it = r->mreq.iterator;
            if (!sm) {
                End(r, MM_RESULT_FAILURE);
                return Resume(obj);
            }
            // The memory must accept the message's status in the wanted folder and, when a name
            // was read, also take named messages. If not, the whole memory is skipped, as its
            // other free places would be refused for the same reason.
            if (ooc_send(memory, MM_ACCEPTS, ooc_send0(it, IT_GET_SELECTOR), ooc_send0(it, IT_GET_FOLDER),
                         sm->status) != 1 ||
                (r->name[0] && ooc_send1(memory, MM_ACCEPTS_NAMED, 1) != 1)) {
                ooc_send0(it, IT_SKIP_MEMORY);
                return Resume(obj);
            }
            OpH* h = NewHandler(obj, &SMSMemoryMoveReqWriteH_Class);
            if (!h) return Resume(obj);
            r->item_memory = memory;
            r->item_location = static_cast<std::uint16_t>(a2);
            // Kept apart from item_location: position is what the reply reports, item_location is
            // what the write and a later undo use. It is asked for now, while the iterator still
            // stands on this place.
            r->position = static_cast<std::uint16_t>(ooc_send0(obj, MRQ_POSITION));
            // The message still carries the location it was read from, so it gets the new one
            // before it is written.
            ooc_send1(sm, SM_SET_LOCATION, a2);
            return ooc_send1(memory, MM_WRITE, ooc_ptr(h));
        }
        case MV_ERASE: {
            r->item_memory = memory;
            r->item_location = static_cast<std::uint16_t>(a2);
            OpH* h = NewHandler(obj, &SMSMemoryMoveReqEraseH_Class);
            if (!h) return Resume(obj);
            return ooc_send1(memory, MM_ERASE, ooc_ptr(h));
        }
        // No other sub-state has an operation to start.
        default: End(r, MM_RESULT_FAILURE); return Resume(obj);
    }
}

OocWord ReadDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryMoveReq* r = Mv(obj);
    // The handler has served its one operation; the memory has nothing more to ask it.
    if (a1) os_block_dealloc(ooc_as<void>(a1));
    auto* sm = ooc_as<StoredMessage>(a3);
    std::uint8_t result = static_cast<std::uint8_t>(a2);
    // A read that succeeds on a place not in use, or brings no message, has nothing to move and
    // gets a result of its own.
    if (result == MM_RESULT_DONE && !(sm && (sm->status & SMS_STATUS_IN_USE))) result = SMS_MEM_NOT_MOVABLE;
    r->mreq.req.result = result;
    // One failed read ends even a move by parts. All reading comes before the first write, so
    // there is no copy to undo.
    if (result != MM_RESULT_DONE) {
        r->mreq.req.state = RQ_STATE_DONE;
        return Resume(obj);
    }
    if (r->read[r->slot]) ooc_send0(r->read[r->slot], OOC_DELETE);
    // The message is kept until its copy is written, well beyond this call, so the request takes
    // its own reference; WriteDone or ReleaseReads gives it back.
    ooc_send0(sm, SM_ADD_REF);
    r->read[r->slot] = sm;
    // The first part that has a name supplies it for the whole message; later parts are not asked.
    // Other kinds of header text are ignored.
    if (!r->name[0] && r->item_memory) {
        ucs2_char name[SMS_MEM_NAME_CHARS + 1] = {};
        if (ooc_send2(r->item_memory, MM_GET_NAME, r->item_location, ooc_ptr(name)) == SMS_HEADER_TEXT_NAME) {
            name[SMS_MEM_NAME_CHARS] = 0;
            std::memcpy(r->name, name, sizeof r->name);
        }
    }
    // Changed in the held message only, so that the copy will be written into the destination
    // folder.
    ooc_send1(sm, SM_SET_FOLDER, r->move.dest_folder);
    ++r->count;
    if (r->mode == kModeOne || r->count >= r->parts) {
        // Writing begins at the first slot that holds a message, which need not be 0: with parts
        // only in slots 1 and 2 it is 1.
        for (r->slot = 0; r->slot < SMS_CONCAT_SLOTS && !r->read[r->slot]; ++r->slot) {
        }
        FreePlaces(obj);
        r->sub_state = MV_WRITE;
    }
    return Resume(obj);
}

OocWord WriteDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryMoveReq* r = Mv(obj);
    if (a1) os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    // A single record ends with the memory's result. In a move by parts, a failure after a
    // successful write starts the undo, while one before any write keeps the slot and goes on.
    if (a2 != MM_RESULT_DONE) {
        if (r->mode == kModeOne)
            r->mreq.req.state = RQ_STATE_DONE;
        else if (r->written)
            StartUndo(r);
        // else the next free place is tried
        return Resume(obj);
    }
    const std::uint8_t s = r->slot;
    // Each copy gets the name found while reading, or null when no part had one.
    ooc_send2(r->item_memory, MM_SET_NAME, r->item_location, ooc_ptr(r->name[0] ? r->name : nullptr));
    // From here on a failure in a move by parts has a copy to take back.
    r->written = 1;
    // Recorded for the undo, which erases exactly these places.
    r->dest[s] = r->item_memory;
    r->new_location[s] = r->item_location;
    r->last_location = r->position;
    // The copy is stored, so the reference from ReadDone is no longer needed.
    ooc_send0(r->read[s], OOC_DELETE);
    r->read[s] = nullptr;
    std::uint8_t next = static_cast<std::uint8_t>(s + 1);
    while (next < SMS_CONCAT_SLOTS && !r->read[next]) ++next;
    // Slots may have gaps, so the next one holding a message is taken: after slot 0, with slot 1
    // empty, it is slot 2. The search for free places starts afresh for each part.
    if (r->mode == kModeParts && next < SMS_CONCAT_SLOTS) {
        r->slot = next;
        FreePlaces(obj);
    } else {
        // Reached only when every message read has been written, so until now the source is
        // complete.
        r->sub_state = MV_ERASE;
        r->slot = 0;
    }
    return Resume(obj);
}

OocWord EraseDone(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryMoveReq* r = Mv(obj);
    if (a1) os_block_dealloc(ooc_as<void>(a1));
    r->mreq.req.result = static_cast<std::uint8_t>(a2);
    const std::uint8_t s = r->slot;
    if (a2 == MM_RESULT_DONE && s < SMS_CONCAT_SLOTS) {
        void* memory = r->undo ? r->dest[s] : r->source[s];
        // The table is keyed by location and memory id. The erased record's entry is removed so
        // that a message stored there later is not taken for a part of this one; in an undo the
        // record is the copy.
        const SmsConcatKey key{r->undo ? r->new_location[s] : r->source_location[s],
                               static_cast<std::uint8_t>(memory ? ooc_send0(memory, MM_GET_ID) : 0), 0};
        ooc_send1(sms_concat_table(), CT_REMOVE, ooc_ptr(&key));
    }
    // Moves on before looking for more work, otherwise Next would offer the erased record again.
    r->slot = static_cast<std::uint8_t>(s + 1);
    bool more = false;
    for (int i = r->slot; i < SMS_CONCAT_SLOTS; ++i) more = more || ToErase(r, i);
    // A failed erase stops the move at once and leaves the remaining records where they are.
    if (a2 != MM_RESULT_DONE || r->mode == kModeOne || !more) r->mreq.req.state = RQ_STATE_DONE;
    return Resume(obj);
}

// Reached when there is no further item, which means a different failure in each sub-state.
// Running out of free places after some parts were written does not end the request: it begins the
// undo, and the erasing then supplies new items.
OocWord Exhausted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryMoveReq* r = Mv(obj);
    switch (r->sub_state) {
        case MV_RENAME_IN_PLACE: End(r, SMS_MEM_MOVE_RENAME_FAILED); break;
        case MV_READ: End(r, SMS_MEM_MOVE_READ_FAILED); break;
        case MV_WRITE:
            if (r->mode == kModeParts && r->written)
                StartUndo(r);
            else
                End(r, SMS_MEM_MOVE_WRITE_FAILED);
            break;
        default: End(r, SMS_MEM_MOVE_ERASE_FAILED); break;
    }
    return 0;
}

OocWord Completed(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemoryMoveReq* r = Mv(obj);
    // The last erase of an undo normally succeeds, and its result would make the failed move look
    // done.
    if (r->undo) r->mreq.req.result = SMS_MEM_MOVE_WRITE_FAILED;
    // The reply's id is the request's id plus one. The location is that of the last part written.
    r->reply = SmsMoveResult{
        0,     static_cast<std::uint8_t>(r->move.id + 1), r->mreq.req.result, r->move.dest_memory, r->last_location,
        {0, 0}};
    if (void* tell = r->tell) {
        // Cleared before sending, so that neither a second completion nor Delete can tell the same
        // object again.
        r->tell = nullptr;
        ooc_send(tell, MVRQ_TELL, r->sub_state, r->mreq.req.result, ooc_ptr(&r->reply));
    }
    // Goes straight to the method found from SMSReq_Class, passing by any that SMSMemoryReq_Class
    // may have.
    return ooc_method_find(&SMSReq_Class, id)(obj, id, a1, a2, a3);
}

const OocEvent kMoveEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {OOC_DELETE, Delete},
    {MRQ_START, Start},
    {MRQ_LOCATION, Location},
    {MRQ_NEXT, Next},
    {MRQ_ITEM, Item},
    {MVRQ_READ_DONE, ReadDone},
    {MVRQ_WRITE_DONE, WriteDone},
    {MVRQ_ERASE_DONE, EraseDone},
    {MRQ_EXHAUSTED, Exhausted},
    {RQ_COMPLETED, Completed},
    {0, nullptr},
};

// ---- The KMF handlers ----

OocWord Message(void* obj, OocWord message, std::uint8_t id, bool concatenated) {
    auto* m = ooc_as<std::uint8_t>(message);
    // Stays all zero when there is no message, and the request is then started with location 0.
    // The fields are copied out before the message is passed to the parent's method, and nothing
    // below reads it again.
    SmsMemMoveReq q{};
    if (m) sms_mem_msg_unpack(m, kmf_payload_available(m), id, reinterpret_cast<std::uint8_t*>(&q), sizeof q);
    ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, message, 0, 0);
    // The location comes high byte first: bytes 0x01 and 0x2C make 300.
    const SmsMoveRecord rec{q.tid,        id,       static_cast<std::uint16_t>(q.location[0] << 8 | q.location[1]),
                            q.folder,     q.memory, q.dest_memory,
                            q.dest_folder};
    // No object to tell is given, as the client gets its answer through Reply when the request
    // completes.
    return ooc_send(sms_reqh_request(obj), MRQ_START, ooc_ptr(&rec), concatenated ? 1 : 0, 0);
}

OocWord Reply(void* obj, std::uint8_t id) {
    const auto* r = reinterpret_cast<const SMSMemoryMoveReq*>(sms_reqh_request(obj));
    SmsMemMoveResp reply{};
    reply.id = id;
    reply.result = r->mreq.req.result;
    // Memory and location are filled in only for a successful move and are 0 in any other reply.
    // For 300 the location bytes are 0x01 and 0x2C.
    if (reply.result == SMS_MEM_DONE) {
        reply.memory = r->move.dest_memory;
        reply.location[0] = static_cast<std::uint8_t>(r->last_location >> 8);
        reply.location[1] = static_cast<std::uint8_t>(r->last_location);
    }
    std::uint8_t* message = sms_mem_msg_pack(id, reinterpret_cast<const std::uint8_t*>(&reply));
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQ_COMPLETED)(obj, RQ_COMPLETED, ooc_ptr(message), 0, 0);
}

// The parent: the flag and the reply id from the request's id.
OocWord ParentMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // A missing message, or one shorter than two bytes, counts as a simple move, so m[1] is never
    // read beyond the payload.
    const auto* m = ooc_as<const std::uint8_t>(a1);
    const std::uint8_t id = m && kmf_payload_available(m) >= 2 && m[1] == SMS_MEM_CONCAT_MOVE_REQ
                                ? SMS_MEM_CONCAT_MOVE_REQ
                                : SMS_MEM_MOVE_REQ;
    return Message(obj, a1, id, id == SMS_MEM_CONCAT_MOVE_REQ);
}
OocWord ParentCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const SMSMemoryMoveReq*>(sms_reqh_request(obj));
    // The message is not looked at again here; the id kept in the move record tells which answer
    // is due.
    return Reply(obj, r->move.id == SMS_MEM_CONCAT_MOVE_REQ ? SMS_MEM_CONCAT_MOVE_RESP : SMS_MEM_MOVE_RESP);
}
OocWord SimpleMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The id is fixed by the class, whatever the message itself carries.
    return Message(obj, a1, SMS_MEM_MOVE_REQ, false);
}
OocWord SimpleCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Reply(obj, SMS_MEM_MOVE_RESP); }
OocWord ConcatMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Message(obj, a1, SMS_MEM_CONCAT_MOVE_REQ, true);
}
OocWord ConcatCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Reply(obj, SMS_MEM_CONCAT_MOVE_RESP);
}

const OocEvent kParentEvents[] = {{RQH_MESSAGE, ParentMessage}, {RQ_COMPLETED, ParentCompleted}, {0, nullptr}};
const OocEvent kSimpleEvents[] = {{RQH_MESSAGE, SimpleMessage}, {RQ_COMPLETED, SimpleCompleted}, {0, nullptr}};
const OocEvent kConcatEvents[] = {{RQH_MESSAGE, ConcatMessage}, {RQ_COMPLETED, ConcatCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSMemoryMoveReqReadH_Class = {&SMSMemoryMoveReqReadH_Class, &Object_Class, kReadHEvents, 2, sizeof(OpH),
                                              "SMSMemoryMoveReqReadH"};
const OocClass SMSMemoryMoveReqWriteH_Class = {
    &SMSMemoryMoveReqWriteH_Class, &Object_Class, kWriteHEvents, 2, sizeof(OpH), "SMSMemoryMoveReqWriteH"};
const OocClass SMSMemoryMoveReqEraseH_Class = {
    &SMSMemoryMoveReqEraseH_Class, &Object_Class, kEraseHEvents, 2, sizeof(OpH), "SMSMemoryMoveReqEraseH"};
// 12 counts the rows of kMoveEvents without the end row and must follow any change to that table.
const OocClass SMSMemoryMoveReq_Class = {&SMSMemoryMoveReq_Class,  &SMSMemoryReq_Class, kMoveEvents, 12,
                                         sizeof(SMSMemoryMoveReq), "SMSMemoryMoveReq"};

// All three handler classes run the same request class. The two below derive from this one and
// replace both of its methods, so the choice by message id is made only for objects of this class
// itself.
const SmsReqHClass cSMSKMFMemoryMoveReqH_Class = {{&cSMSKMFMemoryMoveReqH_Class.cls, &SMSKMFReqH_Class.cls,
                                                   kParentEvents, 2, sizeof(SMSKMFReqH), "cSMSKMFMemoryMoveReqH"},
                                                  &SMSMemoryMoveReq_Class};
const SmsReqHClass cSMSKMFMemorySimpleMoveReqH_Class = {
    {&cSMSKMFMemorySimpleMoveReqH_Class.cls, &cSMSKMFMemoryMoveReqH_Class.cls, kSimpleEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemorySimpleMoveReqH"},
    &SMSMemoryMoveReq_Class};
const SmsReqHClass cSMSKMFMemoryConcatMoveReqH_Class = {
    {&cSMSKMFMemoryConcatMoveReqH_Class.cls, &cSMSKMFMemoryMoveReqH_Class.cls, kConcatEvents, 2, sizeof(SMSKMFReqH),
     "cSMSKMFMemoryConcatMoveReqH"},
    &SMSMemoryMoveReq_Class};

// Moves the message at `location` from the SIM to the phone memory, with all its parts if the
// table knows it as concatenated, otherwise as one record. The write request learns the end
// through MVRQ_TELL; when null is returned no move was started and it is told nothing.
void* sms_move_for_room_start(void* write_request, std::uint16_t location) {
    void* move = ooc_new(&SMSMemoryMoveReq_Class, nullptr, 0, 0);
    if (!move) return nullptr;
    const SmsMoveRecord rec{
        0, SMS_MEM_CONCAT_MOVE_REQ, location, SMS_FOLDER_NONE, SMS_MEMORY_SIM, SMS_MEMORY_PHONE, SMS_FOLDER_NONE};
    // Starting comes before running, because it sets the iterator and the object to tell.
    ooc_send(move, MRQ_START, ooc_ptr(&rec), 1, ooc_ptr(write_request));
    ooc_send0(move, RQ_RUN);
    return move;
}
