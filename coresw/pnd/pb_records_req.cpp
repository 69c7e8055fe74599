// The record and field requests: write and erase a record (or a whole
// memory), read, write and erase single fields, make a field the default
// of its record, check a location and find an empty one. Every change is
// bracketed by the memory's recovery record and announced to the
// subscribers of resource 0x03 with PB_RECORD_CHANGED_IND unless the
// memory's reservation asked for quiet.
#include <cstring>

#include "pb_permem.h"
#include "pb_req_support.h"
#include "pb_requests.h"

namespace {

using namespace pbreq;

// Operation codes placed in op[2] for the memory.
constexpr std::uint8_t kOpWrite = 2, kOpErase = 3;
// Step numbers shared by the run methods; 0 is the preparation. A run that must wait returns its
// current step, and the switch on ih->step enters at that same case.
constexpr std::int16_t kSetRecovery = 4, kOperate = 5, kClearRecovery = 6, kAnswer = 9;

// One layout serves all eight handler classes below. Whatever a later step needs has to be stored
// here, because a run's locals are lost when it returns to wait. The request and the record are
// owned and freed by Finalise; the memory is only borrowed until Answer releases it.
struct RecordHandler {
    PbHandler base;
    kmf_msg_node* request;
    PbLogicalMemory* memory;
    Record* record;
    // The operation record given to the memory: {in 0, out status, operation}.
    std::uint8_t op[3];
    // Points into request, so it lives no longer than that. The runs read it in step 0 and copy
    // out the values that later steps use.
    kmf_sb_node* ref;       // the request's PB_SB_RECORD_REF or PB_SB_FIELD_REF
    std::uint32_t key;
    std::uint16_t location;
    std::uint8_t result;    // the location check's result byte
    std::uint8_t mode;      // the empty-location search mode
    std::uint8_t change_tag;
    std::uint8_t memory_id; // the memory the request names (0xFE resolved once looked up)
    std::uint8_t field_type; // the field of the field read and erase
    std::uint8_t field_id;
};

// Returned by reference so that its address can be given to the memory, which may deliver the
// status after the run has returned. It therefore has to sit in the handler and not on the stack.
std::uint8_t& Status(RecordHandler* h) { return h->op[1]; }

// Shared by all the handler classes. Deleting the record also deletes the fields still in it; the
// base class then finalises its own part through the super call.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<RecordHandler*>(o);
    kmf_msg_node_free(h->request);
    h->request = nullptr;
    if (h->record) pb_record_delete(h->record);
    h->record = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// Common preparation: parse, reservation check, lookup with the kind. The
// memory id and record key come from the caller (which read them from the
// request). False when it failed (the status is set).
bool Prepare(RecordHandler* h, std::uint8_t memory_id, std::uint8_t kind) {
    IHandler* ih = &h->base.base;
    // The key sub-block is needed for this check and is removed only afterwards. The request must
    // already be parsed, since both calls work on h->request.
    if (pb_reservation_check(ih->sender, memory_id, KeySb(h->request)) != PB_STATUS_OK) {
        Status(h) = PB_STATUS_RESERVED;
        return false;
    }
    KeySbRemove(h->request);
    PbLogicalMemory* m = nullptr;
    const std::uint8_t s = pb_mem_by_id(memory_id, kind, true, &m, &h->base);
    if (s != PB_ACCESS_GRANTED || !m) {
        // A refused lookup passes its access code on as the status. Access granted without a
        // memory would read as success, so that case gets a status of its own.
        Status(h) = s == PB_ACCESS_GRANTED ? PB_STATUS_END : s;
        return false;
    }
    h->memory = m;
    // From here on the handler uses the id of the memory found, which can differ from the one
    // requested. Answers and change indications report this resolved id.
    h->memory_id = m->id;
    return true;
}

// The parsed node is kept in the handler, so the callers can return on any later failure and leave
// the freeing to Finalise.
bool Parse(RecordHandler* h) {
    h->request = pb_request_parse(h->base.base.message);
    if (!h->request) Status(h) = PB_STATUS_BAD_REQUEST;
    return h->request != nullptr;
}

// Call after Prepare, because the record takes the resolved memory id. A capacity of 0 gives a
// record that carries a location but refuses every field.
bool NewRecord(RecordHandler* h, std::uint8_t capacity, std::uint16_t location) {
    h->record = pb_record_new(capacity, h->memory_id);
    if (!h->record) {
        Status(h) = PB_STATUS_REFUSED;
        return false;
    }
    Call(h->record, RECORD_LOCATION_SET, location);
    h->record->key = 0;
    return true;
}

// The answer: the success node from `success` (null: a bare header) or one
// status sub-block; sent to the requester.
void Answer(RecordHandler* h, std::uint8_t request_id, kmf_msg_node* success) {
    IHandler* ih = &h->base.base;
    kmf_msg_node* node = nullptr;
    if (Status(h) == PB_STATUS_OK) {
        node = success ? success : pb_answer_node(ih->tid, pb_answer_id(request_id));
    } else {
        // The success node belongs to this function from the call on. With a failed status it is
        // freed and replaced, so callers need not clean it up.
        kmf_msg_node_free(success);
        node = pb_status_answer(ih->tid, request_id, Status(h));
    }
    pb_answer_send(pb_handler_requester_proxy(ih), node);
    // The memories are given up after the answer is sent. With h->memory null from here, anything
    // that asks the memory, such as Quiet, has to come before Answer.
    pb_handler_release_all(&h->base);
    h->memory = nullptr;
}

// Needs h->memory, which is null when preparation failed; the runs therefore test the status for
// OK first.
bool Quiet(RecordHandler* h) { return pb_memory_quiet(h->memory); }

// A number the memory's compare manager rejects.
bool NumberRejected(PbLogicalMemory* m, const kmf_sb_node* sb, std::uint8_t memory_id) {
    // Without a compare manager no number is rejected. A sub-block that yields no field is not
    // rejected here either.
    if (!m->compare_mgr) return false;
    Field* f = FieldFromSb(sb);
    if (!f) return false;
    const bool rejected = Call(m->compare_mgr, PB_CMP_IS_INVALID_NUMBER, ooc_ptr(pb_field_text(f)), memory_id) != 0;
    // The temporary field is deleted after the call, as the compare manager was given its text.
    pb_field_delete(f);
    return rejected;
}

// ---- Write record ----

OocWord WriteRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Runs the steps in a loop, so a memory that finishes at once takes the request from parsing
    // to the answer in a single run. Only a pending call leaves the loop early.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            h->op[0] = 0;
            h->op[2] = kOpWrite;
            Status(h) = PB_STATUS_OK;
            // Preset so that each failing break below goes straight to the answer with the status
            // already set. The recovery steps are then skipped, as nothing has been changed.
            step = kAnswer;
            if (!Parse(h)) break;
            kmf_sb_node* rec = kmf_sb_find(h->request, PB_SB_RECORD, nullptr);
            if (!rec) {
                Status(h) = PB_STATUS_BAD_REQUEST;
                break;
            }
            const std::uint8_t* rb = kmf_sb_bytes(rec);
            // Kept apart from h->memory_id, which Prepare fills with the resolved id; the SIM test
            // below looks at both.
            const std::uint8_t requested = rb[PB_REC_MEMORY];
            h->location = pb_get16(rb + PB_REC_LOCATION);
            if (!Prepare(h, requested, PB_ACCESS_ACQUIRE_EXCLUSIVE)) break;
            // Records are addressed by location here; a request carrying a record key is turned
            // down.
            if (pb_get32(rb + PB_REC_KEY) != 0) {
                Status(h) = PB_STATUS_UNSUPPORTED;
                break;
            }
            bool rejected = false;
            // All numbers are checked before a record is built, and the first rejected one ends
            // the loop and the request.
            for (kmf_sb_node* e = kmf_sb_seq_first(rec); e && !rejected; e = e->next)
                if (kmf_sb_id(e) == PB_FT_NUMBER) rejected = NumberRejected(h->memory, e, h->memory_id);
            if (rejected) {
                Status(h) = PB_STATUS_BAD_NUMBER;
                break;
            }
            if (!NewRecord(h, PB_RECORD_SLOTS, h->location)) break;
            // Tests the id as requested and as resolved, so the rule also applies when only one of
            // the two names such a memory.
            const bool force = SimForced(requested) || SimForced(h->memory_id);
            for (kmf_sb_node* e = kmf_sb_seq_first(rec); e; e = e->next) {
                Field* f = FieldFromSb(e);
                if (!f) continue;
                if (force) ForceSimId(f);
                // The result is not tested: a field that cannot be added does not fail the write.
                // Keep-id is off, so the record may assign a fresh id.
                FieldAdd(h->record, f, false);
            }
            step = kSetRecovery;
            break;
        }
        case kSetRecovery:
            // The recovery record names the location and the kind of change before the memory is
            // altered. When the call is pending, the next run enters this case and makes the same
            // call again.
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, h->location, PB_RECOVERY_WRITE, 0) == PB_MEM_PENDING)
                return step;
            step = kOperate;
            break;
        case kOperate:
            // The whole operation record goes along; its middle byte is what Status reads in the
            // answer step.
            if (Call(h->memory, PB_MEM_WRITE_RECORD, ooc_ptr(h->record), ooc_ptr(h->op)) == PB_MEM_PENDING)
                return step;
            step = kClearRecovery;
            break;
        case kClearRecovery:
            // Done whatever status the write gave, so a failed write does not leave its recovery
            // record set. No status pointer is passed, so the outcome of the write is kept for the
            // answer.
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 0) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer: {
            kmf_msg_node* node = nullptr;
            if (Status(h) == PB_STATUS_OK) {
                node = pb_answer_node(ih->tid, PB_WRITE_RESP);
                kmf_sb_node* sb = node ? kmf_sb_new(PB_SB_RECORD_REF) : nullptr;
                if (sb) {
                    std::uint8_t* b = kmf_sb_bytes(sb);
                    // The reference names the first number of the record, or 0 when it has none.
                    const Field* number = FirstOfType(h->record, PB_FT_NUMBER);
                    b[PB_REF_FIELD_ID] = number ? number->id : 0;
                    // Location and key are read back from the record and not from the request, so
                    // values the memory puts there while writing reach the requester.
                    pb_put16(b + PB_REF_LOCATION, h->record->location);
                    pb_put32(b + PB_REF_KEY, h->record->key);
                    b[PB_REF_MEMORY] = h->memory_id;
                    kmf_sb_append(node, sb);
                }
                // Sent before Answer, which releases the memory that Quiet asks.
                if (!Quiet(h))
                    pb_record_changed_send(0, h->memory_id, h->record->key, h->record->location, PB_WRITE_REQ);
            }
            Answer(h, PB_WRITE_REQ, node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Erase ----

OocWord EraseRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Follows the same path as the record write, but needs no Record: the location and key in the
    // handler identify what to erase.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            h->op[0] = 0;
            h->op[2] = kOpErase;
            Status(h) = PB_STATUS_OK;
            step = kAnswer;
            if (!Parse(h)) break;
            h->ref = kmf_sb_find(h->request, PB_SB_RECORD_REF, nullptr);
            if (!h->ref) {
                Status(h) = PB_STATUS_BAD_REQUEST;
                break;
            }
            const std::uint8_t* rb = kmf_sb_bytes(h->ref);
            // Copied out of the reference because the steps after a wait and the change indication
            // still use them.
            h->location = pb_get16(rb + PB_REF_LOCATION);
            h->key = pb_get32(rb + PB_REF_KEY);
            h->change_tag = rb[PB_REF_CHANGE_TAG];
            if (!Prepare(h, rb[PB_REF_MEMORY], PB_ACCESS_ACQUIRE_EXCLUSIVE)) break;
            if (h->key != 0) {
                Status(h) = PB_STATUS_UNSUPPORTED;
                break;
            }
            step = kSetRecovery;
            break;
        }
        case kSetRecovery: {
            // PB_LOCATION_ANY stands for the whole memory here. It selects the recovery kind now
            // and the erase call in the next step, and both must agree on it.
            const bool all = h->location == PB_LOCATION_ANY;
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, h->location, all ? PB_RECOVERY_ERASE_ALL : PB_RECOVERY_ERASE,
                     0) == PB_MEM_PENDING)
                return step;
            step = kOperate;
            break;
        }
        case kOperate: {
            // Both calls write their outcome through the status pointer; the return value only
            // tells whether to wait.
            const OocWord r = h->location == PB_LOCATION_ANY
                                  ? Call(h->memory, PB_MEM_ERASE_ALL, ooc_ptr(&Status(h)), 0)
                                  : Call(h->memory, PB_MEM_ERASE_RECORD, h->location, ooc_ptr(&Status(h)), h->key);
            if (r == PB_MEM_PENDING) return step;
            step = kClearRecovery;
            break;
        }
        case kClearRecovery:
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 0) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer:
            // After a full erase the indication carries PB_LOCATION_ANY as its location, so one
            // message covers the whole memory.
            if (Status(h) == PB_STATUS_OK && !Quiet(h))
                pb_record_changed_send(h->change_tag, h->memory_id, h->key, h->location, PB_ERASE_REQ);
            Answer(h, PB_ERASE_REQ, nullptr);
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Fields ----

