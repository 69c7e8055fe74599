// The calendar's messages to the time server (resource 0x19) and the reading
// of its replies and indications, shared by the calendar server and the
// time management applications so that a reply is read the same way
// everywhere.
//
// A time-server message: {transaction, message id, status or parameter,
// sub-block count, sub-blocks}; each sub-block starts with its type byte and
// its length byte (the whole sub-block's length). The date-time sub-block
// is 12 bytes: {1, 12, clock, kind, big-endian year, month, day, hour,
// minute, second, 0}; its kind says which parts are meant (1 and 4 time
// only, 2 date only, 3 and 5 date and time).
//
// The replies come from another server: every walk over sub-blocks ends at
// the end of the bytes it was given and at a length byte below 2, and every
// reader takes a missing message (null).
#pragma once

#include <cstdint>

#include "time_lib.h"
#include "time_msg.h"

// The time server's ids, status values, sub-block types, clock bytes
// (TIME_KIND_CURRENT in its date-and-time reply, TIME_KIND_REMINDER in the
// calendar's alarms) and kinds (TIME_FMT_*) are its own (time_msg.h).
//
// The status of a reading that found no usable reply (TIME_OK when it did).
constexpr std::uint8_t CLDR_TIME_STATUS_NONE = 10;
// The date-time sub-block's size.
constexpr std::uint8_t CLDR_SB_DATETIME_SIZE = 12;
// The payload every request is allocated with (their content is shorter).
constexpr std::uint16_t CLDR_TIME_REQ_SIZE = 20;
// The offset of the first sub-block in a time-server message.
constexpr std::uint32_t CLDR_TIME_SB_FIRST = 4;

// ---- Sub-blocks ----

// Writes a date-time sub-block (12 bytes) at `dest`; with kind 1 the date
// part is written as zeros.
void cldr_sb_datetime_put(std::uint8_t* dest, const time_date* date, const time_of_day* time, std::uint8_t clock,
                          std::uint8_t kind);

// The date (big-endian year, month, day) and the time (hour, minute,
// second) of a date-time sub-block as they stand, unchecked; the caller
// makes sure that its 11 bytes up to the second may be read.
void cldr_sb_datetime_fields(const std::uint8_t* sb, time_date* date, time_of_day* time);

// For a date-time sub-block: its date and time; a time that fails the time
// check is returned as 255, 255, 255 and a date that fails the date check
// as {0xFFFF, 255, 255}. The result is the kind byte, or 6 when the
// sub-block is not a date-time sub-block (type 1, 12 bytes or more), when
// neither part is valid, or for none.
std::uint8_t cldr_sb_datetime_get(const std::uint8_t* sb, time_of_day* time, time_date* date);

// The walks over `count` sub-blocks from `first`, of which `available`
// bytes may be read. A sub-block whose header or length runs past the
// available bytes, or whose length byte is below 2, ends the walk: neither
// it nor any after it is found or counted.
//
// The walk itself, one sub-block per call: the next sub-block inside, or
// null at the walk's end.
struct CldrSbWalk {
    const std::uint8_t* at;
    std::uint32_t left;  // bytes from `at` on
    std::uint8_t count;  // sub-blocks still to walk
};
CldrSbWalk cldr_sb_walk_start(const std::uint8_t* first, std::uint8_t count, std::uint32_t available);
const std::uint8_t* cldr_sb_walk_next(CldrSbWalk* walk);

// The first sub-block of that type, or null.
const std::uint8_t* cldr_sb_find(const std::uint8_t* first, std::uint8_t count, std::uint8_t type,
                                 std::uint32_t available);
// The sum of the length bytes of the sub-blocks walked.
std::uint32_t cldr_sb_total_length(const std::uint8_t* first, std::uint8_t count, std::uint32_t available);
// The big-endian 16-bit value at bytes 6 and 7 of the first setting
// sub-block (type 5, 8 bytes or more) whose byte 2 is `selector`; 0xFFFF
// when there is none.
std::uint16_t cldr_sb_u16_find(const std::uint8_t* first, std::uint8_t count, std::uint8_t selector,
                               std::uint32_t available);

// ---- Requests (all to resource 0x19, transaction 1, 20-byte payload) ----
// Each returns the new KMF message (payload pointer); the caller sends it
// and no longer owns it.

// The date-and-time read {1, 0x0A, 0, 0}.
std::uint8_t* cldr_kmf_time_get_req_pack();
// The class registration {1, 0x0C, class bits, operation}: operation 1
// registers, 2 unregisters, 3 resets all counters.
std::uint8_t* cldr_kmf_time_class_req_pack(std::uint8_t class_bits, std::uint8_t operation);
// The alarm set {1, 0x11, 0, 1, date-time sub-block of clock 5 and kind 3}
// and the alarm clear {1, 0x1B, 0, 1, the same} of the moment `secs`
// (seconds since 2002-01-01 00:00:00).
std::uint8_t* cldr_kmf_alarm_set_req_pack(std::uint32_t secs);
std::uint8_t* cldr_kmf_alarm_clear_req_pack(std::uint32_t secs);
// The four header bytes of a request at `out`: transaction 1, the id and
// the two bytes.
void cldr_time_req_head_put(std::uint8_t* out, std::uint8_t id, std::uint8_t b2, std::uint8_t b3);

// ---- Reading replies and indications (KMF messages, payload pointers) ----

// The copy of a message's sub-blocks. The caller allocates the holder as a
// memory block; cldr_kmf_data_free frees it with its copy.
struct CldrKmfData {
    std::uint8_t status;  // byte 2; 10 for a message too short or none
    std::uint8_t count;   // byte 3
    std::uint32_t length; // bytes of the copy: the walked sub-blocks' lengths
    std::uint8_t* blocks; // the copy, null when empty
};
// Fills the holder from the message (any holder content is overwritten).
void cldr_kmf_data_unpack(const std::uint8_t* msg, CldrKmfData* holder);
// Frees the copy and the holder and clears the reference; nothing for none.
void cldr_kmf_data_free(CldrKmfData** holder);

// The parsed date-and-time reply 0x0B.
struct CldrDateTimeReading {
    std::uint8_t status;  // 1 valid, 10 not
    std::uint8_t kind;    // the sub-block's kind; 6 when nothing usable
    time_date date;
    time_of_day time;
};
// Status 10 and kind 6 unless the status byte is 1 and the first date-time
// sub-block has clock 1 and reads with a result other than 6; then status
// 1, the kind, the date when the kind is 2, 3 or 5 and the time when it is
// 1, 3, 4 or 5. A part not meant is left as it was.
void cldr_datetime_reply_read(const std::uint8_t* msg, CldrDateTimeReading* reading);
// The message's status byte; 10 for none.
std::uint8_t cldr_reply_status_get(const std::uint8_t* msg);
// The moment of the first date-time sub-block of an alarm-expired
// indication (0x18) as seconds when its kind is 3 and both parts are
// valid; 0 otherwise. Written to `secs` (when given) and returned.
std::uint32_t cldr_alarm_time_get(const std::uint8_t* msg, std::uint32_t* secs);
// The alarm clear reply 0x1C: status 1 when byte 2 is 1; otherwise, when a
// date-time sub-block of kind 3 is present, the status byte and that moment
// (as cldr_alarm_time_get reads it); else 10. Seconds 0 but in the middle
// case. For none, status 10 and 0 seconds.
void cldr_alarm_clear_reply_read(const std::uint8_t* msg, std::uint8_t* status, std::uint32_t* secs);
