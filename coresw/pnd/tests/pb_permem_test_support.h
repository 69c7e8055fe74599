// The persistent memory's tests: the contacts memory (or another id) on the
// real permanent memory with real managers, order lists (name and number),
// compare manager and collation; its step contexts held by a request
// handler of a small test server that also takes the memory's yield
// requests; optionally a physical memory that answers every operation
// later (pending), and a reference memory that records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collation_tables.h"
#include "isbc.h"
#include "pb_managers.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_permem.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_wiring.h"
#include "pmm_test_folder.h"

namespace pb_permem_test {

using namespace pb_records_test_support;

inline OocWord Ev(void* obj, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(obj, id, a1, a2, a3);
}

// The test server: an ISBC whose request handler being run is `current`;
// its SBC_REQUEST_SEND_LINK keeps the message ids and resources.
struct TestServer {
    ISBC base;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> yields;  // {resource, message id}
    std::vector<std::uint16_t> yield_counters;                   // a hook's note at each yield
};
extern const OocClass TestServer_Class;

// A physical memory that passes every operation on to the permanent-memory
// one and answers it pending (the result pair filled for the next step).
struct LaggingPhys {
    PbPhysMem base;
    int pendings;
    bool at_once;                        // answer done instead
    std::vector<std::uint16_t> reads;    // locations read, in order
};
// The reads seen when the test server took each yield request.
extern LaggingPhys* g_yield_watch;
extern const OocClass LaggingPhys_Class;

// A reference memory recording its PB_MEM_ERASE_REFERENCES arguments.
struct RefMemory {
    PbLogicalMemory base;
    std::vector<PbReferencedRecord>* seen;
};
extern const OocClass RefMemory_Class;

class PermemTest : public ::testing::Test {
protected:
    static constexpr std::uint8_t kKeyWidth = 10;
    static constexpr std::uint16_t kMaxCapacity = 300;

    void SetUp() override;
    void TearDown() override;
    // Sets the memory up afresh with a capacity, memory id, field table and
    // physical memory (after SetUp: the contacts of 300 locations).
    void Configure(std::uint16_t capacity, std::uint8_t id = PB_MEM_PHONE,
                   const PbFieldTableEntry* fields = PbFieldTablePhone, bool lagging = false,
                   PbPhysMem* phys = nullptr);
    // Calls the event until it answers done; the number of pending answers.
    int Run(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);

    Record* NewRecord(const std::u16string& name, std::vector<std::u16string> numbers = {},
                      std::uint16_t location = 0xFFFF);
    // Writes; {status, write code}.
    std::pair<std::uint8_t, std::uint8_t> Write(Record* r);
    std::pair<std::uint8_t, std::uint8_t> WriteNew(const std::u16string& name, std::vector<std::u16string> numbers = {},
                                                   std::uint16_t location = 0xFFFF);
    std::uint8_t Erase(std::uint16_t location);
    // The record at the location, read through a fresh permanent-memory
    // physical memory (null when none); the caller deletes it.
    Record* Stored(std::uint16_t location);
    std::u16string NameAt(std::uint16_t location);
    // The entries {location, field id} of a list.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> Entries(OrderList* list);
    std::vector<std::u16string> NamesInOrder();
    // The recovery record's bytes in the store (empty when there is none).
    std::vector<std::uint8_t> RecoveryBytes();

    PmmTestFolder folder;
    ppmgen::Bytes table;
    std::size_t live = 0;

    std::uint8_t bitmap[pb_elm_bitmap_size(kMaxCapacity)] = {};
    EmptyLocMgr elm{};
    std::uint8_t groups[pb_cli_table_size(kMaxCapacity)] = {};
    CliMgr cli{};
    std::uint16_t name_entries[kMaxCapacity + 1] = {};
    ucs2_char name_keys[kMaxCapacity * kKeyWidth] = {};
    OrderList names{&LocIndexList_Class, nullptr, nullptr, 0, 0, 0, 0, 0};
    std::uint16_t number_entries[kMaxCapacity * 5 + 1] = {};
    OrderList numbers{&LocationList_Class, nullptr, nullptr, 0, 0, 0, 0, 0};
    void* lists[2] = {&names, &numbers};
    CPbOrderListMgr olm{&CPbOrderListMgrClass, lists, PB_OLM_KIND_LOCATION, 2, PB_OLM_POSITION_NONE};
    CompareMgr cmp{&CompareMgr_Class, 0, 0};
    PbPersistentMemory mem{};
    LaggingPhys lagging{};

    // Called at each pending answer of Run (a SIM answer released, ...).
    std::function<void()> on_pending;
    TestServer server{};
    void* handler = nullptr;
    std::vector<PbReferencedRecord> refs_seen;
    RefMemory refmem{};
    PbMemTableEntry ref_table[2] = {};
    PbMemTableEntry logical[2] = {};
    PbPhysTableEntry physical[2] = {};
    PbMemoryTables tables{};
};

}  // namespace pb_permem_test
