#include "WimServer.h"

#include <string.h>

#include <cstring>
#include <vector>

#include "ProtocolServers.h"
#include "StandinServer.h"
#include "pmm.h"

namespace {
StandinServer g_wim;

std::uint8_t WimStatus(std::uint8_t pmm) {
    switch (pmm) {
        case PMM_OK: return WIM_STATUS_OK;
        case PMM_NO_SPACE: return WIM_STATUS_NO_SPACE;
        case PMM_INDEX_RANGE: return WIM_STATUS_BAD_INDEX;
        default: return WIM_STATUS_FAILED;
    }
}
}  // namespace

void wim_server_create(std::uint16_t object) { standin_server_create(&g_wim, object, 0x71, nullptr); }

std::uint8_t wim_pemba_pmm_record_write(std::uint8_t group, std::uint16_t record, const void* source,
                                        std::uint32_t length) {
    if (!source && length) return WIM_STATUS_FAILED;
    if (length > PMM_RECORD_MAX_LENGTH) return WIM_STATUS_NO_SPACE;
    // A host copy, which the manager leaves to us: records may hold secrets,
    // so it is zeroed before it goes.
    std::vector<std::uint8_t> copy(length ? length : 1);
    if (length) std::memcpy(copy.data(), source, length);
    const std::uint8_t status =
        WimStatus(pmm_record_write(group, record, copy.data(), static_cast<std::int32_t>(length)));
    explicit_bzero(copy.data(), copy.size());
    return status;
}

std::uint8_t wim_pemba_pmm_record_delete(std::uint8_t group, std::uint16_t record) {
    return WimStatus(pmm_record_delete(group, record));
}
