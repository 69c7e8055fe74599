/*
 * Feeds messages to a persistent memory the way a running server would, and looks at what it
 * leaves in the store. SetUp starts the permanent memory, chooses a collation table, wires up the
 * server, handler and memory tables, and then calls Configure, which relies on all of these.
 * Writes and erases go through Run, which repeats an event until it is done, while Stored, NameAt
 * and RecoveryBytes go past the memory under test to the stored data. TearDown takes the wiring
 * down before it counts the blocks still allocated.
 */
#include "pb_permem_test_support.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_collate.h"
#include "pmm.h"

namespace pb_permem_test {

LaggingPhys* g_yield_watch = nullptr;

namespace {

// Takes over the message: it is freed here once its id byte has been noted. A null message is
// noted with id 0.
OocWord ServerLink(void* o, std::uint16_t, OocWord resource, OocWord message, OocWord) {
    auto* s = static_cast<TestServer*>(o);
    auto* m = ooc_as<std::uint8_t>(message);
    s->yields.emplace_back(static_cast<std::uint8_t>(resource), m ? m[1] : 0);
    if (g_yield_watch) s->yield_counters.push_back(static_cast<std::uint16_t>(g_yield_watch->reads.size()));
    if (m) CM_KMFMes_Free(m);
    return 1;
}
const OocEvent kServerEvents[] = {{SBC_REQUEST_SEND_LINK, ServerLink}, {0, nullptr}};

// The operation has already been carried out by the permanent memory when this answers pending;
// just the answer is late. One handler serves eight event ids by passing its own id on.
OocWord Lag(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* l = static_cast<LaggingPhys*>(o);
    PbPhysMem* pmm = pb_physmem_pmm();
    if (id == PB_PHYS_READ) l->reads.push_back(ooc_as<Record>(a1)->location);
    ooc_send(pmm, id, a1, a2, a3);
    l->base.result = pmm->result;
    // The result record now belongs to this object's pair. Clearing the source pointer leaves one
    // holder, so the record cannot be deleted through both.
    pmm->result.record = nullptr;
    if (l->at_once) return PB_PHYS_DONE;
    ++l->pendings;
    return PB_PHYS_PENDING;
}
OocWord LagResult(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(&static_cast<LaggingPhys*>(o)->base.result);
}
const OocEvent kLagEvents[] = {
    {PB_PHYS_READ, Lag},       {PB_PHYS_WRITE, Lag},          {PB_PHYS_DELETE, Lag},
    {PB_PHYS_DATA_READ, Lag},  {PB_PHYS_DATA_WRITE, Lag},     {PB_PHYS_FREE_GET, Lag},
    {PB_PHYS_RESERVED_GET, Lag}, {PB_PHYS_CLEAR, Lag},        {PB_PHYS_RESULT_GET, LagResult},
    {0, nullptr}};

OocWord RefErase(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<RefMemory*>(o);
    r->seen->push_back(*ooc_as<PbReferencedRecord>(a1));
    return PB_MEM_DONE;
}
const OocEvent kRefEvents[] = {{PB_MEM_ERASE_REFERENCES, RefErase}, {0, nullptr}};

}  // namespace

const OocClass TestServer_Class = {&TestServer_Class, &ISBC_Class, kServerEvents, 1, sizeof(TestServer),
                                   "PermemTestServer"};
// The 9 counts the handlers in kLagEvents without the closing {0, nullptr} entry, so it changes
// together with that table.
const OocClass LaggingPhys_Class = {&LaggingPhys_Class, &Object_Class, kLagEvents, 9, sizeof(LaggingPhys),
                                    "PermemLaggingPhys"};
const OocClass RefMemory_Class = {&RefMemory_Class, &AbstractMemoryClass, kRefEvents, 1, sizeof(RefMemory),
                                  "PermemRefMemory"};

void PermemTest::SetUp() {
    ASSERT_FALSE(folder.path.empty());
    pmm_init();
    ASSERT_TRUE(pmm_started());
    pb_physmem_pmm()->result = {nullptr, PB_STATUS_OK};
    // Prefers the table with id 1 and otherwise keeps the first one. With ids 0, 1, 2 the table of
    // 0 is taken, then replaced by that of 1, and 2 is passed over.
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (table.empty() || id == 1) table = t;
    ASSERT_FALSE(table.empty());
    pb_collate_use_tables(table.data(), table.size(), nullptr, 0, nullptr, 0);
    // The baseline is taken with the permanent memory running but before the handler exists.
    // TearDown therefore deletes the handler before comparing and stops the permanent memory after
    // it.
    live = os_live_blocks_for_test().size();

    server.base.cl.cls = &TestServer_Class;
    handler = ooc_new(&IHandler_Class, nullptr, 0, 0);
    ASSERT_NE(handler, nullptr);
    server.base.current = handler;
    pb_wiring_server_set(&server);

    refmem.base = pb_logical_memory_image(&RefMemory_Class, nullptr, nullptr, nullptr, 10, PB_MEM_SPEED_DIAL);
    refmem.base.access = PB_ACCESS_READY;
    refmem.seen = &refs_seen;
    ref_table[0] = {&refmem.base, PB_MEM_SPEED_DIAL};
    logical[0] = {&mem.base, PB_MEM_PHONE};
    physical[0] = {pb_physmem_pmm(), PB_PHYS_PMM};
    tables = {logical, nullptr, ref_table, physical};
    pb_wiring_tables_set(&tables);
    Configure(300);
}

void PermemTest::TearDown() {
    if (handler) ooc_send0(handler, OOC_DELETE);
    server.base.current = nullptr;
    pb_wiring_server_set(nullptr);
    pb_wiring_tables_set(nullptr);
    g_yield_watch = nullptr;
    // The result records were taken (a manager's collect deletes its own
    // without clearing the pointer).
    pb_physmem_pmm()->result.record = nullptr;
    EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
    pmm_stop();
    pb_collate_reset();
}

// Can be called again within a test, as a restart: managers and lists are set up anew, but nothing
// here erases the store. The capacity must not exceed kMaxCapacity, the size of the fixture's
// arrays. A given phys_override wins over lag.
void PermemTest::Configure(std::uint16_t capacity, std::uint8_t id, const PbFieldTableEntry* fields, bool lag,
                           PbPhysMem* phys_override) {
    elm = EmptyLocMgr{&EmptyLocMgrClass, bitmap, capacity, 0, 0, id};
    cli = CliMgr{&CliMgrClass, groups, capacity, 0};
    Ev(&cli, PB_CLI_RESET);
    Ev(&names, PB_OL_INIT, PB_ORDER_NAME, ooc_ptr(name_entries), capacity);
    names.keys = name_keys;
    names.key_width = kKeyWidth;
    // Room for five numbers a record: 300 locations give 1500 entries.
    Ev(&numbers, PB_OL_INIT, PB_ORDER_NUMBER, ooc_ptr(number_entries), capacity * 5);
    lagging = LaggingPhys{{&LaggingPhys_Class, {nullptr, PB_STATUS_OK}}, 0, false, {}};
    PbPhysMem* phys = phys_override ? phys_override : lag ? &lagging.base : pb_physmem_pmm();
    mem = PbPersistentMemory{pb_logical_memory_image(&PersistentMemoryClass, &elm, &olm, &cmp, capacity, id),
                             phys, nullptr, 0, 0, fields, &cli};
    std::uint8_t status = 0;
    // Sent once, without Run, so this event has to answer done at the first call even with a
    // lagging physical memory.
    ASSERT_EQ(Ev(&mem, PB_MEM_INIT, ooc_ptr(&status)), PB_MEM_DONE);
    EXPECT_EQ(status, PB_STATUS_OK);
    Run(PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_START);
    mem.base.access = PB_ACCESS_READY;
    logical[0] = {&mem.base, id};
}

// The same arguments are sent at each call, so whatever they point to must stay alive until the
// event is done. The result counts pending answers, 0 when the first call finishes; it is not a
// status.
int PermemTest::Run(std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    int pendings = 0;
    while (Ev(&mem, id, a1, a2, a3) == PB_MEM_PENDING) {
        ++pendings;
        if (on_pending) on_pending();
        if (pendings > 100000) {
            ADD_FAILURE() << "event 0x" << std::hex << id << " never finished";
            break;
        }
    }
    // Every operation releases its context when it finishes.
    EXPECT_EQ(static_cast<IHandler*>(handler)->contexts, nullptr) << "a context left held";
    return pendings;
}

// An empty name is added as a field only when there are no numbers: {u"", {u"0999"}} gives a lone
// number field. The caller deletes the record.
Record* PermemTest::NewRecord(const std::u16string& name, std::vector<std::u16string> nums, std::uint16_t location) {
    Record* r = pb_record_new(15, mem.base.id);
    r->location = location;
    if (!name.empty() || nums.empty()) Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 0, name)), 0, 0);
    for (const auto& n : nums) Ev(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, n)), 0, 0);
    return r;
}

