// The SIM memories: the SIM phonebooks with order lists (PbLmSimClass) and
// the SIM files without (PbLmSimNolClass), both read whole from the card at
// every SIM-ready indication; nothing of them is kept in the permanent
// memory, so their recovery events have nothing to do.
#include <algorithm>
#include <cstring>

#include "pb_lmem.h"
#include "pb_lmem_private.h"
#include "pb_sim_cache.h"
#include "sim_cache.h"
#include "srv_card_data.h"

using namespace pb_lmem;

namespace {


PbPersistentMemory* M(void* obj) { return static_cast<PbPersistentMemory*>(obj); }
EmptyLocMgr* Elm(PbPersistentMemory* m) { return static_cast<EmptyLocMgr*>(m->base.location_mgr); }

void SetStatus(OocWord p, std::uint8_t s) {
    // Callers may pass no status pointer; the status is then dropped.
    if (auto* b = ooc_as<std::uint8_t>(p)) *b = s;
}

// The free-location manager emptied for `capacity` locations.
void ElmReset(PbPersistentMemory* m, std::uint16_t capacity) {
    // The capacity goes in first because the reset sizes its bitmap fill by it.
    if (EmptyLocMgr* e = Elm(m)) {
        e->capacity = capacity;
        ooc_send0(e, PB_ELM_RESET);
        e->free_count = capacity;
    }
}

// ---- Contexts ----

struct SimInitCtx {
    SBCContext base;
    // Serves as the read request and then as the copy of the record read. Its location is also the
    // loop counter of the pass.
    Record* work;
    OrderList* lists[4];  // kinds 2, 3, 7, 8 (null when the memory has none)
};
struct NolInitCtx {
    SBCContext base;
    Record* work;
};
struct EraseAllCtx {
    SBCContext base;
    // 0 marks a fresh context, since real locations start at 1.
    std::uint16_t location;
};

// The lists belong to the memory's order-list manager, so only the work record is deleted here.
OocWord SimInit_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    pb_record_delete(static_cast<SimInitCtx*>(obj)->work);
    return ooc_send_super(&PbLmSim_InitOrderListsContext, obj, id, a1, a2, a3);
}
OocWord NolInit_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    pb_record_delete(static_cast<NolInitCtx*>(obj)->work);
    return ooc_send_super(&InitOrderListsContext, obj, id, a1, a2, a3);
}
const OocEvent kSimInitCtxEvents[] = {{OOC_FINALIZE, SimInit_Finalize}, {0, nullptr}};
const OocEvent kNolInitCtxEvents[] = {{OOC_FINALIZE, NolInit_Finalize}, {0, nullptr}};
const OocEvent kNoEvents[] = {{0, nullptr}};

// The order fixes the indexes of SimInitCtx::lists: 0 name, 1 number, 2 pinyin, 3 strokes. Enter
// and the failed-read branch use these indexes directly, so a change here must be made there too.
constexpr std::uint8_t kKinds[4] = {PB_ORDER_NAME, PB_ORDER_NUMBER, PB_ORDER_NAME_CN_PINYIN, PB_ORDER_NAME_CN_STROKES};

// Answers null when the memory has no order-list manager or no list of this kind; Append and
// KeyDelete accept that null, so callers need not test it.
OrderList* ListOf(PbPersistentMemory* m, std::uint8_t kind) {
    auto* olm = static_cast<CPbOrderListMgr*>(m->base.order_list_mgr);
    if (!olm) return nullptr;
    for (std::uint8_t i = 0; i < olm->list_count; ++i) {
        auto* l = static_cast<OrderList*>(olm->lists[i]);
        if (l && l->kind == kind) return l;
    }
    return nullptr;
}

// Copies at most PB_OL_KEY_MAX characters into a zeroed buffer. A null key leaves the buffer key
// empty, and no_key tells the list that this is meant.
void Append(OrderList* l, std::uint16_t location, const ucs2_char* key, bool no_key) {
    if (!l) return;
    PbOlEntryBuffer b{};
    b.location = location;
    if (key) {
        std::uint8_t n = 0;
        for (; n < PB_OL_KEY_MAX && key[n]; ++n) b.key[n] = key[n];
    }
    // Asks for the end of the list instead of a sorted place; the re-sort in state 8 puts the
    // entries in order once all are in.
    std::uint16_t index = PB_OL_APPEND;
    ooc_send(l, PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(&index), no_key ? 1 : 0);
}

