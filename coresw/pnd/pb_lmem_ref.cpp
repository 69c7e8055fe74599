// The speed-dial references (memory 14): erasing the references that point
// at a record (or at every record of a memory) when that record goes.
#include "pb_lmem.h"
#include "pb_lmem_private.h"

using namespace pb_lmem;

namespace {

struct EraseCtx {
    // Stays the first member: the event handlers cast the bare object pointer to this type, and
    // the superclass works on the same pointer.
    SBCContext base;
    Record* work;
    Record* current;       // the reference record read
    std::uint8_t ref[10];  // its reference value (the field reference's sub-block bytes 5..14)
    // The location being examined, from 1 up to the capacity. It lives in the context so that the
    // walk survives a pending answer.
    std::uint16_t location;
};

OocWord Ctx_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Deletes both records before passing the event on, so a context given up midway does not keep
    // them.
    auto* c = static_cast<EraseCtx*>(obj);
    pb_record_delete(c->work);
    pb_record_delete(c->current);
    return ooc_send_super(&EraseReferenseContext, obj, id, a1, a2, a3);
}
const OocEvent kCtxEvents[] = {{OOC_FINALIZE, Ctx_Finalize}, {0, nullptr}};

// Whether the reference record points at `target`.
bool Points(Record* r, const PbReferencedRecord* target) {
    Field* f = field_first(r, PB_FT_FIELD_REF);
    if (!f) return false;
    auto* node = ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB));
    if (!node) return false;
    // These bytes belong to the node, so the three values are copied out before the node is freed.
    const std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint8_t memory = b[PB_REF_MEMORY];
    const std::uint16_t location = pb_get16(b + PB_REF_LOCATION);
    const std::uint8_t field_id = b[PB_FREF_FIELD_ID];
    kmf_sb_free(node);
    if (memory != target->memory_id) return false;
    // A target location of 0 stands for the whole memory. Otherwise a target with location 5 and
    // field_id 0 matches a reference to any field of record 5, while field_id 3 matches only
    // references to that field.
    if (target->location == 0) return true;
    return location == target->location && (target->field_id == 0 || field_id == target->field_id);
}

// States: 3 read at L, 4 its answer, 5 delete's answer, 6 next, 7 finishing.
// (const PbReferencedRecord*)
OocWord Ref_EraseReferences(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = static_cast<PbPersistentMemory*>(obj);
    const auto* target = ooc_as<const PbReferencedRecord>(a1);
    if (!target) return PB_MEM_DONE;
    auto* c = context_get<EraseCtx>(&EraseReferenseContext);
    if (!c) return PB_MEM_DONE;
    auto* elm = static_cast<EmptyLocMgr*>(m->base.location_mgr);
    std::uint16_t& state = c->base.step;
    // Step 0 is seen only on a fresh context; a call made after a pending answer skips this and
    // goes on at the saved step.
    if (state == 0) {
        c->location = 1;
        c->work = pb_record_new(PB_RECORD_SLOTS, m->base.id);
        state = c->work ? 3 : 7;
    }
    while (state > 2) {
        switch (state) {
        case 3:
            if (c->location > m->base.capacity) {
                state = 7;
                break;
            }
            c->work->location = c->location;
            // The next state is set before the send: a pending answer leaves the function here,
            // and the following call must collect the result, not read again. An immediate answer
            // reaches the same state through the loop.
            state = 4;
            if (ooc_send1(m->phys, PB_PHYS_READ, ooc_ptr(c->work)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 4: {
            std::uint8_t status = 0;
            pb_record_delete(c->current);
            c->current = phys_take(m->phys, &status);
            // A failed read or an empty location counts as no hit, so the walk just moves on.
            const bool hit = status == PB_STATUS_OK && c->current && Points(c->current, target);
            pb_record_delete(c->current);
            c->current = nullptr;
            if (!hit) {
                state = 6;
                break;
            }
            state = 5;
            if (ooc_send1(m->phys, PB_PHYS_DELETE, ooc_ptr(c->work)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        }
        case 5:
            phys_drop(m->phys);
            // The used count drops only when the location was still marked used, so a location
            // already freed is not counted twice.
            if (elm && !ooc_send1(elm, PB_ELM_IS_FREE, c->location)) {
                ooc_send1(elm, PB_ELM_SET_FREE, c->location);
                if (m->base.used) --m->base.used;
            }
            state = 6;
            break;
        case 6:
            ++c->location;
            state = 3;
            break;
        case 7:
            // The free-location bitmap is written once, after the whole walk, not for each deleted
            // reference.
            if (elm) elm_store(m);
            state = 1;
            break;
        default: state = 1; break;
        }
    }
    context_release(&EraseReferenseContext);
    return PB_MEM_DONE;
}

const OocEvent kRefEvents[] = {
    {PB_MEM_ERASE_REFERENCES, Ref_EraseReferences},
    {0, nullptr},
};

}  // namespace

const OocClass PbLmRefClass = {&PbLmRefClass, &PersistentMemoryClass, kRefEvents, 1, sizeof(PbPersistentMemory),
                               "PbLmRefClass"};
const OocClass EraseReferenseContext = {&EraseReferenseContext, &SBCContext_Class, kCtxEvents, 1, sizeof(EraseCtx),
                                        "EraseReferenseContext"};
