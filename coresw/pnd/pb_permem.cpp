// PersistentMemoryClass: writing and erasing records, erasing everything,
// the memory status, loading, storing and re-sorting the order lists, the
// recovery record, and the helpers every change of a record shares.
#include "pb_permem.h"

#include <cstring>

#include "os_mem.h"
#include "pb_collate.h"
#include "pb_permem_private.h"
#include "pb_protocol.h"
#include "pb_wiring.h"

// ---- The field tables of the contacts and the voice mailbox numbers ----

const PbFieldTableEntry PbFieldTablePhone[] = {
    {PB_FT_NAME, 1, 1, 0},  {PB_FT_NUMBER, 1, 5, 0}, {PB_FT_CALLER_GROUP, 1, 1, 0}, {PB_FT_POSTAL_ADDRESS, 0, 5, 0},
    {PB_FT_EMAIL, 0, 5, 0}, {PB_FT_NOTE, 0, 5, 0},   {PB_FT_URL, 0, 5, 0},          {PB_FT_BYTES8_51, 0, 1, 0},
    {0, 0, 0, 0},
};
// The entry of type 0 ends the table, as TableEntry stops there. A type without an entry is
// refused by field_table_check with PB_STATUS_UNSUPPORTED.
const PbFieldTableEntry PbFieldTableMailbox[] = {
    {PB_FT_NAME, 1, 1, 0},
    {PB_FT_NUMBER, 1, 1, 0},
    {PB_FT_SHORT_TEXT, 1, 1, 0},
    {0, 0, 0, 0},
};

PbPermemStepHook pb_permem_step_hook = nullptr;

namespace pb_permem {

namespace {
// A test's stop point (pb_permem_step_hook); nothing in the product.
void StepReached(PbPersistentMemory* m, std::uint8_t step, std::uint16_t location, std::uint8_t operation) {
    if (pb_permem_step_hook) pb_permem_step_hook(m->base.id, step, location, operation);
}
}  // namespace

// ---- Contexts ----

namespace {

// Frees what an operation gathered in its context, so the handlers release the context and do not
// delete iterator or work records themselves. The pointers are cleared so that a second run would
// find nothing to delete.
OocWord Ctx_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* c = static_cast<CtxHead*>(obj);
    if (c->iter) pb_iterator_delete(c->iter);
    for (Record* r : {c->work, c->work2, c->work3})
        if (r) pb_record_delete(r);
    c->iter = nullptr;
    c->work = c->work2 = c->work3 = nullptr;
    return ooc_send_super(&SBCContext_Class, obj, id, a1, a2, a3);
}

const OocEvent kCtxEvents[] = {{OOC_FINALIZE, Ctx_Finalize}, {0, nullptr}};

}  // namespace

// All contexts share one finalizer, which casts the object to CtxHead. A type given to this macro
// must therefore begin with the CtxHead fields.
#define PB_PERMEM_CONTEXT(T)                                                                                  \
    const OocClass T##_Class = {&T##_Class, &SBCContext_Class, kCtxEvents, 1, static_cast<std::uint16_t>(sizeof(T)), \
                                #T}

PB_PERMEM_CONTEXT(ReadRecordContext);
PB_PERMEM_CONTEXT(WriteRecordContext);
PB_PERMEM_CONTEXT(EraseRecordContext);
PB_PERMEM_CONTEXT(EraseAllContext);
PB_PERMEM_CONTEXT(GetMemStatusContext);
PB_PERMEM_CONTEXT(Pbpermem_InitOrderListsContext);
PB_PERMEM_CONTEXT(ResortAll_Context);
PB_PERMEM_CONTEXT(Resort_Context);
PB_PERMEM_CONTEXT(ReadFieldContext);
PB_PERMEM_CONTEXT(WriteFieldContext);
PB_PERMEM_CONTEXT(EraseFieldContext);
PB_PERMEM_CONTEXT(GetDefFieldContext);
PB_PERMEM_CONTEXT(SetDefFieldContext);
PB_PERMEM_CONTEXT(SetRecoveryContext);
PB_PERMEM_CONTEXT(GetRecoveryState);
PB_PERMEM_CONTEXT(RecoverMemoryWrite);
PB_PERMEM_CONTEXT(RecoverMemoryErase);
PB_PERMEM_CONTEXT(RecoverAllContext);
PB_PERMEM_CONTEXT(Pbpermem_storeOrderLists_Context);

// Drops the context of a finished operation, so that the next call of the same operation starts
// again at step 0. Without a current handler there is nothing to drop.
void ctx_release(const OocClass* cls) {
    if (void* handler = pb_wiring_current_handler()) ihandler_context_set(handler, cls, nullptr);
}

// ---- Locations ----

bool location_valid(PbPersistentMemory* m, std::uint16_t location) {
    // A memory without a location manager accepts each location from 1 to its capacity.
    if (m->base.location_mgr) return Ev(m->base.location_mgr, PB_ELM_IS_VALID, location) != 0;
    return location >= 1 && location <= m->base.capacity;
}

// Without a location manager no location is reported free. location_check then answers
// PB_STATUS_OK for a non-empty memory, and WriteRecord reports write code 3.
bool location_free(PbPersistentMemory* m, std::uint16_t location) {
    if (m->base.location_mgr) return Ev(m->base.location_mgr, PB_ELM_IS_FREE, location) != 0;
    return false;
}

// Takes the answer of the physical operation that has just finished. The record is detached from
// the result object first, so it has one owner: the caller when `keep` is given, otherwise it is
// deleted here. Without a result the status is PB_STATUS_BAD_REQUEST and *keep is null.
std::uint8_t result_take(PbPersistentMemory* m, Record** keep) {
    if (keep) *keep = nullptr;
    auto* res = ooc_as<PbPhysResult>(Ev(m->phys, PB_PHYS_RESULT_GET));
    if (!res) return PB_STATUS_BAD_REQUEST;
    Record* r = res->record;
    res->record = nullptr;
    if (keep) *keep = r;
    else if (r) pb_record_delete(r);
    return res->status;
}

// Also settles a new record's location by writing it into the record. A true answer can carry
// PB_STATUS_LOCATION_FREE or PB_STATUS_EMPTY besides PB_STATUS_OK; these are not failures, and
// WriteRecord derives its write code from them.
bool location_check(PbPersistentMemory* m, Record* r, bool allow_empty, std::uint8_t* status) {
    *status = PB_STATUS_OK;
    if (r->count == 0 && !allow_empty) {
        *status = PB_STATUS_REFUSED;
        return false;
    }
    const std::uint16_t l = r->location;
    if (l != PB_ITER_NEW_LOCATION && !location_valid(m, l)) {
        *status = PB_STATUS_LOCATION_INVALID;
        return false;
    }
    if (l == PB_ITER_NEW_LOCATION) {
        if (m->base.used >= m->base.capacity) {
            *status = PB_STATUS_NO_SPACE;
            return false;
        }
        std::uint16_t first = 0;
        if (m->base.location_mgr) {
            if (Ev(m->base.location_mgr, PB_ELM_FIRST_FREE, ooc_ptr(&first)) != 0) {
                *status = PB_STATUS_NO_SPACE;
                return false;
            }
        } else {
            // Without a manager the next location follows from the count: with 4 used it is 5.
            // This holds as long as the taken locations are 1 to `used`.
            first = static_cast<std::uint16_t>(m->base.used + 1);
        }
        r->location = first;
    }
    // An empty memory is reported as such without asking for the single location, so
    // PB_STATUS_EMPTY takes the place of PB_STATUS_LOCATION_FREE.
    if (m->base.used != 0) {
        if (location_free(m, r->location)) *status = PB_STATUS_LOCATION_FREE;
    } else {
        *status = PB_STATUS_EMPTY;
    }
    return true;
}

