// The messages of the voice mailbox number delegate: the requests it builds
// (the phonebook's read and write of a mailbox number, the call server's
// number check, the SIM information and the settings store's line) and the
// readers of their answers. The answers are outside input: a reader looks
// at no byte beyond the payload it is given.
#pragma once

#include <cstdint>

#include "ucs2.h"

// Resources and message ids.
constexpr std::uint8_t SMSVMBX_RES_CALL = 0x01;
constexpr std::uint8_t SMSVMBX_RES_PHONEBOOK = 0x03;
constexpr std::uint8_t SMSVMBX_RES_SIM = 0x09;
constexpr std::uint8_t SMSVMBX_RES_MENU = 0x18;
constexpr std::uint8_t SMSVMBX_RES_STORE = 0x7A;

constexpr std::uint8_t SMSVMBX_STORE_READ = 0x02, SMSVMBX_STORE_READ_RESP = 0x03;
constexpr std::uint8_t SMSVMBX_STORE_ITEM_LINE = 0;
constexpr std::uint8_t SMSVMBX_SIM_INFO = 0x2F, SMSVMBX_SIM_INFO_RESP = 0x30, SMSVMBX_SIM_INFO_SELECTOR = 0x3F;
constexpr std::uint8_t SMSVMBX_SIM_CHECK = 0x19, SMSVMBX_SIM_CHECK_RESP = 0x1A;
constexpr std::uint8_t SMSVMBX_PB_READ = 0x07, SMSVMBX_PB_READ_RESP = 0x08;
constexpr std::uint8_t SMSVMBX_PB_WRITE = 0x0B, SMSVMBX_PB_WRITE_RESP = 0x0C;
constexpr std::uint8_t SMSVMBX_PB_NOT_SERVED = 0x29;
constexpr std::uint8_t SMSVMBX_CALL_CHECK = 0x61, SMSVMBX_CALL_CHECK_RESP = 0x62;

// Message keys (resource << 8 | id) of the answers.
constexpr std::uint16_t SMSVMBX_KEY_STORE_READ = 0x7A03;
constexpr std::uint16_t SMSVMBX_KEY_SIM_INFO = 0x0930;
constexpr std::uint16_t SMSVMBX_KEY_SIM_CHECK = 0x091A;
constexpr std::uint16_t SMSVMBX_KEY_PB_READ = 0x0308;
constexpr std::uint16_t SMSVMBX_KEY_PB_WRITE = 0x030C;
constexpr std::uint16_t SMSVMBX_KEY_PB_NOT_SERVED = 0x0329;
constexpr std::uint16_t SMSVMBX_KEY_CALL_CHECK = 0x0162;
constexpr std::uint16_t SMSVMBX_KEY_MENU_VALUES = 0x1801;
constexpr std::uint16_t SMSVMBX_KEY_MENU_EVENT = 0x1802;

// Where the mailbox numbers are kept: the SIM's mailbox numbers, or the
// phone's own.
constexpr std::uint8_t SMSVMBX_PB_MEMORY_SIM = 1, SMSVMBX_PB_FIELD_SIM = 19;
constexpr std::uint8_t SMSVMBX_PB_MEMORY_PHONE = 2, SMSVMBX_PB_FIELD_PHONE = 9;
// The phonebook's elements: the record sequence, the number element (its
// text from byte 10, byte 9 its byte count), the status sub-block (byte 4
// the status), the record reference of a write.
constexpr std::uint8_t SMSVMBX_PB_SB_RECORD = 1, SMSVMBX_PB_SB_NUMBER = 11, SMSVMBX_PB_SB_STATUS = 15,
                       SMSVMBX_PB_SB_WRITTEN = 4;
constexpr std::uint8_t SMSVMBX_PB_STATUS_ERROR = 39;

// The bits of the SIM information's byte 12 that announce mailbox numbers.
constexpr std::uint8_t SMSVMBX_SIM_MAILBOX_BITS = 0x30;

// ---- Requests (new KMF messages; null when no message block is left) ----
// {0, 0x02, item}.
std::uint8_t* smsvmbx_store_read_build(std::uint8_t item);
// {0, id, selector, 0}.
std::uint8_t* smsvmbx_sim_req_build(std::uint8_t id, std::uint8_t selector);
// The phonebook's read of the number at `location` of memory and field.
std::uint8_t* smsvmbx_pb_read_build(std::uint8_t memory, std::uint8_t field, std::uint16_t location);
// The phonebook's write of `number` (at most 21 characters taken) there: a
// record of the field's logical memory at `location`.
std::uint8_t* smsvmbx_pb_write_build(std::uint8_t memory, std::uint8_t field, std::uint16_t location,
                                     const ucs2_char* number);
// The call server's check {0, 0x61, length, the number big-endian, 0}.
std::uint8_t* smsvmbx_call_check_build(const ucs2_char* number);

// ---- Answers (`n` bytes at `p`) ----
// The settings store's read answer: true with the item and its first value
// byte when the answer holds them.
bool smsvmbx_store_read_answer(const std::uint8_t* p, std::uint32_t n, std::uint8_t* item, std::uint8_t* value);
// The SIM information: true when it succeeded and announces mailbox numbers.
bool smsvmbx_sim_info_mailboxes(const std::uint8_t* p, std::uint32_t n);

// The phonebook's read answer (a received KMF message: its payload).
enum class SmsvmbxRead : std::uint8_t { found, missing, error };
// The number of the answer's record into `number` (room for `max` + 1
// units, cut to `max`, always terminated; empty unless found). A status
// sub-block with 39 is an error, another status or no number element a
// missing number; an answer that does not parse an error.
SmsvmbxRead smsvmbx_pb_read_answer(const std::uint8_t* payload, ucs2_char* number, std::uint16_t max);
// The phonebook's write answer: true when it reports the record written.
bool smsvmbx_pb_write_answer(const std::uint8_t* payload);
// The call server's check answer: true when it says that the number may
// not be used (1 at byte 2); an answer too short to say rejects it too.
bool smsvmbx_call_check_rejects(const std::uint8_t* p, std::uint32_t n);
