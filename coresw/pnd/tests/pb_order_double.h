// A stand-in for the permanent-memory physical memory in the order-list
// tests: its auxiliary data records (events 0x85A9 read and 0x85AA write
// under the 24-key table), its result pair (0x85A3 set, 0x85A4 get), and
// switches to answer a start with 1 (pending) or to fail the next result.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ooc.h"
#include "pb_record.h"

namespace pb_order_double {

constexpr std::uint16_t PB_PHYS_RESULT_SET = 0x85A3;
constexpr std::uint16_t PB_PHYS_RESULT_GET = 0x85A4;
constexpr std::uint16_t PB_PHYS_DATA_READ = 0x85A9;
constexpr std::uint16_t PB_PHYS_DATA_WRITE = 0x85AA;

constexpr std::uint8_t PB_PHYS_OK = 0x01;
constexpr std::uint8_t PB_PHYS_NO_GROUP = 0x29;
constexpr std::uint8_t PB_PHYS_EMPTY = 0x3B;
constexpr std::uint8_t PB_PHYS_AUX_GROUP = 0x42;

struct PbPhysResult {
    Record* record;
    std::uint8_t status;
};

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
