// The permanent-memory physical memory: one record image per location in
// the group of its memory, and the auxiliary data records of group 0x42.
// Every operation completes within the call.
#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pmm.h"

namespace {

PbPhysMem g_pmm = {&PbPhysMemIfPMM_Class, {nullptr, PB_STATUS_OK}};

struct GroupRow {
    std::uint8_t memory_id;
    std::uint8_t group;
};
constexpr GroupRow kGroups[] = {{PB_MEM_CALL_LOG_1, 0x3B}, {PB_MEM_CALL_LOG_2, 0x3C},   {PB_MEM_CALL_LOG_3, 0x3D},
                                {PB_MEM_PHONE, 0x3A},      {0x08, 0x40},                {PB_MEM_VOICE_MAILBOX, 0x3F},
                                {PB_MEM_SPEED_DIAL, 0x3E}, {PB_MEM_CALLER_GROUPS, 0x41}};

constexpr std::uint16_t kDataKeys[PB_PHYS_DATA_KEYS] = {1,   2,  3,  4,  5,  6,   74,  79,  80,  75,  82,  121,
                                                        134, 199, 225, 31, 44, 57, 83, 122, 135, 200, 226, 84};

PbPhysMem* Self(void* obj) { return static_cast<PbPhysMem*>(obj); }

OocWord Done(void* obj, Record* record, std::uint8_t status) {
    Self(obj)->result = {record, status};
    return PB_PHYS_DONE;
}

std::uint16_t IndexOf(const Record* r) { return static_cast<std::uint16_t>(r->location - 1); }

OocWord Pmm_Read(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t group = r ? pb_phys_pmm_group(r->memory) : 0;
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    const std::uint16_t index = IndexOf(r);
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, index, &size) != PMM_OK || size == 0) return Done(obj, nullptr, PB_STATUS_NO_MORE);
    auto* image = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!image) return Done(obj, nullptr, PB_STATUS_NO_MORE);
    if (pmm_record_read(group, index, 0, static_cast<std::int32_t>(size), image) != PMM_OK) {
        os_block_dealloc(image);
        return Done(obj, nullptr, PB_STATUS_NO_MORE);
    }
    Record* out = pb_record_new(r->capacity, r->memory);
    if (!out) {
        os_block_dealloc(image);
        return Done(obj, nullptr, PB_STATUS_BAD_REQUEST);
    }
    out->location = r->location;
    // A damaged image keeps the fields read before the damage.
    pb_record_image_read(image, size, out);
    os_block_dealloc(image);
    return Done(obj, out, PB_STATUS_OK);
}

OocWord Pmm_Write(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t group = r ? pb_phys_pmm_group(r->memory) : 0;
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(PB_RECORD_IMAGE_MAX));
    if (!block) return Done(obj, nullptr, PB_STATUS_NO_SPACE);
    std::uint16_t length = 0;
    if (!pb_record_image_build(r, block, &length)) {
        // The images do not fit one record: nothing is stored.
        os_block_dealloc(block);
        return Done(obj, nullptr, PB_STATUS_NO_SPACE);
    }
    // The permanent memory takes the block over.
    return Done(obj, nullptr, pb_phys_pmm_status(pmm_record_write(group, IndexOf(r), block, length)));
}

OocWord Pmm_Delete(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t group = r ? pb_phys_pmm_group(r->memory) : 0;
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    return Done(obj, nullptr, pb_phys_pmm_status(pmm_record_delete(group, IndexOf(r))));
}

OocWord Pmm_ResultSet(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Self(obj)->result = {ooc_as<Record>(a2), static_cast<std::uint8_t>(a1)};
    return 1;
}

OocWord Phys_ResultGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&Self(obj)->result); }

OocWord Pmm_DataRead(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const int index = pb_phys_data_index(static_cast<std::uint16_t>(a1));
    if (index < 0) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    const auto record = static_cast<std::uint16_t>(index);
    std::uint32_t size = 0;
    if (pmm_record_size_get(PB_PHYS_DATA_GROUP, record, &size) != PMM_OK || size == 0)
        return Done(obj, nullptr, PB_STATUS_NO_MORE);
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint16_t>(a2), size);
    const std::uint8_t status =
        pmm_record_read(PB_PHYS_DATA_GROUP, record, 0, static_cast<std::int32_t>(n), ooc_as<void>(a3));
    if (status != PMM_OK) return Done(obj, nullptr, pb_phys_pmm_status(status));
    Record* out = pb_record_new(0, PB_PHYS_DATA_GROUP);
    if (!out) return Done(obj, nullptr, PB_STATUS_BAD_REQUEST);
    out->location = record;
    out->size = static_cast<std::uint16_t>(n);
    return Done(obj, out, PB_STATUS_OK);
}

