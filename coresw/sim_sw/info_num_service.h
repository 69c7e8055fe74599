// The information numbers service of the SIM server: the operator's tree of
// service numbers in the card's information numbers file (EF 6F19 of DF GSM,
// or EF EA01 of DF TELECOM), one entry at a time. A request (message 0x37,
// service type 0x0C, routed to the service as 0x34B1 with the requester's
// proxy and the request) names a current index and a move; the service
// moves on the server's status table of the file (one entry-status byte per
// record: bits 0-3 the level, 1 the top; 0x10 premium service; 0x20 network
// specific), has the upper layer read the record it lands on and answers
// with the entry's name and number:
//
//   request  {tid, 0x37, 0x0C, 0, index, flags, steps, filter}
//            flags: 0x01 forward, 0x02 backward, 0x04 skip hidden entries,
//                   0x08 first child, 0x10 parent; filter bit 0 hides the
//                   network-specific entries
//   found    {tid, 0x38, 0x0C, 0x28, index, premium, network, n, m,
//             n name characters, m number characters (UCS-2 big-endian)}
//   none     {tid, 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0}
//
// One request is served at a time: one that arrives while another waits for
// its record is answered "none" at once, as are a request of fewer than 8
// bytes and one whose index is not a record of the file. A move that finds
// no entry still reads the record it started from and then answers "none".
// The upper layer's report on the file (0x0728) becomes the server's
// indication {0, 0xEF, service type, status, server state, 1} by the
// server's status table: the file's service type 0x0C with status 0x0B
// (read), 0x0C (not read) or 0x24 (no file, or the feature off). Service
// type 0x0D with 0x0B is the CPHS information's, not this file's.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sim_server.h"

constexpr std::uint16_t INFO_NUM_SERVICE_CREATE = 0x34B3;
constexpr std::uint16_t INFO_NUM_SERVICE_REQUEST = 0x34B1;
constexpr std::uint16_t INFO_NUM_SERVICE_WORK_NEW = 0x34B4;
constexpr std::uint16_t INFO_NUM_SERVICE_WORK_FREE = 0x34B5;
constexpr std::uint16_t INFO_NUM_SERVICE_NAVIGATE_READ = 0x34B2;
constexpr std::uint16_t INFO_NUM_SERVICE_READ_DONE = 0x34B7;
constexpr std::uint16_t INFO_NUM_SERVICE_FILE_REPORT = 0x34B8;
constexpr std::uint16_t INFO_NUM_SERVICE_NAVIGATE = 0x34B6;

constexpr std::uint8_t INFO_NUM_REQUEST = 0x37;
constexpr std::uint8_t INFO_NUM_REPLY = 0x38;
constexpr std::uint8_t INFO_NUM_SERVICE_TYPE = 0x0C;
constexpr std::uint8_t INFO_NUM_FOUND = 0x28;
constexpr std::uint8_t INFO_NUM_NONE = 0x29;
constexpr std::uint16_t INFO_NUM_REQUEST_SIZE = 8;
constexpr std::uint16_t INFO_NUM_NONE_SIZE = 9;
// The longest name and number an answer carries.
constexpr std::uint8_t INFO_NUM_NAME_MAX = 30;
constexpr std::uint8_t INFO_NUM_NUMBER_MAX = 15;

// Navigation flags (request byte 5) and the status byte's bits.
constexpr std::uint8_t INFO_NUM_FORWARD = 0x01;
constexpr std::uint8_t INFO_NUM_BACKWARD = 0x02;
constexpr std::uint8_t INFO_NUM_SKIP_HIDDEN = 0x04;
constexpr std::uint8_t INFO_NUM_FIRST_CHILD = 0x08;
constexpr std::uint8_t INFO_NUM_PARENT = 0x10;
constexpr std::uint8_t INFO_NUM_LEVEL_MASK = 0x0F;
constexpr std::uint8_t INFO_NUM_PREMIUM = 0x10;
constexpr std::uint8_t INFO_NUM_NETWORK = 0x20;

// The record the upper layer reads into: sizes in, lengths out.
struct InfoNumRead {
    std::uint16_t record;  // 1-based
    std::uint8_t name_max;
    std::uint8_t name_length;
    std::uint8_t number_max;
    std::uint8_t number_length;
    std::uint8_t name[INFO_NUM_NAME_MAX + 1];
    char number[INFO_NUM_NUMBER_MAX + 1];
};

// The entry being answered (host-order texts).
struct InfoNumReply {
    std::uint8_t index;
    std::uint8_t premium;
    std::uint8_t network;
    std::uint8_t name_length;
    std::uint8_t number_length;
    ucs2_char name[INFO_NUM_NAME_MAX + 1];
    ucs2_char number[INFO_NUM_NUMBER_MAX + 1];
};

// The work records of one request, from its arrival to its reply.
struct InfoNumWork {
    InfoNumReply reply;
    InfoNumRead read;
};

struct InfoNumService {
    Service base;  // class, server, the value given at creation (the request queue)
    std::uint8_t nav_failed;   // the last move: 0 found, 1 no entry
    std::uint8_t transaction;  // of the request being served
    std::uint8_t params[6];    // bytes 2 to 7 of that request
    void* requester;           // its proxy
    InfoNumWork* work;         // null while no request is served
};

extern const OocClass InfoNumService_Class;

// Installs the class in the SIM server's slot: the server's next
// construction creates the service.
void info_num_service_install();

// The move of a request on a status table of `count` records: `index` the
// current index in, the new one out (unchanged on failure); `flags`,
// `steps` and `filter` as in the request. 0 when an entry was found, 1
// when none. The index out may be `count` (the first child of the last
// record): there is no such record.
std::uint8_t info_num_navigate(const std::uint8_t* table, std::uint8_t count, std::uint8_t* index,
                               std::uint8_t flags, std::uint8_t steps, std::uint8_t filter);
