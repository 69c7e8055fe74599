// The SIM phonebook record messages: packing a write-record request (0x11)
// and unpacking a read-record answer (0x10) of the SIM server's
// dialling-number services (srv_dial.h, `sim_dn_record`). On the wire the
// record index is big-endian and the two texts are big-endian UCS-2, each
// with its terminator, the number right after the name; here the texts are
// host-order UCS-2.
//
// Both directions keep to the phonebook's text buffers: a name of at most
// SIMPB_NAME_MAX and a number of at most SIMPB_NUMBER_MAX characters, held
// in buffers of SIMPB_NAME_UNITS and SIMPB_NUMBER_UNITS units with the
// terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

constexpr std::size_t SIMPB_NAME_MAX = 50;
constexpr std::size_t SIMPB_NUMBER_MAX = 48;
constexpr std::size_t SIMPB_NAME_UNITS = SIMPB_NAME_MAX + 1;
constexpr std::size_t SIMPB_NUMBER_UNITS = SIMPB_NUMBER_MAX + 1;
// The size of a write request, and the most a read answer can be.
constexpr std::size_t SIMPB_RECORD_SIZE = 210;
// Bytes before the texts.
constexpr std::size_t SIMPB_HEAD_SIZE = 10;

// Results, the phonebook's statuses for them.
constexpr std::uint8_t SIMPB_OK = 0x01;
// A read answer whose text lengths pass its bytes or the text buffers.
constexpr std::uint8_t SIMPB_BAD_ANSWER = 0x23;
// A name or number too long for the record: nothing is packed.
constexpr std::uint8_t SIMPB_TOO_LONG = 0x36;

// Checks the layout of a read-record answer of `length` payload bytes (for
// a KMF message: kmf_payload_available, kmf_msg.h): the texts as bytes 8
// and 9 give their lengths (characters with the terminator) lie within the
// payload, and fit the name and number buffers (at most SIMPB_NAME_UNITS
// and SIMPB_NUMBER_UNITS). SIMPB_OK, or SIMPB_BAD_ANSWER (also for a
// payload shorter than the 10-byte head).
std::uint8_t simpb_read_resp_check(const std::uint8_t* payload, std::size_t length);

// Unpacks a read-record answer: the record index from bytes 4 and 5, the
// name from byte 10 (byte 8 units with its terminator) and the number after
// it (byte 9 units), each turned into host order and terminated in `name`
// (SIMPB_NAME_UNITS units) and `number` (SIMPB_NUMBER_UNITS units, may be
// null). A text ends at its first 0 unit; a length of 0 is an empty text.
// The payload is only read: a copy kept of it (the record cache) still
// holds the card's bytes.
//
// SIMPB_OK; SIMPB_BAD_ANSWER when simpb_read_resp_check refuses the answer,
// with the index and both buffers untouched and no byte read beyond the
// head.
std::uint8_t simpb_read_resp_unpack(const std::uint8_t* payload, std::size_t length, std::uint16_t* index,
                                    ucs2_char* name, ucs2_char* number);

// Packs a write-record request into `payload` (SIMPB_RECORD_SIZE bytes,
// its bytes 0 to 2 the caller's: transaction, message id, list code): byte
// 3 zero, the index big-endian at bytes 4 and 5, bytes 6 and 7 zero, the name's length
// + 1 at byte 8 and the number's + 1 at byte 9, then the name and the
// number as big-endian UCS-2 with their terminators from byte 10, and the
// rest of the record zero. A null name or number is an empty one.
//
// SIMPB_OK; SIMPB_TOO_LONG, with the payload untouched, when the name has
// more than SIMPB_NAME_MAX or the number more than SIMPB_NUMBER_MAX
// characters: such a request must not be sent (a record without texts
// would wipe the card's entry).
std::uint8_t simpb_write_req_pack(std::uint8_t* payload, std::uint16_t index, const ucs2_char* name,
                                  const ucs2_char* number);
