// A phonebook of the tests' own on resource 0x03, for the harness tests of
// its clients (the call servers, the SIM toolkit, the WTA, i-mode and vCard
// functions, the picture viewer): it registers in the test's task, records
// every request that reaches it and answers as a test sets:
//  - a read request 0x07 with 0x0308: the name of a number from the name
//    table, the fixed-dialling check (memory PB_MEM_FDN in header byte 7)
//    from the fixed-dialling list, the caller lookup from the callers'
//    table, the speed-dial and listed entries, the mailbox numbers, else the
//    found entry or entries set (by default the not-found status);
//  - a write request 0x0B with 0x030C (a record reference, or the failure
//    set; a mailbox number written is kept);
//  - the status query 0x21 for the memory in use with 0x22;
//  - on demand the indication PB_SIM_LOADED_IND (0x033C) to its
//    subscribers, as the phonebook sends it when it has read the card again
//    after a refresh.
// Messages are built and read with the KMF message parameters; the names of
// their values are pb_entry.h's. Settings and records are shared between
// the test's threads under a lock; every setting holds until
// pb_test_responder_reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb_entry.h"

// Creates and registers the responder in the running task as `object` of
// resource 0x03 and marks it ready; null when it could not be registered.
void* pb_test_responder_create(std::uint16_t object);
// Unregisters it, when it registered (from its task).
void pb_test_responder_delete();
// The indication PB_SIM_LOADED_IND {0, 0x3C} to every subscriber. From the
// responder's task; false when the responder is not registered there.
bool pb_test_responder_sim_loaded_indicate();

// The answer to read requests: found, an answer with one record at
// `location` holding the name `name`; else an answer with one status
// sub-block PB_SB_STATUS (PB_STATUS_NOT_FOUND). Default: not found.
void pb_test_responder_read_answer(bool found, std::uint16_t location, const std::u16string& name);
// The read answer with one record per name (names empty: the not-found
// answer); locations 1, 2, ... Replaces the answer above.
void pb_test_responder_read_entries(const std::vector<std::u16string>& names);
// The answer to write requests: failure 0, a record reference with the
// location written (the request's, 1 for a new entry); else one sub-block
// of the id `failure` (PB_SB_STATUS or PB_SB_WRITE_FAILED). Default: 0.
void pb_test_responder_write_answer(std::uint8_t failure);

// The name table: a read request whose first number sub-block carries
// `number` exactly is answered with one record (memory PB_MEM_CONTACTS,
// `location`) holding the name and, at bytes 8 to 11 of the record
// sub-block, the caller data (bytes 8 and 9, the host-order 16-bit value at
// 10) that the call server passes on. A number not in the table gets the
// answer set above. Default: empty.
struct PbTestNameEntry {
    std::u16string number;
    std::u16string name;
    std::uint16_t location = 1;
    std::uint8_t data8 = 0, data9 = 0;
    std::uint16_t data10 = 0;
};
void pb_test_responder_names(const std::vector<PbTestNameEntry>& entries);
// The fixed dialling numbers: a read request with memory PB_MEM_FDN whose
// number sub-block carries one of them exactly (any prefix such as "*31#"
// included) gets one record (memory PB_MEM_FDN, location its place in the
// list from 1, the number); any other, or one without a number, one status
// sub-block PB_SB_STATUS (PB_STATUS_NOT_FOUND). Default: empty.
void pb_test_responder_fdn_list(const std::vector<std::u16string>& numbers);

// The caller lookup of the incoming call application: a read request whose
// name sub-block (7) has byte 9 = 2 names the caller by the three lookup
// keys at its bytes 6 to 8 (the caller data the call server passed on), or
// a caller group by {255, 16, group}. An entry of the callers' table with
// those keys is answered with one record (memory PB_MEM_CONTACTS) holding,
// as the entry has them: the name (7), the ringing tone id (12: bytes 4-5),
// the personal ringing tone file (55: file id at bytes 4-7, its type at
// 8-9), the picture flag (28: byte 4 = 1) and the picture (27: the data
// length at bytes 8-9 as the message parameters count it, then width,
// height and the 1-bit rows, most significant bit first, without padding
// between rows). Keys not in the table get the status answer
// PB_STATUS_NOT_FOUND. Default: empty.
struct PbTestCallerEntry {
    std::uint8_t keys[3] = {0, 0, 0};
    std::u16string name;
    std::uint16_t tone_id = 0;      // 0: no sub-block 12
    std::uint32_t tone_file = 0;    // 0: no sub-block 55
    std::uint16_t tone_type = 0;
    bool picture_flag = false;      // sub-block 28 with 1
    std::uint8_t width = 0, height = 0;  // width 0: no sub-block 27
    std::vector<std::uint8_t> bits;
};
void pb_test_responder_callers(const std::vector<PbTestCallerEntry>& entries);