// The header fields of the field requests: memory byte 3, record key bytes
// 4..7, location bytes 8..9. False when the preparation failed.
bool PrepareFieldRequest(RecordHandler* h, std::uint8_t kind) {
    // Reads the message directly, which is possible because this runs in step 0. The field type
    // and id are copied since the erase announces them after a possible wait.
    const std::uint8_t* m = h->base.base.message;
    if (!Parse(h)) return false;
    h->location = pb_get16(m + PB_HDR_LOCATION);
    h->change_tag = m[PB_HDR_CHANGE_TAG];
    h->field_type = m[PB_HDR_FIELD_TYPE];
    h->field_id = m[PB_HDR_FIELD_ID];
    if (!Prepare(h, m[PB_HDR_MEMORY], kind)) return false;
    if (pb_get32(m + 4) != 0) {
        Status(h) = PB_STATUS_UNSUPPORTED;
        return false;
    }
    // Created last, once the memory id is resolved. The record starts empty, and the callers add
    // the fields that tell the memory what to work on.
    return NewRecord(h, PB_RECORD_SLOTS, h->location);
}

// A field {id, type} without value added to the record.
bool AddBareField(RecordHandler* h, std::uint8_t type, std::uint8_t id, bool keep_id) {
    // Passes a type and id to the memory in the form of a record. With keep-id the record takes
    // the id as it stands; without it an id outside 1..127 is exchanged for a free one.
    Field* f = pb_field_create(type, id, 0, 0);
    if (!f || !FieldAdd(h->record, f, keep_id)) {
        Status(h) = PB_STATUS_BAD_REQUEST;
        return false;
    }
    return true;
}

