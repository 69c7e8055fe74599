#include "SettingsRecordSets.h"

#include <cstring>

#include "NvdServer.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"

// ---- group 0x65: timed profile ----
namespace {

constexpr std::uint8_t kTimedDefault[UPF_TIMED_RECORD_SIZE] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
constexpr std::uint8_t kTimedUnused[UPF_TIMED_RECORD_SIZE] = {};
const pmm_defrec_default kTimedDefaults[UPF_TIMED_RECORDS] = {
    {kTimedDefault, UPF_TIMED_RECORD_SIZE}, {kTimedUnused, UPF_TIMED_RECORD_SIZE}, {kTimedUnused, UPF_TIMED_RECORD_SIZE}};

std::uint8_t TimedSetAccess(std::uint8_t kind, pmm_defrec_request* request);

constexpr std::uint16_t kUpfObject = 0x8F;
const pmm_defrec_set kTimedSet = {0x07, TimedSetAccess, kTimedDefaults, UPF_TIMED_RECORDS, PMM_DEFREC_NO_MARKER,
                                  UPF_TIMED_GROUP, 0, kUpfObject, 0, 0x07, {0, 0}};

// Writes `length` bytes at `offset` of a record of the set (a copy, which
// pmm_defrec_write takes); 0 on success.
std::uint8_t TimedWrite(std::uint32_t key, std::int32_t offset, std::uint16_t length, const void* data) {
    void* copy = os_block_alloc(length ? length : 1);
    if (!copy) return 1;
    if (length) std::memcpy(copy, data, length);
    return pmm_defrec_write(&kTimedSet, key, offset, length, copy) == PMM_OK ? 0 : 1;
}

// The data server's calls: its reset clears the group; reads and writes are
// checked against the record before anything is copied.
std::uint8_t TimedSetAccess(std::uint8_t kind, pmm_defrec_request* request) {
    if (kind == PMM_DEFREC_KIND_RESET) return PMM_DEFREC_RESET_BY_SERVER;
    if ((kind != PMM_DEFREC_KIND_WRITE && kind != PMM_DEFREC_KIND_READ) || !request) return 1;
    if (request->length && !request->data) return 1;
    if (static_cast<std::uint16_t>(request->key) >= UPF_TIMED_RECORDS) return 1;
    const std::uint32_t offset = request->offset < 0 ? 0 : static_cast<std::uint32_t>(request->offset);
    if (offset + request->length > UPF_TIMED_RECORD_SIZE) return 1;
    if (kind == PMM_DEFREC_KIND_WRITE)
        return TimedWrite(request->key, static_cast<std::int32_t>(offset), request->length, request->data);
    return pmm_defrec_read(&kTimedSet, request->key, static_cast<std::int32_t>(offset), request->length,
                           request->data) == PMM_OK
               ? 0
               : 1;
}

// In the data server's list from the start, as in a static list of the
// server's.
const bool g_timed_entered = (nvd_set_add(&kTimedSet), true);

}  // namespace

std::uint8_t upf_timed_record_access(std::uint8_t mode, UpfTimedRecordRequest* request) {
    if (!request) return 1;
    const bool valid = request->item == UPF_TIMED_ITEM && request->length == UPF_TIMED_RECORD_SIZE;
    if (mode == UPF_TIMED_READ) {
        if (!valid) {
            std::memset(request->data, 0, sizeof request->data);
            return 1;
        }
        return pmm_defrec_read(&kTimedSet, UPF_TIMED_ITEM, -1, UPF_TIMED_RECORD_SIZE, request->data) == PMM_OK ? 0
                                                                                                               : 1;
    }
    if (mode == UPF_TIMED_WRITE && valid) return TimedWrite(UPF_TIMED_ITEM, -1, UPF_TIMED_RECORD_SIZE, request->data);
    return 1;
}

const pmm_defrec_set* upf_timed_record_set() { return &kTimedSet; }
// ---- end of group 0x65 ----
