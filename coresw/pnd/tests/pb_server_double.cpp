/*
 * Plays the memories behind the server: twelve logical memories, a location manager and two
 * physical memories, driven by messages through their event tables. reset_and_register rebuilds
 * them all and passes their tables to the server. The record handlers share one map, which owns a
 * clone of each written record, and the memory handlers count the calls they complete. A test can
 * make a chosen call wait: Held then answers pending, sends a request to the test's store resource
 * and lets the repeated call through. The state is plain globals without a lock, so a test touches
 * it from in_server once the server runs.
 */
#include "pb_server_double.h"

#include <algorithm>
#include <cstring>

#include "isbc.h"
#include "kmf_msg.h"
#include "pb_managers.h"
#include "pb_protocol.h"
#include "pb_server_fixture.h"

namespace pbd {

namespace {

// The order is that of the logical table and so decides what a lookup by index gives: index 0 is
// 0x05 and index 11 is 0x17.
constexpr std::uint8_t kIds[12] = {0x05, 0x01, 0x02, 0x03, 0x0E, 0x09, 0x10, 0x06, 0x07, 0x13, 0x0C, 0x17};

TestMemory g_memories[12];
TestLocationMgr g_location_mgr;
TestPhys g_pmm, g_sim_phys;
std::map<std::uint16_t, std::vector<std::uint8_t>> g_pmm_data;
// Keyed by memory id and event. A pair without an entry means that the call was not made.
std::map<std::pair<std::uint8_t, std::uint16_t>, unsigned> g_calls;
// Owns its records. A pointer must go through pb_record_delete before its entry is erased or
// overwritten.
std::map<std::pair<std::uint8_t, std::uint16_t>, Record*> g_store;

// Id 0 clears the records of all memories, which is possible because no memory here has the id 0.
void StoreClear(std::uint8_t id) {
    for (auto it = g_store.begin(); it != g_store.end();) {
        if (id != 0 && it->first.first != id) {
            ++it;
            continue;
        }
        pb_record_delete(it->second);
        // Erasing invalidates the iterator, so the loop goes on with the one that erase returns.
        it = g_store.erase(it);
    }
}

// Counted from the map each time, so that replacing a record cannot raise the number of used
// locations.
std::uint16_t Used(std::uint8_t id) {
    std::uint16_t n = 0;
    for (const auto& [key, record] : g_store) n += key.first == id ? 1 : 0;
    return n;
}

// Locations start at 1, which leaves 0 free to mean that the memory is full. With 1 and 3 taken
// the result is 2.
std::uint16_t FirstFree(const PbLogicalMemory& m) {
    for (std::uint16_t l = 1; l <= m.capacity; ++l)
        if (!g_store.count({m.id, l})) return l;
    return 0;
}

// Each table has one place more than it has memories, for the null entry that ends a search.
PbMemTableEntry g_logical[13];
PbMemTableEntry g_phone_sim[3];
PbMemTableEntry g_references[2];
PbPhysTableEntry g_physical[3];
PbMemoryTables g_tables;

// The tables hand out pointers to the base member, so this cast relies on base being the first
// member of TestMemory.
TestMemory* M(void* o) { return static_cast<TestMemory*>(o); }

// The step of a held call, in a context of the running handler.
struct HoldContext {
    SBCContext base;
};
const OocEvent kHoldEvents[] = {{0, nullptr}};
// Adds no events of its own. The address of this class is the key under which a handler keeps and
// finds the context of a held call.
const OocClass kHold_Class = {&kHold_Class, &SBCContext_Class, kHoldEvents, 0, sizeof(HoldContext), "TestHold"};

// True while the call must answer PB_MEM_PENDING.
bool Held(TestMemory* m, std::uint16_t event) {
    if (m->hold_count == 0 || m->hold_event != event) return false;
    void* handler = pb_wiring_current_handler();
    void* server = pb_wiring_server();
    // Without a running handler nobody could repeat the call later, so it goes through and the
    // hold is not used up.
    if (!handler || !server) return false;
    auto* c = static_cast<HoldContext*>(ihandler_context_get(handler, &kHold_Class));
    if (!c) return false;
    // Step 0 is the first attempt: the request goes out and the call is left pending. At step 1
    // the request has already been sent, so the next call counts as the repeat after the answer.
    if (c->base.step == 0) {
        std::uint8_t* r = CM_KMFMes_Alloc(2);
        r[0] = 0;
        r[1] = 0x01;
        sbc_request_send(server, pbt::kStoreResource, r, nullptr);
        c->base.step = 1;
        return true;
    }
    // The store has answered: the call goes through now.
    ihandler_context_set(handler, &kHold_Class, nullptr);
    // Lowered when the call passes, not when it is held. With a count of 1 the first call is
    // pending, the repeat goes through, and later calls return at the first test.
    --m->hold_count;
    return false;
}

void Count(TestMemory* m, std::uint16_t event) { ++g_calls[{m->base.id, event}]; }

std::uint8_t* StatusAt(OocWord w) { return ooc_as<std::uint8_t>(w); }

OocWord Init(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    TestMemory* m = M(o);
    // Held comes before Count, so a call that was pending and then repeated is counted once.
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    // The test chooses this status, for example to make a memory report that it is not present.
    if (std::uint8_t* s = StatusAt(a1)) *s = m->init_status;
    return PB_MEM_DONE;
}

OocWord Plain(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    return PB_MEM_DONE;
}

// Events with a status pointer as the first (or second) argument.
OocWord WithStatus1(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    if (std::uint8_t* s = StatusAt(a1)) *s = PB_STATUS_OK;
    return PB_MEM_DONE;
}
// Differs from WithStatus1 only in where the status pointer is passed. Mapping an event to the
// wrong one of the two would write through an unrelated argument.
OocWord WithStatus2(void* o, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    if (std::uint8_t* s = StatusAt(a2)) *s = PB_STATUS_OK;
    return PB_MEM_DONE;
}

OocWord GetRecovery(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    if (auto* out = ooc_as<PbRecoveryState>(a1)) *out = m->recovery;
    return PB_MEM_DONE;
}

OocWord SetRecovery(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    m->last_set_location = static_cast<std::uint16_t>(a1);
    m->last_set_operation = static_cast<std::uint8_t>(a2);
    m->last_set_flag = static_cast<std::uint8_t>(a3);
    // Location and operation become the state that GetRecovery hands out next, while the flag is
    // kept only for the tests to look at.
    m->recovery = PbRecoveryState{static_cast<std::uint16_t>(a1), static_cast<std::uint8_t>(a2)};
    return PB_MEM_DONE;
}

// ---- The record store ----

OocWord WriteRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    auto* record = ooc_as<Record>(a1);
    std::uint8_t* st = StatusAt(a2);
    std::uint16_t location = record ? record->location : 0;
    if (location == PB_LOCATION_ANY) location = FirstFree(m->base);
    if (!record || location == 0 || location > m->base.capacity) {
        // Location 0 arises from a full memory, a missing record or a record that carries 0, and
        // all three report no space. A location above the capacity is reported as invalid.
        if (st) st[1] = location == 0 ? PB_STATUS_NO_SPACE : PB_STATUS_LOCATION_INVALID;
        return PB_MEM_DONE;
    }
    // Set before cloning, so that the stored clone and the caller's record both carry the chosen
    // location.
    record->location = location;
    auto* copy = ooc_as<Record>(ooc_send0(record, RECORD_CLONE));
    const auto key = std::make_pair(m->base.id, location);
    const bool replaced = g_store.count(key) != 0;
    // The old clone is deleted first, because the assignment below overwrites the only pointer to
    // it.
    if (replaced) pb_record_delete(g_store[key]);
    g_store[key] = copy;
    m->base.used = Used(m->base.id);
    if (st) {
        st[1] = PB_STATUS_OK;
        st[2] = replaced ? 3 : 2;
    }
    return PB_MEM_DONE;
}

OocWord ReadRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    auto* it = ooc_as<PbIterator>(a1);
    auto* out = ooc_as<Record>(a2);
    std::uint8_t* st = StatusAt(a3);
    // The location is not checked against the capacity; one outside the range is simply not found
    // and reads as free.
    Record* r = it ? stored(m->base.id, it->location) : nullptr;
    if (r && out) {
        // Cleared first, so that nothing from an earlier read stays in the caller's record. When
        // the location is free, the record is left untouched.
        ooc_send0(out, RECORD_CLEAR);
        ooc_send1(r, RECORD_COPY_TO, ooc_ptr(out));
        out->location = r->location;
        out->memory = m->base.id;
    }
    if (st) st[1] = r ? PB_STATUS_OK : PB_STATUS_LOCATION_FREE;
    return PB_MEM_DONE;
}