void KeyDelete(OrderList* l, std::uint16_t location) {
    if (l) ooc_send2(l, PB_OL_KEY_DELETE, 0, location);
}

// Enters the record read at location L in the lists and managers.
void Enter(PbPersistentMemory* m, SimInitCtx* c, std::uint16_t location) {
    Record* r = c->work;
    Field* name = field_first(r, PB_FT_NAME);
    Field* number = field_first(r, PB_FT_NUMBER);
    Field* group = field_first(r, PB_FT_CALLER_GROUP);
    const ucs2_char* name_text = name ? pb_field_text(name) : nullptr;
    const ucs2_char* number_text = number ? pb_field_text(number) : nullptr;
    // An empty text counts the same as a missing field.
    const bool has_name = name_text && name_text[0];
    const bool has_number = number_text && number_text[0];
    OrderList* names = c->lists[0];
    OrderList* numbers = c->lists[1];
    if (has_name) {
        // The extra element keeps the key zero-terminated when the name is cut at
        // PB_OL_SIM_NAME_KEY characters.
        ucs2_char key[PB_OL_SIM_NAME_KEY + 1] = {};
        for (std::uint8_t n = 0; n < PB_OL_SIM_NAME_KEY && name_text[n]; ++n) key[n] = name_text[n];
        Append(names, location, key, false);
        Append(c->lists[2], location, key, false);
        Append(c->lists[3], location, key, false);
    } else {
        KeyDelete(names, location);
        // A record with only a number still gets a place in the name list, as an entry without
        // key. The pinyin and strokes lists get no entry for it.
        if (has_number) Append(names, location, nullptr, true);
    }
    if (has_number && numbers) {
        ucs2_char full[PB_CMP_NUMBER_KEY_SIZE] = {};
        ooc_send2(m->base.compare_mgr, PB_CMP_NUMBER_KEY, ooc_ptr(full), ooc_ptr(number_text));
        std::size_t len = 0;
        while (len < PB_CMP_NUMBER_KEY_SIZE - 1 && full[len]) ++len;
        // A list without its own key width falls back to the SIM number width.
        const std::size_t width = numbers->key_width ? numbers->key_width : PB_OL_SIM_NUMBER_KEY;
        // In PB_MEM_SIM a long number is keyed by its last characters, elsewhere by its first.
        // With a width of 10 and a 13-character key, from is 3 and characters 3 to 12 are kept; a
        // key of 10 or fewer is taken from its start.
        const std::size_t from = (len > width && m->base.id == PB_MEM_SIM) ? len - width : 0;
        ucs2_char key[PB_OL_KEY_MAX + 1] = {};
        for (std::size_t n = 0; n < width && n < PB_OL_KEY_MAX && full[from + n]; ++n) key[n] = full[from + n];
        Append(numbers, location, key, false);
    } else {
        KeyDelete(numbers, location);
    }
    // A record with neither name nor number leaves its location marked free, and its caller group
    // is not entered.
    if (has_name || has_number) {
        if (EmptyLocMgr* e = Elm(m)) ooc_send1(e, PB_ELM_SET_USED, location);
        if (group && m->cli_table) {
            // The group fits the table's four bits or is refused there, so it is passed on
            // unchecked.
            const auto g = static_cast<std::uint8_t>(ooc_send(group, FIELD_VALUE_GET, 0, 0, 0));
            ooc_send2(m->cli_table, PB_CLI_SET, location, g);
        }
    }
}

// ---- PbLmSimClass ----

