// Stand-in: the settings applications' default-backed record sets (see
// SettingsRecordSets.h).
#include "SettingsRecordSets.h"

#include <cstring>

#include "NvdServer.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"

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
