// The stored form of a short message: a decoded TPDU in a record of fixed
// positions (SmsTpduRecord, the 255-byte SIM image of a message record), its
// conversion into one header sub-block with its nested sub-blocks and back,
// and the finders of nested sub-blocks.
//
// Header sub-blocks (ids 0 to 5 = the TPDU kind): [0] kind, [1] length of
// the header and its nested sub-blocks; every length is padded to a
// multiple of 4. Address sub-blocks 0x82 ([2] 1 the TP address, 2 the
// service centre address; [3] field length; the field from [4]); user and
// command data 0x80 ([2] octets, [3] TP-UDL, data from [4]); validity 0x08
// ([2] its length, the period from [3]).
//
// The readers take the number of bytes they may read beside the header and
// read nothing past it; copies into the record stop at its fields (140
// bytes of user data, 12-byte addresses, 7-byte validity periods).
//
// Plain functions that run in the caller's task; blocks handed out are new
// phone memory blocks freed with sms_buf_free (sms_msg.h).
#pragma once

#include <cstddef>
#include <cstdint>

// TPDU kinds, also the ids of the header sub-blocks.
constexpr std::uint8_t SMS_TPDU_DELIVER = 0;
constexpr std::uint8_t SMS_TPDU_STATUS_REPORT = 1;
constexpr std::uint8_t SMS_TPDU_SUBMIT = 2;
constexpr std::uint8_t SMS_TPDU_COMMAND = 3;
constexpr std::uint8_t SMS_TPDU_RAW_MT = 4;  // a received TPDU of a type the phone does not decode
constexpr std::uint8_t SMS_TPDU_RAW_MO = 5;  // an own TPDU of such a type
constexpr std::uint8_t SMS_TPDU_KIND_MAX = SMS_TPDU_RAW_MO;

// Field sizes of the record.
constexpr std::size_t SMS_TPDU_ADDRESS_SIZE = 12;      // an address field in TPDU form
constexpr std::size_t SMS_TPDU_TIMESTAMP_SIZE = 7;     // swapped-BCD semi-octets
constexpr std::size_t SMS_TPDU_USER_DATA_SIZE = 140;   // user data, header included
constexpr std::size_t SMS_TPDU_PI_SIZE = 10;           // parameter indicator bytes
constexpr std::size_t SMS_TPDU_RECORD_SIZE = 255;
constexpr std::size_t SMS_TPDU_RECORD_USED = 201;      // the bytes this codec reads and writes
constexpr std::uint8_t SMS_TPDU_PI_ABSENT = 0xF0;      // [22] of a report without parameter indicator

struct SmsTpduDeliver {                          // from [17]
    std::uint8_t pid;                            // [17]
    std::uint8_t dcs;                            // [18]
    std::uint8_t udl;                            // [19] TP-UDL
    std::uint8_t originator[SMS_TPDU_ADDRESS_SIZE];  // [20..31]
    std::uint8_t scts[SMS_TPDU_TIMESTAMP_SIZE];      // [32..38]
    std::uint8_t user_data[SMS_TPDU_USER_DATA_SIZE];  // [39..178]
};
struct SmsTpduStatusReport {                     // from [17]
    std::uint8_t message_reference;              // [17]
    std::uint8_t status;                         // [18] TP-Status
    std::uint8_t pid;                            // [19]
    std::uint8_t dcs;                            // [20]
    std::uint8_t udl;                            // [21]
    std::uint8_t parameter_indicator[SMS_TPDU_PI_SIZE];  // [22..31], 0xF0 in [22] when absent
    std::uint8_t user_data[143];                 // [32..174]; at most 140 are written
    std::uint8_t recipient[SMS_TPDU_ADDRESS_SIZE];   // [175..186]
    std::uint8_t scts[SMS_TPDU_TIMESTAMP_SIZE];      // [187..193]
    std::uint8_t discharge_time[SMS_TPDU_TIMESTAMP_SIZE];  // [194..200]
};
struct SmsTpduSubmit {                           // from [17]
    std::uint8_t message_reference;              // [17]
    std::uint8_t pid;                            // [18]
    std::uint8_t dcs;                            // [19]
    std::uint8_t udl;                            // [20]
    std::uint8_t destination[SMS_TPDU_ADDRESS_SIZE];  // [21..32]
    std::uint8_t validity[SMS_TPDU_TIMESTAMP_SIZE];   // [33..39], 1 or 7 bytes by the first octet
    std::uint8_t user_data[SMS_TPDU_USER_DATA_SIZE];  // [40..179]
};
struct SmsTpduCommand {                          // from [17]
    std::uint8_t message_reference;              // [17]
    std::uint8_t pid;                            // [18]
    std::uint8_t command_type;                   // [19]
    std::uint8_t message_number;                 // [20]
    std::uint8_t data_length;                    // [21] TP-CDL
    std::uint8_t destination[SMS_TPDU_ADDRESS_SIZE];  // [22..33]
    std::uint8_t data[SMS_TPDU_RECORD_USED - 34];     // [34..200]
};
struct SmsTpduRawMt {                            // from [17]
    std::uint8_t data_length;                    // [17]
    std::uint8_t data[SMS_TPDU_RECORD_USED - 18];  // [18..200]
};
struct SmsTpduRawMo {                            // from [17]
    std::uint8_t carried;                        // [17] a byte carried with the header
    std::uint8_t data_length;                    // [18]
    std::uint8_t data[SMS_TPDU_RECORD_USED - 19];  // [19..200]
};

