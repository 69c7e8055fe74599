#include "pb_permem_double.h"

#include <cstring>

#include "pb_permem.h"
#include "pb_protocol.h"

namespace pb_permem_double {
Calls& calls() {
    static Calls c;
    return c;
}
}  // namespace pb_permem_double

namespace {

using pb_permem_double::calls;

PbPersistentMemory* M(void* obj) { return static_cast<PbPersistentMemory*>(obj); }
void SetStatus(OocWord p, std::uint8_t s) {
    if (auto* b = ooc_as<std::uint8_t>(p)) *b = s;
}
Record* Take(PbPhysMem* phys, std::uint8_t* status) {
    auto* r = ooc_as<PbPhysResult>(ooc_send0(phys, PB_PHYS_RESULT_GET));
    Record* out = r->record;
    r->record = nullptr;
    *status = r->status;
    return out;
}

// One operation may wait for the SIM at a time: the location it waits for.
std::uint16_t g_erase_waiting = 0;
void* g_erase_memory = nullptr;

// (status[, reason]): the location manager emptied, status 1.
OocWord Init(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    ++calls().init;
    ooc_send_super(&PersistentMemoryClass, obj, id, 0, 0, 0);
    SetStatus(a1, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// (location, status, key)
OocWord EraseRecord(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    PbPersistentMemory* m = M(obj);
    const auto l = static_cast<std::uint16_t>(a1);
    std::uint8_t status = 0;
    if (!(g_erase_memory == obj && g_erase_waiting == l)) {
        ++calls().erase_record;
        if (l == 0 || l > m->base.capacity) {
            SetStatus(a2, PB_STATUS_LOCATION_INVALID);
            return PB_MEM_DONE;
        }
        if (m->base.location_mgr && ooc_send1(m->base.location_mgr, PB_ELM_IS_FREE, l)) {
            SetStatus(a2, PB_STATUS_LOCATION_FREE);
            return PB_MEM_DONE;
        }
        Record* r = pb_record_new(PB_RECORD_SLOTS, m->base.id);
        r->location = l;
        const OocWord answer = ooc_send1(m->phys, PB_PHYS_DELETE, ooc_ptr(r));
        pb_record_delete(r);
        if (answer == PB_PHYS_PENDING) {
            g_erase_memory = obj;
            g_erase_waiting = l;
            return PB_MEM_PENDING;
        }
    }
    g_erase_memory = nullptr;
    g_erase_waiting = 0;
    pb_record_delete(Take(m->phys, &status));
    if (status == PB_STATUS_OK) {
        if (m->base.location_mgr) ooc_send1(m->base.location_mgr, PB_ELM_SET_FREE, l);
        if (m->base.used) --m->base.used;
    }
    SetStatus(a2, status);
    return PB_MEM_DONE;
}

// (record, status): the record's fields added to the stored record.
OocWord WriteField(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    ++calls().write_field;
    PbPersistentMemory* m = M(obj);
    auto* rec = ooc_as<Record>(a1);
    Record* probe = pb_record_new(PB_RECORD_SLOTS, m->base.id);
    probe->location = rec->location;
    ooc_send1(m->phys, PB_PHYS_READ, ooc_ptr(probe));
    pb_record_delete(probe);
    std::uint8_t status = 0;
    Record* stored = Take(m->phys, &status);
    if (status != PB_STATUS_OK || !stored) {
        pb_record_delete(stored);
        SetStatus(a2, PB_STATUS_LOCATION_FREE);
        return PB_MEM_DONE;
    }
    for (std::uint8_t i = 0; i < rec->count; ++i) {
        auto* copy = ooc_as<Field>(ooc_send1(rec->fields[i], FIELD_DUPLICATE, 0));
        copy->id = 0;  // a new id in the stored record
        if (!ooc_send(stored, RECORD_FIELD_ADD, ooc_ptr(copy), 0, 0)) pb_field_delete(copy);
    }
    stored->location = rec->location;
    ooc_send1(m->phys, PB_PHYS_WRITE, ooc_ptr(stored));
    pb_record_delete(stored);
    pb_record_delete(Take(m->phys, &status));
    SetStatus(a2, status);
    return PB_MEM_DONE;
}

// (cut-off, status, only-if-needed)
OocWord ResortAll(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ++calls().resort_all;
    SetStatus(a2, PB_STATUS_OK);
    return PB_MEM_DONE;
}

// (PbRecoveryState*): the stored recovery record, location 0xFFFF without one.
OocWord GetRecovery(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    PbPersistentMemory* m = M(obj);
    auto* out = ooc_as<PbRecoveryState>(a1);
    std::uint8_t rec[PB_RECOVERY_RECORD_LENGTH] = {};
    ooc_send(m->phys, PB_PHYS_DATA_READ, pb_recovery_key(m->base.id), PB_RECOVERY_RECORD_LENGTH, ooc_ptr(rec));
    std::uint8_t status = 0;
    pb_record_delete(Take(m->phys, &status));
    if (!out) return PB_MEM_DONE;
    if (status != PB_STATUS_OK) {
        *out = {0xFFFF, PB_RECOVERY_NONE};
        return PB_MEM_DONE;
    }
    std::memcpy(&out->location, rec, 2);
    out->operation = rec[2];
    return PB_MEM_DONE;
}

const OocEvent kEvents[] = {
    {PB_MEM_INIT, Init},
    {PB_MEM_ERASE_RECORD, EraseRecord},
    {PB_MEM_WRITE_FIELD, WriteField},
    {PB_MEM_RESORT_ALL, ResortAll},
    {PB_MEM_GET_RECOVERY_STATE, GetRecovery},
    {0, nullptr},
};

}  // namespace

const OocClass PersistentMemoryClass = {&PersistentMemoryClass, &AbstractMemoryClass, kEvents, 5,
                                        sizeof(PbPersistentMemory), "PersistentMemoryClass (test double)"};