OocWord Pmm_DataWrite(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const int index = pb_phys_data_index(static_cast<std::uint16_t>(a1));
    if (index < 0) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    const std::uint32_t n = static_cast<std::uint16_t>(a2);
    // The permanent memory takes over the block it writes; the data is
    // always copied first, whatever its length, so that the caller keeps its
    // own (an order list's entry array, a manager's table).
    void* data = nullptr;
    if (n > 0) {
        data = os_block_alloc(n);
        if (!data) return Done(obj, nullptr, PB_STATUS_NO_SPACE);
        std::memcpy(data, ooc_as<void>(a3), n);
    }
    const std::uint8_t status =
        pmm_record_write(PB_PHYS_DATA_GROUP, static_cast<std::uint16_t>(index), data, static_cast<std::int32_t>(n));
    return Done(obj, nullptr, pb_phys_pmm_status(status));
}

OocWord Pmm_FreeGet(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t group = pb_phys_pmm_group(static_cast<std::uint8_t>(a1));
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    return Done(obj, nullptr, pb_phys_pmm_status(pmm_group_free_get(group, ooc_as<std::uint32_t>(a2))));
}

OocWord Pmm_ReservedGet(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const std::uint8_t group = pb_phys_pmm_group(static_cast<std::uint8_t>(a1));
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    return Done(obj, nullptr, pb_phys_pmm_status(pmm_group_reserved_get(group, ooc_as<std::uint32_t>(a2))));
}

OocWord Pmm_Clear(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const std::uint8_t group = pb_phys_pmm_group(static_cast<std::uint8_t>(a1));
    if (!group) return Done(obj, nullptr, PB_STATUS_NO_PROPERTY);
    return Done(obj, nullptr, pb_phys_pmm_status(pmm_group_clear(group)));
}

const OocEvent kPmmEvents[] = {
    {PB_PHYS_READ, Pmm_Read},
    {PB_PHYS_WRITE, Pmm_Write},
    {PB_PHYS_DELETE, Pmm_Delete},
    {PB_PHYS_RESULT_SET, Pmm_ResultSet},
    {PB_PHYS_RESULT_GET, Phys_ResultGet},
    {PB_PHYS_DATA_READ, Pmm_DataRead},
    {PB_PHYS_DATA_WRITE, Pmm_DataWrite},
    {PB_PHYS_FREE_GET, Pmm_FreeGet},
    {PB_PHYS_RESERVED_GET, Pmm_ReservedGet},
    {PB_PHYS_CLEAR, Pmm_Clear},
    {0, nullptr},
};

}  // namespace

const OocClass PbPhysMemIfPMM_Class = {&PbPhysMemIfPMM_Class, &Object_Class, kPmmEvents, 10, sizeof(PbPhysMem),
                                       "PbPhysMemIfPMM"};

PbPhysMem* pb_physmem_pmm() { return &g_pmm; }

std::uint8_t pb_phys_pmm_group(std::uint8_t memory_id) {
    for (const GroupRow& g : kGroups)
        if (g.memory_id == memory_id) return g.group;
    return 0;
}

int pb_phys_data_index(std::uint16_t key) {
    for (std::size_t i = 0; i < PB_PHYS_DATA_KEYS; ++i)
        if (kDataKeys[i] == key) return static_cast<int>(i);
    return -1;
}

std::uint8_t pb_phys_pmm_status(std::uint8_t pmm_status) {
    switch (pmm_status) {
    case PMM_OK: return PB_STATUS_OK;
    case PMM_NO_SPACE: return PB_STATUS_NO_SPACE;
    case PMM_MISSING: return PB_STATUS_NO_MORE;
    default: return PB_STATUS_BAD_REQUEST;
    }
}