struct SmsTpduRecord {
    std::uint8_t sim_status;     // [0] the storage classes'
    std::uint8_t kind;           // [1] SMS_TPDU_*
    std::uint8_t unused;         // [2]
    std::uint8_t record_number;  // [3] the storage classes'
    std::uint8_t sc_address[SMS_TPDU_ADDRESS_SIZE];  // [4..15] {octets that follow, type, digits}
    std::uint8_t first_octet;    // [16]
    union {
        SmsTpduDeliver deliver;
        SmsTpduStatusReport report;
        SmsTpduSubmit submit;
        SmsTpduCommand command;
        SmsTpduRawMt raw_mt;
        SmsTpduRawMo raw_mo;
        std::uint8_t bytes[SMS_TPDU_RECORD_USED - 17];
    } u;
    std::uint8_t rest[SMS_TPDU_RECORD_SIZE - SMS_TPDU_RECORD_USED];  // [201..254] the SIM image's rest
};
static_assert(sizeof(SmsTpduRecord) == SMS_TPDU_RECORD_SIZE);
static_assert(offsetof(SmsTpduRecord, u) == 17);
static_assert(offsetof(SmsTpduRecord, u) + offsetof(SmsTpduDeliver, user_data) == 39);
static_assert(offsetof(SmsTpduRecord, u) + offsetof(SmsTpduStatusReport, recipient) == 175);
static_assert(offsetof(SmsTpduRecord, u) + offsetof(SmsTpduStatusReport, discharge_time) == 194);
static_assert(offsetof(SmsTpduRecord, u) + offsetof(SmsTpduSubmit, user_data) == 40);
static_assert(offsetof(SmsTpduRecord, u) + offsetof(SmsTpduCommand, data) == 34);
static_assert(offsetof(SmsTpduRecord, rest) == SMS_TPDU_RECORD_USED);

// ---- Record and header sub-block ----

// A new block holding the header sub-block of the record's kind with its
// nested sub-blocks; null for a kind above 5. Owned by the caller.
std::uint8_t* sms_tpdu_to_subblock(const SmsTpduRecord* record);
// Fills the record from a header sub-block of kind 0 to 5 within the
// `length` bytes at `header` (the kind byte [1] is written for kinds 0 to
// 3; [0], [2] and [3] are never touched; the rest of the used bytes is
// cleared first). False, with the record unchanged, for another kind or a
// header that does not fit in `length`.
bool sms_tpdu_from_subblock(SmsTpduRecord* record, const std::uint8_t* header, std::uint32_t length);

// ---- Element builders (a new block or null) ----
// 0x82 type 1 from a TP address field {digits, type, semi-octets}.
std::uint8_t* sms_sb_tp_address(const std::uint8_t* field);
// 0x82 type 2 from a service centre field {octets that follow, type,
// semi-octets}; an empty field still gives a sub-block of one field byte.
std::uint8_t* sms_sb_sc_address(const std::uint8_t* field);
// 0x80 of the octets UDL tells for `dcs` (at most 140); null for UDL 0.
std::uint8_t* sms_sb_user_data(const std::uint8_t* ud, std::uint8_t dcs, std::uint8_t udl);
// 0x80 of `length` raw bytes ([3] 0); null for length 0.
std::uint8_t* sms_sb_raw_data(const std::uint8_t* data, std::uint8_t length);
// 0x08 of the validity period in the format of bits 3-4 of `first_octet`
// (relative 1 byte, enhanced and absolute 7); null for none.
std::uint8_t* sms_sb_validity(std::uint8_t first_octet, const std::uint8_t* vp);

// ---- Finders ----
// Every finder returns a sub-block that lies whole within the header and
// within `length` (so its [1] may be trusted), or null.

// The first nested sub-block with `id` (for 0x82 also with address type
// `type`) of a header of kind 0 to 5.
const std::uint8_t* sms_sb_find_nested(const std::uint8_t* header, std::uint32_t length, std::uint8_t id,
                                       std::uint8_t type);
// The inner sub-block with `id` of a picture wrapper 0xA0 (stepping over
// 0xA1 by its 16-bit length, over others by [1]); null when `wrapper` is no
// wrapper or holds none.
const std::uint8_t* sms_sb_find_in_wrapper(const std::uint8_t* wrapper, std::uint32_t length, std::uint8_t id);
// n rounded up to a multiple of 4, as a byte.
std::uint8_t sms_sb_round4(std::uint32_t n);

// Per kind; null when the header is of another kind.
const std::uint8_t* sms_sb_deliver_originator(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_deliver_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_deliver_user_data(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_report_recipient(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_report_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_report_parameter_indicator(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_report_coding(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_submit_destination(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_submit_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_submit_user_data(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_submit_validity(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_submit_timestamp(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_command_destination(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_command_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_command_data(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_raw_mt_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_raw_mt_data(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_raw_mo_sc_address(const std::uint8_t* header, std::uint32_t length);
const std::uint8_t* sms_sb_raw_mo_data(const std::uint8_t* header, std::uint32_t length);