OocWord EraseRecord(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    const auto location = static_cast<std::uint16_t>(a1);
    std::uint8_t* st = StatusAt(a2);
    std::uint8_t status = PB_STATUS_OK;
    // The range is checked first, so location 0 is reported as invalid and not as free.
    if (location == 0 || location > m->base.capacity) {
        status = PB_STATUS_LOCATION_INVALID;
    } else if (Record* r = stored(m->base.id, location)) {
        pb_record_delete(r);
        g_store.erase({m->base.id, location});
    } else {
        status = PB_STATUS_LOCATION_FREE;
    }
    m->base.used = Used(m->base.id);
    if (st) *st = status;
    return PB_MEM_DONE;
}

OocWord CheckLocation(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    TestMemory* m = M(o);
    Count(m, id);
    auto* record = ooc_as<Record>(a1);
    const std::uint16_t location = record ? record->location : 0;
    const bool valid = location >= 1 && location <= m->base.capacity;
    // The result is 2 for an occupied location and 1 otherwise, also for an invalid one. Only the
    // status tells an invalid location from a free one.
    if (auto* result = ooc_as<std::uint8_t>(a2)) *result = valid && stored(m->base.id, location) ? 2 : 1;
    if (std::uint8_t* st = StatusAt(a3)) *st = valid ? PB_STATUS_OK : PB_STATUS_LOCATION_INVALID;
    return PB_MEM_DONE;
}

