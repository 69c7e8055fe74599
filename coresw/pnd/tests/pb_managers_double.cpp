/*
 * Data events are recorded, then either run at once or parked in the double until Complete runs
 * them. Both paths end in Run, which turns the key into a record index, reads or writes that
 * record and leaves the outcome in the double's result. The caller fetches that result with a
 * separate event, so it must do so before the next operation overwrites it.
 */
#include "pb_managers_double.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "pmm.h"

namespace pbmgr_double {

namespace {

// Position is the record index, so reordering moves stored data: key 82 is record 10 and key 84 is
// record 23.
constexpr std::uint16_t kKeys[] = {1, 2, 3, 4, 5, 6, 74, 79, 80, 75, 82, 121, 134, 199, 225, 31, 44, 57, 83, 122,
                                   135, 200, 226, 84};

std::uint8_t Mapped(std::uint8_t pmm) {
    switch (pmm) {
        case PMM_OK: return PB_STATUS_SUCCESS;
        case PMM_NO_SPACE: return PB_STATUS_NO_SPACE;
        case PMM_MISSING: return PB_STATUS_MISSING;
        default: return PB_STATUS_FAILED;
    }
}

// An injected failure is used up by one operation and is tested before the key, so it wins even
// for an unknown key.
void Run(PhysMemDouble* d, const PhysCall& c) {
    d->result = {nullptr, PB_STATUS_SUCCESS};
    if (d->fail) {
        d->result.status = d->fail;
        d->fail = 0;
        return;
    }
    const int index = KeyIndex(c.key);
    if (index < 0) {
        d->result.status = PB_STATUS_NO_GROUP;
        return;
    }
    const auto record = static_cast<std::uint16_t>(index);
    if (c.event == PB_PHYS_DATA_WRITE) {
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(std::max<std::uint32_t>(c.length, 1)));
        std::memcpy(copy, c.data, c.length);
        d->result.status = Mapped(pmm_record_write(PMM_DATA_GROUP, record, copy, c.length));
        return;
    }
    std::uint32_t size = 0;
    if (pmm_record_size_get(PMM_DATA_GROUP, record, &size) != PMM_OK || size == 0) {
        d->result.status = PB_STATUS_MISSING;
        return;
    }
    // A shorter stored record fills only the front of the buffer: 19 stored bytes for a 38-byte
    // request leave the last 19 as they were.
    const auto n = std::min<std::uint32_t>(size, c.length);
    const std::uint8_t s = pmm_record_read(PMM_DATA_GROUP, record, 0, static_cast<std::int32_t>(n), c.data);
    if (s != PMM_OK) {
        d->result.status = Mapped(s);
        return;
    }
    Record* r = pb_record_new(0, PMM_DATA_GROUP);
    r->location = record;
    r->size = static_cast<std::uint16_t>(n);
    d->result.record = r;
}

// Answer 2 means finished, not successful; failures show only in the result's status. A held call
// keeps the bare data pointer, so the buffer must live until Complete, and a second held call
// replaces the first.
OocWord Data(void* obj, std::uint16_t id, OocWord key, OocWord length, OocWord data) {
    auto* d = static_cast<PhysMemDouble*>(obj);
    const PhysCall c{id, static_cast<std::uint16_t>(key), static_cast<std::uint16_t>(length),
                     reinterpret_cast<std::uint8_t*>(data)};
    d->calls.push_back(c);
    if (d->hold) {
        d->held = true;
        d->pending = c;
        return 1;
    }
    Run(d, c);
    return 2;
}

OocWord ResultGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* d = static_cast<PhysMemDouble*>(obj);
    ++d->results_fetched;
    return ooc_ptr(&d->result);
}

const OocEvent kPhysEvents[] = {
    {PB_PHYS_RESULT_GET, ResultGet}, {PB_PHYS_DATA_READ, Data}, {PB_PHYS_DATA_WRITE, Data}, {0, nullptr}};

OocWord GetId(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* l = static_cast<OrderListDouble*>(obj);
    ++l->id_asked;
    return l->kind;
}

const OocEvent kListEvents[] = {{PB_OL_GET_ID, GetId}, {0, nullptr}};

}  // namespace

int KeyIndex(std::uint16_t key) {
    for (int i = 0; i < static_cast<int>(sizeof kKeys / sizeof kKeys[0]); ++i)
        if (kKeys[i] == key) return i;
    return -1;
}

PhysMemDouble::PhysMemDouble()
    : cls(&PhysMemDouble_Class), result{nullptr, PB_STATUS_SUCCESS}, hold(false), fail(0), results_fetched(0),
      held(false), pending{} {}

// Does nothing when no operation is held, so tests can call it after every start.
void PhysMemDouble::Complete() {
    if (!held) return;
    held = false;
    Run(this, pending);
}

// The event count of 3 leaves out the table's closing null entry.
const OocClass PhysMemDouble_Class = {&PhysMemDouble_Class, &Object_Class, kPhysEvents, 3, sizeof(PhysMemDouble),
                                      "PhysMemDouble"};

OrderListDouble::OrderListDouble(std::uint8_t k) : cls(&OrderListDouble_Class), kind(k), id_asked(0) {}

const OocClass OrderListDouble_Class = {&OrderListDouble_Class, &Object_Class, kListEvents, 1,
                                        sizeof(OrderListDouble), "OrderListDouble"};

}  // namespace pbmgr_double
