// Default-backed record sets of the settings applications.
#include "SettingsRecordSets.h"

#include <cstring>

#include "NvdServer.h"
#include "os_mem.h"
#include "pmm.h"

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
