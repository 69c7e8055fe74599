// The vCalendar store's helpers between its three parties: the calendar
// server (resource 0x13) that keeps the notes, the calendar applications
// that speak the versit note messages of resource 0x5D, and the time server
// (resource 0x19) with the current date and time and the time zone.
//
//   - conversions of a VcalEntry from and to the calendar server's notes and
//     the versit note messages;
//   - the calendar and time requests the store sends, and the readers of
//     their replies (replies are outside input: a malformed one is logged
//     and refused, never read past its end);
//   - the status replies to the applications;
//   - the move of a yearly note to its next occurrence;
//   - the IrMC information text of the calendar.
//
// Requests go out with CM_ComMgr_SendToResource, the sender being the
// store's object (`sender`); replies to applications go to the requester's
// proxy with the framework event 0xC011 (CL_SEND_WITH_RESOURCE) and
// resource 0x5D. Every helper marks its entry with a monitor trace point of
// component 0x43.
#pragma once

#include <cstdint>

#include "cldr_msg.h"
#include "vcal_format.h"
#include "vcs_cal_msg.h"
#include "versit_buf.h"

// ---- The store's tables that the helpers fill ----

// The store's note table: the calendar's note ids, listed one reply after
// the other.
constexpr std::uint16_t VCAL_NOTE_TABLE_SIZE = 280;
struct VcalNoteSlot {
    std::uint32_t note_id;
};

// The store's short-message record: where a note received for sending by
// short message goes.
constexpr std::uint32_t VCAL_SMS_FIELD_SIZE = 12;  // 20 digits as semi-octets and two bytes
struct VcalSmsRecord {
    // The number of the send request's block ({bytes that follow, type,
    // semi-octets}, code_number_to_bcd).
    std::uint8_t centre[VCAL_SMS_FIELD_SIZE];
    // The recipient ({digit count, type, semi-octets},
    // code_number_to_address) and the bytes it takes.
    std::uint8_t recipient[VCAL_SMS_FIELD_SIZE];
    std::uint8_t recipient_length;
};

// ---- Transactions ----
constexpr std::uint8_t VCAL_TID_LIST = 12;
constexpr std::uint8_t VCAL_TID_READ = 13;
constexpr std::uint8_t VCAL_TID_DELETE = 14;
constexpr std::uint8_t VCAL_TID_NEW_ID = 15;
constexpr std::uint8_t VCAL_TID_DELETE_KIND = 15;
constexpr std::uint8_t VCAL_TID_WRITE = 16;
constexpr std::uint8_t VCAL_TID_NOTE_IND = 15;
constexpr std::uint8_t VCAL_TID_STORE_ANSWER = 13;
constexpr std::uint8_t VCAL_TID_TIME = 31;
constexpr std::uint8_t VCAL_TID_ZONE = 32;
constexpr std::uint8_t VCAL_TID_TIME_SET = 33;

// The texts of a calendar write request: 160 characters and a terminator.
constexpr std::uint32_t VCAL_NOTE_TEXT_UNITS = 161;

// The IrMC information text's largest size, its terminator included.
constexpr std::uint32_t VCAL_IRMC_INFO_MAX = 687;

// Results of the reply readers.
constexpr int VCAL_REPLY_MORE = 0;     // srvvcs_cal_list_resp: more to come
constexpr int VCAL_REPLY_FAILED = 1;
constexpr int VCAL_REPLY_LAST = 2;     // srvvcs_cal_list_resp: the list is complete
constexpr int VCAL_REPLY_FULL = 4;     // srvvcs_cal_new_id_resp: memory or type full

// ---- Mapping ----

// Fills the zeroed entry from an unpacked versit note message (0x20) and
// frees the record (*note null). A birthday (type 4) starts and ends at
// 23:59:58 on its start date; the alarm lies the message's minutes before
// the entry's start at its whole minute; text 1 of the entry is the message's
// text 2 (the subject), text 2 its text 1. With a short-message record and a
// short-message block, the block's number and the recipient go into the
// record; for a link transport (kind 2 with its block) *device and *object
// get the link's two bytes (either out may be null). 0; 1 (nothing filled,
// the record still freed) without a record or entry.
int vcal_entry_from_note_msg(SrvvcsNote** note, VcalEntry* entry, VcalSmsRecord* sms, std::uint8_t* device,
                             std::uint8_t* object);

// The calendar write request 0x65 of the entry under `note_id` (transaction
// 16), a new record the caller frees with cldr_note_write_req_free; null
// without memory. The entry is not changed.
CldrNote* srvvcs_cal_write_req_build(const VcalEntry* entry, std::uint32_t note_id);
// Builds the write request, sends it, frees the request and the entry's
// texts. 0 sent; 1 when it could not be built or sent.
int srvvcs_cal_write_req(void* sender, VcalEntry* entry, std::uint32_t note_id);

// Fills the zeroed entry from a calendar read reply (0x7E). 0; 1 (the entry
// untouched) when the reply's status is not 0 or the reply is malformed
// (logged). *birthday 1 for a birthday note, else 0; *spare always 0
// (either may be null).
int vcal_entry_from_read_resp(const std::uint8_t* reply, VcalEntry* entry, std::uint8_t* birthday,
                              std::uint8_t* spare);

