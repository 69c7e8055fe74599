// Stand-in for the record-set operations of the UI task's settings
// applications: each keeps its settings in a default-backed record set of
// permanent memory (pmm_defrec.h), entered in the data server's list
// (NvdServer.h) so that a restore of the settings resets it to its
// defaults. Deleted by the issue that builds the settings subsystem's
// record-set operations.
#pragma once

#include <cstddef>
#include <cstdint>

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
