// What the special memories' files share: step contexts on the running
// request handler, the physical memory's result, small field helpers.
#pragma once

#include <cstdint>

#include "isbc.h"
#include "pb_field.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_record.h"
#include "pb_wiring.h"

namespace pb_lmem {

// The operation's context from the request handler the server runs now
// (created on first use); null without a handler or memory.
template <class T>
T* context_get(const OocClass* cls) {
    void* h = pb_wiring_current_handler();
    return h ? static_cast<T*>(ihandler_context_get(h, cls)) : nullptr;
}
// Removes (and deletes) the operation's context.
inline void context_release(const OocClass* cls) {
    if (void* h = pb_wiring_current_handler()) ihandler_context_set(h, cls, nullptr);
}

// The physical memory's result pair.
inline PbPhysResult* phys_result(PbPhysMem* phys) {
    return ooc_as<PbPhysResult>(ooc_send0(phys, PB_PHYS_RESULT_GET));
}
// Takes the result's record (the caller deletes it) and its status.
inline Record* phys_take(PbPhysMem* phys, std::uint8_t* status) {
    PbPhysResult* r = phys_result(phys);
    Record* out = r->record;
    r->record = nullptr;
    if (status) *status = r->status;
    return out;
}
// Deletes whatever record the result holds.
inline void phys_drop(PbPhysMem* phys) { pb_record_delete(phys_take(phys, nullptr)); }

inline Field* field_first(Record* r, std::uint8_t type) {
    return r ? ooc_as<Field>(ooc_send1(r, RECORD_FIELD_FIRST, type)) : nullptr;
}
inline Field* field_next(Record* r, std::uint8_t type) { return ooc_as<Field>(ooc_send1(r, RECORD_FIELD_NEXT, type)); }

// Auxiliary data records through the physical memory (completes at once on
// the permanent memory): the status, the result's record deleted.
std::uint8_t data_write(PbPhysMem* phys, std::uint16_t key, const void* data, std::uint16_t length);
// The status; PB_STATUS_NO_MORE also when the physical memory left no result.
std::uint8_t data_read(PbPhysMem* phys, std::uint16_t key, void* buffer, std::uint16_t length, bool* answered);

// The free-location bitmap stored (start and collect).
void elm_store(PbPersistentMemory* m);

}  // namespace pb_lmem