namespace {

bool IsTextType(std::uint8_t t) {
    return t == PB_FT_NAME || t == PB_FT_EMAIL || t == PB_FT_POSTAL_ADDRESS || t == PB_FT_NOTE || t == PB_FT_NUMBER ||
           t == PB_FT_URL;
}

bool EmptyText(const Field* f) {
    const ucs2_char* t = pb_field_text(f);
    return !t || t[0] == 0;
}

const PbFieldTableEntry* TableEntry(PbPersistentMemory* m, std::uint8_t type) {
    // A memory without a field table has no entry for any type, so each field offered to it is
    // refused as unsupported.
    if (!m->fields) return nullptr;
    for (const PbFieldTableEntry* e = m->fields; e->type != 0; ++e)
        if (e->type == type) return e;
    return nullptr;
}

}  // namespace

bool record_cleanup(PbPersistentMemory* m, Record* r, std::uint8_t* status) {
    // Empty text fields go before the table check in WriteRecord, so they do not count towards a
    // type's maximum.
    for (std::uint8_t i = 0; i < r->count;) {
        Field* f = r->fields[i];
        if (IsTextType(f->type) && EmptyText(f)) {
            Ev(r, RECORD_FIELD_REMOVE, f->type, f->id);
            continue;  // the slot now holds the next field
        }
        ++i;
    }
    // One remaining field is enough in general; a phone record must still have a name or a number.
    // The status is written on failure only, so the caller must preset it.
    bool ok = r->count != 0;
    if (Id(m) == PB_MEM_PHONE)
        ok = Ev(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0) || Ev(r, RECORD_FIELD_FIND, PB_FT_NUMBER, 0, 0);
    if (!ok) *status = PB_STATUS_NO_FIELD;
    return ok;
}

// Checks one type against the memory's field table. With `adding` the new field is not in the
// record yet, without it all fields are already there. For a maximum of 5, a record holding 5
// passes the plain check but refuses one more.
bool field_table_check(PbPersistentMemory* m, Record* r, std::uint8_t type, bool adding, std::uint8_t* status) {
    const PbFieldTableEntry* e = TableEntry(m, type);
    if (!e) {
        *status = PB_STATUS_UNSUPPORTED;
        return false;
    }
    unsigned count = 0;
    for (std::uint8_t i = 0; i < r->count; ++i) {
        const std::uint8_t t = r->fields[i]->type;
        // Types of the same text class share one limit, so they are counted together and not each
        // for itself.
        if (t == type || pb_field_same_text_class(t, type)) ++count;
    }
    if (adding ? count >= e->max_count : count > e->max_count) {
        *status = 0x3E;
        return false;
    }
    return true;
}

bool record_table_check(PbPersistentMemory* m, Record* r, std::uint8_t* status) {
    for (std::uint8_t i = 0; i < r->count; ++i)
        if (!field_table_check(m, r, r->fields[i]->type, false, status)) return false;
    return true;
}

// Keeps `used` in step with the location manager. The count moves only when the free state really
// changes, so overwriting a record or running this step twice for one location does not count it
// twice.
void bookkeep(PbPersistentMemory* m, std::uint16_t location, bool erase) {
    void* lm = m->base.location_mgr;
    if (!lm) return;
    const bool free = Ev(lm, PB_ELM_IS_FREE, location) != 0;
    if (erase && !free && location_valid(m, location)) {
        Ev(lm, PB_ELM_SET_FREE, location);
        if (m->base.used) --m->base.used;
    } else if (!erase && free) {
        if (Ev(lm, PB_ELM_SET_USED, location) == 0) ++m->base.used;
    }
}

// False means that the recovery record is still being read and *op is unset; the caller must stay
// in its step and ask again.
bool recovery_op(PbPersistentMemory* m, std::uint8_t* op) {
    PbRecoveryState st{0xFFFF, 0};
    if (Ev(m, PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&st)) == PB_MEM_PENDING) return false;
    *op = st.operation;
    return true;
}

// Brings the caller-group entry of a location up to date. The answer is kCliWait when the recovery
// state is not known yet, 0 when there is nothing to store, otherwise that of the started store.
// The state is asked before the table is touched, so a wait leaves the table unchanged.
OocWord cli_update(PbPersistentMemory* m, std::uint16_t location, std::uint8_t group) {
    if (!m->cli_table) return 0;
    std::uint8_t op = 0;
    if (!recovery_op(m, &op)) return kCliWait;
    std::uint8_t now = 0;
    Ev(m->cli_table, PB_CLI_GET, location, ooc_ptr(&now));
    if (now == group) return 0;
    if (group) Ev(m->cli_table, PB_CLI_SET, location, group);
    else Ev(m->cli_table, PB_CLI_CLEAR, location);
    // During these two operations the table changes in memory only. SetRecovery has
    // store_order_lists write it when the operation is closed.
    if (op == PB_RECOVERY_ERASE_ALL || op == PB_RECOVERY_RESERVATION) return 0;
    return Ev(m->cli_table, PB_CLI_STORE, ooc_ptr(m->phys), Id(m), 1);
}

// A true answer means the handler must return pending. On kCliWait the step is left alone, so the
// same step runs again. Otherwise it moves to `next` before returning, and `started` tells that
// step whether a store is to be collected.
bool cli_update_step(PbPersistentMemory* m, std::uint16_t location, std::uint8_t group, std::int16_t* step,
                     std::int16_t next, std::uint8_t* started) {
    const OocWord s = cli_update(m, location, group);
    if (s == kCliWait) return true;
    *started = s != 0;
    *step = next;
    return s == PB_PHYS_PENDING;
}

void cli_collect(PbPersistentMemory* m) {
    if (m->cli_table) Ev(m->cli_table, PB_CLI_STORE, ooc_ptr(m->phys), Id(m), 0);
}

// A record without a caller-group field has group 0, which makes cli_update clear the location's
// entry.
std::uint8_t record_group(Record* r) {
    auto* f = ooc_as<Field>(Ev(r, RECORD_FIELD_FIND, PB_FT_CALLER_GROUP, 0, 0));
    if (!f) return 0;
    return static_cast<std::uint8_t>(f->value);
}

