// The caller groups (memory 16): the factory setting rewrites every group
// record with only its picture-shown flag 1 and its group number, keeping
// the picture in the preserving variant.
#include <utility>

#include "pb_lmem.h"
#include "pb_lmem_private.h"

using namespace pb_lmem;

namespace {

// Lives on the running request handler, so the group number and both records survive each return
// with PB_MEM_PENDING. The context owns both records.
struct FactoryCtx {
    SBCContext base;
    std::uint16_t group;
    Record* record;  // the new record
    Record* old;     // the preserving variant's old record
};

// Frees the records of a run that ends between two states as well; the base class finishes the
// rest afterwards.
OocWord Ctx_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<FactoryCtx*>(obj);
    pb_record_delete(c->record);
    pb_record_delete(c->old);
    return ooc_send_super(&LmCliFactorySetContext, obj, id, a1, a2, a3);
}
const OocEvent kCtxEvents[] = {{OOC_FINALIZE, Ctx_Finalize}, {0, nullptr}};

// States: 3 next group, 4 old record read, 5 its answer, 6 write, 7 its
// answer, 8 finishing.
OocWord FactorySet(void* obj, bool preserve) {
    // Runs until the physical memory answers pending; the next call finds the context again and
    // goes on at the stored state.
    auto* m = static_cast<PbPersistentMemory*>(obj);
    auto* c = context_get<FactoryCtx>(&LmCliFactorySetContext);
    if (!c) return PB_MEM_DONE;
    std::uint16_t& state = c->base.step;
    if (state == 0) {
        c->group = 1;
        state = 3;
    }
    // State 1 ends the loop.
    while (state > 2) {
        switch (state) {
        case 3:
            // Groups count from 1: with capacity 5, groups 1 to 5 are written and 6 leads to the
            // finish.
            if (c->group > m->base.capacity) {
                state = 8;
                break;
            }
            // Writing does not take the record over, so the previous group's is deleted here.
            pb_record_delete(c->record);
            c->record = pb_record_new(PB_RECORD_SLOTS, m->base.id);
            if (!c->record) {
                state = 8;
                break;
            }
            c->record->location = c->group;
            state = preserve ? 4 : 6;
            break;
        case 4:
            // The state moves on before the send, so a pending read resumes at its answer and an
            // immediate one simply loops there.
            state = 5;
            if (ooc_send1(m->phys, PB_PHYS_READ, ooc_ptr(c->record)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 5: {
            std::uint8_t status = 0;
            pb_record_delete(c->old);
            c->old = phys_take(m->phys, &status);
            // A failed read or a group without a picture is no error; the group then gets only its
            // flag and number.
            if (status == PB_STATUS_OK && c->old)
                if (Field* logo = field_first(c->old, PB_FT_GROUP_LOGO))
                    ooc_send(c->record, RECORD_FIELD_ADD, ooc_ptr(logo), 1, 0);
            // The null keeps Ctx_Finalize from deleting the old record a second time.
            pb_record_delete(c->old);
            c->old = nullptr;
            state = 6;
            break;
        }
        case 6: {
            // A field key is a zero byte and the type. For group 3 the loop below adds the flag
            // with value 1 and the group number with value 3.
            const std::uint8_t on[2] = {0, PB_FT_GROUP_LOGO_ON};
            const std::uint8_t grp[2] = {0, PB_FT_CALLER_GROUP};
            for (auto [key, value] : {std::pair<const std::uint8_t*, OocWord>{on, 1}, {grp, c->group}}) {
                auto* f = ooc_as<Field>(ooc_send(const_cast<OocClass*>(&Field_Class), FIELD_CREATE, ooc_ptr(key),
                                                 value, 0));
                // A field the record refuses still belongs to this code and is deleted here.
                if (f && !ooc_send(c->record, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
            }
            state = 7;
            if (ooc_send1(m->phys, PB_PHYS_WRITE, ooc_ptr(c->record)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        }
        case 7: {
            std::uint8_t status = 0;
            pb_record_delete(phys_take(m->phys, &status));
            // A failed write ends the run; later groups keep their old records, but the count is
            // still stored.
            if (status != PB_STATUS_OK) {
                state = 8;
                break;
            }
            // Marked used only once the write has succeeded.
            if (m->base.location_mgr) ooc_send1(m->base.location_mgr, PB_ELM_SET_USED, c->group);
            ++c->group;
            state = 3;
            break;
        }
        case 8:
            if (auto* e = static_cast<EmptyLocMgr*>(m->base.location_mgr)) {
                // With capacity 5 and no free location left, used becomes 5.
                m->base.used = static_cast<std::uint16_t>(m->base.capacity - e->free_count);
                elm_store(m);
            }
            state = 1;
            break;
        default: state = 1; break;
        }
    }
    // Deletes the context with its records, so c is invalid from here and the next factory setting
    // starts afresh.
    context_release(&LmCliFactorySetContext);
    return PB_MEM_DONE;
}

OocWord Cli_FactorySet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return FactorySet(obj, false); }
OocWord Cli_FactorySetPreserve(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return FactorySet(obj, true); }

const OocEvent kCliEvents[] = {
    {PB_MEM_FACTORY_SET, Cli_FactorySet},
    {PB_MEM_FACTORY_SET_PRESERVE, Cli_FactorySetPreserve},
    {0, nullptr},
};

}  // namespace

// The 2 counts the events without the end entry; a new event must change both.
const OocClass PbLmCliClass = {&PbLmCliClass, &PersistentMemoryClass, kCliEvents, 2, sizeof(PbPersistentMemory),
                               "PbLmCliClass"};
const OocClass LmCliFactorySetContext = {&LmCliFactorySetContext, &SBCContext_Class, kCtxEvents, 1,
                                         sizeof(FactoryCtx), "LmCliFactorySetContext"};
