/*
 * Decodes the input into requests for mms_settings_access and compares record 0 before and after
 * each one. The record must stay valid, and only a successful write may change it. A successful
 * read or write must agree with the record over the range it covered. The requests share one
 * group, so each starts from what the earlier ones left.
 */
#include "settings_access_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mms_settings_store.h"
#include "pmm.h"
#include "pmm_defrec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads through MmsSettingsStore, which also answers when nothing is stored. If a record is
// stored, it must have the full settings size.
std::vector<std::uint8_t> Record0() {
    MmsSettingsStore store;
    std::vector<std::uint8_t> record(MMS_SETTINGS_RECORD_SIZE);
    Check(store.read(0, record.data(), MMS_SETTINGS_RECORD_SIZE) == 1);
    std::uint32_t stored = 0;
    if (pmm_record_size_get(MMS_SETTINGS_GROUP, 0, &stored) == PMM_OK) Check(stored == MMS_SETTINGS_RECORD_SIZE);
    return record;
}

}  // namespace

int settings_access_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Drops what an earlier input stored, so that a failure can be replayed from its own input.
    pmm_group_clear(MMS_SETTINGS_GROUP);
    std::size_t at = 0;
    while (at + 5 <= size) {
        // Values 5 to 7 reach the handler's default branch.
        const std::uint8_t operation = data[at] & 7;
        static const std::uint32_t kKeys[] = {MMS_SETTINGS_RECORD_ID, MMS_SETTINGS_RECORD_ID + 1,
                                              MMS_SETTINGS_RECORD_ID + 31, 0x00DA0000};
        const std::uint32_t key = kKeys[data[at + 1] & 3];
        const std::uint16_t offset = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
        const std::uint8_t n = data[at + 4];
        at += 5;
        const std::size_t length = n <= size - at ? n : size - at;
        // Exactly the request's bytes: a read or write past them is caught.
        std::vector<std::uint8_t> bytes(data + at, data + at + length);
        at += length;
        const std::vector<std::uint8_t> before = Record0();
        pmm_defrec_request request{key, 0, static_cast<std::uint16_t>(length),
                                   offset == 0xFFFF ? -1 : static_cast<std::int32_t>(offset),
                                   bytes.empty() ? nullptr : bytes.data()};
        const std::uint8_t result = mms_settings_access(operation, &request);
        const std::vector<std::uint8_t> after = Record0();
        Check(mms_settings_record_valid(after.data()));
        if (operation != 1 || result != 0) Check(after == before);
        if (operation == 2 && result == 0) {
            const std::uint32_t from = request.offset < 0 ? 0 : static_cast<std::uint32_t>(request.offset);
            Check(from + length <= MMS_SETTINGS_RECORD_SIZE);
            // After a read, bytes holds what the handler delivered. With length 0 its pointer may
            // be null, so the compare is skipped.
            Check(length == 0 || std::memcmp(bytes.data(), after.data() + from, length) == 0);
        }
        if (operation == 1 && result == 0) {
            const std::uint32_t from = request.offset < 0 ? 0 : static_cast<std::uint32_t>(request.offset);
            // at has already moved past the data, so at - length is its start. The raw input is
            // compared because the handler had a writable pointer to bytes.
            Check(length == 0 || std::memcmp(after.data() + from, data + at - length, length) == 0);
        }
    }
    return 0;
}
