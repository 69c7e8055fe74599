/*
 * Serves one small settings record through a callback that hands reset, write and read to the
 * default-backed record store.
 */
#include "flashlight_settings.h"

#include <cstring>

#include "os_mem.h"
#include "pmm.h"

namespace {
constexpr std::uint8_t kDefault[FLASHLIGHT_RECORD_SIZE] = {};
constexpr pmm_defrec_default kDefaults[1] = {{kDefault, FLASHLIGHT_RECORD_SIZE}};
}  // namespace

const pmm_defrec_set flashlight_settings_set = {
    0, flashlight_settings_callback, kDefaults, 1, PMM_DEFREC_NO_MARKER, FLASHLIGHT_GROUP, 0, 0, 0, 0, {0, 0}};

std::uint8_t flashlight_settings_callback(std::uint8_t type, pmm_defrec_request* request) {
    switch (type) {
    case 0:
        // Reset does not look at the request, so a null one is refused only by write and read.
        return pmm_defrec_reset(&flashlight_settings_set) != PMM_OK ? 1 : 0;
    case 1: {
        if (!request || !request->data) return 1;
        // A write takes ten bytes whatever request->length says, so the caller must supply at
        // least that many. The store is handed this copy, not the caller's buffer.
        void* block = os_block_alloc(FLASHLIGHT_RECORD_SIZE);
        if (!block) return 1;
        std::memcpy(block, request->data, FLASHLIGHT_RECORD_SIZE);
        return pmm_defrec_write(&flashlight_settings_set, request->key, -1, FLASHLIGHT_RECORD_SIZE, block, nullptr, 1) !=
                       PMM_OK
                   ? 1
                   : 0;
    }
    case 2:
        if (!request || !request->data) return 1;
        // Here the caller's own length is passed on.
        return pmm_defrec_read(&flashlight_settings_set, request->key, -1, request->length, request->data) != PMM_OK
                   ? 1
                   : 0;
    case 3:
        return 6;
    case 4:
        return 7;
    default:
        return 1;
    }
}
