// The message engine's permanent settings: the default-backed record set
// of group 0xE4 (record 0 the 8-byte MMS settings record, records 1 to 30
// the 364-byte records of the waiting MMS notifications), the store the
// engine reads and writes them through, and the set's access handler, by
// which the non-volatile data server reads and writes record 0 for other
// parties.
#pragma once

#include <cstdint>

struct pmm_defrec_set;
struct pmm_defrec_request;

constexpr std::uint8_t MMS_SETTINGS_GROUP = 0xE4;
constexpr std::uint32_t MMS_SETTINGS_RECORD_ID = 0xE40000;
constexpr std::uint16_t MMS_SETTINGS_RECORD_COUNT = 31;
constexpr std::uint32_t MMS_SETTINGS_RECORD_SIZE = 8;
constexpr std::uint32_t MMS_NOTIFICATION_RECORD_SIZE = 364;
// Record 0 as a fresh device reads it.
extern const std::uint8_t mms_settings_default_record[MMS_SETTINGS_RECORD_SIZE];

// The slot storage of the engine's records: each operation 1 on success,
// 0 on failure.
class SettingsStore {
public:
    virtual int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) = 0;
    virtual int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) = 0;
    virtual int remove(std::uint32_t record) = 0;

protected:
    ~SettingsStore() = default;
};

// Records 0 to 30 of group 0xE4; a record number above 30 has none.
class MmsSettingsStore final : public SettingsStore {
public:
    // The record's size: 8 for record 0, 364 for 1 to 30, 0 above.
    static std::uint32_t record_size(std::uint32_t record);

    // Fails above the record's size; a shorter write fills the rest of the
    // record with 0. A write of record 0 is announced as a change.
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override;
    // Fails below the record's size; copies the record (stored, or its
    // default) into the buffer.
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override;
    int remove(std::uint32_t record) override;
};

// The record set (constant; its defaults 02 01 01 00 01 00 00 00 and 364
// bytes of 0).
const pmm_defrec_set* mms_settings_set();

// The set's access handler (operation: 0 reset, 1 write, 2 read, others).
// Writes and reads of record 0 only, inside its 8 bytes; a write's values
// are checked on the record as it would be after the write.
std::uint8_t mms_settings_access(std::uint8_t operation, pmm_defrec_request* request);

// The value check of record 0's bytes 0 to 3: setting 1 at most 2, setting
// 2 at most 1, settings 3 and 4 0 or 1.
bool mms_settings_record_valid(const std::uint8_t* record);