OocWord FieldReadRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Nothing is changed, so shared access is enough and there are no recovery steps. The bare
    // field tells the memory which one to read, and the result comes back in the same record.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            Status(h) = PB_STATUS_OK;
            step = kAnswer;
            if (!PrepareFieldRequest(h, PB_ACCESS_ACQUIRE_SHARED)) break;
            if (!AddBareField(h, h->field_type, h->field_id, false)) break;
            step = kOperate;
            break;
        }
        case kOperate:
            if (Call(h->memory, PB_MEM_READ_FIELD, ooc_ptr(h->record), ooc_ptr(&Status(h))) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer: {
            kmf_msg_node* node = nullptr;
            if (Status(h) == PB_STATUS_OK) {
                node = pb_answer_node(ih->tid, PB_FIELD_READ_RESP);
                // Sends whatever fields the record holds after the read. If no node could be made
                // the loop is skipped, and Answer builds a bare header instead.
                for (std::uint8_t i = 0; node && i < h->record->count; ++i) {
                    Field* f = h->record->fields[i];
                    if (!f) continue;
                    // A field that gives no sub-block is left out, and the rest are still sent.
                    if (auto* sb = ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB))) kmf_sb_append(node, sb);
                }
            }
            Answer(h, PB_FIELD_READ_REQ, node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

OocWord FieldWriteRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Writes the request's field sub-blocks into an existing location, step by step as in the
    // record write. PrepareFieldRequest supplies the empty record they are collected in.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            h->op[0] = 0;
            h->op[2] = kOpWrite;
            Status(h) = PB_STATUS_OK;
            step = kAnswer;
            if (!PrepareFieldRequest(h, PB_ACCESS_ACQUIRE_EXCLUSIVE)) break;
            if (kmf_sb_node* number = kmf_sb_find(h->request, PB_FT_NUMBER, nullptr);
                number && NumberRejected(h->memory, number, h->memory_id)) {
                Status(h) = PB_STATUS_BAD_NUMBER;
                break;
            }
            if (!h->request->first) {
                Status(h) = PB_STATUS_NO_FIELD;
                break;
            }
            for (kmf_sb_node* e = h->request->first; e; e = e->next) {
                // The request's list mixes fields with sub-blocks of the protocol itself; those
                // must not be turned into fields.
                if (IsProtocolSb(kmf_sb_id(e))) continue;
                // Keep-id is on, because the id sent selects the field to write and must not be
                // renumbered.
                FieldAdd(h->record, FieldFromSb(e), true);
            }
            // The list was not empty, yet it may have held nothing usable. Stopping here keeps a
            // write without fields away from the recovery record and the memory.
            if (h->record->count == 0) {
                Status(h) = PB_STATUS_NO_FIELD;
                break;
            }
            step = kSetRecovery;
            break;
        }
        case kSetRecovery:
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, h->location, PB_RECOVERY_WRITE, 0) == PB_MEM_PENDING)
                return step;
            step = kOperate;
            break;
        case kOperate:
            if (Call(h->memory, PB_MEM_WRITE_FIELD, ooc_ptr(h->record), ooc_ptr(&Status(h))) == PB_MEM_PENDING)
                return step;
            step = kClearRecovery;
            break;
        case kClearRecovery:
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 0) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer: {
            kmf_msg_node* node = nullptr;
            if (Status(h) == PB_STATUS_OK) {
                // The first field stands for the whole write in both the answer and the
                // indication. It is borrowed from the record, which lives until Finalise.
                Field* first = h->record->count ? h->record->fields[0] : nullptr;
                node = pb_answer_node(ih->tid, PB_FIELD_WRITE_RESP);
                kmf_sb_node* sb = node ? kmf_sb_new(PB_SB_FIELD_REF) : nullptr;
                if (sb) {
                    std::uint8_t* b = kmf_sb_bytes(sb);
                    // The same id goes into the common part of the reference and into its field
                    // part, next to the type.
                    b[PB_REF_FIELD_ID] = first ? first->id : 0;
                    b[PB_REF_CHANGE_TAG] = h->change_tag;
                    pb_put16(b + PB_REF_LOCATION, h->record->location);
                    pb_put32(b + PB_REF_KEY, h->record->key);
                    b[PB_REF_MEMORY] = h->memory_id;
                    b[PB_FREF_FIELD_TYPE] = first ? first->type : 0;
                    b[PB_FREF_FIELD_ID] = first ? first->id : 0;
                    kmf_sb_append(node, sb);
                }
                if (!Quiet(h))
                    pb_record_changed_send(h->change_tag, h->memory_id, h->record->key, h->record->location,
                                           PB_FIELD_WRITE_REQ, first);
            }
            Answer(h, PB_FIELD_WRITE_REQ, node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

OocWord FieldEraseRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The record given to the memory holds one field without a value; its type and id say which
    // field to erase.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            h->op[0] = 0;
            h->op[2] = kOpErase;
            Status(h) = PB_STATUS_OK;
            step = kAnswer;
            if (!PrepareFieldRequest(h, PB_ACCESS_ACQUIRE_EXCLUSIVE)) break;
            // Keep-id is on, so the memory is asked for exactly the id in the request, even one
            // outside 1..127.
            if (!AddBareField(h, h->field_type, h->field_id, true)) break;
            step = kSetRecovery;
            break;
        }
        case kSetRecovery:
            // Marked as a write and not as an erase: the location keeps its record, and
            // PB_RECOVERY_ERASE is left to the erase of a whole record.
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, h->location, PB_RECOVERY_WRITE, 0) == PB_MEM_PENDING)
                return step;
            step = kOperate;
            break;
        case kOperate:
            if (Call(h->memory, PB_MEM_ERASE_FIELD, ooc_ptr(h->record), ooc_ptr(h->op)) == PB_MEM_PENDING)
                return step;
            step = kClearRecovery;
            break;
        case kClearRecovery:
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 0) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer: {
            if (Status(h) == PB_STATUS_OK && !Quiet(h)) {
                // The request message is gone after a wait: the handler's copy.
                Field* erased = pb_field_create(h->field_type, h->field_id, 0, 0);
                // The key is sent as 0, the one value PrepareFieldRequest lets through.
                pb_record_changed_send(h->change_tag, h->memory_id, 0, h->location, PB_FIELD_ERASE_REQ, erased);
                // Made only for the indication and never added to a record, so it has to be
                // deleted here.
                if (erased) pb_field_delete(erased);
            }
            Answer(h, PB_FIELD_ERASE_REQ, nullptr);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

OocWord DefaultNumberRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Two steps follow the preparation: the memory gets the type and id of the new default as a
    // bare field, and a status-only answer is sent.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            Status(h) = PB_STATUS_OK;
            step = kAnswer;
            if (!Parse(h)) break;
            h->ref = kmf_sb_find(h->request, PB_SB_FIELD_REF, nullptr);
            if (!h->ref) {
                Status(h) = PB_STATUS_BAD_REQUEST;
                break;
            }
            const std::uint8_t* b = kmf_sb_bytes(h->ref);
            h->location = pb_get16(b + PB_REF_LOCATION);
            if (!Prepare(h, b[PB_REF_MEMORY], PB_ACCESS_ACQUIRE_EXCLUSIVE)) break;
            if (pb_get32(b + PB_REF_KEY) != 0) {
                Status(h) = PB_STATUS_UNSUPPORTED;
                break;
            }
            if (!NewRecord(h, PB_RECORD_SLOTS, h->location)) break;
            // Still reads from the reference, which is valid because the request is not freed
            // before Finalise.
            if (!AddBareField(h, b[PB_FREF_FIELD_TYPE], b[PB_FREF_FIELD_ID], false)) break;
            step = kOperate;
            break;
        }
        case kOperate:
            if (Call(h->memory, PB_MEM_SET_DEFAULT_FIELD, ooc_ptr(h->record), ooc_ptr(&Status(h))) == PB_MEM_PENDING)
                return step;
            step = kAnswer;
            break;
        case kAnswer: Answer(h, PB_DEFAULT_NUMBER_SET_REQ, nullptr); return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Location probes ----