// Bytes 1 and 2 start as 0xEE, so an answer that was not filled in shows up in the returned pair.
std::pair<std::uint8_t, std::uint8_t> PermemTest::Write(Record* r) {
    std::uint8_t s[3] = {0, 0xEE, 0xEE};
    Run(PB_MEM_WRITE_RECORD, ooc_ptr(r), ooc_ptr(s));
    return {s[1], s[2]};
}

std::pair<std::uint8_t, std::uint8_t> PermemTest::WriteNew(const std::u16string& name, std::vector<std::u16string> nums,
                                                           std::uint16_t location) {
    Record* r = NewRecord(name, std::move(nums), location);
    auto out = Write(r);
    pb_record_delete(r);
    return out;
}

std::uint8_t PermemTest::Erase(std::uint16_t location) {
    std::uint8_t s = 0xEE;
    Run(PB_MEM_ERASE_RECORD, location, ooc_ptr(&s), 0);
    return s;
}

// A physical memory of its own keeps this read away from the shared result pair. The key record is
// separate from the result and is deleted here; a record that comes with a failed status is
// deleted too.
Record* PermemTest::Stored(std::uint16_t location) {
    PbPhysMem fresh{&PbPhysMemIfPMM_Class, {nullptr, PB_STATUS_OK}};
    Record* r = pb_record_new(15, mem.base.id);
    r->location = location;
    Ev(&fresh, PB_PHYS_READ, ooc_ptr(r));
    pb_record_delete(r);
    Record* out = fresh.result.record;
    return fresh.result.status == PB_STATUS_OK ? out : (out ? (pb_record_delete(out), nullptr) : nullptr);
}