// (status, reason)
OocWord Sim_Init(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // For any other reason the status reports that the SIM is not there yet, and the superclass is
    // not asked to do anything.
    if (static_cast<std::uint8_t>(a2) != PB_INIT_REASON_SIM_READY) {
        SetStatus(a1, PB_LMEM_SIM_NOT_YET);
        return PB_MEM_DONE;
    }
    const OocWord r = ooc_send_super(&PbLmSimClass, obj, id, a1, a2, a3);
    // A pending answer goes back before the status is written; the caller repeats the event, and
    // only the finished run resets the cursor and reports OK.
    if (r == PB_MEM_PENDING) return r;
    M(obj)->list_cursor = 0;
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// (reason)
OocWord Sim_InitOrderLists(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = M(obj);
    // At the start reason there is nothing to read yet, so no context is taken and the lists stay
    // untouched.
    if (static_cast<std::uint8_t>(a1) == PB_INIT_REASON_START) return PB_MEM_DONE;
    auto* c = context_get<SimInitCtx>(&PbLmSim_InitOrderListsContext);
    if (!c) return PB_MEM_DONE;
    std::uint16_t& state = c->base.step;
    // State 8 is exempt because a re-sort that answered pending has to be called again to finish
    // from its own context.
    if (m->base.access == PB_ACCESS_CHANGED_IN_INIT && state != 8) {
        // The SIM changed underneath: stop, dropping an answer that came in.
        if (state == 6) phys_drop(m->phys);
        state = 1;
    }
    if (state == 0) {
        pb_sim_cache_clear();
        // Set before the managers are reset and before state 4, which both depend on the new
        // capacity.
        m->base.capacity = pb_lmem_sim_capacity(m->base.id);
        m->list_cursor = 0;
        ElmReset(m, m->base.capacity);
        if (m->cli_table) ooc_send0(m->cli_table, PB_CLI_RESET);
        m->base.used = 0;
        state = 4;
    }
    while (state > 2) {
        switch (state) {
        case 4:
            c->work = pb_record_new(PB_RECORD_SLOTS, m->base.id);
            if (!c->work) {
                // Without a work record the pass ends before any list is cleared and without a
                // re-sort.
                state = 1;
                break;
            }
            for (int i = 0; i < 4; ++i) {
                c->lists[i] = ListOf(m, kKinds[i]);
                // Enter only appends, so entries of the previous pass would remain beside the new
                // ones if the lists were not emptied.
                if (c->lists[i]) ooc_send0(c->lists[i], PB_OL_CLEAR);
            }
            c->work->location = 1;
            // With a capacity of 0 there is no location 1 to read; the pass goes straight to the
            // re-sort and the final count.
            state = m->base.capacity ? 5 : 8;
            break;
        case 5:
            // Moved on before the send, so that a call after a pending answer collects the result
            // in state 6 and does not repeat the read.
            state = 6;
            if (ooc_send1(m->phys, PB_PHYS_READ, ooc_ptr(c->work)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 6: {
            std::uint8_t status = 0;
            Record* got = phys_take(m->phys, &status);
            // Kept aside because clearing the work record and copying into it may change its
            // location, which the loop still needs.
            const std::uint16_t l = c->work->location;
            ooc_send0(c->work, RECORD_CLEAR);
            if (status == PB_STATUS_OK && got) {
                ooc_send1(got, RECORD_COPY_TO, ooc_ptr(c->work));
                c->work->location = l;
                Enter(m, c, l);
            } else {
                KeyDelete(c->lists[0], l);
                KeyDelete(c->lists[1], l);
            }
            // The taken record is deleted only after its contents were copied into the work
            // record, which Enter reads.
            pb_record_delete(got);
            c->work->location = l;
            state = 7;
            break;
        }
        case 7:
            // Compared before counting up, so the last location is read as well: a capacity of 3
            // reads 1, 2 and 3 and then leaves.
            if (c->work->location < m->base.capacity) {
                ++c->work->location;
                state = 5;
            } else {
                state = 8;
            }
            break;
        case 8: {
            std::uint8_t status = 0;
            // The re-sort goes on from its own context when called again.
            if (ooc_send(obj, PB_MEM_RESORT_ALL, PB_LMEM_SIM_RESORT_CUTOFF, ooc_ptr(&status), 0) == PB_MEM_PENDING)
                return PB_MEM_PENDING;
            state = 9;
            break;
        }
        case 9:
            // Enter marks locations in the free-location manager but does not touch the used
            // count, so it is derived here: capacity 250 with 230 free gives 20 used.
            if (EmptyLocMgr* e = Elm(m)) m->base.used = static_cast<std::uint16_t>(m->base.capacity - e->free_count);
            if (m->base.compare_mgr) ooc_send1(m->base.compare_mgr, PB_CMP_STRICT_OFF, 0);
            state = 1;
            break;
        default: state = 1; break;
        }
    }
    context_release(&PbLmSim_InitOrderListsContext);
    return PB_MEM_DONE;
}

// (status, force)
OocWord Sim_EraseAll(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = M(obj);
    // The context keeps the location across pending answers, so the next call repeats the erase
    // event for the same location and the superclass can finish it.
    auto* c = context_get<EraseAllCtx>(&EraseAllAdnContext);
    EraseAllCtx local{};
    if (!c) c = &local;
    if (c->location == 0) c->location = 1;
    EmptyLocMgr* e = Elm(m);
    std::uint8_t status = PB_STATUS_OK;
    for (; e && c->location <= m->base.capacity; ++c->location) {
        // Free locations are passed over without an erase request.
        if (ooc_send1(e, PB_ELM_IS_FREE, c->location)) continue;
        status = PB_STATUS_OK;
        // Sent to the superclass's erase for one record, past any handler of this class.
        const OocWord r =
            ooc_send_super(&PbLmSimClass, obj, PB_MEM_ERASE_RECORD, c->location, ooc_ptr(&status), 0);
        if (r == PB_MEM_PENDING) return PB_MEM_PENDING;
        // The first failure stops the walk: later records stay, and the caller gets that failure
        // as the status. A memory with nothing to erase reports OK.
        if (status != PB_STATUS_OK) break;
    }
    SetStatus(a1, status);
    context_release(&EraseAllAdnContext);
    return PB_MEM_DONE;
}

// Shared by the events that have no result to hand back.
OocWord Sim_Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_MEM_DONE; }

OocWord Sim_GetRecovery(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (auto* out = ooc_as<PbRecoveryState>(a1)) *out = {0xFFFF, PB_RECOVERY_NONE};
    return PB_MEM_DONE;
}
// The two status handlers differ only in where the caller put the status pointer: first argument
// for the recover-all events, second for recovering a write or an erase.
OocWord Sim_Status1(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}
OocWord Sim_Status2(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    SetStatus(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// The number of entries before the terminator is repeated in PbLmSimClass and has to be kept equal
// to it.
const OocEvent kSimEvents[] = {
    {PB_MEM_INIT, Sim_Init},
    {PB_MEM_INIT_ORDER_LISTS, Sim_InitOrderLists},
    {PB_MEM_ERASE_ALL, Sim_EraseAll},
    {PB_MEM_FACTORY_SET, Sim_Nothing},
    {PB_MEM_SET_RECOVERY_STATE, Sim_Nothing},
    {PB_MEM_FACTORY_SET_PRESERVE, Sim_Nothing},
    {PB_MEM_GET_RECOVERY_STATE, Sim_GetRecovery},
    {PB_MEM_RECOVER_WRITE, Sim_Status2},
    {PB_MEM_RECOVER_ERASE, Sim_Status2},
    {PB_MEM_RECOVER_ALL, Sim_Status1},
    {PB_MEM_RECOVER_ALL_ALT, Sim_Status1},
    {0, nullptr},
};

// ---- PbLmSimNolClass ----

// (reason)
OocWord Nol_InitOrderLists(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Without order lists the pass only has to find out which locations are occupied and how many
    // the card really answers for, so the records read are not kept.
    PbPersistentMemory* m = M(obj);
    if (static_cast<std::uint8_t>(a1) == PB_INIT_REASON_START) return PB_MEM_DONE;
    auto* c = context_get<NolInitCtx>(&InitOrderListsContext);
    if (!c) return PB_MEM_DONE;
    std::uint16_t& state = c->base.step;
    if (state == 0) {
        m->base.capacity = pb_lmem_sim_capacity(m->base.id);
        ElmReset(m, m->base.capacity);
        m->base.used = 0;
        c->work = pb_record_new(PB_RECORD_SLOTS, m->base.id);
        if (!c->work) {
            context_release(&InitOrderListsContext);
            return PB_MEM_DONE;
        }
        c->work->location = 1;
        // With a capacity of 0 state 6 sees location 1, hence 0 locations read, and leaves the
        // capacity at 0.
        state = m->base.capacity ? 4 : 6;
    }
    while (state > 2) {
        switch (state) {
        case 4:
            state = 5;
            if (ooc_send1(m->phys, PB_PHYS_READ, ooc_ptr(c->work)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 5: {
            std::uint8_t status = 0;
            Record* got = phys_take(m->phys, &status);
            const std::uint16_t l = c->work->location;
            // An empty location is a normal answer and the pass goes on; only a successful read
            // with at least one field marks the location used.
            if (status == PB_STATUS_OK || status == PB_STATUS_LOCATION_FREE) {
                if (status == PB_STATUS_OK && got && got->count > 0)
                    if (EmptyLocMgr* e = Elm(m)) ooc_send1(e, PB_ELM_SET_USED, l);
                c->work->location = static_cast<std::uint16_t>(l + 1);
                state = c->work->location > m->base.capacity ? 6 : 4;
            } else if (status == 0x24) {
                m->base.access = PB_ACCESS_NOT_INITIALISED;
                state = 1;
            } else {
                // A failure at the first location means nothing could be read, so the memory is
                // marked not initialised. A later failure is taken as the end of the file: the
                // location is not advanced, and state 6 cuts the capacity to the ones before it.
                if (l == 1) m->base.access = PB_ACCESS_NOT_INITIALISED;
                state = 6;
            }
            pb_record_delete(got);
            break;
        }
        case 6: {
            EmptyLocMgr* e = Elm(m);
            const std::uint16_t read = static_cast<std::uint16_t>(c->work->location - 1);
            if (read < m->base.capacity) {
                const std::uint16_t old_cap = m->base.capacity;
                m->base.capacity = read;
                if (e) {
                    // The locations cut off were never marked used, so all of them leave the free
                    // count. With capacity 10, 3 used and a failure at location 8, read is 7 and
                    // the free count goes from 7 to 7 + 7 - 10 = 4; used then comes to 7 - 4 = 3.
                    e->free_count = static_cast<std::uint16_t>(read + e->free_count - old_cap);
                    e->capacity = read;
                }
            }
            if (e) m->base.used = static_cast<std::uint16_t>(m->base.capacity - e->free_count);
            state = 1;
            break;
        }
        default: state = 1; break;
        }
    }
    context_release(&InitOrderListsContext);
    return PB_MEM_DONE;
}

const OocEvent kNolEvents[] = {
    {PB_MEM_INIT_ORDER_LISTS, Nol_InitOrderLists},
    {0, nullptr},
};

}  // namespace

const OocClass PbLmSimClass = {&PbLmSimClass, &PersistentMemoryClass, kSimEvents, 11, sizeof(PbPersistentMemory),
                               "PbLmSimClass"};
// Derives from PbLmSimClass, so the init, erase-all and recovery handlers above apply here too;
// only the order-list event is replaced.
const OocClass PbLmSimNolClass = {&PbLmSimNolClass, &PbLmSimClass, kNolEvents, 1, sizeof(PbPersistentMemory),
                                  "PbLmSimNolClass"};
const OocClass PbLmSim_InitOrderListsContext = {&PbLmSim_InitOrderListsContext, &SBCContext_Class, kSimInitCtxEvents,
                                                1, sizeof(SimInitCtx), "PbLmSim_InitOrderListsContext"};
const OocClass InitOrderListsContext = {&InitOrderListsContext, &SBCContext_Class, kNolInitCtxEvents, 1,
                                        sizeof(NolInitCtx), "InitOrderListsContext"};
// Owns no record, so it needs no finalize handler of its own.
const OocClass EraseAllAdnContext = {&EraseAllAdnContext, &SBCContext_Class, kNoEvents, 0, sizeof(EraseAllCtx),
                                     "EraseAllAdnContext"};


std::uint16_t pb_lmem_sim_capacity(std::uint8_t memory_id) {
    std::uint8_t info[20] = {};
    // Remains 0 when the card query fails or the memory is not listed, which makes the init passes
    // skip reading altogether.
    std::uint16_t n = 0;
    switch (memory_id) {
    case PB_MEM_SIM:
        if (pb_phys_sim_info()->adn(info) == 1) n = info[0];
        break;
    case PB_MEM_FDN:
        if (pb_phys_sim_info()->fdn(info) == 1) n = info[0];
        break;
    case PB_MEM_SIM_LIST_0C:
        // This count takes two bytes, copied in the machine's byte order; the other queries
        // deliver theirs in a single byte.
        if (pb_phys_sim_info()->sdn(info) == 1) std::memcpy(&n, info, 2);
        break;
    case PB_MEM_SIM_LIST_17:
        if (pb_phys_sim_info()->own_number(info) == 1) n = info[3];
        break;
    case PB_MEM_SIM_LIST_13: n = PB_LMEM_SIM_MAX; break;
    default: break;
    }
    // Limits what the card reports, since the result sizes the bitmap reset and the read loops.
    return std::min<std::uint16_t>(n, PB_LMEM_SIM_MAX);
}
