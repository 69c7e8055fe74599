// The SIM server's dialling-number services: abbreviated dialling numbers
// (ADN), fixed dialling numbers (FDN) with the switch of fixed dialling,
// the voice mailbox numbers and the service dialling numbers (SDN, read
// only). Every read answer and write request carries one record in the
// layout below; the card's own number (service type 0x6D) uses the same
// layout and is served by `Network` (srv_card_data.h).
//
// Requests (resource 9):
//   0x11 / 0x07 write ADN record      answer 0x12 (4 bytes)
//   0x0F / 0x07 read ADN record       answer 0x10 (record)
//   0x11 / 0x09 write FDN record      answer 0x12
//   0x0F / 0x09 read FDN record       answer 0x10
//   0x0B / 0x09 fixed dialling on (byte 4 non-zero) or off   answer 0x0C
//   0x58 / 0x09 fixed dialling state  answer 0x59: 0x2E on, 0x2F off, 0x24 unknown
//   0x11 / 0x0B write mailbox number  answer 0x12
//   0x0F / 0x0B read mailbox number   answer 0x10
//   0x0F / 0x49 read SDN record       answer 0x10
// The ADN and FDN records wait for the upper layer synchronously (the
// server task blocks until the card has answered); the others park in the
// request queue until the upper layer's event arrives.
//
// A request shorter than the bytes its service reads (a write shorter than
// its two texts as their lengths give them) is answered 0xFA unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sim_msg.h"

// Service types of the dialling-number records.
constexpr std::uint8_t SIM_DN_ADN = 0x07;
constexpr std::uint8_t SIM_DN_FDN = 0x09;
constexpr std::uint8_t SIM_DN_MAILBOX = 0x0B;
constexpr std::uint8_t SIM_DN_SDN = 0x49;
constexpr std::uint8_t SIM_DN_OWN_NUMBER = 0x6D;

// Message ids of the record services.
constexpr std::uint8_t SIM_DN_READ_REQ = 0x0F;
constexpr std::uint8_t SIM_DN_READ_RESP = 0x10;
constexpr std::uint8_t SIM_DN_WRITE_REQ = 0x11;
constexpr std::uint8_t SIM_DN_WRITE_RESP = 0x12;
constexpr std::uint8_t SIM_FDN_SWITCH_REQ = 0x0B;
constexpr std::uint8_t SIM_FDN_SWITCH_RESP = 0x0C;
constexpr std::uint8_t SIM_FDN_STATE_REQ = 0x58;
constexpr std::uint8_t SIM_FDN_STATE_RESP = 0x59;

// The dialling-number record: the payload of the read answers and the
// write requests, multi-byte values big-endian. The name and the number
// are zero-terminated UCS-2 (big-endian), the number right after the name;
// their lengths count UCS-2 units with the terminator (a name length of 0:
// no name). An answer is sent with the length
// SIM_DN_HEAD + 2 x (name length + number length); a read request carries
// bytes 0 to 5; the write answers are 4 bytes.
struct sim_dn_record {
    std::uint8_t transaction;
    std::uint8_t message_id;
    std::uint8_t service_type;
    std::uint8_t status;
    std::uint8_t location[2];  // record location, 0 the first record
    std::uint8_t unused[2];
    std::uint8_t name_length;
    std::uint8_t number_length;
    std::uint8_t text[200];
};
static_assert(sizeof(sim_dn_record) == 210 && offsetof(sim_dn_record, text) == 10);
constexpr std::uint16_t SIM_DN_HEAD = offsetof(sim_dn_record, text);
constexpr std::uint16_t SIM_DN_ROOM = sizeof(sim_dn_record);
// A read request: bytes 0 to 5.
constexpr std::uint16_t SIM_DN_READ_REQ_SIZE = offsetof(sim_dn_record, unused);
// The highest location a read accepts.
constexpr std::uint16_t SIM_DN_LOCATION_MAX = 255;

// Statuses of the services' own.
constexpr std::uint8_t SIM_DN_OK = 0x01;
constexpr std::uint8_t SIM_DN_NO_SIZE = 0x10;       // write while the file's size is not known
constexpr std::uint8_t SIM_DN_NOT_KNOWN = 0x24;     // read while the file is not known; SDN empty
constexpr std::uint8_t SIM_DN_BAD_LOCATION = 0x2C;  // read above SIM_DN_LOCATION_MAX
constexpr std::uint8_t SIM_DN_NAME_TOO_LONG = 0x32;
constexpr std::uint8_t SIM_FDN_ON = 0x2E, SIM_FDN_OFF = 0x2F;

extern const OocClass ADN_NumberReq_Class;
extern const OocClass FDN_NumberReq_Class;
extern const OocClass FDN_NumberResp_Class;
extern const OocClass VMBX_NumberReq_Class;
extern const OocClass VMBX_NumberResp_Class;
extern const OocClass SDN_Class;

// Installs the six classes in their slots of the SIM server; they take
// effect at the server's next construction.
void srv_dial_install();

// The requests to the upper layer: by default the synchronous requests and
// senders of sim_msg.h (the switch's constant messages through
// sim_upl_send). The record writes hand over the record with copies of the
// number and the alpha identifier: the FDN write's record and copies are
// the upper layer's to free, the ADN write's stay the sender's.
struct SrvDialUpl {
    std::uint8_t (*adn_write)(sim_number_record* record) = nullptr;
    std::uint8_t (*adn_read)(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha,
                             std::uint8_t value) = nullptr;
    std::uint8_t (*fdn_write)(sim_number_record* record) = nullptr;
    std::uint8_t (*fdn_read)(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha,
                             std::uint8_t value) = nullptr;
    std::uint8_t (*sdn_read)(std::uint8_t record) = nullptr;
    // 0x11B2 (write: the two texts are copies the upper layer frees) and
    // 0x11B4 (read: the sender's buffers). 1 when sent.
    int (*number)(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) = nullptr;
    // 0x11BB, 0x11BE. 1 when sent.
    int (*fdn_switch)(std::uint16_t id) = nullptr;
};
// Null, or a null member: the default.
void srv_dial_upl_set(const SrvDialUpl* senders);

// Room of the buffers of the ADN and FDN reads: the number text with its
// terminator, the alpha identifier decoded into the name.
constexpr std::uint8_t SIM_DN_NUMBER_CHARS = 48;
constexpr std::uint16_t SIM_DN_ALPHA_DECODED = 50;
