// The WIM's permanent memory: each wrapper calls the manager's operation of
// the same role and answers its status as a WIM status.
#include <string.h>

#include <cstring>
#include <vector>

#include "host/fatal.h"
#include "pmm.h"
#include "wim_pemba.h"

namespace {

// A pointer the manager's operation needs: a missing one is reported as the
// failed assertion `expression` and the operation is not called.
bool Given(const void* pointer, const char* expression, int line) {
    if (pointer) return true;
    host::assert_report(expression, __FILE__, line);
    return false;
}

}  // namespace

std::uint8_t wim_pemba_pmm_status_map(std::uint8_t pmmStatus) {
    switch (pmmStatus) {
        case PMM_OK: return WIM_STATUS_OK;
        case PMM_UNKNOWN_GROUP: return WIM_STATUS_NO_GROUP;
        case PMM_INDEX_RANGE: return WIM_STATUS_BAD_INDEX;
        case PMM_NO_SPACE: return WIM_STATUS_NO_SPACE;
        case PMM_RANGE: return WIM_STATUS_RANGE;
        case PMM_MISSING: return WIM_STATUS_NOT_FOUND;
        case PMM_DELETE_FAILED: return WIM_STATUS_DELETE_FAILED;
        default:
            host::assert_report("0", __FILE__, __LINE__);
            return WIM_STATUS_PMM_FAILED;
    }
}

std::uint8_t wim_pemba_pmm_group_clear(std::uint8_t group) { return wim_pemba_pmm_status_map(pmm_group_clear(group)); }

std::uint8_t wim_pemba_pmm_record_create(std::uint8_t group, const void* data, std::uint32_t length,
                                         std::uint16_t* record) {
    if (length > PMM_RECORD_MAX_LENGTH) return WIM_STATUS_NO_SPACE;
    return wim_pemba_pmm_status_map(
        pmm_record_create(group, const_cast<void*>(data), static_cast<std::int32_t>(length), record));
}

std::uint8_t wim_pemba_pmm_record_next(std::uint8_t group, std::uint16_t* record) {
    const std::uint8_t status = pmm_record_next(group, record);
    if (status == PMM_INDEX_RANGE) return 1;  // no further record: the end of the walk
    return wim_pemba_pmm_status_map(status);
}

std::uint8_t wim_pemba_pmm_max_records_get(std::uint8_t group, std::uint32_t* count) {
    if (!Given(count, "pNoOfRecs != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    std::uint16_t records = 0;
    const std::uint8_t status = pmm_group_max_records_get(group, &records);
    *count = records;
    return wim_pemba_pmm_status_map(status);
}

std::uint8_t wim_pemba_pmm_max_records_get16(std::uint8_t group, std::uint16_t* count) {
    if (!Given(count, "pSize != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    return wim_pemba_pmm_status_map(pmm_group_max_records_get(group, count));
}

std::uint8_t wim_pemba_pmm_record_size_get(std::uint8_t group, std::uint16_t record, std::uint32_t* size) {
    if (!Given(size, "pSize != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    return wim_pemba_pmm_status_map(pmm_record_size_get(group, record, size));
}

std::uint8_t wim_pemba_pmm_group_free_get(std::uint8_t group, std::uint32_t* size) {
    if (!Given(size, "pSize != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    return wim_pemba_pmm_status_map(pmm_group_free_get(group, size));
}

std::uint8_t wim_pemba_pmm_record_read(std::uint8_t group, std::uint16_t record, std::uint32_t offset,
                                       std::uint32_t length, void* target) {
    if (!Given(target, "pTarget != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    if (length > PMM_RECORD_MAX_LENGTH) return WIM_STATUS_RANGE;
    return wim_pemba_pmm_status_map(
        pmm_record_read(group, record, offset, static_cast<std::int32_t>(length), target));
}

std::uint8_t wim_pemba_pmm_record_delete(std::uint8_t group, std::uint16_t record) {
    return wim_pemba_pmm_status_map(pmm_record_delete(group, record));
}

std::uint8_t wim_pemba_pmm_record_write(std::uint8_t group, std::uint16_t record, const void* source,
                                        std::uint32_t length) {
    if (!Given(source, "pSource != ((void *)0)", __LINE__)) return WIM_STATUS_BAD_ARGUMENT;
    if (length > PMM_RECORD_MAX_LENGTH) return WIM_STATUS_NO_SPACE;
    // A host copy, which the manager leaves to us: records may hold secrets,
    // so it is zeroed before it goes.
    std::vector<std::uint8_t> copy(length ? length : 1);
    if (length) std::memcpy(copy.data(), source, length);
    const std::uint8_t status =
        wim_pemba_pmm_status_map(pmm_record_write(group, record, copy.data(), static_cast<std::int32_t>(length)));
    explicit_bzero(copy.data(), copy.size());
    return status;
}