// The record reference's memory and location, lookup with kind 1 and a
// record without field room. False when it failed.
bool PrepareProbe(RecordHandler* h) {
    // Sets up both location probes. Shared access is enough, as they only ask about a location.
    if (!Parse(h)) return false;
    h->ref = kmf_sb_find(h->request, PB_SB_RECORD_REF, nullptr);
    if (!h->ref) {
        Status(h) = PB_STATUS_BAD_REQUEST;
        return false;
    }
    const std::uint8_t* b = kmf_sb_bytes(h->ref);
    h->location = pb_get16(b + PB_REF_LOCATION);
    if (!Prepare(h, b[PB_REF_MEMORY], PB_ACCESS_ACQUIRE_SHARED)) return false;
    // Capacity 0: the record serves to carry the location and memory id, so no field can be added
    // to it.
    return NewRecord(h, 0, h->location);
}

OocWord LocationCheckRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // No loop is needed with a single memory call: step 0 falls through to it, and a resumed run
    // enters at kOperate. A failed preparation breaks out to the answer below.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    switch (ih->step) {
    case 0:
        Status(h) = PB_STATUS_OK;
        if (!PrepareProbe(h)) break;
        [[fallthrough]];
    case kOperate:
        // Result and status are written into the handler, so both are still there if the call
        // completes in a later run.
        if (Call(h->memory, PB_MEM_CHECK_LOCATION, ooc_ptr(h->record), ooc_ptr(&h->result), ooc_ptr(&Status(h))) ==
            PB_MEM_PENDING)
            return kOperate;
        break;
    default: return SBC_STEP_DONE;
    }
    kmf_msg_node* node = nullptr;
    if (Status(h) == PB_STATUS_OK) {
        node = pb_answer_node(ih->tid, PB_LOCATION_CHECK_RESP);
        // If the node or the sub-block cannot be made, the answer goes out without the result
        // byte.
        if (kmf_sb_node* sb = node ? kmf_sb_new(PB_SB_LOCATION_CHECK) : nullptr) {
            kmf_sb_bytes(sb)[PB_SB_VALUE] = h->result;
            kmf_sb_append(node, sb);
        }
    }
    Answer(h, PB_LOCATION_CHECK_REQ, node);
    return SBC_STEP_DONE;
}

