/*
 * Answers the data and result events of a physical memory from a map of byte vectors, so that
 * order lists can be stored and loaded in a test. A data read or write leaves its outcome in one
 * shared result pair and returns just the preset answer, so success or failure shows only in that
 * pair. Reset comes before the first event, as it sets the class and the answer; Release comes
 * last and deletes a record still held.
 */
#include "pb_order_double.h"

#include <algorithm>
#include <cstring>

namespace pb_order_double {
namespace {

// The position is the record index, so the order matters: key 74 gives index 6, key 75 index 9.
constexpr std::uint16_t kKeys[24] = {1, 2, 3, 4, 5, 6, 74, 79, 80, 75, 82, 121, 134, 199, 225, 31, 44, 57, 83,
                                     122, 135, 200, 226, 84};

FakePhysMem* Self(void* obj) { return static_cast<FakePhysMem*>(obj); }

void SetResult(FakePhysMem* m, Record* record, std::uint8_t status) { m->result = {record, status}; }

// A failure asked for by the test replaces the outcome once.
bool Failing(FakePhysMem* m) {
    if (!m->fail_with) return false;
    SetResult(m, nullptr, m->fail_with);
    m->fail_with = 0;
    return true;
}

OocWord ResultSet(void* obj, std::uint16_t, OocWord status, OocWord record, OocWord) {
    SetResult(Self(obj), reinterpret_cast<Record*>(record), static_cast<std::uint8_t>(status));
    return 1;
}

OocWord ResultGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&Self(obj)->result); }

OocWord DataWrite(void* obj, std::uint16_t, OocWord key, OocWord length, OocWord data) {
    FakePhysMem* m = Self(obj);
    ++m->writes;
    m->last_key = static_cast<std::uint16_t>(key);
    m->last_length = static_cast<std::uint16_t>(length);
    const int index = AuxIndex(static_cast<std::uint16_t>(key));
    // Checked after the counters and last key are noted but before storing, so a forced failure
    // keeps the old bytes.
    if (Failing(m)) return m->answer;
    if (index < 0) {
        SetResult(m, nullptr, PB_PHYS_NO_GROUP);
        return m->answer;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    // Replaces the whole record; length 0 leaves an empty one, which DataRead reports as
    // PB_PHYS_EMPTY.
    m->records[index].assign(bytes, bytes + static_cast<std::uint16_t>(length));
    SetResult(m, nullptr, PB_PHYS_OK);
    return m->answer;
}

OocWord DataRead(void* obj, std::uint16_t, OocWord key, OocWord maximum, OocWord buffer) {
    FakePhysMem* m = Self(obj);
    ++m->reads;
    m->last_key = static_cast<std::uint16_t>(key);
    m->last_length = static_cast<std::uint16_t>(maximum);
    const int index = AuxIndex(static_cast<std::uint16_t>(key));
    if (Failing(m)) return m->answer;
    if (index < 0) {
        SetResult(m, nullptr, PB_PHYS_NO_GROUP);
        return m->answer;
    }
    auto it = m->records.find(index);
    if (it == m->records.end() || it->second.empty()) {
        SetResult(m, nullptr, PB_PHYS_EMPTY);
        return m->answer;
    }
    // A 12-byte record read with a maximum of 8 gives 8 bytes.
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint16_t>(maximum), it->second.size());
    std::memcpy(reinterpret_cast<void*>(buffer), it->second.data(), n);
    Record* r = pb_record_new(0, PB_PHYS_AUX_GROUP);
    r->location = static_cast<std::uint16_t>(index);
    r->size = static_cast<std::uint16_t>(n);
    SetResult(m, r, PB_PHYS_OK);
    return m->answer;
}

const OocEvent kEvents[] = {
    {PB_PHYS_RESULT_SET, ResultSet}, {PB_PHYS_RESULT_GET, ResultGet}, {PB_PHYS_DATA_READ, DataRead},
    {PB_PHYS_DATA_WRITE, DataWrite}, {0, nullptr},
};

}  // namespace

int AuxIndex(std::uint16_t key) {
    for (int i = 0; i < 24; ++i)
        if (kKeys[i] == key) return i;
    return -1;
}

// The 4 leaves out the closing null entry of kEvents.
const OocClass FakePhysMem_Class = {&FakePhysMem_Class, &Object_Class, kEvents, 4, sizeof(FakePhysMem),
                                    "FakePhysMem"};

void Reset(FakePhysMem& m) {
    // Must precede the new result below, which overwrites the pointer to a leftover record.
    Release(m);
    m.cls = &FakePhysMem_Class;
    m.result = {nullptr, PB_PHYS_OK};
    m.records.clear();
    m.answer = 2;
    m.fail_with = 0;
    m.writes = m.reads = 0;
    m.last_key = m.last_length = 0;
}

void Release(FakePhysMem& m) {
    // The class check skips a zero-initialised double that was never Reset.
    if (m.cls == &FakePhysMem_Class && m.result.record) pb_record_delete(m.result.record);
    m.result.record = nullptr;
}

}  // namespace pb_order_double