// Sets the mode for the two Chinese kinds and leaves it as it is for others. The compare manager
// serves the whole memory, so each use must be paired with collation_mode_clear.
void collation_mode_set(PbPersistentMemory* m, std::uint8_t kind) {
    auto* cm = static_cast<CompareMgr*>(m->base.compare_mgr);
    if (!cm || !pb_collate_chinese_available()) return;
    if (kind == PB_ORDER_NAME_CN_PINYIN) cm->mode = PB_CMP_MODE_PINYIN;
    else if (kind == PB_ORDER_NAME_CN_STROKES) cm->mode = PB_CMP_MODE_STROKES;
}

void collation_mode_clear(PbPersistentMemory* m) {
    if (auto* cm = static_cast<CompareMgr*>(m->base.compare_mgr)) cm->mode = PB_CMP_MODE_NONE;
}

void iter_setup(PbIterator* it, std::uint8_t kind, std::uint8_t mode, std::uint16_t location, std::uint16_t index,
                std::uint8_t field_id) {
    Ev(it, PB_ITER_SET_ORDER, kind);
    Ev(it, PB_ITER_SET_MODE, mode);
    Ev(it, PB_ITER_SET_POSITION, location, 0);
    // Written after the events, so these values stand whatever the events have set.
    it->index = index;
    it->field_id = field_id;
}

// ---- Order-list updates ----

namespace {

// Values of ListWalk::step. kLsStart has to stay 0, because a fresh ListWalk{} is what starts the
// next list.
enum : std::uint8_t {
    kLsStart = 0,
    kLsStore = 7,
    kLsDone = 13,  // (as the list's insert step: see kLsInsert)
    kLsSearch = 14,
    kLsStoreCollect = 15,
    kLsSearching = 16,
    kLsInsert = 17,
    kLsFinished = 18,
};

CPbOrderListMgr* Olm(PbPersistentMemory* m) { return static_cast<CPbOrderListMgr*>(m->base.order_list_mgr); }

// The field type a list is built from. 0 means no particular type: SlotFrom then takes the first
// field, and the list gets a single entry per record.
std::uint8_t SortType(std::uint8_t kind) {
    switch (kind) {
    case PB_ORDER_NAME: case PB_ORDER_NAME_CN_PINYIN: case PB_ORDER_NAME_CN_STROKES: return PB_FT_NAME;
    case PB_ORDER_NUMBER: case PB_ORDER_NUMBER_ATTR: return PB_FT_NUMBER;
    default: return 0;
    }
}

// Only the attribute kind is selective: it takes number fields whose attr[1] is set. For the other
// kinds even a missing field qualifies, so a record without a name still gets an entry in the name
// list, with field id 0.
bool Qualifies(std::uint8_t kind, const Field* f) {
    if (kind != PB_ORDER_NUMBER_ATTR) return true;
    return f && pb_field_code_get(f->type) == PB_CODE_NUMBER && f->attr[1] != 0;
}

// The slot of the first field of `type` (any type for 0) at or after `from`,
// 0xFF none.
std::uint8_t SlotFrom(Record* r, std::uint8_t type, unsigned from) {
    for (unsigned i = from; i < r->count; ++i)
        if (type == 0 || r->fields[i]->type == type) return static_cast<std::uint8_t>(i);
    return 0xFF;
}

// Prepares the search for one field's place. The field id put into the iterator here later becomes
// the sub-field number of the inserted entry; it is 0 when the record has no field of the list's
// type.
void SetUpInsert(PbIterator* it, std::uint8_t kind, Record* r, ListWalk* w) {
    const Field* f = w->slot != 0xFF ? r->fields[w->slot] : nullptr;
    iter_setup(it, kind, PB_WALK_NEXT_WRAP, PB_ITER_NO_LOCATION, 0, f ? f->id : 0);
}

// One list's update; PB_MEM_DONE when the list is done (walk->status its
// status), PB_MEM_PENDING while waiting.
OocWord ListUpdate(PbPersistentMemory* m, void* list, Record* r, PbIterator* it, Record* work, ListWalk* w,
                   bool erase) {
    const auto kind = static_cast<std::uint8_t>(Ev(list, PB_OL_GET_ID));
    // Without the Chinese collation the list is left as it is. The status remains PB_STATUS_OK, so
    // all_lists_update goes on to the next list.
    if ((kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES) && !pb_collate_chinese_available()) {
        w->step = kLsFinished;
        return PB_MEM_DONE;
    }
    collation_mode_set(m, kind);
    OocWord answer = PB_MEM_DONE;
    bool running = true;
    while (running) {
        switch (w->step) {
        case kLsStart: {
            // A location can have several entries, one per number for instance, so the search is
            // repeated until none is left. A rewritten record also loses its old entries here,
            // otherwise it would be listed twice. A failing delete ends the loop, as the same
            // index would be found again without end.
            for (OocWord i; (i = Ev(list, PB_OL_FIND_LOCATION, r->location)) != 0;)
                if (Ev(list, PB_OL_DELETE, i, r->location) != 0) break;
            if (erase) {
                w->step = kLsStore;
                break;
            }
            w->type = SortType(kind);
            w->slot = SlotFrom(r, w->type, 0);
            w->qualify = Qualifies(kind, w->slot != 0xFF ? r->fields[w->slot] : nullptr) ? 1 : 0;
            if (w->qualify) {
                SetUpInsert(it, kind, r, w);
                w->step = kLsSearch;
            } else {
                // kLsInsert inserts nothing for a field that does not qualify, but still moves on
                // to the next field of the type.
                w->step = kLsInsert;
            }
            break;
        }
        case kLsSearch:
            // Separate from kLsSearching because it must run once per field: that step is entered
            // again after each wait, and resetting walk_step there would start the search over
            // every time.
            Ev(it, PB_ITER_SET_KEY, ooc_ptr(r));
            if (m->base.compare_mgr) Ev(m->base.compare_mgr, PB_CMP_STRICT_ON, 0);
            it->walk_step = 0;
            w->step = kLsSearching;
            break;
        case kLsSearching: {
            std::uint8_t st = PB_STATUS_OK;
            if (positional_search(m, it, r, work, false, &st) == PB_MEM_PENDING) {
                answer = PB_MEM_PENDING;
                running = false;
                break;
            }
            // The new entry takes the index where the search stopped. PB_STATUS_NO_MORE means the
            // search ran past the last entry, so the new one is appended; for an insert this is a
            // normal result and not an error.
            w->position = it->index;
            if (st == PB_STATUS_NO_MORE) w->position = PB_OL_APPEND;
            if (st == 2 || st == PB_STATUS_NO_MORE) st = PB_STATUS_OK;
            w->status = st;
            if (st != PB_STATUS_OK) {
                w->step = kLsFinished;
                running = false;
                break;
            }
            w->step = kLsInsert;
            break;
        }
        case kLsInsert: {
            if (w->qualify) {
                PbOlEntryBuffer e{};
                e.location = r->location;
                e.subfield = it->field_id;
                // The buffer starts zeroed and at most PB_OL_KEY_MAX units are copied, so the last
                // unit remains as the terminator.
                for (unsigned i = 0; i < PB_OL_KEY_MAX && i < PB_ITER_KEY_CHARS; ++i) e.key[i] = it->key[i];
                std::uint16_t pos = w->position ? w->position : PB_OL_APPEND;
                Ev(list, PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&pos), 0);
            }
            // Goes round once per field of the list's type. With a name in slot 0 and numbers in
            // slots 1 and 2, the number list gets entries for slot 1, then slot 2; then no slot is
            // found and the list is stored.
            const std::uint8_t next = w->slot != 0xFF ? SlotFrom(r, w->type, w->slot + 1u) : 0xFF;
            if (next != 0xFF && w->type != 0) {
                w->slot = next;
                w->qualify = Qualifies(kind, r->fields[next]) ? 1 : 0;
                if (w->qualify) {
                    SetUpInsert(it, kind, r, w);
                    w->step = kLsSearch;
                } else {
                    w->step = kLsInsert;
                }
                break;
            }
            w->step = kLsStore;
            break;
        }
        case kLsStore: {
            std::uint8_t op = 0;
            // While the state is being read the step stays at kLsStore, so the next call asks
            // again. The entries are already in the list and are not inserted a second time.
            if (!recovery_op(m, &op)) {
                answer = PB_MEM_PENDING;
                running = false;
                break;
            }
            // The changed list stays in memory only during these operations. It is written when
            // SetRecovery closes the operation, which spares a store per record.
            if (op == PB_RECOVERY_ERASE_ALL || op == PB_RECOVERY_RESERVATION) {
                if (m->base.compare_mgr) Ev(m->base.compare_mgr, PB_CMP_STRICT_OFF, 0);
                w->step = kLsFinished;
                running = false;
                break;
            }
            // Advanced before the store starts: if it is pending, the next call lands in the
            // collecting step and does not start the store again.
            w->step = kLsStoreCollect;
            if (Ev(list, PB_OL_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING) {
                answer = PB_MEM_PENDING;
                running = false;
            }
            break;
        }
        case kLsStoreCollect:
            Ev(list, PB_OL_STORE, ooc_ptr(m->phys), Id(m), 0);
            if (m->base.compare_mgr) Ev(m->base.compare_mgr, PB_CMP_STRICT_OFF, 0);
            w->step = kLsFinished;
            running = false;
            break;
        default:
            running = false;
            break;
        }
    }
    // Also reached when waiting, so comparisons made between two calls do not run in a Chinese
    // mode. The next call sets the mode again on entry.
    collation_mode_clear(m);
    return answer;
}

}  // namespace