std::u16string PermemTest::NameAt(std::uint16_t location) {
    Record* r = Stored(location);
    if (!r) return u"<none>";
    std::u16string name;
    if (auto* f = ooc_as<Field>(Ev(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0))) name = S(pb_field_text(f));
    else if (auto* n = ooc_as<Field>(Ev(r, RECORD_FIELD_FIND, PB_FT_NUMBER, 0, 0))) name = u"#" + S(pb_field_text(n));
    pb_record_delete(r);
    return name;
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> PermemTest::Entries(OrderList* list) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
    for (OocWord i = 1; i <= Ev(list, PB_OL_COUNT); ++i) {
        PbOlEntryBuffer e{};
        Ev(list, PB_OL_READ, i, ooc_ptr(&e));
        out.emplace_back(e.location, e.subfield);
    }
    return out;
}

std::vector<std::u16string> PermemTest::NamesInOrder() {
    std::vector<std::u16string> out;
    for (auto [l, f] : Entries(&names)) out.push_back(NameAt(l));
    return out;
}

std::vector<std::uint8_t> PermemTest::RecoveryBytes() {
    const int index = pb_phys_data_index(pb_recovery_key(mem.base.id));
    std::uint32_t size = 0;
    if (index < 0 || pmm_record_size_get(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), &size) != PMM_OK)
        return {};
    std::vector<std::uint8_t> bytes(size);
    pmm_record_read(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), 0, static_cast<std::int32_t>(size),
                    bytes.data());
    return bytes;
}

}  // namespace pb_permem_test