OocWord EmptyLocationRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Has the same shape as the location check, with the search mode as an extra argument.
    auto* h = static_cast<RecordHandler*>(o);
    IHandler* ih = &h->base.base;
    switch (ih->step) {
    case 0:
        Status(h) = PB_STATUS_OK;
        // The mode byte is optional. A byte at index i exists only when the length is greater than
        // i, and shorter requests search with mode 0. It is stored because a resumed run passes it
        // again.
        h->mode = Length(ih->message) > PB_HDR_SEARCH_MODE ? ih->message[PB_HDR_SEARCH_MODE] : 0;
        if (!PrepareProbe(h)) break;
        [[fallthrough]];
    case kOperate:
        if (Call(h->memory, PB_MEM_FIND_EMPTY_LOCATION, ooc_ptr(h->record), h->mode, ooc_ptr(&Status(h))) ==
            PB_MEM_PENDING)
            return kOperate;
        break;
    default: return SBC_STEP_DONE;
    }
    kmf_msg_node* node = nullptr;
    if (Status(h) == PB_STATUS_OK) {
        node = pb_answer_node(ih->tid, PB_EMPTY_LOCATION_RESP);
        if (kmf_sb_node* sb = node ? kmf_sb_new(PB_SB_RECORD_REF) : nullptr) {
            std::uint8_t* b = kmf_sb_bytes(sb);
            // Taken from the record given to the search; h->location still holds the location the
            // request came with.
            pb_put16(b + PB_REF_LOCATION, h->record->location);
            b[PB_REF_MEMORY] = h->record->memory;
            kmf_sb_append(node, sb);
        }
    }
    Answer(h, PB_EMPTY_LOCATION_REQ, node);
    return SBC_STEP_DONE;
}