// Must run before the first all_lists_update of an operation. The position among the lists is kept
// in the memory object and not in the context, so an old value would make lists be passed over.
void list_walk_reset(PbPersistentMemory* m, ListWalk* walk) {
    m->list_cursor = 0;
    *walk = ListWalk{};
    walk->status = PB_STATUS_OK;
}

// Updates the lists one after another and resumes at list_cursor after a wait. PB_MEM_DONE is also
// the answer when a list failed; walk->status tells the difference, and the remaining lists are
// then untouched. Null lists are skipped.
OocWord all_lists_update(PbPersistentMemory* m, Record* r, PbIterator* it, Record* w, ListWalk* walk, bool erase) {
    CPbOrderListMgr* olm = Olm(m);
    if (!olm) return PB_MEM_DONE;
    while (m->list_cursor < olm->list_count) {
        void* list = olm->lists[m->list_cursor];
        if (list) {
            if (ListUpdate(m, list, r, it, w, walk, erase) == PB_MEM_PENDING) return PB_MEM_PENDING;
            if (walk->status != PB_STATUS_OK) return PB_MEM_DONE;
        }
        const std::uint8_t status = walk->status;
        *walk = ListWalk{};
        walk->status = status;
        ++m->list_cursor;
    }
    return PB_MEM_DONE;
}

// The common tail of writing and erasing, steps 160 to 240: location bookkeeping, its store, then
// the order lists. False means pending, and the caller must call again with the same record. At
// the end the step is 1, which ends the caller's loop as a success.
bool finish_steps(PbPersistentMemory* m, CtxHead* c, Record* r, ListWalk* walk, bool erase) {
    for (;;) {
        switch (c->step) {
        case 160:
            // The bookkeeping changes before the store is started, so that the new state is what
            // gets written.
            bookkeep(m, r->location, erase);
            c->step = 161;
            if (m->base.location_mgr &&
                Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return false;
            break;
        case 161:
            if (m->base.location_mgr) Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 0);
            c->step = 162;
            break;
        case 162:
            // The step stays at 162 while the lists are pending; the position inside them is held
            // by the walk and list_cursor.
            if (all_lists_update(m, r, c->iter, c->work, walk, erase) != PB_MEM_DONE) return false;
            c->step = 240;
            break;
        case 240:
            c->step = 1;
            return true;
        default:
            return true;
        }
    }
}

// Has the memories in the reference table drop their references to a record, one memory at a time.
// `index` and `acquired` live in the caller's context, so after a false answer the next call
// continues with the same memory. Without a reference table there is nothing to do.
bool references_remove(PbPersistentMemory* m, std::uint16_t location, std::uint8_t field_id, std::uint8_t* index,
                       std::uint8_t* acquired) {
    const PbMemoryTables* t = pb_wiring_tables();
    if (!t || !t->references) return true;
    PbReferencedRecord ref{Id(m), location, field_id};
    for (;; ++*index, *acquired = 0) {
        const PbMemTableEntry& e = t->references[*index];
        if (!e.memory || e.id == 0) return true;
        // 0 means not asked yet, 1 granted, 2 not granted. Access is thus requested once per
        // memory however often the call is repeated, and released only where it was granted here.
        if (!*acquired) *acquired = Ev(e.memory, PB_MEM_ACCESS, PB_ACCESS_ACQUIRE_EXCLUSIVE) == PB_ACCESS_GRANTED ? 1 : 2;
        if (Ev(e.memory, PB_MEM_ERASE_REFERENCES, ooc_ptr(&ref)) == PB_MEM_PENDING) return false;
        if (*acquired == 1) Ev(e.memory, PB_MEM_ACCESS, PB_ACCESS_RELEASE);
    }
}

// ---- Events ----

