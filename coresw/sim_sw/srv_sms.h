// The SIM server's SMS services.
//
// `SMS_PP` takes every short message the SMS server received (its message
// 0x08 on resource 2, key 0x0208): a message for the card (TP-PID 0x7F,
// services 26 and 29 of the card, the address sub-blocks of the right kinds)
// goes to the upper layer as the SMS-PP download record (internal message
// 0x120F); any other is answered at once with cause 0x5F. The card's result
// (internal event 0x1773) becomes the acknowledgement the SMS server gives
// the network (message 0x09 to resource 2).
//
//   0x08 request  0 tid, 6 first octet, 7 TP-PID, 8 TP-DCS, 9 to 15 TP-SCTS,
//                 19 parameter count, sub-blocks from 20: 0 id, 1 length,
//                 2 kind (third: the user data length), 3 data length, data
//   0x09 answer   0 tid, 1 0x09, 2 1, 3 cause, 4 to 6 0, 7 report parts,
//                 the report from 8
//
// `SimSMS` reads and writes the card's SMS parameter records (0xBC with 0x52
// and 0x53), the short message status the data cache holds (0x54, 0x55),
// the cell broadcast identifiers for data download (0xD0 with 0x6C) and
// passes cell broadcast pages to the card (0xD0 with 0x6B).
//
// Requests come from other tasks: every byte is read inside the request's
// payload, a sub-block only inside the download request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sim_l2_cmd.h"
#include "upl_atk_envelope.h"

extern const OocClass SimSMS_Class;
extern const OocClass SMS_PP_Class;

// Installs both classes in their slots (effective at the server's next
// construction).
void srv_sms_install();

// ---- SMS-PP data download ----

constexpr std::uint8_t SIM_SMS_PP_ACK = 0;
constexpr std::uint8_t SIM_SMS_PP_NOT_DOWNLOAD = 0x5F;
constexpr std::uint8_t SIM_SMS_PP_ERROR = 0x6F;
constexpr std::uint8_t SIM_SMS_PP_FCS_BUSY = 0xD4, SIM_SMS_PP_FCS_ERROR = 0xD5;
constexpr std::uint8_t SIM_SMS_SERVER_RESOURCE = 2;
constexpr std::uint8_t SIM_SMS_DOWNLOAD_ANSWER = 0x09;
constexpr std::size_t SIM_SMS_PP_ANSWER_MAX = 8 + 20 + UPL_SMS_PP_DATA_MAX;

// Reads the download request (`n` payload bytes) into the upper layer's
// record. False when the request is not for the card (`services`: the
// card's services 26 and 29 both allocated and activated) or its
// sub-blocks pass the payload. The service centre's address sub-block holds
// the address in the RP form, as the SMS server lays it out: its count
// byte, then TON/NPI and the semi-octets, which the record keeps (the
// count cut to what the sub-block holds).
bool srv_sms_pp_record_read(const std::uint8_t* request, std::uint32_t n, bool services, sim_sms_pp_record* out);

// The answer to the SMS server for the card's result and the coding scheme
// kept from the download; returns its length (at most
// SIM_SMS_PP_ANSWER_MAX; `out` has that room).
std::size_t srv_sms_pp_answer_build(const UplSmsPpResult& result, std::uint8_t dcs, std::uint8_t* out);

// ---- SimSMS ----

constexpr std::uint8_t SIM_SMS_REQ = 0xBC;  // answered 0xBD
constexpr std::uint8_t SIM_SMS_CB_REQ = 0xD0;  // answered 0xD1
constexpr std::uint8_t SIM_SMS_PARAM_READ = 0x52, SIM_SMS_PARAM_WRITE = 0x53, SIM_SMS_STATUS_READ = 0x54,
                       SIM_SMS_STATUS_WRITE = 0x55, SIM_SMS_CB_DOWNLOAD = 0x6B, SIM_SMS_CBMID_READ = 0x6C;

// The 46-byte parameter image of the write from the request (`n` payload
// bytes): bytes 3 to 31 and the alpha identifier made of the text from
// byte 36 (byte 33 characters, big-endian).
void srv_smsp_image_from_request(const std::uint8_t* request, std::uint32_t n, std::uint8_t* image);
// The answer to the parameter read (38 + 2 n bytes) for the request, the
// upper layer's result and image (null: none) and the alpha length of the
// card's records; a new KMF message, its length in `*length`.
std::uint8_t* srv_smsp_read_answer(const std::uint8_t* request, std::uint8_t result, const std::uint8_t* image,
                                   std::uint8_t alpha_length, std::uint16_t* length);

// ---- The upper layer ----

// Sends an internal message: `data` (`n` bytes after the id) for 0x11B0,
// 0x120F and 0x1266; the image pointer for 0x11B1. 1 when sent. Default:
// the internal messages of sim_msg.h.
struct SrvSmsUpl {
    int (*data)(std::uint16_t id, const std::uint8_t* data, std::size_t n) = nullptr;
    int (*pointer)(void* image) = nullptr;
};
// Null, or a null member: the default.
void srv_sms_upl_set(const SrvSmsUpl* senders);

// Trace ids.
constexpr std::uint32_t SRV_SMS_TRACE_NOTHING_PARKED = 0x1F00D0;  // an upper layer's answer for no request
constexpr std::uint32_t SRV_SMS_TRACE_BAD_DOWNLOAD = 0x1F00D1;    // a download request whose sub-blocks pass it
