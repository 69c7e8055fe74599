// What the persistent memory's three source files share: the context
// objects of its step machines, the step-machine plumbing and the helpers
// every change uses (location check, clean-up, field table check,
// bookkeeping, caller-group update, order-list updates, finishing steps,
// positional search).
//
// Runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "isbc.h"
#include "pb_managers.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_record.h"
#include "pb_resort.h"
#include "pb_wiring.h"

namespace pb_permem {

// ---- Contexts ----

// The fields every context of this memory starts with. The objects named
// here belong to the context: they are deleted when it is released (also
// when the request handler holding it is deleted midway).
struct CtxHead {
    const OocClass* cls;
    std::int16_t step;  // 0 at creation, 1 finished, -1 failed
    PbIterator* iter;
    Record* work;
    Record* work2;
    Record* work3;
};

// Progress of the order-list updates of one operation.
struct ListWalk {
    std::uint8_t step;     // update step of the list at the cursor
    std::uint8_t type;     // the field type the list sorts by (0 any)
    std::uint8_t slot;     // slot in the record of the field being inserted, 0xFF none
    std::uint8_t qualify;  // that field (or its absence) is to be inserted
    std::uint16_t position;
    std::uint8_t status;
};

struct ReadRecordContext : CtxHead {
    std::uint16_t group;
    std::uint8_t filter_on;
    std::uint8_t exclude;
    std::uint8_t delivered;
    std::uint8_t status;
    std::uint16_t passes;
};
struct WriteRecordContext : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t write_code;
    std::uint8_t is_new;
    std::uint8_t cli_started;
};
struct EraseRecordContext : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t ref_index;
    std::uint8_t ref_acquired;
    std::uint8_t cli_started;
};
struct EraseAllContext : CtxHead {
    std::uint8_t status;
    std::uint8_t ref_index;
    std::uint8_t ref_acquired;
};
struct GetMemStatusContext : CtxHead {
    std::uint32_t free_bytes;
    std::uint32_t reserved_bytes;
    std::uint8_t* sb;
};
struct Pbpermem_InitOrderListsContext : CtxHead {
    std::uint8_t index;
};
struct ResortAll_Context : CtxHead {
    PerMem_Resort_Context_Quick quick;
    PerMem_Resort_Context_Insertion insertion;
    std::uint8_t index;
    std::uint8_t status;
    std::uint8_t chinese;
};
struct Resort_Context : CtxHead {
    PerMem_Resort_Context_Quick quick;
    PerMem_Resort_Context_Insertion insertion;
    std::uint8_t status;
};
struct ReadFieldContext : CtxHead {
    std::uint8_t status;
};
struct WriteFieldContext : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t cli_started;
    std::uint8_t erase_bytes[3];
};
struct EraseFieldContext : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t reply;
    std::uint8_t erased;
    std::uint8_t ref_index;
    std::uint8_t ref_acquired;
    std::uint8_t field_type;
    std::uint8_t field_id;
    std::uint8_t cli_started;
};
struct GetDefFieldContext : CtxHead {
    std::uint8_t status;
};
struct SetDefFieldContext : CtxHead {
    ListWalk walk;
    std::uint8_t status;
};
struct SetRecoveryContext : CtxHead {
    std::uint8_t data[PB_RECOVERY_RECORD_LENGTH];
};
struct GetRecoveryState : CtxHead {
    std::uint8_t data[PB_RECOVERY_RECORD_LENGTH];
};
// Finishing an interrupted write / erase.
struct RecoverMemoryWrite : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t cli_started;
};
struct RecoverMemoryErase : CtxHead {
    ListWalk walk;
    std::uint8_t status;
    std::uint8_t cli_started;
};
struct RecoverAllContext : CtxHead {
    std::uint16_t counter;
    std::uint8_t paused;  // a location was freed: the bitmap is stored at the end
    std::uint8_t status;
};
struct Pbpermem_storeOrderLists_Context : CtxHead {
    std::uint8_t index;
};

extern const OocClass ReadRecordContext_Class;
extern const OocClass WriteRecordContext_Class;
extern const OocClass EraseRecordContext_Class;
extern const OocClass EraseAllContext_Class;
extern const OocClass GetMemStatusContext_Class;
extern const OocClass Pbpermem_InitOrderListsContext_Class;
extern const OocClass ResortAll_Context_Class;
extern const OocClass Resort_Context_Class;
extern const OocClass ReadFieldContext_Class;
extern const OocClass WriteFieldContext_Class;
extern const OocClass EraseFieldContext_Class;
extern const OocClass GetDefFieldContext_Class;
extern const OocClass SetDefFieldContext_Class;
extern const OocClass SetRecoveryContext_Class;
extern const OocClass GetRecoveryState_Class;
extern const OocClass RecoverMemoryWrite_Class;
extern const OocClass RecoverMemoryErase_Class;
extern const OocClass RecoverAllContext_Class;
extern const OocClass Pbpermem_storeOrderLists_Context_Class;