namespace {

// Byte 0 of the caller's status is left untouched. A null pointer means the caller wants no
// status.
void Put3(OocWord p, std::uint8_t status, std::uint8_t code) {
    if (auto* s = ooc_as<std::uint8_t>(p)) {
        s[1] = status;
        s[2] = code;
    }
}
void Put1(OocWord p, std::uint8_t status) {
    if (auto* s = ooc_as<std::uint8_t>(p)) *s = status;
}

OocWord Init(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = Self(obj);
    // The superclass gets zeros instead of the caller's arguments; the status is written here
    // afterwards.
    ooc_send_super(&PersistentMemoryClass, obj, id, 0, 0, 0);
    m->list_cursor = 0;
    Put1(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

OocWord Noop(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_MEM_DONE; }

// Writes a record, new or over an existing one. Each call resumes at the context's step: above 2
// is work in progress, 1 is success, -1 is failure. After PB_MEM_PENDING the event must be sent
// again with the same arguments, since the record is taken from them each time.
OocWord WriteRecord(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* r = ooc_as<Record>(a1);
    auto* c = ctx_get<WriteRecordContext>(&WriteRecordContext_Class);
    if (!c || !r) return PB_MEM_DONE;
    if (c->step == 0) {
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        // No location and the new-location value both ask for a free place. The first is turned
        // into the second, because location_check assigns a location for that value only.
        if (r->location == PB_ITER_NO_LOCATION) {
            r->location = PB_ITER_NEW_LOCATION;
            c->is_new = 1;
        } else if (r->location == PB_ITER_NEW_LOCATION) {
            c->is_new = 1;
        }
        c->write_code = 2;
        r->memory = Id(m);
        std::uint8_t st = PB_STATUS_OK;
        if (!c->iter || !c->work) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else if (!record_cleanup(m, r, &st) || !record_table_check(m, r, &st) || !location_check(m, r, false, &st)) {
            c->status = st;
            c->step = -1;
        } else {
            // Write code 2 tells the caller that the location was free or the memory empty, 3 that
            // the location is treated as occupied.
            c->write_code = (st == PB_STATUS_LOCATION_FREE || st == PB_STATUS_EMPTY) ? 2 : 3;
            c->status = PB_STATUS_OK;
            c->step = 4;
        }
    }
    while (c->step > 2) {
        if (c->step >= 160) {
            if (!finish_steps(m, c, r, &c->walk, false)) return PB_MEM_PENDING;
            continue;
        }
        switch (c->step) {
        case 4:
            c->step = 6;
            // A new record is announced in the recovery record before it is written. This is left
            // out while a larger operation holds the recovery record. On a wait the step goes back
            // to 4: SetRecovery keeps its own context, and the event has to be repeated until it
            // is done.
            if (c->is_new && !m->recovery_pending &&
                Ev(m, PB_MEM_SET_RECOVERY_STATE, r->location, PB_RECOVERY_WRITE, 0) == PB_MEM_PENDING) {
                c->step = 4;
                return PB_MEM_PENDING;
            }
            break;
        case 6:
            // The next step is set before the physical write starts, so a later call collects the
            // result and does not write twice. If the write finishes at once, the loop simply goes
            // on.
            c->step = 7;
            if (Ev(m->phys, PB_PHYS_WRITE, ooc_ptr(r)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 7:
            c->status = result_take(m);
            if (c->status == PB_STATUS_OK) StepReached(m, PB_PERMEM_STEP_IMAGE_WRITTEN, r->location, 0);
            list_walk_reset(m, &c->walk);
            // Caller groups, locations and order lists change only after the record itself has
            // been written. A failed write therefore leaves all of them as they were.
            c->step = c->status == PB_STATUS_OK ? 8 : -1;
            break;
        case 8: {
            if (cli_update_step(m, r->location, record_group(r), &c->step, 9, &c->cli_started))
                return PB_MEM_PENDING;
            break;
        }
        case 9:
            if (c->cli_started) cli_collect(m);
            r->key = 0;
            c->step = 160;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    if (c->step == 1) Put3(a2, PB_STATUS_OK, c->write_code);
    else Put3(a2, c->status, 0);
    ctx_release(&WriteRecordContext_Class);
    return PB_MEM_DONE;
}

// Erases the record at a location and everything that refers to it. a1 is the location, a2
// receives the status, a3 is the record key. work2 stands in for the record and carries only
// location, key and memory id.
OocWord EraseRecord(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<EraseRecordContext>(&EraseRecordContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->work2 = pb_record_new(PB_RECORD_SLOTS, Id(m));
        if (!c->iter || !c->work || !c->work2) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else {
            auto l = static_cast<std::uint16_t>(a1);
            // Without this, location_check would take the value as a request for a new location,
            // assign a free one and let the erase run on it.
            c->work2->location = l == PB_ITER_NEW_LOCATION ? PB_ITER_NO_LOCATION : l;
            c->work2->key = static_cast<std::uint32_t>(a3);
            c->work2->memory = Id(m);
            std::uint8_t st = PB_STATUS_OK;
            // An empty record is allowed because work2 has no fields. The status of this check is
            // kept and becomes the final answer when the delete succeeds.
            c->step = location_check(m, c->work2, true, &st) ? 4 : -1;
            c->status = st;
        }
    }
    Record* e = c->work2;
    while (c->step > 2) {
        if (c->step >= 160) {
            if (!finish_steps(m, c, e, &c->walk, true)) return PB_MEM_PENDING;
            continue;
        }
        switch (c->step) {
        case 4:
            c->step = 5;
            if (Ev(m->phys, PB_PHYS_DELETE, ooc_ptr(e)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 5: {
            const std::uint8_t st = result_take(m);
            if (st == PB_STATUS_OK) {
                StepReached(m, PB_PERMEM_STEP_IMAGE_DELETED, e->location, 0);
                list_walk_reset(m, &c->walk);
                // References are removed for phone and SIM records only; other memories go
                // straight to the caller groups.
                c->step = (Id(m) == PB_MEM_PHONE || Id(m) == PB_MEM_SIM) ? 6 : 8;
            } else {
                // A record the physical memory could not find is reported as a free location, each
                // other failure as a bad request. Lists and groups are not touched in either case.
                c->status = st == PB_STATUS_NO_MORE ? PB_STATUS_LOCATION_FREE : PB_STATUS_BAD_REQUEST;
                c->step = -1;
            }
            break;
        }
        case 6:
            if (!references_remove(m, e->location, 0, &c->ref_index, &c->ref_acquired)) return PB_MEM_PENDING;
            c->step = 8;
            break;
        case 8: {
            // Group 0 clears the location's entry in the caller-group table.
            if (cli_update_step(m, e->location, 0, &c->step, 9, &c->cli_started))
                return PB_MEM_PENDING;
            break;
        }
        case 9:
            if (c->cli_started) cli_collect(m);
            c->step = 160;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    Put1(a2, c->status);
    ctx_release(&EraseRecordContext_Class);
    return PB_MEM_DONE;
}

}  // namespace

// Stores every list of the manager and the caller-group table.
OocWord store_order_lists(PbPersistentMemory* m) {
    // Has a context of its own, so it can run inside one step of another operation: EraseAll and
    // SetRecovery call it from the same step until it no longer answers pending. Steps 4 and 5
    // alternate, starting and collecting one list each round, before the caller-group table
    // follows.
    auto* c = ctx_get<Pbpermem_storeOrderLists_Context>(&Pbpermem_storeOrderLists_Context_Class);
    if (!c) return PB_MEM_DONE;
    CPbOrderListMgr* olm = Olm(m);
    if (c->step == 0) c->step = 4;
    while (c->step > 2) {
        switch (c->step) {
        case 4:  // start the list at the index
            if (!olm || c->index >= olm->list_count) {
                c->step = 6;
                break;
            }
            if (!olm->lists[c->index]) {
                ++c->index;
                break;
            }
            c->step = 5;
            if (Ev(olm->lists[c->index], PB_OL_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 5:
            Ev(olm->lists[c->index], PB_OL_STORE, ooc_ptr(m->phys), Id(m), 0);
            ++c->index;
            c->step = 4;
            break;
        case 6:
            if (!m->cli_table) {
                c->step = 1;
                break;
            }
            c->step = 7;
            if (Ev(m->cli_table, PB_CLI_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 7:
            cli_collect(m);
            c->step = 1;
            break;
        default:
            c->step = 1;
            break;
        }
    }
    ctx_release(&Pbpermem_storeOrderLists_Context_Class);
    return PB_MEM_DONE;
}

namespace {

// Empties the whole memory and also serves the factory reset event. a1 receives the status; a
// non-zero a2 forces the clear even when no location is in use. Without it an empty memory answers
// PB_STATUS_EMPTY and nothing is written.
OocWord EraseAll(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<EraseAllContext>(&EraseAllContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        if (m->base.used != 0 || static_cast<std::uint8_t>(a2) != 0) {
            c->step = 4;
            if (Ev(m->phys, PB_PHYS_CLEAR, Id(m)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
        } else {
            c->status = PB_STATUS_EMPTY;
            c->step = -1;
        }
    }
    while (c->step > 2) {
        switch (c->step) {
        case 4:
            if (result_take(m) == PB_STATUS_OK) {
                // Reset only once the physical clear has succeeded, so a failed clear leaves the
                // count as it was.
                m->base.used = 0;
                c->step = 5;
            } else {
                c->status = PB_STATUS_BAD_REQUEST;
                c->step = -1;
            }
            break;
        case 5:
            // Step 7 is the way for a memory without a location manager; with one, the step is
            // changed to 6 below to collect the store.
            c->step = 7;
            if (m->base.location_mgr) {
                Ev(m->base.location_mgr, PB_ELM_RESET);
                c->step = 6;
                if (Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                    return PB_MEM_PENDING;
            }
            break;
        case 6:
            Ev(m->base.location_mgr, PB_ELM_STORE, ooc_ptr(m->phys), Id(m), 0);
            c->step = 7;
            break;
        case 7:
            // Reset in memory here; step 15 stores the empty table together with the lists.
            if (m->cli_table) Ev(m->cli_table, PB_CLI_RESET);
            c->step = 8;
            break;
        case 8:
            // Location 0 names no single record, as locations start at 1. Only the phone memory
            // has its references removed here.
            if (Id(m) == PB_MEM_PHONE && !references_remove(m, 0, 0, &c->ref_index, &c->ref_acquired))
                return PB_MEM_PENDING;
            c->step = 14;
            break;
        case 14:
            // The lists are emptied before step 15 stores them, so that the stored copies hold no
            // entries for erased records.
            if (CPbOrderListMgr* olm = Olm(m))
                for (std::uint8_t i = 0; i < olm->list_count; ++i)
                    if (olm->lists[i]) Ev(olm->lists[i], PB_OL_CLEAR);
            c->step = 15;
            break;
        case 15:
            if (store_order_lists(m) == PB_MEM_PENDING) return PB_MEM_PENDING;
            c->status = PB_STATUS_OK;
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    Put1(a1, c->status);
    ctx_release(&EraseAllContext_Class);
    return PB_MEM_DONE;
}

// Percentage rounded to the nearest whole number without fractions: 2 of 3 gives (400 + 3) / 6 =
// 67, 1 of 3 gives 203 / 6 = 33. A zero divisor gives 0, and the value is capped to fit the byte.
std::uint8_t Round(std::uint64_t num, std::uint64_t den) {
    if (den == 0) return 0;
    const std::uint64_t v = (num * 200 + den) / (den * 2);  // num * 100 / den + 0.5
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Builds the memory status block. On success the block passes to the caller through a1, who then
// has to free it; without an out pointer, or on failure, it is freed here.
OocWord GetStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<GetMemStatusContext>(&GetMemStatusContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        const std::uint16_t length = pb_sb_length(PB_SB_MEMORY_STATUS);
        auto* sb = static_cast<std::uint8_t*>(os_block_alloc(length));
        if (!sb) {
            c->step = -1;
        } else {
            std::memset(sb, 0, length);
            sb[0] = PB_SB_MEMORY_STATUS;
            pb_put16(sb + 2, length);
            pb_put16(sb + PB_MST_CAPACITY, m->base.capacity);
            pb_put16(sb + PB_MST_USED, m->base.used);
            m->status_sb = sb;
            c->sb = sb;
            if (Id(m) == PB_MEM_PHONE) {
                sb[PB_MST_KIND] = 2;
                c->step = 4;
                // The result goes into the context and not into a local variable, because it may
                // arrive after this call has returned.
                if (Ev(m->phys, PB_PHYS_FREE_GET, Id(m), ooc_ptr(&c->free_bytes)) == PB_PHYS_PENDING)
                    return PB_MEM_PENDING;
            } else {
                sb[PB_MST_KIND] = 1;
                // Other memories are measured in records instead of bytes: the used ones count as
                // reserved, the rest of the capacity as free. Step 8 can then treat both cases
                // alike.
                c->reserved_bytes = m->base.used;
                c->free_bytes = static_cast<std::uint32_t>(m->base.capacity - m->base.used);
                c->step = 8;
            }
        }
    }
    while (c->step > 2) {
        switch (c->step) {
        case 4:
            // A failed query counts as 0 free bytes and does not end the operation.
            if (result_take(m) != PB_STATUS_OK) c->free_bytes = 0;
            c->step = 5;
            if (Ev(m->phys, PB_PHYS_RESERVED_GET, Id(m), ooc_ptr(&c->reserved_bytes)) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 5:
            if (result_take(m) != PB_STATUS_OK) c->reserved_bytes = 0;
            c->step = 8;
            break;
        case 8: {
            const std::uint64_t total = std::uint64_t{c->free_bytes} + c->reserved_bytes;
            const std::uint8_t p1 = Round(c->reserved_bytes, total);
            const std::uint8_t p2 = Round(m->base.used, m->base.capacity);
            // The fuller of the two measures counts: 300 of 1000 bytes is 30 and 90 of 200 records
            // is 45, so 45 is reported.
            std::uint8_t p = p1 > p2 ? p1 : p2;
            if (p > 100) p = 100;
            // A little use must not look like none: 1 of 1000 rounds to 0 and is reported as 1.
            if (p == 0 && c->reserved_bytes != 0) p = 1;
            c->sb[PB_MST_PERCENT] = p;
            c->step = 1;
            break;
        }
        default:
            c->step = -1;
            break;
        }
    }
    if (c->step == 1) {
        if (auto** out = ooc_as<std::uint8_t*>(a1)) *out = c->sb;
        else os_block_dealloc(c->sb);
        Put1(a2, PB_STATUS_OK);
    } else {
        if (c->sb) os_block_dealloc(c->sb);
        Put1(a2, PB_STATUS_BAD_REQUEST);
    }
    // The block now belongs to the caller or is freed, so the memory must not keep pointing at it.
    m->status_sb = nullptr;
    ctx_release(&GetMemStatusContext_Class);
    return PB_MEM_DONE;
}

// Loads what was stored for this memory in a fixed order: the order lists, the location manager,
// the caller-group table. Each has a starting and a collecting step, and a part the memory does
// not have is skipped.
OocWord InitOrderLists(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<Pbpermem_InitOrderListsContext>(&Pbpermem_InitOrderListsContext_Class);
    if (!c) return PB_MEM_DONE;
    CPbOrderListMgr* olm = Olm(m);
    if (c->step == 0) c->step = 4;
    while (c->step > 2) {
        switch (c->step) {
        case 4:
            if (!olm || c->index >= olm->list_count) {
                c->step = 6;
                break;
            }
            if (!olm->lists[c->index]) {
                ++c->index;
                break;
            }
            m->list_cursor = c->index;
            c->step = 5;
            if (Ev(olm->lists[c->index], PB_OL_LOAD, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 5:
            Ev(olm->lists[c->index], PB_OL_LOAD, ooc_ptr(m->phys), Id(m), 0);
            ++c->index;
            c->step = 4;
            break;
        case 6:
            if (!m->base.location_mgr) {
                c->step = 8;
                break;
            }
            c->step = 7;
            if (Ev(m->base.location_mgr, PB_ELM_LOAD, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 7: {
            Ev(m->base.location_mgr, PB_ELM_LOAD, ooc_ptr(m->phys), Id(m), 0);
            const auto* elm = static_cast<EmptyLocMgr*>(m->base.location_mgr);
            // The number of used locations is not loaded but derived: capacity 500 with 480 free
            // gives 20. It must follow the collecting call, which completes the load of the
            // location manager.
            m->base.used = static_cast<std::uint16_t>(m->base.capacity - elm->free_count);
            c->step = 8;
            break;
        }
        case 8:
            if (!m->cli_table) {
                c->step = 1;
                break;
            }
            c->step = 9;
            if (Ev(m->cli_table, PB_CLI_LOAD, ooc_ptr(m->phys), Id(m), 1) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 9:
            Ev(m->cli_table, PB_CLI_LOAD, ooc_ptr(m->phys), Id(m), 0);
            c->step = 1;
            break;
        default:
            c->step = 1;
            break;
        }
    }
    // Loading moved the cursor along the lists; it goes back to the first one for the next user.
    m->list_cursor = 0;
    ctx_release(&Pbpermem_InitOrderListsContext_Class);
    return PB_MEM_DONE;
}

PbResortMemory ResortMemory(PbPersistentMemory* m) {
    return PbResortMemory{m, static_cast<CompareMgr*>(m->base.compare_mgr), m->phys, nullptr, pb_wiring_server(),
                          Id(m)};
}

// Writes the flag directly instead of through the strict events, so the previous value is not
// handed out.
void Strict(PbPersistentMemory* m, std::uint8_t on) {
    if (auto* cm = static_cast<CompareMgr*>(m->base.compare_mgr)) cm->strict = on;
}

// Sorts the lists of the memory in turn, each with the quick sort and then the insertion sort. a1
// is passed to the quick sort on each call, a2 receives the status, and a non-zero a3 restricts
// the work to lists whose sort order is out of date.
OocWord ResortAll(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* c = ctx_get<ResortAll_Context>(&ResortAll_Context_Class);
    if (!c) return PB_MEM_DONE;
    CPbOrderListMgr* olm = Olm(m);
    const PbResortMemory rm = ResortMemory(m);
    if (c->step == 0) {
        // Asked once and kept, so that all lists of one run are judged by the same answer, even
        // across waits.
        c->chinese = pb_collate_chinese_available();
        c->status = PB_STATUS_OK;
        c->index = 0;
        c->step = (olm && olm->list_count) ? 4 : 1;
    }
    while (c->step > 2) {
        auto* list = static_cast<OrderList*>(olm->lists[c->index]);
        switch (c->step) {
        case 4: {
            // Preset so that each break below passes over this list; only a list that gets through
            // all the tests is moved on to step 5.
            c->step = 7;
            if (!list) break;
            const auto kind = static_cast<std::uint8_t>(Ev(list, PB_OL_GET_ID));
            // With a3 set, a list is sorted only if its kind is supported and its sort state
            // differs from the current collation language. An unsorted list carries 0xFF as its
            // state.
            if (static_cast<std::uint8_t>(a3) != 0 &&
                !(Ev(olm, PB_OLM_IS_SUPPORTED, kind) != 0 && Ev(list, PB_OL_GET_SORT_STATE) != pb_collate_language()))
                break;
            if ((kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES) && !c->chinese) break;
            // Both sorts keep their progress in the context, so they must be reset for each list,
            // or the second list would continue where the first one ended.
            pb_resort_quick_init(&c->quick);
            pb_resort_insertion_init(&c->insertion);
            c->step = 5;
            break;
        }
        case 5: {
            Strict(m, 1);
            std::uint8_t st = PB_RESORT_OK;
            const OocWord r = pb_resort_quick(&c->quick, &rm, list, static_cast<std::uint16_t>(a1), &st);
            if (r != PB_RESORT_DONE) return PB_MEM_PENDING;
            Strict(m, 0);
            // An error is remembered but does not stop the run: the insertion sort and the
            // remaining lists still follow, and a later error replaces an earlier one.
            if (st != PB_RESORT_OK) c->status = st;
            c->step = 6;
            break;
        }
        case 6: {
            Strict(m, 1);
            std::uint8_t st = PB_RESORT_OK;
            const OocWord r = pb_resort_insertion(&c->insertion, &rm, list, &st);
            if (r != PB_RESORT_DONE) return PB_MEM_PENDING;
            Strict(m, 0);
            if (st != PB_RESORT_OK) c->status = st;
            c->step = 7;
            break;
        }
        case 7:
            ++c->index;
            c->step = c->index < olm->list_count ? 4 : 1;
            break;
        default:
            c->step = 1;
            break;
        }
    }
    Put1(a2, c->status);
    ctx_release(&ResortAll_Context_Class);
    return PB_MEM_DONE;
}

// Sorts the one list given in a1, whatever its sort state. Step 5 is the quick sort, step 6 the
// insertion sort. A null list is answered with PB_STATUS_OK and no work done.
OocWord Resort(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* list = ooc_as<OrderList>(a1);
    auto* c = ctx_get<Resort_Context>(&Resort_Context_Class);
    if (!c) return PB_MEM_DONE;
    const PbResortMemory rm = ResortMemory(m);
    if (c->step == 0) {
        pb_resort_quick_init(&c->quick);
        pb_resort_insertion_init(&c->insertion);
        c->status = PB_STATUS_OK;
        c->step = list ? 5 : 1;
    }
    while (c->step > 2) {
        std::uint8_t st = PB_RESORT_OK;
        Strict(m, 1);
        const OocWord r = c->step == 5 ? pb_resort_quick(&c->quick, &rm, list, static_cast<std::uint16_t>(a2), &st)
                                       : pb_resort_insertion(&c->insertion, &rm, list, &st);
        if (r != PB_RESORT_DONE) return PB_MEM_PENDING;
        Strict(m, 0);
        if (st != PB_RESORT_OK) c->status = st;
        // Moves from the quick sort to the insertion sort, and from there to 1, which ends the
        // loop.
        c->step = c->step == 5 ? 6 : 1;
    }
    Put1(a3, c->status);
    ctx_release(&Resort_Context_Class);
    return PB_MEM_DONE;
}

// Reads the recovery record of this memory. When it cannot be read or is too short, the answer is
// location 0xFFFF with operation 0, so callers such as recovery_op see no operation in progress
// instead of an error.
OocWord GetRecovery(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = Self(obj);
    auto* out = ooc_as<PbRecoveryState>(a1);
    auto* c = ctx_get<GetRecoveryState>(&GetRecoveryState_Class);
    if (!c) {
        if (out) *out = {0xFFFF, 0};
        return PB_MEM_DONE;
    }
    if (c->step == 0) {
        c->step = 4;
        // The bytes are read into the context, which outlives this call when the read is pending.
        // The next call finds step 4 and goes straight to the result.
        if (Ev(m->phys, PB_PHYS_DATA_READ, pb_recovery_key(Id(m)), PB_RECOVERY_RECORD_LENGTH, ooc_ptr(c->data)) ==
            PB_PHYS_PENDING)
            return PB_MEM_PENDING;
    }
    Record* r = nullptr;
    const std::uint8_t st = result_take(m, &r);
    PbRecoveryState s{0xFFFF, 0};
    if (st == PB_STATUS_OK && (!r || r->size >= PB_RECOVERY_RECORD_LENGTH)) {
        // The layout SetRecovery writes: the location in bytes 0 and 1, the operation in byte 2.
        std::memcpy(&s.location, c->data, 2);
        s.operation = c->data[2];
    }
    if (r) pb_record_delete(r);
    if (out) *out = s;
    ctx_release(&GetRecoveryState_Class);
    return PB_MEM_DONE;
}

// Writes the recovery record. Flag 0 is for a single change. A non-zero flag brackets a larger
// operation: with an operation it opens the bracket, with operation 0 it closes it.
OocWord SetRecovery(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    const auto location = static_cast<std::uint16_t>(a1);
    const auto op = static_cast<std::uint8_t>(a2);
    const auto flag = static_cast<std::uint8_t>(a3);
    auto* c = ctx_get<SetRecoveryContext>(&SetRecoveryContext_Class);
    if (!c) return PB_MEM_DONE;
    if (c->step == 0) {
        // Inside a bracket a single change must not overwrite the record of the larger operation,
        // so it is answered as done without writing.
        if (flag == 0 && m->recovery_pending) {
            c->step = 1;
        } else {
            m->recovery_pending = (flag != 0 && op != 0) ? 1 : 0;
            // Closing a bracket goes through step 4 first, all other cases write the record at
            // once.
            c->step = (flag != 0 && op == 0) ? 4 : 5;
        }
    }
    while (c->step > 2) {
        switch (c->step) {
        case 4:
            // The lists may have changed in memory only while the bracket was open. They are
            // stored before the record is reset; the other way round, an interruption in between
            // would leave outdated stored lists with no sign of it.
            if (store_order_lists(m) == PB_MEM_PENDING) return PB_MEM_PENDING;
            c->step = 5;
            break;
        case 5:
            std::memcpy(c->data, &location, 2);
            c->data[2] = op;
            c->data[3] = 0;
            c->step = 6;
            if (Ev(m->phys, PB_PHYS_DATA_WRITE, pb_recovery_key(Id(m)), PB_RECOVERY_RECORD_LENGTH, ooc_ptr(c->data)) ==
                PB_PHYS_PENDING)
                return PB_MEM_PENDING;
            break;
        case 6:
            if (result_take(m) == PB_STATUS_OK && op != PB_RECOVERY_NONE)
                StepReached(m, PB_PERMEM_STEP_RECOVERY_SET, location, op);
            c->step = 1;
            break;
        default:
            c->step = 1;
            break;
        }
    }
    ctx_release(&SetRecoveryContext_Class);
    return PB_MEM_DONE;
}

// Answers done and leaves records, lists and groups alone, unlike the plain factory reset event,
// which runs EraseAll.
OocWord FactorySetPreserve(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_MEM_DONE; }

// Several events share a handler: erase all and factory reset, and the two recover-all events. The
// closing zero entry is not part of the count given in PersistentMemoryClass.
const OocEvent kEvents[] = {
    {PB_MEM_READ_RECORD, read_record},
    {PB_MEM_WRITE_RECORD, WriteRecord},
    {PB_MEM_ERASE_RECORD, EraseRecord},
    {PB_MEM_ERASE_ALL, EraseAll},
    {PB_MEM_FACTORY_SET, EraseAll},
    {PB_MEM_GET_STATUS, GetStatus},
    {PB_MEM_INIT, Init},
    {PB_MEM_NOOP, Noop},
    {PB_MEM_INIT_ORDER_LISTS, InitOrderLists},
    {PB_MEM_RESORT, Resort},
    {PB_MEM_RESORT_ALL, ResortAll},
    {PB_MEM_READ_FIELD, read_field},
    {PB_MEM_WRITE_FIELD, write_field},
    {PB_MEM_ERASE_FIELD, erase_field},
    {PB_MEM_GET_DEFAULT_FIELD, get_default_field},
    {PB_MEM_SET_DEFAULT_FIELD, set_default_field},
    {PB_MEM_GET_FIELD_INFO, get_field_info},
    {PB_MEM_GET_RECOVERY_STATE, GetRecovery},
    {PB_MEM_SET_RECOVERY_STATE, SetRecovery},
    {PB_MEM_RECOVER_WRITE, recover_write},
    {PB_MEM_RECOVER_ERASE, recover_erase},
    {PB_MEM_RECOVER_ALL, recover_all},
    {PB_MEM_RECOVER_ALL_ALT, recover_all},
    {PB_MEM_CHECK_LOCATION, check_location},
    {PB_MEM_FIND_EMPTY_LOCATION, find_empty_location},
    {PB_MEM_FACTORY_SET_PRESERVE, FactorySetPreserve},
    {0, nullptr},
};

}  // namespace

}  // namespace pb_permem

// The 26 must be raised with each event added to kEvents.
const OocClass PersistentMemoryClass = {&PersistentMemoryClass, &AbstractMemoryClass, pb_permem::kEvents, 26,
                                        sizeof(PbPersistentMemory), "PersistentMemoryClass"};
