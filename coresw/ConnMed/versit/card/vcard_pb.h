// The vCard store's phonebook layer: a contact (PbEntry) to and from the
// phonebook server's entry fields, the phonebook requests the store sends to
// resource 0x03 and the reading of their replies, and the short replies and
// indications the store sends to the phone's applications on resource 0x5D
// (the entry data messages of pb_entry_data.h).
//
// Entry fields travel as the phonebook's field sub-blocks (pb_field.h):
//   7 name, 8 e-mail, 9 postal address, 10 note, 44 URL: byte 4 the field's
//     position in the entry, byte 5 the text's bytes, from byte 6 the text;
//   11 number: byte 4 the position, byte 5 the number type, bytes 6 to 8
//     zero, byte 9 the text's bytes, from byte 10 the text;
//   30 caller group: byte 5.
// They sit in a sequence container (sub-block 1: byte 4 and 5 memory
// selectors, bytes 6-7 the location, bytes 8-11 a 32-bit value). All 16-bit
// and 32-bit fields and UCS-2 characters are in host order.
//
// Every reply reader takes a received KMF payload: a reply that does not
// parse, or is not the reply it expects, is logged and refused.
// Every operation marks its entry with a trace point of component 0x42.
#pragma once

#include <cstdint>

#include "kmf_params.h"
#include "pb_entry_data.h"
#include "ucs2.h"
#include "vcard_format.h"

// ---- Field sub-blocks and their limits ----
constexpr std::uint8_t VCARD_PB_SB_CONTAINER = 1;
constexpr std::uint8_t VCARD_PB_SB_LOCATION = 4;
constexpr std::uint8_t VCARD_PB_SB_NAME = 7;
constexpr std::uint8_t VCARD_PB_SB_EMAIL = 8;
constexpr std::uint8_t VCARD_PB_SB_ADDRESS = 9;
constexpr std::uint8_t VCARD_PB_SB_NOTE = 10;
constexpr std::uint8_t VCARD_PB_SB_NUMBER = 11;
constexpr std::uint8_t VCARD_PB_SB_ERROR = 15;
constexpr std::uint8_t VCARD_PB_SB_MEM_STATUS = 16;
constexpr std::uint8_t VCARD_PB_SB_FIELD_INFO = 29;
constexpr std::uint8_t VCARD_PB_SB_CALLER_GROUP = 30;
constexpr std::uint8_t VCARD_PB_SB_URL = 44;

constexpr std::uint8_t VCARD_PB_NAME_BYTES = 100;    // 50 characters
constexpr std::uint8_t VCARD_PB_TEXT_BYTES = 120;    // 60 characters
constexpr std::uint8_t VCARD_PB_NUMBER_BYTES = 96;   // 48 characters

// ---- Phonebook requests and replies (resource 0x03) ----
constexpr std::uint8_t VCARD_PB_RESOURCE = 0x03;
constexpr std::uint8_t VCARD_PB_MSG_MEM_STATUS = 0x03;
constexpr std::uint8_t VCARD_PB_MSG_READ = 0x07;
constexpr std::uint8_t VCARD_PB_MSG_WRITE = 0x0B;
constexpr std::uint8_t VCARD_PB_MSG_ERASE = 0x0F;
constexpr std::uint8_t VCARD_PB_MSG_FIELD_INFO = 0x25;
constexpr std::uint8_t VCARD_PB_TID_READ = 6;
constexpr std::uint8_t VCARD_PB_TID_WRITE = 6;
constexpr std::uint8_t VCARD_PB_TID_ERASE = 7;
constexpr std::uint8_t VCARD_PB_TID_FIELD_INFO = 7;
constexpr std::uint8_t VCARD_PB_TID_MEM_STATUS = 9;

// Results of the reply readers.
constexpr int VCARD_PB_OK = 0;
constexpr int VCARD_PB_FAILED = 1;     // any failure, and a refused reply
constexpr int VCARD_PB_NOT_FOUND = 2;  // empty memory, no entry there, no further entry
constexpr int VCARD_PB_NO_SPACE = 3;   // the memory has no room

// ---- The versit server's resource (0x5D) ----
constexpr std::uint8_t VCARD_VERSIT_RESOURCE = 0x5D;
constexpr std::uint8_t VCARD_IND_TID = 1;

