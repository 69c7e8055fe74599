// Default-backed record sets of the settings applications.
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

// ---- group 0xCB: the keyguard's settings ----
namespace {

constexpr std::uint8_t kKeyguardOff[1] = {0};
constexpr std::uint8_t kKeyguardAutoOff[1] = {0};
constexpr std::uint8_t kKeyguardDelay[KEYGUARD_DELAY_BYTES] = {'0', '1', '0', '0'};
constexpr pmm_defrec_default kKeyguardDefaults[KEYGUARD_SETTINGS_RECORDS] = {
    {kKeyguardOff, 1}, {kKeyguardAutoOff, 1}, {kKeyguardDelay, KEYGUARD_DELAY_BYTES}};

const pmm_defrec_set kKeyguardSet = {0,
                                     keyguard_settings_access,
                                     kKeyguardDefaults,
                                     KEYGUARD_SETTINGS_RECORDS,
                                     PMM_DEFREC_NO_MARKER,
                                     KEYGUARD_SETTINGS_GROUP,
                                     0,
                                     0,
                                     0,
                                     0,
                                     {0, 0}};

// The record's size, 0 for a key outside the set.
std::uint32_t KeyguardRecordSize(std::uint32_t key) {
    if ((key >> 16 & 0xFF) != KEYGUARD_SETTINGS_GROUP) return 0;
    const std::uint16_t record = static_cast<std::uint16_t>(key);
    return record < KEYGUARD_SETTINGS_RECORDS ? kKeyguardDefaults[record].size : 0;
}

const bool g_keyguard_entered = (nvd_set_add(&kKeyguardSet), true);

}  // namespace

std::uint8_t keyguard_settings_access(std::uint8_t kind, pmm_defrec_request* request) {
    if (kind == PMM_DEFREC_KIND_RESET) return PMM_DEFREC_RESET_BY_SERVER;
    if (!request || !request->data) return 1;
    const std::uint32_t size = KeyguardRecordSize(request->key);
    if (size == 0 || request->length != size) return 1;
    if (kind == PMM_DEFREC_KIND_READ)
        return pmm_defrec_read(&kKeyguardSet, request->key, -1, static_cast<std::int32_t>(size), request->data) ==
                       PMM_OK
                   ? 0
                   : 1;
    if (kind != PMM_DEFREC_KIND_WRITE) return 1;
    // The write takes its buffer.
    void* copy = os_block_alloc(size);
    if (!copy) return 1;
    std::memcpy(copy, request->data, size);
    return pmm_defrec_write(&kKeyguardSet, request->key, -1, static_cast<std::int32_t>(size), copy) == PMM_OK ? 0 : 1;
}

const pmm_defrec_set* keyguard_settings_set() { return &kKeyguardSet; }
// ---- end of group 0xCB ----
// ---- group 0xD5: the screen saver's settings ----
const std::uint8_t scrsaver_settings_default[SCRSAVER_RECORD_BYTES] = {
    0, 0, 0, 0,     // no image
    1,              // on
    0,              // second time-out off
    0x10, 0x78,     // second code: 2 minutes
    0, 0, 0, 0,     // second value
    0x01, 0x2C,     // second seconds 300
    3,              // second kind
    0,              // time-out active (taken as 1 when read)
    0x10, 0x78,     // time-out code: 2 minutes
    0x01, 0x2C};    // user seconds 300

namespace {

const std::uint8_t kScrsaverDefaultImage[SCRSAVER_DEFAULT_IMAGE_BYTES] = {0, 0, 0, 0};
const pmm_defrec_default kScrsaverDefaults[2] = {{scrsaver_settings_default, SCRSAVER_RECORD_BYTES},
                                                 {kScrsaverDefaultImage, SCRSAVER_DEFAULT_IMAGE_BYTES}};
extern const pmm_defrec_set g_scrsaver_set;

// The NVD server's reads and writes for other parties; its reset clears
// the group, after which both records read their defaults again.
std::uint8_t ScrsaverAccess(std::uint8_t kind, pmm_defrec_request* r) {
    switch (kind) {
        case PMM_DEFREC_KIND_RESET: return PMM_DEFREC_RESET_BY_SERVER;
        case PMM_DEFREC_KIND_WRITE: {
            if (!r || (r->length && !r->data)) return 1;
            void* copy = os_block_alloc(r->length ? r->length : 1);
            if (!copy) return 1;
            if (r->length) std::memcpy(copy, r->data, r->length);
            return pmm_defrec_write(&g_scrsaver_set, r->key, r->offset, r->length, copy) == PMM_OK ? 0 : 1;
        }
        case PMM_DEFREC_KIND_READ:
            if (!r || !r->data) return 1;
            return pmm_defrec_read(&g_scrsaver_set, r->key, r->offset, r->length, r->data) == PMM_OK ? 0 : 1;
        default: return 1;
    }
}

const pmm_defrec_set g_scrsaver_set = {0x07, ScrsaverAccess, kScrsaverDefaults, 2, PMM_DEFREC_NO_MARKER,
                                       SCRSAVER_SETTINGS_GROUP, 0, 0x8C, 0, 0x07, {0, 0}};

const bool g_scrsaver_entered = [] {
    nvd_set_add(&g_scrsaver_set);
    return true;
}();

}  // namespace

const pmm_defrec_set* scrsaver_settings_set() { return &g_scrsaver_set; }
// ---- end of group 0xD5 ----
