/*
 * Keeps the engine's settings and notification records as one default-backed set over the
 * permanent memory manager. There are two ways in: MmsSettingsStore works on whole records by
 * number, while mms_settings_access serves requests for byte ranges of record 0. Both go through
 * the constant kSet and so share its defaults. A write through the handler is merged into the
 * current record and checked as a whole before it is stored.
 */
#include "mms_settings_store.h"

#include <cstring>

#include "engine_trace.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"

// The first four bytes must pass mms_settings_record_valid, because access_write can merge a
// partial write onto them. One byte written at offset 3 then gives 2 1 1 and the new value.
const std::uint8_t mms_settings_default_record[MMS_SETTINGS_RECORD_SIZE] = {2, 1, 1, 0, 1, 0, 0, 0};

namespace {

// Shared as the default of each notification record, so a slot never written reads with entry id
// 0, which the notification store takes as empty.
constexpr std::uint8_t kZeros[MMS_NOTIFICATION_RECORD_SIZE] = {};

constexpr pmm_defrec_default D(std::uint32_t record) {
    return record == 0 ? pmm_defrec_default{mms_settings_default_record, MMS_SETTINGS_RECORD_SIZE}
                       : pmm_defrec_default{kZeros, MMS_NOTIFICATION_RECORD_SIZE};
}

// The position is the record number, so the order matters. A list that is too short could still
// compile and leave its last records without a proper default.
constexpr pmm_defrec_default kDefaults[MMS_SETTINGS_RECORD_COUNT] = {
    D(0),  D(1),  D(2),  D(3),  D(4),  D(5),  D(6),  D(7),  D(8),  D(9),  D(10),
    D(11), D(12), D(13), D(14), D(15), D(16), D(17), D(18), D(19), D(20), D(21),
    D(22), D(23), D(24), D(25), D(26), D(27), D(28), D(29), D(30),
};

const pmm_defrec_set kSet = {0,
                             mms_settings_access,
                             kDefaults,
                             MMS_SETTINGS_RECORD_COUNT,
                             PMM_DEFREC_NO_MARKER,
                             MMS_SETTINGS_GROUP,
                             0,
                             0,
                             0,
                             0,
                             {0, 0}};

}  // namespace

const pmm_defrec_set* mms_settings_set() { return &kSet; }

// Size 0 marks a number that has no record, and the methods below refuse it: 30 gives 364, 31
// gives 0.
std::uint32_t MmsSettingsStore::record_size(std::uint32_t record) {
    if (record == 0) return MMS_SETTINGS_RECORD_SIZE;
    return record < MMS_SETTINGS_RECORD_COUNT ? MMS_NOTIFICATION_RECORD_SIZE : 0;
}

int MmsSettingsStore::write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) {
    const std::uint32_t size = record_size(record);
    // Null data is accepted with length 0, which stores a record of zeros.
    if (size == 0 || length > size || (length > 0 && !data)) return 0;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!block) {
        engine_debug_printf("MMS SETTINGS STORE : no memory to write record %u\n", unsigned(record));
        return 0;
    }
    // The tail becomes 0, not the old or default values: 3 bytes written to record 0 leave its
    // bytes 3 to 7 at 0.
    std::memset(block, 0, size);
    if (length > 0) std::memcpy(block, data, length);
    // The block is handed over here and is neither used nor freed afterwards, whatever the result.
    const std::uint8_t st = pmm_defrec_write(&kSet, MMS_SETTINGS_RECORD_ID + record, -1,
                                             static_cast<std::int32_t>(size), block, nullptr, record == 0 ? 1 : 0);
    if (st != PMM_OK) engine_debug_printf("MMS SETTINGS STORE : record %u not written (%u)\n", unsigned(record), st);
    return st == PMM_OK ? 1 : 0;
}

int MmsSettingsStore::read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t size = record_size(record);
    if (size == 0 || length < size || !buffer) return 0;
    // Sized for the largest record. Reading here first leaves the caller's buffer untouched when
    // the read fails.
    std::uint8_t bytes[MMS_NOTIFICATION_RECORD_SIZE];
    const std::uint8_t st =
        pmm_defrec_read(&kSet, MMS_SETTINGS_RECORD_ID + record, -1, static_cast<std::int32_t>(size), bytes);
    if (st != PMM_OK) {
        engine_debug_printf("MMS SETTINGS STORE : record %u not read (%u)\n", unsigned(record), st);
        return 0;
    }
    // Copies the record's size, not length: a buffer of 400 bytes gets 364 and keeps the rest as
    // it was.
    std::memcpy(buffer, bytes, size);
    return 1;
}

