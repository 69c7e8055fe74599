// The supplementary services application's permanent record
// ss_appl_settings (PMM group 190, record 0, 259 bytes): the recent divert
// numbers of both lines, the no-reply delay, the last closed user group
// index and the divert flags. Every write rewrites the whole record.
#include <cstring>

#include "pmm.h"
#include "ss_appl.h"

namespace {
bool Inside(std::uint32_t offset, std::uint32_t length) {
    return offset <= SS_SETTINGS_SIZE && length <= SS_SETTINGS_SIZE - offset;
}
}  // namespace

bool ss_settings_write_field(std::uint32_t offset, const void* bytes, std::uint32_t length) {
    if (!Inside(offset, length) || (length && !bytes)) return false;
    std::uint8_t record[SS_SETTINGS_SIZE] = {};
    // A record that is not there yet (or shorter) reads as zeros.
    std::uint32_t size = 0;
    if (pmm_record_size_get(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, &size) == PMM_OK && size > 0) {
        const std::uint32_t take = size < SS_SETTINGS_SIZE ? size : SS_SETTINGS_SIZE;
        if (pmm_record_read(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, 0, static_cast<std::int32_t>(take), record) != PMM_OK)
            std::memset(record, 0, sizeof record);
    }
    if (length) std::memcpy(record + offset, bytes, length);
    return pmm_record_write(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, record, SS_SETTINGS_SIZE) == PMM_OK;
}

bool ss_settings_read_field(std::uint32_t offset, void* out, std::uint32_t length) {
    if (!Inside(offset, length) || !out) return false;
    std::uint32_t size = 0;
    if (pmm_record_size_get(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, &size) != PMM_OK || size < offset + length)
        return false;
    return pmm_record_read(SS_SETTINGS_GROUP, SS_SETTINGS_RECORD, offset, static_cast<std::int32_t>(length), out) ==
           PMM_OK;
}