// The tables differ only in their run method. Each pairs it with Finalise, which a new handler
// also needs for its request and record to be freed.
const OocEvent kWriteEvents[] = {{IHANDLER_RUN, WriteRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kEraseEvents[] = {{IHANDLER_RUN, EraseRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kFieldReadEvents[] = {{IHANDLER_RUN, FieldReadRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kFieldWriteEvents[] = {{IHANDLER_RUN, FieldWriteRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kFieldEraseEvents[] = {{IHANDLER_RUN, FieldEraseRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kDefaultNumberEvents[] = {{IHANDLER_RUN, DefaultNumberRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kLocationCheckEvents[] = {{IHANDLER_RUN, LocationCheckRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};
const OocEvent kEmptyLocationEvents[] = {{IHANDLER_RUN, EmptyLocationRun}, {OOC_FINALIZE, Finalise}, {0, nullptr}};

}  // namespace

// Defines a class on top of PbHandler_Class. The 2 counts the events before the terminator, and
// the instance size is that of the shared RecordHandler, so every table used here must have
// exactly two entries.
#define PB_RECORD_HANDLER_CLASS(name, events)                                                               \
    const OocClass name##_Class = {&name##_Class, &PbHandler_Class, events, 2, sizeof(RecordHandler), #name}

PB_RECORD_HANDLER_CLASS(PbHandlerWrite, kWriteEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerErase, kEraseEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerFieldRead, kFieldReadEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerFieldWrite, kFieldWriteEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerFieldErase, kFieldEraseEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerDefaultNumberSet, kDefaultNumberEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerLocationCheck, kLocationCheckEvents);
PB_RECORD_HANDLER_CLASS(PbHandlerEmptyLocation, kEmptyLocationEvents);
