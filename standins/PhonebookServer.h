// Stand-in for the phonebook server. Two faces:
//  - the server object as the phonebook task reaches it: a global object
//    whose memory-release event (0xC019) takes the message;
//  - the server on resource 0x03 as the applications reach it: it records
//    every request and answers the read (find) request 0x07 with 0x0308 and
//    the write request 0x0B with 0x030C as a test sets. A read request for
//    the name of a number (a number sub-block) is answered from a test's
//    name table when the number is in it; one that searches the fixed
//    dialling numbers (memory 7 in its header) gets a record when the
//    number is in a test's list, else the status 0x3B (not acceptable).
//    The status query 0x21 for the memory in use (header byte 2 0x15) is
//    answered with 0x22 holding sub-block 0x15 (byte 4 the memory in use,
//    as a test sets it).
// The phonebook entry packing the applications use (PbEntry_*) and the
// names of the message values are pb_entry.h's.
//
// Phonebook messages are built and read with the KMF message parameters
// (kmf_params.h): byte 0 transaction id, byte 1 message id, the header of
// the id, then sub-blocks; all fields in host byte order. A lookup of the
// name for a number is the name request of kmf_name.h (kmf_name_msg_build,
// kmf_name_msg_parse).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb_entry.h"

// The phonebook server object (first word its class).
void* phonebook_server_standin_object_get();

// ---- The server on resource 0x03 ----

// Creates and registers the server in the running task; null when it could
// not be registered.
void* phonebook_server_standin_create(std::uint16_t object);
void phonebook_server_standin_delete();
// The indication 0x3C (key 0x033C) to every subscriber: the phonebook has
// read the card again after a refresh. From the server's task; false when
// the server is not registered.
bool phonebook_server_standin_reread_indicate();

// ---- Test view ----
struct PndReleaseSeen {
    std::uint32_t count;
    std::uint8_t last_message_id;
    std::uint16_t last_header_length;
    std::intptr_t last_a1;
    std::intptr_t last_a3;
};
PndReleaseSeen pnd_release_seen();

// The answer to read requests: found, an answer with one record at
// `location` holding the name `name`; else an answer with one status
// sub-block PB_SB_STATUS (PB_STATUS_NOT_FOUND). Default: not found.
void phonebook_server_standin_read_answer(bool found, std::uint16_t location, const std::u16string& name);
// The read answer with one record per name (names empty: the not-found
// answer); locations 1, 2, ... Replaces the answer above.
void phonebook_server_standin_read_entries(const std::vector<std::u16string>& names);
// The answer to write requests: failure 0, a record reference with the
// location written (the request's, 1 for a new entry); else one sub-block
// of the id `failure` (PB_SB_STATUS or PB_SB_WRITE_FAILED). Default: 0.
void phonebook_server_standin_write_answer(std::uint8_t failure);

// The name table: a read request whose first number sub-block carries
// `number` exactly is answered with one record (memory PB_MEM_CONTACTS,
// `location`) holding the name and, at bytes 8 to 11 of the record
// sub-block, the caller data (bytes 8 and 9, the host-order 16-bit value at
// 10) that the call server passes on. A number not in the table gets the
// answer set above. Default: empty.
struct PbNameEntry {
    std::u16string number;
    std::u16string name;
    std::uint16_t location = 1;
    std::uint8_t data8 = 0, data9 = 0;
    std::uint16_t data10 = 0;
};
void phonebook_server_standin_names(const std::vector<PbNameEntry>& entries);
// The fixed dialling numbers: a read request with memory PB_MEM_FDN whose
// number sub-block carries one of them exactly (any prefix such as "*31#"
// included) gets one record (memory PB_MEM_FDN, location its place in the
// list from 1, the number); any other, or one without a number, one status
// sub-block PB_SB_STATUS (PB_STATUS_NOT_FOUND). Default: empty.
void phonebook_server_standin_fdn_list(const std::vector<std::u16string>& numbers);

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
struct PbCallerEntry {
    std::uint8_t keys[3] = {0, 0, 0};
    std::u16string name;
    std::uint16_t tone_id = 0;      // 0: no sub-block 12
    std::uint32_t tone_file = 0;    // 0: no sub-block 55
    std::uint16_t tone_type = 0;
    bool picture_flag = false;      // sub-block 28 with 1
    std::uint8_t width = 0, height = 0;  // width 0: no sub-block 27
    std::vector<std::uint8_t> bits;
};
void phonebook_server_standin_callers(const std::vector<PbCallerEntry>& entries);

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
struct PbListNumber {
    std::uint8_t id = 1;
    std::uint8_t type = 0;
    std::u16string text;
};
struct PbListEntry {
    std::uint8_t memory = PB_LISTED_SPEED_DIAL;
    std::uint8_t list = PB_LIST_SPEED_DIAL;
    std::uint16_t location = 0;
    std::u16string name;
    std::vector<PbListNumber> numbers;
    bool refers = false;
    std::uint8_t ref_memory = 0, ref_list = 0, ref_number_id = 0;
    std::uint16_t ref_location = 0;
    std::uint8_t status = 0;  // non-zero: the status answer
};
void phonebook_server_standin_list_entries(const std::vector<PbListEntry>& entries);
// Adds the entry, or replaces the listed one of its memory, list and
// location (a number stored meanwhile).
void phonebook_server_standin_list_entry_set(const PbListEntry& entry);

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
struct PbMailboxEntry {
    std::uint8_t memory = PB_MAILBOX_PHONE;
    std::uint16_t location = 1;
    std::u16string number;
    std::uint8_t status = 0;  // non-zero: the status answer
};
void phonebook_server_standin_mailboxes(const std::vector<PbMailboxEntry>& entries, bool not_served = false);
std::vector<PbMailboxEntry> phonebook_server_standin_mailboxes_get();

// A request as it came, read with the message parameters.
struct PbField {
    std::uint8_t type;
    std::u16string text;
};
struct PbRequestSeen {
    std::uint8_t tid;
    std::uint8_t id;
    std::vector<std::uint8_t> header;  // the header bytes of the id
    bool hasRecord;
    std::uint8_t memory;    // of the record
    std::uint16_t location; // of the record
    std::vector<PbField> fields;  // top level and in the record, in order
};
std::vector<PbRequestSeen> phonebook_server_standin_requests();
// The call register entries (message 0x0B whose record's memory byte is
// the register kind 1, 2 or 3) as they came: the kind, the record's 16-bit
// field, the number with its type byte, the name and the date and time
// sub-block's bytes 4 to 10 (empty without one).
struct PbRegisterSeen {
    std::uint8_t kind;
    std::uint16_t field;
    std::u16string number;
    std::uint8_t number_type;
    bool named;
    std::u16string name;
    std::vector<std::uint8_t> date_time;
};
std::vector<PbRegisterSeen> phonebook_server_standin_register_entries();
// The memory in use that the status query's answer carries (default 1).
void phonebook_server_standin_memory_in_use(std::uint8_t memory);
void phonebook_server_standin_reset();
