// PersistentMemoryClass: single fields of a stored record, the default
// fields, the field descriptions, finishing an interrupted write, erase or
// rebuild, and the location queries.
#include <cstring>

#include "isbc.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mtc.h"
#include "os_mem.h"
#include "pb_permem_private.h"
#include "pb_protocol.h"
#include "pb_wiring.h"

namespace pb_permem {

namespace {

// Skips the store when the word yields no pointer, so a status output written through here is
// optional for the caller.
void Put1(OocWord p, std::uint8_t v) {
    if (auto* s = ooc_as<std::uint8_t>(p)) *s = v;
}

// Depends on the order of the field type values: whatever lies from PB_FT_NAME to PB_FT_NUMBER
// counts as text, and PB_FT_URL is tested on its own. write_field uses the answer to turn the
// write of an empty text into an erase, so a type added inside the range gets that treatment too.
bool IsTextType(std::uint8_t t) {
    return (t >= PB_FT_NAME && t <= PB_FT_NUMBER) || t == PB_FT_URL;
}

// Reads the record at R's location into *out (a new record owned by the
// caller's context); false with the result's status when nothing came.
bool TakeRead(PbPersistentMemory* m, Record* into) {
    Record* r = nullptr;
    const std::uint8_t st = result_take(m, &r);
    const bool ok = st == PB_STATUS_OK && r;
    if (ok) {
        // The location is saved across the copy and put back, so the target still names the place
        // that was asked for, whatever the delivered record carries.
        const std::uint16_t l = into->location;
        Ev(r, RECORD_COPY_TO, ooc_ptr(into));
        into->location = l;
    }
    // A record that arrives together with a failure status has to be deleted as well. The caller
    // learns only success or failure and picks its own status code.
    if (r) pb_record_delete(r);
    return ok;
}

// Starts a physical read of `location` into the context's record.
OocWord StartRead(PbPersistentMemory* m, Record* r, std::uint16_t location, std::uint32_t key) {
    // The record serves as the request here; TakeRead can later refill the same record with the
    // answer. Callers set their next step before or together with this call: on PB_PHYS_PENDING
    // they return and resume at that step, otherwise the result is ready and they run straight
    // into it.
    r->location = location;
    r->memory = Id(m);
    r->key = key;
    return Ev(m->phys, PB_PHYS_READ, ooc_ptr(r));
}

}  // namespace

// Runs as a resumable handler, like the other operations with a context here. Step 0 sets up, 1
// means finished, -1 failed, and other values name the place to resume after PB_MEM_PENDING. The
// arguments are read again on each entry, so the caller must pass the same ones until PB_MEM_DONE
// comes back. The request names the wanted field in its first slot, and the stored field is copied
// into that slot.
OocWord read_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    auto* c = ctx_get<ReadFieldContext>(&ReadFieldContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        // Set before the read starts, because a pending return leaves at once and the next entry
        // must land on the collecting step.
        c->step = 4;
        if (!r || !c->work) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else if (StartRead(m, c->work, r->location, r->key) == PB_PHYS_PENDING) {
            return PB_MEM_PENDING;
        }
    }
    if (c->step == 4) {
        c->status = PB_STATUS_OK;
        if (!TakeRead(m, c->work)) {
            c->status = PB_STATUS_NO_MORE;
        } else {
            // Only the first field of the request is served. A request with no fields ends as
            // PB_STATUS_NO_FIELD, the same as a field that the stored record lacks.
            Field* want = r->count ? r->fields[0] : nullptr;
            Field* have = want ? ooc_as<Field>(Ev(c->work, RECORD_FIELD_FIND, want->type, want->id, 0)) : nullptr;
            if (!have) c->status = PB_STATUS_NO_FIELD;
            else Ev(have, FIELD_DUPLICATE, ooc_ptr(want));
        }
        c->step = 1;
    }
    // The status lives in the context, so it must be copied out before the release.
    Put1(a2, c->status);
    ctx_release(&ReadFieldContext_Class);
    return PB_MEM_DONE;
}