// The running request handler's context of the class (created at step 0),
// or null without a handler.
template <class T>
T* ctx_get(const OocClass* cls) {
    void* handler = pb_wiring_current_handler();
    if (!handler) return nullptr;
    return static_cast<T*>(ihandler_context_get(handler, cls));
}
// Releases (deletes) the running handler's context of the class.
void ctx_release(const OocClass* cls);

// ---- Shortcuts ----

inline PbPersistentMemory* Self(void* obj) { return static_cast<PbPersistentMemory*>(obj); }
inline OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}
inline std::uint8_t Id(const PbPersistentMemory* m) { return m->base.id; }

bool location_valid(PbPersistentMemory* m, std::uint16_t location);
bool location_free(PbPersistentMemory* m, std::uint16_t location);
// The physical memory's result: its status (PB_STATUS_BAD_REQUEST without a
// pair); its record is deleted unless `keep` takes it.
std::uint8_t result_take(PbPersistentMemory* m, Record** keep = nullptr);

// Location check before a write or erase; true when accepted, *status the
// informative or refusing status.
bool location_check(PbPersistentMemory* m, Record* r, bool allow_empty, std::uint8_t* status);
// Record clean-up before a write; false with *status 0x3C.
bool record_cleanup(PbPersistentMemory* m, Record* r, std::uint8_t* status);
// Field table check for type t; `adding` one more.
bool field_table_check(PbPersistentMemory* m, Record* r, std::uint8_t type, bool adding, std::uint8_t* status);
bool record_table_check(PbPersistentMemory* m, Record* r, std::uint8_t* status);
void bookkeep(PbPersistentMemory* m, std::uint16_t location, bool erase);
// The recovery record's operation (read through the memory's own event);
// false while that read waits.
bool recovery_op(PbPersistentMemory* m, std::uint8_t* op);
// Caller-group update, start: 0 nothing started (done), 1 / 2 the store's
// answer (the step after a start collects with cli_collect), or
// kCliWait while the recovery record's read waits (nothing changed yet:
// call again at the same step).
constexpr OocWord kCliWait = 3;
OocWord cli_update(PbPersistentMemory* m, std::uint16_t location, std::uint8_t group);
void cli_collect(PbPersistentMemory* m);
// The caller-group update's start as one step of a step machine: while the
// recovery record's read waits the step stays; otherwise *started tells
// whether a store was started and the step becomes `next` (which collects
// with cli_collect). True when the machine answers PB_MEM_PENDING now.
bool cli_update_step(PbPersistentMemory* m, std::uint16_t location, std::uint8_t group, std::int16_t* step,
                     std::int16_t next, std::uint8_t* started);
// The group of a record's caller-group field, 0 without.
std::uint8_t record_group(Record* r);
// All order lists updated for R (one list at a time through the list
// cursor): PB_MEM_DONE when every list is done, else PB_MEM_PENDING.
OocWord all_lists_update(PbPersistentMemory* m, Record* r, PbIterator* it, Record* w, ListWalk* walk, bool erase);
void list_walk_reset(PbPersistentMemory* m, ListWalk* walk);
// Finishing steps 160-162 (and 240) of a write or erase: runs while the
// step is one of them; false when pending (the step kept).
bool finish_steps(PbPersistentMemory* m, CtxHead* c, Record* r, ListWalk* walk, bool erase);
// Removes the references to {memory id, location, field id} from every
// reference memory; false while one waits (*index the memory to call again).
bool references_remove(PbPersistentMemory* m, std::uint16_t location, std::uint8_t field_id, std::uint8_t* index,
                       std::uint8_t* acquired);

// Iterator set-up: order kind, mode, location, then index and field id.
void iter_setup(PbIterator* it, std::uint8_t kind, std::uint8_t mode, std::uint16_t location, std::uint16_t index,
                std::uint8_t field_id);
// The positional search on I with key K and work record W: PB_MEM_DONE
// with *status 1, 2 or 0x3B, or PB_MEM_PENDING.
OocWord positional_search(PbPersistentMemory* m, PbIterator* it, Record* key, Record* w, bool keep_field_id,
                          std::uint8_t* status);
// Chinese collation mode of the compare manager for a list's order kind.
void collation_mode_set(PbPersistentMemory* m, std::uint8_t kind);
void collation_mode_clear(PbPersistentMemory* m);

// Events implemented by the other files.
OocWord read_record(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord read_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord write_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord erase_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord get_default_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord set_default_field(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord get_field_info(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord recover_write(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord recover_erase(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord recover_all(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord check_location(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);
OocWord find_empty_location(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);

}  // namespace pb_permem
