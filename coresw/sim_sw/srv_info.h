// The SIM server's services of held card data: `GPRS` (the GPRS location
// and ciphering data of the data cache), `SimPlmn` (the operator PLMN list
// the upper layer keeps and a record of the PLMN network name file),
// `SimRead` (a transparent file read by its path and some held values) and
// `SIM_COMMON_Class` (the server's version and a list of card information
// items).
//
//   GPRS 0xC8 -> 0xC9       reads: 3 status (0x01 held, 0x24 not), the value
//                           from 4; writes (value from request byte 3): 4
//                           bytes, 3 = 0x01
//   SimPlmn 0x33 -> 0x34    0x13 the list: 3 status, 4 n, n 8-byte entries
//                           from 8; 0x14 the name record of request byte 4:
//                           3 status, 4 the record, 5 the name count, from 8
//                           one sub-block per name {16-bit id 0x0085 (full)
//                           or 0x0086 (short), 16-bit length, both low byte
//                           first; 4 = 1, 5 the name length, the name from
//                           6, padded to a multiple of 4}
//   SimRead 0xBA -> 0xBB    0x64 read by path: request 4 and 5 the length
//                           wanted, 8 to 15 the path, 16 and 17 the offset;
//                           answer 3 status, 6 and 7 the length, data from 8
//   SIM_COMMON 0xF0 -> 0xF0 0x02 the version (137 bytes); 0x04 the items:
//                           request 3 count, 16-bit ids from 4
//
// Every request is read only inside the bytes it holds; the answers never
// pass the room they were given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sim_msg.h"

extern const OocClass GPRS_Class;
extern const OocClass SimPlmn_Class;
extern const OocClass SimRead_Class;
extern const OocClass SIM_COMMON_Class_Class;

// Installs the four classes in their slots (effective at the server's next
// construction).
void srv_info_install();

// The server's version text, byte for byte.
extern const char SIM_SRV_VERSION_TEXT[];
constexpr std::uint16_t SIM_SRV_VERSION_SIZE = 137;

// The most bytes an information item answer may have.
constexpr std::uint16_t SIM_INFO_ANSWER_MAX = 255;

// The information item answer for the request's items (`n` request bytes),
// into `out` (SIM_INFO_ANSWER_MAX bytes, the request's transaction id at
// 0); returns its length. Items that would pass the answer's 255 bytes are
// left out.
std::uint16_t srv_info_items_build(const std::uint8_t* request, std::uint32_t n, std::uint8_t* out);

// The answer to the name record request from the upper layer's result and
// record (null: none); a new KMF message of `*length` bytes, null without
// memory.
struct UplNetworkName;
std::uint8_t* srv_plmn_name_answer(const std::uint8_t* request, std::uint8_t result, const UplNetworkName* name,
                                   std::uint16_t* length);

// The read by path request 0x126A for a request (`n` bytes; the fields it
// lacks read as 0).
sim_upl_path_req srv_read_path_request(const std::uint8_t* request, std::uint32_t n);

// ---- The upper layer ----

// Sends the block (its owner then) to the upper layer; default: the read by
// path with os_msg_send_wait, untraced, and the name record read with
// sim_upl_send.
struct SrvInfoUpl {
    void (*path_read)(void* block) = nullptr;
    void (*name_read)(void* block) = nullptr;
};
// Null, or a null member: the default.
void srv_info_upl_set(const SrvInfoUpl* senders);
