// Doubles of the managers' peers for their tests:
//   PhysMemDouble   a permanent-memory physical memory answering the data
//                   record events over the real permanent memory (group
//                   0x42, the record index being the key's position in the
//                   key table); it can hold an operation back (answer 1,
//                   done on Complete) or fail it with a status;
//   OrderListDouble an order list answering its order kind.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"
#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_record.h"

namespace pbmgr_double {

// The physical memory's statuses as the tests name them.
constexpr std::uint8_t PB_STATUS_SUCCESS = ::PB_STATUS_OK;
constexpr std::uint8_t PB_STATUS_FAILED = ::PB_STATUS_BAD_REQUEST;
constexpr std::uint8_t PB_STATUS_NO_GROUP = ::PB_STATUS_NO_PROPERTY;
constexpr std::uint8_t PB_STATUS_MISSING = ::PB_STATUS_NO_MORE;
constexpr std::uint8_t PMM_DATA_GROUP = PB_PHYS_DATA_GROUP;

using PhysResult = PbPhysResult;

// The 24 keys of the auxiliary data records; -1 for a key outside them.
int KeyIndex(std::uint16_t key);

struct PhysCall {
    std::uint16_t event;
    std::uint16_t key;
    std::uint16_t length;
    std::uint8_t* data;
};

struct PhysMemDouble {
    const OocClass* cls;
    PhysResult result;
    // Set by the tests.
    bool hold;              // answer 1 and keep the operation until Complete
    std::uint8_t fail;      // non-zero: the next operation gives {null, fail} and touches nothing
    // Seen by the tests.
    std::vector<PhysCall> calls;
    int results_fetched;
    bool held;
    PhysCall pending;

    PhysMemDouble();
    // Runs the held operation.
    void Complete();
};

extern const OocClass PhysMemDouble_Class;

struct OrderListDouble {
    const OocClass* cls;
    std::uint8_t kind;
    int id_asked;
    explicit OrderListDouble(std::uint8_t k);
};

extern const OocClass OrderListDouble_Class;

}  // namespace pbmgr_double
