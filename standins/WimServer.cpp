#include "WimServer.h"

#include <cstring>

#include "ProtocolServers.h"
#include "StandinServer.h"
#include "os_mem.h"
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
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
    if (!copy) return WIM_STATUS_NO_SPACE;
    if (length) std::memcpy(copy, source, length);
    return WimStatus(pmm_record_write(group, record, copy, static_cast<std::int32_t>(length)));
}

std::uint8_t wim_pemba_pmm_record_delete(std::uint8_t group, std::uint16_t record) {
    return WimStatus(pmm_record_delete(group, record));
}