// The versit note message (no block) of the entry: transaction 15, message
// id `id`, kind `kind`; `reserved` is not read (0). Null for an entry whose
// start year is 255 and without memory. The entry's texts are freed in
// every case but a null entry.
std::uint8_t* srvvcs_note_reply_build(VcalEntry* entry, int reserved, std::uint8_t id, std::uint8_t kind);
// Builds the note message 0x2C of the entry and sends it as an indication of
// resource 0x5D. 0 sent; 1 for a start year of 255 or when it could not be
// built. The entry's texts are freed.
int srvvcs_note_ind(void* sender, VcalEntry* entry, std::uint8_t kind);

// Moves a yearly note to its next occurrence after the time reply's current
// date and time (the reply to srvvcs_time_req). 0; 1 (the entry untouched)
// when the reply does not carry a valid current date.
int vcal_entry_next_year(const std::uint8_t* reply, VcalEntry* entry);

// Writes the calendar's IrMC information text with `records` as its total at
// the start of the buffer's data, terminated; unless `keep_length`, the
// buffer's length becomes the text's (without the terminator). 0; 1
// (nothing written) for a null buffer or one whose capacity cannot hold the
// text and its terminator.
int vcal_irmc_info_write(std::uint32_t records, VersitBuffer* buffer, int keep_length);

// ---- Calendar requests and replies ----
//
// Each request has a builder (a new KMF payload, null without memory) and a
// sender (0 sent, 1 not: the framework frees what it cannot deliver).

// 0x9E, transaction 12: the ids of the notes of `type_mask` after `after_id`
// (0 from the start), `flag` the kind filter.
std::uint8_t* srvvcs_cal_list_req_build(std::uint32_t after_id, std::uint16_t type_mask, std::uint8_t flag);
int srvvcs_cal_list_req(void* sender, std::uint32_t after_id, std::uint16_t type_mask, std::uint8_t flag);
// Reads a list reply 0x9F: appends its ids to the table while *count is
// below 280 (*last_id the last id appended). 0 when its status is 0 and
// *count is below its total (more to come); 2 when the status is 7 or 6 or
// the total is reached; 1 for any other status or a malformed reply
// (logged).
int srvvcs_cal_list_resp(const std::uint8_t* reply, VcalNoteSlot* table, std::uint16_t* count,
                         std::uint32_t* last_id);

// 0x7D, transaction 13: the note with any date.
std::uint8_t* srvvcs_cal_read_req_build(std::uint32_t note_id);
int srvvcs_cal_read_req(void* sender, std::uint32_t note_id);

// 0x6F, transaction 14.
std::uint8_t* srvvcs_cal_delete_req_build(std::uint32_t note_id);
int srvvcs_cal_delete_req(void* sender, std::uint32_t note_id);
// 1 when the reply's status is 1 (or the reply is malformed), else 0.
int srvvcs_cal_delete_resp(const std::uint8_t* reply);

// 0x95, transaction 15: a new note id (note type 0).
std::uint8_t* srvvcs_cal_new_id_req_build();
int srvvcs_cal_new_id_req(void* sender);
// Status 0: *id, 0; status 2 or 3 (memory or type full): 4; other status or
// a malformed reply: 1.
int srvvcs_cal_new_id_resp(const std::uint8_t* reply, std::uint32_t* id);

// Reads a write reply 0x66: status 0 gives *id and 0; otherwise 1.
int srvvcs_cal_write_resp(const std::uint8_t* reply, std::uint32_t* id);

// 0xA6, transaction 15: every note of every type whose kind is 0
// (srvvcs_cal_delete_kind_req) or 1 (srvvcs_cal_delete_kind1_req).
std::uint8_t* srvvcs_cal_delete_kind_req_build(std::uint8_t kind);
int srvvcs_cal_delete_kind_req(void* sender);
int srvvcs_cal_delete_kind1_req(void* sender);
// 1 when the reply's status is 1 or 10 (or the reply is malformed), else 0.
int srvvcs_cal_delete_kind_resp(const std::uint8_t* reply);

// ---- Time server requests and replies ----

// 0x0A, transaction 31: the current date and time (4 bytes).
std::uint8_t* srvvcs_time_req_build();
int srvvcs_time_req(void* sender);
// 0x1F, transaction 32, byte 2 = 2: the clock's settings with the zone.
std::uint8_t* srvvcs_zone_req_build();
int srvvcs_zone_req(void* sender);
// Reads the reply to srvvcs_zone_req: 1 when its status (byte 2) is not 1
// or its sub-blocks are malformed (logged); otherwise 0, *offset the zone of
// the clock sub-block 7 in quarter hours (its byte 3: the number of quarter
// hours, bit 7 set for a negative zone; 0xFF unknown, *offset untouched),
// *offset untouched without the sub-block.
int srvvcs_zone_resp(const std::uint8_t* reply, std::int32_t* offset);
// 0x01, transaction 33: sets the clock to the fixed date and time
// 2003-01-01 12:00:00 (one date-time sub-block).
std::uint8_t* srvvcs_time_set_req_build();
int srvvcs_time_set_req(void* sender);

// ---- Status replies to applications ----
//
// Each sends the 3-byte status message to `requester` (its proxy) from
// `sender`: 0 sent; 1 without a requester or without memory (nothing sent).
int srvvcs_msg29_reply(void* sender, void* requester, std::uint8_t status, std::uint8_t tid);
int srvvcs_msg2a_reply(void* sender, void* requester, std::uint8_t status, std::uint8_t tid);
int srvvcs_msg30_reply(void* sender, void* requester, std::uint8_t tid);
// Transaction 13.
int srvvcs_msg2e_reply(void* sender, void* requester, std::uint8_t status);
// Reads an answer 0x2B: 0 when its status is 2 (the note was taken), else
// 1 (a malformed answer too).
int srvvcs_status_taken(const std::uint8_t* message);