// The listed entries: the speed-dial locations (memory PB_LISTED_SPEED_DIAL,
// list PB_LIST_SPEED_DIAL, location the key) and the entries they refer to.
// A read request whose header names an entry's memory, list and location
// (header bytes 6, 7 and 12-13) is answered with one record (the
// sequence's memory and location) holding the name (7, when not empty),
// the numbers (11: byte 4 the number id, byte 5 the number type) and, when
// the entry refers to another, the reference (26: memory at byte 5,
// location at bytes 6-7, list at byte 12, number id at byte 14); an entry
// with a status answers only the status sub-block PB_SB_STATUS with it. A
// speed-dial location that is not listed is answered with the status
// PB_STATUS_EMPTY. Default: none listed.
struct PbTestListNumber {
    std::uint8_t id = 1;
    std::uint8_t type = 0;
    std::u16string text;
};
struct PbTestListEntry {
    std::uint8_t memory = PB_LISTED_SPEED_DIAL;
    std::uint8_t list = PB_LIST_SPEED_DIAL;
    std::uint16_t location = 0;
    std::u16string name;
    std::vector<PbTestListNumber> numbers;
    bool refers = false;
    std::uint8_t ref_memory = 0, ref_list = 0, ref_number_id = 0;
    std::uint16_t ref_location = 0;
    std::uint8_t status = 0;  // non-zero: the status answer
};
void pb_test_responder_list_entries(const std::vector<PbTestListEntry>& entries);
// Adds the entry, or replaces the listed one of its memory, list and
// location (a number stored meanwhile).
void pb_test_responder_list_entry_set(const PbTestListEntry& entry);

// The voice mailbox numbers: a read request (0x07) whose header names
// memory 1 with field 19 (the SIM's mailbox numbers) or memory 2 with field
// 9 (the phone's), header bytes 6 and 7, and a location (bytes 12-13) is
// answered from this table: a record (the sequence with the memory and
// location) holding the number element (11) with the entry's number; an
// entry with a status, or a location not in the table, gets the status
// sub-block PB_SB_STATUS with the entry's status (PB_STATUS_NOT_FOUND for
// one not in the table). A write request (0x0B) whose record names such a
// memory and field (the sequence's byte 5 the memory, byte 12 the field,
// bytes 6-7 the location) is answered as the write answer is set and, when
// that answer says written, stores the number element's text in the table.
// With `not_served` every mailbox request is answered with the indication
// 0x29 instead. Default: empty, served.
struct PbTestMailboxEntry {
    std::uint8_t memory = PB_MAILBOX_PHONE;
    std::uint16_t location = 1;
    std::u16string number;
    std::uint8_t status = 0;  // non-zero: the status answer
};
void pb_test_responder_mailboxes(const std::vector<PbTestMailboxEntry>& entries, bool not_served = false);
std::vector<PbTestMailboxEntry> pb_test_responder_mailboxes_get();

// A request as it came, read with the message parameters.
struct PbTestField {
    std::uint8_t type;
    std::u16string text;
};
struct PbTestRequestSeen {
    std::uint8_t tid;
    std::uint8_t id;
    std::vector<std::uint8_t> header;  // the header bytes of the id
    bool hasRecord;
    std::uint8_t memory;    // of the record
    std::uint16_t location; // of the record
    std::vector<PbTestField> fields;  // top level and in the record, in order
};
std::vector<PbTestRequestSeen> pb_test_responder_requests();
// The call register entries (message 0x0B whose record's memory byte is
// the register kind 1, 2 or 3) as they came: the kind, the record's 16-bit
// field, the number with its type byte, the name and the date and time
// sub-block's bytes 4 to 10 (empty without one).
struct PbTestRegisterSeen {
    std::uint8_t kind;
    std::uint16_t field;
    std::u16string number;
    std::uint8_t number_type;
    bool named;
    std::u16string name;
    std::vector<std::uint8_t> date_time;
};
std::vector<PbTestRegisterSeen> pb_test_responder_register_entries();
// The memory in use that the status query's answer carries (default 1).
void pb_test_responder_memory_in_use(std::uint8_t memory);
void pb_test_responder_reset();