// Changes one field by read, modify and write of the whole record: step 4 merges the field into
// the stored copy, 5 checks the write, 6 brings the order lists in line, and 7 and 8 update the
// caller group data. An empty text takes step 30 instead, which hands the work to erase_field.
OocWord write_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    auto* c = ctx_get<WriteFieldContext>(&WriteFieldContext_Class);
    if (!c) return PB_MEM_DONE;
    // Looked up on each entry rather than kept in the context, since steps 4 and 7 need it after a
    // pending return. The first field that is neither type 45 nor PB_FT_DWORD_49 is the one
    // written; further fields in the request are ignored.
    Field* f = nullptr;
    if (r)
        for (std::uint8_t i = 0; i < r->count && !f; ++i)
            if (r->fields[i]->type != 45 && r->fields[i]->type != PB_FT_DWORD_49) f = r->fields[i];
    if (c->step == 0) {
        c->status = PB_STATUS_OK;
        if (!r) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else if (f && f->value && IsTextType(f->type) && (!pb_field_text(f) || pb_field_text(f)[0] == 0)) {
            // An erase needs the id of an existing field, which is 1 to 127 here. An empty text
            // with id 3 goes to step 30; with id 0 or 128, the values that ask for a new field,
            // there is nothing to erase and the answer is PB_STATUS_NO_FIELD.
            c->step = (f->id == 0 || f->id >= 128) ? -1 : 30;
            if (c->step == -1) c->status = PB_STATUS_NO_FIELD;
        } else {
            c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
            c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
            c->work2 = pb_record_new(PB_RECORD_SLOTS, Id(m));
            if (!c->iter || !c->work || !c->work2) {
                c->status = PB_STATUS_BAD_REQUEST;
                c->step = -1;
            } else {
                c->step = 4;
                if (StartRead(m, c->work2, r->location, r->key) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            }
        }
    }
    Record* s = c->work2;
    while (c->step > 2) {
        switch (c->step) {
        case 30:  // the write empties a text: an erase of the field
            // The nested erase keeps its own context, so repeating this call with the same
            // arguments after a pending return continues it. Its status arrives in byte 1 of the
            // reply.
            if (Ev(m, PB_MEM_ERASE_FIELD, ooc_ptr(r), ooc_ptr(c->erase_bytes)) == PB_MEM_PENDING)
                return PB_MEM_PENDING;
            c->status = c->erase_bytes[1];
            c->step = c->status == PB_STATUS_OK ? 1 : -1;
            break;
        case 4: {
            if (!TakeRead(m, s)) {
                c->status = PB_STATUS_NO_MORE;
                c->step = -1;
                break;
            }
            if (!f) {
                c->status = PB_STATUS_NO_PROPERTY;
                c->step = -1;
                break;
            }
            // Id 0 and ids from 128 up ask for a new field, so no lookup is made. An id such as 5
            // that is not found in the stored record also ends up in the add branch below.
            Field* have = (f->id == 0 || f->id >= 128) ? nullptr
                                                        : ooc_as<Field>(Ev(s, RECORD_FIELD_FIND, f->type, f->id, 0));
            if (!have) {
                std::uint8_t st = PB_STATUS_OK;
                // A new field must first pass the memory's field table; on refusal the check
                // supplies the status, and nothing has been written yet.
                if (!field_table_check(m, s, f->type, true, &st)) {
                    c->status = st;
                    c->step = -1;
                    break;
                }
                // Whatever id the caller gave, the add is made with 128. This changes the caller's
                // own field, not a copy.
                f->id = 128;
                if (Ev(s, RECORD_FIELD_ADD, ooc_ptr(f), 1, 0) != 1) {
                    c->status = 0x3E;
                    c->step = -1;
                    break;
                }
            } else {
                // An existing field is overwritten in place within the working copy, so the rest
                // of the stored record goes back unchanged.
                Ev(f, FIELD_DUPLICATE, ooc_ptr(have));
            }
            // Set again because the copy in TakeRead refilled this record after StartRead had
            // given it the key.
            s->key = r->key;
            c->step = 5;
            if (Ev(m->phys, PB_PHYS_WRITE, ooc_ptr(s)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        }
        case 5: {
            const std::uint8_t st = result_take(m);
            if (st != PB_STATUS_OK) {
                c->status = st;
                c->step = -1;
                break;
            }
            // The iterator and the walk are prepared once, ahead of step 6. That step is entered
            // again after each pending return, and a reset there would start the list update from
            // the beginning.
            iter_setup(c->iter, PB_ORDER_LOCATION, PB_WALK_ONE, s->location, 0, 0);
            list_walk_reset(m, &c->walk);
            s->key = r->key;
            c->step = 6;
            break;
        }
        case 6:
            if (all_lists_update(m, s, c->iter, c->work, &c->walk, false) != PB_MEM_DONE) return PB_MEM_PENDING;
            c->step = 7;
            break;
        case 7: {
            // Finished unless a caller group was written and the memory has a table for it. In
            // that case the step goes back to 7 for the wait, and cli_update_step is given the
            // step's address and 8 as the number to go on with.
            c->step = 1;
            if (m->cli_table && f && f->type == PB_FT_CALLER_GROUP) {
                c->step = 7;  // stays while the recovery record's read waits
                if (cli_update_step(m, s->location, static_cast<std::uint8_t>(f->value), &c->step, 8, &c->cli_started))
                    return PB_MEM_PENDING;
            }
            break;
        }
        case 8:
            if (c->cli_started) cli_collect(m);
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    Put1(a2, c->status);
    ctx_release(&WriteFieldContext_Class);
    return PB_MEM_DONE;
}

// Removes one field from the stored record, or the whole record when nothing worth keeping is
// left. Steps 4 and 5 change the store, 6 removes references, 7 and 8 update the order lists, 9
// and 10 free the location after a full delete, and 11 and 12 handle the caller group. The reply
// goes into bytes 1 and 2 of the output, so the buffer needs at least three bytes.
OocWord erase_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    auto* c = ctx_get<EraseFieldContext>(&EraseFieldContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->status = PB_STATUS_OK;
        Field* f = nullptr;
        if (r)
            for (std::uint8_t i = 0; i < r->count && !f; ++i)
                if (r->fields[i]->type != 45 && r->fields[i]->type != PB_FT_DWORD_49) f = r->fields[i];
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->work2 = pb_record_new(PB_RECORD_SLOTS, Id(m));
        if (!r || !f || !c->iter || !c->work || !c->work2) {
            // A missing record counts as a missing field, because the field search then finds
            // nothing.
            c->status = f ? PB_STATUS_BAD_REQUEST : PB_STATUS_NO_FIELD;
            c->step = -1;
        } else {
            // Type and id are kept in the context because the field pointer exists only during
            // step 0, while later entries still need both.
            c->field_type = f->type;
            c->field_id = f->id;
            c->step = 4;
            if (StartRead(m, c->work2, r->location, r->key) == PB_PHYS_PENDING) return PB_MEM_PENDING;
        }
    }
    Record* s = c->work2;
    while (c->step > 2) {
        switch (c->step) {
        case 4: {
            if (!TakeRead(m, s)) {
                c->status = PB_STATUS_NO_MORE;
                c->step = -1;
                break;
            }
            // Id 0 means the first field of that type. For types 46 and 47 the search looks for a
            // number, since those two stand for attributes of a number and not for fields of their
            // own.
            if (c->field_id == 0)
                if (auto* first = ooc_as<Field>(Ev(s, RECORD_FIELD_FIND, c->field_type == 46 || c->field_type == 47
                                                                             ? PB_FT_NUMBER
                                                                             : c->field_type,
                                                   0, 0)))
                    c->field_id = first->id;
            // Clears an attribute and leaves the number itself in the record: 46 zeroes attribute
            // 3, 47 zeroes attribute 2. For example, type 46 with id 0, where the first number has
            // id 2, sets attribute 3 of number 2 to 0. FIELD_ATTR_SET reports success as 0, unlike
            // RECORD_FIELD_REMOVE, which reports it as 1.
            if (c->field_type == 46 || c->field_type == 47) {
                auto* n = ooc_as<Field>(Ev(s, RECORD_FIELD_FIND, PB_FT_NUMBER, c->field_id, 0));
                if (!n || Ev(n, FIELD_ATTR_SET, 0, c->field_type == 46 ? 3 : 2) != 0) {
                    c->status = PB_STATUS_NO_FIELD;
                    c->step = -1;
                    break;
                }
            } else if (c->field_id == 0 || Ev(s, RECORD_FIELD_REMOVE, c->field_type, c->field_id) != 1) {
                c->status = PB_STATUS_NO_FIELD;
                c->step = -1;
                break;
            }
            s->key = r->key;
            std::uint8_t st = PB_STATUS_OK;
            // record_cleanup decides between the two outcomes. If the record stays, it is written
            // back and the reply is 3; if not, it is deleted, the reply is 4, and the erased flag
            // steers the later steps.
            if (record_cleanup(m, s, &st)) {
                c->reply = 3;
                c->step = 5;
                if (Ev(m->phys, PB_PHYS_WRITE, ooc_ptr(s)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            } else {
                c->reply = 4;
                c->erased = 1;
                Ev(s, RECORD_CLEAR);
                c->step = 5;
                if (Ev(m->phys, PB_PHYS_DELETE, ooc_ptr(s)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            }
            break;
        }
        case 5:
            // A failed write or delete is reported as PB_STATUS_REFUSED whatever the store
            // answered, whereas write_field passes the store's status on. The lists are not
            // touched in that case.
            if (result_take(m) != PB_STATUS_OK) {
                c->status = PB_STATUS_REFUSED;
                c->step = -1;
                break;
            }
            // Reference removal applies to the phone and SIM memories; others go straight to the
            // order lists.
            c->step = (Id(m) == PB_MEM_PHONE || Id(m) == PB_MEM_SIM) ? 6 : 7;
            break;
        case 6:
            // False means that it is still waiting. Its progress sits in the context, so the next
            // entry continues from there.
            if (!references_remove(m, s->location, c->field_id, &c->ref_index, &c->ref_acquired))
                return PB_MEM_PENDING;
            c->step = 7;
            break;
        case 7:
            iter_setup(c->iter, PB_ORDER_LOCATION, PB_WALK_ONE, s->location, 0, 0);
            list_walk_reset(m, &c->walk);
            c->step = 8;
            break;
        case 8:
            // The erased flag tells the update whether the record is gone or just changed.
            // Location bookkeeping in steps 9 and 10 follows only for a record that is gone.
            if (all_lists_update(m, s, c->iter, c->work, &c->walk, c->erased) != PB_MEM_DONE) return PB_MEM_PENDING;
            c->step = c->erased ? 9 : 11;
            break;
        case 9:
            bookkeep(m, s->location, true);
            c->step = 10;
            // The store runs in two halves: the call with 1 starts it and may be pending, the call
            // with 0 in step 10 completes it. The step is advanced first so that a resumed call
            // does not start the store twice.
            if (m->base.location_mgr &&
                Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 10:
            if (m->base.location_mgr) Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 0);
            c->step = 11;
            break;
        case 11: {
            c->step = 1;
            // Removing the caller group field is passed on as group 0. As in write_field, the step
            // is set back so that a pending return comes in here again.
            if (m->cli_table && c->field_type == PB_FT_CALLER_GROUP) {
                c->step = 11;  // stays while the recovery record's read waits
                if (cli_update_step(m, s->location, 0, &c->step, 12, &c->cli_started))
                    return PB_MEM_PENDING;
            }
            break;
        }
        case 12:
            if (c->cli_started) cli_collect(m);
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    if (auto* out = ooc_as<std::uint8_t>(a2)) {
        out[1] = c->status;
        // The reply code 3 or 4 is given out only after complete success; a failure yields 0 here
        // and its reason in byte 1.
        out[2] = c->step == 1 ? c->reply : 0;
    }
    ctx_release(&EraseFieldContext_Class);
    return PB_MEM_DONE;
}

// Fills in ids: the caller supplies a record whose fields have their types set, and each gets the
// id of the default field of that type. The iterator contributes nothing but the location.
OocWord get_default_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* it = ooc_as<PbIterator>(a1);
    auto* d = ooc_as<Record>(a2);
    auto* c = ctx_get<GetDefFieldContext>(&GetDefFieldContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->status = PB_STATUS_OK;
        // Failure is the preset outcome, and step 4 replaces it once the checks have passed. The
        // location checks run before the read, so an invalid or free location does not reach the
        // physical memory.
        c->step = -1;
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        if (!it || !d || !c->work) c->status = PB_STATUS_BAD_REQUEST;
        else if (!location_valid(m, it->location)) c->status = PB_STATUS_LOCATION_INVALID;
        else if (location_free(m, it->location)) c->status = PB_STATUS_LOCATION_FREE;
        else {
            c->step = 4;
            if (StartRead(m, c->work, it->location, 0) == PB_PHYS_PENDING) return PB_MEM_PENDING;
        }
    }
    if (c->step == 4) {
        c->step = 1;
        // TakeRead stands first so that the result is collected even when the request has no
        // fields.
        if (!TakeRead(m, c->work) || d->count == 0) {
            c->status = PB_STATUS_NO_MORE;
        } else {
            for (std::uint8_t i = 0; i < d->count; ++i) {
                auto* f = ooc_as<Field>(Ev(c->work, RECORD_FIELD_DEFAULT_GET, d->fields[i]->type));
                if (!f) {
                    // Stops at the first type without a default. Ids filled in before that point
                    // stay changed, so the caller should rely on them only with PB_STATUS_OK.
                    c->status = PB_STATUS_NO_MORE;
                    break;
                }
                d->fields[i]->id = f->id;
            }
        }
    }
    Put1(a3, c->status);
    ctx_release(&GetDefFieldContext_Class);
    return PB_MEM_DONE;
}

// Makes the requested fields the defaults of their types by promoting them in a working copy and
// writing that copy back.
OocWord set_default_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    auto* c = ctx_get<SetDefFieldContext>(&SetDefFieldContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->status = PB_STATUS_OK;
        c->step = -1;
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->work2 = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        if (!r || !c->work || !c->work2 || !c->iter) c->status = PB_STATUS_BAD_REQUEST;
        else if (!location_valid(m, r->location)) c->status = PB_STATUS_LOCATION_INVALID;
        else if (location_free(m, r->location)) c->status = PB_STATUS_LOCATION_FREE;
        else {
            c->step = 4;
            if (StartRead(m, c->work, r->location, r->key) == PB_PHYS_PENDING) return PB_MEM_PENDING;
        }
    }
    Record* w = c->work;
    while (c->step > 2) {
        switch (c->step) {
        case 4: {
            if (!TakeRead(m, w)) {
                c->status = PB_STATUS_NO_MORE;
                c->step = -1;
                break;
            }
            w->key = r->key;
            bool ok = true;
            // All or nothing: the promotions touch only the working copy, and the write comes
            // after the loop, so one unknown field leaves the stored record as it was. With two
            // fields of one type in the request, both are promoted, in request order.
            for (std::uint8_t i = 0; i < r->count && ok; ++i) {
                auto* have = ooc_as<Field>(Ev(w, RECORD_FIELD_FIND, r->fields[i]->type, r->fields[i]->id, 0));
                ok = have && Ev(w, RECORD_FIELD_PROMOTE, ooc_ptr(have)) == 1;
            }
            if (!ok) {
                c->status = PB_STATUS_NO_PROPERTY;
                c->step = -1;
                break;
            }
            c->step = 5;
            if (Ev(m->phys, PB_PHYS_WRITE, ooc_ptr(w)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        }
        case 5:
            if (result_take(m) != PB_STATUS_OK) {
                c->status = PB_STATUS_REFUSED;
                c->step = -1;
                break;
            }
            c->step = 1;
            // The order lists are updated only for a record without a name when the request
            // contains a number. In other cases the work ends with the write.
            if (!Ev(w, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0) && Ev(r, RECORD_FIELD_FIND, PB_FT_NUMBER, 0, 0)) {
                iter_setup(c->iter, PB_ORDER_LOCATION, PB_WALK_ONE, w->location, 0, 0);
                list_walk_reset(m, &c->walk);
                c->step = 6;
            }
            break;
        case 6:
            if (all_lists_update(m, w, c->iter, c->work2, &c->walk, false) != PB_MEM_DONE) return PB_MEM_PENDING;
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    Put1(a2, c->status);
    ctx_release(&SetDefFieldContext_Class);
    return PB_MEM_DONE;
}

// Builds an array describing the memory's field table and returns it as a pointer word. The block
// comes from os_block_alloc and passes to the caller, who has to free it.
OocWord get_field_info(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* count = ooc_as<std::uint8_t>(a1);
    std::uint8_t n = 0;
    if (m->fields)
        while (m->fields[n].type != 0) ++n;
    // Zeroed before the allocation, so that a zero return goes with a zero count. The real count
    // is stored only once the array is filled.
    if (count) *count = 0;
    if (n == 0) return 0;
    auto* out = static_cast<PbFieldInfo*>(os_block_alloc(n * sizeof(PbFieldInfo)));
    if (!out) return 0;
    for (std::uint8_t i = 0; i < n; ++i) {
        const PbFieldTableEntry& e = m->fields[i];
        // The initializers go by position, so their order must match PbFieldInfo. A max_size of 0
        // in the table means that the general limit of the field type applies.
        out[i] = PbFieldInfo{e.type,
                             e.flag,
                             pb_field_kind_get(e.type),
                             pb_field_code_get(e.type),
                             e.max_count,
                             pb_field_attr_count_get(e.type),
                             e.max_size ? e.max_size : pb_field_max_size_get(e.type)};
    }
    if (count) *count = n;
    return ooc_ptr(out);
}

// ---- Finishing interrupted operations ----

OocWord recover_write(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    const auto location = static_cast<std::uint16_t>(a1);
    auto* c = ctx_get<RecoverMemoryWrite>(&RecoverMemoryWrite_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->work2 = pb_record_new(PB_RECORD_SLOTS, Id(m));  // A
        c->work3 = pb_record_new(PB_RECORD_SLOTS, Id(m));  // B
        c->status = PB_STATUS_OK;
        if (!c->iter || !c->work || !c->work2 || !c->work3) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else {
            c->step = 4;
            // work2 serves merely as the read request; the answer is copied into work3, which the
            // closing steps use.
            if (StartRead(m, c->work2, location, 0) == PB_PHYS_PENDING) return PB_MEM_PENDING;
        }
    }
    Record* b = c->work3;
    while (c->step > 2) {
        // Steps from 160 up belong to finish_steps, which moves the step on through the context. A
        // pending return comes back here directly, without passing through the switch.
        if (c->step >= 160) {
            if (!finish_steps(m, c, b, &c->walk, false)) return PB_MEM_PENDING;
            continue;
        }
        switch (c->step) {
        case 4: {
            Record* got = nullptr;
            const std::uint8_t st = result_take(m, &got);
            if (st == PB_STATUS_OK && got) {
                Ev(got, RECORD_COPY_TO, ooc_ptr(b));
                // Set after the copy so that the closing steps work with this location and memory,
                // whatever the stored record contained.
                b->location = location;
                b->memory = Id(m);
                c->step = 5;
            } else {
                c->status = st == PB_STATUS_OK ? PB_STATUS_NO_MORE : st;
                c->step = -1;
            }
            if (got) pb_record_delete(got);
            break;
        }
        case 5: {
            if (cli_update_step(m, location, record_group(b), &c->step, 6, &c->cli_started))
                return PB_MEM_PENDING;
            break;
        }
        case 6:
            if (c->cli_started) cli_collect(m);
            // The closing steps walk the lists, so their position is reset once, just before step
            // 160 is entered.
            list_walk_reset(m, &c->walk);
            c->iter->walk_step = 0;
            c->step = 160;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    if (auto* key = ooc_as<std::uint32_t>(a3)) *key = b ? b->key : 0;
    Put1(a2, c->status);
    ctx_release(&RecoverMemoryWrite_Class);
    return PB_MEM_DONE;
}

// Completes an erase by deleting at the location once more and then repeating the follow-up work
// with an empty record that carries just the location and memory. The steps run in the order 4, 7,
// 5, 160, not by number.
OocWord recover_erase(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    const auto location = static_cast<std::uint16_t>(a1);
    auto* c = ctx_get<RecoverMemoryErase>(&RecoverMemoryErase_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->work3 = pb_record_new(PB_RECORD_SLOTS, Id(m));  // B
        c->status = PB_STATUS_OK;
        if (!c->iter || !c->work || !c->work3) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else {
            c->work3->location = location;
            c->work3->memory = Id(m);
            std::uint8_t st = PB_STATUS_OK;
            if (!location_check(m, c->work3, true, &st)) {
                c->status = st;
                c->step = -1;
            } else {
                c->step = 4;
                // Whatever is left at the location goes; the outcome does not matter.
                if (Ev(m->phys, PB_PHYS_DELETE, ooc_ptr(c->work3)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            }
        }
    }
    Record* b = c->work3;
    while (c->step > 2) {
        if (c->step >= 160) {
            if (!finish_steps(m, c, b, &c->walk, true)) return PB_MEM_PENDING;
            continue;
        }
        switch (c->step) {
        case 4:
            // The result is taken but not looked at: an interrupted erase may have removed the
            // record already.
            result_take(m);
            list_walk_reset(m, &c->walk);
            c->step = 7;
            break;
        case 7: {
            // Group 0 removes the location from the caller group data, matching what erase_field
            // passes.
            if (cli_update_step(m, location, 0, &c->step, 5, &c->cli_started))
                return PB_MEM_PENDING;
            break;
        }
        case 5:
            if (c->cli_started) cli_collect(m);
            c->step = 160;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    if (auto* key = ooc_as<std::uint32_t>(a3)) *key = b ? b->key : 0;
    Put1(a2, c->status);
    ctx_release(&RecoverMemoryErase_Class);
    return PB_MEM_DONE;
}

namespace {

constexpr std::uint16_t kRecoverSlice = 20;

// Gives the task back during a long rebuild: the watchdog is fed and the
// server sent its own PB_CONTINUE_REQ.
void YieldToServer() {
    mtc_idle_task_alive_set();
    void* server = pb_wiring_server();
    kmf_msg_node* n = kmf_msg_node_new(PB_CONTINUE_REQ);
    std::uint8_t* payload = nullptr;
    if (n && kmf_msg_build(n, &payload) && payload) {
        // A successful send hands the payload over; without a server or after a failed send it
        // still belongs to this function and is freed here. The node is freed in both cases.
        if (!server || !sbc_request_send_link(server, PB_RESORT_OWN_RESOURCE, payload, nullptr))
            CM_KMFMes_Free(payload);
    }
    if (n) kmf_msg_node_free(n);
}

// Appends the record's entries to every order list: one per qualifying field
// of the list's sort type; a record without one only to the name lists,
// with field id 0.
void AppendToLists(PbPersistentMemory* m, Record* r) {
    auto* olm = static_cast<CPbOrderListMgr*>(m->base.order_list_mgr);
    if (!olm) return;
    for (std::uint8_t li = 0; li < olm->list_count; ++li) {
        void* list = olm->lists[li];
        if (!list) continue;
        const auto kind = static_cast<std::uint8_t>(Ev(list, PB_OL_GET_ID));
        // Number lists take number fields, the remaining kinds take names. A record with name id 1
        // and numbers 2 and 3 gives one entry in a name list and two in a number list.
        const std::uint8_t type = (kind == PB_ORDER_NUMBER || kind == PB_ORDER_NUMBER_ATTR) ? PB_FT_NUMBER : PB_FT_NAME;
        bool any = false;
        for (std::uint8_t i = 0; i < r->count; ++i) {
            Field* f = r->fields[i];
            if (f->type != type) continue;
            // The attribute list takes only numbers whose attribute 1 is set.
            if (kind == PB_ORDER_NUMBER_ATTR && f->attr[1] == 0) continue;
            any = true;
            PbOlEntryBuffer e{};
            e.location = r->location;
            e.subfield = f->id;
            // Longer texts are cut at PB_OL_KEY_MAX characters. The buffer starts zeroed, so a
            // field without text gets an entry with an empty key.
            if (const ucs2_char* t = pb_field_text(f))
                for (unsigned k = 0; k < PB_OL_KEY_MAX && t[k]; ++k) e.key[k] = t[k];
            // Set anew for each insert, because the list receives a pointer to it.
            std::uint16_t pos = PB_OL_APPEND;
            Ev(list, PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&pos), 0);
        }
        const bool name_list =
            kind == PB_ORDER_NAME || kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES;
        if (!any && name_list) {
            PbOlEntryBuffer e{};
            e.location = r->location;
            std::uint16_t pos = PB_OL_APPEND;
            Ev(list, PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&pos), 0);
        }
    }
}

}  // namespace

// Rebuilds the order lists by reading the memory from location 1 up to its capacity. Locations
// marked as used but yielding no record are freed along the way. The counter in the context
// carries the position across pending returns, and the status goes out through the first argument.
OocWord recover_all(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<RecoverAllContext>(&RecoverAllContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->counter = 1;
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        // The lists are emptied once at the start, since the rebuild only appends; entries left in
        // them would end up there twice.
        if (auto* olm = static_cast<CPbOrderListMgr*>(m->base.order_list_mgr))
            for (std::uint8_t i = 0; i < olm->list_count; ++i)
                if (olm->lists[i]) Ev(olm->lists[i], PB_OL_CLEAR);
        c->status = PB_STATUS_OK;
        c->step = c->work ? 4 : -1;
        if (!c->work) c->status = PB_STATUS_BAD_REQUEST;
    }
    // The location manager's capacity takes precedence when there is a manager.
    const std::uint16_t capacity = m->base.location_mgr ? static_cast<EmptyLocMgr*>(m->base.location_mgr)->capacity
                                                        : m->base.capacity;
    while (c->step > 2) {
        switch (c->step) {
        case 4:  // examine the location the counter names
            if (c->counter > capacity) {
                c->step = c->paused && m->base.location_mgr ? 8 : 1;
                break;
            }
            if (location_free(m, c->counter)) {
                c->step = 6;
                break;
            }
            c->step = 5;
            if (StartRead(m, c->work, c->counter, 0) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 5: {
            Record* got = nullptr;
            const std::uint8_t st = result_take(m, &got);
            if (st == PB_STATUS_OK && got) {
                Ev(got, RECORD_COPY_TO, ooc_ptr(c->work));
                // The list entries take their location from the record, so it must be the one just
                // examined.
                c->work->location = c->counter;
                AppendToLists(m, c->work);
            } else {
                // Comparing the used count before and after shows whether freeing the location
                // changed the bookkeeping. The paused field holds that fact until the end, so that
                // the bitmap is stored once and not for each location.
                const std::uint16_t used = m->base.used;
                bookkeep(m, c->counter, true);
                if (m->base.used != used) c->paused = 1;  // the bitmap changed: stored at the end
            }
            if (got) pb_record_delete(got);
            c->step = 6;
            break;
        }
        case 6:
            ++c->counter;
            c->step = 4;
            // Gives way whenever the new counter is a multiple of 20, with free locations counted
            // too. With a capacity of 50 it stops at 20 and 40, having covered 1 to 19 and then 20
            // to 39. Step 4 is set beforehand, so the next entry goes on with the counter as it
            // stands.
            if (c->counter % kRecoverSlice == 0) {
                YieldToServer();
                return PB_MEM_PENDING;
            }
            break;
        case 8:  // locations found without a record were freed: the bitmap is stored
            c->step = 9;
            if (Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 9:
            Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 0);
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    Put1(a1, c->status);
    ctx_release(&RecoverAllContext_Class);
    return PB_MEM_DONE;
}

// ---- Location queries ----

OocWord check_location(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    std::uint8_t status = PB_STATUS_OK;
    if (!r || !location_valid(m, r->location)) status = PB_STATUS_LOCATION_INVALID;
    else Put1(a2, location_free(m, r->location) ? 1 : 2);
    Put1(a3, status);
    return PB_MEM_DONE;
}

// Puts a free location into the record according to the mode: 1 tests the given one, 2 searches
// upwards from 1, 3 downwards from the top, 4 upwards and 5 downwards from the given one with
// wraparound. It reserves nothing; the location counts as free until other code books it.
OocWord find_empty_location(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    const auto mode = static_cast<std::uint8_t>(a2);
    std::uint8_t status = PB_STATUS_OK;
    const std::uint16_t cap = m->base.capacity;
    if (!r) {
        status = PB_STATUS_BAD_REQUEST;
    } else if (m->base.used >= cap) {
        status = PB_STATUS_NO_SPACE;
    } else if (r->location != PB_ITER_NO_LOCATION && !location_valid(m, r->location)) {
        status = PB_STATUS_LOCATION_INVALID;
    } else {
        const std::uint16_t l = r->location;
        auto free_at = [&](unsigned x) { return location_free(m, static_cast<std::uint16_t>(x)); };
        switch (mode) {
        case 1:
            if (!free_at(l)) status = 0x32;
            break;
        case 2:
        case 3:
            // The index is wider than the 16-bit capacity, so counting past the largest capacity
            // cannot wrap to 0. In mode 3 with a capacity of 100, i = 1 gives location 100 and i =
            // 100 gives 1.
            for (unsigned i = 1; i <= cap; ++i) {
                const unsigned x = mode == 2 ? i : cap + 1 - i;
                if (free_at(x)) {
                    r->location = static_cast<std::uint16_t>(x);
                    break;
                }
            }
            break;
        case 4: {
            // With a capacity of 10 and location 8 the search visits 9, 10, 1 and on to 7, then
            // stops on reaching 8. A start at the top or without a location begins at 1. If the
            // given location is the only free one, it stays in the record with PB_STATUS_OK.
            unsigned x = (l == PB_ITER_NO_LOCATION || l >= cap) ? 0 : l;
            for (unsigned n = 0; n < cap; ++n) {
                x = x >= cap ? 1 : x + 1;
                if (x == l) break;
                if (free_at(x)) {
                    r->location = static_cast<std::uint16_t>(x);
                    break;
                }
            }
            break;
        }
        case 5: {
            // The mirror image of mode 4: with a capacity of 10 and location 3 it visits 2, 1, 10
            // and down to 4. Starting from 1 or without a location, x is first set to 11 so that
            // the first step lands on 10.
            unsigned x = (l == PB_ITER_NO_LOCATION || l < 2) ? cap + 1u : l;
            for (unsigned n = 0; n < cap; ++n) {
                x = x <= 1 ? cap : x - 1;
                if (x == l) break;
                if (free_at(x)) {
                    r->location = static_cast<std::uint16_t>(x);
                    break;
                }
            }
            break;
        }
        default:
            status = PB_STATUS_UNSUPPORTED;
            break;
        }
    }
    Put1(a3, status);
    return PB_MEM_DONE;
}

}  // namespace pb_permem