OocWord FindEmpty(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    TestMemory* m = M(o);
    Count(m, id);
    auto* record = ooc_as<Record>(a1);
    const std::uint16_t location = FirstFree(m->base);
    // When the memory is full the record keeps its location and only the status reports it.
    if (record && location) record->location = location;
    if (std::uint8_t* st = StatusAt(a3)) *st = location ? PB_STATUS_OK : PB_STATUS_NO_SPACE;
    return PB_MEM_DONE;
}

OocWord EraseAll(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    TestMemory* m = M(o);
    if (Held(m, id)) return PB_MEM_PENDING;
    Count(m, id);
    // Has to be found out before the records are cleared, since afterwards every memory would look
    // empty.
    const bool empty = Used(m->base.id) == 0;
    StoreClear(m->base.id);
    m->base.used = 0;
    if (std::uint8_t* st = StatusAt(a1)) *st = empty ? PB_STATUS_EMPTY : PB_STATUS_OK;
    return PB_MEM_DONE;
}

OocWord SetOption(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Count(M(o), id);
    // The option itself is handled by the parent class; this handler only adds the count.
    return ooc_send_super(&TestMemory_Class, o, id, a1, a2, a3);
}

const OocEvent kMemoryEvents[] = {
    {PB_MEM_INIT, Init},
    {PB_MEM_INIT_ORDER_LISTS, Plain},
    {PB_MEM_GET_RECOVERY_STATE, GetRecovery},
    {PB_MEM_SET_RECOVERY_STATE, SetRecovery},
    {PB_MEM_RECOVER_WRITE, WithStatus2},
    {PB_MEM_RECOVER_ERASE, WithStatus2},
    {PB_MEM_RECOVER_ALL, WithStatus1},
    {PB_MEM_RECOVER_ALL_ALT, WithStatus1},
    {PB_MEM_RESORT_ALL, WithStatus2},
    {PB_MEM_FACTORY_SET, WithStatus1},
    {PB_MEM_SET_OPTION, SetOption},
    {PB_MEM_WRITE_RECORD, WriteRecord},
    {PB_MEM_READ_RECORD, ReadRecord},
    {PB_MEM_ERASE_RECORD, EraseRecord},
    {PB_MEM_CHECK_LOCATION, CheckLocation},
    {PB_MEM_FIND_EMPTY_LOCATION, FindEmpty},
    {PB_MEM_ERASE_ALL, EraseAll},
    {0, nullptr},
};

OocWord IsFree(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Only location 1 can be reported as free, and a test decides whether it is.
    return a1 == 1 ? static_cast<TestLocationMgr*>(o)->free_first : 0;
}
const OocEvent kLocationEvents[] = {{PB_ELM_IS_FREE, IsFree}, {0, nullptr}};

TestPhys* P(void* o) { return static_cast<TestPhys*>(o); }

OocWord DataRead(void* o, std::uint16_t, OocWord key, OocWord max, OocWord buffer) {
    TestPhys* p = P(o);
    // The result starts as OK for each read, so a failure of the read before does not linger.
    p->base.result = PbPhysResult{nullptr, PB_STATUS_OK};
    const auto found = p->data->find(static_cast<std::uint16_t>(key));
    if (p->fail_reads || found == p->data->end()) {
        p->base.result.status = PB_STATUS_LOCATION_FREE;
        return PB_PHYS_DONE;
    }
    // Copies no more than the caller's buffer takes: one stored byte and room for four copies one
    // byte.
    const std::size_t n = std::min<std::size_t>(found->second.size(), static_cast<std::size_t>(max));
    std::memcpy(ooc_as<std::uint8_t>(buffer), found->second.data(), n);
    return PB_PHYS_DONE;
}

