// Stand-in for the record-set operations of the UI task's settings
// applications: each keeps its settings in a default-backed record set of
// permanent memory (pmm_defrec.h), entered in the data server's list
// (NvdServer.h) so that a restore of the settings resets it to its
// defaults. Deleted by the issue that builds the settings subsystem's
// record-set operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pmm_defrec.h"

struct pmm_defrec_set;

// ---- group 0x65: timed profile ----
// The user profiles application's timed-profile record: record 0 of three,
// 10 bytes {u16 year (host byte order), month, day, hour, minute, second of
// the expiry, previous profile, activation mode, one byte not used}. Never
// written it reads year 0, month 0, day 0, 00:00:00, previous profile 1,
// mode 1 (normal), 0.
constexpr std::uint8_t UPF_TIMED_GROUP = 0x65;
constexpr std::uint16_t UPF_TIMED_RECORDS = 3;
constexpr std::uint32_t UPF_TIMED_ITEM = 0x00650000;  // group << 16 | record 0
constexpr std::uint16_t UPF_TIMED_RECORD_SIZE = 10;
constexpr std::uint8_t UPF_TIMED_WRITE = 1, UPF_TIMED_READ = 2;

// The access request: the record's item id, its length at byte 6, its
// bytes from byte 12.
struct UpfTimedRecordRequest {
    std::uint32_t item;
    std::uint16_t reserved0;
    std::uint16_t length;
    std::uint32_t reserved1;
    std::uint8_t data[UPF_TIMED_RECORD_SIZE];
};
static_assert(offsetof(UpfTimedRecordRequest, length) == 6);
static_assert(offsetof(UpfTimedRecordRequest, data) == 12);

// Mode UPF_TIMED_READ reads record 0 into the request's data, mode
// UPF_TIMED_WRITE writes it from there. 0 on success; non-zero (and a read's
// data zeroed) for another mode, no request, an item other than
// UPF_TIMED_ITEM, a length other than UPF_TIMED_RECORD_SIZE or a storage
// failure.
std::uint8_t upf_timed_record_access(std::uint8_t mode, UpfTimedRecordRequest* request);
// The record set (in the data server's list from the start).
const pmm_defrec_set* upf_timed_record_set();
// ---- end of group 0x65 ----

// ---- group 0xCB: the keyguard's settings ----
// Record 0: 1 byte, 1 while the keypad is locked (default 0); record 1:
// 1 byte, the automatic keyguard on (1) or off (0, default); record 2: 4
// bytes, the automatic delay as decimal ASCII digits, minutes then seconds
// (default "0100").
constexpr std::uint8_t KEYGUARD_SETTINGS_GROUP = 0xCB;
constexpr std::uint32_t KEYGUARD_SETTINGS_ITEM = 0xCB0000;
constexpr std::uint16_t KEYGUARD_SETTINGS_RECORDS = 3;
constexpr std::uint16_t KEYGUARD_RECORD_ACTIVE = 0, KEYGUARD_RECORD_AUTO = 1, KEYGUARD_RECORD_DELAY = 2;
constexpr std::uint16_t KEYGUARD_DELAY_BYTES = 4;
// 0 on success; a read or write must name a record of the set with its
// exact size; reset (kind 0) answers PMM_DEFREC_RESET_BY_SERVER.
std::uint8_t keyguard_settings_access(std::uint8_t kind, pmm_defrec_request* request);
const pmm_defrec_set* keyguard_settings_set();
// ---- end of group 0xCB ----

// ---- group 0xD5: the screen saver's settings ----
// Record 0 (20 bytes, multi-byte fields big-endian): the image file id,
// on, second time-out on, second code, second value, second seconds,
// second kind, time-out active, time-out code, user seconds. Record 1 (4
// bytes): the default image file id. Item ids 0xD50000 + record.
constexpr std::uint8_t SCRSAVER_SETTINGS_GROUP = 0xD5;
constexpr std::uint32_t SCRSAVER_SETTINGS_ITEM = 0x00D50000;
constexpr std::uint32_t SCRSAVER_RECORD_BYTES = 20;
constexpr std::uint32_t SCRSAVER_DEFAULT_IMAGE_BYTES = 4;
const pmm_defrec_set* scrsaver_settings_set();
// The defaults of record 0 as stored.
extern const std::uint8_t scrsaver_settings_default[SCRSAVER_RECORD_BYTES];
// ---- end of group 0xD5 ----