int MmsSettingsStore::remove(std::uint32_t record) {
    // Refused before the key is formed, since a number above 30 would give a key outside the set.
    if (record_size(record) == 0) return 0;
    return pmm_defrec_delete(&kSet, MMS_SETTINGS_RECORD_ID + record) == PMM_OK ? 1 : 0;
}

bool mms_settings_record_valid(const std::uint8_t* record) {
    // The bytes are unsigned, so upper limits are enough. Bytes 4 to 7 may hold any value.
    return record[0] <= 2 && record[1] <= 1 && record[2] <= 1 && record[3] <= 1;
}

namespace {

// The range [from, from + length) of record 0 a request covers; false when
// it reaches past the record. Offset -1 is the record's start.
bool request_range(const pmm_defrec_request& request, std::uint32_t& from, std::uint32_t& length) {
    if (request.offset < -1) return false;
    from = request.offset < 0 ? 0 : static_cast<std::uint32_t>(request.offset);
    length = request.length;
    // Subtracting after the first test avoids wrapping. From 6, a length of 2 passes and 3 does
    // not; from 8, only length 0 passes.
    return from <= MMS_SETTINGS_RECORD_SIZE && length <= MMS_SETTINGS_RECORD_SIZE - from;
}

std::uint8_t access_write(pmm_defrec_request& request) {
    // A key other than record 0's is answered with 4 for a write and with 5 for a read.
    if (request.key != MMS_SETTINGS_RECORD_ID) return 4;
    std::uint32_t from = 0, length = 0;
    if (!request_range(request, from, length) || (length > 0 && !request.data)) {
        engine_debug_printf("MMS SETTINGS : write of %u bytes at %d outside the record, refused\n",
                            unsigned(request.length), int(request.offset));
        return 1;
    }
    // The record as the write leaves it: what it holds now, the data at
    // its offset.
    std::uint8_t image[MMS_SETTINGS_RECORD_SIZE];
    const std::uint8_t st = pmm_defrec_read(&kSet, 0, -1, MMS_SETTINGS_RECORD_SIZE, image);
    // This status is no failure here: the built-in default becomes the base of the merge.
    if (st == PMM_DEFREC_NO_DEFAULT)
        std::memcpy(image, mms_settings_default_record, sizeof image);
    else if (st != PMM_OK)
        return 1;
    if (length > 0) std::memcpy(image + from, request.data, length);
    // The merged record is judged, not the data alone. A byte of 3 is refused at offset 0, where
    // the limit is 2, but accepted at offset 5. A refusal leaves the stored record as it was.
    if (!mms_settings_record_valid(image)) {
        engine_debug_printf("MMS SETTINGS : write with values %u %u %u %u refused\n", image[0], image[1], image[2],
                            image[3]);
        return 1;
    }
    // Allocated only after the checks, so a refused write has nothing to release.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(MMS_SETTINGS_RECORD_SIZE));
    if (!block) return 1;
    std::memcpy(block, image, sizeof image);
    return pmm_defrec_write(&kSet, 0, -1, MMS_SETTINGS_RECORD_SIZE, block, nullptr, 1) == PMM_OK ? 0 : 1;
}

std::uint8_t access_read(pmm_defrec_request& request) {
    if (request.key != MMS_SETTINGS_RECORD_ID) return 5;
    std::uint32_t from = 0, length = 0;
    if (!request_range(request, from, length) || (length > 0 && !request.data)) {
        engine_debug_printf("MMS SETTINGS : read of %u bytes at %d outside the record, refused\n",
                            unsigned(request.length), int(request.offset));
        return 1;
    }
    const std::uint8_t st =
        pmm_defrec_read(&kSet, 0, static_cast<std::int32_t>(from), static_cast<std::int32_t>(length), request.data);
    if (st == PMM_OK) return 0;
    if (st == PMM_DEFREC_NO_DEFAULT) {
        // The default is shifted by the same offset as a stored record would be: offset 1 with
        // length 2 delivers 1 1.
        if (length > 0) std::memcpy(request.data, mms_settings_default_record + from, length);
        return 0;
    }
    return 1;
}

}  // namespace

// Result 0 means done. Operations 0, 3 and 4 get fixed codes without a look at the request, so a
// null request matters only to write and read, which answer 1.
std::uint8_t mms_settings_access(std::uint8_t operation, pmm_defrec_request* request) {
    switch (operation) {
        case 0:
            return 3;
        case 1:
            return request ? access_write(*request) : 1;
        case 2:
            return request ? access_read(*request) : 1;
        case 3:
            return 6;
        case 4:
            return 7;
        default:
            return 1;
    }
}