// ---- Mapping ----
// Zeroes the entry and fills it from the container's field sub-blocks: the
// first name, at most five texts (every e-mail, then notes, URLs, postal
// addresses), at most five numbers, the caller group. Returns the caller
// group (0 without one, or without entry or container).
std::uint8_t vcard_to_pb_entry(PbEntry* entry, kmf_sb_node* container);
// A new sequence container of the entry's fields with the container fields
// set from the arguments (null without memory or entry). The entry's number
// and text lists are freed, the name stays.
kmf_sb_node* vcard_from_pb_entry(PbEntry* entry, std::uint8_t selector1, std::uint8_t selector2,
                                 std::uint16_t location, std::uint32_t value);
// In place: keeps the dialling characters # * + 0-9 p w among the first
// VCARD_NUMBER_MAX characters of a terminated number.
void vcard_number_clean(ucs2_char* number);

// ---- Phonebook requests ----
// Each is sent from `sender` (the store's object) to the phonebook server;
// a request that cannot be built is logged and dropped.
void srvvcf_pb_read_req(void* sender, std::uint8_t selector1, std::uint8_t selector2, std::uint16_t location,
                        std::uint32_t value, std::uint8_t mode, std::uint8_t b);
// Takes the container over (from vcard_from_pb_entry).
void srvvcf_pb_write_req(void* sender, kmf_sb_node* container);
void srvvcf_pb_erase_req(void* sender, std::uint8_t selector, std::uint8_t b, std::uint16_t location,
                         std::uint32_t value);
void srvvcf_pb_field_info_req(void* sender, std::uint8_t memory);
void srvvcf_pb_mem_status_req(void* sender, std::uint8_t memory);

// The request messages as the requests above send them (transaction id
// set), for a caller that sends them itself; null without memory. The
// write request takes the container over.
kmf_msg_node* vcard_pb_read_req_new(std::uint8_t selector1, std::uint8_t selector2, std::uint16_t location,
                                    std::uint32_t value, std::uint8_t mode, std::uint8_t b);
kmf_msg_node* vcard_pb_write_req_new(kmf_sb_node* container);
kmf_msg_node* vcard_pb_erase_req_new(std::uint8_t selector, std::uint8_t b, std::uint16_t location,
                                     std::uint32_t value);
kmf_msg_node* vcard_pb_field_info_req_new(std::uint8_t memory);
kmf_msg_node* vcard_pb_mem_status_req_new(std::uint8_t memory);

// ---- Phonebook replies (`message` a received KMF payload; not freed) ----
// Read: with a container the entry is filled and *value (when given) is the
// container's value, 0; with an error 2 for causes 48, 51, 52, 59, else 1.
int srvvcf_pb_read_resp(const std::uint8_t* message, PbEntry* entry, std::uint32_t* value);
// Write: 0 without sub-blocks; from an error 3 (cause 47), 2 (48, 51, 59,
// 64) or 1; from a location sub-block *value and *location.
int srvvcf_pb_write_resp(const std::uint8_t* message, std::uint32_t* value, std::uint16_t* location);
// Erase: 0 without sub-blocks; else 3 (cause 47), 2 (48, 51, 59, 64) or 1.
int srvvcf_pb_erase_resp(const std::uint8_t* message);
// Field information: 1 with an error (or refused), else 0.
int srvvcf_pb_field_info_resp(const std::uint8_t* message);
// Memory status: the used locations of the memory status sub-block, 0xFFFF
// without it.
std::uint16_t srvvcf_pb_used_get(const std::uint8_t* message);
// Read: the location of the entry's container, 0xFFFF without it.
std::uint16_t srvvcf_pb_count_get(const std::uint8_t* message);

// ---- Messages to the applications (resource 0x5D) ----
// Replies go to the requester's proxy from `sender` (the store's object).
void srvvcf_msg02_reply(void* sender, void* requester, std::uint8_t transaction, std::uint8_t status);
void srvvcf_msg03_reply(void* sender, void* requester, std::uint8_t value);
// The caller's record (its entry sequences) packed as message 0x07; the
// record stays the caller's.
void srvvcf_msg07_reply(void* sender, void* requester, PbEntryData* record);
void srvvcf_msg09_reply(void* sender, void* requester, std::uint8_t transaction);
// The payload of indication 0x04 for the container (which stays the
// caller's); null without memory.
std::uint8_t* vcard_pb_msg04_pack(kmf_sb_node* container, std::uint8_t value);
// Indication 0x04 of the container (freed afterwards).
void srvvcf_msg04_ind(void* sender, kmf_sb_node* container, std::uint8_t value);