OocWord DataWrite(void* o, std::uint16_t, OocWord key, OocWord length, OocWord data) {
    TestPhys* p = P(o);
    const auto* d = ooc_as<const std::uint8_t>(data);
    (*p->data)[static_cast<std::uint16_t>(key)] = std::vector<std::uint8_t>(d, d + length);
    ++p->writes;
    p->base.result = PbPhysResult{nullptr, PB_STATUS_OK};
    return PB_PHYS_DONE;
}

// Returns the object's own result and not a copy, so the next read or write changes what the
// caller sees through the pointer.
OocWord ResultGet(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&P(o)->base.result); }

const OocEvent kPhysEvents[] = {
    {PB_PHYS_DATA_READ, DataRead}, {PB_PHYS_DATA_WRITE, DataWrite}, {PB_PHYS_RESULT_GET, ResultGet}, {0, nullptr}};

}  // namespace

// 17 is the number of entries in kMemoryEvents without the closing one, and it has to be changed
// together with that table.
const OocClass TestMemory_Class = {&TestMemory_Class, &AbstractMemoryClass, kMemoryEvents, 17, sizeof(TestMemory),
                                   "TestMemory"};
const OocClass TestLocationMgr_Class = {&TestLocationMgr_Class, &Object_Class, kLocationEvents, 1,
                                        sizeof(TestLocationMgr), "TestLocationMgr"};
const OocClass TestPhys_Class = {&TestPhys_Class, &Object_Class, kPhysEvents, 3, sizeof(TestPhys), "TestPhys"};

void reset_and_register() {
    g_location_mgr = TestLocationMgr{&TestLocationMgr_Class, 1};
    for (unsigned i = 0; i < 12; ++i) {
        TestMemory& m = g_memories[i];
        // Starting from an empty object also drops a hold that an earlier test left unused.
        m = TestMemory{};
        void* location_mgr = kIds[i] == PB_MEM_PHONE ? &g_location_mgr : nullptr;
        m.base = pb_logical_memory_image(&TestMemory_Class, location_mgr, nullptr, nullptr, 10, kIds[i]);
        m.init_status = PB_STATUS_OK;
        m.recovery = PbRecoveryState{PB_LOCATION_ANY, PB_RECOVERY_NONE};
        g_logical[i] = PbMemTableEntry{&m.base, kIds[i]};
    }
    g_logical[12] = PbMemTableEntry{nullptr, 0};
    // memory() searches by id, so these two tables can only be filled after the loop has given
    // every memory its id.
    g_phone_sim[0] = PbMemTableEntry{&memory(PB_MEM_PHONE)->base, PB_MEM_PHONE};
    g_phone_sim[1] = PbMemTableEntry{&memory(PB_MEM_SIM)->base, PB_MEM_SIM};
    g_phone_sim[2] = PbMemTableEntry{nullptr, 0};
    g_references[0] = PbMemTableEntry{&memory(PB_MEM_SPEED_DIAL)->base, PB_MEM_SPEED_DIAL};
    g_references[1] = PbMemTableEntry{nullptr, 0};
    g_pmm_data.clear();
    g_pmm = TestPhys{{&TestPhys_Class, {nullptr, PB_STATUS_OK}}, &g_pmm_data, 0, 0};
    g_sim_phys = TestPhys{{&TestPhys_Class, {nullptr, PB_STATUS_OK}}, &g_pmm_data, 1, 0};
    g_physical[0] = PbPhysTableEntry{&g_pmm.base, PB_PHYS_PMM};
    g_physical[1] = PbPhysTableEntry{&g_sim_phys.base, PB_PHYS_SIM};
    g_physical[2] = PbPhysTableEntry{nullptr, 0};
    g_tables = PbMemoryTables{g_logical, g_phone_sim, g_references, g_physical};
    g_calls.clear();
    StoreClear(0);
    // Done last, so that the server is given only complete tables.
    pb_wiring_tables_set(&g_tables);
}

TestMemory* memory(std::uint8_t id) {
    for (TestMemory& m : g_memories)
        if (m.base.id == id) return &m;
    return nullptr;
}

// The record still belongs to the store, and the pointer is valid only until that location is
// written or erased or the store is cleared.
Record* stored(std::uint8_t id, std::uint16_t location) {
    const auto found = g_store.find({id, location});
    return found == g_store.end() ? nullptr : found->second;
}

TestLocationMgr* location_mgr() { return &g_location_mgr; }
TestPhys* pmm() { return &g_pmm; }

unsigned calls(std::uint8_t id, std::uint16_t event) {
    // Uses find, so that asking for a count does not create an entry.
    const auto found = g_calls.find({id, event});
    return found == g_calls.end() ? 0 : found->second;
}

void calls_clear() { g_calls.clear(); }

}  // namespace pbd
