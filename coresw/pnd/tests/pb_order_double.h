// A stand-in for the permanent-memory physical memory in the order-list
// tests: its auxiliary data records (data read and write under the 24-key
// table), its result pair (result set and get), and
// switches to answer a start with 1 (pending) or to fail the next result.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ooc.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_record.h"

namespace pb_order_double {

// The physical memory's statuses as the tests name them.
constexpr std::uint8_t PB_PHYS_OK = PB_STATUS_OK;
constexpr std::uint8_t PB_PHYS_NO_GROUP = PB_STATUS_NO_PROPERTY;
constexpr std::uint8_t PB_PHYS_EMPTY = PB_STATUS_NO_MORE;
constexpr std::uint8_t PB_PHYS_AUX_GROUP = PB_PHYS_DATA_GROUP;

// The record index of an auxiliary data key, -1 outside the table.
int AuxIndex(std::uint16_t key);

struct FakePhysMem {
    const OocClass* cls;
    PbPhysResult result;
    std::map<int, std::vector<std::uint8_t>> records;  // by record index
    OocWord answer;          // the answer of the data events (2 done, 1 pending)
    std::uint8_t fail_with;  // when non-zero, the next data event's status
    int writes;
    int reads;
    std::uint16_t last_key;
    std::uint16_t last_length;
};

extern const OocClass FakePhysMem_Class;

// A fresh double (answer 2, result {null, 1}).
void Reset(FakePhysMem& m);
// Deletes a result record left behind.
void Release(FakePhysMem& m);

}  // namespace pb_order_double
